#include "pelisk2012/foundation/qj_mysql.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "pelisk2012/foundation/dump_format.h"
#include "pelisk2012/foundation/qj_mysql_internal.h"
#include "platform/base/convert.h"
#include "platform/base/file_io.h"
#include "platform/data/ado_error.h"
#include "platform/data/recordset.h"
#include "platform/data/session.h"

// The backup: the database written as a dump, one consistent moment of it.

namespace pelisk {

using namespace qj;

namespace {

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
        if (e == EFBIG)
            throw vb::Error(static_cast<int>(vb::ErrorNumber::PathFileAccessError),
                            "Não foi possível gravar o arquivo " + destination_ +
                                ": ele passou do tamanho máximo de arquivo que o sistema permite.");
        throw vb::Error(static_cast<int>(vb::ErrorNumber::PathFileAccessError),
                        "Não foi possível gravar o arquivo " + destination_ + " (" + std::strerror(e) + ").");
    }
    std::string destination_;
    vb::AtomicFile file_;
    std::string buffer_;
};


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

// One backup under way, step by step: where it stopped (`line`) is told with its failure.
class BackupRun {
public:
    struct Options {
        bool drop_database = false;
        bool drop_table_if_exists = true;
        bool only_table_structure = false;
        std::int64_t block = 250;
        std::string application_title, additional_information;
    };

    BackupRun(QJ_MYSQL& owner, const QJ_MYSQL::Progress& progress, Options options)
        : owner_(owner), progress_(progress), options_(std::move(options)) {}

    int line = 0;
    std::int64_t table_count = 0;

    // Ends the snapshot and drops an unfinished file, before the caller hears how it went.
    void close() noexcept {
        snapshot_.reset();
        out_.reset();
    }

    void run(const std::string& destination, ado::Connection& caller) {
        open_destination(destination);
        write_header(caller);
        if (options_.drop_database) write_database();
        line = 40;
        write_routines("PROCEDURE", "procedure");
        line = 50;
        write_routines("FUNCTION", "function");
        write_tables();
        write_views();
        write_closing();
    }

private:
    void open_destination(const std::string& destination) {
        line = 10;
        out_.emplace(destination);
    }

    void write_header(ado::Connection& caller) {
        line = 20;
        // The dump is one moment of the database: it reads inside one consistent snapshot
        // (as the server's own dump tools do with their single transaction), so rows that
        // another session saves meanwhile are in it whole or not at all. The snapshot lives
        // on a connection of its own, which leaves the caller's open transaction alone and
        // its connection free while the rows stream in.
        snapshot_.emplace(caller);
        ado::Connection& src = snapshot_->connection();
        DumpFile& out = *out_;
        out.line(header_lead + options_.application_title);
        out.line("--  Data/Hora: " + stamp());
        {
            auto rs = src.Execute("SHOW GLOBAL VARIABLES LIKE 'VERSION';");
            out.line("--  Versão do MySql: " + (rs->EOF_() ? std::string() : text_of(rs->Fields(1))));
        }
        database_ = src.DefaultDatabase();
        out.line("--  Base de dados: " + database_);
        if (!trim(options_.additional_information).empty())
            out.line("--  Informações adicionais: " + trim(options_.additional_information));
        out.line(format_lead + std::to_string(current_format));
        out.line("");
        out.line("SET FOREIGN_KEY_CHECKS=0;");
        out.line(keep_zero_mode);
        out.line("");
    }

    void write_database() {
        line = 30;
        ado::Connection& src = snapshot_->connection();
        DumpFile& out = *out_;
        out.line("DROP DATABASE IF EXISTS " + quoted_name(database_) + ";");
        auto rs = src.Execute("SHOW CREATE DATABASE " + quoted_name(database_) + ";");
        out.line(text_of(rs->Fields(1)) + ";");
        out.line("USE " + quoted_name(text_of(rs->Fields(0))) + ";");
    }

    // Routines of this database only: the server lists every database's (MariaDB's own
    // sys schema has procedures too).
    void write_routines(const char* kind_upper, const char* kind_lower) {
        ado::Connection& src = snapshot_->connection();
        DumpFile& out = *out_;
        auto list = src.Execute(std::string("SHOW ") + kind_upper + " STATUS WHERE `Db` = DATABASE();");
        std::int64_t n = list->RecordCount();
        while (!list->BOF() && !list->EOF_()) {
            std::string name = text_of(list->Fields("Name"));
            owner_.Status.raise(std::string("Efetuando backup da ") + kind_lower + " (" +
                                std::to_string(list->AbsolutePosition()) + " de " + std::to_string(n) +
                                "): " + name);
            update_progress(progress_, n, 0);
            auto create = src.Execute(std::string("SHOW CREATE ") + kind_upper + " " + quoted_name(name) + ";");
            if (create->EOF_() || create->Fields(2).is_null())
                throw vb::Error(static_cast<int>(ado::ErrorValue::ProviderFailure),
                                std::string("The ") + kind_lower + " " + name + " cannot be read");
            std::string text = text_of(create->Fields(2)) + ";";
            replace_all(text, std::string("CREATE ") + kind_upper, std::string("CREATE ") + kind_upper + " IF NOT EXISTS");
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
            write_lines(text);
            out.line(keep_zero_mode);
            out.line("");
            list->MoveNext();
            if (!list->EOF_()) out.line("");
        }
    }

    void write_tables() {
        line = 60;
        ado::Connection& src = snapshot_->connection();
        auto tables = src.Execute("SHOW TABLE STATUS;");
        table_count = tables->RecordCount();
        while (!tables->BOF() && !tables->EOF_()) {
            std::string name = text_of(tables->Fields("Name"));
            std::string position = std::to_string(tables->AbsolutePosition()) + " de " + std::to_string(table_count);
            update_progress(progress_, table_count, 0);
            // Views carry the comment "VIEW" and no engine; a table whose own comment reads
            // "view" is still a table, and its rows are dumped.
            if (upper_ascii(text_of(tables->Fields("Comment"))) == "VIEW" && tables->Fields("Engine").is_null()) {
                read_view(name, position);
            } else {
                write_table_structure(name, position);
                if (!options_.only_table_structure) {
                    // The server's estimate, for the progress only: the rows are streamed.
                    const std::int64_t estimate = tables->Fields("Rows").Value().is_null()
                                                      ? 0
                                                      : static_cast<std::int64_t>(vb::Val(text_of(tables->Fields("Rows"))));
                    write_table_rows(name, estimate);
                }
                out_->line("");
            }
            tables->MoveNext();
            yield_now();
        }
    }

    // Views are written after every table: kept until then.
    void read_view(const std::string& name, const std::string& position) {
        line = 70;
        owner_.Status.raise("Efetuando backup da view (" + position + "): " + name);
        auto create = snapshot_->connection().Execute("SHOW CREATE VIEW " + quoted_name(name) + ";");
        std::string text = text_of(create->Fields(1)) + ";";
        replace_all(text, "CREATE VIEW", "CREATE VIEW IF NOT EXISTS");
        views_.emplace_back(name, text);
    }

    void write_table_structure(const std::string& name, const std::string& position) {
        line = 80;
        DumpFile& out = *out_;
        owner_.Status.raise("Efetuando backup da tabela (" + position + "): " + name);
        auto create = snapshot_->connection().Execute("SHOW CREATE TABLE " + quoted_name(name) + ";");
        std::string text = text_of(create->Fields(1)) + ";";
        replace_all(text, "CREATE TABLE", "CREATE TABLE IF NOT EXISTS");
        if (options_.drop_table_if_exists) {
            heading("Exclui a tabela: " + quoted_name(name));
            out.line("DROP TABLE IF EXISTS " + quoted_name(name) + ";");
            out.line("");
        }
        heading("Estrutura da tabela: " + quoted_name(name));
        write_lines(text);
        out.line("");
    }

    void write_table_rows(const std::string& name, std::int64_t estimate) {
        line = 90;
        ado::Connection& src = snapshot_->connection();
        DumpFile& out = *out_;
        // Rows go out as they are read, a page of at most RecordsInBlock rows to each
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
        std::int64_t index = 0, page_rows = 0, rows_per_page = options_.block;
        std::string values, row;
        const std::string insert = "INSERT INTO " + quoted_name(name) + " (" + column_list + ") VALUES ";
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
                    // A restore binds every value of a page to a placeholder of one statement,
                    // and the server takes no more placeholders than this.
                    const auto most = static_cast<std::int64_t>(dump_values_per_statement / types.size());
                    rows_per_page = std::max<std::int64_t>(1, std::min(options_.block, most));
                },
                [&](const ado::Connection::RowView& fields) {
                    if (index == 0) {
                        heading("Dados da tabela: " + quoted_name(name));
                        out.line("LOCK TABLES " + quoted_name(name) + " WRITE;");
                    }
                    write_row_text(row, types, fields);
                    // A row no restore takes is not written: the backup fails and says which,
                    // rather than leave a file that cannot come back.
                    if (insert.size() + row.size() + 2 > dump_statement_limit)
                        throw vb::Error(static_cast<int>(vb::ErrorNumber::Overflow),
                                        "A linha " + std::to_string(index + 1) + " da tabela " + quoted_name(name) +
                                            " é longa demais para uma cópia de segurança (" +
                                            std::to_string(row.size() >> 20) + " MiB).");
                    // A page also ends before a row that would take its line past a long line's
                    // worth, so that its values stay a packet any server takes.
                    if (page_rows == 0 || page_rows >= rows_per_page || values.size() + row.size() + 1 > dump_page_target) {
                        if (page_rows > 0) end_page();
                        update_progress(progress_, std::max(estimate, index + 1), index + 1);
                        out.line(insert);
                        values.clear();
                        page_rows = 0;
                    } else {
                        values += ',';
                    }
                    values += row;
                    ++page_rows;
                    ++index;
                    yield_now();
                });
        }
        if (index > 0) {
            end_page();
            out.line("UNLOCK TABLES;");
        }
    }

    // One row as a page holds it: "(" its values ")".
    void write_row_text(std::string& row, const std::vector<int>& types, const ado::Connection::RowView& fields) {
        row.assign(1, '(');
        for (std::size_t c = 0; c < types.size(); ++c) {
            if (c) row += ", ";
            const int t = types[c];
            if (t == ado::adBinary || t == ado::adVarBinary || t == ado::adLongVarBinary)
                owner_.Status.raise("Preparando campo blob...");
            append_dump_value(row, t, fields[c]);
        }
        row += ')';
    }

    // A view is written after the views it reads from, so that each one can be created
    // when the dump is read back; otherwise the order met is kept.
    void order_views() {
        std::vector<std::pair<std::string, std::string>> ordered;
        std::vector<bool> done(views_.size(), false);
        while (ordered.size() < views_.size()) {
            bool progressed = false;
            for (std::size_t i = 0; i < views_.size(); ++i) {
                if (done[i]) continue;
                bool ready = true;
                for (std::size_t j = 0; j < views_.size() && ready; ++j)
                    if (j != i && !done[j] && views_[i].second.find(quoted_name(views_[j].first)) != std::string::npos)
                        ready = false;
                if (ready) {
                    ordered.push_back(views_[i]);
                    done[i] = true;
                    progressed = true;
                }
            }
            if (!progressed)  // a cycle cannot be created anyway: keep the rest in order
                for (std::size_t i = 0; i < views_.size(); ++i)
                    if (!done[i]) {
                        ordered.push_back(views_[i]);
                        done[i] = true;
                    }
        }
        views_.swap(ordered);
    }

    void write_views() {
        line = 100;
        order_views();
        DumpFile& out = *out_;
        for (const auto& [name, text] : views_) {
            heading("Exclui a view: " + quoted_name(name));
            out.line("DROP VIEW IF EXISTS " + quoted_name(name) + ";");
            out.line("");
            heading("Estrutura da tabela: " + quoted_name(name));
            write_lines(text);
        }
        if (!views_.empty()) out.line("");
    }

    // The checksum of everything before it, then the footer; the file is put in place only
    // now, with the snapshot ended.
    void write_closing() {
        line = 110;
        DumpFile& out = *out_;
        out.line("");
        char sum[16];
        std::snprintf(sum, sizeof sum, "%08X", out.checksum());
        out.line(checksum_lead + std::string(sum));
        out.line(footer_lead + stamp());
        snapshot_->end();
        out.commit();
    }

    // A titled comment block ahead of each object of the dump.
    void heading(const std::string& title) {
        out_->line("--");
        out_->line("--  " + title);
        out_->line("--");
        out_->line("");
    }

    // A text the server gave, line by line (its own line ends dropped: the dump's are CR LF).
    void write_lines(const std::string& text) {
        std::size_t start = 0;
        for (;;) {
            std::size_t lf = text.find('\n', start);
            std::string piece = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
            if (!piece.empty() && piece.back() == '\r') piece.pop_back();
            out_->line(piece);
            yield_now();
            if (lf == std::string::npos) break;
            start = lf + 1;
        }
    }

    QJ_MYSQL& owner_;
    const QJ_MYSQL::Progress& progress_;
    Options options_;
    // Declared before the snapshot: the snapshot ends first, then an unfinished file is dropped.
    std::optional<DumpFile> out_;
    std::optional<Snapshot> snapshot_;
    std::string database_;
    std::vector<std::pair<std::string, std::string>> views_;
};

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

bool QJ_MYSQL::Backup(const std::string& LocalDestino, ado::Connection& CurrentDb,
                      const Progress& progress, bool DropDatabase, bool DropTableIfExists,
                      bool OnlyTableStructure, std::int16_t RecordsInBlock,
                      std::string ApplicationTitle, std::string AdditionalInformation) {
    BackupRun::Options options;
    options.drop_database = DropDatabase;
    options.drop_table_if_exists = DropTableIfExists;
    options.only_table_structure = OnlyTableStructure;
    options.block = RecordsInBlock < 1 ? 1 : RecordsInBlock;
    options.application_title = std::move(ApplicationTitle);
    options.additional_information = std::move(AdditionalInformation);
    BackupRun run(*this, progress, std::move(options));
    try {
        run.run(LocalDestino, CurrentDb);
        run.close();
    } catch (const vb::Error& e) {
        run.close();
        fail(run.line, e);
        return false;
    } catch (const std::exception& e) {
        run.close();
        fail(run.line, error_number(e), e.what());
        return false;
    }
    update_progress(progress, 100, 100);
    Status.raise("O backup de " + std::to_string(run.table_count) + " tabela(s) foi concluído.");
    return true;
}

}  // namespace pelisk
