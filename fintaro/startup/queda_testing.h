#pragma once
// The ways a test loses the program's link to the shared private server for its next write:
// the server stopped (and started again while the person is asked), or the link cut by the
// relay before its COMMIT reaches the server or after it did.

#include <gtest/gtest.h>

#include <chrono>

#include "fintaro/startup/retransmissor_testing.h"
#include "platform/data/private_server_testing.h"

namespace fintaro::testing {

enum class Queda { ServidorParado, AntesDoCommit, DepoisDoCommit };

inline constexpr Queda Quedas[] = {Queda::ServidorParado, Queda::AntesDoCommit, Queda::DepoisDoCommit};

inline const char* nome(Queda q) {
    switch (q) {
    case Queda::ServidorParado: return "servidor parado";
    case Queda::AntesDoCommit: return "cortada antes do COMMIT";
    case Queda::DepoisDoCommit: return "resposta do COMMIT perdida";
    }
    return "";
}

class QuedaArmada {
public:
    explicit QuedaArmada(Retransmissor& relay) : relay_(relay) {}
    // The next write's link lost as `q` says.
    void armar(Queda q) {
        switch (q) {
        case Queda::ServidorParado:
            ado::testing::PrivateServer::shared().server().Stop();
            parado_ = true;
            break;
        case Queda::AntesDoCommit: relay_.corte = Corte::AntesDoCommit; break;
        case Queda::DepoisDoCommit: relay_.corte = Corte::DepoisDoCommit; break;
        }
    }
    // From the lost link's question: the server stopped by armar started again.
    void na_pergunta() {
        if (!parado_) return;
        parado_ = false;
        religar();
    }
    // The server running again (a test's end).
    static void religar() {
        auto& s = ado::testing::PrivateServer::shared().server();
        if (s.running()) return;
        s.Start();
        ASSERT_TRUE(s.WaitUntilReady(std::chrono::seconds(60)));
    }

private:
    Retransmissor& relay_;
    bool parado_ = false;
};

}  // namespace fintaro::testing
