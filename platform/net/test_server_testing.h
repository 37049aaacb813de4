#pragma once
// Local servers for the tests of HTTP clients: a plain HTTP server on a thread of the test,
// answering through a handler (or staying silent), and an https server with a self-signed
// certificate made at test time (openssl s_server), which a verifying client must refuse.

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace net::testing {

struct Request {
    std::string method, target;
    std::vector<std::pair<std::string, std::string>> headers;  // names as sent
    std::string body;
    // The first header of that name (without regard to case), or nothing.
    std::optional<std::string> header(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Keep the connection open and answer nothing (until the server stops).
    bool silent = false;
};

class TestServer {
public:
    using Handler = std::function<Response(const Request&)>;
    explicit TestServer(Handler handler);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    unsigned port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(std::string_view path = "/") const;
    std::vector<Request> requests() const;

private:
    void serve();
    void answer(int fd);

    Handler handler_;
    int listen_fd_ = -1;
    int stop_pipe_[2] = {-1, -1};
    unsigned port_ = 0;
    std::thread thread_;
    std::vector<std::thread> connections_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

// openssl s_server with a certificate made for this run; skips (available() false) when
// the openssl program is missing.
class SelfSignedHttpsServer {
public:
    explicit SelfSignedHttpsServer(const std::filesystem::path& folder);
    ~SelfSignedHttpsServer();
    bool available() const { return pid_ > 0; }
    unsigned port() const { return port_; }
    std::string url(std::string_view path = "/") const;

private:
    pid_t pid_ = 0;
    unsigned port_ = 0;
};

}  // namespace net::testing
