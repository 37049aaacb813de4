#include "platform/data/session.h"

#include <mysql.h>
#include <errmsg.h>

#include <cstring>

#include "platform/data/ado_error.h"

namespace ado::detail {

namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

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

Session::~Session() { close(); }

void Session::close() noexcept {
    if (mysql_) {
        mysql_close(mysql_);
        mysql_ = nullptr;
    }
}

MYSQL* Session::handle() {
    if (!mysql_) raise(ErrorValue::InvalidConnection, "ADODB.Connection");
    return mysql_;
}

void Session::raise_last(unsigned code, const char* message, const char* sql_state) {
    throw DatabaseError(static_cast<int>(ErrorValue::ProviderFailure),
                        driver_message(code, message ? message : "", host_, server_version_),
                        static_cast<int>(code), sql_state ? sql_state : "HY000");
}

void Session::open(const ConnectionSettings& s, int connect_timeout, int command_timeout) {
    close();
    host_ = s.server;
    MYSQL* m = mysql_init(nullptr);
    if (!m) vb::raise(vb::ErrorNumber::OutOfMemory);
    // Always TCP: the port of the settings is the one meant, and "localhost" must not
    // quietly reach some other server through the system's default socket.
    unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (connect_timeout > 0) {
        unsigned t = static_cast<unsigned>(connect_timeout);
        mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &t);
    }
    if (command_timeout > 0) {
        // A dead or frozen server must end a call with an error, not hang the program.
        unsigned t = static_cast<unsigned>(command_timeout);
        mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &t);
        mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &t);
    }
    my_bool reconnect = s.auto_reconnect ? 1 : 0;
    mysql_optionsv(m, MYSQL_OPT_RECONNECT, &reconnect);
    unsigned long flags = CLIENT_MULTI_RESULTS;
    if (s.found_rows) flags |= CLIENT_FOUND_ROWS;
    std::string host = s.server;
    if (host == "localhost") host = "127.0.0.1";
    if (!mysql_real_connect(m, host.c_str(), s.user.c_str(), s.password.c_str(),
                            s.database.empty() ? nullptr : s.database.c_str(), s.port, nullptr,
                            flags)) {
        unsigned code = mysql_errno(m);
        std::string message = mysql_error(m);
        std::string state = mysql_sqlstate(m);
        mysql_close(m);
        raise_last(code, message.c_str(), state.c_str());
    }
    mysql_ = m;
    found_rows_ = s.found_rows;
    server_version_ = mysql_get_server_info(m);
}

MYSQL_RES* Session::query(std::string_view sql, std::int64_t* affected) {
    MYSQL* m = handle();
    if (mysql_real_query(m, sql.data(), sql.size()) != 0)
        raise_last(mysql_errno(m), mysql_error(m), mysql_sqlstate(m));
    MYSQL_RES* first = nullptr;
    std::int64_t count = -1;
    bool have_first = false;
    for (;;) {
        MYSQL_RES* res = mysql_store_result(m);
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
        int next = mysql_next_result(m);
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
    MYSQL* m = handle();
    if (mysql_real_query(m, sql.data(), sql.size()) != 0)
        raise_last(mysql_errno(m), mysql_error(m), mysql_sqlstate(m));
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
        consume(res);
        // The rows end at NULL both when they are all read and when the link broke.
        if (mysql_errno(m) != 0) raise_last(mysql_errno(m), mysql_error(m), mysql_sqlstate(m));
    }
    // Later results of a procedure call are read and dropped.
    for (;;) {
        int next = mysql_next_result(m);
        if (next == -1) break;
        if (next > 0) raise_last(mysql_errno(m), mysql_error(m), mysql_sqlstate(m));
        if (MYSQL_RES* more = mysql_store_result(m)) mysql_free_result(more);
    }
    last_affected_ = count;
    if (affected) *affected = count;
    return had_rows;
}

Session::Outcome Session::execute(std::string_view sql, const std::vector<Param>& params) {
    MYSQL* m = handle();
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
    std::vector<MYSQL_BIND> binds(params.size());
    std::vector<unsigned long> lengths(params.size());
    std::vector<my_bool> nulls(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Param& p = params[i];
        MYSQL_BIND& b = binds[i];
        std::memset(&b, 0, sizeof b);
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
            b.buffer = const_cast<char*>(p.text.data());
            lengths[i] = static_cast<unsigned long>(p.text.size());
            b.buffer_length = lengths[i];
            b.length = &lengths[i];
            break;
        }
    }
    if (!binds.empty() && mysql_stmt_bind_param(stmt, binds.data()) != 0) fail();
    if (mysql_stmt_execute(stmt) != 0) fail();
    Outcome out;
    out.affected = static_cast<std::int64_t>(mysql_stmt_affected_rows(stmt));
    out.insert_id = mysql_stmt_insert_id(stmt);
    return out;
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
