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

// The next line added to `out` as text (a file of the first versions is Windows-1252); false
// at the end of the file. `raw` is told the length the line has in the file.
bool next_text_line(LineReader& in, std::string& out, std::size_t& raw) {
    const std::size_t at = out.size();
    if (!in.next_into(out)) return false;
    const std::string_view line(out.data() + at, out.size() - at);
    raw = line.size();
    if (in.legacy() && std::any_of(line.begin(), line.end(), [](char c) { return c & 0x80; })) {
        const std::string text = vb::from_cp1252(line);
        out.replace(at, std::string::npos, text);
    }
    return true;
}

// A statement that is done with: a long one's room is given back rather than kept for the
// rest of the file.
void done_with(std::string& statement) {
    if (statement.capacity() > 2 * dump_page_target) std::string().swap(statement);
    else statement.clear();
}

// The next statement of a SQL file, joined from its lines: a line that starts with a letter
// or digit starts one, and lines are added until one ends with ";" outside a block that a
// "BEGIN" line opened and an "END;" line closes. `line_read` is told the length of every
// line read. Cut: the file ends inside a statement (`statement` holds what there was). Each
// line is read straight into the statement, so that a long one is held once.
enum class NextStatement { End, Statement, Cut };

NextStatement next_statement(LineReader& in, std::string& statement,
                             const std::function<void(std::size_t)>& line_read,
                             const std::function<void(const std::string&)>& outside = {},
                             const std::function<void()>& started = {}) {
    std::size_t raw = 0;
    for (;;) {
        // What the statement held stays for a message should the line be refused; enough of
        // it for the message, the rest of its room given back.
        const std::size_t kept = std::min(statement.size(), shown_most + 1);
        statement.resize(kept);
        if (statement.capacity() > 2 * dump_page_target) statement.shrink_to_fit();
        if (!next_text_line(in, statement, raw)) break;
        statement.erase(0, kept);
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
            // Lines are joined with the line break the dump split them at, so that neither
            // tokens nor routine texts change.
            const std::size_t before = statement.size();
            statement += '\n';
            try {
                if (!next_text_line(in, statement, raw)) {
                    statement.resize(before);
                    return NextStatement::Cut;
                }
                if (statement.size() - 1 >= in.line_limit())
                    throw vb::Error(invalid_file_format, "O arquivo contém um comando longo demais.");
            } catch (...) {
                statement.resize(before);
                throw;
            }
            const std::string_view next(statement.data() + before + 1, statement.size() - before - 1);
            if (next.size() >= 5 && upper_ascii(std::string(next.substr(0, 5))) == "BEGIN") {
                in_block = true;
            } else if (next.size() == 4 && upper_ascii(std::string(next)) == "END;") {
                in_block = false;
            }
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

// The footer as Backup writes it: its lead, "DD/MM/YYYY HH:MM:SS", CR LF.
bool whole_footer(std::string_view line, std::string_view end) {
    if (end != crlf || !line.starts_with(footer_lead)) return false;
    const std::string_view stamp = line.substr(std::strlen(footer_lead));
    static constexpr std::string_view form = "00/00/0000 00:00:00";
    if (stamp.size() != form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i)
        if (form[i] == '0' ? !(stamp[i] >= '0' && stamp[i] <= '9') : stamp[i] != form[i]) return false;
    return true;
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
            if (++after_sum_ > 1 || !whole_footer(line, end)) footer_whole_ = false;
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
        if (stated_ && after_sum_ > 0 && !footer_whole_) throw damaged("há texto depois da soma de verificação");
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
    bool format_named_ = false, footer_whole_ = true, footer_cut_ = false;
    int format_ = 0, after_sum_ = 0;
    std::string server_;
    std::optional<std::uint32_t> stated_;
    std::uint32_t actual_ = 0;
};

// Reads a file's lines for a Frame: the CRC-32 of the bytes before each line, the line end of
// the last line read, and whether the file is UTF-8 throughout.
class FrameReader {
public:
    explicit FrameReader(LineReader& in) : in_(in) {
        in_.set_observer([this](std::string_view raw, std::string_view lead, std::string_view end) {
            before_ = static_cast<std::uint32_t>(crc_);
            for (std::string_view bytes : {lead, raw, end})
                crc_ = ::crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
            if (utf8_ && !vb::is_valid_utf8(raw)) utf8_ = false;
            end_ = end == "\r\n" ? std::string_view(crlf)
                   : end == "\n"  ? std::string_view("\n")
                   : end == "\r"  ? std::string_view("\r")
                                  : std::string_view();
        });
    }
    ~FrameReader() { in_.set_observer(nullptr); }
    std::uint32_t crc_before() const { return before_; }
    bool utf8() const { return utf8_; }
    // CR LF, LF, CR, or nothing at the end of the file.
    std::string_view last_end() const { return end_; }

private:
    LineReader& in_;
    uLong crc_ = ::crc32(0, nullptr, 0);
    std::uint32_t before_ = 0;
    bool utf8_ = true;
    std::string_view end_;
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
        FrameReader reader(in);
        NextStatement n;
        while ((n = next_statement(in, statement, [](std::size_t) {},
                                   [&](const std::string& line) {
                                       frame.outside(line, reader.last_end(), reader.crc_before());
                                   },
                                   [&] { frame.statement(); })) == NextStatement::Statement) {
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
    // `required`: the tables every backup holds, whatever its format.
    DumpWalk(const Target& target, std::size_t limit, const std::vector<std::string>& required)
        : target_(target), limit_(limit), required_(required) {}

    // Reads the whole file; true when it is a dump of the first versions that is not UTF-8
    // (to be read again as Windows-1252). `line_read` hears the bytes of each line read.
    bool run(LineReader& in, std::string& statement, const std::function<void(std::size_t)>& line_read,
             const Act& act) {
        Frame frame;
        FrameReader reader(in);
        // The line end of the statement's last line: its lines are joined with the break the
        // file has between them, as the server would read them (a CR inside a text stays a CR).
        std::string_view joint;
        statement.clear();
        for (;;) {
            // Each line is read straight into the statement: a page of rows is held once.
            const std::size_t before = statement.size();
            if (before > 0) statement += joint;
            const std::size_t at = statement.size();
            std::size_t raw = 0;
            if (!next_text_line(in, statement, raw)) {
                statement.resize(before);
                break;
            }
            const std::string_view line(statement.data() + at, statement.size() - at);
            try {
                line_read(raw);
                if (before == 0 && (line.empty() || !is_ascii_alnum(line[0]))) {
                    frame.outside(line, reader.last_end(), reader.crc_before());
                    statement.clear();
                    yield_now();
                    continue;
                }
                if (before == 0) frame.statement();
                // A statement is bounded as the server bounds one (its packet).
                if (statement.size() > limit_)
                    throw vb::Error(invalid_file_format, "O arquivo contém um comando longo demais.");
            } catch (...) {
                // What failed is told with the statement up to the line.
                statement.resize(at);
                throw;
            }
            joint = reader.last_end();
            // Blanks after the ";" are no part of the statement.
            std::size_t last = statement.find_last_not_of(" \t");
            if (last == std::string::npos || statement[last] != ';') continue;
            statement.resize(last + 1);
            take(statement, act);
            done_with(statement);
            yield_now();
        }
        // A file that stops short is told as such, before what it left open.
        if (!statement.empty() || !frame.ended()) throw incomplete();
        if (locked_ || !pending_drop_.empty()) throw section_not_whole(locked_ ? table_ : pending_drop_);
        first_versions_ = frame.finish(true, reader.utf8(), !seen_.empty() && first_tables_);
        // A backup holds its tables: a file of none is no backup of the program's data.
        if (seen_.empty()) throw vb::Error(invalid_file_format, "O arquivo não contém nenhuma tabela.");
        for (const auto& r : required_) {
            const std::string n = target_.spelling(r);
            if (!n.empty() && !seen_.count(n))
                throw vb::Error(invalid_file_format,
                                "O arquivo está incompleto: falta a seção da tabela " + quoted_name(n) + ".");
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
            break;
        }
        }
        if (act) act(st_, into);
    }

    const Target& target_;
    std::size_t limit_;
    const std::vector<std::string>& required_;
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

bool QJ_MYSQL::Restore(const std::string& LocalFile, ado::Connection& CurrentDb,
                       const Progress& progress, bool IgnoreError) {
    restore_errors_ = 0;
    cancel_ = false;
    first_versions_dump_ = false;
    if (restricted_) return restore_data(LocalFile, CurrentDb, progress);
    Status.raise("Restaurando cópia de segurança...");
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
                ++restore_errors_;
                fail(line, e, first_part(statement));
            }
            done_with(statement);
            yield_now();
        }
    } catch (...) {
        return restore_failed(line, first_part(statement), [&](bool) {
            if (session) session->put_back();
        });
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
        DumpWalk check(target, limit, required_);
        const bool windows_1252 = check.run(in, statement, line_read, {});
        first_versions_dump_ = check.first_versions();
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
        DumpWalk(target, limit, required_).run(in, statement, line_read, [&](dump::Statement& st, const std::vector<std::string>* columns) {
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
        });
    }
    session->put_back();
    update_progress(progress, 100, 100);
    Status.raise("Cópia de segurança restaurada com sucesso.");
    return true;
}

bool QJ_MYSQL::restore_failed(int line, const std::string& statement, const std::function<void(bool lost)>& undo) {
    try {
        throw;
    } catch (const vb::Error& e) {
        undo(ado::server_lost(e));
        fail(line, e, statement);
    } catch (const std::exception& e) {
        undo(false);
        fail(line, error_number(e), e.what(), statement);
    }
    return false;
}

bool QJ_MYSQL::CheckDump(const std::string& LocalFile) {
    std::string statement;
    first_versions_dump_ = false;
    try {
        LineReader in(LocalFile);
        if (restricted_) {
            Target loose;
            loose.loose = true;
            loose.names.insert(objects_.begin(), objects_.end());
            in.set_line_limit(dump_statement_limit);
            DumpWalk walk(loose, dump_statement_limit, required_);
            walk.run(in, statement, [](std::size_t) {}, {});
            first_versions_dump_ = walk.first_versions();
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

void QJ_MYSQL::RestrictRestore(std::vector<std::string> objects, std::vector<std::string> required) {
    restricted_ = !objects.empty();
    objects_ = std::move(objects);
    required_ = std::move(required);
}

}  // namespace pelisk
