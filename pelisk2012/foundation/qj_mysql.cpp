#include "pelisk2012/foundation/qj_mysql.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "pelisk2012/foundation/dump_parser.h"
#include "platform/base/convert.h"
#include "platform/base/datetime.h"
#include "platform/base/file_io.h"
#include "platform/base/line_reader.h"
#include "platform/base/text.h"
#include "platform/com/dispatch.h"
#include "platform/data/ado_error.h"
#include "platform/data/recordset.h"
#include "platform/data/session.h"
#include "platform/user/user.h"

namespace pelisk {

namespace fs = std::filesystem;

namespace {

std::function<void()>& pump() {
    static std::function<void()> p = [] { win::DoEvents(); };
    return p;
}

// Yields to the message loop, at most about every 15 ms: the work asks often, the pump runs
// only when it is due.
void yield_now() {
    static unsigned calls = 0;
    static auto last = std::chrono::steady_clock::now();
    if (!pump() || (++calls & 63) != 0) return;
    auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(15)) return;
    last = now;
    pump()();
}

const char* const crlf = "\r\n";

// The SQL mode rows are read back in: an AUTO_INCREMENT column given 0 keeps 0 (the server
// would otherwise take the next value), and values are read as the dump writes them
// (backslash escapes, no strictness about what this server itself produced), as the
// server's own dump tools do.
const char* const footer_lead = "--  Fim do arquivo: ";

const char* const keep_zero_mode = "SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO';";

// "Invalid file format": a dump that is damaged, or holds what no dump holds.
constexpr int invalid_file_format = 321;

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::string upper_ascii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

std::string quoted_name(std::string_view name) {
    std::string out = "`";
    for (char c : name) {
        if (c == '`') out += '`';
        out += c;
    }
    return out + "`";
}


// "DD/MM/YYYY HH:MM:SS" of the current time.
std::string stamp() {
    vb::DateParts p = vb::date_parts(vb::Now());
    char b[32];
    std::snprintf(b, sizeof b, "%02d/%02d/%04d %02d:%02d:%02d", p.day, p.month, p.year, p.hour,
                  p.minute, p.second);
    return b;
}

std::string text_of(const ado::Field& f) {
    const auto& v = f.raw();
    return v ? *v : std::string();
}

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The dump file: written through the shared atomic writer, so it is put in place only when
// the whole dump succeeded and a failed backup never costs the previous one.
class DumpFile {
public:
    explicit DumpFile(const std::string& destination) : destination_(destination) {
        // The dump holds every row of the database: a new one is private to its owner.
        if (!file_.open(destination, 0600)) {
            const int e = errno;
            if (e == ENOENT || e == ENOTDIR)
                throw vb::Error(static_cast<int>(vb::ErrorNumber::PathNotFound),
                                "Path not found: " + destination + " (" + std::strerror(e) + ")");
            // A read-only file among them: it is kept, as opening one for output fails.
            vb::raise(vb::ErrorNumber::PathFileAccessError);
        }
        buffer_.reserve(1 << 20);
    }
    void line(std::string_view text) {
        buffer_.append(text);
        buffer_.append(crlf);
        if (buffer_.size() >= (1 << 20)) flush();
    }
    void commit() {
        flush();
        if (!file_.commit()) disk_error();
    }
    // The CRC-32 of every byte written so far.
    std::uint32_t checksum() {
        flush();
        return static_cast<std::uint32_t>(crc_);
    }

private:
    void flush() {
        crc_ = ::crc32_z(crc_, reinterpret_cast<const Bytef*>(buffer_.data()), buffer_.size());
        if (!buffer_.empty() && !file_.write(buffer_)) disk_error();
        buffer_.clear();
    }
    uLong crc_ = ::crc32(0, nullptr, 0);
    [[noreturn]] void disk_error() {
        const int e = errno;
        // The user reads this: a full disk is named as such, and where.
        if (e == ENOSPC || e == EDQUOT)
            throw vb::Error(static_cast<int>(vb::ErrorNumber::DiskFull),
                            "Disco cheio: não há espaço livre para gravar o arquivo " + destination_ + ".");
        throw vb::Error(static_cast<int>(vb::ErrorNumber::PathFileAccessError),
                        "Não foi possível gravar o arquivo " + destination_ + " (" + std::strerror(e) + ").");
    }
    std::string destination_;
    vb::AtomicFile file_;
    std::string buffer_;
};

// The closing lines of a dump: the checksum of everything before it, then the footer. Readers
// that know no checksum pass over it as over any comment line.
const char* const checksum_lead = "--  Soma de verificação (CRC-32): ";

using vb::LineReader;

// The next statement of a SQL file, joined from its lines: a line that starts with a letter
// or digit starts one, and lines are added until one ends with ";" outside a block that a
// "BEGIN" line opened and an "END;" line closes. `line_read` is told the length of every
// line read. Cut: the file ends inside a statement (`statement` holds what there was).
enum class NextStatement { End, Statement, Cut };

NextStatement next_statement(LineReader& in, std::string& statement,
                             const std::function<void(std::size_t)>& line_read,
                             const std::function<void(const std::string&)>& outside = {},
                             const std::function<void()>& started = {}) {
    std::string next;
    while (in.next(statement)) {
        line_read(statement.size());
        if (statement.empty() || !is_ascii_alnum(statement[0])) {
            if (outside) outside(statement);
            yield_now();
            continue;
        }
        if (started) started();
        bool in_block = false;
        bool whole = statement.back() == ';';
        while (!whole) {
            if (!in.next(next)) return NextStatement::Cut;
            if (statement.size() + next.size() >= in.line_limit())
                throw vb::Error(invalid_file_format, "O arquivo contém um comando longo demais.");
            if (next.size() >= 5 && upper_ascii(next.substr(0, 5)) == "BEGIN") {
                in_block = true;
            } else if (next.size() == 4 && upper_ascii(next) == "END;") {
                in_block = false;
            }
            // Lines are joined with the line break the dump split them at, so that neither
            // tokens nor routine texts change.
            statement += '\n';
            statement += next;
            line_read(next.size());
            whole = statement.back() == ';' && !in_block;
            if (!whole) yield_now();
        }
        return NextStatement::Statement;
    }
    statement.clear();
    return NextStatement::End;
}

// ------------------------------------------------------------------ what a dump is

// The header line that names the dump's format. Dumps of the first versions have none (and no
// checksum either); a file that names a format must carry its checksum.
const char* const format_lead = "--  Versão do formato: ";
constexpr int current_format = 2;
const char* const header_lead = "--  Criado por: ";

constexpr int input_past_end = static_cast<int>(vb::ErrorNumber::InputPastEnd);

vb::Error incomplete() {
    return vb::Error(input_past_end, vb::standard_description(input_past_end));
}
vb::Error damaged(const std::string& why = "o conteúdo não confere com a soma de verificação") {
    return vb::Error(invalid_file_format, "O arquivo está danificado: " + why + ".");
}

// What the lines around a dump's statements say: the header, the format, the checksum of
// every byte before its line, and the footer, which must be the last line. Told every line
// read outside a statement (with the CRC-32 of the bytes before it) and every statement start.
class Frame {
public:
    void outside(std::string_view line, std::uint32_t crc_before) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty()) return;
        if (!first_seen_) {
            first_seen_ = true;
            header_ = line.starts_with(header_lead);
        }
        if (stated_ && !line.starts_with(footer_lead)) extra_ = true;
        if (!statements_ && line.starts_with(format_lead)) {
            const std::string_view n = line.substr(std::strlen(format_lead));
            if (n.empty() || n.size() > 3 || !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }))
                throw damaged("versão do formato inválida");
            format_ = std::stoi(std::string(n));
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
    void statement() {
        // Nothing is part of the dump after its checksum.
        if (stated_) throw damaged("há um comando depois da soma de verificação");
        statements_ = true;
        footer_last_ = false;
    }
    // Raises unless the file ended as a whole dump. `backup`: it must be one written by
    // Backup (its header), not a script of the program's own that got a footer.
    void finish(bool backup) const {
        if (!footer_last_) throw incomplete();
        if (extra_) throw damaged("há texto depois da soma de verificação");
        if (format_ > current_format)
            throw vb::Error(invalid_file_format, "O arquivo foi gravado por uma versão mais nova do programa.");
        if (format_ >= 2 && !stated_) throw damaged("falta a soma de verificação");
        if (stated_ && *stated_ != actual_) throw damaged();
        if (backup && !header_)
            throw vb::Error(invalid_file_format, "O arquivo não é uma cópia de segurança: falta o cabeçalho.");
    }

private:
    bool first_seen_ = false, header_ = false, statements_ = false, footer_last_ = false, extra_ = false;
    int format_ = 0;
    std::optional<std::uint32_t> stated_;
    std::uint32_t actual_ = 0;
};

// Reads a file's lines for a Frame: the CRC-32 of the bytes before each line, and whether the
// file is UTF-8 throughout.
class FrameReader {
public:
    explicit FrameReader(LineReader& in) : in_(in) {
        in_.set_observer([this](std::string_view raw, std::string_view bytes) {
            before_ = static_cast<std::uint32_t>(crc_);
            crc_ = ::crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
            if (utf8_ && !vb::is_valid_utf8(raw)) utf8_ = false;
        });
    }
    ~FrameReader() { in_.set_observer(nullptr); }
    std::uint32_t crc_before() const { return before_; }
    bool utf8() const { return utf8_; }

private:
    LineReader& in_;
    uLong crc_ = ::crc32(0, nullptr, 0);
    std::uint32_t before_ = 0;
    bool utf8_ = true;
};

std::string first_part(const std::string& statement) {
    // A statement in a message: its start is enough to find it (pages of rows are long).
    constexpr std::size_t most = 400;
    if (statement.size() <= most) return statement;
    std::size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(statement[cut]) & 0xC0) == 0x80) --cut;
    return statement.substr(0, cut) + "…";
}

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
        FrameReader reader(in);
        NextStatement n;
        while ((n = next_statement(in, statement, [](std::size_t) {},
                                   [&](const std::string& line) { frame.outside(line, reader.crc_before()); },
                                   [&] { frame.statement(); })) == NextStatement::Statement) {
        }
        if (n == NextStatement::Cut) throw incomplete();
        frame.finish(false);
        utf8 = reader.utf8();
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
struct Target {
    std::map<std::string, std::vector<std::string>> tables;  // columns in order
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
    static bool same_name(std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }
};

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
    auto columns = db.Execute("SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA ="
                              " DATABASE() AND IS_GENERATED <> 'ALWAYS' ORDER BY TABLE_NAME, ORDINAL_POSITION;");
    for (; !columns->EOF_(); columns->MoveNext()) {
        auto it = t.tables.find(text_of(columns->Fields(0)));
        if (it != t.tables.end()) it->second.push_back(text_of(columns->Fields(1)));
    }
    return t;
}

vb::Error not_a_dump_statement() {
    return vb::Error(invalid_file_format, "O arquivo contém um comando que uma cópia de segurança não contém.");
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
    DumpWalk(const Target& target, std::size_t limit) : target_(target), limit_(limit) {}

    // Reads the whole file; true when it is UTF-8 throughout. `line_read` hears the bytes of
    // each line read.
    bool run(LineReader& in, std::string& statement, const std::function<void(std::size_t)>& line_read,
             const Act& act) {
        Frame frame;
        FrameReader reader(in);
        std::string_view raw;
        std::string converted;
        statement.clear();
        const bool legacy = in.legacy();
        while (in.next_raw(raw)) {
            line_read(raw.size());
            std::string_view line = raw;
            if (legacy) {
                converted = vb::from_cp1252(raw);
                line = converted;
            }
            if (statement.empty()) {
                if (line.empty() || !is_ascii_alnum(line[0])) {
                    frame.outside(line, reader.crc_before());
                    yield_now();
                    continue;
                }
                frame.statement();
            } else {
                statement += '\n';
            }
            // A statement is bounded as the server bounds one (its packet).
            if (statement.size() + line.size() > limit_)
                throw vb::Error(invalid_file_format, "O arquivo contém um comando longo demais.");
            statement.append(line);
            if (statement.back() != ';') continue;
            take(statement, act);
            statement.clear();
            yield_now();
        }
        if (!statement.empty()) throw incomplete();
        if (locked_ || !pending_drop_.empty()) throw section_not_whole(locked_ ? table_ : pending_drop_);
        frame.finish(true);
        // A backup holds its tables: a file of none is no backup of the program's data.
        if (seen_.empty()) throw vb::Error(invalid_file_format, "O arquivo não contém nenhuma tabela.");
        statement.clear();
        return reader.utf8();
    }

private:
    void take(const std::string& statement, const Act& act) {
        std::string why;
        if (!dump::parse(statement, st_, why)) throw not_a_dump_statement();
        if (!st_.name.empty()) {
            std::string n = target_.spelling(st_.name);
            if (n.empty()) throw not_a_dump_statement();
            st_.name = std::move(n);
        }
        // The table's columns in the target (nullptr: any).
        const auto table_of = [&](const std::string& n) -> const std::vector<std::string>* {
            if (target_.loose) {
                if (!target_.names.count(n)) throw not_a_dump_statement();
                return nullptr;
            }
            auto it = target_.tables.find(n);
            if (it == target_.tables.end()) throw not_a_dump_statement();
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
            dump_columns_ = st_.columns;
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
                throw not_a_dump_statement();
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
            if (st_.width != into->size()) throw not_a_dump_statement();
            if (known)
                for (const auto& c : *into)
                    if (std::find(known->begin(), known->end(), c) == known->end()) throw not_a_dump_statement();
            break;
        }
        }
        if (act) act(st_, into);
    }

    const Target& target_;
    std::size_t limit_;
    dump::Statement st_;
    std::set<std::string> seen_;
    std::string table_, pending_drop_;
    std::vector<std::string> dump_columns_;
    bool locked_ = false;
};

// The rows of a dump into their tables: one prepared INSERT of as many rows as the page, the
// values bound, never part of the text; prepared once per table and page size.
class RowWriter {
public:
    explicit RowWriter(ado::Connection& db) : db_(db) {}
    ~RowWriter() { statements_.clear(); }

    void insert(const std::string& table, const std::vector<std::string>& columns, dump::Statement& st) {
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
        for (std::size_t i = 0; i < st.values.size(); ++i) {
            dump::Value& v = st.values[i];
            ado::detail::Param& p = params_[i];
            switch (v.kind) {
            case dump::Value::Kind::Null: p.kind = ado::detail::Param::Kind::Null; continue;
            case dump::Value::Kind::Binary: p.kind = ado::detail::Param::Kind::Bytes; break;
            // Numbers go as the text the dump wrote: the server reads them exactly.
            case dump::Value::Kind::Text:
            case dump::Value::Kind::Number: p.kind = ado::detail::Param::Kind::Text; break;
            }
            p.text.swap(v.bytes);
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

int error_number(const std::exception& e) {
    if (const auto* v = dynamic_cast<const vb::Error*>(&e)) return v->number();
    return static_cast<int>(vb::ErrorNumber::OutOfMemory);
}

}  // namespace

// ------------------------------------------------------------------ value rendering

void append_dump_value(std::string& out, int type, const std::optional<std::string_view>& raw) {
    if (!raw) {
        out += "NULL";
        return;
    }
    const std::string_view v = *raw;
    static const char* hex = "0123456789abcdef";
    switch (type) {
    case ado::adBinary: case ado::adVarBinary: case ado::adLongVarBinary: case ado::adBoolean: {
        if (v.empty()) {
            out += "''";
            return;
        }
        std::size_t at = out.size();
        out.resize(at + 2 + v.size() * 2);
        out[at] = '0';
        out[at + 1] = 'x';
        for (std::size_t i = 0; i < v.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(v[i]);
            out[at + 2 + 2 * i] = hex[c >> 4];
            out[at + 3 + 2 * i] = hex[c & 15];
        }
        return;
    }
    default: break;
    }
    // Numbers and dates are the server's own text ("12.50", "2024-01-31 10:00:00"), which it
    // reads back exactly; every value is quoted, texts escaped so that the line stays one line.
    out += '\'';
    std::size_t start = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char* esc = nullptr;
        switch (v[i]) {
        case '\\': esc = "\\\\"; break;
        case '\'': esc = "\\'"; break;
        case '\r': esc = "\\r"; break;
        case '\n': esc = "\\n"; break;
        case '\0': esc = "\\0"; break;
        case '\x1a': esc = "\\Z"; break;
        default: continue;
        }
        out.append(v, start, i - start);
        out += esc;
        start = i + 1;
    }
    out.append(v, start, std::string::npos);
    out += '\'';
}

std::string dump_value(int type, const std::optional<std::string>& raw) {
    std::string out;
    append_dump_value(out, type, raw ? std::optional<std::string_view>(*raw) : std::nullopt);
    return out;
}

// A consistent snapshot of the database the caller's connection is on, read through a
// connection of its own opened with the caller's connection string; the caller's own
// connection (in a snapshot only when it is in no transaction) when that string is unknown.
class Snapshot {
public:
    explicit Snapshot(ado::Connection& caller) : src_(&caller) {
        if (caller.State() == ado::adStateOpen && !caller.ConnectionString.empty()) {
            own_.ConnectionTimeout = caller.ConnectionTimeout;
            own_.CommandTimeout = caller.CommandTimeout;
            own_.Open(caller.ConnectionString);
            const std::string database = caller.DefaultDatabase();
            if (!database.empty() && own_.DefaultDatabase() != database) own_.DefaultDatabase(database);
            src_ = &own_;
        } else if (caller.State() != ado::adStateOpen || caller.session()->in_transaction()) {
            return;
        }
        src_->Execute("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ;");
        src_->Execute("START TRANSACTION WITH CONSISTENT SNAPSHOT;");
        open_ = true;
    }
    ~Snapshot() {
        try {
            end();
        } catch (...) {
        }
    }
    ado::Connection& connection() { return *src_; }
    // The snapshot only read: it ends without writing anything.
    void end() {
        if (!open_) return;
        open_ = false;
        src_->Execute("ROLLBACK;");
    }

private:
    ado::Connection own_;
    ado::Connection* src_;
    bool open_ = false;
};

// ------------------------------------------------------------------ frame

QJ_MYSQL::QJ_MYSQL() = default;
QJ_MYSQL::~QJ_MYSQL() = default;

void QJ_MYSQL::set_message_pump(std::function<void()> p) { pump() = std::move(p); }

std::string QJ_MYSQL::ErrDescription() const {
    try {
        return err_description_;
    } catch (...) {
        return {};
    }
}

void QJ_MYSQL::fail(int line, int number, const std::string& description, const std::string& sql) {
    err_native_ = 0;
    err_description_ = std::string("Mensagem original de erro:") + crlf + "-" + crlf + "Linha: " +
                       std::to_string(line) + crlf + "Número: " + std::to_string(number) + crlf +
                       "Descrição: " + description;
    if (!sql.empty()) err_description_ += crlf + std::string("Sql: ") + sql;
    Status.raise("Erro: " + std::to_string(number));
}

void QJ_MYSQL::fail(int line, const vb::Error& e, const std::string& sql) {
    fail(line, e.number(), e.description(), sql);
    err_native_ = ado::native_error_of(e);
}

void QJ_MYSQL::update_progress(const Progress& progress, std::int64_t max, std::int64_t value) {
    if (!progress) return;
    try {
        com::let_property(*progress, "Max", vb::Variant(static_cast<int>(max)));
    } catch (...) {
    }
    try {
        com::let_property(*progress, "Value", vb::Variant(static_cast<int>(value)));
    } catch (...) {
    }
}

// ------------------------------------------------------------------ Backup

bool QJ_MYSQL::Backup(const std::string& LocalDestino, ado::Connection& CurrentDb,
                      const Progress& progress, bool DropDatabase, bool DropTableIfExists,
                      bool OnlyTableStructure, std::int16_t RecordsInBlock,
                      std::string ApplicationTitle, std::string AdditionalInformation) {
    int line = 0;
    std::int64_t table_count = 0;
    try {
        line = 10;
        DumpFile out(LocalDestino);
        const std::int64_t block = RecordsInBlock < 1 ? 1 : RecordsInBlock;

        line = 20;
        // The dump is one moment of the database: it reads inside one consistent snapshot
        // (as the server's own dump tools do with their single transaction), so rows that
        // another session saves meanwhile are in it whole or not at all. The snapshot lives
        // on a connection of its own, which leaves the caller's open transaction alone and
        // its connection free while the rows stream in.
        Snapshot snapshot(CurrentDb);
        ado::Connection& src = snapshot.connection();
        out.line("--  Criado por: " + ApplicationTitle);
        out.line("--  Data/Hora: " + stamp());
        {
            auto rs = src.Execute("SHOW GLOBAL VARIABLES LIKE 'VERSION';");
            out.line("--  Versão do MySql: " + (rs->EOF_() ? std::string() : text_of(rs->Fields(1))));
        }
        std::string db = src.DefaultDatabase();
        out.line("--  Base de dados: " + db);
        if (!trim(AdditionalInformation).empty())
            out.line("--  Informações adicionais: " + trim(AdditionalInformation));
        out.line(format_lead + std::to_string(current_format));
        out.line("");
        out.line("SET FOREIGN_KEY_CHECKS=0;");
        out.line(keep_zero_mode);
        out.line("");

        if (DropDatabase) {
            line = 30;
            out.line("DROP DATABASE IF EXISTS " + quoted_name(db) + ";");
            auto rs = src.Execute("SHOW CREATE DATABASE " + quoted_name(db) + ";");
            out.line(text_of(rs->Fields(1)) + ";");
            out.line("USE " + quoted_name(text_of(rs->Fields(0))) + ";");
        }

        // Routines of this database only: the server lists every database's (MariaDB's own
        // sys schema has procedures too).
        auto routines = [&](const char* kind_upper, const char* kind_lower) {
            auto list = src.Execute(std::string("SHOW ") + kind_upper +
                                          " STATUS WHERE `Db` = DATABASE();");
            std::int64_t n = list->RecordCount();
            while (!list->BOF() && !list->EOF_()) {
                std::string name = text_of(list->Fields("Name"));
                Status.raise(std::string("Efetuando backup da ") + kind_lower + " (" +
                             std::to_string(list->AbsolutePosition()) + " de " + std::to_string(n) +
                             "): " + name);
                update_progress(progress, n, 0);
                auto create = src.Execute(std::string("SHOW CREATE ") + kind_upper + " " +
                                                quoted_name(name) + ";");
                if (create->EOF_() || create->Fields(2).is_null())
                    throw vb::Error(static_cast<int>(ado::ErrorValue::ProviderFailure),
                                    std::string("The ") + kind_lower + " " + name + " cannot be read");
                std::string text = text_of(create->Fields(2)) + ";";
                replace_all(text, std::string("CREATE ") + kind_upper,
                            std::string("CREATE ") + kind_upper + " IF NOT EXISTS");
                // A routine runs in the SQL mode it was created in: it is created again in
                // that mode, not in the one the rows are read in.
                const std::string routine_mode = text_of(create->Fields(1));
                out.line("--");
                out.line(std::string("--  Exclui a ") + kind_lower + ": " + quoted_name(name));
                out.line("--");
                out.line("");
                out.line(std::string("DROP ") + kind_upper + " IF EXISTS " + quoted_name(name) + ";");
                out.line("");
                out.line("--");
                out.line(std::string("--  Estrutura da ") + kind_lower + ": " + quoted_name(name));
                out.line("--");
                out.line("");
                out.line("SET SQL_MODE='" + src.escape(routine_mode) + "';");
                std::size_t start = 0;
                for (;;) {
                    std::size_t lf = text.find('\n', start);
                    std::string piece = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
                    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
                    out.line(piece);
                    yield_now();
                    if (lf == std::string::npos) break;
                    start = lf + 1;
                }
                out.line(keep_zero_mode);
                out.line("");
                list->MoveNext();
                if (!list->EOF_()) out.line("");
            }
        };
        line = 40;
        routines("PROCEDURE", "procedure");
        line = 50;
        routines("FUNCTION", "function");

        line = 60;
        auto tables = src.Execute("SHOW TABLE STATUS;");
        table_count = tables->RecordCount();
        std::vector<std::pair<std::string, std::string>> views;
        // A titled comment block ahead of each object of the dump.
        auto heading = [&](const std::string& title) {
            out.line("--");
            out.line("--  " + title);
            out.line("--");
            out.line("");
        };
        auto write_lines = [&](const std::string& text) {
            std::size_t start = 0;
            for (;;) {
                std::size_t lf = text.find('\n', start);
                std::string piece = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
                if (!piece.empty() && piece.back() == '\r') piece.pop_back();
                out.line(piece);
                yield_now();
                if (lf == std::string::npos) break;
                start = lf + 1;
            }
        };
        while (!tables->BOF() && !tables->EOF_()) {
            std::string name = text_of(tables->Fields("Name"));
            std::string position = std::to_string(tables->AbsolutePosition()) + " de " + std::to_string(table_count);
            update_progress(progress, table_count, 0);
            // Views carry the comment "VIEW" and no engine; a table whose own comment reads
            // "view" is still a table, and its rows are dumped.
            if (upper_ascii(text_of(tables->Fields("Comment"))) == "VIEW" && tables->Fields("Engine").is_null()) {
                line = 70;
                Status.raise("Efetuando backup da view (" + position + "): " + name);
                auto create = src.Execute("SHOW CREATE VIEW " + quoted_name(name) + ";");
                std::string text = text_of(create->Fields(1)) + ";";
                replace_all(text, "CREATE VIEW", "CREATE VIEW IF NOT EXISTS");
                views.emplace_back(name, text);
            } else {
                line = 80;
                Status.raise("Efetuando backup da tabela (" + position + "): " + name);
                auto create = src.Execute("SHOW CREATE TABLE " + quoted_name(name) + ";");
                std::string text = text_of(create->Fields(1)) + ";";
                replace_all(text, "CREATE TABLE", "CREATE TABLE IF NOT EXISTS");
                if (DropTableIfExists) {
                    heading("Exclui a tabela: " + quoted_name(name));
                    out.line("DROP TABLE IF EXISTS " + quoted_name(name) + ";");
                    out.line("");
                }
                heading("Estrutura da tabela: " + quoted_name(name));
                write_lines(text);
                out.line("");
                if (!OnlyTableStructure) {
                    line = 90;
                    // Rows go out as they are read, a page of RecordsInBlock rows to each
                    // INSERT; the last row of a page or of the table ends with ");".
                    // The columns are named, and generated ones left out: the server
                    // computes those and refuses values for them. Named columns also
                    // bring invisible ones, which "SELECT *" would pass over.
                    std::string column_list;
                    {
                        auto columns = src.Execute(
                            "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA ="
                            " DATABASE() AND TABLE_NAME = '" + src.escape(name) +
                            "' AND IS_GENERATED <> 'ALWAYS' ORDER BY ORDINAL_POSITION;");
                        for (; !columns->EOF_(); columns->MoveNext()) {
                            if (!column_list.empty()) column_list += ", ";
                            column_list += quoted_name(text_of(columns->Fields(0)));
                        }
                    }
                    std::vector<int> types;
                    std::int64_t index = 0;
                    // The server's estimate, for the progress only: the rows are streamed.
                    const std::int64_t estimate = tables->Fields("Rows").Value().is_null()
                                                      ? 0
                                                      : static_cast<std::int64_t>(vb::Val(text_of(tables->Fields("Rows"))));
                    std::string values;
                    const std::string insert =
                        "INSERT INTO " + quoted_name(name) + " (" + column_list + ") VALUES ";
                    // A page ends with ");" and its COMMIT once full or when the table ends.
                    const auto end_page = [&] {
                        values += ';';
                        out.line(values);
                        out.line("COMMIT;");
                    };
                    if (!column_list.empty()) {
                        src.ReadRows(
                            "SELECT " + column_list + " FROM " + quoted_name(name) + ";",
                            [&](const std::vector<ado::ColumnInfo>& columns) {
                                for (const auto& c : columns) types.push_back(c.type);
                            },
                            [&](const ado::Connection::RowView& row) {
                                if (index == 0) {
                                    heading("Dados da tabela: " + quoted_name(name));
                                    out.line("LOCK TABLES " + quoted_name(name) + " WRITE;");
                                }
                                if (index % block == 0) {
                                    if (index > 0) end_page();
                                    update_progress(progress, std::max(estimate, index + 1), index + 1);
                                    out.line(insert);
                                    values.clear();
                                } else {
                                    values += ',';
                                }
                                values += '(';
                                for (std::size_t c = 0; c < types.size(); ++c) {
                                    if (c) values += ", ";
                                    const int t = types[c];
                                    if (t == ado::adBinary || t == ado::adVarBinary || t == ado::adLongVarBinary)
                                        Status.raise("Preparando campo blob...");
                                    append_dump_value(values, t, row[c]);
                                }
                                values += ')';
                                ++index;
                                yield_now();
                            });
                    }
                    if (index > 0) {
                        end_page();
                        out.line("UNLOCK TABLES;");
                    }
                }
                out.line("");
            }
            tables->MoveNext();
            yield_now();
        }

        line = 100;
        // A view is written after the views it reads from, so that each one can be created
        // when the dump is read back; otherwise the order met is kept.
        {
            std::vector<std::pair<std::string, std::string>> ordered;
            std::vector<bool> done(views.size(), false);
            while (ordered.size() < views.size()) {
                bool progressed = false;
                for (std::size_t i = 0; i < views.size(); ++i) {
                    if (done[i]) continue;
                    bool ready = true;
                    for (std::size_t j = 0; j < views.size() && ready; ++j)
                        if (j != i && !done[j] &&
                            views[i].second.find(quoted_name(views[j].first)) != std::string::npos)
                            ready = false;
                    if (ready) {
                        ordered.push_back(views[i]);
                        done[i] = true;
                        progressed = true;
                    }
                }
                if (!progressed)  // a cycle cannot be created anyway: keep the rest in order
                    for (std::size_t i = 0; i < views.size(); ++i)
                        if (!done[i]) {
                            ordered.push_back(views[i]);
                            done[i] = true;
                        }
            }
            views.swap(ordered);
        }
        for (const auto& [name, text] : views) {
            heading("Exclui a view: " + quoted_name(name));
            out.line("DROP VIEW IF EXISTS " + quoted_name(name) + ";");
            out.line("");
            heading("Estrutura da tabela: " + quoted_name(name));
            write_lines(text);
        }
        if (!views.empty()) out.line("");

        line = 110;
        out.line("");
        char sum[16];
        std::snprintf(sum, sizeof sum, "%08X", out.checksum());
        out.line(checksum_lead + std::string(sum));
        out.line(footer_lead + stamp());
        snapshot.end();
        out.commit();
    } catch (const vb::Error& e) {
        fail(line, e);
        return false;
    } catch (const std::exception& e) {
        fail(line, error_number(e), e.what());
        return false;
    }
    update_progress(progress, 100, 100);
    Status.raise("O backup de " + std::to_string(table_count) + " tabela(s) foi concluído.");
    return true;
}

// ------------------------------------------------------------------ Restore

bool QJ_MYSQL::Restore(const std::string& LocalFile, ado::Connection& CurrentDb,
                       const Progress& progress, bool IgnoreError) {
    restore_errors_ = 0;
    cancel_ = false;
    if (restricted_) return restore_data(LocalFile, CurrentDb, progress);
    Status.raise("Restaurando cópia de segurança...");
    std::string statement;
    int line = 10;
    std::optional<RestoreSession> session;
    const auto failed = [&](int number, const std::string& description, int native = 0) {
        if (session) session->put_back();
        fail(line, number, description, first_part(statement));
        err_native_ = native;
        return false;
    };
    try {
        LineReader in(LocalFile);
        line = 15;
        check_dump(in, statement);
        line = 20;
        session.emplace(CurrentDb);
        std::int64_t count = 0;
        const auto line_read = [&](std::size_t n) {
            count += static_cast<std::int64_t>(n);
            update_progress(progress, in.length(), std::min(count, in.length()));
        };
        for (;;) {
            line = 20;
            if (next_statement(in, statement, line_read) != NextStatement::Statement) break;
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
                CurrentDb.Execute(statement);
            } catch (const vb::Error& e) {
                // A lost server is no refused statement: nothing after it can run.
                const bool lost = ado::server_lost(e);
                if (lost) session->lost();
                if (!IgnoreError || lost) throw;
                // Skipped, and told: the caller learns how many statements were refused.
                ++restore_errors_;
                fail(line, e, first_part(statement));
            }
            statement.clear();
            yield_now();
        }
    } catch (const vb::Error& e) {
        return failed(e.number(), e.description(), ado::native_error_of(e));
    } catch (const std::exception& e) {
        return failed(error_number(e), e.what());
    }
    session->put_back();
    update_progress(progress, 100, 100);
    if (restore_errors_ > 0)
        Status.raise("Cópia de segurança restaurada com " + std::to_string(restore_errors_) +
                     " comando(s) recusado(s).");
    else
        Status.raise("Cópia de segurança restaurada com sucesso.");
    return true;
}

// A backup is data: its statements are read by the program, which acts on them; nothing of
// the file reaches the server as SQL. The tables must already be there (the caller's own
// structure): each table the dump holds is emptied and gets the dump's rows, through bound
// values. The whole file is checked first, before anything is written.
bool QJ_MYSQL::restore_data(const std::string& LocalFile, ado::Connection& db, const Progress& progress) {
    std::string statement;
    int line = 15;
    std::optional<RestoreSession> session;
    bool transaction = false;
    const auto failed = [&](int number, const std::string& description, int native = 0) {
        if (transaction) {
            try {
                db.RollbackTrans();
            } catch (...) {
            }
        }
        if (session) session->put_back();
        fail(line, number, description, first_part(statement));
        err_native_ = native;
        return false;
    };
    try {
        LineReader in(LocalFile);
        // A statement is never longer than the server takes in one packet; neither is a line.
        std::size_t limit = LineReader::default_line_limit;
        {
            auto rs = db.Execute("SELECT @@max_allowed_packet;");
            if (!rs->EOF_() && !rs->Fields(0).is_null())
                limit = std::min<std::size_t>(limit, static_cast<std::size_t>(std::stoull(text_of(rs->Fields(0)))));
        }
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
        const bool utf8 = DumpWalk(target, limit).run(in, statement, line_read, {});
        in.rewind();
        in.set_legacy(!utf8);
        count = length;

        line = 20;
        Status.raise("Restaurando cópia de segurança...");
        session.emplace(db);
        RowWriter writer(db);
        db.BeginTrans();
        transaction = true;
        std::int64_t uncommitted = 0;
        line = 30;
        DumpWalk(target, limit).run(in, statement, line_read, [&](dump::Statement& st, const std::vector<std::string>* columns) {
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
                writer.insert(st.name, *columns, st);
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
    } catch (const vb::Error& e) {
        if (session && ado::server_lost(e)) {
            session->lost();
            transaction = false;
        }
        return failed(e.number(), e.description(), ado::native_error_of(e));
    } catch (const std::exception& e) {
        return failed(error_number(e), e.what());
    }
    session->put_back();
    update_progress(progress, 100, 100);
    Status.raise("Cópia de segurança restaurada com sucesso.");
    return true;
}

bool QJ_MYSQL::CheckDump(const std::string& LocalFile) {
    std::string statement;
    try {
        LineReader in(LocalFile);
        if (restricted_) {
            Target loose;
            loose.loose = true;
            loose.names.insert(objects_.begin(), objects_.end());
            DumpWalk(loose, in.line_limit()).run(in, statement, [](std::size_t) {}, {});
        } else {
            check_dump(in, statement);
        }
    } catch (const vb::Error& e) {
        fail(15, e, first_part(statement));
        return false;
    } catch (const std::exception& e) {
        fail(15, error_number(e), e.what());
        return false;
    }
    return true;
}

void QJ_MYSQL::RestrictRestore(std::vector<std::string> objects) {
    restricted_ = !objects.empty();
    objects_ = std::move(objects);
}

// ------------------------------------------------------------------ ExecuteSqlByLine

std::int32_t QJ_MYSQL::ExecuteSqlByLine(const std::string& LocalFile, ado::Connection& CurrentDb,
                                        const Progress& progress) {
    Status.raise("Atualizando base de dados...");
    std::int32_t total = 0, failed = 0;
    std::error_code ec;
    const std::string path = trim(LocalFile);
    if (!path.empty() && fs::is_regular_file(fs::path(path), ec)) {
        try {
            LineReader in(path);
            std::int64_t count = 0;
            std::string l;
            while (in.next(l)) {
                yield_now();
                count += static_cast<std::int64_t>(l.size());
                update_progress(progress, in.length(), std::min(count, in.length()));
                l = trim(l);
                if (l.empty() || !is_ascii_alnum(l[0])) continue;
                int number = 0;
                try {
                    CurrentDb.Execute(l);
                    CurrentDb.Execute("COMMIT;");
                } catch (const vb::Error& e) {
                    number = e.number();
                    if (number == 0) number = static_cast<int>(ado::ErrorValue::ProviderFailure);
                }
                if (number != 0) {
                    ++failed;
                    ComandoSqlOnRestore.raise(l + " Erro:" + std::to_string(number));
                } else {
                    ComandoSqlOnRestore.raise(l);
                }
                ++total;
            }
        } catch (const vb::Error& e) {
            // The file could not be read: what ran is counted, the rest is not.
            fail(10, e);
        }
    }
    update_progress(progress, 100, 100);
    ErrorsOnExecuteSqlByLines.raise(total, failed);
    return failed;
}

// ------------------------------------------------------------------ maintenance

void QJ_MYSQL::Flush(ado::Connection& CurrentDb, MYSQL_FLUSH FlushType) {
    const char* words = nullptr;
    switch (FlushType) {
    case MYSQL_FLUSH::FLUSH_ALL:
        words = "HOSTS, LOGS, PRIVILEGES, STATUS, TABLES, TABLES WITH READ LOCK, QUERY CACHE";
        break;
    case MYSQL_FLUSH::FLUSH_HOSTS: words = "HOSTS"; break;
    case MYSQL_FLUSH::FLUSH_LOGS: words = "LOGS"; break;
    case MYSQL_FLUSH::FLUSH_PRIVILEGES: words = "PRIVILEGES"; break;
    case MYSQL_FLUSH::FLUSH_STATUS: words = "STATUS"; break;
    case MYSQL_FLUSH::FLUSH_TABLES: words = "TABLES"; break;
    case MYSQL_FLUSH::FLUSH_TABLES_WITH_READ_LOCK: words = "TABLES WITH READ LOCK"; break;
    case MYSQL_FLUSH::FLUSH_QUERY_CACHE: words = "QUERY CACHE"; break;
    }
    if (!words) {
        Status.raise("Erro: " + std::to_string(50015));
        return;
    }
    try {
        CurrentDb.Execute(std::string("FLUSH ") + words);
    } catch (const vb::Error& e) {
        fail(10, e);
    }
}

bool QJ_MYSQL::table_loop(ado::Connection& db, const Progress& progress, const std::string& lead_in,
                          const std::string& closing,
                          const std::function<void(ado::Connection&, const std::string&)>& statements,
                          bool unlock_after_loop) {
    int line = 10;
    try {
        auto rs = db.Execute("SHOW TABLE STATUS;");
        line = 20;
        while (!rs->BOF() && !rs->EOF_()) {
            yield_now();
            update_progress(progress, rs->RecordCount(), rs->AbsolutePosition());
            std::string name = text_of(rs->Fields("Name"));
            // A view has no storage of its own: the server refuses every table statement on
            // it, which would stop the loop at the first view.
            if (!rs->Fields("Engine").Value().is_null()) {
                statements(db, name);
                Status.raise(lead_in + std::to_string(rs->AbsolutePosition()) + " de " +
                             std::to_string(rs->RecordCount()) + "): " + name);
            }
            rs->MoveNext();
        }
        if (unlock_after_loop) {
            line = 30;
            db.Execute("UNLOCK TABLES;");
        }
    } catch (const vb::Error& e) {
        fail(line, e);
        try {
            db.Execute("UNLOCK TABLES;");
        } catch (const vb::Error&) {
        }
        return false;
    }
    update_progress(progress, 100, 100);
    Status.raise(closing);
    return true;
}

bool QJ_MYSQL::OptimizeTables(ado::Connection& CurrentDb, const Progress& progress) {
    return table_loop(CurrentDb, progress, "Otimizando tabela (", "Tabelas otimizadas com sucesso.",
                      [](ado::Connection& db, const std::string& name) {
                          db.Execute("OPTIMIZE TABLE " + quoted_name(name) + ";");
                      },
                      false);
}

bool QJ_MYSQL::RepairTables(ado::Connection& CurrentDb, const Progress& progress,
                            MYSQL_TYPE_REPAIR CurrentType) {
    std::string kind;
    switch (CurrentType) {
    case MYSQL_TYPE_REPAIR::QUICK: kind = "QUICK"; break;
    case MYSQL_TYPE_REPAIR::EXTENDED: kind = "EXTENDED"; break;
    case MYSQL_TYPE_REPAIR::USE_FRM: kind = "USE_FRM"; break;
    }
    return table_loop(CurrentDb, progress, "Reparando tabela (", "Tabelas reparadas com sucesso.",
                      [&](ado::Connection& db, const std::string& name) {
                          db.Execute("LOCK TABLES " + quoted_name(name) + " WRITE;");
                          db.Execute("REPAIR TABLE " + quoted_name(name) + " " + kind + ";");
                          db.Execute("UNLOCK TABLES;");
                      },
                      true);
}

bool QJ_MYSQL::AlterTablesEngine(ado::Connection& CurrentDb, MYSQL_TABLE_ENGINE TableEngine,
                                 const Progress& progress) {
    std::string clause;
    switch (TableEngine) {
    case MYSQL_TABLE_ENGINE::INNODB: clause = " ENGINE = InnoDB;"; break;
    case MYSQL_TABLE_ENGINE::MYISAM: clause = " ENGINE = MyISAM;"; break;
    case MYSQL_TABLE_ENGINE::HEAP: clause = " ENGINE = HEAP;"; break;
    case MYSQL_TABLE_ENGINE::BDB: clause = " ENGINE = BDB;"; break;
    case MYSQL_TABLE_ENGINE::ISAM: clause = " ENGINE = ISAM;"; break;
    }
    return table_loop(CurrentDb, progress, "Alterando tabela (",
                      "Engine das tabelas alterado com sucesso.",
                      [&](ado::Connection& db, const std::string& name) {
                          db.Execute("LOCK TABLES " + quoted_name(name) + " WRITE;");
                          if (!clause.empty()) db.Execute("ALTER TABLE " + quoted_name(name) + clause);
                          db.Execute("UNLOCK TABLES;");
                      },
                      false);
}

namespace {

ado::Connection& connection_arg(const com::Args& args, std::size_t index) {
    vb::Ref<vb::ObjectBase> o = com::arg(args, index).to_object();
    auto* db = dynamic_cast<ado::Connection*>(o.get());
    if (!db) vb::raise(vb::ErrorNumber::ObjectRequired);
    return *db;
}

QJ_MYSQL::Progress progress_arg(const com::Args& args, std::size_t index) {
    vb::Variant v = com::opt_arg(args, index, vb::Variant::nothing());
    if (!v.is_object() || v.is_nothing()) return {};
    vb::Ref<vb::ObjectBase> o = v.to_object();
    return QJ_MYSQL::Progress(dynamic_cast<com::Object*>(o.get()));
}

vb::Variant boolean(bool b) { return vb::Variant(b); }

}  // namespace

const com::DispatchTable* QJ_MYSQL::dispatch_table() const {
    using T = com::DispatchTable;
    static const T table = [] {
        T t("QJ_MYSQL");
        t.method("AlterTablesEngine", 0x60030001, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args& a) {
            com::expect_args(a, 2, 3);
            return boolean(q.AlterTablesEngine(connection_arg(a, 0),
                                               static_cast<MYSQL_TABLE_ENGINE>(com::arg(a, 1).to_int32()),
                                               progress_arg(a, 2)));
        }));
        t.method("Backup", 0x60030002, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args& a) {
            com::expect_args(a, 2, 9);
            return boolean(q.Backup(
                com::arg(a, 0).to_string(), connection_arg(a, 1), progress_arg(a, 2),
                com::opt_arg(a, 3, vb::Variant(false)).to_bool(),
                com::opt_arg(a, 4, vb::Variant(true)).to_bool(),
                com::opt_arg(a, 5, vb::Variant(false)).to_bool(),
                com::opt_arg(a, 6, vb::Variant(static_cast<std::int16_t>(250))).to_int16(),
                com::opt_arg(a, 7, vb::Variant("Pelisk 2012")).to_string(),
                com::opt_arg(a, 8, vb::Variant("Pelisk 2012 - Interface gráfica de objetos")).to_string()));
        }));
        t.get("ErrDescription", 0x68030000, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args&) {
            return vb::Variant(q.ErrDescription());
        }));
        t.get("RestoreErrors", 0x68030001, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args&) {
            return vb::Variant(static_cast<int>(q.RestoreErrors()));
        }));
        t.method("ExecuteSqlByLine", 0x60030003, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args& a) {
            com::expect_args(a, 2, 3);
            return vb::Variant(static_cast<int>(
                q.ExecuteSqlByLine(com::arg(a, 0).to_string(), connection_arg(a, 1), progress_arg(a, 2))));
        }));
        t.method("Flush", 0x60030004, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args& a) {
            com::expect_args(a, 2, 2);
            q.Flush(connection_arg(a, 0), static_cast<MYSQL_FLUSH>(com::arg(a, 1).to_int32()));
            return vb::Variant();
        }));
        t.method("OptimizeTables", 0x60030005, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args& a) {
            com::expect_args(a, 1, 2);
            return boolean(q.OptimizeTables(connection_arg(a, 0), progress_arg(a, 1)));
        }));
        t.method("RepairTables", 0x60030007, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args& a) {
            com::expect_args(a, 1, 3);
            return boolean(q.RepairTables(
                connection_arg(a, 0), progress_arg(a, 1),
                static_cast<MYSQL_TYPE_REPAIR>(com::opt_arg(a, 2, vb::Variant(0)).to_int32())));
        }));
        t.method("Restore", 0x60030008, T::bind<QJ_MYSQL>([](QJ_MYSQL& q, com::Args& a) {
            com::expect_args(a, 3, 4);
            return boolean(q.Restore(com::arg(a, 0).to_string(), connection_arg(a, 1),
                                     progress_arg(a, 2), com::opt_arg(a, 3, vb::Variant(false)).to_bool()));
        }));
        return t;
    }();
    return &table;
}

}  // namespace pelisk
