// The undo of a card statement's import struck while it is inside its transaction: the server
// killed, or the link cut, once the undo has deleted the purchase it made and is putting back
// the amount it set right, or once everything but the batch's own row is done. The books are
// then found whole - the import still there to the cent or undone to the cent, never an
// invoice half undone - and the person is asked in Portuguese; "Sim" finishes the undo once the
// server is back, "Não" leaves the import as it was, and an undo asked again then finishes it.
// Every figure is read back by SQL: the rows' amounts, each invoice's lines, the balances.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/cartoes/importacao_cartao.h"
#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/importacao_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/queda_testing.h"
#include "pelisk2012/lists/USComboBox.h"
#include "platform/data/connection.h"
#include "platform/vb/msgbox.h"

namespace fintaro::cartoes {
namespace {

using namespace testing;
using fintaro::testing::ctl;

constexpr const char* Base = "fintaro_entries";

// Where the undo is held: the server's own trigger, armed by a named lock the test holds.
enum class Onde { AoRestaurarOValor, AntesDoFim };
// How it is struck while held.
enum class Golpe { ServidorMorto, LigacaoCortada };

struct Caso {
    const char* nome;
    Onde onde;
    Golpe golpe;
    int resposta;  // to "perdeu a conexão"
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

const Caso Casos[] = {
    {"ServidorMortoAoRestaurarSim", Onde::AoRestaurarOValor, Golpe::ServidorMorto, vb::vbYes},
    {"LigacaoCortadaAntesDoFimSim", Onde::AntesDoFim, Golpe::LigacaoCortada, vb::vbYes},
    {"LigacaoCortadaAoRestaurarNao", Onde::AoRestaurarOValor, Golpe::LigacaoCortada, vb::vbNo},
    {"ServidorMortoAntesDoFimNao", Onde::AntesDoFim, Golpe::ServidorMorto, vb::vbNo},
};

extrato::Extrato cartao(const std::string& linhas) {
    const auto r = extrato::ler("date,title,amount\n" + linhas);
    EXPECT_FALSE(r.erro) << r.erro->motivo;
    return r.extratos.at(0);
}

class DesfazerComQueda : public fintaro::testing::LigacaoPerdidaTest<CartaoTest>,
                         public ::testing::WithParamInterface<Caso> {
protected:
    void SetUp() override {
        LigacaoPerdidaTest::SetUp();
        InstalarCartoesNaImportacao();
        ligar(Base);
    }
    void TearDown() override {
        soltar();
        religar();
        ado::testing::PrivateServer::shared().admin(std::string("DROP TRIGGER IF EXISTS ") + Base + ".trg_teste_parada");
        FImportarExtrato::EscolherLoteHook = nullptr;
        if (auto* f = FImportarExtrato::Instancia(); f && f->Carregado()) f->Unload();
        vb::set_clock_for_testing(nullptr);
        SoltarGanchos();
        LigacaoPerdidaTest::TearDown();
    }
    int outra_caixa(const vb::MsgBoxRequest& r) override {
        return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
    }

    std::int64_t importar(const extrato::Extrato& e) {
        importacao::Revisao r = importacao::revisar(*ConexaoDb, Cartao, e);
        r.arquivo = "fatura.csv";
        return importacao::salvar(*ConexaoDb, r);
    }
    // The rows the undo writes, without the invoices' lines the program places from them.
    std::string livros() {
        std::string s;
        for (const char* q :
             {"SELECT * FROM tbl_financeiro ORDER BY C_CODFIN", "SELECT * FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP",
              "SELECT * FROM tbl_cartoes_compras ORDER BY C_CODFIN_COMP",
              "SELECT C_CODCHAVE, HEX(C_CHAVE), C_CODLOTE, C_ACAO, C_DATA, C_CODFIN, C_CODFIN_COMP, C_CRIADO, "
              "C_CODCON_CRIADO, C_DATA_ANTES, C_VALOR_ANTES, C_ESTADO FROM tbl_importacao_chaves ORDER BY C_CODCHAVE",
              "SELECT C_CODLOTE, C_CODCTA, C_LINHAS FROM tbl_importacao_lotes ORDER BY C_CODLOTE",
              "SELECT * FROM tbl_contatos ORDER BY C_CODCON"})
            for (const auto& l : linhas(q)) {
                for (const auto& v : l) s += v + "|";
                s += "\n";
            }
        return s;
    }
    // February's, March's and April's invoices as the program reads them, and the sums of their
    // lines in the tables after that read: "100.02/100.02 ...".
    std::string faturas() {
        std::string s;
        for (int m = 2; m <= 4; ++m) {
            const auto f = FaturaDoMes(Cartao, {2027, m}, dia(2027, 3, 3));
            const auto soma = linhas("SELECT CAST(IFNULL(SUM(l.C_VALOR), 0) AS CHAR) FROM tbl_cartoes_linhas l JOIN tbl_cartoes_faturas f ON "
                                     "f.C_CODFAT = l.C_CODFAT WHERE f.C_CODCTA = " +
                                     std::to_string(Cartao) + " AND f.C_ANO = 2027 AND f.C_MES = " + std::to_string(m));
            s += (f ? texto(f->lancamentos) : std::string("-")) + "/" + soma[0][0] + " ";
        }
        return s;
    }
    // The card's kept balance, and whether every account's kept balance is its full sum.
    std::string saldo() {
        return linhas("SELECT CAST(C_SALDO AS CHAR) FROM tbl_saldos_contas WHERE C_CODCTA = " + std::to_string(Cartao))[0][0];
    }
    bool saldos_exatos() { return importacao::testing::saldos(*ConexaoDb) == importacao::testing::completos(*ConexaoDb); }
    std::string valor(const char* historico) {
        const auto l = linhas(std::string("SELECT CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp WHERE C_HISTORICO = '") + historico + "'");
        return l.empty() ? "-" : l[0][0];
    }

    // The next undo held inside its transaction where `onde` says, until soltar(): a trigger
    // waits for a named lock this side link holds while it holds a second one, the arming.
    void prender(Onde onde) {
        lado_.Open(ado::testing::PrivateServer::shared().connection_string(Base));
        lado_.Execute("DO GET_LOCK('teste_parada_armada', 0), GET_LOCK('teste_parada', 0)");
        const std::string evento =
            onde == Onde::AoRestaurarOValor ? "BEFORE UPDATE ON tbl_financeiro_comp" : "BEFORE DELETE ON tbl_importacao_lotes";
        ado::testing::PrivateServer::shared().admin(
            std::string("CREATE TRIGGER ") + Base + ".trg_teste_parada " + evento +
            " FOR EACH ROW BEGIN IF IS_USED_LOCK('teste_parada_armada') IS NOT NULL AND IS_USED_LOCK('teste_parada_armada') "
            "<> CONNECTION_ID() THEN SET @parada = GET_LOCK('teste_parada', 600); END IF; END");
    }
    void soltar() {
        if (lado_.State() == ado::adStateOpen) {
            try {
                lado_.Execute("DO RELEASE_LOCK('teste_parada_armada'), RELEASE_LOCK('teste_parada')");
            } catch (const vb::Error&) {
            }
            try {
                lado_.Close();
            } catch (const vb::Error&) {
            }
        }
    }
    // Strikes as `golpe` says once a statement waits in the trigger.
    std::thread golpear(Golpe golpe) {
        return std::thread([this, golpe] {
            ado::Connection olho;
            olho.Open(ado::testing::PrivateServer::shared().connection_string(Base));
            for (int i = 0; i < 3000; ++i) {
                auto rs = olho.Execute("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = 'User lock'");
                if (rs->Fields(0).Value().to_int32() > 0) {
                    preso_ = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            olho.Close();
            if (!preso_) return;
            if (golpe == Golpe::ServidorMorto) ado::testing::PrivateServer::shared().server().Kill();
            else relay_.derrubar();
        });
    }
    // The undo of batch `lote` as the person asks for it in the import's screen.
    void desfazer_pela_tela(std::int64_t lote) {
        FImportarExtrato& f = FImportarExtrato::Obter();
        f.Show();
        setItemIndexByData(ctl<pelisk::USComboBox>(f, "txtConta"), Cartao);
        FImportarExtrato::EscolherLoteHook = [lote](const std::vector<importacao::Lote>&) { return lote; };
        f.USBtn_Click(2);
        f.Unload();
    }

    ado::Connection lado_;
    std::atomic<bool> preso_{false};
};

TEST_P(DesfazerComQueda, TheBooksAreWholeAndASecondUndoFinishesIt) {
    const Caso caso = GetParam();
    vb::Date hoje = vb::DateSerial(2027, 2, 2);
    vb::set_clock_for_testing(&hoje);
    comprar(dia(2027, 2, 12), "Mercado", "250.00", CatMercado);
    // February's statement makes the purchase in three from its first (100,02 each).
    ASSERT_GT(importar(cartao("2027-01-20,Loja Verde - Parcela 1/3,100.02\n")), 0);
    hoje = vb::DateSerial(2027, 3, 3);
    vb::set_clock_for_testing(&hoje);
    const std::string antes = livros();
    const std::string faturas_antes = faturas();
    // By hand: February holds 1/3 of 300,06; March 2/3 and the market; April 3/3.
    EXPECT_EQ(faturas_antes, "100.02/100.02 350.02/350.02 100.02/100.02 ");
    EXPECT_EQ(valor("Loja Verde"), "300.06");
    EXPECT_EQ(saldo(), "-550.06");
    EXPECT_TRUE(saldos_exatos());

    // March's: its 2/3 sets the purchase right (300,02, the cents on the first), a new fuel line,
    // the typed market matched.
    const std::int64_t marco = importar(cartao(
        "2027-01-20,Loja Verde - Parcela 2/3,100.00\n2027-02-10,Posto,60.00\n2027-02-12,Mercado,250.00\n"));
    ASSERT_GT(marco, 0);
    EXPECT_EQ(linhas("SELECT CAST(C_VALOR_ANTES AS CHAR) FROM tbl_importacao_chaves WHERE C_CODLOTE = " + std::to_string(marco) +
                     " AND C_VALOR_ANTES IS NOT NULL"),
              (std::vector<std::vector<std::string>>{{"300.06"}}));
    const std::string importado = livros();
    const std::string faturas_importado = faturas();
    EXPECT_EQ(faturas_importado, "100.02/100.02 410.00/410.00 100.00/100.00 ");
    EXPECT_EQ(valor("Loja Verde"), "300.02");
    EXPECT_EQ(valor("Posto"), "60.00");
    EXPECT_EQ(saldo(), "-610.02");
    EXPECT_TRUE(saldos_exatos());

    // The undo, struck while held inside its transaction.
    resposta_ = caso.resposta;
    FinalizarSemPerguntar.clear();
    mensagens_.clear();
    perguntas_ = 0;
    prender(caso.onde);
    std::thread golpe = golpear(caso.golpe);
    // While the person reads the question: the server back (killed) or the network (cut), the
    // trigger disarmed, and the books read by a link of their own - whole.
    std::string na_pergunta;
    ao_perguntar_ = [&] {
        // The strike's thread first: the question may come while it still reaps the killed
        // server, and the server then still looked alive here and was never started again (a
        // loaded machine: the retry failed, the program ended and the case went on without a
        // connection).
        if (golpe.joinable()) golpe.join();
        religar();
        relay_.fora = false;
        soltar();
        ado::Connection outra;
        outra.Open(ado::testing::PrivateServer::shared().connection_string(Base));
        // A cut link's transaction ends when the server ends its link; the rows it held are
        // read as they were committed either way.
        na_pergunta = importacao::testing::valor(outra, "SELECT CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp WHERE "
                                                        "C_HISTORICO = 'Loja Verde'") +
                      " " +
                      importacao::testing::valor(outra, "SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_HISTORICO = "
                                                        "'Posto'");
        outra.Close();
    };
    desfazer_pela_tela(marco);
    if (golpe.joinable()) golpe.join();
    ASSERT_TRUE(preso_) << "the undo never reached the trigger";
    EXPECT_EQ(perguntas_, 1);
    EXPECT_EQ(na_pergunta, "300.02 1") << "the undo's half seen by another link";
    std::vector<std::string> vistos;
    for (const auto& m : mensagens_) vistos.push_back(m.prompt);
    ASSERT_FALSE(vistos.empty());
    bool perguntou = false;
    for (const auto& m : vistos) perguntou |= m.find("perdeu a conexão") != std::string::npos;
    EXPECT_TRUE(perguntou);

    if (caso.resposta == vb::vbNo) {
        // "Não" ends the program as a lost link always did; the import is all there.
        EXPECT_EQ(finais_, 1);
        EXPECT_EQ(std::count(vistos.begin(), vistos.end(), "Importação desfeita com sucesso."), 0);
        FinalizarSemPerguntar.clear();
        ASSERT_TRUE(ConectarDb(false));
        EXPECT_EQ(livros(), importado);
        EXPECT_EQ(faturas(), faturas_importado);
        EXPECT_EQ(saldo(), "-610.02");
        EXPECT_TRUE(saldos_exatos());
        // Started again, the person undoes it: done once.
        mensagens_.clear();
        perguntas_ = 0;
        desfazer_pela_tela(marco);
        EXPECT_EQ(perguntas_, 0);
        ASSERT_FALSE(mensagens_.empty());
    } else {
        EXPECT_EQ(finais_, 0);
    }
    // A program that ended has no connection: the checks below would read through none.
    ASSERT_TRUE(ConexaoDb) << "the program ended";
    EXPECT_EQ(mensagens_.back().prompt, "Importação desfeita com sucesso.");
    // Undone to the cent: the rows, each invoice, the balances as before March's statement.
    EXPECT_EQ(livros(), antes);
    EXPECT_EQ(faturas(), faturas_antes);
    EXPECT_EQ(valor("Loja Verde"), "300.06");
    EXPECT_EQ(valor("Posto"), "-");
    EXPECT_EQ(valor("Mercado"), "250.00");
    EXPECT_EQ(saldo(), "-550.06");
    EXPECT_TRUE(saldos_exatos());
    EXPECT_TRUE(importacao::lotes(*ConexaoDb, Cartao).size() == 1u);
}

INSTANTIATE_TEST_SUITE_P(Cartao, DesfazerComQueda, ::testing::ValuesIn(Casos),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

}  // namespace
}  // namespace fintaro::cartoes
