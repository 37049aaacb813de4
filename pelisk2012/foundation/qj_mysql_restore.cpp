#include "pelisk2012/foundation/qj_mysql.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "pelisk2012/foundation/dump_parser.h"
#include "pelisk2012/foundation/dump_format.h"
#include "pelisk2012/foundation/qj_mysql_internal.h"
#include "platform/base/line_reader.h"
#include "platform/base/text.h"
#include "platform/data/ado_error.h"
#include "platform/data/recordset.h"
#include "platform/data/session.h"

// The restore: a dump read back, whole and checked before anything of it runs.

namespace pelisk {

using namespace qj;

namespace {

using vb::LineReader;

// A statement in a message: its start is enough to find it (pages of rows are long).
constexpr std::size_t shown_most = 400;

std::string first_part(const std::string& statement) {
    if (statement.size() <= shown_most) return statement;
    std::size_t cut = shown_most;
    while (cut > 0 && (static_cast<unsigned char>(statement[cut]) & 0xC0) == 0x80) --cut;
    return statement.substr(0, cut) + "…";
}

// A statement that is done with: a long one's room is given back rather than kept for the
// rest of the file.
void done_with(std::string& statement) {
    if (statement.capacity() > 2 * dump_page_target) std::string().swap(statement);
    else statement.clear();
}

// ------------------------------------------------------------------ what a dump is

constexpr int input_past_end = static_cast<int>(vb::ErrorNumber::InputPastEnd);

// A file that ends before its last line: a copy or a download that stopped, a full disk.
vb::Error incomplete() {
    return vb::Error(input_past_end, "O arquivo está incompleto: ele termina antes do fim da cópia de segurança.");
}
vb::Error damaged(const std::string& why = "o conteúdo não confere com a soma de verificação") {
    return vb::Error(invalid_file_format, "O arquivo está danificado: " + why + ".");
}

// Names and words match whatever the case of their ASCII letters.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool digits_only(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What keeps a footer line from being as Backup writes it (its lead, "DD/MM/YYYY HH:MM:SS",
// CR LF); empty when it is so. A footer whole but for its line end is told as such: the line
// has been through a program that changed the line ends.
std::string footer_fault(std::string_view line, std::string_view end) {
    const std::string_view stamp = line.starts_with(footer_lead) ? line.substr(std::strlen(footer_lead)) : std::string_view();
    static constexpr std::string_view form = "00/00/0000 00:00:00";
    bool formed = line.starts_with(footer_lead) && stamp.size() == form.size();
    for (std::size_t i = 0; formed && i < form.size(); ++i)
        formed = form[i] == '0' ? stamp[i] >= '0' && stamp[i] <= '9' : stamp[i] == form[i];
    if (!formed) return "há texto depois da soma de verificação";
    if (end == crlf) return {};
    return std::string("a linha do fim do arquivo termina com ") + (end == "\n" ? "LF" : "CR") +
           ", e não com CR LF como a cópia de segurança a grava (o arquivo passou por um programa que trocou as "
           "quebras de linha)";
}

// The server a dump's header names, as the first versions wrote it: MySQL 3 to 5 (they ran on
// a MySQL server of their time). MariaDB names itself in its version.
bool first_versions_server(std::string_view version) {
    if (version.size() < 2 || version[0] < '3' || version[0] > '5' || version[1] != '.') return false;
    std::string lower(version);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("mariadb") == std::string::npos;
}

// A table's options as the first versions' server wrote them: a MyISAM or InnoDB table (its
// type), in latin1 or (MySQL 4.0) naming no character set.
bool first_versions_table(std::string_view engine, std::string_view charset) {
    return (same_name(engine, "MyISAM") || same_name(engine, "InnoDB")) &&
           (charset.empty() || same_name(charset, "latin1"));
}

// What the lines around a dump's statements say: the header (with the server that wrote it),
// the format, the checksum of every byte before its line, and the footer, which must be the
// last line. Told every line read outside a statement (with its line end and the CRC-32 of the
// bytes before it) and every statement start.
class Frame {
public:
    void outside(std::string_view line, std::string_view end, std::uint32_t crc_before) {
        if (stated_) {
            // After the checksum, only the footer as Backup writes it: the checksum does not
            // cover it, so it is held to every byte instead.
            if (++after_sum_ > 1) {
                if (footer_fault_.empty()) footer_fault_ = "há texto depois da soma de verificação";
            } else {
                footer_fault_ = footer_fault(line, end);
            }
            // A footer that stops short without its line end is a file cut, not one changed.
            footer_cut_ = after_sum_ == 1 && end.empty() &&
                          (std::string_view(footer_lead).starts_with(line) || line.starts_with(footer_lead));
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty()) return;
        if (!first_seen_) {
            first_seen_ = true;
            header_ = line.starts_with(header_lead);
        }
        if (!statements_) {
            // The first versions wrote the header in Windows-1252.
            static const std::string server_lead = "--  Versão do MySql: ";
            static const std::string server_lead_1252 = vb::to_cp1252(server_lead);
            if (line.starts_with(server_lead)) server_ = line.substr(server_lead.size());
            else if (line.starts_with(server_lead_1252)) server_ = line.substr(server_lead_1252.size());
        }
        if (!statements_ && line.starts_with(format_lead)) {
            const std::string_view n = line.substr(std::strlen(format_lead));
            if (n.size() > 3 || !digits_only(n)) throw damaged("versão do formato inválida");
            format_ = std::stoi(std::string(n));
            format_named_ = true;
        }
        if (line.starts_with(checksum_lead)) {
            const std::string_view hex = line.substr(std::strlen(checksum_lead));
            // Written as eight upper-case digits: anything else is no checksum of ours.
            if (stated_ || hex.size() != 8 ||
                !std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }))
                throw damaged("soma de verificação inválida");
            stated_ = static_cast<std::uint32_t>(std::stoul(std::string(hex), nullptr, 16));
            actual_ = crc_before;
        }
        footer_last_ = line.starts_with(footer_lead);
    }
    // The file went on to its footer line (or past its checksum, to what stands for it).
    bool ended() const { return footer_last_ || (stated_ && after_sum_ > 0); }
    void statement() {
        // Nothing is part of the dump after its checksum.
        if (stated_) throw damaged("há um comando depois da soma de verificação");
        statements_ = true;
        footer_last_ = false;
    }
    // Raises unless the file ended as a whole dump; true when it is a dump of the first
    // versions (which may be in Windows-1252). `backup`: it must be one written by Backup (its
    // header), not a script of the program's own that got a footer; `first_tables`: its tables'
    // options are those the first versions' server wrote. A file that names a format, or
    // carries a checksum, is UTF-8 throughout. A backup without either is taken only when it
    // is what the first versions wrote: the lines' absence alone makes no file older.
    bool finish(bool backup, bool utf8, bool first_tables = false) const {
        if (footer_cut_) throw incomplete();
        if (stated_ && after_sum_ > 0 && !footer_fault_.empty()) throw damaged(footer_fault_);
        if (!footer_last_) throw incomplete();
        if (format_ > current_format)
            throw vb::Error(invalid_file_format, "O arquivo foi gravado por uma versão mais nova do programa.");
        if (format_named_ && !stated_) throw damaged("falta a soma de verificação");
        if (stated_ && *stated_ != actual_) throw damaged();
        if ((format_named_ || stated_) && !utf8) throw damaged("há bytes que não são texto UTF-8");
        if (!backup) return !format_named_ && !stated_;
        if (!header_)
            throw vb::Error(invalid_file_format, "O arquivo não é uma cópia de segurança: falta o cabeçalho.");
        if (stated_ && !format_named_) throw damaged("falta a linha da versão do formato");
        if (format_named_) return false;
        if (!first_versions_server(server_) || !first_tables)
            throw damaged("faltam a linha da versão do formato e a soma de verificação");
        return true;
    }

private:
    bool first_seen_ = false, header_ = false, statements_ = false, footer_last_ = false;
    bool format_named_ = false, footer_cut_ = false;
    std::string footer_fault_;  // what keeps the lines after the checksum from being the footer
    int format_ = 0, after_sum_ = 0;
    std::string server_;
    std::optional<std::uint32_t> stated_;
    std::uint32_t actual_ = 0;
};

// The statements of a file, one at a time: the one reader of every restore and of its checks.
// A line whose first character is an ASCII letter or digit starts a statement; lines are added
// until one ends with ";" (blanks after it are no part of the statement) outside a block that
// a "BEGIN" line opens and an "END;" line closes (a routine's body). Lines are joined with LF,
// the break the dump split them at (a routine's text keeps its own), except where the break
// falls inside a quoted text: there it is part of the value, and stays as the file has it (CR
// LF, LF or CR). Every other line is outside the statements: told to the frame when there is
// one, and bounded (dump_outside_lines and dump_outside_bytes). With a frame, each line's CRC-32
// and whether the file is UTF-8 throughout are followed too.
enum class NextStatement { End, Statement, Cut };

class StatementReader {
public:
    // `limit`: the longest statement taken; `line_read` hears the length each line has in the
    // file.
    StatementReader(LineReader& in, std::size_t limit, std::function<void(std::size_t)> line_read,
                    Frame* frame = nullptr)
        : in_(in), limit_(limit), line_read_(std::move(line_read)), frame_(frame) {
        in_.set_observer([this](std::string_view raw, std::string_view lead, std::string_view end) {
            if (frame_) {
                before_ = static_cast<std::uint32_t>(crc_);
                for (std::string_view bytes : {lead, raw, end})
                    crc_ = ::crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
                if (utf8_ && !vb::is_valid_utf8(raw)) utf8_ = false;
            }
            end_ = end == "\r\n" ? std::string_view(crlf)
                   : end == "\n"  ? std::string_view("\n")
                   : end == "\r"  ? std::string_view("\r")
                                  : std::string_view();
        });
    }
    ~StatementReader() { in_.set_observer(nullptr); }
    StatementReader(const StatementReader&) = delete;
    StatementReader& operator=(const StatementReader&) = delete;

    // The next statement into `statement` (its final ";" included). Cut: the file ends inside
    // one (`statement` holds what there was). Each line is read straight into the statement, so
    // that a page of rows is held once. Should a line be refused, `statement` holds the
    // statement up to it, for the message.
    NextStatement next(std::string& statement) {
        statement.clear();
        bool in_block = false;
        char quote = 0;
        bool escaped = false;
        std::string_view joint;
        for (;;) {
            const std::size_t before = statement.size();
            statement += joint;
            const std::size_t at = statement.size();
            std::size_t raw = 0;
            if (!next_text_line(statement, raw)) {
                statement.resize(before);
                return before == 0 ? NextStatement::End : NextStatement::Cut;
            }
            const std::string_view line(statement.data() + at, statement.size() - at);
            try {
                if (line_read_) line_read_(raw);
                if (before == 0 && (line.empty() || !is_ascii_alnum(line[0]))) {
                    outside(line);
                    statement.clear();
                    yield_now();
                    continue;
                }
                if (before == 0 && frame_) frame_->statement();
                if (statement.size() > limit_)
                    throw vb::Error(invalid_file_format, dump::too_long_statement);
            } catch (...) {
                statement.resize(before);
                throw;
            }
            if (before > 0 && quote == 0) {
                if (line.size() >= 5 && upper_ascii(std::string(line.substr(0, 5))) == "BEGIN") in_block = true;
                else if (line.size() == 4 && upper_ascii(std::string(line)) == "END;") in_block = false;
            }
            const std::size_t last = statement.find_last_not_of(" \t");
            if (!in_block && last != std::string::npos && last >= at && statement[last] == ';') {
                statement.resize(last + 1);
                return NextStatement::Statement;
            }
            // The statement goes on: where its line ends, inside a quoted text or not, tells
            // how the next line is joined.
            for (const char c : line) dump::follow_quotes(c, quote, escaped);
            joint = quote ? end_ : std::string_view("\n");
            yield_now();
        }
    }
    bool utf8() const { return utf8_; }

private:
    // The next line added to `out` as text (a file of the first versions is Windows-1252);
    // false at the end of the file. `raw` is told the length the line has in the file.
    bool next_text_line(std::string& out, std::size_t& raw) {
        const std::size_t at = out.size();
        if (!in_.next_into(out)) return false;
        const std::string_view line(out.data() + at, out.size() - at);
        raw = line.size();
        if (in_.legacy() && std::any_of(line.begin(), line.end(), [](char c) { return c & 0x80; })) {
            const std::string text = vb::from_cp1252(line);
            out.replace(at, std::string::npos, text);
        }
        return true;
    }
    void outside(std::string_view line) {
        if (++outside_lines_ > dump_outside_lines ||
            (outside_bytes_ += line.size() + end_.size()) > dump_outside_bytes)
            throw damaged(dump::too_much_outside);
        if (frame_) frame_->outside(line, end_, before_);
    }

    LineReader& in_;
    std::size_t limit_;
    std::function<void(std::size_t)> line_read_;
    Frame* frame_;
    uLong crc_ = ::crc32(0, nullptr, 0);
    std::uint32_t before_ = 0;
    bool utf8_ = true;
    std::string_view end_;
    std::size_t outside_lines_ = 0, outside_bytes_ = 0;
};

// The whole file read once before anything runs: one that was cut short (a copy that
// stopped, a full disk) would otherwise drop the tables and bring back part of their rows. It
// must end with the footer line, outside any statement, with no statement or block left open;
// a file that names its format must carry its checksum and the bytes before it must match.
// Tells the reader whether the file is UTF-8 or an older Windows-1252 one, and leaves it at the
// start.
void check_dump(LineReader& in, std::string& statement) {
    Frame frame;
    bool utf8 = true;
    in.set_legacy(false);
    {
        StatementReader reader(in, in.line_limit(), {}, &frame);
        NextStatement n;
        while ((n = reader.next(statement)) == NextStatement::Statement) {
        }
        if (n == NextStatement::Cut) throw incomplete();
        utf8 = reader.utf8();
        // Only a file that names no format may be an older one in Windows-1252.
        frame.finish(false, utf8);
    }
    in.rewind();
    in.set_legacy(!utf8);
    statement.clear();
}

bool bare_commit(std::string_view statement) {
    while (!statement.empty() && (statement.back() == ' ' || statement.back() == ';')) statement.remove_suffix(1);
    return statement.size() == 6 && upper_ascii(std::string(statement)) == "COMMIT";
}

// ------------------------------------------------------------------ a restore of data only

// The tables and views of the database the rows go into, as its server knows them (names
// from the restriction only).
// What a column of the target takes, as far as the check of a dump's values looks at it.
struct Column {
    enum class Kind : std::uint8_t { Other, Integer, Decimal, Floating, Date, DateTime, Text, Bytes };
    Kind kind = Kind::Other;
    bool is_unsigned = false;
    int bits = 64;                           // Integer
    int whole_digits = 65;                   // Decimal: digits before the point
    std::int64_t chars = -1, bytes = -1;     // Text: the most characters and bytes; Bytes: bytes
    bool utf8mb3 = false;                    // Text: characters of up to three bytes only
};

struct Target {
    std::map<std::string, std::vector<std::string>> tables;  // columns in order
    std::map<std::string, std::vector<Column>> columns;      // what each of them takes, in the same order
    std::set<std::string> views;
    // Without a database to look at (CheckDump): every name of the restriction may be a table
    // or a view, of any columns.
    bool loose = false;
    std::set<std::string> names;

    // The target's own spelling of a name the dump gives (empty: it has none such). Names
    // match whatever the case of their ASCII letters: the servers that the first versions ran
    // on (on Windows) kept every table and view name in lower case.
    std::string spelling(const std::string& name) const {
        std::string found;
        const auto look = [&](const std::string& n) {
            if (n == name) found = n;
            else if (found.empty() && same_name(n, name)) found = n;
        };
        if (loose) {
            for (const auto& n : names) look(n);
        } else {
            for (const auto& [n, columns] : tables) look(n);
            for (const auto& n : views) look(n);
        }
        return found;
    }
    // Each column as the target spells it (column names never depend on case); those it
    // lacks stay as they are.
    static void spell_columns(std::vector<std::string>& columns, const std::vector<std::string>& known) {
        for (auto& c : columns) {
            auto it = std::find(known.begin(), known.end(), c);
            if (it == known.end())
                it = std::find_if(known.begin(), known.end(), [&](const std::string& k) { return same_name(k, c); });
            if (it != known.end()) c = *it;
        }
    }
};

std::int64_t number_of(const ado::Field& f) {
    const std::string t = text_of(f);
    return digits_only(t) && t.size() < 19 ? std::stoll(t) : -1;
}

Column column_of(std::string type, const std::string& column_type, std::int64_t chars, std::int64_t bytes,
                 const std::string& charset, std::int64_t precision, std::int64_t scale) {
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Column c;
    static const std::pair<const char*, int> integers[] = {
        {"tinyint", 8}, {"smallint", 16}, {"mediumint", 24}, {"int", 32}, {"bigint", 64}};
    for (const auto& [name, bits] : integers)
        if (type == name) {
            c.kind = Column::Kind::Integer;
            c.bits = bits;
        }
    c.is_unsigned = column_type.find("unsigned") != std::string::npos;
    if (type == "decimal") {
        c.kind = Column::Kind::Decimal;
        if (precision >= 0 && scale >= 0) c.whole_digits = static_cast<int>(precision - scale);
    } else if (type == "float" || type == "double") {
        c.kind = Column::Kind::Floating;
    } else if (type == "date") {
        c.kind = Column::Kind::Date;
    } else if (type == "datetime" || type == "timestamp") {
        c.kind = Column::Kind::DateTime;
    } else if (type == "char" || type == "varchar" || type.ends_with("text")) {
        c.kind = Column::Kind::Text;
        c.chars = chars;
        c.bytes = bytes;
        c.utf8mb3 = same_name(charset, "utf8") || same_name(charset, "utf8mb3");
    } else if (type == "binary" || type == "varbinary" || type.ends_with("blob")) {
        c.kind = Column::Kind::Bytes;
        c.bytes = bytes;
    }
    return c;
}

Target read_target(ado::Connection& db, const std::vector<std::string>& objects) {
    Target t;
    const auto ours = [&](const std::string& n) { return std::find(objects.begin(), objects.end(), n) != objects.end(); };
    auto kinds = db.Execute("SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE();");
    for (; !kinds->EOF_(); kinds->MoveNext()) {
        const std::string name = text_of(kinds->Fields(0));
        if (!ours(name)) continue;
        if (text_of(kinds->Fields(1)) == "VIEW") t.views.insert(name);
        else t.tables[name];
    }
    auto columns = db.Execute(
        "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, CHARACTER_MAXIMUM_LENGTH, CHARACTER_OCTET_LENGTH,"
        " CHARACTER_SET_NAME, NUMERIC_PRECISION, NUMERIC_SCALE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA ="
        " DATABASE() AND IS_GENERATED <> 'ALWAYS' ORDER BY TABLE_NAME, ORDINAL_POSITION;");
    for (; !columns->EOF_(); columns->MoveNext()) {
        const std::string table = text_of(columns->Fields(0));
        auto it = t.tables.find(table);
        if (it == t.tables.end()) continue;
        it->second.push_back(text_of(columns->Fields(1)));
        t.columns[table].push_back(column_of(text_of(columns->Fields(2)), text_of(columns->Fields(3)),
                                             number_of(columns->Fields(4)), number_of(columns->Fields(5)),
                                             text_of(columns->Fields(6)), number_of(columns->Fields(7)),
                                             number_of(columns->Fields(8))));
    }
    return t;
}

// ------------------------------------------------------------------ values against their columns

// A text value's characters and bytes as the server stores it, read from its written form
// (escapes and all), and whether one of its characters takes four bytes.
struct TextSize {
    std::int64_t chars = 0, bytes = 0;
    bool four_bytes = false;
};

TextSize text_size(const dump::Value& v) {
    TextSize n;
    const auto add = [&](unsigned char c) {
        ++n.bytes;
        if ((c & 0xC0) != 0x80) ++n.chars;
        if (c >= 0xF0) n.four_bytes = true;
    };
    const std::string_view s = v.written;
    switch (v.kind) {
    case dump::Value::Kind::Null: return n;
    case dump::Value::Kind::Number: n.chars = n.bytes = static_cast<std::int64_t>(s.size()); return n;
    case dump::Value::Kind::Binary:
        for (const char c : v.bytes()) add(static_cast<unsigned char>(c));
        return n;
    case dump::Value::Kind::Text: break;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' || s[i] == '\'') {
            ++i;  // the escaped character, or the quote doubled
            // The server keeps the backslash of these two.
            if (s[i - 1] == '\\' && (s[i] == '%' || s[i] == '_')) add('\\');
        }
        add(static_cast<unsigned char>(s[i]));
    }
    return n;
}

// A number's text as the server reads it without a word: blanks around it, a sign, digits with
// a point, an exponent. `whole`: the digits before the point, without leading zeros (only
// when there is no exponent); `negative` their sign.
bool number_text(std::string_view t, std::string_view& whole, bool& negative, bool& exponent) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    negative = !t.empty() && t.front() == '-';
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    std::size_t i = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    whole = t.substr(0, i);
    std::size_t digits = i;
    if (i < t.size() && t[i] == '.') {
        const std::size_t from = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        digits += i - from;
    }
    if (digits == 0) return false;
    exponent = i < t.size() && (t[i] == 'e' || t[i] == 'E');
    if (exponent) {
        if (++i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == from) return false;
    }
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    return i == t.size();
}

// Whether a whole number (its digits without leading zeros, and its sign) fits an integer
// column.
bool fits_integer(std::string_view digits, bool negative, const Column& c) {
    if (digits.empty()) return true;
    if (negative && c.is_unsigned) return false;
    if (digits.size() > 20) return false;
    unsigned __int128 n = 0;
    for (const char d : digits) n = n * 10 + static_cast<unsigned>(d - '0');
    const unsigned __int128 most = c.is_unsigned ? (static_cast<unsigned __int128>(1) << c.bits) - 1
                                                 : (static_cast<unsigned __int128>(1) << (c.bits - 1)) - (negative ? 0 : 1);
    return n <= most;
}

int days_in(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

int two(std::string_view t, std::size_t at) {
    return t[at] >= '0' && t[at] <= '9' && t[at + 1] >= '0' && t[at + 1] <= '9' ? (t[at] - '0') * 10 + (t[at + 1] - '0') : -1;
}

// What is wrong with a date (and time) as the dump writes it, "AAAA-MM-DD" or "AAAA-MM-DD
// HH:MM:SS" (with a fraction of a second); empty when the server takes it. A month or day of
// 0 is a date the server keeps (the program's own tables hold some).
std::string date_fault(std::string_view t) {
    const int century = t.size() >= 10 ? two(t, 0) : -1, year = t.size() >= 10 ? two(t, 2) : -1;
    if (t.size() < 10 || century < 0 || year < 0 || t[4] != '-' || t[7] != '-' || two(t, 5) < 0 || two(t, 8) < 0)
        return "que não é uma data na forma AAAA-MM-DD";
    const int month = two(t, 5), day = two(t, 8);
    if (month > 12 || (month > 0 && day > days_in(century * 100 + year, month)) || day > 31)
        return "uma data que não existe";
    if (t.size() == 10) return {};
    const std::string_view time = t.substr(10);
    bool formed = time.size() >= 9 && time[0] == ' ' && time[3] == ':' && time[6] == ':';
    if (formed && time.size() > 9) {
        formed = time[9] == '.' && time.size() > 10 && time.size() <= 16;
        for (std::size_t i = 10; formed && i < time.size(); ++i) formed = time[i] >= '0' && time[i] <= '9';
    }
    if (!formed || two(time, 1) < 0 || two(time, 4) < 0 || two(time, 7) < 0)
        return "que não é uma data e hora na forma AAAA-MM-DD HH:MM:SS";
    if (two(time, 1) > 23 || two(time, 4) > 59 || two(time, 7) > 59) return "uma hora que não existe";
    return {};
}

// Why the server would refuse a value for its column, or read it otherwise than the dump
// writes it; empty when it takes it as written.
std::string value_fault(const Column& c, const dump::Value& v) {
    using K = Column::Kind;
    using V = dump::Value::Kind;
    if (v.kind == V::Null) return {};
    switch (c.kind) {
    case K::Integer:
    case K::Decimal:
    case K::Floating: {
        // The server reads 0x… as text, and that text's bytes as digits: "0x3130" is 10.
        if (v.kind == V::Binary) return "um valor hexadecimal numa coluna de números";
        if (v.kind == V::Text && (v.written.find('\\') != std::string_view::npos || v.written.find('\'') != std::string_view::npos))
            return "que não é um número";
        std::string_view whole;
        bool negative = false, exponent = false;
        if (!number_text(v.written, whole, negative, exponent)) return "que não é um número";
        if (exponent) return {};
        if (c.kind == K::Integer && !fits_integer(whole, negative, c)) return "um número fora do que a coluna guarda";
        if (c.kind == K::Decimal && static_cast<int>(whole.size()) > c.whole_digits)
            return "um número maior do que a coluna guarda (" + std::to_string(c.whole_digits) + " dígitos antes da vírgula)";
        return {};
    }
    case K::Date:
    case K::DateTime:
        if (v.kind == V::Binary) return "um valor hexadecimal numa coluna de datas";
        if (v.kind != V::Text) return "que não é uma data";
        return date_fault(v.bytes());
    case K::Text: {
        const TextSize n = text_size(v);
        if (c.chars >= 0 && n.chars > c.chars)
            return "um texto de " + std::to_string(n.chars) + " caracteres, e a coluna guarda no máximo " +
                   std::to_string(c.chars);
        if (c.bytes >= 0 && n.bytes > c.bytes)
            return "um texto de " + std::to_string(n.bytes) + " bytes, e a coluna guarda no máximo " + std::to_string(c.bytes);
        if (c.utf8mb3 && n.four_bytes)
            return "um caractere de 4 bytes (como um emoji), que o conjunto de caracteres da coluna (utf8mb3) não tem";
        return {};
    }
    case K::Bytes: {
        const std::int64_t n = v.kind == V::Binary ? static_cast<std::int64_t>(v.written.size() + 1) / 2 : text_size(v).bytes;
        if (c.bytes >= 0 && n > c.bytes)
            return std::to_string(n) + " bytes, e a coluna guarda no máximo " + std::to_string(c.bytes);
        return {};
    }
    case K::Other: return {};
    }
    return {};
}

// A value as a message shows it: its start is enough to find it.
std::string shown(const dump::Value& v) {
    switch (v.kind) {
    case dump::Value::Kind::Null: return "NULL";
    case dump::Value::Kind::Number: return std::string(v.written);
    case dump::Value::Kind::Binary:
        return "0x" + std::string(v.written.substr(0, 16)) + (v.written.size() > 16 ? "…" : "");
    case dump::Value::Kind::Text: break;
    }
    std::string t = v.bytes();
    std::size_t cut = 0, chars = 0;
    while (cut < t.size() && chars < 40) {
        ++cut;
        while (cut < t.size() && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) ++cut;
        ++chars;
    }
    const bool longer = cut < t.size();
    t.resize(cut);
    for (char& c : t)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return "'" + t + (longer ? "…'" : "'");
}

vb::Error not_a_dump_statement(const std::string& why = {}) {
    return vb::Error(invalid_file_format, "O arquivo contém um comando que uma cópia de segurança não contém" +
                                              (why.empty() ? std::string() : ": " + why) + ".");
}
vb::Error section_not_whole(const std::string& table) {
    return vb::Error(invalid_file_format,
                     "O arquivo está incompleto: a seção da tabela " + quoted_name(table) + " não está inteira.");
}

// The dump's statements in order, each checked against what a dump holds and where it holds
// it: a table's section is its DROP, its structure, then (when it has rows) LOCK, the pages
// of rows with their COMMITs, and UNLOCK, each table once; the views come apart. (Backups are
// written with DropTableIfExists, as the program writes them.) `act` hears
// every statement with the columns its rows go into (inserts only).
class DumpWalk {
public:
    using Act = std::function<void(dump::Statement&, const std::vector<std::string>*)>;
    // `required`: the tables every backup holds, whatever its format; `required_current`: those
    // every backup that names its format holds. `check_values`: each value is looked at
    // against its column (the first pass, before anything is written).
    DumpWalk(const Target& target, std::size_t limit, const std::vector<std::string>& required,
             const std::vector<std::string>& required_current, bool check_values)
        : target_(target), limit_(limit), required_(required), required_current_(required_current),
          check_values_(check_values && !target.loose) {}

    // Reads the whole file; true when it is a dump of the first versions that is not UTF-8
    // (to be read again as Windows-1252). `line_read` hears the bytes of each line read.
    bool run(LineReader& in, std::string& statement, const std::function<void(std::size_t)>& line_read,
             const Act& act) {
        Frame frame;
        StatementReader reader(in, limit_, line_read, &frame);
        NextStatement n;
        while ((n = reader.next(statement)) == NextStatement::Statement) {
            take(statement, act);
            done_with(statement);
            yield_now();
        }
        // A file that stops short is told as such, before what it left open.
        if (n == NextStatement::Cut || !frame.ended()) throw incomplete();
        if (locked_ || !pending_drop_.empty()) throw section_not_whole(locked_ ? table_ : pending_drop_);
        first_versions_ = frame.finish(true, reader.utf8(), !seen_.empty() && first_tables_);
        // A backup holds its tables: a file of none is no backup of the program's data.
        if (seen_.empty()) throw vb::Error(invalid_file_format, "O arquivo não contém nenhuma tabela.");
        for (const auto* list : {&required_, &required_current_}) {
            if (list == &required_current_ && first_versions_) break;
            for (const auto& r : *list) {
                const std::string name = target_.spelling(r);
                if (!name.empty() && !seen_.count(name))
                    throw vb::Error(invalid_file_format,
                                    "O arquivo está incompleto: falta a seção da tabela " + quoted_name(name) + ".");
            }
        }
        statement.clear();
        return first_versions_ && !reader.utf8();
    }
    // The file, read whole, is a backup of the first versions (whatever its encoding).
    bool first_versions() const { return first_versions_; }

private:
    static std::string not_ours(const std::string& name) {
        return "a tabela ou visão " + quoted_name(name) + " não é do programa";
    }
    void take(const std::string& statement, const Act& act) {
        std::string why;
        if (!dump::parse(statement, st_, why)) throw not_a_dump_statement(why);
        if (!st_.name.empty()) {
            std::string n = target_.spelling(st_.name);
            if (n.empty()) throw not_a_dump_statement(not_ours(st_.name));
            st_.name = std::move(n);
        }
        // The table's columns in the target (nullptr: any).
        const auto table_of = [&](const std::string& n) -> const std::vector<std::string>* {
            if (target_.loose) {
                if (!target_.names.count(n)) throw not_a_dump_statement(not_ours(n));
                return nullptr;
            }
            auto it = target_.tables.find(n);
            if (it == target_.tables.end()) throw not_a_dump_statement(quoted_name(n) + " não é uma tabela");
            return &it->second;
        };
        const std::vector<std::string>* into = nullptr;
        switch (st_.kind) {
        case dump::Kind::SetForeignKeyChecks:
        case dump::Kind::SetSqlMode:
        case dump::Kind::Commit:
            if (locked_ && st_.kind != dump::Kind::Commit) throw section_not_whole(table_);
            break;
        case dump::Kind::DropTable:
            table_of(st_.name);
            if (locked_ || !pending_drop_.empty() || seen_.count(st_.name)) throw section_not_whole(st_.name);
            pending_drop_ = st_.name;
            break;
        case dump::Kind::CreateTable:
            table_of(st_.name);
            // A backup drops every table before its structure: a structure alone is part of a
            // section whose start is gone.
            if (locked_ || seen_.count(st_.name) || pending_drop_ != st_.name) throw section_not_whole(st_.name);
            pending_drop_.clear();
            seen_.insert(st_.name);
            table_ = st_.name;
            if (!first_versions_table(st_.engine, st_.charset)) first_tables_ = false;
            dump_columns_ = st_.columns;
            rows_ = 0;
            if (!target_.loose) Target::spell_columns(dump_columns_, target_.tables.at(table_));
            break;
        case dump::Kind::Lock:
            if (locked_ || st_.name != table_ || table_.empty()) throw section_not_whole(st_.name);
            locked_ = true;
            break;
        case dump::Kind::AlterKeys:
            if (st_.name != table_ || table_.empty()) throw section_not_whole(st_.name);
            break;
        case dump::Kind::Unlock:
            if (!locked_) throw section_not_whole(table_);
            locked_ = false;
            table_.clear();
            break;
        case dump::Kind::DropView:
        case dump::Kind::CreateView:
            if (target_.loose ? !target_.names.count(st_.name) : !target_.views.count(st_.name))
                throw not_a_dump_statement(quoted_name(st_.name) + " não é uma visão");
            if (locked_ || !pending_drop_.empty()) throw section_not_whole(locked_ ? table_ : pending_drop_);
            table_.clear();
            break;
        case dump::Kind::Insert: {
            const std::vector<std::string>* known = table_of(st_.name);
            if (!locked_ || st_.name != table_) throw section_not_whole(st_.name);
            // Rows without a column list (the first versions) follow the table's order in the
            // dump's own structure.
            if (known) Target::spell_columns(st_.columns, *known);
            into = st_.columns.empty() ? &dump_columns_ : &st_.columns;
            if (st_.width != into->size())
                throw not_a_dump_statement("as linhas da tabela " + quoted_name(st_.name) + " têm " +
                                           std::to_string(st_.width) + (st_.width == 1 ? " valor" : " valores") +
                                           ", e a tabela tem " + std::to_string(into->size()) +
                                           (into->size() == 1 ? " coluna" : " colunas"));
            if (known)
                for (const auto& c : *into)
                    if (std::find(known->begin(), known->end(), c) == known->end())
                        throw not_a_dump_statement("a tabela " + quoted_name(st_.name) + " não tem a coluna " +
                                                   quoted_name(c));
            if (check_values_) check_values(*known, *into);
            rows_ += st_.rows;
            break;
        }
        }
        if (act) act(st_, into);
    }

    // Each value of the rows against what its column takes: what the server would refuse, or
    // read otherwise than written, is told here with its table, row and column, before the
    // restore writes anything (the server's own words would come in English, half-way).
    void check_values(const std::vector<std::string>& known, const std::vector<std::string>& into) {
        const std::vector<Column>& rules = target_.columns.at(st_.name);
        columns_of_.resize(into.size());
        for (std::size_t i = 0; i < into.size(); ++i)
            columns_of_[i] = &rules[static_cast<std::size_t>(std::find(known.begin(), known.end(), into[i]) - known.begin())];
        for (std::size_t r = 0; r < st_.rows; ++r)
            for (std::size_t i = 0; i < into.size(); ++i) {
                const dump::Value& v = st_.values[r * st_.width + i];
                const std::string why = value_fault(*columns_of_[i], v);
                if (why.empty()) continue;
                const dump::Value& key = st_.values[r * st_.width];
                throw vb::Error(invalid_file_format,
                                "O arquivo contém um valor que a base de dados não aceita: na tabela " +
                                    quoted_name(st_.name) + ", a linha " + std::to_string(rows_ + r + 1) + " (" +
                                    quoted_name(into[0]) + " " + shown(key) + ") tem na coluna " +
                                    quoted_name(into[i]) + " " + (v.kind != dump::Value::Kind::Binary ? shown(v) + ", " : "") +
                                    why + ".");
            }
    }

    const Target& target_;
    std::size_t limit_;
    const std::vector<std::string>& required_;
    const std::vector<std::string>& required_current_;
    bool check_values_ = false;
    std::size_t rows_ = 0;  // rows of the table's section before the statement
    std::vector<const Column*> columns_of_;
    bool first_tables_ = true;
    dump::Statement st_;
    std::set<std::string> seen_;
    std::string table_, pending_drop_;
    std::vector<std::string> dump_columns_;
    bool locked_ = false, first_versions_ = false;
};

// The rows of a dump into their tables: one prepared INSERT of as many rows as the page, the
// values bound, never part of the text; prepared once per table and page size.
class RowWriter {
public:
    explicit RowWriter(ado::Connection& db) : db_(db) {}
    ~RowWriter() { statements_.clear(); }

    // `statement` is the text `st` was read from: each value is written over its own place in
    // it (what a value stands for is never longer than the value as written) and bound from
    // there, so that a picture is not held a second time; it is no longer the statement after.
    void insert(const std::string& table, const std::vector<std::string>& columns, dump::Statement& st,
                std::string& statement) {
        std::string key = table;
        key += '\x01';
        key += std::to_string(st.rows);
        for (const auto& c : columns) (key += '\x01') += c;
        auto it = statements_.find(key);
        if (it == statements_.end()) {
            std::string sql = "INSERT INTO " + quoted_name(table) + " (";
            for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + quoted_name(columns[i]);
            sql += ") VALUES ";
            std::string row = "(";
            for (std::size_t i = 0; i < columns.size(); ++i) row += i ? ",?" : "?";
            row += ')';
            for (std::size_t r = 0; r < st.rows; ++r) (sql += r ? "," : "") += row;
            if (statements_.size() > 64) statements_.clear();
            it = statements_.emplace(key, std::make_unique<ado::detail::Statement>(db_.session(), sql)).first;
        }
        params_.resize(st.values.size());
        char* const text = statement.data();
        for (std::size_t i = 0; i < st.values.size(); ++i) {
            const dump::Value& v = st.values[i];
            ado::detail::Param& p = params_[i];
            p.view = {};
            switch (v.kind) {
            case dump::Value::Kind::Null: p.kind = ado::detail::Param::Kind::Null; continue;
            case dump::Value::Kind::Binary: p.kind = ado::detail::Param::Kind::Bytes; break;
            case dump::Value::Kind::Text: p.kind = ado::detail::Param::Kind::Text; break;
            // A whole number as the integer the server reads it as (the parser took no other).
            case dump::Value::Kind::Number: {
                p.kind = ado::detail::Param::Kind::Integer;
                const std::string digits(v.written);
                p.is_unsigned = digits[0] != '-';
                if (p.is_unsigned) p.integer = static_cast<std::int64_t>(std::stoull(digits));
                else p.integer = std::stoll(digits);
                continue;
            }
            }
            char* const place = text + (v.written.data() - statement.data());
            p.view = std::string_view(place, v.decode(place));
        }
        it->second->run(params_);
        rows_ += st.rows;
    }
    std::int64_t rows() const { return rows_; }

private:
    ado::Connection& db_;
    std::map<std::string, std::unique_ptr<ado::detail::Statement>> statements_;
    std::vector<ado::detail::Param> params_;
    std::int64_t rows_ = 0;
};

// The session settings a restore may change (the dump's own SET lines, or those of any file
// given to it) and the tables it may lock: taken before the first statement and put back on
// every way out, so that the connection is left as the caller had it.
class RestoreSession {
public:
    explicit RestoreSession(ado::Connection& db) : db_(db) {
        std::string sql = "SELECT DATABASE()";
        for (const char* v : variables) sql += std::string(", @@SESSION.") + v;
        auto rs = db.Execute(sql + ";");
        database_ = rs->Fields(0).raw();
        for (std::size_t i = 0; i < std::size(variables); ++i) saved_.push_back(rs->Fields(i + 1).raw());
        // Old dumps do not set the mode that keeps AUTO_INCREMENT keys of 0.
        db.Execute("SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''),"
                   " 'NO_AUTO_VALUE_ON_ZERO');");
    }
    ~RestoreSession() { put_back(); }
    // The server went away: it took the session, its settings and its locks with it.
    void lost() { done_ = true; }
    void put_back() noexcept {
        if (done_) return;
        done_ = true;
        quietly("UNLOCK TABLES;");
        // All in one statement; should the server refuse one of them, each on its own, so
        // that the others are still put back.
        std::string all;
        for (std::size_t i = 0; i < saved_.size(); ++i)
            all += (i ? ", " : "SET SESSION ") + std::string(variables[i]) + " = " + literal(saved_[i]);
        if (!saved_.empty() && !quietly(all + ";"))
            for (std::size_t i = 0; i < saved_.size(); ++i)
                quietly(std::string("SET SESSION ") + variables[i] + " = " + literal(saved_[i]) + ";");
        if (database_) {
            try {
                if (db_.DefaultDatabase() != *database_) db_.DefaultDatabase(*database_);
            } catch (...) {
            }
        }
    }

private:
    static constexpr const char* variables[] = {
        "foreign_key_checks", "unique_checks", "sql_mode", "autocommit", "time_zone",
        "character_set_client", "character_set_results", "collation_connection",
    };
    std::string literal(const std::optional<std::string>& v) {
        if (!v) return "NULL";
        if (!v->empty() && std::all_of(v->begin(), v->end(), [](char c) { return c >= '0' && c <= '9'; }))
            return *v;
        return "'" + db_.escape(*v) + "'";
    }
    bool quietly(const std::string& sql) noexcept {
        try {
            db_.Execute(sql);
            return true;
        } catch (...) {
            return false;
        }
    }
    ado::Connection& db_;
    std::optional<std::string> database_;
    std::vector<std::optional<std::string>> saved_;
    bool done_ = false;
};

}  // namespace

// ------------------------------------------------------------------ Restore

QJ_MYSQL::RestoreOutcome QJ_MYSQL::failed(RestoreOutcome outcome) const {
    outcome.done = false;
    outcome.description = err_description_;
    outcome.native = err_native_;
    return outcome;
}

QJ_MYSQL::RestoreOutcome QJ_MYSQL::Restore(const std::string& LocalFile, ado::Connection& CurrentDb,
                                           const Progress& progress, bool IgnoreError) {
    cancel_ = false;
    if (restricted_) return restore_data(LocalFile, CurrentDb, progress);
    Status.raise("Restaurando cópia de segurança...");
    RestoreOutcome outcome;
    std::string statement;
    int line = 10;
    std::optional<RestoreSession> session;
    try {
        LineReader in(LocalFile);
        line = 15;
        check_dump(in, statement);
        line = 20;
        session.emplace(CurrentDb);
        std::int64_t count = 0;
        StatementReader reader(in, in.line_limit(), [&](std::size_t n) {
            count += static_cast<std::int64_t>(n);
            update_progress(progress, in.length(), std::min(count, in.length()));
        });
        for (;;) {
            line = 20;
            if (reader.next(statement) != NextStatement::Statement) break;
            line = 30;
            ComandoSqlOnRestore.raise(statement);
            // A dump ends every page of rows with a COMMIT. While the server commits each
            // statement by itself and holds no transaction, that COMMIT has nothing to do, and
            // not sending it saves a round trip for every page.
            if (bare_commit(statement) && CurrentDb.session()->nothing_to_commit()) {
                statement.clear();
                yield_now();
                continue;
            }
            try {
                // Run without a recordset, which would keep a copy of the statement as its
                // source; rows a statement of the file gives are read and dropped.
                CurrentDb.ReadRows(statement, [](const std::vector<ado::ColumnInfo>&) {},
                                   [](const ado::Connection::RowView&) {});
            } catch (const vb::Error& e) {
                // A lost server is no refused statement: nothing after it can run.
                const bool lost = ado::server_lost(e);
                if (lost) session->lost();
                if (!IgnoreError || lost) throw;
                // Skipped, and told: the caller learns how many statements were refused.
                ++outcome.refused;
                fail(line, e, first_part(statement));
            }
            done_with(statement);
            yield_now();
        }
    } catch (...) {
        return restore_failed(line, first_part(statement), [&](bool) {
            if (session) session->put_back();
        }, outcome);
    }
    session->put_back();
    update_progress(progress, 100, 100);
    if (outcome.refused > 0)
        Status.raise("Cópia de segurança restaurada com " + std::to_string(outcome.refused) +
                     " comando(s) recusado(s).");
    else
        Status.raise("Cópia de segurança restaurada com sucesso.");
    outcome.done = true;
    return outcome;
}

// A backup is data: its statements are read by the program, which acts on them; nothing of
// the file reaches the server as SQL. The tables must already be there (the caller's own
// structure): each table the dump holds is emptied and gets the dump's rows, through bound
// values. The whole file is checked first, values against their columns included, before
// anything is written.
QJ_MYSQL::RestoreOutcome QJ_MYSQL::restore_data(const std::string& LocalFile, ado::Connection& db,
                                                const Progress& progress) {
    RestoreOutcome outcome;
    std::string statement, as_read;
    int line = 15;
    std::optional<RestoreSession> session;
    bool transaction = false;
    try {
        LineReader in(LocalFile);
        // A statement is never longer than Backup writes one; neither is a line. Its values
        // go to the server bound, in pages Backup keeps to a packet any server takes.
        const std::size_t limit = dump_statement_limit;
        in.set_line_limit(limit);
        const Target target = read_target(db, objects_);
        const std::int64_t length = std::max<std::int64_t>(in.length(), 1);
        std::int64_t count = 0, shown = -1;
        // Both passes move the bar: the check its first half, the rows the second.
        const auto line_read = [&](std::size_t n) {
            count += static_cast<std::int64_t>(n);
            const std::int64_t value = std::min(count / 2, length);
            if (value - shown >= length / 1000 + 1) {
                shown = value;
                update_progress(progress, length, value);
            }
            if (cancel_) throw vb::Error(18, "A restauração foi cancelada.");
        };
        in.set_legacy(false);
        DumpWalk check(target, limit, required_, required_current_, true);
        const bool windows_1252 = check.run(in, statement, line_read, {});
        outcome.first_versions = check.first_versions();
        in.rewind();
        in.set_legacy(windows_1252);
        count = length;

        line = 20;
        Status.raise("Restaurando cópia de segurança...");
        session.emplace(db);
        RowWriter writer(db);
        db.BeginTrans();
        transaction = true;
        std::int64_t uncommitted = 0;
        line = 30;
        DumpWalk(target, limit, required_, required_current_, false)
            .run(in, statement, line_read, [&](dump::Statement& st, const std::vector<std::string>* columns) {
                ComandoSqlOnRestore.raise(statement);
                switch (st.kind) {
                case dump::Kind::SetForeignKeyChecks:
                    db.Execute(std::string("SET SESSION foreign_key_checks = ") + (st.flag ? "1" : "0") + ";");
                    break;
                case dump::Kind::CreateTable:
                    // The rows of a table the backup holds are the backup's alone.
                    db.Execute("DELETE FROM " + quoted_name(st.name) + ";");
                    break;
                case dump::Kind::Insert:
                    // The rows' values are written over the statement: a failure shows it as read.
                    as_read = first_part(statement);
                    writer.insert(st.name, *columns, st, statement);
                    as_read.clear();
                    // Committed in pieces, so that the server's undo log stays small.
                    if ((uncommitted += static_cast<std::int64_t>(st.rows)) >= 20000) {
                        db.CommitTrans();
                        db.BeginTrans();
                        uncommitted = 0;
                    }
                    break;
                default: break;  // the structure is the caller's; locks and modes have no part here
                }
            });
        line = 40;
        db.CommitTrans();
        transaction = false;
    } catch (...) {
        return restore_failed(line, as_read.empty() ? first_part(statement) : as_read, [&](bool lost) {
            if (session && lost) {
                // The server took the session and its transaction with it.
                session->lost();
                transaction = false;
            }
            if (transaction) {
                try {
                    db.RollbackTrans();
                } catch (...) {
                }
            }
            if (session) session->put_back();
        }, outcome);
    }
    session->put_back();
    update_progress(progress, 100, 100);
    Status.raise("Cópia de segurança restaurada com sucesso.");
    outcome.done = true;
    return outcome;
}

QJ_MYSQL::RestoreOutcome QJ_MYSQL::restore_failed(int line, const std::string& statement,
                                                  const std::function<void(bool lost)>& undo, RestoreOutcome outcome) {
    try {
        throw;
    } catch (const vb::Error& e) {
        undo(ado::server_lost(e));
        fail(line, e, statement);
    } catch (const std::exception& e) {
        undo(false);
        fail(line, error_number(e), e.what(), statement);
    }
    return failed(std::move(outcome));
}

QJ_MYSQL::RestoreOutcome QJ_MYSQL::CheckDump(const std::string& LocalFile) {
    RestoreOutcome outcome;
    std::string statement;
    try {
        LineReader in(LocalFile);
        if (restricted_) {
            Target loose;
            loose.loose = true;
            loose.names.insert(objects_.begin(), objects_.end());
            in.set_line_limit(dump_statement_limit);
            DumpWalk walk(loose, dump_statement_limit, required_, required_current_, false);
            walk.run(in, statement, [](std::size_t) {}, {});
            outcome.first_versions = walk.first_versions();
        } else {
            check_dump(in, statement);
        }
    } catch (const vb::Error& e) {
        fail(15, e, first_part(statement));
        return failed(outcome);
    } catch (const std::exception& e) {
        fail(15, error_number(e), e.what());
        return failed(outcome);
    }
    outcome.done = true;
    return outcome;
}

void QJ_MYSQL::RestrictRestore(std::vector<std::string> objects, std::vector<std::string> required,
                               std::vector<std::string> required_current) {
    restricted_ = !objects.empty();
    objects_ = std::move(objects);
    required_ = std::move(required);
    required_current_ = std::move(required_current);
}

}  // namespace pelisk
