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

#include "fintaro/cartoes/cartoes.h"
#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/cartoes/compra_testing.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/desfazer.h"
#include "fintaro/importacao/regras.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/vencimentos/calendario.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/lixeira_antiga.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/base/error.h"
#include "platform/base/ini.h"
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
              "SELECT 'l', C_CODLOTE, C_CODCTA, C_ARQUIVO FROM tbl_importacao_lotes ORDER BY C_CODLOTE",
              "SELECT 'c', C_CODCON, C_NOME FROM tbl_contatos ORDER BY C_CODCON",
              "SELECT 'r', t.* FROM tbl_recorrencias t ORDER BY C_CODREC",
              "SELECT 'n', t.* FROM tbl_recorrencias_ocorrencias t ORDER BY C_CODREC, C_NUMERO",
              "SELECT 'e', t.* FROM tbl_recorrencias_excecoes t ORDER BY C_CODREC, C_NUMERO",
              "SELECT 'g', t.* FROM tbl_importacao_regras t ORDER BY C_CODREGRA"})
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

// Entries split among categories: each road's delete and restore give back the parts as they
// were (keys and order too), with the entry's and the parts' tags, and the budget's sums, where
// the parts moved amounts from the entry's category to theirs, and the balances as before.
TEST_F(Lixeira, ASplitEntryComesBackWithItsParts) {
    const std::vector<std::pair<const char*, std::function<void(Lixeira&)>>> casos = {
        {"instalment group", [](Lixeira& t) { ASSERT_EQ(ExcluirLancamento(20, t.lido(20)), ResultadoExclusao::Excluido); }},
        {"single entry", [](Lixeira& t) { ASSERT_EQ(ExcluirLancamento(21, t.lido(21)), ResultadoExclusao::Excluido); }},
        {"one instalment",
         [](Lixeira& t) {
             LancamentoLido l = t.lido(20);
             ASSERT_TRUE(ExcluirParcela(201, l));
         }},
    };
    const char* partes = "SELECT 'q', C_CODPAR, C_CODFIN_COMP, C_ORDEM, C_CODCAT, CAST(C_VALOR AS CHAR), C_OBSERVACAO FROM "
                         "tbl_financeiro_partes ORDER BY C_CODPAR";
    const char* etiquetas = "SELECT 't', C_CODFIN, C_CODETQ FROM tbl_financeiro_etiquetas UNION ALL SELECT 'u', C_CODPAR, "
                            "C_CODETQ FROM tbl_financeiro_partes_etiquetas ORDER BY 1, 2, 3";
    for (const auto& [nome, excluir] : casos) {
        SCOPED_TRACE(nome);
        sql("DELETE FROM tbl_financeiro");
        sql("DELETE FROM tbl_financeiro_comp");
        lixeira::Esvaziar();
        fixture();
        sql("INSERT INTO tbl_financeiro_partes (C_CODPAR, C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR, C_OBSERVACAO) VALUES "
            "(70, 200, 1, 1, 1000.00, 'casa'), (71, 200, 2, 2, 234.56, 'garagem'), (72, 201, 1, 2, 1234.56, ''), "
            "(73, 202, 1, 1, 1000.57, ''), (74, 202, 2, 2, 234.00, 'x'), (75, 210, 1, 2, 4000.01, ''), "
            "(76, 210, 2, 1, 1000.00, 'bônus')");
        sql("DELETE FROM tbl_etiquetas");
        sql("INSERT INTO tbl_etiquetas (C_CODETQ, C_NOME) VALUES (1, 'reforma'), (2, 'viagem-2027')");
        sql("INSERT INTO tbl_financeiro_etiquetas (C_CODFIN, C_CODETQ) VALUES (20, 1), (20, 2), (21, 2)");
        sql("INSERT INTO tbl_financeiro_partes_etiquetas (C_CODPAR, C_CODETQ) VALUES (70, 2), (72, 1), (72, 2), (76, 1)");
        Linhas antes = livros();
        for (auto& l : linhas(partes)) antes.push_back(l);
        for (auto& l : linhas(etiquetas)) antes.push_back(l);
        // The parts moved amounts between the categories: the sums compared are not the rows' alone.
        EXPECT_EQ(linhas("SELECT CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado WHERE C_TIPO = 1 AND C_CODCAT = 2 AND "
                         "C_ANO = 2024 AND C_MES = 2"),
                  (Linhas{{"1234.56"}}));
        excluir(*this);
        // What was deleted took its tags along; an instalment deleted alone leaves its entry's.
        EXPECT_EQ(linhas("SELECT C_CODFIN, C_CODETQ FROM tbl_financeiro_etiquetas WHERE C_CODFIN NOT IN (SELECT C_CODFIN "
                         "FROM tbl_financeiro) UNION ALL SELECT C_CODPAR, C_CODETQ FROM tbl_financeiro_partes_etiquetas "
                         "WHERE C_CODPAR NOT IN (SELECT C_CODPAR FROM tbl_financeiro_partes)"),
                  Linhas{});
        EXPECT_NE(linhas(etiquetas), Linhas{});
        ASSERT_EQ(lixeira::Restaurar(unico_item()), lixeira::ResultadoRestauracao::Restaurado);
        Linhas depois = livros();
        for (auto& l : linhas(partes)) depois.push_back(l);
        for (auto& l : linhas(etiquetas)) depois.push_back(l);
        EXPECT_EQ(depois, antes);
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
                "'SELECT C_CODLIX%FROM tbl_lixeira WHERE %FOR UPDATE'");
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

// Two PCs empty the bin while a third restores an item of it: the restore, which locked its
// item first, writes it whole; the emptyings wait for it and then take the rest. No one is
// refused a deadlock, and the restored entry is in the books and not in the bin; the other item
// is gone from both, as emptying does.
TEST_F(Lixeira, TwoPcsEmptyingWhileAThirdRestoresWaitForIt) {
    fixture();
    ASSERT_EQ(ExcluirLancamento(21, lido(21)), ResultadoExclusao::Excluido);
    const Linhas sem_21 = livros();
    ASSERT_EQ(ExcluirLancamento(20, lido(20)), ResultadoExclusao::Excluido);
    const auto itens = lixeira::Listar();
    ASSERT_EQ(itens.size(), 2u);
    const std::int64_t do_20 = itens[0].codigo;  // the latest first
    const std::string cs = ado::testing::PrivateServer::shared().connection_string("fintaro_entries");
    std::vector<vb::Ref<ado::Connection>> outros;
    for (int i = 0; i < 2; ++i) {
        outros.emplace_back(new ado::Connection());
        outros.back()->CursorLocation = ado::adUseClient;
        outros.back()->Open(cs);
    }
    std::vector<std::thread> esvaziando;
    std::vector<std::string> erros(outros.size());
    lixeira::AposTravarItem = [&] {
        if (!esvaziando.empty()) return;
        for (std::size_t i = 0; i < outros.size(); ++i)
            esvaziando.emplace_back([&, i] {
                try {
                    lixeira::Esvaziar(outros[i].get());
                } catch (const vb::Error& e) {
                    erros[i] = e.description();
                }
            });
        // Until both wait on a lock.
        int esperam = 0;
        for (int i = 0; i < 1000 && esperam < 2; ++i) {
            auto rs = ConexaoDb->Execute("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND "
                                         "INFO LIKE '%FROM tbl_lixeira%'");
            esperam = rs->Fields(std::size_t{0}).Value().to_int32();
            if (esperam < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(esperam, 2) << "the other PCs never waited on the bin";
    };
    std::string erro;
    try {
        EXPECT_EQ(lixeira::Restaurar(do_20), lixeira::ResultadoRestauracao::Restaurado);
    } catch (const vb::Error& e) {
        erro = e.description();
    }
    for (auto& t : esvaziando) t.join();
    EXPECT_EQ(erro, "");
    EXPECT_EQ(erros, std::vector<std::string>(outros.size()));
    EXPECT_TRUE(lixeira::Listar().empty());
    EXPECT_TRUE(linhas("SELECT C_CODLIN FROM tbl_lixeira_linhas").empty());
    EXPECT_EQ(livros(), sem_21);
}

recorrencias::Recorrencia aluguel() {
    recorrencias::Recorrencia r;
    r.tipo = 1;
    r.conta = 1;
    r.contato = 2;
    r.categoria = 1;
    r.historico = "Aluguel mensal";
    r.valor = vb::Currency::from_scaled(8000000);
    r.serie.inicio = vencimentos::dia_de(2026, 1, 10);
    return r;
}

// A series' bills from one on (the series shortened, its open bills and their entries gone),
// a single bill of it, and the series ended from the list: each comes back, the series' rule
// as it was.
TEST_F(Lixeira, ASeriesWithItsFutureBillsComesBackWhole) {
    const std::vector<std::pair<const char*, std::function<void(std::int32_t)>>> casos = {
        {"this and the following",
         [this](std::int32_t cod) {
             recorrencias::ExcluirOcorrencia(std::stoi(linhas("SELECT C_CODFIN FROM tbl_recorrencias_ocorrencias WHERE "
                                                              "C_NUMERO = 3 AND C_CODREC = " + std::to_string(cod))[0][0]),
                                             recorrencias::Alcance::EstaESeguintes);
         }},
        {"only this one",
         [this](std::int32_t cod) {
             recorrencias::ExcluirOcorrencia(std::stoi(linhas("SELECT C_CODFIN FROM tbl_recorrencias_ocorrencias WHERE "
                                                              "C_NUMERO = 2 AND C_CODREC = " + std::to_string(cod))[0][0]),
                                             recorrencias::Alcance::SoEsta);
         }},
        {"ended from the list", [](std::int32_t cod) { recorrencias::EncerrarRecorrencia(cod, vencimentos::dia_de(2026, 4, 1)); }},
    };
    for (const auto& [nome, excluir] : casos) {
        SCOPED_TRACE(nome);
        sql("DELETE FROM tbl_recorrencias");
        sql("DELETE FROM tbl_recorrencias_ocorrencias");
        sql("DELETE FROM tbl_financeiro");
        sql("DELETE FROM tbl_financeiro_comp");
        lixeira::Esvaziar();
        const std::int32_t cod = recorrencias::CriarRecorrencia(aluguel(), vencimentos::dia_de(2026, 1, 1));
        sql("UPDATE tbl_financeiro_comp d JOIN tbl_recorrencias_ocorrencias o ON o.C_CODFIN = d.C_CODFIN SET "
            "d.C_CONCLUIDO = 1 WHERE o.C_NUMERO = 1");
        const Linhas antes = livros();
        ASSERT_GT(contar("tbl_financeiro_comp"), 4);
        excluir(cod);
        EXPECT_NE(livros(), antes);
        const auto l = lixeira::Listar();
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].tipo, lixeira::Tipo::Recorrencia);
        EXPECT_EQ(l[0].descricao, "Aluguel mensal");
        ASSERT_EQ(lixeira::Restaurar(l[0].codigo), lixeira::ResultadoRestauracao::Restaurado);
        EXPECT_EQ(livros(), antes);
    }
}

// An import's batch undone: the entries it added, the row it paid, the contact it made and its
// keys (bytes that are no text among them) come back, so the same file imported again finds
// its lines there.
TEST_F(Lixeira, AnImportUndoneComesBackWithItsKeys) {
    fixture();
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO, C_INATIVO) VALUES (9, 'Loja Nova', 2, 0)");
    sql("INSERT INTO tbl_importacao_lotes (C_CODLOTE, C_CODCTA, C_DATA, C_ARQUIVO, C_LINHAS) VALUES (7, 1, "
        "'2024-02-07 10:00:00', 'extrato.ofx', 2)");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (30, 1, 1, 9, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(300, 30, '2024-02-07', 'COMPRA LOJA', 45.99, 1)");
    sql("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1, C_DATA = '2024-02-06' WHERE C_CODFIN_COMP = 201");
    sql("INSERT INTO tbl_importacao_chaves (C_CODCHAVE, C_CODCTA, C_CHAVE, C_CODLOTE, C_ACAO, C_DATA, C_CODFIN, "
        "C_CODFIN_COMP, C_CRIADO, C_CODCON_CRIADO, C_DATA_ANTES) VALUES (70, 1, X'00FF7B22', 7, 0, '2024-02-07', 30, 300, 1, 9, "
        "NULL), (71, 1, 'linha paga', 7, 1, '2024-02-06', 20, 201, 0, NULL, '2024-02-05')");
    sql(std::string("UPDATE tbl_importacao_chaves k JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = k.C_CODFIN_COMP JOIN "
                    "tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN SET k.C_ESTADO = ") +
        importacao::detalhe::Estado);
    const Linhas antes = livros();
    importacao::desfazer(*ConexaoDb, 7);
    EXPECT_EQ(contar("tbl_importacao_chaves"), 0);
    EXPECT_EQ(linhas("SELECT C_CONCLUIDO, C_DATA FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 201"),
              (Linhas{{"0", "2024-02-05"}}));
    const auto l = lixeira::Listar();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].tipo, lixeira::Tipo::Importacao);
    EXPECT_EQ(l[0].descricao, "extrato.ofx (2 linhas)");
    ASSERT_EQ(lixeira::Restaurar(l[0].codigo), lixeira::ResultadoRestauracao::Restaurado);
    EXPECT_EQ(livros(), antes);
}

// An undone batch sets back what it paid, paired and set right, and keeps it in the bin as the
// batch left it, whichever of those its keys hold (none, one, all; a key of an entry and no
// row): after the undo the books are as before the batch, after the restore as before the undo;
// the item shows the sum of the rows the batch added, an entry of several keys counted once.
TEST_F(Lixeira, AnUndoneImportSetsBackAndKeepsWhatItsKeysDidWhicheverTheyHold) {
    struct Parte {
        const char* nome;
        const char* livros;  // what the batch did to the books
        const char* chave;   // its key
    };
    const char* colunas =
        "INSERT INTO tbl_importacao_chaves (C_CODCHAVE, C_CODCTA, C_CHAVE, C_CODLOTE, C_ACAO, C_DATA, C_CODFIN, "
        "C_CODFIN_COMP, C_CRIADO, C_CODCON_CRIADO, C_DATA_ANTES, C_VALOR_ANTES, C_TIPO_ANTES, C_CODCTA_ANTES, "
        "C_CODCTA_DEST_ANTES, C_CODCON_ANTES, C_CODCAT_ANTES) VALUES ";
    const Parte partes[] = {
        {"a row paid", "UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1, C_DATA = '2024-02-06' WHERE C_CODFIN_COMP = 201",
         "(71, 1, 'paga', 7, 1, '2024-02-06', 20, 201, 0, NULL, '2024-02-05', NULL, NULL, NULL, NULL, NULL, NULL)"},
        {"an income paired as a transfer, its key naming the entry and no row",
         "UPDATE tbl_financeiro SET C_TIPO = 2, C_CODCTA = 1, C_CODCTA_DEST = 2, C_CODCON = NULL, C_CODCAT = NULL WHERE "
         "C_CODFIN = 21",
         "(72, 1, 'par', 7, 2, '2024-01-10', 21, NULL, 0, NULL, NULL, NULL, 0, 2, NULL, 1, 2)"},
        {"a row's amount set right", "UPDATE tbl_financeiro_comp SET C_VALOR = 1300 WHERE C_CODFIN_COMP = 202",
         "(73, 1, 'valor', 7, 4, '2024-03-05', 20, 202, 0, NULL, NULL, 1234.57, NULL, NULL, NULL, NULL, NULL)"},
        {"a typed row given the statement's date", "UPDATE tbl_financeiro_comp SET C_DATA = '2024-01-11' WHERE C_CODFIN_COMP = 210",
         "(74, 1, 'data', 7, 5, '2024-01-11', 21, 210, 0, NULL, '2024-01-10', NULL, NULL, NULL, NULL, NULL, NULL)"},
    };
    const std::vector<std::vector<int>> casos = {{}, {0}, {1}, {2}, {3}, {0, 1, 2, 3}};
    for (const auto& caso : casos) {
        std::string nome = "new entries";
        for (int i : caso) nome += std::string(", ") + partes[i].nome;
        SCOPED_TRACE(nome);
        for (const char* t : {"tbl_importacao_chaves", "tbl_importacao_lotes", "tbl_financeiro", "tbl_financeiro_comp"})
            sql(std::string("DELETE FROM ") + t);
        sql("DELETE FROM tbl_contatos WHERE C_CODCON = 9");
        lixeira::Esvaziar();
        fixture();
        const Linhas sem_lote = livros();
        sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO, C_INATIVO) VALUES (9, 'Loja Nova', 2, 0)");
        sql("INSERT INTO tbl_importacao_lotes (C_CODLOTE, C_CODCTA, C_DATA, C_ARQUIVO, C_LINHAS) VALUES (7, 1, "
            "'2024-02-07 10:00:00', 'extrato.ofx', 5)");
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (30, 1, 1, 9, 1)");
        // A new entry of two rows, each with its key.
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
            "(300, 30, '2024-02-07', 'COMPRA LOJA', 45.99, 1), (301, 30, '2024-03-07', 'COMPRA LOJA 2/2', 10.01, 0)");
        sql(std::string(colunas) +
            "(70, 1, X'00FF7B22', 7, 0, '2024-02-07', 30, 300, 1, 9, NULL, NULL, NULL, NULL, NULL, NULL, NULL), (75, 1, "
            "'parcela 2', 7, 0, '2024-03-07', 30, 301, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
        for (int i : caso) {
            sql(partes[i].livros);
            sql(std::string(colunas) + partes[i].chave);
        }
        sql(std::string("UPDATE tbl_importacao_chaves k JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = k.C_CODFIN_COMP JOIN "
                        "tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN SET k.C_ESTADO = ") +
            importacao::detalhe::Estado);
        const Linhas antes = livros();
        importacao::desfazer(*ConexaoDb, 7);
        EXPECT_EQ(livros(), sem_lote);
        // The item's amount: the new entry's rows, each once.
        const auto itens = lixeira::Listar();
        ASSERT_EQ(itens.size(), 1u);
        ASSERT_TRUE(itens[0].valor);
        EXPECT_EQ(itens[0].valor->scaled, vb::Currency::from_scaled(560000).scaled);
        ASSERT_EQ(lixeira::Restaurar(unico_item()), lixeira::ResultadoRestauracao::Restaurado);
        EXPECT_EQ(livros(), antes);
    }
}

// A register's row (an import rule) comes back with its links.
TEST_F(Lixeira, ARegisterRowComesBack) {
    sql("INSERT INTO tbl_importacao_regras (C_CODREGRA, C_TEXTO, C_CODCON, C_CODCAT) VALUES (5, 'PADARIA', 2, 1)");
    const Linhas antes = livros();
    importacao::excluir_regra(*ConexaoDb, 5);
    EXPECT_EQ(contar("tbl_importacao_regras"), 0);
    const auto l = lixeira::Listar();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].descricao, "Regra de importação: PADARIA");
    ASSERT_EQ(lixeira::Restaurar(l[0].codigo), lixeira::ResultadoRestauracao::Restaurado);
    EXPECT_EQ(livros(), antes);
}

// A card purchase abroad in three instalments: deleted, its IOF goes with it when the card is
// placed again; restored, the purchase, its plan, its IOF and the invoices' lines are as before.
TEST_F(Lixeira, ACardPurchaseComesBackWithItsInstalmentsAndItsIof) {
    const vencimentos::Dia hoje = vencimentos::dia_de(2027, 1, 15);
    cartoes::testing::FazerCartao(4, hoje);
    const std::int32_t compra = cartoes::testing::Comprar(4, 2, 1, hoje, "Notebook", vb::Currency::from_scaled(30000000),
                                                 {.parcelas = 3, .exterior = true});
    auto linhas_do_cartao = [this] {
        return linhas("SELECT f.C_ANO, f.C_MES, l.C_CODFIN_COMP, l.C_NUMERO, l.C_QUANTIDADE, CAST(l.C_VALOR AS CHAR) FROM "
                      "tbl_cartoes_linhas l JOIN tbl_cartoes_faturas f ON f.C_CODFAT = l.C_CODFAT ORDER BY 1, 2, 3, 4");
    };
    const Linhas antes = livros(), faturas = linhas_do_cartao();
    ASSERT_EQ(contar("tbl_financeiro"), 2) << "the purchase and its IOF";
    ASSERT_GE(faturas.size(), 4u);
    ASSERT_EQ(ExcluirLancamento(compra, lido(compra)), ResultadoExclusao::Excluido);
    cartoes::Sincronizar(4, hoje);
    EXPECT_EQ(contar("tbl_financeiro"), 0);
    EXPECT_TRUE(linhas_do_cartao().empty());
    const auto l = lixeira::Listar();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].tipo, lixeira::Tipo::CompraCartao);
    EXPECT_EQ(l[0].descricao, "Notebook");
    ASSERT_EQ(lixeira::Restaurar(l[0].codigo), lixeira::ResultadoRestauracao::Restaurado);
    cartoes::Sincronizar(4, hoje);
    EXPECT_EQ(livros(), antes);
    EXPECT_EQ(linhas_do_cartao(), faturas);
}

// Items older than the setting leave; newer ones stay.
TEST_F(Lixeira, OldItemsLeave) {
    { lixeira::Item velho(lixeira::Tipo::Lancamento, "velho"); }
    { lixeira::Item novo(lixeira::Tipo::Lancamento, "novo"); }
    sql("UPDATE tbl_lixeira SET C_DATA = NOW() - INTERVAL 91 DAY WHERE C_DESCRICAO = 'velho'");
    sql("INSERT INTO tbl_lixeira_linhas (C_CODLIX, C_TABELA, C_VALORES) SELECT C_CODLIX, 'tbl_bancos', '{}' FROM tbl_lixeira");
    EXPECT_EQ(DiasNaLixeira(), DiasNaLixeiraPadrao);
    DescartarLixeiraAntiga(*ConexaoDb, DiasNaLixeira());
    EXPECT_EQ(linhas("SELECT C_DESCRICAO FROM tbl_lixeira"), (Linhas{{"novo"}}));
    EXPECT_EQ(contar("tbl_lixeira_linhas"), 1);
    // The setting of the program folder, read as a whole number of days or not at all.
    for (const auto& [texto, dias] : std::vector<std::pair<const char*, int>>{{"5", 5}, {"0", 0}, {"-3", 90}, {"dez", 90}}) {
        ASSERT_TRUE(vb::ini_write(ArquivoConfig(), "Lixeira", "Dias", texto));
        EXPECT_EQ(DiasNaLixeira(), dias) << texto;
    }
}

// A receipt stays while its entry is in the bin and comes back with it; when the entry's item
// leaves the bin (expired or emptied), or was gone before, the receipt's bytes go too. An
// instalment deleted alone keeps its header in the books, and its entry's receipts stay.
TEST_F(Lixeira, ReceiptsLeaveWithTheirEntryForGoodNotBefore) {
    fixture();
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_MODO_FORMULARIO) VALUES (23, 1, 1, 0)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(230, 23, '2024-01-20', 'Mercado', 80, 1)");
    // 99: an entry gone for good before receipts were cleared with it.
    sql("INSERT INTO tbl_comprovantes (C_CODCOMP, C_CODFIN, C_NOME, C_TIPO, C_TAMANHO, C_DADOS, C_DATA) VALUES "
        "(1, 20, 'a.pdf', 3, 5, '%PDF-', NOW()), (2, 21, 'b.pdf', 3, 5, '%PDF-', NOW()), (3, 22, 'c.pdf', 3, 5, '%PDF-', "
        "NOW()), (4, 23, 'd.pdf', 3, 5, '%PDF-', NOW()), (5, 99, 'e.pdf', 3, 5, '%PDF-', NOW())");
    const char* quais = "SELECT C_CODCOMP FROM tbl_comprovantes ORDER BY C_CODCOMP";
    LancamentoLido l20 = lido(20);
    ASSERT_TRUE(ExcluirParcela(201, l20));
    ASSERT_EQ(ExcluirLancamento(21, lido(21)), ResultadoExclusao::Excluido);
    ASSERT_EQ(ExcluirLancamento(22, lido(22)), ResultadoExclusao::Excluido);
    ASSERT_EQ(ExcluirLancamento(23, lido(23)), ResultadoExclusao::Excluido);
    EXPECT_EQ(linhas(quais), (Linhas{{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}));
    // Every item but the transfer's expires.
    sql("UPDATE tbl_lixeira SET C_DATA = NOW() - INTERVAL 91 DAY WHERE C_TIPO <> 2");
    DescartarLixeiraAntiga(*ConexaoDb, DiasNaLixeira());
    EXPECT_EQ(linhas(quais), (Linhas{{"1"}, {"3"}}));
    ASSERT_EQ(lixeira::Restaurar(unico_item()), lixeira::ResultadoRestauracao::Restaurado);
    lixeira::Esvaziar();
    EXPECT_EQ(linhas(quais), (Linhas{{"1"}, {"3"}}));
    ASSERT_EQ(ExcluirLancamento(22, lido(22)), ResultadoExclusao::Excluido);
    lixeira::Esvaziar();
    EXPECT_EQ(linhas(quais), (Linhas{{"1"}}));
}

}  // namespace
}  // namespace fintaro
