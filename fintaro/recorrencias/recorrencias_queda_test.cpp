// The writes of the recurring bills whose link to the server is lost: a new series, the edit of
// an occurrence (this one, this and the following) and its delete (likewise). The person is
// asked once, tries again, and the books end as if the write ran once, whether the server was
// stopped before it, the link broke before its COMMIT reached the server (which still holds
// the transaction) or the commit went through and only its answer was lost. The test
// program's server, reached through a relay that cuts the link at those points.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/ocorrencias.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/recorrencias/FLanRecorrente.h"
#include "fintaro/recorrencias/ocorrencias_nas_telas.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/queda_testing.h"
#include "fintaro/startup/retransmissor_testing.h"
#include "platform/base/currency_text.h"
#include "platform/base/error.h"
#include "platform/base/ini.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::recorrencias {
namespace {

using ado::testing::PrivateServer;
using fintaro::testing::Queda;
using vencimentos::dia_de;

Dia iso(const char* s) { return dia_de(std::atoi(s), std::atoi(s + 5), std::atoi(s + 8)); }
vb::Currency reais(const char* s) { return *vb::currency_from_decimal_text(s); }

constexpr const char* PerguntaDoDigitado = "ainda não foram salvas";
constexpr const char* PerguntaDaAcao = "ainda não foi confirmada";

class QuedaNasRecorrencias : public fintaro::testing::LigacaoPerdidaTest<fintaro::testing::LancamentosTest> {
protected:
    void SetUp() override {
        LigacaoPerdidaTest::SetUp();
        ligar("fintaro_entries");
    }
    // "Sim" to the occurrence's question: this one only.
    int outra_caixa(const vb::MsgBoxRequest& r) override {
        return r.prompt.find("lançamento recorrente") != std::string::npos ? vb::vbYes : vb::vbOK;
    }
    // Another PC on the same books: a link of its own, past the relay.
    static vb::Ref<ado::Connection> outro_pc() {
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(PrivateServer::shared().connection_string("fintaro_entries"));
        return c;
    }
    void limpar() {
        for (const char* t : {"tbl_recorrencias_ocorrencias", "tbl_recorrencias", "tbl_financeiro_comp", "tbl_financeiro"})
            sql(std::string("DELETE FROM ") + t);
    }
public:
    // (The table of cases reads through these.)
    Recorrencia aluguel(const char* inicio) {
        Recorrencia r;
        r.tipo = 1;
        r.conta = ContaBanco;
        r.contato = Fornecedor;
        r.categoria = CatAluguel;
        r.historico = "Aluguel";
        r.valor = reais("1234.56");
        r.serie.inicio = iso(inicio);
        r.serie.ajuste = vencimentos::Ajuste::Proximo;
        return r;
    }
    std::int32_t codfin(std::int32_t codrec, int numero) {
        return std::stoi(linhas("SELECT C_CODFIN FROM tbl_recorrencias_ocorrencias WHERE C_CODREC = " + std::to_string(codrec) +
                                " AND C_NUMERO = " + std::to_string(numero))[0][0]);
    }
protected:
    // The books as far as the series go, without their keys (which a run rolled back moves
    // on): each series' fields and each of its occurrences with its entry, in the order made,
    // then how many entries there are and how many of them no occurrence names.
    std::vector<std::vector<std::string>> retrato() {
        auto r = linhas(
            "SELECT r.C_TIPO, r.C_HISTORICO, r.C_VALOR, r.C_INICIO, r.C_DIA_DO_MES, r.C_FIM, r.C_ATE, r.C_QUANTIDADE, "
            "o.C_NUMERO, o.C_CODFIN IS NULL, d.C_DATA, d.C_VALOR, d.C_CONCLUIDO, d.C_HISTORICO FROM tbl_recorrencias r "
            "LEFT JOIN tbl_recorrencias_ocorrencias o ON o.C_CODREC = r.C_CODREC LEFT JOIN tbl_financeiro_comp d ON "
            "d.C_CODFIN = o.C_CODFIN ORDER BY r.C_CODREC, o.C_NUMERO");
        for (auto& l : linhas("SELECT (SELECT COUNT(*) FROM tbl_financeiro), (SELECT COUNT(*) FROM tbl_financeiro_comp), "
                              "(SELECT COUNT(*) FROM tbl_financeiro f WHERE NOT EXISTS (SELECT 1 FROM "
                              "tbl_recorrencias_ocorrencias o WHERE o.C_CODFIN = f.C_CODFIN))"))
            r.push_back(l);
        return r;
    }
};

Dia hoje() { return iso("2026-01-01"); }

// Each write, with each way of losing its link: the books end as after the same write with no
// loss, the person asked once with the existing road's words and the program going on. After
// the write another PC marks the fourth occurrence's entry paid: where the commit's answer was
// lost, while the question is on the screen. A repeat of a write already committed would then
// be refused (paid, or no occurrence any more) or make a second series.
TEST_F(QuedaNasRecorrencias, CadaEscritaFicaComoSeTivesseCorridoUmaVez) {
    struct Caso {
        const char* nome;
        const char* pergunta;
        int series;  // how many the books have after it
        // Given the series already there, the write to run (what it needs read before the link
        // is lost).
        std::function<std::function<void()>(QuedaNasRecorrencias&, std::int32_t cod)> montar;
    } casos[] = {
        {"nova série", PerguntaDoDigitado, 2,
         [](QuedaNasRecorrencias& t, std::int32_t) {
             Recorrencia r = t.aluguel("2026-02-05");
             r.historico = "Condomínio";
             r.valor = reais("456.78");
             return [r] { CriarRecorrencia(r, hoje(), "FLanDespesasR"); };
         }},
        {"alterar somente este", PerguntaDoDigitado, 1,
         [](QuedaNasRecorrencias& t, std::int32_t cod) {
             Recorrencia so = t.aluguel("2026-04-20");
             so.valor = reais("99.90");
             const std::int32_t c = t.codfin(cod, 4);
             return [so, c] { AlterarOcorrencia(c, so, Alcance::SoEsta, hoje()); };
         }},
        {"alterar este e os seguintes", PerguntaDoDigitado, 2,
         [](QuedaNasRecorrencias& t, std::int32_t cod) {
             Recorrencia seguintes = t.aluguel("2026-04-15");
             seguintes.valor = reais("1300.00");
             seguintes.serie = vencimentos::parte_seguinte(LerRecorrencia(cod)->serie, 4);
             seguintes.serie.dia_do_mes = 15;
             seguintes.serie.inicio = iso("2026-04-15");
             const std::int32_t c = t.codfin(cod, 4);
             return [seguintes, c] { AlterarOcorrencia(c, seguintes, Alcance::EstaESeguintes, hoje()); };
         }},
        {"excluir somente este", PerguntaDaAcao, 1,
         [](QuedaNasRecorrencias& t, std::int32_t cod) {
             const std::int32_t c = t.codfin(cod, 4);
             return [c] { ExcluirOcorrencia(c, Alcance::SoEsta); };
         }},
        {"excluir este e os seguintes", PerguntaDaAcao, 1,
         [](QuedaNasRecorrencias& t, std::int32_t cod) {
             const std::int32_t c = t.codfin(cod, 4);
             return [c] { ExcluirOcorrencia(c, Alcance::EstaESeguintes); };
         }},
    };
    for (const Caso& caso : casos) {
        std::vector<std::vector<std::string>> esperado;
        for (Queda q : {Queda::Nenhuma, Queda::ServidorParado, Queda::AntesDoCommit, Queda::DepoisDoCommit}) {
            SCOPED_TRACE(std::string(caso.nome) + ", " + nome(q));
            limpar();
            // A monthly rent of twelve open occurrences, the sixth paid.
            const std::int32_t cod = CriarRecorrencia(aluguel("2026-01-10"), hoje());
            sql("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN = " + std::to_string(codfin(cod, 6)));
            const std::string pagar_a_quarta =
                "UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN = " + std::to_string(codfin(cod, 4));
            auto escrever = caso.montar(*this, cod);
            bool paga = false;
            auto pagar = [&] {
                outro_pc()->Execute(pagar_a_quarta);
                paga = true;
            };
            if (q == Queda::DepoisDoCommit) ao_perguntar_ = pagar;
            const int cortes = relay_.cortes.load();
            mensagens_.clear();
            armar(q);
            EXPECT_NO_THROW(escrever());
            if (!paga) pagar();
            ao_perguntar_ = nullptr;
            EXPECT_EQ(finais_, 0);
            EXPECT_EQ(relay_.cortes.load(), cortes + (q == Queda::AntesDoCommit || q == Queda::DepoisDoCommit ? 1 : 0));
            EXPECT_EQ(perguntas_, q == Queda::Nenhuma ? 0 : 1);
            for (const auto& m : mensagens_) {
                if (m.prompt.find("perdeu a conexão") != std::string::npos)
                    EXPECT_NE(m.prompt.find(caso.pergunta), std::string::npos) << m.prompt;
                else
                    ADD_FAILURE() << m.prompt;
            }
            EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias")[0][0], std::to_string(caso.series));
            if (q == Queda::Nenhuma) {
                esperado = retrato();
                continue;
            }
            EXPECT_EQ(retrato(), esperado);
        }
    }
}

// The link lost while the occurrences are made, after the series is stored: nothing is asked
// (what the person typed is stored) and the program goes on. The link ended on the server: it
// is made again and the rest made, each occurrence once. The server stopped: the series stays
// with what was made, and the next start makes the rest, once.
TEST_F(QuedaNasRecorrencias, ALigacaoPerdidaAoFazerAsOcorrenciasNaoPerdeASerieNemPergunta) {
    const struct {
        const char* nome;
        bool parar;  // the server stopped instead of the link ended
    } casos[] = {{"ligação encerrada no servidor", false}, {"servidor parado", true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        limpar();
        // The key the series is about to get.
        sql("ALTER TABLE tbl_recorrencias AUTO_INCREMENT = 1");
        const std::int32_t proxima = 1;
        // Another PC holds the third occurrence's name of the series about to be made in a
        // transaction of its own: the making waits there while the link is lost.
        auto outro = outro_pc();
        outro->Execute("START TRANSACTION");
        outro->Execute("INSERT INTO tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO) VALUES (" + std::to_string(proxima) +
                       ", 3)");
        std::atomic<bool> perdida{false};
        std::thread vigia([&] {
            try {
                auto v = outro_pc();
                for (int i = 0; i < 1500; ++i) {
                    auto rs = v->Execute(
                        "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'Insert Into "
                        "tbl_recorrencias_ocorrencias%' AND TIME_MS > 300");
                    if (!rs->EOF_()) {
                        if (caso.parar)
                            PrivateServer::shared().server().Stop();
                        else
                            v->Execute("KILL CONNECTION " + rs->Fields(std::size_t{0}).Value().to_string());
                        perdida = true;
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                if (!caso.parar) outro->Execute("ROLLBACK");
            } catch (const vb::Error& e) {
                ADD_FAILURE() << e.description();
            }
        });
        std::int32_t cod = 0;
        EXPECT_NO_THROW(cod = CriarRecorrencia(aluguel("2026-01-10"), hoje(), "FLanDespesasR"));
        vigia.join();
        EXPECT_TRUE(perdida);
        EXPECT_EQ(cod, proxima);
        EXPECT_EQ(perguntas_, 0);
        EXPECT_EQ(finais_, 0);
        EXPECT_TRUE(mensagens_.empty());
        if (caso.parar) {
            religar();
            ASSERT_TRUE(ConectarDb(false));
            EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias_ocorrencias")[0][0], "2") << "made before the stop";
            EXPECT_EQ(GerarOcorrencias(hoje()), 10);
        }
        EXPECT_EQ(linhas("SELECT COUNT(*), COUNT(DISTINCT C_NUMERO), MIN(C_NUMERO), MAX(C_NUMERO) FROM "
                         "tbl_recorrencias_ocorrencias o JOIN tbl_financeiro_comp d ON d.C_CODFIN = o.C_CODFIN WHERE "
                         "o.C_CODREC = " + std::to_string(cod))[0],
                  (std::vector<std::string>{"12", "12", "1", "12"}));
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias")[0][0], "1");
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro")[0][0], "12");
    }
}

// The entry forms look at whether an entry is an occurrence before every save and delete of
// theirs: with the server stopped that look is where the link is found lost. It asks, as the
// save would, instead of ending the program; trying again goes on to the occurrence's
// question and its delete, or, for an entry of no series, to the form's own save.
TEST_F(QuedaNasRecorrencias, OOlharDasTelasDeLancamentosPerguntaEmVezDeEncerrar) {
    InstalarRecorrencias();
    struct Limpo {
        ~Limpo() { Ocorrencias() = {}; }
    } limpo;
    despesas_vizinhas_parcelada_e_simples();
    const std::int32_t cod = CriarRecorrencia(aluguel("2026-01-10"), hoje());
    const std::int32_t terceira = codfin(cod, 3);

    mensagens_.clear();
    armar(Queda::ServidorParado);
    EXPECT_TRUE(Ocorrencias().EmAberto(terceira, AcaoNaOcorrencia::Excluir, false));
    EXPECT_EQ(perguntas_, 1);
    EXPECT_EQ(finais_, 0);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find(PerguntaDaAcao), std::string::npos) << mensagens_[0].prompt;
    Ocorrencias().Excluir(terceira, fintaro::Alcance::SomenteEste);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODFIN = " + std::to_string(terceira))[0][0], "0");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias_ocorrencias WHERE C_CODFIN IS NULL")[0][0], "1");

    // An entry of no series, saved: asked with the words of what was typed, then left to the
    // form's own save.
    mensagens_.clear();
    armar(Queda::ServidorParado);
    EXPECT_FALSE(Ocorrencias().EmAberto(10, AcaoNaOcorrencia::Alterar, false));
    EXPECT_EQ(perguntas_, 1);
    EXPECT_EQ(finais_, 0);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find(PerguntaDoDigitado), std::string::npos) << mensagens_[0].prompt;
}

}  // namespace
}  // namespace fintaro::recorrencias

namespace fintaro::testing {
namespace {

namespace t = win::testing;

// The recurring form on a real X server through the sdl display, at 1024x600, by the keyboard
// alone: the server stops while the series is typed, Salvar is pressed, and the program's own
// boxes come up and are answered with Enter ("Sim" to save, "Sim" to try again while the
// server is started again, "Sim" to type a new one). The series is stored once, the form kept
// with its typing until then. Without an X server it skips. PELISK_SCREENSHOTS names a folder
// for screenshots of the typing and of the question.
class RecorrenciasXvfbQueda : public LancamentosXvfbTest {
protected:
    RecorrenciasXvfbQueda() : LancamentosXvfbTest(vb::DateSerial(2026, 12, 16)) {}
};

TEST_F(RecorrenciasXvfbQueda, OSalvarSemServidorPerguntaEOSimGravaASerieUmaVez) {
    auto& servidor = ado::testing::PrivateServer::shared();
    religar_em(servidor.connection_string("fintaro_entries"));
    caixas_na_tela();
    std::string tela_da_pergunta;
    FLanDespesasR& f = FLanDespesasR::Obter();
    const auto respondendo = responder_com_enter("recorrente_queda_pergunta.png", [&] {
        // What was typed is still in the form behind the question.
        tela_da_pergunta =
            ctl<pelisk::USTextBoxEx>(f, "txtHistorico").Text() + "|" + ctl<pelisk::USTextBoxEx>(f, "txtValor").Text();
        // The server back while the person reads the question.
        servidor.server().Start();
        return servidor.server().WaitUntilReady(std::chrono::seconds(60));
    });

    f.Show();
    ASSERT_TRUE(t::wait_shown(f.hWnd()));
    t::settle(400);
    ASSERT_EQ(com_teclado(f), "txtConta");
    tecla("Tab");
    tecla("Down");  // the supplier
    tecla("Tab");
    tecla("Down");  // a category
    tecla("Tab");
    digitar("Aluguel da sala");
    tecla("Tab");
    tecla("Tab");
    ASSERT_EQ(com_teclado(f), "txtValor");
    tecla("ctrl+a");
    digitar("1.500,00");
    for (int i = 0; i < 5; ++i) tecla("Tab");  // the line, the Pix code, "Imagem...", the variable amount's box
    ASSERT_EQ(com_teclado(f), "txtInicio");
    tecla("ctrl+a");
    digitar("05/01/2027");
    for (int i = 0; i < 5; ++i) tecla("Tab");
    ASSERT_EQ(com_teclado(f), "txtFim");
    tecla("Down");
    tecla("Down");
    tecla("Tab");
    ASSERT_EQ(com_teclado(f), "txtQuantidade");
    digitar("3");
    for (int i = 0; i < 5; ++i) tecla("Tab");  // the tags, the days of notice, the months ahead, the automatic debit
    ASSERT_EQ(com_teclado(f), "USBtn(0)");
    foto("recorrente_queda_digitado.png");
    // The server stops with the series typed.
    servidor.server().Stop();
    tecla("Return");
    const bool respondido = t::pump_until([&] { return caixas_.size() >= 3 && respondidas_ >= 3; }, 90000);
    ASSERT_NO_FATAL_FAILURE(ReligarServidor());
    ASSERT_TRUE(respondido) << caixas_.size();
    t::settle(500);
    ASSERT_EQ(caixas_.size(), 3u);
    EXPECT_NE(caixas_[0].find("Confirma as alterações?"), std::string::npos) << caixas_[0];
    EXPECT_NE(caixas_[1].find("perdeu a conexão com o servidor de dados e as informações digitadas"), std::string::npos)
        << caixas_[1];
    EXPECT_NE(caixas_[2].find("Alterações efetuadas com sucesso"), std::string::npos) << caixas_[2];
    EXPECT_EQ(tela_da_pergunta, "Aluguel da sala|1.500,00");
    EXPECT_EQ(religacoes_, 1);
    EXPECT_EQ(finais_, 0);
    EXPECT_EQ(linhas("SELECT COUNT(*), MIN(C_VALOR), MIN(C_HISTORICO) FROM tbl_recorrencias"),
              (std::vector<std::vector<std::string>>{{"1", "1500", "Aluguel da sala"}}));
    EXPECT_EQ(linhas("SELECT C_DATA, C_VALOR FROM tbl_financeiro_comp ORDER BY C_DATA"),
              (std::vector<std::vector<std::string>>{
                  {"2027-01-05", "1500"}, {"2027-02-05", "1500"}, {"2027-03-05", "1500"}}));
    // "Sim" to a new one: the form goes on, cleared.
    EXPECT_TRUE(f.loaded());
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtHistorico").Text(), "");
    f.Unload();
}

}  // namespace
}  // namespace fintaro::testing
