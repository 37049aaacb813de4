// A save whose link to the server is lost: the person is asked, tries again, and the entry is
// stored once, whether the server was stopped before the save, the link broke before its
// commit reached the server (which still holds the transaction), or the commit went through
// and only its answer was lost. A server of the test's own, reached through a relay that can
// cut the link at those points.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/queda_testing.h"
#include "fintaro/startup/retransmissor_testing.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

using ado::testing::PrivateServer;

class QuedaNaGravacao : public ProgramaTest {
protected:
    static PrivateServer& servidor() {
        static PrivateServer s;
        return s;
    }
    void SetUp() override {
        ProgramaTest::SetUp();
        const std::string cs = servidor().fresh_database("fintaro_queda");
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->Open(cs);
        ExecutarScript(*c, ScriptEstrutura());
        c->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
        c->Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (2, 'Fornecedor', 2)");
        c->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel')");
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            mensagens_.push_back(r);
            if (r.prompt.find("perdeu a conexão") == std::string::npos) return vb::vbOK;
            ++perguntas_;
            if (ao_perguntar_) ao_perguntar_(perguntas_);
            return resposta_;
        });
    }
    void TearDown() override {
        ReconectarDb = nullptr;
        ProgramaTest::TearDown();
    }
    // Config.ini of the program folder on the server's port (or the relay's).
    void configurar(unsigned porta) {
        escrever_config("fintaro_queda", {}, porta);
        ASSERT_TRUE(ConectarDb(false));
    }
    std::string um(const std::string& consulta) {
        // A link of its own each time: the server may have been started again since.
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->Open(servidor().connection_string("fintaro_queda"));
        auto rs = c->Execute(consulta);
        return rs->EOF_() ? std::string("-") : rs->Fields(std::size_t{0}).Value().to_string();
    }
    void religar_servidor() { ReligarServidor(servidor()); }
    ResultadoGravacao salvar(CabecalhoLancamento& cab, std::vector<ParcelaLancamento>& ps, LancamentoLido& lido) {
        return GravarLancamentoRepetindo("FLanDespesasS", cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido);
    }
    static CabecalhoLancamento despesa() {
        CabecalhoLancamento c;
        c.tipo = TipoDespesa;
        c.conta = 1;
        c.contato = 2;
        c.categoria = 1;
        return c;
    }
    static std::vector<ParcelaLancamento> parcelas() {
        ParcelaLancamento p;
        p.data = "05/03/2026";
        p.historico = "Aluguel";
        p.valor = vb::Currency::from_double(1234.56);
        p.concluido = true;
        return {p};
    }

    int perguntas_ = 0;
    int resposta_ = vb::vbYes;
    std::function<void(int)> ao_perguntar_;
};

// "Não" ends the program as a lost link always did; nothing is written.
TEST_F(QuedaNaGravacao, NaoEncerraSemGravar) {
    configurar(servidor().port());
    servidor().server().Stop();
    resposta_ = vb::vbNo;
    auto cab = despesa();
    auto ps = parcelas();
    LancamentoLido lido;
    EXPECT_THROW(salvar(cab, ps, lido), vb::Error);
    EXPECT_EQ(perguntas_, 1);
    EXPECT_EQ(finais_, 1);
    EXPECT_EQ(cab.codigo, 0);
    religar_servidor();
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro_comp"), "0");
}

// How the link is lost in a case, what is saved then, and how often the person is asked.
struct Queda {
    const char* nome;
    Corte corte;      // where the relay cuts the link; Nenhum: no relay, the server stopped instead
    bool parcelado;   // two instalments saved by key, as the instalment form saves them
    int perguntas;
};

// A case by its name in failures.
void PrintTo(const Queda& q, std::ostream* os) { *os << q.nome; }

class QuedaNaGravacaoSalvaUmaVez : public QuedaNaGravacao, public ::testing::WithParamInterface<Queda> {};

// Whichever way the link is lost, the person's "Sim" stores the entry once, its amounts exact;
// the screen gets the keys the save gave and the entry as stored, and a second save changes it,
// adding nothing.
TEST_P(QuedaNaGravacaoSalvaUmaVez, OLancamentoEGravadoUmaVez) {
    const Queda& caso = GetParam();
    std::unique_ptr<Retransmissor> r;
    if (caso.corte == Corte::Nenhum) {
        configurar(servidor().port());
        servidor().server().Stop();
        // The first try again finds the server still down and asks again; started, the second
        // goes through.
        ao_perguntar_ = [&](int n) {
            if (n == 2) religar_servidor();
        };
    } else {
        r = std::make_unique<Retransmissor>(servidor().port());
        configurar(r->porta());
        r->corte = caso.corte;
    }
    auto cab = despesa();
    std::vector<ParcelaLancamento> ps = parcelas();
    std::vector<std::string> datas{"2026-03-05"};
    if (caso.parcelado) {
        ps.push_back(ps[0]);
        ps[1].data = "05/04/2026";
        datas.push_back("2026-04-05");
    }
    auto gravar = [&](LancamentoLido& lido) {
        return caso.parcelado
                   ? GravarLancamentoRepetindo("FLanDespesas", cab, ps, GravacaoParcelas::PorChave, lido)
                   : salvar(cab, ps, lido);
    };
    LancamentoLido lido;
    ASSERT_EQ(gravar(lido), ResultadoGravacao::Gravado);
    if (r) EXPECT_EQ(r->cortes.load(), 1);
    EXPECT_EQ(perguntas_, caso.perguntas);
    EXPECT_EQ(finais_, 0);
    EXPECT_GT(cab.codigo, 0);
    EXPECT_FALSE(lido.cabecalho.vazia());
    EXPECT_EQ(lido.parcelas.size(), ps.size());
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro"), "1");
    EXPECT_EQ(um("SELECT C_CODFIN FROM tbl_financeiro"), std::to_string(cab.codigo));
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro_comp"), std::to_string(ps.size()));
    for (std::size_t i = 0; i < ps.size(); ++i) {
        SCOPED_TRACE(datas[i]);
        EXPECT_GT(ps[i].codigo, 0);
        EXPECT_EQ(um("SELECT CONCAT(C_CODFIN_COMP, ' ', C_CODFIN, ' ', C_VALOR) FROM tbl_financeiro_comp WHERE C_DATA='" +
                     datas[i] + "'"),
                  std::to_string(ps[i].codigo) + " " + std::to_string(cab.codigo) + " 1234.56");
    }
    // The screen now holds the entry as stored: a second save changes it, adding nothing.
    ps[0].historico = "Aluguel de março";
    ASSERT_EQ(gravar(lido), ResultadoGravacao::Gravado);
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro"), "1");
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro_comp"), std::to_string(ps.size()));
    EXPECT_EQ(um("SELECT C_HISTORICO FROM tbl_financeiro_comp WHERE C_DATA='2026-03-05'"), "Aluguel de março");
}

INSTANTIATE_TEST_SUITE_P(
    Queda, QuedaNaGravacaoSalvaUmaVez,
    ::testing::Values(
        // The server stopped before Salvar; started again after the second question.
        Queda{"ServidorParadoESalvoUmaVezQuandoVolta", Corte::Nenhum, false, 2},
        // The link broke where the server cannot see it: the COMMIT never reached the server,
        // whose link still holds the transaction (and its rows' locks). The repeat ends that
        // link, waits for its roll back and saves anew.
        Queda{"LigacaoPresaNoServidorEDesfeitaAntesDaRepeticao", Corte::AntesDoCommit, false, 1},
        // The commit went through and only its answer was lost: the repeat finds the save's
        // mark and writes nothing again.
        Queda{"CommitSemRespostaNaoEGravadoDuasVezes", Corte::DepoisDoCommit, true, 1}),
    [](const ::testing::TestParamInfo<Queda>& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace fintaro::testing
