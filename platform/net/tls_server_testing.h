#pragma once
// Local servers for the download and mail tests: a TCP server whose handler writes the
// answer itself (so a test can cut it, drip it byte by byte or stay silent), over plain TCP
// or TLS, and a certificate authority made at test time whose server certificate names
// 127.0.0.1 (a client given the authority's file verifies it; one without refuses it).
// A connection can also turn to TLS half-way, as an SMTP server does after STARTTLS.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace net::testing {

// A CA and a server certificate for 127.0.0.1, made with the openssl program in `folder`.
// available() is false when openssl is missing.
struct TestCertificates {
    explicit TestCertificates(const std::filesystem::path& folder);
    bool available() const { return ok; }
    std::filesystem::path ca_file, cert_file, key_file;
    bool ok = false;
};

class Connection {
public:
    virtual ~Connection() = default;
    // Reads one line (without its CR LF); nothing when the peer closed.
    virtual std::optional<std::string> read_line() = 0;
    virtual std::string read_bytes(std::size_t n) = 0;
    virtual bool write(std::string_view bytes) = 0;
    // Turns the connection to TLS (server side); false when the handshake fails.
    virtual bool start_tls() = 0;
    virtual bool secure() const = 0;
    // Stops at once: the peer sees the connection closed.
    virtual void close() = 0;
};

struct HttpRequestSeen {
    std::string method, target, version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> header(std::string_view name) const;
};

class RawServer {
public:
    using Handler = std::function<void(Connection&)>;
    // `tls`: the certificates to speak TLS with from the first byte; nullptr for plain TCP
    // (start_tls() still works when `tls` is given to `starttls_certificates`).
    RawServer(Handler handler, const TestCertificates* tls = nullptr,
              const TestCertificates* starttls_certificates = nullptr);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    unsigned port() const { return port_; }
    // "http://127.0.0.1:<port>" (or https) followed by `path`.
    std::string url(std::string_view path = "/") const;
    // Stops accepting and closes every connection (a silent handler then ends).
    void stop();
    bool stopping() const { return stop_.load(); }

private:
    void serve();

    Handler handler_;
    struct Tls;
    std::unique_ptr<Tls> tls_;
    bool tls_from_start_ = false;
    int listen_fd_ = -1;
    int stop_pipe_[2] = {-1, -1};
    unsigned port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<int> fds_;
};

// Reads an HTTP request's head from the connection.
std::optional<HttpRequestSeen> read_http_request(Connection& c);

}  // namespace net::testing
