#pragma once
// The statements of a dump as QJ_MYSQL::Backup writes them (and as earlier versions of it
// wrote them), read by the program itself: a restore of a backup acts on what they say and
// never hands their text to the server. Anything else is refused.
//
// Values are only the literal forms a dump writes: NULL, True and False, quoted texts ('…' with
// backslash escapes and doubled quotes) and 0x… binary, and whole numbers as the server itself
// writes them (no "+", no leading zero, no "-0"; read as integers). Others are refused, since
// the server would read them otherwise than their text says. A quoted text is read with
// backslash escapes on, as every dump was written; no SQL mode of the file changes that.
// A statement holds at most dump_values_per_statement values, and a table or a list as many
// columns (dump_format.h): the restore binds them all to one statement.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pelisk2012/foundation/dump_format.h"

namespace pelisk::dump {

struct Value {
    enum class Kind : std::uint8_t { Null, Text, Number, Binary };
    Kind kind = Kind::Null;
    // The value as the statement writes it, in the text given to parse (a picture is tens of
    // MiB, and a copy of it costs as much again): Text: what stands between its quotes,
    // escapes and all; Number: a whole number's digits, with its sign (True and False are 1
    // and 0); Binary: the hexadecimal digits after "0x".
    std::string_view written;

    // Text: the text; Number: the digits; Binary: the bytes.
    std::string bytes() const;
    // Writes bytes() to `out`, which has room for written.size() bytes, and returns how many
    // it wrote. They are never more, and each goes at or before the place of what it is read
    // from: `out` may be the value's own place in the statement (read once, then overwritten).
    std::size_t decode(char* out) const;
};

enum class Kind {
    SetForeignKeyChecks,  // flag: on
    SetSqlMode,           // the modes a dump writes for its rows (none, or NO_AUTO_VALUE_ON_ZERO)
    Lock,                 // LOCK TABLES name WRITE
    Unlock,
    Commit,
    DropTable,
    DropView,
    CreateTable,          // columns: the table's columns in order
    CreateView,
    AlterKeys,            // ALTER TABLE name DISABLE|ENABLE KEYS; flag: enable
    Insert,               // columns: named ones (empty: all, in the table's order); rows of values
};

struct Statement {
    Kind kind = Kind::Commit;
    std::string name;
    bool flag = false;
    std::vector<std::string> columns;
    std::size_t rows = 0;
    // Insert: rows × width values, row after row (width: columns' count, or the first row's).
    std::vector<Value> values;
    std::size_t width = 0;
    // CreateTable: the table type and the default character set its options name (empty
    // when they name none), as written.
    std::string engine, charset;
};

// How a statement's text goes in and out of quoted texts, a character at a time, as the restore
// joins its lines: `quote` is the quote open (0: none), `escaped` whether a backslash in it
// escapes the next character (not in a quoted name).
inline void follow_quotes(char c, char& quote, bool& escaped) {
    if (escaped) {
        escaped = false;
    } else if (quote) {
        if (c == '\\' && quote != '`') escaped = true;
        else if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"' || c == '`') {
        quote = c;
    }
}

// Looks at a dump's bytes as they come, in pieces of any size (an archive as it unpacks), for
// what Backup never writes and the restore refuses: a NUL byte (values write it escaped), more
// besides its statements than dump_outside_lines and dump_outside_bytes, or a statement longer
// than `statement_limit` (dump_statement_limit, dump_format.h), so that no member of a backup
// unpacks to more than the restore would read. Statements are found as the restore finds them:
// one starts at a line whose first character is an ASCII letter or digit (after the file's
// byte-order mark) and goes on to a line that ends with ";", outside a block that a "BEGIN" line
// opens and an "END;" line closes; its length counts its lines and a break of one character
// between them, or the file's own break where it falls inside a quoted text.
class Outside {
public:
    explicit Outside(std::size_t statement_limit = dump_statement_limit) : limit_(statement_limit) {}
    // False once the bytes so far are no dump's; why() then says why, in Portuguese.
    bool take(std::string_view bytes);
    const char* why() const { return why_; }

private:
    bool take_one(char c);
    void line_ended();

    enum class Line : std::uint8_t { Start, Outside, Statement };
    Line line_ = Line::Start;
    bool in_statement_ = false, after_cr_ = false, ended_outside_ = false;
    char last_ = 0;  // the last character of the statement's line but blanks
    std::size_t lines_ = 0, bytes_ = 0;
    // The statement: its length, the break owed before its next line, whether its current line
    // is its first, the quoted text it is in (and an escape), and the block it is in.
    std::size_t limit_, statement_ = 0, joint_ = 0;
    bool joint_grows_ = false, first_line_ = false, escaped_ = false, in_block_ = false;
    char quote_ = 0, quote_at_line_ = 0;
    char head_[5] = {};  // the line's first characters
    std::size_t head_size_ = 0, line_size_ = 0;
    std::uint8_t mark_ = 0;  // bytes of a leading byte-order mark seen; 3: past the file's start
    const char* why_ = nullptr;
};

// What the bounds above refuse, as the restore and Outside tell it.
inline constexpr const char* too_long_statement = "O arquivo contém um comando longo demais.";
inline constexpr const char* too_much_outside =
    "há texto demais fora dos comandos (linhas em branco ou de comentário), muito mais do que uma cópia de "
    "segurança tem";

// Reads one whole statement (its final ";" included). False, with `why` in Portuguese, for
// anything that is not one of the statements above in the form a dump writes. `out` may be
// reused from call to call (its buffers are kept); its values view `sql`, which must outlive
// them.
bool parse(std::string_view sql, Statement& out, std::string& why);

}  // namespace pelisk::dump
