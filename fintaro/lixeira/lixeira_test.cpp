// Every road that deletes puts the whole thing in the bin in its own transaction, and
// "Restaurar" puts it back as it was: the same rows and keys, and the balances and the budget's
// sums the triggers keep equal to those before the delete, read in SQL.
#include "fintaro/lixeira/lixeira.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace fintaro {
namespace {

using Linhas = std::vector<std::vector<std::string>>;

class Lixeira : public testing::LancamentosTest {
public:
    void SetUp() override {
        LancamentosTest::SetUp();
        NomeUsuario = "Ana";
        // Budget sums for two categories of a synthetic month.
        sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 1, 2024, 1, 500)");
    }
    void TearDown() override {
        lixeira::AposTravarItem = nullptr;
        NomeUsuario.clear();
        LancamentosTest::TearDown();
    }
    // Everything a delete may touch, row by row: entries, rows, card plans, series and their
    // occurrences, the import's batches and keys, the balances and the budget's sums.
    Linhas livros() {
        Linhas out;
        for (const char* q :
             {"SELECT 'f', C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT, C_OBSERVACOES, C_MODO_FORMULARIO FROM "
              "tbl_financeiro ORDER BY C_CODFIN",
              "SELECT 'd', C_CODFIN_COMP, C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, CAST(C_VALOR AS CHAR), C_CONCLUIDO, "
              "C_CODIGO_BARRAS, C_BOLETO_VEZ FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP",
              "SELECT 'p', C_CODFIN_COMP, C_TIPO, C_PARCELAS FROM tbl_cartoes_compras ORDER BY C_CODFIN_COMP",
              "SELECT 's', C_CODCTA, CAST(C_SALDO AS CHAR) FROM SALDOCONTAS ORDER BY C_CODCTA",
              "SELECT 'o', C_TIPO, C_CODCAT, C_ANO, C_MES, CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado WHERE C_VALOR <> 0 "
              "ORDER BY 2, 3, 4, 5",
              "SELECT 'k', C_CODCHAVE, C_CODCTA, HEX(C_CHAVE), C_CODLOTE, C_CODFIN, C_CODFIN_COMP FROM tbl_importacao_chaves ORDER "
              "BY C_CODCHAVE",
              "SELECT 'l', C_CODLOTE, C_CODCTA, C_ARQUIVO FROM tbl_importacao_lotes ORDER BY C_CODLOTE"})
            for (auto& l : linhas(q)) out.push_back(l);
        return out;
    }
    // Entry 20: an expense of the rent in three monthly rows, the first paid; entry 21 an income
    // of one paid row; entry 22 a transfer paid between two accounts.
    void fixture() {
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT, C_OBSERVACOES, "
            "C_MODO_FORMULARIO) VALUES (20, 1, 1, NULL, 2, 1, 'aluguel \"casa\" ção', 1), (21, 0, 2, NULL, 1, 2, NULL, 0), "
            "(22, 2, 1, 4, NULL, NULL, 'poupar', 0)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, "
            "C_CONCLUIDO) VALUES (200, 20, '2024-01-05', 'D1', 'Aluguel 1/3', 1234.56, 1), (201, 20, '2024-02-05', 'D2', "
            "'Aluguel 2/3', 1234.56, 0), (202, 20, '2024-03-05', 'D3', 'Aluguel 3/3', 1234.57, 0), (210, 21, '2024-01-10', "
            "'', 'Salário', 5000.01, 1), (220, 22, '2024-01-15', '', 'Poupança', 300.5, 1)");
    }
    LancamentoLido lido(std::int32_t codfin) {
        auto cab = ConexaoDb->Execute("SELECT * FROM tbl_financeiro WHERE C_CODFIN = " + std::to_string(codfin));
        auto rows = ConexaoDb->Execute("SELECT * FROM tbl_financeiro_comp WHERE C_CODFIN = " + std::to_string(codfin));
        return LerLido(*cab, *rows);
    }
    std::int64_t unico_item() {
        auto l = lixeira::Listar();
        EXPECT_EQ(l.size(), 1u);
        return l.empty() ? 0 : l[0].codigo;
    }
};

struct Caso {
    const char* nome;
    lixeira::Tipo tipo;
    const char* descricao;
    const char* valor;  // the amount the list shows, in cents
    std::function<void(Lixeira&)> excluir;
};

TEST_F(Lixeira, EveryDeletionOfEntriesComesBackWhole) {
    const std::vector<Caso> casos = {
        {"instalment group", lixeira::Tipo::Lancamento, "Aluguel 1/3", "370369",
         [](Lixeira& t) { ASSERT_EQ(ExcluirLancamento(20, t.lido(20)), ResultadoExclusao::Excluido); }},
        {"single income", lixeira::Tipo::Lancamento, "Salário", "500001",
         [](Lixeira& t) { ASSERT_EQ(ExcluirLancamento(21, t.lido(21)), ResultadoExclusao::Excluido); }},
        {"both legs of a transfer", lixeira::Tipo::Transferencia, "Poupança", "30050",
         [](Lixeira& t) { ASSERT_EQ(ExcluirLancamento(22, t.lido(22)), ResultadoExclusao::Excluido); }},
        {"one instalment", lixeira::Tipo::Parcela, "Aluguel 1/3", "123456",
         [](Lixeira& t) {
             LancamentoLido l = t.lido(20);
             ASSERT_TRUE(ExcluirParcela(200, l));
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM tbl_financeiro");
        sql("DELETE FROM tbl_financeiro_comp");
        lixeira::Esvaziar();
        fixture();
        const Linhas antes = livros();
        c.excluir(*this);
        EXPECT_NE(livros(), antes);
        auto l = lixeira::Listar();
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].tipo, c.tipo);
        EXPECT_EQ(l[0].descricao, c.descricao);
        ASSERT_TRUE(l[0].valor);
        EXPECT_EQ(l[0].valor->scaled / 100, std::stoll(c.valor));
        EXPECT_EQ(l[0].usuario, "Ana");
        EXPECT_EQ(l[0].computador, lixeira::NomeDoComputador());
        ASSERT_EQ(lixeira::Restaurar(l[0].codigo), lixeira::ResultadoRestauracao::Restaurado);
        EXPECT_EQ(livros(), antes);
        EXPECT_TRUE(lixeira::Listar().empty());
        EXPECT_EQ(contar("tbl_lixeira_linhas"), 0);
    }
}

// An instalment deleted alone and then its entry: the instalment's restore makes the header
// again; the entry's restore finds it there and leaves it, adding its own rows.
TEST_F(Lixeira, AnInstalmentComesBackUnderItsHeaderWhenTheEntryWentToo) {
    fixture();
    const Linhas antes = livros();
    LancamentoLido l = lido(20);
    ASSERT_TRUE(ExcluirParcela(200, l));
    const std::int64_t parcela = unico_item();
    ASSERT_EQ(ExcluirLancamento(20, lido(20)), ResultadoExclusao::Excluido);
    ASSERT_EQ(lixeira::Restaurar(parcela), lixeira::ResultadoRestauracao::Restaurado);
    ASSERT_EQ(lixeira::Restaurar(unico_item()), lixeira::ResultadoRestauracao::Restaurado);
    EXPECT_EQ(livros(), antes);
}

// A delete that fails leaves no item: the bin is written in the delete's own transaction.
TEST_F(Lixeira, ADeleteRefusedLeavesTheBinAsItWas) {
    fixture();
    LancamentoLido velho = lido(21);
    sql("UPDATE tbl_financeiro_comp SET C_VALOR = 1 WHERE C_CODFIN_COMP = 210");
    EXPECT_EQ(ExcluirLancamento(21, velho), ResultadoExclusao::Alterado);
    EXPECT_TRUE(lixeira::Listar().empty());
    EXPECT_EQ(contar("tbl_lixeira_linhas"), 0);
}

// The account, contact or category an item points at is gone: nothing is written until the
// person chose others, and then the rows point at those.
TEST_F(Lixeira, AGoneRegisterIsReplacedByTheOneChosen) {
    fixture();
    ASSERT_EQ(ExcluirLancamento(20, lido(20)), ResultadoExclusao::Excluido);
    sql("DELETE FROM tbl_categorias WHERE C_CODCAT = 1");
    sql("DELETE FROM tbl_contatos WHERE C_CODCON = 2");
    const std::int64_t item = unico_item();
    const auto faltas = lixeira::Faltas(item);
    ASSERT_EQ(faltas.size(), 2u);
    EXPECT_EQ(faltas[0].rotulo, "Contato");
    EXPECT_EQ(faltas[0].codigo, 2);
    EXPECT_EQ(faltas[1].rotulo, "Categoria");
    EXPECT_EQ(lixeira::Restaurar(item), lixeira::ResultadoRestauracao::FaltaCadastro);
    EXPECT_EQ(contar("tbl_financeiro_comp"), 2);
    lixeira::Substituicoes trocas{{{"tbl_categorias", 1}, 2}, {{"tbl_contatos", 2}, 1}};
    ASSERT_EQ(lixeira::Restaurar(item, trocas), lixeira::ResultadoRestauracao::Restaurado);
    EXPECT_EQ(linhas("SELECT C_CODCON, C_CODCAT, C_CODCTA FROM tbl_financeiro WHERE C_CODFIN = 20"),
              (Linhas{{"1", "2", "1"}}));
    EXPECT_EQ(linhas("SELECT CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado WHERE C_TIPO = 1 AND C_CODCAT = 2 AND "
                     "C_ANO = 2024 AND C_MES = 1"),
              (Linhas{{"1234.56"}}));
}

// Two PCs restore the same item at once: the one that locks it first writes it, the other
// waits, then finds it gone and is told so; the rows are there once.
TEST_F(Lixeira, TwoPcsRestoringTheSameItemOneWins) {
    fixture();
    const Linhas antes = livros();
    ASSERT_EQ(ExcluirLancamento(20, lido(20)), ResultadoExclusao::Excluido);
    const std::int64_t item = unico_item();
    const std::string cs = ado::testing::PrivateServer::shared().connection_string("fintaro_entries");
    vb::Ref<ado::Connection> outro(new ado::Connection());
    outro->CursorLocation = ado::adUseClient;
    outro->Open(cs);
    lixeira::ResultadoRestauracao do_outro{};
    std::thread segundo;
    bool feito = false;
    lixeira::AposTravarItem = [&] {
        if (feito) return;
        feito = true;
        segundo = std::thread([&] { do_outro = lixeira::Restaurar(item, {}, outro.get()); });
        // Until the other PC waits on the item's lock.
        bool espera = false;
        for (int i = 0; i < 1000 && !espera; ++i) {
            auto rs = ConexaoDb->Execute(
                "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND INFO LIKE "
                "'SELECT C_CODLIX FROM tbl_lixeira WHERE %FOR UPDATE'");
            espera = rs->Fields(std::size_t{0}).Value().to_int32() > 0;
            if (!espera) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(espera) << "the other PC never waited on the item";
    };
    EXPECT_EQ(lixeira::Restaurar(item), lixeira::ResultadoRestauracao::Restaurado);
    segundo.join();
    EXPECT_EQ(do_outro, lixeira::ResultadoRestauracao::JaRestaurado);
    EXPECT_EQ(livros(), antes);
}

}  // namespace
}  // namespace fintaro
