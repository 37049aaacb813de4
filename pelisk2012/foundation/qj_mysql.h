#pragma once
// QJ_MYSQL: dump, restore, script and maintenance of a MySQL/MariaDB database over a
// connection that the caller opened. Members report failure by their result, keep the last
// failure text in ErrDescription and raise Status with "Erro: " and the number.
//
// Dumps are UTF-8 text with CR LF line ends. Values are written in a form the server reads
// back unchanged whatever the regional settings: numbers with ".", dates as 'yyyy-mm-dd',
// times as 'hh:mm:ss', every text quoted and escaped (backslash, quote, CR, LF, NUL, Ctrl-Z),
// binary values as 0x… (an empty one as ''), only SQL NULL as NULL. INSERT statements name
// their columns and leave generated ones out; the dump sets the SQL mode that keeps
// AUTO_INCREMENT keys of 0, and each routine is created in its own SQL mode.
//
// A dump's header names its format ("--  Versão do formato: 2"); it ends with a comment line
// holding the CRC-32 of every byte before it, then the footer line. Restore reads the whole
// file first (a regular file only) and refuses, changing nothing, a dump that does not end as
// a complete one (no footer line after the last statement, a statement or BEGIN block left
// open), one that names its format without its checksum, one whose bytes do not match it,
// one whose footer is not exactly as Backup writes it, and one that names a format or carries
// a checksum without being UTF-8 throughout; lines may end in CR LF, LF or CR. Dumps of the
// first versions name no format and carry no checksum; a restricted restore knows them by what
// they do carry (a MySQL 3 to 5 server in the header, MyISAM or InnoDB tables in latin1), may
// read them as Windows-1252, and takes one only whole, table section by table section. Any
// other backup without its format line or its checksum is refused as damaged.
// Whatever way it ends, it unlocks the tables and puts back the session settings the file
// changed.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "platform/base/error.h"
#include "platform/com/event.h"
#include "platform/com/object.h"
#include "platform/data/connection.h"

namespace pelisk {

class QJ_MYSQL : public com::Object {
public:
    // Any object with writable Max and Value properties (a progress bar), reached late-bound;
    // empty when absent.
    using Progress = com::Ref<com::Object>;

    QJ_MYSQL();
    ~QJ_MYSQL() override;

    com::Event<std::string> Status;
    // Told each statement as it runs, by reference: a page of rows is tens of MiB.
    com::Event<const std::string&> ComandoSqlOnRestore;
    com::Event<std::int32_t, std::int32_t> ErrorsOnExecuteSqlByLines;

    bool AlterTablesEngine(ado::Connection& CurrentDb, MYSQL_TABLE_ENGINE TableEngine,
                           const Progress& progress = {});
    bool Backup(const std::string& LocalDestino, ado::Connection& CurrentDb,
                const Progress& progress = {}, bool DropDatabase = false,
                bool DropTableIfExists = true, bool OnlyTableStructure = false,
                std::int16_t RecordsInBlock = 250, std::string ApplicationTitle = "Pelisk 2012",
                std::string AdditionalInformation = "Pelisk 2012 - Interface gráfica de objetos");
    std::string ErrDescription() const;
    std::int32_t ExecuteSqlByLine(const std::string& LocalFile, ado::Connection& CurrentDb,
                                  const Progress& progress = {});
    void Flush(ado::Connection& CurrentDb, MYSQL_FLUSH FlushType);
    bool OptimizeTables(ado::Connection& CurrentDb, const Progress& progress = {});
    bool RepairTables(ado::Connection& CurrentDb, const Progress& progress = {},
                      MYSQL_TYPE_REPAIR CurrentType = MYSQL_TYPE_REPAIR::QUICK);
    // What a Restore or a CheckDump came to, returned by it (nothing of it is left on the
    // object to be read after, but the late-bound RestoreErrors of the last Restore). True
    // when the whole file ran (Restore) or passed the checks (CheckDump).
    struct RestoreOutcome {
        bool done = false;
        // Statements the server refused and that were skipped (IgnoreError).
        std::int32_t refused = 0;
        // The file read whole is a backup of the first versions, known by what those files
        // carry (a MySQL 3 to 5 server in the header, latin1 MyISAM or InnoDB tables, no format
        // line and no checksum). Their tables kept none of the rules the program keeps today,
        // so the caller may have rows to set right. False when the file was refused before it
        // was read whole.
        bool first_versions = false;
        // Why it failed, as ErrDescription and ErrNativeNumber tell it.
        std::string description;
        std::int32_t native = 0;
        operator bool() const { return done; }
    };
    RestoreOutcome Restore(const std::string& LocalFile, ado::Connection& CurrentDb,
                           const Progress& progress, bool IgnoreError = false);

    // Our own: the server's own number of the last failure (MariaDB's error code), 0 when the
    // failure was not the server's; its words alone may not say what the user can do.
    std::int32_t ErrNativeNumber() const { return err_native_; }

    // Our own: from now on a restore takes only the statements Backup writes (and earlier
    // versions of it wrote), on these tables and views, and refuses any other file whole
    // before it writes anything. It runs none of them: a backup is data. The tables must be
    // in the connection's database already (the caller's own structure); each one the dump
    // holds gets exactly the dump's rows, read by the program's own parser and inserted with
    // bound values. An empty list takes any statement again (scripts of the program's own).
    // `required`: the tables whose section every backup holds; a file without one of them is
    // refused as cut. `required_current`: those whose section every backup that names its
    // format holds (the tables a backup of the first versions may lack). Each table the
    // dump's rows go into is also looked at for what its columns take: a value the server
    // would refuse (a day that does not exist, a text longer than its column, a character the
    // column's character set has not) or read otherwise than written (a hexadecimal value in
    // a number column) is refused with the table, the row and the column named, before
    // anything is written.
    void RestrictRestore(std::vector<std::string> objects, std::vector<std::string> required = {},
                         std::vector<std::string> required_current = {});
    // Our own: the restore under way stops at its next line, as a failure (error 18). Rows a
    // restricted restore had committed stay in their tables (the program restores into a
    // staging database of its own, which it then drops).
    void Cancel() { cancel_ = true; }
    // Our own: the checks Restore makes before it runs anything (a regular file, whole,
    // unchanged where it carries a checksum, and within the restriction above), without
    // running it (no value is looked at against a table: there is none). Not done, with
    // ErrDescription and Status as Restore gives them, when refused.
    RestoreOutcome CheckDump(const std::string& LocalFile);

    // The message pump the long members yield to, the user interface's DoEvents unless
    // replaced; run at most about every 15 ms, so pumping costs little however fine-grained
    // the work is.
    static void set_message_pump(std::function<void()> pump);

    const com::DispatchTable* dispatch_table() const override;

private:
    struct Failure;
    void fail(int line, const vb::Error& e, const std::string& sql = {});
    void fail(int line, int number, const std::string& description, const std::string& sql = {});
    RestoreOutcome restore_data(const std::string& LocalFile, ado::Connection& db, const Progress& progress);
    // Called from the handler of what stopped a restore: `undo` leaves the connection as the
    // restore found it (told whether the server went away), then the failure is told, at
    // `line`, with the statement it stopped at, in `outcome` (returned). What is no error is
    // thrown on.
    RestoreOutcome restore_failed(int line, const std::string& statement,
                                  const std::function<void(bool lost)>& undo, RestoreOutcome outcome);
    RestoreOutcome failed(RestoreOutcome outcome) const;
    bool table_loop(ado::Connection& db, const Progress& progress, const std::string& lead_in,
                    const std::string& closing,
                    const std::function<void(ado::Connection&, const std::string&)>& statements,
                    bool unlock_after_loop);

    std::string err_description_;
    std::int32_t err_native_ = 0;
    // The last Restore's refused statements, for the late-bound interface only.
    std::int32_t restore_errors_ = 0;
    bool restricted_ = false;
    bool cancel_ = false;
    std::vector<std::string> objects_, required_, required_current_;
};

// The dump's form of one value, by the field's type code (our own, shared with the tests).
std::string dump_value(int ado_type, const std::optional<std::string>& raw);
void append_dump_value(std::string& out, int ado_type, const std::optional<std::string_view>& raw);

}  // namespace pelisk
