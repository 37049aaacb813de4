// The lost link's road as one value: a save gives its key whether it ran through, was made again
// or was found committed (the key then read from its mark); a refusal of the server comes back
// with its reason, raised again whole when asked; the person's "Não" comes back as given up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/desfecho.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/linha_lida.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/queda_testing.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/data/ado_error.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"

namespace fintaro::testing {
namespace {

class DesfechoDaGravacao : public LigacaoPerdidaTest<ProgramaTest> {
protected:
    void SetUp() override {
        LigacaoPerdidaTest::SetUp();
        abrir_base("fintaro_desfecho");
        ConexaoDb->Execute("CREATE TABLE t (k BIGINT AUTO_INCREMENT PRIMARY KEY, nome VARCHAR(20) UNIQUE)");
        ligar("fintaro_desfecho");
    }
    // The save of a row named `nome`: its key.
    Desfecho<std::int64_t> salvar(const std::string& nome) {
        return GravarComReconexao<std::int64_t>("FTeste", "SalvarTbl", [&]() -> std::int64_t {
            TransacaoDb tx;
            ConexaoDb->Execute("INSERT INTO t (nome) VALUES ('" + nome + "')");
            const std::int64_t k = ConexaoDb->Execute("SELECT LAST_INSERT_ID()")->Fields(0).Value().to_int32();
            MarcarResultado(k);
            tx.confirmar();
            return k;
        });
    }
    std::string um(const std::string& sql) {
        ado::Connection c;
        c.Open(ado::testing::PrivateServer::shared().connection_string("fintaro_desfecho"));
        return c.Execute(sql)->Fields(0).Value().to_string();
    }
};

TEST_F(DesfechoDaGravacao, TheKeyComesBackHoweverTheLinkWasLost) {
    int n = 0;
    for (Queda q : {Queda::Nenhuma, Queda::ServidorParado, Queda::AntesDoCommit, Queda::DepoisDoCommit}) {
        SCOPED_TRACE(nome(q));
        armar(q);
        const std::string linha = "linha" + std::to_string(++n);
        auto d = salvar(linha);
        ASSERT_TRUE(d) << d.motivo().description();
        EXPECT_EQ(std::to_string(*d), um("SELECT k FROM t WHERE nome = '" + linha + "'"));
        EXPECT_EQ(um("SELECT COUNT(*) FROM t WHERE nome = '" + linha + "'"), "1");
        EXPECT_EQ(perguntas_, q == Queda::Nenhuma ? 0 : 1);
    }
}

TEST_F(DesfechoDaGravacao, ARefusalKeepsItsReasonAndTheNoIsGivenUp) {
    ASSERT_TRUE(salvar("repetida"));
    auto d = salvar("repetida");
    ASSERT_FALSE(d);
    EXPECT_TRUE(d.foi_recusado());
    EXPECT_EQ(ado::native_error_of(d.motivo()), 1062);
    try {
        d.exigir();
        ADD_FAILURE() << "raised nothing";
    } catch (const ado::DatabaseError& e) {
        EXPECT_EQ(e.native_error(), 1062);
    }
    resposta_ = vb::vbNo;
    armar(Queda::RedeFora);
    auto nao = salvar("nunca");
    EXPECT_TRUE(nao.foi_desistido());
    EXPECT_EQ(finais_, 1);
    FinalizarSemPerguntar.clear();
    relay_.fora = false;
    EXPECT_EQ(um("SELECT COUNT(*) FROM t WHERE nome = 'nunca'"), "0");
}

// A link that freezes (nothing passes either way) during a save is told with the question once the
// remote limit has passed, not when the network thaws a minute later; tried again, the save is
// stored once.
TEST_F(DesfechoDaGravacao, AFrozenLinkIsAskedAboutBeforeItThawsAndTheSaveIsStoredOnce) {
    LimiteRespostaRemota = 2;
    ligar("fintaro_desfecho");
    ASSERT_EQ(ConexaoDb->CommandTimeout, 2);
    std::atomic<bool> perguntou{false}, degelou{false};
    std::thread degelo([&] {
        for (int i = 0; i < 600 && !perguntou; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (perguntou) return;
        degelou = true;
        relay_.congelado = false;
    });
    ao_perguntar_ = [&] {
        perguntou = true;
        relay_.congelado = false;
    };
    relay_.congelado = true;
    auto d = salvar("congelada");
    perguntou = true;
    degelo.join();
    LimiteRespostaRemota = 10;
    ASSERT_TRUE(d) << d.motivo().description();
    EXPECT_FALSE(degelou);
    EXPECT_EQ(perguntas_, 1);
    EXPECT_EQ(um("SELECT COUNT(*) FROM t WHERE nome = 'congelada'"), "1");
}

}  // namespace
}  // namespace fintaro::testing
