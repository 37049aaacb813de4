/*
 * Puts the connection's public calls on top of a shared session, which holds the actual link. Open
 * builds the session from the parsed connection string; statements then go through a recordset, or
 * row by row through ReadRows, and transactions go straight to the session. Most calls first check
 * State, so a closed connection raises before anything reaches the server.
 */
#include "platform/data/connection.h"

#include <mysql.h>

#include "platform/data/ado_error.h"
#include "platform/data/commit_hook.h"
#include "platform/data/recordset.h"
#include "platform/data/session.h"

namespace ado {

Connection::Connection() = default;

Connection::~Connection() {
    // Closed explicitly because session() hands out shared pointers: dropping only this one could
    // leave the link open in another holder's hands.
    if (session_) session_->close();
}

void Connection::Open(std::string_view connection_string) {
    if (State() == adStateOpen) raise(ErrorValue::ObjectOpen, "ADODB.Connection");
    if (!connection_string.empty()) ConnectionString = std::string(connection_string);
    ConnectionSettings settings = parse_connection_string(ConnectionString);
    settings.init_statement = session_statement_;
    auto session = std::make_shared<detail::Session>();
    session->open(settings, ConnectionTimeout, CommandTimeout);
    // Stored only once the open has succeeded, so a failed Open leaves the connection closed and
    // free to be tried again.
    session_ = std::move(session);
}

void Connection::SessionStatement(std::string sql) {
    // Kept even while closed, for Open to pass on. An empty text clears it for later links but
    // runs nothing now.
    session_statement_ = std::move(sql);
    if (State() != adStateOpen) return;
    session_->set_init_statement(session_statement_);
    if (!session_statement_.empty()) Execute(session_statement_);
}

void Connection::Close() {
    if (State() != adStateOpen) raise(ErrorValue::ObjectClosed, "ADODB.Connection");
    session_->close();
    session_.reset();
}

int Connection::State() const {
    return session_ && session_->is_open() ? adStateOpen : adStateClosed;
}

std::string Connection::DefaultDatabase() const {
    if (State() != adStateOpen) return {};
    auto rs = const_cast<Connection*>(this)->Execute("SELECT DATABASE()");
    if (rs->EOF_()) return {};
    // The server answers NULL when no database is selected; that becomes an empty text.
    const auto& v = rs->Fields(0).raw();
    return v ? *v : std::string();
}

void Connection::DefaultDatabase(std::string_view database) {
    if (State() != adStateOpen) raise(ErrorValue::ObjectClosed, "ADODB.Connection");
    MYSQL* m = session_->handle();
    std::string db(database);
    if (mysql_select_db(m, db.c_str()) != 0)
        session_->raise_last(mysql_errno(m), mysql_error(m), mysql_sqlstate(m));
}

vb::Ref<Recordset> Connection::Execute(std::string_view sql, std::int64_t* records_affected,
                                       int options) {
    if (State() != adStateOpen) raise(ErrorValue::ObjectClosed, "ADODB.Connection");
    vb::Ref<Recordset> rs(new Recordset());
    rs->Open(sql, *this, adOpenForwardOnly, adLockReadOnly, options);
    // A statement that returned rows reports -1, as no count of changed rows applies.
    if (records_affected) *records_affected = rs->State() == adStateOpen ? -1 : session_->last_affected();
    return rs;
}

void Connection::ReadRows(std::string_view sql,
                          const std::function<void(const std::vector<ColumnInfo>&)>& begin,
                          const std::function<void(const RowView&)>& row) {
    if (State() != adStateOpen) raise(ErrorValue::ObjectClosed, "ADODB.Connection");
    std::int64_t affected = 0;
    // Straight from the server, a row at a time: a table of millions of rows is never held.
    const bool had_rows = session_->query_rows(sql, &affected, [&](MYSQL_RES* res) {
        // Columns come before the first row. Each RowView points into the client library's current
        // row, so a callback must copy what it wants to keep.
        begin(detail::columns_of(res));
        while (MYSQL_ROW r = session_->fetch_row(res)) row(RowView{r, mysql_fetch_lengths(res)});
    });
    // Without a result set begin is still told, with no columns.
    if (!had_rows) begin({});
}

int Connection::BeginTrans() {
    session()->begin_transaction();
    return 1;
}

std::function<void(Connection&)>& before_commit() {
    // Created on first use, so code that sets the hook during static initialisation finds it
    // ready.
    static std::function<void(Connection&)> hook;
    return hook;
}

void Connection::CommitTrans() {
    // Taken first, so a closed connection raises before the hook runs.
    auto s = session();
    if (const auto& hook = before_commit()) hook(*this);
    s->commit();
}

void Connection::RollbackTrans() { session()->rollback(); }

std::string Connection::server_version() const {
    return session_ ? session_->server_version() : std::string();
}

std::shared_ptr<detail::Session> Connection::session() const {
    if (State() != adStateOpen) raise(ErrorValue::InvalidConnection, "ADODB.Connection");
    return session_;
}

std::string Connection::escape(std::string_view text) const { return session()->escape(text); }

}  // namespace ado
