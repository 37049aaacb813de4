// On a server of another host the program gives up on a link that answers nothing for the remote
// limit; the work that legitimately keeps the server busy for longer (a backup, the tables'
// optimisation, a restore on large books, or on books another computer holds a moment) is no
// frozen link: it is waited for while the server is at it. A link that freezes meanwhile is
// still told, in the operation's own words, and changes nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/espera_testing.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/queda_testing.h"
#include "pelisk2012/foundation/qj_mysql.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"

namespace fintaro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class EsperasLongas : public LigacaoPerdidaTest<ManutencaoTest> {
protected:
    void SetUp() override {
        LigacaoPerdidaTest::SetUp();
        cs_ = abrir_base("fintaro_esperas");
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
        ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA) VALUES (1, 1)");
        ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_HISTORICO) "
                           "VALUES (LAST_INSERT_ID(), '2026-03-05', 10, 'Conta')");
        ict_ = arquivo_de_backup("esperas");
        // Through the relay, as to a server of another host, whose limit is a second here.
        LimiteRespostaRemota = limite_;
        ligar("fintaro_esperas");
        ASSERT_EQ(ConexaoDb->CommandTimeout, limite_);
    }
    void TearDown() override {
        relay_.congelado = false;
        LimiteRespostaRemota = 10;
        LigacaoPerdidaTest::TearDown();
    }
    int outra_caixa(const vb::MsgBoxRequest& r) override {
        return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
    }
    int limite_ = 1;
    std::string cs_;
    fs::path ict_;
};

// Work waited for: a limit of a few seconds, so that the look at what the server is doing has
// time to answer on a loaded machine (a second was not always enough under the whole suite).
class EsperasLongasDeTrabalho : public EsperasLongas {
protected:
    EsperasLongasDeTrabalho() { limite_ = 4; }
};

TEST_F(EsperasLongasDeTrabalho, WorkTheServerTakesLongOverIsWaitedFor) {
    struct Caso {
        const char* nome;
        std::function<::testing::AssertionResult()> fazer;
    };
    const Caso casos[] = {
        {"a cópia de segurança", [&] { return DespejarBase(pasta_ / "copia.sql"); }},
        {"a otimização das tabelas",
         [&] {
             vb::Ref<pelisk::QJ_MYSQL> q(new pelisk::QJ_MYSQL());
             if (q->OptimizeTables(*ConexaoDb)) return ::testing::AssertionSuccess();
             return ::testing::AssertionFailure() << q->ErrDescription();
         }},
        {"a restauração",
         [&] {
             bool restaurada = false;
             restaurar(ict_, restaurada);
             if (restaurada) return ::testing::AssertionSuccess();
             auto falha = ::testing::AssertionFailure() << "not restored";
             for (const auto& m : mensagens_) falha << "; " << m.prompt;
             return falha;
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        mensagens_.clear();
        perguntas_ = 0;
        bool esperou = false;
        {
            // Twice the limit on the books' entries.
            TabelaTravada trava(cs_, "tbl_financeiro", 8000ms);
            EXPECT_TRUE(c.fazer());
            esperou = trava.esperou;
        }
        EXPECT_TRUE(esperou);
        EXPECT_EQ(perguntas_, 0);
        for (const auto& m : mensagens_) EXPECT_EQ(m.prompt.find("perdeu a conexão"), std::string::npos) << m.prompt;
        FecharTodos();
    }
}

// The link frozen while the backup waits on the server: the backup ends saying it lost the
// link, while the network is still frozen (it thaws after a minute, when the backup would go on).
// Its reads wait quietly, as the backup's screen runs it: the backup tells the loss itself.
TEST_F(EsperasLongas, ALinkThatFreezesMeanwhileIsStillTold) {
    LeituraSilenciosa silencio;
    std::atomic<bool> acabou{false}, degelou{false};
    std::thread degelo([&] {
        for (int i = 0; i < 600 && !acabou; ++i) std::this_thread::sleep_for(100ms);
        if (acabou) return;
        degelou = true;
        relay_.congelado = false;
    });
    ::testing::AssertionResult feita = ::testing::AssertionSuccess();
    bool esperou = false;
    {
        TabelaTravada trava(cs_, "tbl_financeiro", 1500ms, [this] { relay_.congelado = true; });
        feita = DespejarBase(pasta_ / "copia.sql");
        esperou = trava.esperou;
    }
    acabou = true;
    degelo.join();
    EXPECT_TRUE(esperou);
    EXPECT_FALSE(feita);
    EXPECT_NE(std::string(feita.message()).find("Lost connection"), std::string::npos) << feita.message();
    EXPECT_FALSE(degelou);
    EXPECT_EQ(perguntas_, 0);
}

}  // namespace
}  // namespace fintaro::testing
