/*
 * Runs the server's upkeep statements over a caller's connection. Flush sends one statement for
 * the whole server; the other entry points only build their SQL and hand it as a callback to
 * table_loop, which walks the server's table list, runs the callback for each table with storage,
 * and reports progress and the outcome. A vb::Error stops the walk at that table, and tables
 * already done stay changed.
 */
#include "pelisk2012/foundation/qj_mysql.h"

#include <functional>

#include "pelisk2012/foundation/qj_mysql_internal.h"
#include "platform/data/ado_error.h"
#include "platform/data/recordset.h"

// Table maintenance: flush, optimize, repair and a change of engine, table by table.

namespace pelisk {

using namespace qj;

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
    // The read lock taken here belongs to the connection and outlives this call; it lasts until
    // UNLOCK TABLES or the end of the session.
    case MYSQL_FLUSH::FLUSH_TABLES_WITH_READ_LOCK: words = "TABLES WITH READ LOCK"; break;
    case MYSQL_FLUSH::FLUSH_QUERY_CACHE: words = "QUERY CACHE"; break;
    }
    // A value with no case above is told through Status alone: nothing is sent and fail is not
    // called.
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

// `line` is the step number handed to fail: 10 for the listing, 20 for the walk, 30 for the final
// unlock. An empty database counts as success.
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
                // Status is raised after the work, so it names a finished table. Positions count
                // views too: with a view third among five rows, the messages go from "2 de 5" to
                // "4 de 5".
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
        // The callback may have thrown between its LOCK and its UNLOCK, which would leave the
        // table shut to other sessions. An error from this unlock is dropped, as the first one is
        // already reported.
        try {
            db.Execute("UNLOCK TABLES;");
        } catch (const vb::Error&) {
        }
        return false;
    }
    // The loop sets the bar before each table's work, and not at all without tables, so it is
    // filled here.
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
    // Left empty by a value with no case, which gives the server's plain REPAIR TABLE.
    std::string kind;
    switch (CurrentType) {
    case MYSQL_TYPE_REPAIR::QUICK: kind = "QUICK"; break;
    case MYSQL_TYPE_REPAIR::EXTENDED: kind = "EXTENDED"; break;
    case MYSQL_TYPE_REPAIR::USE_FRM: kind = "USE_FRM"; break;
    }
    return table_loop(CurrentDb, progress, "Reparando tabela (", "Tabelas reparadas com sucesso.",
                      [&](ado::Connection& db, const std::string& name) {
                          // Under LOCK TABLES a session reaches only the tables it locked, so each
                          // is released before the next one's turn.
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
    // HEAP tables live in memory: their rows are lost when the server stops.
    case MYSQL_TABLE_ENGINE::HEAP: clause = " ENGINE = HEAP;"; break;
    case MYSQL_TABLE_ENGINE::BDB: clause = " ENGINE = BDB;"; break;
    case MYSQL_TABLE_ENGINE::ISAM: clause = " ENGINE = ISAM;"; break;
    }
    return table_loop(CurrentDb, progress, "Alterando tabela (",
                      "Engine das tabelas alterado com sucesso.",
                      [&](ado::Connection& db, const std::string& name) {
                          // LOCK TABLES and ALTER TABLE each commit an open transaction, so a
                          // caller's pending work cannot be rolled back afterwards.
                          db.Execute("LOCK TABLES " + quoted_name(name) + " WRITE;");
                          // The clause brings its own leading space and semicolon, as in "ALTER
                          // TABLE `t` ENGINE = InnoDB;".
                          if (!clause.empty()) db.Execute("ALTER TABLE " + quoted_name(name) + clause);
                          db.Execute("UNLOCK TABLES;");
                      },
                      false);
}

}  // namespace pelisk
