/*
 * Runs a text file against an open connection, one whole statement to a line, with a COMMIT after
 * each and no stop at a refused one. Every statement sent is reported through an event, with its
 * error number if it failed. The totals are raised once at the end, and the number of failures is
 * the return value.
 */
#include "pelisk2012/foundation/qj_mysql.h"

#include <algorithm>
#include <filesystem>

#include "pelisk2012/foundation/qj_mysql_internal.h"
#include "platform/base/line_reader.h"
#include "platform/data/ado_error.h"

// The script runner: a file of the program's own statements, one to a line.

namespace pelisk {

using namespace qj;

namespace fs = std::filesystem;
using vb::LineReader;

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
                // Trimming comes first, so an indented statement still runs. A line that begins
                // with # or -- is passed over and is not in the total.
                if (l.empty() || !is_ascii_alnum(l[0])) continue;
                int number = 0;
                try {
                    CurrentDb.Execute(l);
                    CurrentDb.Execute("COMMIT;");
                } catch (const vb::Error& e) {
                    number = e.number();
                    // Below, 0 means success, so an error that carries no number gets this one and
                    // is still counted.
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
    // Also reached when the path is empty or names no regular file: the totals are then 0 and 0.
    update_progress(progress, 100, 100);
    ErrorsOnExecuteSqlByLines.raise(total, failed);
    return failed;
}

}  // namespace pelisk
