/*
 * Runs a loopback server whose handler talks to the client directly, over plain TCP or TLS, and
 * makes the certificates for it with the openssl program. The server's thread accepts connections
 * and starts one thread for each, which wraps the socket in a connection object, does the TLS
 * handshake if it is due from the first byte, and calls the handler. Reads pass through one buffer
 * per connection, so lines and counted bytes can be mixed freely. Stopping shuts the open sockets
 * down, which wakes handlers blocked in a read; the destructor then joins the threads.
 */
#include "platform/net/tls_server_testing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace net::testing {

namespace fs = std::filesystem;

namespace {

// Goes through the shell with the output discarded. A missing program gives a non-zero status and
// so counts as a failure.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower() is undefined for negative values,
    // which a plain char above 0x7F can have.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Makes the authority, then the server's key and signing request, then the certificate signed by
// the authority. Each command reads files of the ones before it, so && stops at the first failure
// and leaves ok false.
TestCertificates::TestCertificates(const fs::path& folder) {
    fs::create_directories(folder);
    ca_file = folder / "ca.pem";
    cert_file = folder / "server.pem";
    key_file = folder / "server.key";
    fs::path ca_key = folder / "ca.key", csr = folder / "server.csr", ext = folder / "ext.cnf";
    {
        FILE* f = std::fopen(ext.c_str(), "w");
        if (!f) return;
        std::fputs("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n", f);
        std::fclose(f);
    }
    // -nodes leaves the keys without a passphrase, since the server loads them with nobody there
    // to type one.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    ok = run("openssl req -x509" + ec + " -keyout '" + ca_key.string() + "' -out '" + ca_file.string() +
             "' -subj /CN=Fintaro-Test-CA -days 2") &&
         run("openssl req" + ec + " -keyout '" + key_file.string() + "' -out '" + csr.string() +
             "' -subj /CN=127.0.0.1") &&
         run("openssl x509 -req -in '" + csr.string() + "' -CA '" + ca_file.string() + "' -CAkey '" +
             ca_key.string() + "' -CAcreateserial -out '" + cert_file.string() + "' -days 2 -extfile '" +
             ext.string() + "'");
}

// Holds the context shared by the server's connections. If the certificate or key does not load,
// ctx ends up null, and start_tls() then returns false.
struct RawServer::Tls {
    SSL_CTX* ctx = nullptr;
    explicit Tls(const TestCertificates& c) {
        ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx) return;
        if (SSL_CTX_use_certificate_file(ctx, c.cert_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, c.key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
            SSL_CTX_free(ctx);
            ctx = nullptr;
        }
    }
    ~Tls() {
        if (ctx) SSL_CTX_free(ctx);
    }
};

namespace {

// Owns the socket and the TLS session on it, while the context is borrowed and must outlive the
// connection. Without a session the same calls work on the bare socket.
class SocketConnection : public Connection {
public:
    SocketConnection(int fd, SSL_CTX* ctx) : fd_(fd), ctx_(ctx) {}
    ~SocketConnection() override {
        if (ssl_) {
            // Sends the closing TLS alert, so it has to come while the socket is still open.
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(fd_);
    }
    // Returns the next line and keeps what follows: after "a\r\nb" arrives the result is "a" and
    // "b" stays buffered. Text without a line feed when the peer closes is not returned as a line,
    // but read_bytes() can still fetch it.
    std::optional<std::string> read_line() override {
        for (;;) {
            auto lf = buffer_.find('\n');
            if (lf != std::string::npos) {
                std::string line = buffer_.substr(0, lf);
                buffer_.erase(0, lf + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            if (!fill()) return std::nullopt;
        }
    }
    // Takes buffered bytes first and reads more as needed. The result is shorter than n when the
    // peer closes early.
    std::string read_bytes(std::size_t n) override {
        while (buffer_.size() < n)
            if (!fill()) break;
        std::string out = buffer_.substr(0, n);
        buffer_.erase(0, out.size());
        return out;
    }
    bool write(std::string_view bytes) override {
        while (!bytes.empty()) {
            long w = ssl_ ? SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()))
                          : ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            // A partial write is no error; the loop goes on with the rest. An interrupted call is
            // repeated on plain sockets alone, where errno tells the reason.
            if (w <= 0) {
                if (!ssl_ && errno == EINTR) continue;
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(w));
        }
        return true;
    }
    bool start_tls() override {
        if (!ctx_ || ssl_) return false;
        // OpenSSL writes with write(): a client that hung up first must not end the test
        // program with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        // Bytes read ahead in clear text must not pass for data received over TLS.
        buffer_.clear();
        return SSL_accept(ssl_) == 1;
    }
    bool secure() const override { return ssl_ != nullptr; }
    // Shuts down without closing the descriptor, which stays reserved until the destructor;
    // otherwise its number could be given to another connection while still in use here.
    void close() override { ::shutdown(fd_, SHUT_RDWR); }

private:
    // Blocks for one read and appends what came; false means the end of the stream or an error.
    bool fill() {
        char buf[16384];
        long n = ssl_ ? SSL_read(ssl_, buf, sizeof buf) : ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return false;
        buffer_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    int fd_;
    SSL_CTX* ctx_;
    SSL* ssl_ = nullptr;
    std::string buffer_;
};

}  // namespace

std::optional<std::string> HttpRequestSeen::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (lower(n) == lower(std::string(name))) return v;
    return std::nullopt;
}

// Consumes the head up to its empty line and leaves the body for read_bytes(). Gives nothing when
// the peer closes before that line or the first line has fewer than two spaces: "GET /" has a
// single one, so both searches find the same position.
std::optional<HttpRequestSeen> read_http_request(Connection& c) {
    auto first = c.read_line();
    if (!first) return std::nullopt;
    HttpRequestSeen r;
    auto a = first->find(' '), b = first->rfind(' ');
    if (a == std::string::npos || b == a) return std::nullopt;
    r.method = first->substr(0, a);
    r.target = first->substr(a + 1, b - a - 1);
    r.version = first->substr(b + 1);
    for (;;) {
        auto line = c.read_line();
        if (!line) return std::nullopt;
        if (line->empty()) break;
        auto colon = line->find(':');
        if (colon == std::string::npos) continue;
        std::string v = line->substr(colon + 1);
        while (!v.empty() && v.front() == ' ') v.erase(0, 1);
        r.headers.emplace_back(line->substr(0, colon), v);
    }
    return r;
}

// When both certificate sets are given, `tls` wins and the connections speak TLS from the first
// byte. The port and the stop pipe are set up before the thread that uses them starts.
RawServer::RawServer(Handler handler, const TestCertificates* tls, const TestCertificates* starttls)
    : handler_(std::move(handler)) {
    // OpenSSL writes with plain write(): a client that hung up first must not end the test
    // program with SIGPIPE (it did on a loaded machine).
    std::signal(SIGPIPE, SIG_IGN);
    if (tls) {
        tls_ = std::make_unique<Tls>(*tls);
        tls_from_start_ = true;
    } else if (starttls) {
        tls_ = std::make_unique<Tls>(*starttls);
    }
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_fd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe(stop_pipe_) != 0) stop_pipe_[0] = stop_pipe_[1] = -1;
    thread_ = std::thread([this] { serve(); });
}

RawServer::~RawServer() {
    // stop() comes first, since the joins below would otherwise wait for clients. The accepting
    // thread is joined before the loop because it still adds to connections_.
    stop();
    if (thread_.joinable()) thread_.join();
    for (auto& t : connections_)
        if (t.joinable()) t.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    for (int fd : stop_pipe_)
        if (fd >= 0) ::close(fd);
}

void RawServer::stop() {
    // The exchange lets just the first caller through, so an explicit stop() followed by the
    // destructor does the work once.
    if (stop_.exchange(true)) return;
    if (stop_pipe_[1] >= 0) (void)!::write(stop_pipe_[1], "x", 1);
    std::lock_guard lock(mutex_);
    // A handler blocked in a read sees the end of the stream and can return.
    for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
}

std::string RawServer::url(std::string_view path) const {
    return std::string(tls_from_start_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void RawServer::serve() {
    for (;;) {
        pollfd p[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents || stop_) return;
        if (!(p[0].revents & POLLIN)) continue;
        int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        fds_.push_back(fd);
        connections_.emplace_back([this, fd] {
            {
                SocketConnection c(fd, tls_ ? tls_->ctx : nullptr);
                // A failed handshake skips the handler, and the connection is simply closed.
                if (!tls_from_start_ || c.start_tls()) handler_(c);
                // Locals are destroyed in reverse order: the lock is released first, then c closes
                // the socket. The descriptor has thus left fds_ before its number can be reused,
                // and stop() cannot shut down a stranger's socket.
                std::lock_guard l(mutex_);
                std::erase(fds_, fd);
            }
        });
    }
}

}  // namespace net::testing
