#pragma once
// Errors of the data layer. Failures raise vb::Error with the numbers the data-access
// component used (the HRESULTs that reached the program as Err.Number); server failures
// also keep the server's own error number and SQL state, and their text names the server as
// the driver did ("[MySQL][ODBC 5.1 Driver][mysqld-<version>]<server text>").

#include <string>

#include "platform/base/error.h"

namespace ado {

// Err.Number values.
enum class ErrorValue : int {
    ProviderFailure = -2147467259,       // 0x80004005: every failure the server or driver reports
    ErrorsOccurred = -2147217887,        // 0x80040E21: a field value that cannot be stored
    NoCurrentRecord = -2146825267,       // 3021
    ItemNotFound = -2146825023,          // 3265
    InvalidArgument = -2146825287,       // 3001
    FeatureNotAvailable = -2146825037,   // 3251: updating a read-only recordset and the like
    ObjectClosed = -2146824584,          // 3704
    ObjectOpen = -2146824583,            // 3705
    InvalidConnection = -2146824579,     // 3709
    DataConversion = -2146824867,        // 3421: a value of the wrong type for the operation
    MissingParameters = -2147217904,     // 0x80040E10: "?" markers and values do not match
    NoTransaction = -2147168242,         // 0x8004D00E: commit or roll back with none open
    NestedTransaction = -2147168237,     // 0x8004D013: a second BeginTrans (the server nests none)
};

class DatabaseError : public vb::Error {
public:
    DatabaseError(int number, std::string description, int native_error, std::string sql_state);
    // The server's (or the client library's) own error number, 0 when the layer itself failed.
    int native_error() const noexcept { return native_error_; }
    const std::string& sql_state() const noexcept { return sql_state_; }

private:
    int native_error_;
    std::string sql_state_;
};

// Why a connection could not be opened, as far as the program can tell the user what to do.
enum class ConnectFailure {
    Other,
    NoAnswer,        // no server at that address and port (or the name is unknown)
    Certificate,     // the server's certificate was refused for a cause not told apart below
    UnknownAuthority,  // its certificate is of an authority this machine does not know
    WrongName,       // its certificate names another host than the one written
    Expired,         // its certificate is past its last day
    NotYetValid,     // its certificate's first day has not come (or this machine's clock is behind)
    OldTls,          // the server speaks only TLS older than 1.2, which the client refuses
    NoTls,           // a server on another host offers no TLS (or someone between says so)
    AccountRefused,  // the server refused the account: user, password or the host it came from
    NoDatabase,      // the account got in, the database does not exist
};
ConnectFailure connect_failure(const vb::Error& error);
// The text (after the driver's prefix) of a link refused because the server on another host
// offers no TLS.
inline constexpr const char* no_tls_text = "SSL connection error: TLS is required, but the server does not offer it";

// The server's (or the client library's) own number of a failure; 0 when the error is not
// the database's.
int native_error_of(const vb::Error& error);
// Whether a server's error number is its refusal of the account (ended, another password,
// locked, not from this host), which it says only when a link is made.
bool account_refused(int code);
// The link to the server broke or could not be made (the client library's numbers, 2000 to
// 2999), as opposed to the server refusing a statement.
bool server_lost(const vb::Error& error);

[[noreturn]] void raise(ErrorValue number, std::string source = {});
std::string describe(ErrorValue number);

}  // namespace ado
