#pragma once
// The ways a test loses the program's link to the shared private server for its next write:
// the server stopped (and started again while the person is asked), or the link cut by the
// relay before its COMMIT reaches the server or after it did.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/retransmissor_testing.h"
#include "platform/data/private_server_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {

// A private server (the shared one unless named) started again where it is stopped, and ready
// within a minute.
inline void ReligarServidor(ado::testing::PrivateServer& s = ado::testing::PrivateServer::shared()) {
    if (s.server().running()) return;
    s.server().Start();
    ASSERT_TRUE(s.server().WaitUntilReady(std::chrono::seconds(60)));
}

// Nenhuma: the write left alone (what the others are compared with). RedeFora: the network to
// the server down (the relay closes every link and refuses new ones) until the question.
enum class Queda { Nenhuma, ServidorParado, AntesDoCommit, DepoisDoCommit, RedeFora };

inline constexpr Queda Quedas[] = {Queda::ServidorParado, Queda::AntesDoCommit, Queda::DepoisDoCommit};

inline const char* nome(Queda q) {
    switch (q) {
    case Queda::Nenhuma: return "sem queda";
    case Queda::ServidorParado: return "servidor parado";
    case Queda::AntesDoCommit: return "cortada antes do COMMIT";
    case Queda::DepoisDoCommit: return "resposta do COMMIT perdida";
    case Queda::RedeFora: return "rede fora";
    }
    return "";
}

// The ways a write's link goes that a test of whole-or-nothing takes in turn: those of every
// save, and the server killed as the COMMIT is on its way (it never gets it).
enum class Perda { ServidorParado, AntesDoCommit, DepoisDoCommit, ServidorMorto };
inline constexpr Perda Perdas[] = {Perda::ServidorParado, Perda::AntesDoCommit, Perda::DepoisDoCommit,
                                   Perda::ServidorMorto};

inline const char* nome(Perda p) {
    switch (p) {
    case Perda::ServidorParado: return "servidor parado";
    case Perda::AntesDoCommit: return "cortada antes do COMMIT";
    case Perda::DepoisDoCommit: return "resposta do COMMIT perdida";
    case Perda::ServidorMorto: return "servidor morto no COMMIT";
    }
    return "";
}

class QuedaArmada {
public:
    explicit QuedaArmada(Retransmissor& relay) : relay_(relay) {}
    // The next write's link lost as `q` says.
    void armar(Queda q) {
        switch (q) {
        case Queda::Nenhuma: break;
        case Queda::ServidorParado:
            ado::testing::PrivateServer::shared().server().Stop();
            parado_ = true;
            break;
        case Queda::AntesDoCommit: relay_.corte = Corte::AntesDoCommit; break;
        case Queda::DepoisDoCommit: relay_.corte = Corte::DepoisDoCommit; break;
        case Queda::RedeFora: relay_.derrubar(); break;
        }
    }
    // From the lost link's question: the server stopped by armar started again, the network
    // back.
    void na_pergunta() {
        relay_.fora = false;
        if (!parado_) return;
        parado_ = false;
        religar();
    }
    // The server running again (a test's end).
    static void religar() { ReligarServidor(); }

private:
    Retransmissor& relay_;
    bool parado_ = false;
};

// A test on the shared private server reached through a relay, whose next write loses its link
// as armar() says. The lost link's question is counted in `perguntas_` and answered
// `resposta_`, after the server stopped by armar is started again and `ao_perguntar_` (where
// set) has run once; every other box is answered by outra_caixa (Ok). Every box is recorded in
// `mensagens_`. `Base` is a ProgramaTest.
template <class Base>
class LigacaoPerdidaTest : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        relay_.matar = [] { ado::testing::PrivateServer::shared().server().Kill(); };
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            this->mensagens_.push_back(r);
            if (r.prompt.find("perdeu a conexão") == std::string::npos) return outra_caixa(r);
            ++perguntas_;
            queda_.na_pergunta();
            // E.g. another PC acting on the books while the question is read.
            if (ao_perguntar_) std::exchange(ao_perguntar_, nullptr)();
            return resposta_;
        });
    }
    void TearDown() override {
        relay_.corte = Corte::Nenhum;
        QuedaArmada::religar();
        ReconectarDb = nullptr;
        Base::TearDown();
    }
    virtual int outra_caixa(const vb::MsgBoxRequest&) { return vb::vbOK; }
    static void religar() { QuedaArmada::religar(); }
    // The program's own connection, made from Config.ini as at its start, to the database
    // `base` through the relay.
    void ligar(const std::string& base) {
        this->escrever_config(base, {}, relay_.porta());
        ASSERT_TRUE(ConectarDb(false));
    }
    // The next write's link lost as `q` says; the questions counted from naught.
    void armar(Queda q) {
        perguntas_ = 0;
        queda_.armar(q);
    }

    // The next write's link lost as `p` says; the server killed at the COMMIT is started again
    // while the person reads the question.
    void perder(Perda p) {
        switch (p) {
        case Perda::ServidorParado: armar(Queda::ServidorParado); break;
        case Perda::AntesDoCommit: armar(Queda::AntesDoCommit); break;
        case Perda::DepoisDoCommit: armar(Queda::DepoisDoCommit); break;
        case Perda::ServidorMorto:
            armar(Queda::Nenhuma);
            relay_.corte = Corte::ServidorMorto;
            ao_perguntar_ = [] { ReligarServidor(); };
            break;
        }
    }

    Retransmissor relay_{ado::testing::PrivateServer::shared().port()};
    QuedaArmada queda_{relay_};
    int perguntas_ = 0;
    int resposta_ = vb::vbYes;
    std::function<void()> ao_perguntar_;
};

}  // namespace fintaro::testing
