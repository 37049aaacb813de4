/*
 * Provides two loopback servers for HTTP client tests. The plain one accepts on its own thread and
 * gives each connection a further thread, which reads one request, records it, asks the handler
 * for a response and closes. Those threads poll a stop pipe beside their socket, so the destructor
 * can end them even while a client is idle. The https one runs the openssl program as a child
 * process, first to make a certificate and then to serve with it, and is ready once its port
 * accepts a connection.
 */
#include "platform/net/test_server_testing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/base/text.h"

namespace net::testing {

namespace {

// send() may take just a part: of 10000 bytes with 4096 taken, 5904 remain for the next round.
// MSG_NOSIGNAL turns a vanished client into an error instead of a SIGPIPE that would end the test
// program; the rest is then dropped.
void send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Probes with a real connect, which succeeds once something listens on the port; the connection is
// closed again at once.
bool accepts(unsigned port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Binding to port 0 makes the kernel pick a free port, which getsockname() reads back. The port is
// released before returning, so another process can take it first; the caller therefore has to be
// ready to try again.
unsigned free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Starts a program without waiting for it: the caller gets the child's pid, or -1 when fork()
// fails, and must reap it with waitpid(). A program that cannot be executed shows up as exit
// status 127.
pid_t run(const std::vector<std::string>& argv, bool quiet) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (quiet) {
            int null_fd = ::open("/dev/null", O_RDWR);
            ::dup2(null_fd, 0);
            ::dup2(null_fd, 1);
            ::dup2(null_fd, 2);
        }
        // These pointers refer to the strings in argv, which outlive the call to execvp(); the
        // list must end in a null pointer.
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace

std::optional<std::string> Request::header(std::string_view name) const {
    std::string wanted = vb::ascii_lower(name);
    for (const auto& [n, v] : headers)
        if (vb::ascii_lower(n) == wanted) return v;
    return std::nullopt;
}

// Binds to port 0 and reads back the port the kernel chose, so tests running side by side do not
// collide. The thread starts last because serve() uses the listening socket and the stop pipe from
// its first step.
TestServer::TestServer(Handler handler) : handler_(std::move(handler)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_fd_, 16);
    socklen_t n = sizeof a;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    ::pipe2(stop_pipe_, O_CLOEXEC);
    thread_ = std::thread([this] { serve(); });
}

// Closing the write end makes the read end report a hang-up to all pollers at once, with no byte
// for one of them to consume. The accepting thread is joined first, since it adds to connections_;
// the descriptors are closed when no thread uses them any more.
TestServer::~TestServer() {
    ::close(stop_pipe_[1]);  // every waiting thread wakes up
    if (thread_.joinable()) thread_.join();
    for (auto& t : connections_)
        if (t.joinable()) t.join();
    ::close(stop_pipe_[0]);
    ::close(listen_fd_);
}

std::string TestServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<Request> TestServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void TestServer::serve() {
    for (;;) {
        pollfd p[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop pipe is looked at before accepting, so a client that arrives during shutdown
        // gets no new thread.
        if (p[1].revents) return;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        connections_.emplace_back([this, fd] { answer(fd); });
    }
}

// Collects bytes until head and announced body are complete, then records the request and answers
// it. A client that hangs up earlier, or a stopping server, ends the connection without a record.
void TestServer::answer(int fd) {
    std::string data;
    Request req;
    std::size_t head_end = std::string::npos;
    std::size_t want = 0;
    char buf[8192];
    for (;;) {
        // With the blank line found at 50 and a Content-Length of 10, the request is complete at
        // 50 + 4 + 10 = 64 bytes.
        if (head_end != std::string::npos && data.size() >= head_end + 4 + want) break;
        pollfd p[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) <= 0 || p[1].revents) {
            ::close(fd);
            return;
        }
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            ::close(fd);
            return;
        }
        data.append(buf, static_cast<std::size_t>(n));
        // Searches everything received so far, so a blank line split over two reads is still
        // found. Once head_end is set, the head is not parsed again.
        if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
            std::string head = data.substr(0, head_end);
            std::size_t line_end = head.find("\r\n");
            std::string first = head.substr(0, line_end);
            // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the method "GET" and
            // the target "/a".
            auto sp1 = first.find(' '), sp2 = first.rfind(' ');
            req.method = first.substr(0, sp1);
            req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
            std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
            while (pos < head.size()) {
                // The head was cut before its final CR LF, so the last header line has no end mark
                // and runs to the end of the string.
                std::size_t e = head.find("\r\n", pos);
                std::string line = head.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
                pos = e == std::string::npos ? head.size() : e + 2;
                auto colon = line.find(':');
                if (colon == std::string::npos) continue;
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.erase(0, 1);
                req.headers.emplace_back(line.substr(0, colon), value);
            }
            // Without this header want stays 0 and the body is taken as empty.
            if (auto len = req.header("Content-Length")) want = std::strtoul(len->c_str(), nullptr, 10);
        }
    }
    req.body = data.substr(head_end + 4, want);
    {
        // Recorded before the handler runs, so a test that has its answer also finds the request
        // in requests(). The lock ends before the handler is called, and handlers of several
        // connections may therefore run at the same time.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(req);
    }
    Response r = handler_(req);
    if (r.silent) {
        // Nothing is written to the stop pipe, so this wait ends when the destructor closes its
        // other end.
        pollfd p{stop_pipe_[0], POLLIN, 0};
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(fd);
        return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
    for (const auto& [n, v] : r.headers) out += n + ": " + v + "\r\n";
    // The length is computed here, so a handler need not put it among its headers.
    out += "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n" + r.body;
    send_all(fd, out);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

SelfSignedHttpsServer::SelfSignedHttpsServer(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::string key = (folder / "key.pem").string(), cert = (folder / "cert.pem").string();
    pid_t make = run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                      "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                     true);
    int status = 0;
    if (make <= 0 || ::waitpid(make, &status, 0) != make || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return;
    // Up to five tries, each with a fresh port, because the port may be taken between free_port()
    // and the start of the server.
    for (int attempt = 0; attempt < 5 && pid_ == 0; ++attempt) {
        unsigned port = free_port();
        pid_t pid = run({"openssl", "s_server", "-quiet", "-www", "-accept", std::to_string(port), "-cert", cert,
                         "-key", key},
                        true);
        if (pid <= 0) return;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool up = false;
        while (!up && std::chrono::steady_clock::now() < deadline) {
            // With WNOHANG the result is 0 while the child still runs, and its pid once it has
            // exited.
            if (::waitpid(pid, &status, WNOHANG) == pid) break;  // the port was taken meanwhile
            up = accepts(port);
            if (!up) ::usleep(20000);
        }
        if (up) {
            pid_ = pid;
            port_ = port;
        } else {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, &status, 0);
        }
    }
}

SelfSignedHttpsServer::~SelfSignedHttpsServer() {
    // The guard matters: kill() with pid 0 would signal the whole process group, the test program
    // included. Waiting afterwards reaps the child.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string SelfSignedHttpsServer::url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace net::testing
