/*
 * Relays TCP links between the program and a test's server, and breaks them on demand. One thread
 * accepts links and opens the matching one to the server; each pair then gets a thread of its own
 * that copies bytes both ways until an end closes, a cut fires or the relay is told to stop. Tests
 * steer these threads through the atomic members, which the loops look at between waits of at most
 * 100 ms.
 */
#include "fintaro/startup/retransmissor_testing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string_view>
#include <thread>

namespace fintaro::testing {

Retransmissor::Retransmissor(unsigned destino, const char* escuta) : destino_(destino) {
    escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int um = 1;
    ::setsockopt(escuta_, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, escuta, &a.sin_addr);
    ::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The port was left 0 for the system to choose, so the number it gave is read back here.
    socklen_t n = sizeof a;
    ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n);
    porta_ = ntohs(a.sin_port);
    ::listen(escuta_, 8);
    aceitar_ = std::thread([this] { aceitar(); });
}

Retransmissor::~Retransmissor() {
    // The order matters: the flag stops the loops and the shutdown wakes the accepting thread.
    // That one is joined first, since it adds to ligacoes_, and the links next, since they add to
    // manter_; only then can both lists be walked.
    fim_ = true;
    ::shutdown(escuta_, SHUT_RDWR);
    aceitar_.join();
    for (auto& t : ligacoes_) t.join();
    ::close(escuta_);
    for (int fd : manter_) ::close(fd);
}

void Retransmissor::aceitar() {
    for (;;) {
        pollfd p{escuta_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            if (fim_) return;
            continue;
        }
        int cliente = ::accept(escuta_, nullptr, nullptr);
        if (cliente < 0) return;
        // With the network down a caller is still accepted, then closed at once, before any link
        // to the server is made.
        if (fora) {
            ::close(cliente);
            continue;
        }
        int servidor = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(destino_));
        if (::connect(servidor, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(cliente);
            ::close(servidor);
            continue;
        }
        // Each piece goes on at once, as the two ends' own sockets send it: with Nagle's wait,
        // a piece written while the one before was unacknowledged stayed until the reader's
        // delayed acknowledgement (40 ms on the loopback), a pause in nearly every statement.
        int um = 1;
        ::setsockopt(cliente, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
        ::setsockopt(servidor, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
        // Counted before the thread starts and discounted after passar has closed its sockets, so
        // derrubar does not miss a link whose thread has yet to run.
        ++ativas_;
        ligacoes_.emplace_back([this, cliente, servidor] {
            passar(cliente, servidor);
            --ativas_;
        });
    }
}

void Retransmissor::derrubar() {
    fora = true;
    // Waits in steps of 10 ms, 500 at most: about five seconds, after which it returns even if a
    // link remains.
    for (int i = 0; i < 500 && ativas_ > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void Retransmissor::passar(int cliente, int servidor) {
    std::vector<char> buf(1 << 16);
    bool manter_servidor = false;
    while (!fim_ && !fora) {
        // Unread bytes wait in the sockets while frozen; fim_ and fora are still looked at every
        // 20 ms, so a frozen link can be ended.
        if (congelado) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        pollfd p[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
        if (::poll(p, 2, 100) <= 0) continue;
        if (p[0].revents) {
            ssize_t n = ::read(cliente, buf.data(), buf.size());
            if (n <= 0) break;
            const std::string_view dados(buf.data(), static_cast<std::size_t>(n));
            const Corte c = corte.load();
            // The literal is in two pieces because C is a hexadecimal digit and would otherwise be
            // read as part of the \x03 escape.
            if (c != Corte::Nenhum && dados.find("\x03" "COMMIT") != std::string_view::npos) {
                // Disarmed before the cut is carried out: one arming cuts one link, and the COMMIT
                // of a later link passes.
                corte = Corte::Nenhum;
                ++cortes;
                if (c == Corte::ServidorMorto) {
                    // Its transaction dies with it; the link with the program goes too.
                    if (matar) matar();
                } else if (c == Corte::DepoisDoCommit) {
                    (void)!::write(servidor, buf.data(), static_cast<std::size_t>(n));
                    // The server has it; the answer is dropped with the link.
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                } else {
                    manter_servidor = true;
                }
                break;
            }
            if (::write(servidor, buf.data(), static_cast<std::size_t>(n)) != n) break;
        }
        if (p[1].revents) {
            ssize_t n = ::read(servidor, buf.data(), buf.size());
            if (n <= 0) break;
            if (::write(cliente, buf.data(), static_cast<std::size_t>(n)) != n) break;
        }
    }
    ::close(cliente);
    // A link the server still believes in: it stays open until the relay ends.
    if (manter_servidor)
        manter_.push_back(servidor);
    else
        ::close(servidor);
}

}  // namespace fintaro::testing
