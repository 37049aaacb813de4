// Categories that learn: the proposals of the rules matched on the shop, of the earlier entries
// (imported and typed) and of the PIX names; a choice carried to the file's other lines of the
// shop; and the road through the database: a rule learnt from one line taking the shop's later
// lines, typed entries proposing, and no wrong category over a slice of the household's year.
#include "fintaro/importacao/aprendizado.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/importacao/aprendizado_testing.h"
#include "fintaro/importacao/importacao_testing.h"
#include "fintaro/startup/esquema.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace fintaro::importacao {
namespace {

using testing::data;
using testing::linha;

std::vector<extrato::Lancamento> linhas_de(const std::vector<std::pair<const char*, std::int64_t>>& ds) {
    std::vector<extrato::Lancamento> out;
    int dia = 1;
    for (const auto& [d, centavos] : ds) out.push_back(linha(data(2026, 3, dia++), centavos, d));
    return out;
}

Regra regra(std::int32_t codigo, const char* texto, std::int32_t categoria, std::int32_t contato = 0,
            bool comeca_com = false) {
    return {.codigo = codigo, .texto = texto, .comeca_com = comeca_com, .contato = contato, .categoria = categoria};
}

TEST(Aprendizado, RulesTakeTheShopOnOtherDaysTheMostParticularFirst) {
    Conhecimento k;
    k.regras = {regra(1, "POSTO SHELL", 4),          regra(2, "shell", 9),
                regra(3, "Uber", 5),                  regra(4, "Uber Eats", 3),
                regra(5, "COMPRA - RSHOP-OLD-01/12", 7), regra(6, "PIX RECEBIDO", 8),
                regra(7, "Padaria", 0, 0),  // its category and contact deleted since
                regra(8, "casa sol", 11),             regra(9, "sol casa", 12),
                regra(10, "TAR", 16, 0, true),        regra(11, "Loja 5", 2)};
    const struct {
        const char* descricao;
        std::int32_t regra, categoria;
    } casos[] = {
        {"COMPRA - RSHOP-POSTO SHELL-15/03", 1, 4},
        {"AUTO POSTO SHELL CURITIBA PR", 1, 4},  // the rule's words inside the shop's
        {"SHELL BOX", 2, 9},
        {"UBER *EATS SAO PAULO BRA", 4, 3},      // more particular than "Uber"
        {"Uber *Trip", 3, 5},
        {"COMPRA - RSHOP-OLD-01/12", 5, 7},      // a rule of the whole description, as rules were made
        {"COMPRA - RSHOP-OLD-02/12", 0, 0},
        {"PIX RECEBIDO", 6, 8},
        {"PIX RECEBIDO MARIA SOUZA", 6, 8},      // in the description, not the shop
        {"Compra no débito - PADARIA", 0, 0},
        {"CASA SOL CASA", 8, 11},                // equally particular: the first made
        {"TAR PACOTE ITAU", 10, 16},
        {"IOF TAR", 0, 0},                       // "começa com"
        {"Loja 5 centro", 11, 2},
        {"Loja 51 centro", 11, 2},               // as a text inside the description
        {"Loja 6", 0, 0},
        {"BARBEARIA SHELLY", 2, 9},              // inside the description's words, as rules always took
    };
    std::vector<extrato::Lancamento> ls;
    for (const auto& c : casos) ls.push_back(linha(data(2026, 3, 1), -1000, c.descricao));
    const std::vector<Proposta> ps = propor(k, 1, ls);
    for (std::size_t i = 0; i < ps.size(); ++i) {
        SCOPED_TRACE(casos[i].descricao);
        EXPECT_EQ(ps[i].regra, casos[i].regra);
        EXPECT_EQ(ps[i].categoria, casos[i].categoria);
        EXPECT_EQ(ps[i].origem_categoria, casos[i].regra ? Origem::Regra : Origem::Nenhuma);
    }
    EXPECT_EQ(motivo(ps[0]), "Regra: contém \"POSTO SHELL\"");
    EXPECT_EQ(motivo(ps[11]), "Regra: começa com \"TAR\"");
}

Anterior anterior(const char* historico, bool saida, std::int32_t lancamento, std::int32_t conta,
                  std::int32_t categoria, std::int32_t contato, std::int64_t dia) {
    return {.historico = historico, .saida = saida, .lancamento = lancamento, .conta = conta, .categoria = categoria,
            .contato = contato, .dia = dia};
}

// A transfer's payee that no contact is named after proposes the party the earlier entries of
// that direction holding the name were typed with (the employer of the earlier salaries), not a
// new contact; a payee none of them names is still proposed as new.
TEST(Aprendizado, APayeeNoContactHasProposesThePartyTheEarlierEntriesHoldingItName) {
    Conhecimento k;
    k.contatos = {{6, "ACME Indústria Ltda"}, {7, "Mercado Bom"}};
    k.anteriores = {anterior("Salário de abril", false, 10, 1, 9, 6, 80), anterior("Salário de março", false, 11, 1, 9, 6, 50),
                    anterior("Adiantamento salario", true, 12, 1, 4, 7, 40)};
    const struct {
        const char* descricao;
        std::int64_t centavos;
        std::int32_t contato;
        const char* contato_novo;
    } casos[] = {
        {"TED RECEBIDA - SALARIO", 500000, 6, ""},
        {"Pix recebido - JOAO PEREIRA", 10000, 0, "JOAO PEREIRA"},
        {"Pix enviado - SALARIO", -10000, 7, ""},  // the expenses' own
    };
    std::vector<extrato::Lancamento> ls;
    for (const auto& c : casos) ls.push_back(linha(data(2026, 3, 1), c.centavos, c.descricao));
    const std::vector<Proposta> ps = propor(k, 1, ls);
    for (std::size_t i = 0; i < ps.size(); ++i) {
        SCOPED_TRACE(casos[i].descricao);
        EXPECT_EQ(ps[i].loja.nome.empty(), false);
        EXPECT_EQ(ps[i].contato, casos[i].contato);
        EXPECT_EQ(ps[i].contato_novo, casos[i].contato_novo);
    }
}

TEST(Aprendizado, EarlierEntriesOfTheShopProposeInTheirDirectionThisAccountFirst) {
    Conhecimento k;
    k.anteriores = {
        // Typed in cash (account 2) as the person writes it, and once under another category.
        anterior("Padaria Pão Quente", true, 1, 2, 1, 0, 100), anterior("PADARIA PAO QUENTE", true, 2, 2, 1, 0, 101),
        anterior("padaria pao quente", true, 3, 2, 1, 0, 102), anterior("Padaria Pão Quente", true, 4, 2, 2, 0, 103),
        // Fuel: this account's own choice differs from the other's.
        anterior("RSHOP-POSTO SHELL-01/02", true, 10, 1, 4, 0, 100), anterior("POSTO SHELL", true, 11, 2, 9, 0, 101),
        anterior("POSTO SHELL", true, 12, 2, 9, 0, 102), anterior("POSTO SHELL", true, 13, 2, 9, 0, 103),
        // One person, two directions.
        anterior("PIX TRANSF JOAO SILVA01/02", false, 20, 1, 15, 7, 100),
        anterior("PIX ENVIADO JOAO SILVA", true, 21, 1, 21, 7, 100),
        // Five instalments of one purchase against two purchases.
        anterior("MAGAZINE LUIZA 01/05", true, 30, 1, 17, 0, 100), anterior("MAGAZINE LUIZA 02/05", true, 30, 1, 17, 0, 130),
        anterior("MAGAZINE LUIZA 03/05", true, 30, 1, 17, 0, 160), anterior("MAGAZINE LUIZA 04/05", true, 30, 1, 17, 0, 190),
        anterior("MAGAZINE LUIZA 05/05", true, 30, 1, 17, 0, 220), anterior("MAGAZINE LUIZA", true, 31, 1, 18, 0, 90),
        anterior("MAGAZINE LUIZA", true, 32, 1, 18, 0, 95),
        // A tie: the latest.
        anterior("DROGASIL", true, 40, 1, 6, 0, 100), anterior("DROGASIL", true, 41, 1, 7, 0, 200),
        // The contact alone.
        anterior("CONDOMINIO ED SOLAR", true, 50, 1, 0, 3, 100),
        // A line that names no shop teaches nothing.
        anterior("PIX RECEBIDO", false, 60, 1, 8, 0, 100),
    };
    const std::vector<extrato::Lancamento> ls = linhas_de({
        {"Compra no débito - PADARIA PAO QUENTE", -1850},
        {"COMPRA - RSHOP-POSTO SHELL-03/03", -20000},
        {"PIX TRANSF JOAO SILVA03/03", 150000},
        {"PIX TRANSF JOAO SILVA04/03", -5000},
        {"MAGAZINE LUIZA 06/10", -3299},
        {"COMPRA - RSHOP-DROGASIL-05/03", -6700},
        {"PAG BOLETO CONDOMINIO ED SOLAR", -68000},
        {"PIX RECEBIDO", 3000},
        {"PADARIA PAO QUENTE", 500},  // money in: no expense proposes it
    });
    const std::vector<Proposta> ps = propor(k, 1, ls);
    const std::int32_t categorias[] = {1, 4, 15, 21, 18, 7, 0, 0, 0};
    for (std::size_t i = 0; i < ps.size(); ++i) {
        SCOPED_TRACE(ls[i].descricao);
        EXPECT_EQ(ps[i].categoria, categorias[i]);
        EXPECT_EQ(ps[i].origem_categoria, categorias[i] ? Origem::Lancamentos : Origem::Nenhuma);
    }
    EXPECT_EQ(ps[0].lancamentos, 3);
    EXPECT_EQ(motivo(ps[0]), "3 lançamentos anteriores de PADARIA PAO QUENTE");
    EXPECT_EQ(ps[2].contato, 7);
    EXPECT_EQ(ps[6].contato, 3);
    EXPECT_EQ(ps[6].origem_contato, Origem::Lancamentos);
    // Another account has no fuel of its own: every account's.
    EXPECT_EQ(propor(k, 3, ls)[1].categoria, 9);
}

TEST(Aprendizado, APixNameProposesItsContactOrANewOne) {
    Conhecimento k;
    k.contatos = {{1, "Maria Souza"}, {2, "Maria Silva"}, {3, "João da Silva"}, {4, "Lucas Prado"}};
    k.regras = {regra(1, "LUCAS PRADO", 23, 9)};
    k.anteriores = {anterior("ENVIO PIX JOAO SILVA", true, 1, 1, 13, 2, 100)};
    const std::vector<extrato::Lancamento> ls = linhas_de({
        {"Transferência enviada pelo Pix - MARIA SOUZA - •••.123.456-•• - BCO DO BRASIL S.A. (0001)", -5000},
        {"Pix - Enviado 02/03 10:00 CARLOS PEREIRA", -5000},
        {"PIX TRANSF MARIA S03/03", -5000},           // two Marias: the person chooses
        {"Pix recebido: \"Cp :12345678-LUCAS PRADO\"", 4000},  // the rule's contact
        {"ENVIO PIX JOAO SILVA", -18000},              // the earlier entries' contact before the name's
        {"COMPRA - RSHOP-CARLOS PEREIRA-01/03", -100},  // a shop is no payee
    });
    const std::vector<Proposta> ps = propor(k, 1, ls);
    EXPECT_EQ(ps[0].contato, 1);
    EXPECT_EQ(ps[0].origem_contato, Origem::Nome);
    EXPECT_EQ(motivo(ps[0]), "Contato pelo nome MARIA SOUZA");
    EXPECT_EQ(ps[1].contato, 0);
    EXPECT_EQ(ps[1].contato_novo, "CARLOS PEREIRA");
    EXPECT_EQ(motivo(ps[1]), "Novo contato: CARLOS PEREIRA");
    EXPECT_EQ(ps[2].contato, 0);
    EXPECT_EQ(ps[2].contato_novo, "");
    EXPECT_EQ(ps[3].contato, 9);
    EXPECT_EQ(ps[3].origem_contato, Origem::Regra);
    EXPECT_EQ(ps[4].contato, 2);
    EXPECT_EQ(ps[4].origem_contato, Origem::Lancamentos);
    EXPECT_EQ(ps[5].contato, 0);
    EXPECT_EQ(ps[5].contato_novo, "");
}

TEST(Aprendizado, AChoiceCarriesToTheFilesOtherLinesOfTheShop) {
    const std::vector<extrato::Lancamento> ls = linhas_de({
        {"COMPRA - RSHOP-POSTO SHELL-01/03", -20000},   // 0: chosen
        {"RSHOP-POSTO SHELL-05/03", -18000},            // 1: same shop
        {"AUTO POSTO SHELL CURITIBA PR", -9000},        // 2: a rule of "POSTO SHELL" takes it too
        {"RSHOP-POSTO SHELL-06/03", 5000},              // 3: money back: other direction
        {"COMPRA - RSHOP-DROGASIL-07/03", -6700},       // 4: another shop
        {"RSHOP-POSTO SHELL-09/03", -15000},            // 5: the person chose its category before
        {"RSHOP-POSTO SHELL-10/03", -15000},            // 6: not a new entry in the review
        {"COMPRA - RSHOP-DROGARIA SAO PAULO-11/03", -3000},  // 7
        {"PIX RECEBIDO", 3000},                         // 8, 9: no shop named
        {"PIX RECEBIDO", 4000},
    });
    std::vector<Proposta> ps = propor(Conhecimento{}, 1, ls);
    const auto aceita = [](std::size_t i) { return i != 6; };
    Escolha antes;
    antes.categoria = 7;
    EXPECT_EQ(escolher(ps, {5}, antes, aceita), (std::vector<std::size_t>{5, 0, 1, 2}));
    Escolha e;
    e.categoria = 4;
    e.contato = 12;
    EXPECT_EQ(escolher(ps, {0}, e, aceita), (std::vector<std::size_t>{0, 1, 2, 5}));
    EXPECT_EQ(ps[0].origem_categoria, Origem::Escolha);
    for (std::size_t i : {1, 2}) {
        EXPECT_EQ(ps[i].categoria, 4);
        EXPECT_EQ(ps[i].contato, 12);
        EXPECT_EQ(ps[i].origem_categoria, Origem::MesmaLoja);
        EXPECT_EQ(motivo(ps[i]), "Escolhido na linha 1");
    }
    EXPECT_EQ(ps[3].categoria, 0);
    EXPECT_EQ(ps[4].categoria, 0);
    EXPECT_EQ(ps[5].categoria, 7);  // the person's own choice stays; the contact came
    EXPECT_EQ(ps[5].contato, 12);
    EXPECT_EQ(ps[6].categoria, 0);
    EXPECT_EQ(motivo(ps[0]), "Escolhido nesta linha");
    // The "contém" edited: what the edited rule would take.
    Escolha drog;
    drog.categoria = 6;
    drog.contem = " Drog ";
    EXPECT_EQ(escolher(ps, {4}, drog, aceita), (std::vector<std::size_t>{4, 7}));
    EXPECT_EQ(ps[4].loja.texto, "Drog");
    // A line naming no shop carries nothing, until the person names one.
    Escolha pix;
    pix.categoria = 23;
    EXPECT_EQ(escolher(ps, {8}, pix, aceita), (std::vector<std::size_t>{8}));
    pix.contem = "PIX RECEBIDO";
    EXPECT_EQ(escolher(ps, {8}, pix, aceita), (std::vector<std::size_t>{8, 9}));
}

TEST(Aprendizado, SeveralSelectedLinesTakeOneChoiceEachCarryingToItsShop) {
    const std::vector<extrato::Lancamento> ls = linhas_de({
        {"Compra no débito - PADARIA PAO QUENTE", -1000},  // 0 selected
        {"COMPRA CARTAO DEB MC FINAL 4412 - 01/03 CAFE DO PONTO", -900},  // 1 selected
        {"Compra no débito - PADARIA PAO QUENTE", -1200},
        {"COMPRA CARTAO DEB MC FINAL 9031 - 02/03 CAFE DO PONTO", -800},
        {"COMPRA CARTAO DEB MC FINAL 9031 - 02/03 CAFE DO PONTO", -800},
        {"Uber *Trip", -2300},
    });
    std::vector<Proposta> ps = propor(Conhecimento{}, 1, ls);
    Escolha e;
    e.categoria = 1;
    e.contato = 5;
    EXPECT_EQ(escolher(ps, {1, 0, 1}, e), (std::vector<std::size_t>{1, 0, 2, 3, 4}));
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(ps[i].categoria, 1);
        EXPECT_EQ(ps[i].contato, 5);
    }
    EXPECT_EQ(ps[2].linha_escolhida, 0u);
    EXPECT_EQ(ps[3].linha_escolhida, 1u);
    EXPECT_EQ(ps[5].categoria, 0);
}

// --- through the database --------------------------------------------------------------------

// The proposals of a review's lines, read where the review keeps them, are those of the same
// statement lines handed over alone: a statement repeating its shops in both directions, rules,
// earlier entries of this account and others, payees known and unknown.
TEST(Aprendizado, AReviewsLinesAreProposedAsTheirStatementLinesAre) {
    Conhecimento k;
    k.regras = {regra(1, "POSTO SHELL", 4), regra(2, "TAR", 16, 0, true), regra(3, "Uber", 5, 2)};
    k.contatos = {{1, "Maria Souza"}, {2, "Uber do Brasil"}, {3, "Ana Lima"}, {4, "Ana Lima Costa"}};
    k.anteriores = {anterior("Padaria Pão Quente", true, 1, 2, 1, 0, 100),
                    anterior("PADARIA PAO QUENTE", true, 2, 1, 7, 3, 101),
                    anterior("Salário ACME", false, 3, 1, 9, 0, 90)};
    const struct {
        const char* descricao;
        std::int64_t centavos;
        std::int32_t categoria, contato;
        const char* contato_novo;
    } casos[] = {
        {"COMPRA - RSHOP-POSTO SHELL-15/03", -20000, 4, 0, ""},
        {"COMPRA - RSHOP-POSTO SHELL-15/03", -20000, 4, 0, ""},  // the same line twice
        {"COMPRA - RSHOP-POSTO SHELL-16/03", 5000, 4, 0, ""},    // a refund of the shop
        {"Compra no débito - PADARIA PAO QUENTE", -1850, 7, 3, ""},  // this account's entries first
        {"Compra no débito - PADARIA PAO QUENTE", 1850, 0, 0, ""},   // no income of the shop
        {"TED RECEBIDA SALARIO ACME", 500000, 9, 0, "SALARIO ACME"},  // the typed salary's shop
        {"Transferência enviada pelo Pix - MARIA SOUZA", -3000, 0, 1, ""},
        {"Transferência enviada pelo Pix - JOAO PEREIRA", -3000, 0, 0, "JOAO PEREIRA"},
        {"Transferência recebida pelo Pix - ANA LIMA", 3000, 0, 3, ""},
        {"UBER *TRIP", -2390, 5, 2, ""},
        {"TAR PACOTE ITAU", -4590, 16, 0, ""},
        {"PIX RECEBIDO", 10000, 0, 0, ""},
    };
    std::vector<extrato::Lancamento> ls;
    std::vector<LinhaRevisao> revisao;
    int dia = 1;
    for (const auto& c : casos) {
        ls.push_back(linha(data(2026, 3, dia++), c.centavos, c.descricao));
        LinhaRevisao lr;
        lr.lancamento = ls.back();
        revisao.push_back(lr);
    }
    const std::vector<Proposta> sos = propor(k, 1, ls), da_revisao = propor(k, 1, revisao);
    ASSERT_EQ(da_revisao.size(), sos.size());
    for (std::size_t i = 0; i < sos.size(); ++i) {
        SCOPED_TRACE(casos[i].descricao);
        const Proposta &a = sos[i], &b = da_revisao[i];
        EXPECT_EQ(a.categoria, casos[i].categoria);
        EXPECT_EQ(a.contato, casos[i].contato);
        EXPECT_EQ(a.contato_novo, casos[i].contato_novo);
        EXPECT_EQ(b.loja.texto, a.loja.texto);
        EXPECT_EQ(b.loja.chave, a.loja.chave);
        EXPECT_EQ(b.loja.nome, a.loja.nome);
        EXPECT_EQ(b.loja.sem_loja, a.loja.sem_loja);
        EXPECT_EQ(b.saida, a.saida);
        EXPECT_EQ(b.dobrada, a.dobrada);
        EXPECT_EQ(b.categoria, a.categoria);
        EXPECT_EQ(b.contato, a.contato);
        EXPECT_EQ(b.origem_categoria, a.origem_categoria);
        EXPECT_EQ(b.origem_contato, a.origem_contato);
        EXPECT_EQ(b.contato_novo, a.contato_novo);
        EXPECT_EQ(b.regra, a.regra);
        EXPECT_EQ(b.regra_texto, a.regra_texto);
        EXPECT_EQ(b.regra_comeca_com, a.regra_comeca_com);
        EXPECT_EQ(b.lancamentos, a.lancamentos);
        EXPECT_EQ(motivo(b), motivo(a));
    }
}

class AprendizadoLivros : public ::testing::Test {
protected:
    void SetUp() override {
        c_ = vb::Ref<ado::Connection>(new ado::Connection());
        c_->CursorLocation = ado::adUseClient;
        c_->Open(ado::testing::PrivateServer::shared().fresh_database("fintaro_aprendizado"));
        ExecutarScript(*c_, ScriptEstrutura());
    }
    void sql(const std::string& s) { c_->Execute(s); }
    std::string valor(const std::string& consulta) { return testing::valor(*c_, consulta); }
    // An entry typed by hand: one row, paid.
    void digitar(int conta, int tipo, const char* historico, const char* dia, const char* categoria,
                 const char* contato = "NULL") {
        sql("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (" + std::to_string(tipo) + ", " +
            std::to_string(conta) + ", " + contato + ", " + categoria + ")");
        sql(std::string("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
                        "(LAST_INSERT_ID(), '") +
            dia + "', '" + historico + "', 10.00, 1)");
    }
    vb::Ref<ado::Connection> c_;
};

// The person's choice on one line, saved with the import as its shop's rule, takes the shop's
// lines of the next file: other days, card endings, a city.
TEST_F(AprendizadoLivros, ARuleLearntFromOneLineTakesTheShopOnOtherDays) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Itaú')");
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Alimentação'), (4, 'Combustível')");
    extrato::Extrato e;
    e.lancamentos = {linha(data(2026, 1, 5), -20000, "COMPRA - RSHOP-POSTO SHELL-05/01"),
                     linha(data(2026, 1, 9), -1850, "COMPRA - RSHOP-PADARIA PAO QUENTE-09/01")};
    Revisao r = revisar(*c_, 1, e);
    std::vector<extrato::Lancamento> ls;
    for (const auto& l : r.linhas) ls.push_back(l.lancamento);
    std::vector<Proposta> ps = propor(*c_, 1, ls);
    ASSERT_EQ(ps[0].categoria, 0);
    Escolha esc;
    esc.categoria = 4;
    escolher(ps, {0}, esc);
    r.linhas[0].categoria = ps[0].categoria;
    r.linhas[0].lembrar = true;
    r.linhas[0].texto_regra = ps[0].loja.texto;
    ASSERT_GT(salvar(*c_, r), 0);
    EXPECT_EQ(valor("SELECT C_TEXTO FROM tbl_importacao_regras"), "POSTO SHELL");

    const std::vector<extrato::Lancamento> depois = {
        linha(data(2026, 2, 3), -18000, "RSHOP-POSTO SHELL-03/02"),
        linha(data(2026, 2, 20), -9000, "COMPRA - RSHOP-POSTO SHELL-20/02"),
        linha(data(2026, 3, 1), -9500, "COMPRA CARTAO DEBITO MASTERCARD 01/03 AUTO POSTO SHELL CURITIBA PR"),
        linha(data(2026, 3, 2), -1850, "COMPRA - RSHOP-PADARIA PAO QUENTE-02/03")};
    const std::vector<Proposta> novas = propor(*c_, 1, depois);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(depois[i].descricao);
        EXPECT_EQ(novas[i].categoria, 4);
        EXPECT_EQ(novas[i].origem_categoria, Origem::Regra);
    }
    EXPECT_EQ(novas[3].categoria, 0);  // the bakery was saved without a category
}

// Entries the person typed (in another account, as people write them) propose for the imported
// lines of their shop; those out of reach, or of a category deleted since, do not.
TEST_F(AprendizadoLivros, TypedEntriesProposeTheirShopsCategoryAndContact) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Nubank'), (2, 'Carteira')");
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Padaria'), (2, 'Mercado'), (3, 'Farmácia')");
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME) VALUES (1, 'Padaria Pão Quente')");
    digitar(2, 1, "Padaria Pão Quente", "2026-02-10", "1", "1");
    digitar(2, 1, "padaria pão quente", "2026-02-17", "1", "1");
    digitar(2, 1, "Supermercado Extra", "2024-01-10", "2");  // more than a year before the file
    digitar(2, 1, "Drogasil", "2026-02-11", "3");
    sql("DELETE FROM tbl_categorias WHERE C_CODCAT = 3");
    const std::vector<extrato::Lancamento> ls = {
        linha(data(2026, 3, 2), -1850, "Compra no débito - PADARIA PAO QUENTE"),
        linha(data(2026, 3, 3), -24000, "Compra no débito - SUPERMERCADO EXTRA"),
        linha(data(2026, 3, 4), -6700, "Compra no débito - DROGASIL"),
    };
    const std::vector<Proposta> ps = propor(*c_, 1, ls);
    EXPECT_EQ(ps[0].categoria, 1);
    EXPECT_EQ(ps[0].contato, 1);
    EXPECT_EQ(ps[0].origem_categoria, Origem::Lancamentos);
    EXPECT_EQ(ps[0].lancamentos, 2);
    EXPECT_EQ(ps[1].categoria, 0);
    EXPECT_EQ(ps[2].categoria, 0);
    // Reaching further back finds the supermarket; at most the latest entry, one vote.
    OpcoesAprendizado o;
    o.dias_antes = 800;
    EXPECT_EQ(propor(*c_, 1, ls, o)[1].categoria, 2);
    o.limite = 1;
    EXPECT_EQ(propor(*c_, 1, ls, o)[0].lancamentos, 1);
}

// The household's year, two accounts of it: after three months categorised, the later months'
// lines come with the person's category or none, never another.
TEST_F(AprendizadoLivros, NoWrongCategoryOverASliceOfTheYear) {
    testing::livros_do_ano(*c_);
    const auto ano = testing::ano_de_extratos();
    const testing::Placar p = testing::simular_ano(*c_, ano, 3, false, {0, 2});
    for (const std::string& erro : p.erros) ADD_FAILURE() << erro;
    EXPECT_EQ(p.erradas, 0);
    ASSERT_GT(p.linhas, 300);
    EXPECT_GE(p.certas * 100, p.linhas * 80) << p.certas << " de " << p.linhas;
    EXPECT_GE(p.pix_com_contato, p.pix);
}

}  // namespace
}  // namespace fintaro::importacao
