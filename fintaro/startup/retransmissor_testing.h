#pragma once
// A TCP relay on 127.0.0.1 between the program and a test's database server, which can cut a
// link where a real network would: before a COMMIT reaches the server (which then keeps the
// link and its transaction, as after a cable pulled on the program's side) or after it did
// (the server commits; its answer is lost).

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace fintaro::testing {

// Where the relay cuts the next link that sends a COMMIT.
enum class Corte {
    Nenhum,
    AntesDoCommit,   // the program's side only: the server keeps the link and its transaction
    DepoisDoCommit,  // the COMMIT reaches the server, its answer never the program
    ServidorMorto,   // the server killed (`matar`) as the COMMIT is on its way: it never gets it
};

class Retransmissor {
public:
    // Listens on a free port of 127.0.0.1 (or of the IPv4 address `escuta`: another host's, as
    // a network namespace of the test's has it) and relays each link to `destino` of 127.0.0.1.
    explicit Retransmissor(unsigned destino, const char* escuta = "127.0.0.1");
    ~Retransmissor();
    Retransmissor(const Retransmissor&) = delete;
    Retransmissor& operator=(const Retransmissor&) = delete;
    unsigned porta() const { return porta_; }
    std::atomic<Corte> corte{Corte::Nenhum};
    std::atomic<int> cortes{0};  // links cut so far
    // What kills the server for Corte::ServidorMorto, run on the relay's thread while the
    // program waits for its COMMIT's answer.
    std::function<void()> matar;
    // The network between the two down: every link closed at once and new ones refused, until
    // it is set back.
    std::atomic<bool> fora{false};
    // Sets `fora` and returns once every link is closed.
    void derrubar();
    // A frozen link: nothing passes either way (the links stay open), until it is set back.
    std::atomic<bool> congelado{false};

private:
    void aceitar();
    void passar(int cliente, int servidor);
    unsigned destino_;
    int escuta_ = -1;
    unsigned porta_ = 0;
    std::atomic<bool> fim_{false};
    std::atomic<int> ativas_{0};  // links being relayed now
    std::thread aceitar_;
    std::vector<std::thread> ligacoes_;
    std::vector<int> manter_;
};

}  // namespace fintaro::testing
