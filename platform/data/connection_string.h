#pragma once
// The connection string of the program: "Key=Value" parts separated by ";". Keys are read
// without regard to case; a value may be enclosed in braces ("Pwd={a;b}") to hold ";".

#include <map>
#include <string>
#include <string_view>

namespace ado {

struct ConnectionSettings {
    std::string server = "localhost";
    std::string database;
    std::string user;
    std::string password;
    unsigned port = 3306;
    // The program's own server's Unix socket: when set, the link goes through it and the
    // server and port are not used.
    std::string socket;
    bool auto_reconnect = false;
    bool found_rows = false;
    // A server off this machine may be reached without TLS when it offers none (the user
    // wrote so): anyone between the two can then read the books and pose as the server.
    // Without it such a server is refused.
    bool allow_plain_link = false;
    // Not a key of the string: a statement the server runs first on every link made (the one
    // opened and each one made again after a lost link), so what a session sets for itself
    // (its user variables) outlives a reconnect. Empty: none.
    std::string init_statement;
};

// Every key with its value, keys upper-cased.
std::map<std::string, std::string> split_connection_string(std::string_view text);

// The settings that the program's string carries (Server, Database, User/Uid, Pwd/Password,
// Port, Socket, Auto_Reconnect, FOUND_ROWS, Allow_Plain_Link); the driver name and unknown keys are accepted and
// ignored. A port that is not a number in 1..65535 raises the provider's error.
ConnectionSettings parse_connection_string(std::string_view text);

}  // namespace ado
