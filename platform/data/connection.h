#pragma once
// ado::Connection: one link to a MariaDB server, opened from the program's connection string
// ("Driver={MySQL ODBC 5.1 Driver};Server=…;Database=…;User=…;Pwd=…;Port=…;Auto_Reconnect=1;
// FOUND_ROWS=1"). Texts travel as UTF-8 (utf8mb4). Failures raise ado::DatabaseError
// (a vb::Error) whose description carries the server's text and whose native_error() its
// number.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/object_base.h"
#include "platform/data/ado_types.h"
#include "platform/data/recordset.h"

namespace ado {

namespace detail {
class Session;
}

// Our own: what a read run outside a transaction does when its link is lost (a server stopped
// or restarted, a network down, a link frozen past the command's timeout). The handler is told
// the failure: the lost link, or the failure of making it again (a server back without TLS,
// say). True makes the link again with the connection's own settings and runs the read once
// more (the handler is asked again while the new link fails); false raises the failure as
// before. With none (the default) every failure raises. Writes are never run again here: their
// callers know whether a write whose answer was lost went through.
using LostReadHandler = std::function<bool(const vb::Error&)>;
void set_lost_read_handler(LostReadHandler handler);
const LostReadHandler& lost_read_handler();

class Connection : public vb::ObjectBase {
public:
    Connection();
    ~Connection() override;

    std::string ConnectionString;
    int CursorLocation = adUseServer;
    int ConnectionTimeout = 15;  // seconds to wait for the server to answer the open
    int CommandTimeout = 30;     // seconds a statement may wait for the server's reply

    // Our own: run first on every link this connection makes, the one opened and each one made
    // again after a lost link (ConnectionSettings::init_statement); given while open, it runs
    // at once too. The caller builds it from trusted or escaped text.
    void SessionStatement(std::string sql);

    // Opens with `connection_string`, or with ConnectionString when it is empty.
    void Open(std::string_view connection_string = {});
    void Close();
    int State() const;  // adStateClosed or adStateOpen

    std::string DefaultDatabase() const;
    void DefaultDatabase(std::string_view database);

    // Runs `sql`. A statement that returns rows gives an open, read-only recordset with all
    // rows fetched; any other gives a closed recordset, and `records_affected` (when given)
    // receives the number of rows it changed.
    vb::Ref<Recordset> Execute(std::string_view sql, std::int64_t* records_affected = nullptr,
                               int options = adCmdUnspecified);

    // Transactions. BeginTrans returns the level (1; the server nests none, so a second one
    // raises NestedTransaction); CommitTrans and RollbackTrans without one raise NoTransaction.
    // A link lost inside a transaction is never re-made quietly: the statement and the commit
    // fail with the lost-connection text; a roll back on it is no error.
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // The data-access component's version, as the program writes it into error reports.
    std::string Version() const { return "2.8"; }
    // The server's version text ("10.11.…-MariaDB…").
    std::string server_version() const;

    // Our own: runs `sql` and hands its rows one by one to `row` as they come from the
    // server, after `begin` has been told the columns; nothing is kept, so memory does not
    // grow with the rows. For long exports (the dump), where a recordset's copy of every
    // value would only cost time. No other statement may run on the connection meanwhile.
    struct RowView {
        char** data;
        const unsigned long* lengths;
        std::optional<std::string_view> operator[](std::size_t i) const {
            if (!data[i]) return std::nullopt;
            return std::string_view(data[i], lengths[i]);
        }
    };
    void ReadRows(std::string_view sql,
                  const std::function<void(const std::vector<ColumnInfo>&)>& begin,
                  const std::function<void(const RowView&)>& row);

    // Our own: the shared link, for recordsets opened on this connection.
    std::shared_ptr<detail::Session> session() const;
    // Our own: text escaped for a single-quoted SQL literal on this connection.
    std::string escape(std::string_view text) const;

private:
    std::shared_ptr<detail::Session> session_;
    std::string session_statement_;
};

}  // namespace ado
