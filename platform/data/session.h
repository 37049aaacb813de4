#pragma once
// The live link to the server that a Connection and its recordsets share. A recordset keeps
// the session alive, not the Connection object; closing the connection closes the session,
// and recordsets then fail cleanly on anything that needs the server.

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/ado_error.h"
#include "platform/data/connection_string.h"
#include "platform/data/recordset.h"
#include "platform/data/row_block.h"

typedef struct st_mysql MYSQL;
typedef struct st_mysql_res MYSQL_RES;
typedef struct st_mysql_stmt MYSQL_STMT;
typedef struct st_mysql_bind MYSQL_BIND;

namespace ado::detail {

// The authentication methods the client answers: none of them sends the password itself.
inline constexpr const char* allowed_auth_plugins = "mysql_native_password,client_ed25519";

// The options every link of the program gets before it connects: no clear-text password,
// only `allowed_auth_plugins`, no LOCAL INFILE; with `tls`, TLS required and the server's
// certificate verified.
void secure_link(MYSQL* m, bool tls);
// This machine's own addresses (the program's own server never takes TLS).
bool is_loopback(std::string_view host);

// Whether `sql` only reads (SELECT, SHOW, DESCRIBE, EXPLAIN, a WITH query): run again on a new
// link it changes nothing on the server.
bool only_reads(std::string_view sql);
// Whether a failure's number is the link to the server lost, or not made again (the client
// library's lost or refused links, a server shutting down, the link killed on the server).
bool link_lost(int code);

// What the server told about the columns of a result.
std::vector<ColumnInfo> columns_of(MYSQL_RES* res);

// One bound value of a statement.
struct Param {
    enum class Kind { Null, Integer, Double, Text, Bytes };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    bool is_unsigned = false;
    double real = 0;
    std::string text;  // Text: UTF-8; Bytes: raw bytes
    // Text, Bytes: the value in the caller's memory instead of `text` (when it has a data
    // pointer), held by the caller until the run returns; a long value need not be copied.
    std::string_view view;
    std::string_view bytes() const { return view.data() ? view : std::string_view(text); }
};

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    void open(const ConnectionSettings& settings, int connect_timeout, int command_timeout);
    void close() noexcept;
    // The statement every later link of this session runs first (ConnectionSettings::init_statement).
    void set_init_statement(const std::string& sql);
    bool is_open() const noexcept { return mysql_ != nullptr; }
    MYSQL* handle();

    // Runs one statement. Returns the stored result of a statement that yields rows (later
    // result sets of a procedure call are read and dropped), or nullptr with *affected set.
    MYSQL_RES* query(std::string_view sql, std::int64_t* affected);
    // Runs one statement and hands its rows to `consume` as they arrive (the result is read
    // straight from the server, without a second copy). Returns false for a statement
    // without rows, with *affected set. A failure while the rows arrive raises the error.
    bool query_rows(std::string_view sql, std::int64_t* affected,
                    const std::function<void(MYSQL_RES*)>& consume);
    MYSQL_RES* query_once(std::string_view sql, std::int64_t* affected);
    bool query_rows_once(std::string_view sql, std::int64_t* affected,
                         const std::function<void(MYSQL_RES*)>& consume, bool& started);
    // The next row of a result read straight from the server (mysql_use_result), waited for as
    // a statement's answer is (below); null at the end, or on a failure (mysql_errno says).
    char** fetch_row(MYSQL_RES* res);  // a MYSQL_ROW
    // Runs a statement with "?" placeholders bound to `params`.
    struct Outcome {
        std::int64_t affected = 0;
        std::uint64_t insert_id = 0;
    };
    Outcome execute(std::string_view sql, const std::vector<Param>& params);

    std::string escape(std::string_view text);

    // Transactions. While one is open the client never re-makes a dropped link by itself: a
    // fresh link would silently run the rest outside the transaction, so the statement fails
    // with the lost-connection text instead and the commit fails too.
    void begin_transaction();
    void commit();
    // Rolls back; on a link that is already gone the server has rolled back, so that is no
    // error. Either way the transaction is over.
    void rollback();
    bool in_transaction() const noexcept { return in_transaction_; }
    // The server, as its last answer says, commits each statement by itself and holds no
    // transaction open: a COMMIT now would have nothing to do.
    bool nothing_to_commit() const noexcept;
    // The server's id of the link; a new one after the client re-made it.
    unsigned long thread_id();
    // A number that changes each time open() makes a new link (the server's ids may repeat
    // after a restart, so they alone do not tell one link from the next).
    std::uint64_t generation() const noexcept { return generation_; }
    // Runs `run`, a read of `sql`; when its link is lost outside a transaction, the lost read's
    // handler (Connection's set_lost_read_handler) decides whether the link is made again and
    // the read run once more. `started`, when given, is set by `run` once it has handed rows on:
    // such a read is not run again.
    template <class Run>
    auto reading(std::string_view sql, Run&& run, const bool* started = nullptr) -> decltype(run()) {
        for (;;) {
            try {
                return run();
            } catch (const DatabaseError& e) {
                if ((started && *started) || !retry_read(sql, e)) throw;
            }
        }
    }
    std::string server_version() const { return server_version_; }
    bool found_rows() const noexcept { return found_rows_; }
    // Rows changed by the last statement run through query() that returned no rows.
    std::int64_t last_affected() const noexcept { return last_affected_; }

    // A statement (or a run's values) of `bytes` that the server would not take in one packet
    // is refused here, as the server refuses it, without sending it: the server would
    // refuse it and drop the link, and the client would then know only that the link went.
    // Longer than a MiB, the server's limit is asked once per link.
    void check_packet(std::uint64_t bytes);
    // The server's max_allowed_packet, asked once per link.
    std::int64_t server_packet();

    // Raises the provider error for the last failure of `mysql` (or of a statement).
    [[noreturn]] void raise_last(unsigned code, const char* message, const char* sql_state);

private:
    MYSQL* mysql_ = nullptr;
    std::string server_version_;
    std::string host_;
    bool found_rows_ = false;
    std::int64_t last_affected_ = -1;
    friend class Statement;
    bool auto_reconnect_ = false;
    bool in_transaction_ = false;
    unsigned long transaction_thread_ = 0;
    bool link_lost_ = false;  // the link broke inside the transaction
    std::int64_t server_packet_ = -1;
    unsigned long packet_thread_ = 0;  // the link server_packet_ was asked on
    ConnectionSettings settings_;
    int connect_timeout_ = 0, command_timeout_ = 0;
    bool tls_ = false;  // the link took TLS
    // Runs one of the client library's non-blocking calls (`start`, then `cont` with what became
    // ready) to its end, waiting for the server between them. A wait for the server's answer
    // longer than half the command's timeout asks the server, on a second link, whether it is
    // still at this link's statement: a busy server is waited for as long as it works on it (a
    // restore, an OPTIMIZE, a year's report on large books); one that has done with it, does not
    // know the link or does not answer in time means a frozen or broken link, ended once the
    // command's timeout has passed, as the library would end it.
    template <class Start, class Cont>
    void drive(Start&& start, Cont&& cont);
    class Waiter;
    // The library's calls that wait for the server, through drive().
    int real_query(std::string_view sql);
    MYSQL_RES* store_result();
    int next_result();
    int stmt_execute(MYSQL_STMT* stmt);
    int stmt_fetch(MYSQL_STMT* stmt);
    void set_reconnect(bool on);
    std::uint64_t generation_ = 0;
    // Asks the lost read's handler and makes the link again while it says so: true once the new
    // link is there.
    bool retry_read(std::string_view sql, const DatabaseError& lost);
    // The transaction is over: the client's own re-making of links is back, and a link that
    // broke inside it is made again now when the settings ask for that.
    void end_transaction() noexcept;
    // Raises when the link was re-made since the transaction began.
    void check_transaction_link();
};

// A server-side prepared statement of a session: "?" markers bound to values, run as often
// as wanted. It is made again (once) when the session's link was re-made since, as the
// server forgets prepared statements with the link.
class Statement {
public:
    Statement(std::shared_ptr<Session> session, std::string sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    unsigned param_count() const noexcept { return param_count_; }
    // Runs with `params`. A statement that yields rows gives its columns and every row, values
    // in the server's text form, read from the server one row at a time straight into the
    // block (no second copy of the whole result is held on the way).
    struct Result {
        std::int64_t affected = -1;
        std::uint64_t insert_id = 0;
        bool has_rows = false;
        std::vector<ColumnInfo> columns;
        RowBlock rows;
    };
    // A text or binary value longer than a MiB goes to the server in pieces ahead of the run,
    // so that no packet holding all the values is made (it would cost as much memory again);
    // a run whose values would not fit the server's packet is refused as the server refuses
    // it, without being sent (the link stays).
    Result run(const std::vector<Param>& params);
    const std::string& sql() const noexcept { return sql_; }

private:
    void prepare();
    void close() noexcept;
    [[noreturn]] void fail();
    std::shared_ptr<Session> session_;
    std::string sql_;
    MYSQL_STMT* stmt_ = nullptr;
    unsigned long thread_ = 0;
    std::uint64_t generation_ = 0;
    unsigned param_count_ = 0;
    Result run_once(const std::vector<Param>& params);
    void bind(const std::vector<Param>& params, std::vector<MYSQL_BIND>& binds);
};

// The driver's text for a failure: client-library texts are given the wording the program
// tests for ("MySQL server has gone away", "Lost connection to MySQL server ...").
std::string driver_message(unsigned code, std::string_view message, std::string_view host,
                           std::string_view server_version);

}  // namespace ado::detail
