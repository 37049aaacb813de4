#include "platform/data/session.h"

#include <mysql.h>
#include <errmsg.h>
#include <mysqld_error.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "platform/data/ado_error.h"
#include "platform/data/connection.h"

namespace ado::detail {

namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

// The MYSQL_BIND array for a statement's values; the values must outlive it.
struct ParamBinds {
    std::vector<MYSQL_BIND> binds;
    std::vector<unsigned long> lengths;
    std::vector<my_bool> nulls;
    explicit ParamBinds(const std::vector<Param>& params)
        : binds(params.size()), lengths(params.size()), nulls(params.size()) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const Param& p = params[i];
            MYSQL_BIND& b = binds[i];  // zeroed by the vector
            switch (p.kind) {
            case Param::Kind::Null:
                b.buffer_type = MYSQL_TYPE_NULL;
                nulls[i] = 1;
                b.is_null = &nulls[i];
                break;
            case Param::Kind::Integer:
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = const_cast<std::int64_t*>(&p.integer);
                b.is_unsigned = p.is_unsigned;
                break;
            case Param::Kind::Double:
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = const_cast<double*>(&p.real);
                break;
            case Param::Kind::Text:
            case Param::Kind::Bytes:
                b.buffer_type = p.kind == Param::Kind::Text ? MYSQL_TYPE_STRING : MYSQL_TYPE_BLOB;
                b.buffer = const_cast<char*>(p.bytes().data());
                lengths[i] = static_cast<unsigned long>(p.bytes().size());
                b.buffer_length = lengths[i];
                b.length = &lengths[i];
                break;
            }
        }
    }
};

}  // namespace

std::string driver_message(unsigned code, std::string_view message, std::string_view host,
                           std::string_view server_version) {
    std::string text(message);
    if (code >= 2000 && code < 3000) {
        // The client library words these without "MySQL"; the program recognises a lost
        // server by the classic texts.
        switch (code) {
        case CR_SERVER_GONE_ERROR: text = "MySQL server has gone away"; break;
        case CR_SERVER_LOST: text = "Lost connection to MySQL server during query"; break;
        case CR_CONN_HOST_ERROR:
        case CR_CONNECTION_ERROR:
        case CR_IPSOCK_ERROR:
        case CR_UNKNOWN_HOST: {
            std::string errno_part;
            if (auto open = text.rfind('('); open != std::string::npos) errno_part = " " + text.substr(open);
            text = "Can't connect to MySQL server on '" + std::string(host) + "'" + errno_part;
            break;
        }
        default: replace_all(text, "to server", "to MySQL server"); break;
        }
        return "[MySQL][ODBC 5.1 Driver]" + text;
    }
    return "[MySQL][ODBC 5.1 Driver][mysqld-" + std::string(server_version) + "]" + text;
}

namespace {
LostReadHandler& handler_of_lost_reads() {
    static LostReadHandler h;
    return h;
}
}  // namespace

bool only_reads(std::string_view sql) {
    std::size_t i = 0;
    // Leading blanks, comments and opening parentheses ("(SELECT ...) UNION ...").
    for (;;) {
        while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) ++i;
        if (sql.substr(i, 2) == "/*") {
            const std::size_t end = sql.find("*/", i + 2);
            if (end == std::string_view::npos) return false;
            i = end + 2;
            continue;
        }
        break;
    }
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    if (word == "SHOW" || word == "DESCRIBE" || word == "DESC" || word == "EXPLAIN") return true;
    if (word != "SELECT" && word != "WITH") return false;
    // A SELECT that stores into a variable or a file, or locks rows for a transaction, is more
    // than a read.
    std::string rest(sql.substr(i));
    for (char& c : rest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* more : {" INTO ", "FOR UPDATE", "LOCK IN SHARE MODE"})
        if (rest.find(more) != std::string::npos) return false;
    return true;
}

bool link_lost(int code) {
    switch (code) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_SERVER_LOST_EXTENDED:
    case 1053:  // ER_SERVER_SHUTDOWN
    case 1927:  // ER_CONNECTION_KILLED
    case 4031:  // ER_CLIENT_INTERACTION_TIMEOUT: the server closed a link idle too long
        return true;
    default: return false;
    }
}

bool is_loopback(std::string_view host) {
    // Only what surely names this machine: "localhost" and the loopback addresses written out
    // in full. A name that only begins like one ("127.example.com") or an address in another
    // notation is taken for another host, so it gets TLS rather than losing it.
    std::string h(host);
    for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (h.empty() || h == "localhost") return true;
    if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    in_addr v4{};
    if (::inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, h.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6) != 0;
    return false;
}

void secure_link(MYSQL* m, bool tls) {
    // The password never leaves in clear: only the methods that prove it without sending it
    // are accepted, whatever the server (or whoever holds its port) asks for.
    my_bool no = 0;
    mysql_optionsv(m, MYSQL_ENABLE_CLEARTEXT_PLUGIN, &no);
    mysql_optionsv(m, MARIADB_OPT_RESTRICTED_AUTH, allowed_auth_plugins);
    // A server cannot ask for the user's files (LOAD DATA LOCAL).
    unsigned local_infile = 0;
    mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &local_infile);
    if (tls) {
        // TLS or no link: a server (or whoever answers for it) that says it has none is
        // refused by the client library, and the certificate must be one of the system's
        // authorities' and name the host as written.
        mysql_ssl_set(m, nullptr, nullptr, nullptr, nullptr, nullptr);
        my_bool on = 1;
        mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
        mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    }
}

Session::~Session() { close(); }

void Session::close() noexcept {
    if (mysql_) {
        mysql_close(mysql_);
        mysql_ = nullptr;
    }
    in_transaction_ = false;
}

MYSQL* Session::handle() {
    if (!mysql_) raise(ErrorValue::InvalidConnection, "ADODB.Connection");
    return mysql_;
}

void Session::raise_last(unsigned code, const char* message, const char* sql_state) {
    if (in_transaction_ && (code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST)) link_lost_ = true;
    throw DatabaseError(static_cast<int>(ErrorValue::ProviderFailure),
                        driver_message(code, message ? message : "", host_, server_version_),
                        static_cast<int>(code), sql_state ? sql_state : "HY000");
}

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `until` (0 once passed).
long long left_until(Clock::time_point until) {
    return std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
}

// Waits on `fd` for `events` until `until` (none: no limit): the poll's revents, 0 when the
// time ran out, POLLERR when the poll itself failed.
short poll_until(int fd, short events, std::optional<Clock::time_point> until) {
    for (;;) {
        const long long left = until ? left_until(*until) : -1;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return POLLERR;
        if (r == 0) return 0;
        return p.revents ? p.revents : POLLERR;
    }
}

short poll_events(int status) {
    short events = 0;
    if (status & MYSQL_WAIT_READ) events |= POLLIN;
    if (status & MYSQL_WAIT_WRITE) events |= POLLOUT;
    if (status & MYSQL_WAIT_EXCEPT) events |= POLLPRI;
    return events;
}

int ready_flags(short revents, int io) {
    int out = 0;
    if (revents & (POLLIN | POLLHUP | POLLERR)) out |= MYSQL_WAIT_READ;
    if (revents & (POLLOUT | POLLHUP | POLLERR)) out |= MYSQL_WAIT_WRITE;
    if (revents & POLLPRI) out |= MYSQL_WAIT_EXCEPT;
    return (out & io) ? (out & io) : io;
}

// Runs one of the library's non-blocking calls on `m` (started: `status`) to its end, or
// until `until`: false when the time ran out first (the call is left unfinished; the link
// must then be closed).
template <class Cont>
bool finish_until(MYSQL* m, int status, Clock::time_point until, Cont&& cont) {
    while (status) {
        const int io = status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
        const int fd = static_cast<int>(mysql_get_socket(m));
        int ready = 0;
        if (fd < 0 || io == 0) {
            if (left_until(until) == 0) return false;
            if (status & MYSQL_WAIT_TIMEOUT)
                ::poll(nullptr, 0, static_cast<int>(std::min<long long>(mysql_get_timeout_value_ms(m), left_until(until))));
            ready = MYSQL_WAIT_TIMEOUT;
        } else {
            const short r = poll_until(fd, poll_events(status), until);
            if (r == 0) return false;
            ready = ready_flags(r, io);
        }
        status = cont(ready);
    }
    return true;
}

}  // namespace

namespace {

struct LinkFailure {
    unsigned code = 0;
    std::string message, state;
};

// A new link to the server of `s` with its account (to its database when `database`), or
// nullptr with `failure` set.
// A link not made yet to the server of `s`, its way there set: the host to name (`host`).
MYSQL* new_link(const ConnectionSettings& s, bool tls, std::string& host) {
    MYSQL* m = mysql_init(nullptr);
    if (!m) vb::raise(vb::ErrorNumber::OutOfMemory);
    const bool by_socket = !s.socket.empty();
    host = s.server;
    if (host == "localhost") host = "127.0.0.1";
    if (by_socket) host = "localhost";
    // The program's own server is reached through its socket in the user's private
    // folder; any other through TCP on the port of the settings ("localhost" must not
    // quietly reach some other server through the system's default socket).
    unsigned protocol = by_socket ? MYSQL_PROTOCOL_SOCKET : MYSQL_PROTOCOL_TCP;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
    secure_link(m, tls);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!s.init_statement.empty()) mysql_optionsv(m, MYSQL_INIT_COMMAND, s.init_statement.c_str());
    return m;
}

MYSQL* make_link(const ConnectionSettings& s, bool tls, int connect_timeout, int command_timeout, bool database,
                 LinkFailure& failure) {
    std::string host;
    MYSQL* m = new_link(s, tls, host);
    const bool by_socket = !s.socket.empty();
    if (connect_timeout > 0) {
        unsigned t = static_cast<unsigned>(connect_timeout);
        mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &t);
    }
    if (command_timeout > 0) {
        // A dead or frozen server must end a call with an error, not hang the program. The
        // library itself waits on a TLS link before it hands a call over (a read of what the
        // server may have sent): half the limit at most, the rest left to the waiting that
        // asks the server about the link (Waiter).
        unsigned t = static_cast<unsigned>(std::max(1, command_timeout / 2));
        mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &t);
        mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &t);
    }
    my_bool reconnect = s.auto_reconnect && database ? 1 : 0;
    mysql_optionsv(m, MYSQL_OPT_RECONNECT, &reconnect);
    unsigned long flags = CLIENT_MULTI_RESULTS;
    if (s.found_rows) flags |= CLIENT_FOUND_ROWS;
    if (mysql_real_connect(m, host.c_str(), s.user.c_str(), s.password.c_str(),
                           !database || s.database.empty() ? nullptr : s.database.c_str(), by_socket ? 0 : s.port,
                           by_socket ? s.socket.c_str() : nullptr, flags))
        return m;
    failure = {mysql_errno(m), mysql_error(m), mysql_sqlstate(m)};
    mysql_close(m);
    return nullptr;
}

// As make_link (to no database), but made through the library's non-blocking calls and
// given up at `until`, whatever the server or the network do meanwhile.
MYSQL* make_link_until(const ConnectionSettings& s, bool tls, std::chrono::steady_clock::time_point until,
                       LinkFailure& failure) {
    const long long left = left_until(until);
    if (left == 0) return nullptr;
    std::string host;
    MYSQL* m = new_link(s, tls, host);
    const bool by_socket = !s.socket.empty();
    unsigned t = static_cast<unsigned>(std::max(1LL, (left + 999) / 1000));
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &t);
    mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &t);
    mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &t);
    if (mysql_optionsv(m, MYSQL_OPT_NONBLOCK, 0) != 0) {
        mysql_close(m);
        return nullptr;
    }
    MYSQL* r = nullptr;
    const int status = mysql_real_connect_start(&r, m, host.c_str(), s.user.c_str(),
                                                s.password.c_str(), nullptr, by_socket ? 0 : s.port,
                                                by_socket ? s.socket.c_str() : nullptr, CLIENT_MULTI_RESULTS);
    if (finish_until(m, status, until, [&](int ready) { return mysql_real_connect_cont(&r, m, ready); }) && r) return m;
    failure = {mysql_errno(m), mysql_error(m), mysql_sqlstate(m)};
    mysql_close(m);
    return nullptr;
}

}  // namespace

void Session::open(const ConnectionSettings& s, int connect_timeout, int command_timeout) {
    // The link in use (a lost one, say) stays until the new one is made: a failed attempt
    // leaves the session as it was, its failure raised.
    host_ = s.server;
    const bool by_socket = !s.socket.empty();
    LinkFailure failure;
    auto attempt = [&](bool tls) -> MYSQL* {
        MYSQL* m = make_link(s, tls, connect_timeout, command_timeout, true, failure);
        // The statements are run through the library's non-blocking calls, so that the
        // program itself waits for the server's answers (drive()).
        if (m && mysql_optionsv(m, MYSQL_OPT_NONBLOCK, 0) != 0) {
            failure = {CR_OUT_OF_MEMORY, mysql_error(m), mysql_sqlstate(m)};
            mysql_close(m);
            return nullptr;
        }
        return m;
    };
    // A server on another host is reached through TLS only, its certificate checked against
    // the system's authorities and its name. One that offers no TLS is refused, unless the
    // settings allow a plain link to it: anyone between the two could say so for it.
    const bool remote = !by_socket && !is_loopback(s.server);
    MYSQL* m = attempt(remote);
    bool tls = remote;
    const bool no_tls = !m && remote && failure.code == CR_SSL_CONNECTION_ERROR &&
                        failure.message.find("does not support") != std::string::npos;
    if (no_tls && s.allow_plain_link) {
        m = attempt(false);
        tls = false;
    }
    if (!m && no_tls && !s.allow_plain_link)
        throw DatabaseError(static_cast<int>(ErrorValue::ProviderFailure),
                            driver_message(CR_SSL_CONNECTION_ERROR, no_tls_text, host_, server_version_),
                            CR_SSL_CONNECTION_ERROR, "08004");
    if (!m) raise_last(failure.code, failure.message.c_str(), failure.state.c_str());
    close();
    mysql_ = m;
    ++generation_;
    found_rows_ = s.found_rows;
    auto_reconnect_ = s.auto_reconnect;
    in_transaction_ = false;
    link_lost_ = false;
    server_packet_ = -1;
    settings_ = s;
    connect_timeout_ = connect_timeout;
    command_timeout_ = command_timeout;
    tls_ = tls;
    server_version_ = mysql_get_server_info(m);
}

// ---------------------------------------------------------------- waiting for the server

// One call's waits for the server, and the second link that asks it about this one.
class Session::Waiter {
public:
    explicit Waiter(Session& s) : s_(s), limit_(s.command_timeout_ > 0 ? s.command_timeout_ * 1000LL : -1) {
        // The limit counts from the call's start: the client library may itself wait on the
        // link before it hands the call over (it reads what the server may have sent first).
        quiet_since_ = std::chrono::steady_clock::now();
        if (limit_ > 0) deadline_ = quiet_since_ + std::chrono::milliseconds(limit_);
    }
    ~Waiter() {
        if (watch_) mysql_close(watch_);
    }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // Waits for what the library waits for (`status`, MYSQL_WAIT_*) and returns what of it
    // became ready; once the link is taken for frozen, it is shut, and the library, going on,
    // finds it lost.
    int wait(int status);
    bool ended() const { return ended_; }

private:
    enum class AtWork { Yes, Done, Gone, NoAnswer };
    // What the server says, within `seconds`, of the link `thread`.
    AtWork ask(unsigned long thread, std::chrono::steady_clock::time_point until);
    Session& s_;
    const long long limit_;  // milliseconds; -1: none
    // The last sign of life, and when the link is taken for frozen unless the server shows
    // one before.
    std::chrono::steady_clock::time_point quiet_since_{}, deadline_{};
    bool first_ = true;
    MYSQL* watch_ = nullptr;
    bool ended_ = false;
};

int Session::Waiter::wait(int status) {
    MYSQL* m = s_.mysql_;
    const int fd = static_cast<int>(mysql_get_socket(m));
    const short events = poll_events(status);
    if (fd < 0 || events == 0) {
        // Only a pause the library wants.
        if (status & MYSQL_WAIT_TIMEOUT) ::poll(nullptr, 0, static_cast<int>(mysql_get_timeout_value_ms(m)));
        return MYSQL_WAIT_TIMEOUT;
    }
    const int io = status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
    // What became ready by `until` (none: no limit), 0 for nothing.
    auto ready = [&](std::optional<Clock::time_point> until) -> int {
        const short r = poll_until(fd, events, until);
        return r == 0 ? 0 : ready_flags(r, io);
    };
    const long long limit = limit_;
    if (limit < 0) return ready(std::nullopt);
    // The limit counts from the last sign of life, and holds whatever the waiting does
    // meanwhile: asking the server about the link takes from it too, so a frozen link is told
    // when the limit has passed, not some time after. Half of it is waited for, the other
    // half left for the question.
    const long long step = limit / 2;
    const auto now = [] { return Clock::now(); };
    if (first_) {
        first_ = false;
        // The library may have waited on the link itself before handing the call over (up to
        // its own read limit, half of this one, or a second): the question still gets its half.
        deadline_ = std::max(deadline_, now() + std::chrono::milliseconds(step));
    }
    const auto vivo = [&](int r) {
        quiet_since_ = now();
        deadline_ = quiet_since_ + std::chrono::milliseconds(limit);
        return r;
    };
    for (;;) {
        const auto ask_at = std::min(quiet_since_ + std::chrono::milliseconds(step), deadline_);
        if (const int r = ready(std::max(ask_at, now()))) return vivo(r);
        if (left_until(deadline_) == 0) break;
        // A statement going out that cannot: nothing the server does explains that.
        if (!(status & MYSQL_WAIT_READ)) break;
        if (ask(mysql_thread_id(m), deadline_) != AtWork::Yes) break;
        // Still at it: waited for as long as it works.
        quiet_since_ = now();
        deadline_ = quiet_since_ + std::chrono::milliseconds(limit);
    }
    // Done with it, or not to be reached: an answer on its way still has the rest of the limit.
    if (left_until(deadline_) > 0)
        if (const int r = ready(deadline_)) return vivo(r);
    ::shutdown(fd, SHUT_RDWR);
    ended_ = true;
    return io;
}

Session::Waiter::AtWork Session::Waiter::ask(unsigned long thread, std::chrono::steady_clock::time_point until) {
    const auto no_answer = [&] {
        if (watch_) mysql_close(watch_);
        watch_ = nullptr;
        return AtWork::NoAnswer;
    };
    if (!watch_) {
        LinkFailure failure;
        watch_ = make_link_until(s_.settings_, s_.tls_, until, failure);
        if (!watch_) return AtWork::NoAnswer;
    }
    const std::string sql =
        "SELECT COMMAND, STATE FROM information_schema.PROCESSLIST WHERE ID = " + std::to_string(thread);
    int r = 0;
    if (!finish_until(watch_, mysql_real_query_start(&r, watch_, sql.data(), static_cast<unsigned long>(sql.size())),
                      until, [&](int ready) { return mysql_real_query_cont(&r, watch_, ready); }) ||
        r != 0)
        return no_answer();
    MYSQL_RES* res = nullptr;
    if (!finish_until(watch_, mysql_store_result_start(&res, watch_), until,
                      [&](int ready) { return mysql_store_result_cont(&res, watch_, ready); }) ||
        !res)
        return no_answer();
    AtWork at = AtWork::Gone;
    // A stored result is read from memory: no waiting.
    if (MYSQL_ROW row = mysql_fetch_row(res)) {
        // A server that waits to send the answer to a link from which nothing arrives has done
        // its part: the link is what stands still.
        const bool idle = row[0] && std::strcmp(row[0], "Sleep") == 0;
        const bool sending = row[1] && std::strcmp(row[1], "Writing to net") == 0;
        at = idle || sending ? AtWork::Done : AtWork::Yes;
    }
    mysql_free_result(res);
    return at;
}

template <class Start, class Cont>
void Session::drive(Start&& start, Cont&& cont) {
    Waiter waiter(*this);
    int status = start();
    if (!status) return;
    // A link shut while the library still writes on it would end the program with SIGPIPE:
    // the signal is held back meanwhile, and dropped.
    sigset_t pipe, before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    bool held = false;
    while (status) {
        const int ready = waiter.wait(status);
        if (waiter.ended() && !held) held = ::pthread_sigmask(SIG_BLOCK, &pipe, &before) == 0;
        status = cont(ready);
    }
    if (held) {
        const timespec none{0, 0};
        while (::sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
}

MYSQL_ROW Session::fetch_row(MYSQL_RES* res) {
    MYSQL_ROW row = nullptr;
    drive([&] { return mysql_fetch_row_start(&row, res); },
          [&](int ready) { return mysql_fetch_row_cont(&row, res, ready); });
    return row;
}

int Session::real_query(std::string_view sql) {
    int r = 0;
    drive([&] { return mysql_real_query_start(&r, mysql_, sql.data(), static_cast<unsigned long>(sql.size())); },
          [&](int ready) { return mysql_real_query_cont(&r, mysql_, ready); });
    return r;
}

MYSQL_RES* Session::store_result() {
    MYSQL_RES* res = nullptr;
    drive([&] { return mysql_store_result_start(&res, mysql_); },
          [&](int ready) { return mysql_store_result_cont(&res, mysql_, ready); });
    return res;
}

int Session::next_result() {
    int r = 0;
    drive([&] { return mysql_next_result_start(&r, mysql_); },
          [&](int ready) { return mysql_next_result_cont(&r, mysql_, ready); });
    return r;
}

int Session::stmt_execute(MYSQL_STMT* stmt) {
    int r = 0;
    drive([&] { return mysql_stmt_execute_start(&r, stmt); },
          [&](int ready) { return mysql_stmt_execute_cont(&r, stmt, ready); });
    return r;
}

int Session::stmt_fetch(MYSQL_STMT* stmt) {
    int r = 0;
    drive([&] { return mysql_stmt_fetch_start(&r, stmt); },
          [&](int ready) { return mysql_stmt_fetch_cont(&r, stmt, ready); });
    return r;
}

bool Session::retry_read(std::string_view sql, const DatabaseError& lost) {
    const LostReadHandler& handler = handler_of_lost_reads();
    // An account refused while the client library made the link again by itself: lost as
    // surely as to a stopped server, and asked about in the same way (saying why).
    if (in_transaction_ || !handler || !(link_lost(lost.native_error()) || account_refused(lost.native_error())) ||
        !only_reads(sql))
        return false;
    std::optional<DatabaseError> again;
    const DatabaseError* now = &lost;
    for (;;) {
        if (!handler(*now)) return false;
        try {
            open(settings_, connect_timeout_, command_timeout_);
            return true;
        } catch (const DatabaseError& e) {
            again.emplace(e);
            now = &*again;
        }
    }
}

MYSQL_RES* Session::query(std::string_view sql, std::int64_t* affected) {
    return reading(sql, [&] { return query_once(sql, affected); });
}

MYSQL_RES* Session::query_once(std::string_view sql, std::int64_t* affected) {
    MYSQL* m = handle();
    check_transaction_link();
    check_packet(sql.size() + 1);
    if (real_query(sql) != 0) raise_last(mysql_errno(m), mysql_error(m), mysql_sqlstate(m));
    MYSQL_RES* first = nullptr;
    std::int64_t count = -1;
    bool have_first = false;
    for (;;) {
        MYSQL_RES* res = store_result();
        if (!res && mysql_field_count(m) != 0) {
            unsigned code = mysql_errno(m);
            std::string msg = mysql_error(m), state = mysql_sqlstate(m);
            if (first) mysql_free_result(first);
            raise_last(code, msg.c_str(), state.c_str());
        }
        if (!have_first) {
            have_first = true;
            first = res;
            if (!res) count = static_cast<std::int64_t>(mysql_affected_rows(m));
        } else if (res) {
            mysql_free_result(res);
        }
        int next = next_result();
        if (next == -1) break;
        if (next > 0) {
            unsigned code = mysql_errno(m);
            std::string msg = mysql_error(m), state = mysql_sqlstate(m);
            if (first) mysql_free_result(first);
            raise_last(code, msg.c_str(), state.c_str());
        }
    }
    last_affected_ = count;
    if (affected) *affected = count;
    return first;
}

bool Session::query_rows(std::string_view sql, std::int64_t* affected,
                         const std::function<void(MYSQL_RES*)>& consume) {
    bool started = false;
    return reading(
        sql, [&] { return query_rows_once(sql, affected, consume, started); }, &started);
}

bool Session::query_rows_once(std::string_view sql, std::int64_t* affected,
                              const std::function<void(MYSQL_RES*)>& consume, bool& started) {
    MYSQL* m = handle();
    check_transaction_link();
    check_packet(sql.size() + 1);
    if (real_query(sql) != 0) raise_last(mysql_errno(m), mysql_error(m), mysql_sqlstate(m));
    bool had_rows = false;
    std::int64_t count = -1;
    if (mysql_field_count(m) == 0) {
        count = static_cast<std::int64_t>(mysql_affected_rows(m));
    } else {
        MYSQL_RES* res = mysql_use_result(m);
        if (!res) raise_last(mysql_errno(m), mysql_error(m), mysql_sqlstate(m));
        struct Free {
            MYSQL_RES* r;
            ~Free() { mysql_free_result(r); }
        } free_res{res};
        had_rows = true;
        started = true;
        consume(res);
        // The rows end at NULL both when they are all read and when the link broke.
        if (mysql_errno(m) != 0) raise_last(mysql_errno(m), mysql_error(m), mysql_sqlstate(m));
    }
    // Later results of a procedure call are read and dropped.
    for (;;) {
        int next = next_result();
        if (next == -1) break;
        if (next > 0) raise_last(mysql_errno(m), mysql_error(m), mysql_sqlstate(m));
        if (MYSQL_RES* more = store_result()) mysql_free_result(more);
    }
    last_affected_ = count;
    if (affected) *affected = count;
    return had_rows;
}

Session::Outcome Session::execute(std::string_view sql, const std::vector<Param>& params) {
    MYSQL* m = handle();
    check_transaction_link();
    check_packet(sql.size() + 1);
    std::uint64_t values = 64;
    for (const Param& p : params) values += p.bytes().size() + 16;
    check_packet(values);
    MYSQL_STMT* stmt = mysql_stmt_init(m);
    if (!stmt) raise_last(mysql_errno(m), mysql_error(m), mysql_sqlstate(m));
    struct Closer {
        MYSQL_STMT* s;
        ~Closer() { mysql_stmt_close(s); }
    } closer{stmt};
    auto fail = [&]() {
        raise_last(mysql_stmt_errno(stmt), mysql_stmt_error(stmt), mysql_stmt_sqlstate(stmt));
    };
    if (mysql_stmt_prepare(stmt, sql.data(), sql.size()) != 0) fail();
    ParamBinds pb(params);
    std::vector<MYSQL_BIND>& binds = pb.binds;
    if (!binds.empty() && mysql_stmt_bind_param(stmt, binds.data()) != 0) fail();
    if (stmt_execute(stmt) != 0) fail();
    Outcome out;
    out.affected = static_cast<std::int64_t>(mysql_stmt_affected_rows(stmt));
    out.insert_id = mysql_stmt_insert_id(stmt);
    return out;
}

std::int64_t Session::server_packet() {
    MYSQL* m = handle();
    if (server_packet_ >= 0 && packet_thread_ == mysql_thread_id(m)) return server_packet_;
    server_packet_ = -1;
    if (mysql_real_query(m, "SELECT @@SESSION.max_allowed_packet", 35) != 0)
        raise_last(mysql_errno(m), mysql_error(m), mysql_sqlstate(m));
    MYSQL_RES* res = mysql_store_result(m);
    MYSQL_ROW row = res ? mysql_fetch_row(res) : nullptr;
    const std::int64_t packet = row && row[0] ? std::stoll(row[0]) : 0;
    if (res) mysql_free_result(res);
    server_packet_ = packet;
    packet_thread_ = mysql_thread_id(m);
    return packet;
}

void Session::check_packet(std::uint64_t bytes) {
    constexpr std::uint64_t small = std::uint64_t(1) << 20;
    if (bytes <= small) return;
    const std::int64_t packet = server_packet();
    if (packet <= 0 || bytes <= static_cast<std::uint64_t>(packet)) return;
    throw DatabaseError(static_cast<int>(ErrorValue::ProviderFailure),
                        driver_message(ER_NET_PACKET_TOO_LARGE, "Got a packet bigger than 'max_allowed_packet' bytes",
                                       host_, server_version_),
                        ER_NET_PACKET_TOO_LARGE, "08S01");
}

std::string Session::escape(std::string_view text) {
    MYSQL* m = handle();
    std::string out(text.size() * 2 + 1, '\0');
    unsigned long n = mysql_real_escape_string(m, out.data(), text.data(),
                                               static_cast<unsigned long>(text.size()));
    out.resize(n);
    return out;
}

}  // namespace ado::detail

namespace ado {

void set_lost_read_handler(LostReadHandler handler) { detail::handler_of_lost_reads() = std::move(handler); }
const LostReadHandler& lost_read_handler() { return detail::handler_of_lost_reads(); }

}  // namespace ado

// ---------------------------------------------------------------- transactions

namespace ado::detail {

void Session::set_init_statement(const std::string& sql) {
    settings_.init_statement = sql;
    // The client library's own reconnect runs the link's list of first statements, in order:
    // the latest added is the one that holds.
    if (mysql_ && !sql.empty()) mysql_optionsv(mysql_, MYSQL_INIT_COMMAND, sql.c_str());
}

void Session::set_reconnect(bool on) {
    my_bool flag = on ? 1 : 0;
    mysql_optionsv(handle(), MYSQL_OPT_RECONNECT, &flag);
}

unsigned long Session::thread_id() { return mysql_thread_id(handle()); }

bool Session::nothing_to_commit() const noexcept {
    if (!mysql_ || in_transaction_) return false;
    unsigned int status = 0;
    if (mariadb_get_infov(mysql_, MARIADB_CONNECTION_SERVER_STATUS, &status) != 0) return false;
    return (status & SERVER_STATUS_AUTOCOMMIT) && !(status & SERVER_STATUS_IN_TRANS);
}

void Session::check_transaction_link() {
    if (in_transaction_ && mysql_ && mysql_thread_id(mysql_) != transaction_thread_)
        throw DatabaseError(static_cast<int>(ErrorValue::ProviderFailure),
                            driver_message(CR_SERVER_LOST, "Lost connection to MySQL server during query",
                                           host_, server_version_),
                            CR_SERVER_LOST, "08S01");
}

void Session::end_transaction() noexcept {
    in_transaction_ = false;
    if (!mysql_) return;
    if (link_lost_ && auto_reconnect_) {
        link_lost_ = false;
        try {
            open(settings_, connect_timeout_, command_timeout_);
            return;
        } catch (...) {
            // The server is not back; the next statement reports it (or, the client making its
            // links again by itself once more, reaches it when it is back).
        }
    }
    link_lost_ = false;
    my_bool flag = auto_reconnect_ ? 1 : 0;
    mysql_optionsv(mysql_, MYSQL_OPT_RECONNECT, &flag);
}

void Session::begin_transaction() {
    MYSQL* m = handle();
    if (in_transaction_) raise(ErrorValue::NestedTransaction, "ADODB.Connection");
    // The link is made sure of first: a stale one is re-made now (when the settings allow it),
    // not halfway through the transaction.
    if (auto_reconnect_) mysql_ping(m);
    set_reconnect(false);
    try {
        query("START TRANSACTION", nullptr);
    } catch (...) {
        set_reconnect(auto_reconnect_);
        throw;
    }
    in_transaction_ = true;
    link_lost_ = false;
    transaction_thread_ = mysql_thread_id(m);
}

void Session::commit() {
    if (!in_transaction_) raise(ErrorValue::NoTransaction, "ADODB.Connection");
    struct End {
        Session* s;
        ~End() { s->end_transaction(); }
    } end{this};
    check_transaction_link();
    query("COMMIT", nullptr);
}

void Session::rollback() {
    if (!in_transaction_) raise(ErrorValue::NoTransaction, "ADODB.Connection");
    struct End {
        Session* s;
        ~End() { s->end_transaction(); }
    } end{this};
    try {
        check_transaction_link();
        query("ROLLBACK", nullptr);
    } catch (const DatabaseError& e) {
        unsigned code = static_cast<unsigned>(e.native_error());
        if (code != CR_SERVER_GONE_ERROR && code != CR_SERVER_LOST) throw;
    }
}

// ---------------------------------------------------------------- prepared statements

Statement::Statement(std::shared_ptr<Session> session, std::string sql)
    : session_(std::move(session)), sql_(std::move(sql)) {
    // Prepared on the way to the server like a run: a link lost here is a read's lost link too.
    session_->reading(sql_, [this] {
        prepare();
        return 0;
    });
}

Statement::~Statement() { close(); }

void Statement::close() noexcept {
    if (stmt_) {
        mysql_stmt_close(stmt_);
        stmt_ = nullptr;
    }
}

void Statement::fail() {
    unsigned code = mysql_stmt_errno(stmt_);
    std::string message = mysql_stmt_error(stmt_);
    std::string state = mysql_stmt_sqlstate(stmt_);
    session_->raise_last(code, message.c_str(), state.c_str());
}

void Statement::prepare() {
    close();
    MYSQL* m = session_->handle();
    stmt_ = mysql_stmt_init(m);
    if (!stmt_) session_->raise_last(mysql_errno(m), mysql_error(m), mysql_sqlstate(m));
    if (mysql_stmt_prepare(stmt_, sql_.data(), static_cast<unsigned long>(sql_.size())) != 0) {
        unsigned code = mysql_stmt_errno(stmt_);
        std::string message = mysql_stmt_error(stmt_);
    std::string state = mysql_stmt_sqlstate(stmt_);
        close();
        session_->raise_last(code, message.c_str(), state.c_str());
    }
    thread_ = mysql_thread_id(m);
    generation_ = session_->generation();
    param_count_ = static_cast<unsigned>(mysql_stmt_param_count(stmt_));
}

void Statement::bind(const std::vector<Param>& params, std::vector<MYSQL_BIND>& binds) {
    if (binds.empty()) return;
    if (mysql_stmt_bind_param(stmt_, binds.data()) != 0) fail();
    constexpr std::size_t piece = std::size_t(1) << 20;
    // What the run's packet would hold at most: every value with its length, and its type.
    std::size_t packet = 64, longest = 0;
    for (const Param& p : params) {
        packet += p.bytes().size() + 16;
        if (p.kind == Param::Kind::Text || p.kind == Param::Kind::Bytes) longest = std::max(longest, p.bytes().size());
    }
    session_->check_packet(packet);
    if (longest <= piece) return;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Param& p = params[i];
        if ((p.kind != Param::Kind::Text && p.kind != Param::Kind::Bytes) || p.bytes().size() <= piece) continue;
        const std::string_view v = p.bytes();
        for (std::size_t at = 0; at < v.size(); at += piece) {
            const std::size_t n = std::min(piece, v.size() - at);
            if (mysql_stmt_send_long_data(stmt_, static_cast<unsigned>(i), v.data() + at, static_cast<unsigned long>(n)) != 0)
                fail();
        }
    }
}

Statement::Result Statement::run(const std::vector<Param>& params) {
    return session_->reading(sql_, [&] { return run_once(params); });
}

Statement::Result Statement::run_once(const std::vector<Param>& params) {
    MYSQL* m = session_->handle();
    session_->check_transaction_link();
    if (!stmt_ || session_->generation() != generation_ || mysql_thread_id(m) != thread_) prepare();
    if (params.size() != param_count_) raise(ErrorValue::MissingParameters, "ADODB.Command");

    ParamBinds pb(params);
    std::vector<MYSQL_BIND>& binds = pb.binds;
    bind(params, binds);
    if (session_->stmt_execute(stmt_) != 0) {
        // The server forgot the statement with a link the client re-made on the way (outside a
        // transaction): the statement did not run, so it is made again and run once more.
        if (mysql_stmt_errno(stmt_) == 1243 /* ER_UNKNOWN_STMT_HANDLER */ && !session_->in_transaction()) {
            prepare();
            bind(params, binds);
            if (session_->stmt_execute(stmt_) != 0) fail();
        } else {
            fail();
        }
    }

    Result out;
    MYSQL_RES* meta = mysql_stmt_result_metadata(stmt_);
    if (!meta) {
        out.affected = static_cast<std::int64_t>(mysql_stmt_affected_rows(stmt_));
        out.insert_id = mysql_stmt_insert_id(stmt_);
        return out;
    }
    struct FreeMeta {
        MYSQL_RES* r;
        MYSQL_STMT* s;
        ~FreeMeta() {
            mysql_free_result(r);
            mysql_stmt_free_result(s);
        }
    } free_meta{meta, stmt_};
    out.has_rows = true;
    out.columns = columns_of(meta);
    // Every column is fetched as text, the form the recordsets keep; a value longer than its
    // buffer is read again on its own.
    unsigned n = mysql_num_fields(meta);
    MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    std::vector<MYSQL_BIND> cols(n);
    std::vector<std::string> buffers(n);
    std::vector<unsigned long> col_lengths(n);
    std::vector<my_bool> col_nulls(n), col_errors(n);
    for (unsigned i = 0; i < n; ++i) {
        buffers[i].resize(std::clamp<unsigned long>(fields[i].length, 64, 4096) + 1);
        MYSQL_BIND& b = cols[i];
        std::memset(&b, 0, sizeof b);
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = buffers[i].data();
        b.buffer_length = static_cast<unsigned long>(buffers[i].size());
        b.length = &col_lengths[i];
        b.is_null = &col_nulls[i];
        b.error = &col_errors[i];
    }
    if (n && mysql_stmt_bind_result(stmt_, cols.data()) != 0) fail();
    out.rows = RowBlock(n);
    std::vector<const char*> values(n);
    std::vector<std::string> whole(n);
    for (;;) {
        int r = session_->stmt_fetch(stmt_);
        if (r == MYSQL_NO_DATA) break;
        if (r == 1) fail();
        for (unsigned i = 0; i < n; ++i) {
            values[i] = nullptr;
            if (col_nulls[i]) continue;
            if (col_lengths[i] < buffers[i].size()) {
                values[i] = buffers[i].data();
                continue;
            }
            whole[i].assign(col_lengths[i], '\0');
            MYSQL_BIND one;
            std::memset(&one, 0, sizeof one);
            unsigned long len = 0;
            one.buffer_type = MYSQL_TYPE_STRING;
            one.buffer = whole[i].data();
            one.buffer_length = static_cast<unsigned long>(whole[i].size());
            one.length = &len;
            if (mysql_stmt_fetch_column(stmt_, &one, i, 0) != 0) fail();
            whole[i].resize(std::min<unsigned long>(len, whole[i].size()));
            col_lengths[i] = static_cast<unsigned long>(whole[i].size());
            values[i] = whole[i].data();
        }
        out.rows.append(values.data(), col_lengths.data());
    }
    out.affected = -1;
    return out;
}

}  // namespace ado::detail
