// Split entries: the parts of a row add up to it or are refused, saying what is left; shared
// among instalments to the cent; and the budget's kept sums (its triggers, and the full sum it
// is made again from) count each part in its category, equal to a sum worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/partes.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/linha_lida.h"
#include "platform/base/error.h"

namespace fintaro {
namespace {

vb::Currency R(std::int64_t centavos) { return vb::Currency::from_scaled(centavos * 100); }

TEST(Partes, TheSumIsRefusedUnlessExactAndSaysWhatIsLeft) {
    struct Caso {
        const char* nome;
        std::vector<Parte> partes;
        std::int64_t total;
        std::string erro;  // empty: accepted
    };
    const std::vector<Caso> casos = {
        {"sem partes", {}, 10000, ""},
        {"exata", {{1, R(6000), "feira"}, {2, R(4000), ""}}, 10000, ""},
        {"uma só", {{1, R(10000), ""}}, 10000, ""},
        {"salário menos descontos", {{1, R(500000), ""}, {2, R(-55000), "INSS"}, {3, R(-30000), "IRRF"}}, 415000, ""},
        {"falta um centavo", {{1, R(6000), ""}, {2, R(3999), ""}}, 10000,
         "As partes somam 99,99, e o lançamento é de 100,00: faltam 0,01."},
        {"sobra", {{1, R(6000), ""}, {2, R(4500), ""}}, 10000,
         "As partes somam 105,00, e o lançamento é de 100,00: sobram 5,00."},
        {"sem categoria", {{1, R(6000), ""}, {0, R(4000), ""}}, 10000, "A parte 2 está sem categoria."},
        {"sem valor", {{1, R(10000), ""}, {2, R(0), ""}}, 10000, "A parte 2 está sem valor."},
        {"fração de centavo", {{1, vb::Currency::from_scaled(999950), ""}, {2, vb::Currency::from_scaled(50), ""}}, 10000,
         "A parte 1 tem frações de centavo."},
    };
    for (const Caso& c : casos) EXPECT_EQ(ConferirPartes(c.partes, R(c.total)), c.erro) << c.nome;
}

TEST(Partes, TheRestFillsTheLastPart) {
    std::vector<Parte> p{{1, R(6000), ""}, {2, R(0), ""}};
    EXPECT_TRUE(PreencherRestante(p, R(10050)));
    EXPECT_EQ(p[1].valor, R(4050));
    EXPECT_EQ(ConferirPartes(p, R(10050)), "");
    // The others already tell it all: the last would be of nothing.
    std::vector<Parte> cheia{{1, R(10050), ""}, {2, R(7), ""}};
    EXPECT_FALSE(PreencherRestante(cheia, R(10050)));
    EXPECT_EQ(cheia[1].valor, R(7));
}

TEST(Partes, InstalmentsShareThePartsToTheCent) {
    struct Caso {
        std::vector<std::int64_t> partes, parcelas;
    };
    const std::vector<Caso> casos = {
        {{10000, 5001}, {5001, 5000, 5000}},
        {{1, 1, 1}, {1, 1, 1}},
        {{3333, 3333, 3334}, {2500, 2500, 2500, 2500}},
        {{500000, -55000, -30000}, {138334, 138333, 138333}},
        {{99999999999999, 1}, {33333333333334, 33333333333333, 33333333333333}},
        {{7}, {1, 2, 4}},
    };
    for (const Caso& c : casos) {
        std::vector<Parte> partes;
        for (std::size_t j = 0; j < c.partes.size(); ++j)
            partes.push_back({static_cast<std::int32_t>(j + 1), R(c.partes[j]), "n" + std::to_string(j)});
        std::vector<vb::Currency> parcelas;
        for (std::int64_t v : c.parcelas) parcelas.push_back(R(v));
        const auto r = DividirPorParcela(partes, parcelas);
        ASSERT_TRUE(r.has_value());
        ASSERT_EQ(r->size(), parcelas.size());
        std::map<std::int32_t, std::int64_t> por_parte;
        for (std::size_t i = 0; i < r->size(); ++i) {
            EXPECT_EQ(ConferirPartes((*r)[i], parcelas[i]), "") << "parcela " << i;
            for (const Parte& p : (*r)[i]) {
                por_parte[p.categoria] += p.valor.scaled / 100;
                EXPECT_EQ(p.observacao, "n" + std::to_string(p.categoria - 1));
            }
        }
        for (std::size_t j = 0; j < c.partes.size(); ++j) EXPECT_EQ(por_parte[static_cast<std::int32_t>(j + 1)], c.partes[j]);
        // Each share is the part's proportion rounded to a cent either way.
        std::int64_t total = 0;
        for (std::int64_t v : c.parcelas) total += v;
        for (std::size_t i = 0; i < r->size(); ++i)
            for (const Parte& p : (*r)[i]) {
                const long double exato =
                    static_cast<long double>(c.partes[static_cast<std::size_t>(p.categoria - 1)]) * c.parcelas[i] / total;
                EXPECT_LT(std::abs(static_cast<long double>(p.valor.scaled / 100) - exato), 1.0L);
            }
    }
    EXPECT_FALSE(DividirPorParcela({{1, R(100), ""}}, {R(50), R(49)}).has_value());
}

TEST(Partes, ProportionsToldForAnotherAmountAddUpToIt) {
    struct Caso {
        const char* nome;
        std::vector<std::int64_t> partes;
        std::int64_t total;
        std::vector<std::int64_t> esperadas;  // empty: refused
    };
    const std::vector<Caso> casos = {
        {"mesmo total", {6000, 4000}, 10000, {6000, 4000}},
        {"metade", {6000, 4000}, 5000, {3000, 2000}},
        {"terços de um centavo", {1, 1, 1}, 2, {1, 1}},
        {"um terço cada", {3333, 3333, 3334}, 10001, {3333, 3333, 3335}},
        {"maior que a soma", {2500, 7500}, 20001, {5000, 15001}},
        {"salário menos descontos", {500000, -55000, -30000}, 498000, {600000, -66000, -36000}},
        {"soma zero", {5000, -5000}, 100, {}},
        {"total zero", {5000}, 0, {}},
        {"sem partes", {}, 100, {}},
    };
    for (const Caso& c : casos) {
        std::vector<Parte> partes;
        for (std::size_t j = 0; j < c.partes.size(); ++j)
            partes.push_back({static_cast<std::int32_t>(j + 1), R(c.partes[j]), "n" + std::to_string(j)});
        const auto r = PartesProporcionais(partes, R(c.total));
        if (c.esperadas.empty()) {
            EXPECT_FALSE(r.has_value()) << c.nome;
            continue;
        }
        ASSERT_TRUE(r.has_value()) << c.nome;
        EXPECT_EQ(ConferirPartes(*r, R(c.total)), "") << c.nome;
        std::vector<std::int64_t> valores;
        for (const Parte& p : *r) {
            valores.push_back(p.valor.scaled / 100);
            EXPECT_EQ(p.observacao, "n" + std::to_string(p.categoria - 1)) << c.nome;
        }
        EXPECT_EQ(valores, c.esperadas) << c.nome;
    }
}

class PartesBase : public testing::LancamentosTest {
protected:
    static constexpr std::int32_t CatMercado = 3, CatLimpeza = 4, CatFarmacia = 5, CatInss = 6;

    void SetUp() override {
        LancamentosTest::SetUp();
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (3, 'Mercado'), (4, 'Limpeza'), "
            "(5, 'Farmácia'), (6, 'INSS')");
    }

    // An entry of one row per amount (dated the 10th of consecutive months from `mes`/2024).
    std::int32_t lancar(std::int32_t tipo, std::int32_t categoria, const std::vector<std::int64_t>& valores, int mes = 3,
                        std::int32_t conta = ContaBanco) {
        CabecalhoLancamento cab;
        cab.tipo = tipo;
        cab.conta = conta;
        cab.categoria = categoria;
        std::vector<ParcelaLancamento> parcelas;
        for (std::size_t i = 0; i < valores.size(); ++i) {
            ParcelaLancamento p;
            char data[16];
            std::snprintf(data, sizeof data, "10/%02d/2024", mes + static_cast<int>(i));
            p.data = data;
            p.valor = R(valores[i]);
            parcelas.push_back(p);
        }
        LancamentoLido lido;
        EXPECT_EQ(GravarLancamento(cab, parcelas, GravacaoParcelas::PorChave, lido), ResultadoGravacao::Gravado);
        for (const ParcelaLancamento& p : parcelas) linhas_[cab.codigo].push_back(p.codigo);
        return cab.codigo;
    }
    void partes(std::int32_t comp, const std::vector<Parte>& p) {
        TransacaoDb tx;
        GravarPartes(comp, p);
        tx.confirmar();
    }
    // tbl_orcamento_realizado's amounts that are not 0, in cents, by "tipo/categoria/ano-mes".
    std::map<std::string, std::int64_t> mantidos() {
        std::map<std::string, std::int64_t> out;
        for (const auto& l : linhas("SELECT C_TIPO, C_CODCAT, C_ANO, C_MES, CAST(C_VALOR * 100 AS SIGNED) FROM "
                                    "tbl_orcamento_realizado WHERE C_VALOR <> 0"))
            out[l[0] + "/" + l[1] + "/" + l[2] + "-" + l[3]] = std::stoll(l[4]);
        return out;
    }
    // The same made again from every row and part.
    std::map<std::string, std::int64_t> refeitos() {
        ReconstruirSaldos(*ConexaoDb);
        return mantidos();
    }

    std::map<std::int32_t, std::vector<std::int32_t>> linhas_;
};

TEST_F(PartesBase, AWrongSumIsRefusedInTheTransactionAndNothingIsWritten) {
    const std::int32_t e = lancar(TipoDespesa, CatMercado, {15000});
    const std::int32_t comp = linhas_[e][0];
    partes(comp, {{CatMercado, R(9000), "comida"}, {CatLimpeza, R(6000), ""}});
    {
        TransacaoDb tx;
        EXPECT_THROW(GravarPartes(comp, {{CatMercado, R(9000), ""}, {CatLimpeza, R(5000), ""}}), vb::Error);
    }
    EXPECT_EQ(LerPartes(comp), (std::vector<Parte>{{CatMercado, R(9000), "comida"}, {CatLimpeza, R(6000), ""}}));
    // The row's amount is what counts, as stored now: another computer changed it meanwhile.
    sql("UPDATE tbl_financeiro_comp SET C_VALOR = 160.00 WHERE C_CODFIN_COMP = " + std::to_string(comp));
    try {
        TransacaoDb tx;
        GravarPartes(comp, {{CatMercado, R(9000), ""}, {CatLimpeza, R(6000), ""}});
        ADD_FAILURE() << "aceitou";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.description(), "As partes somam 150,00, e o lançamento é de 160,00: faltam 10,00.");
    }
    partes(comp, {});
    EXPECT_TRUE(LerPartes(comp).empty());
}

// A household's months: a market receipt split in three, a salary less INSS, a rent not split;
// then the roads that change them. After each, the kept sums equal those worked out by hand
// and those made again from every row.
TEST_F(PartesBase, TheBudgetCountsEachPartInItsCategory) {
    const std::int32_t mercado = lancar(TipoDespesa, CatMercado, {25000});
    const std::int32_t salario = lancar(TipoReceita, CatSalario, {415000});
    lancar(TipoDespesa, CatAluguel, {120000});
    const std::map<std::string, std::int64_t> sem_partes = mantidos();
    EXPECT_EQ(sem_partes, (std::map<std::string, std::int64_t>{
                              {"1/3/2024-3", 25000}, {"0/2/2024-3", 415000}, {"1/1/2024-3", 120000}}));

    partes(linhas_[mercado][0], {{CatMercado, R(18000), ""}, {CatLimpeza, R(4500), ""}, {CatFarmacia, R(2500), ""}});
    partes(linhas_[salario][0], {{CatSalario, R(470000), "bruto"}, {CatInss, R(-55000), "INSS"}});
    std::map<std::string, std::int64_t> esperado{{"1/3/2024-3", 18000}, {"1/4/2024-3", 4500}, {"1/5/2024-3", 2500},
                                                 {"0/2/2024-3", 470000}, {"0/6/2024-3", -55000},
                                                 {"1/1/2024-3", 120000}};
    EXPECT_EQ(mantidos(), esperado);
    EXPECT_EQ(refeitos(), esperado);

    // The receipt moves to April.
    sql("UPDATE tbl_financeiro_comp SET C_DATA = '2024-04-02' WHERE C_CODFIN_COMP = " +
        std::to_string(linhas_[mercado][0]));
    esperado = {{"1/3/2024-4", 18000}, {"1/4/2024-4", 4500}, {"1/5/2024-4", 2500},
                {"0/2/2024-3", 470000}, {"0/6/2024-3", -55000}, {"1/1/2024-3", 120000}};
    EXPECT_EQ(mantidos(), esperado);
    // Its entry's category changes: the parts keep theirs.
    sql("UPDATE tbl_financeiro SET C_CODCAT = 1 WHERE C_CODFIN = " + std::to_string(mercado));
    EXPECT_EQ(mantidos(), esperado);
    // A part changes its category by another road (a merge of categories).
    sql("UPDATE tbl_financeiro_partes SET C_CODCAT = 3 WHERE C_CODCAT = 5");
    esperado.erase("1/5/2024-4");
    esperado["1/3/2024-4"] = 20500;
    EXPECT_EQ(mantidos(), esperado);
    EXPECT_EQ(refeitos(), esperado);
    // The account leaves the budget and comes back.
    sql("UPDATE tbl_contas SET C_FORA_ORCAMENTO = 1 WHERE C_CODCTA = 1");
    EXPECT_EQ(mantidos(), (std::map<std::string, std::int64_t>{}));
    sql("UPDATE tbl_contas SET C_FORA_ORCAMENTO = 0 WHERE C_CODCTA = 1");
    EXPECT_EQ(mantidos(), esperado);
    // The salary's row is deleted before its entry, the receipt's entry before its row.
    sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = " + std::to_string(salario));
    sql("DELETE FROM tbl_financeiro WHERE C_CODFIN = " + std::to_string(mercado));
    esperado = {{"1/1/2024-3", 120000}};
    EXPECT_EQ(mantidos(), esperado);
    sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = " + std::to_string(mercado));
    EXPECT_EQ(mantidos(), esperado);
    EXPECT_EQ(refeitos(), esperado);
}

// A row deleted by any road (a statement of another program here) takes its parts with it,
// and the budget's sums their moves, whether the entry goes before its rows or after.
TEST_F(PartesBase, ARowDeletedTakesItsPartsWithIt) {
    const std::int32_t a = lancar(TipoDespesa, CatMercado, {10000});
    const std::int32_t b = lancar(TipoDespesa, CatMercado, {20000}, 4);
    partes(linhas_[a][0], {{CatMercado, R(7000), ""}, {CatLimpeza, R(3000), ""}});
    partes(linhas_[b][0], {{CatFarmacia, R(5000), ""}, {CatLimpeza, R(15000), ""}});
    sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = " + std::to_string(a));
    sql("DELETE FROM tbl_financeiro WHERE C_CODFIN = " + std::to_string(a));
    sql("DELETE FROM tbl_financeiro WHERE C_CODFIN = " + std::to_string(b));
    sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = " + std::to_string(b));
    EXPECT_EQ(contar("tbl_financeiro_partes"), 0);
    EXPECT_EQ(mantidos(), (std::map<std::string, std::int64_t>{}));
    EXPECT_EQ(refeitos(), (std::map<std::string, std::int64_t>{}));
}

// A part's tags go with it when the parts are written anew (a change of another part, of its
// amount), are read back with it, follow its shares into each instalment, and keep two parts
// of one category apart when the whole is told back.
TEST_F(PartesBase, APartsTagsStayWithItWhenThePartsAreWrittenAgain) {
    using Nomes = std::vector<std::string>;
    const std::int32_t e = lancar(TipoDespesa, CatMercado, {10000, 10000});
    const std::int32_t comp = linhas_[e][0];
    partes(comp, {{CatMercado, R(7000), "", {"viagem-2027"}}, {CatLimpeza, R(3000), "", {"casa", "reforma"}}});
    const auto ler = [&] { return LerPartes(comp); };
    ASSERT_EQ(ler().size(), 2u);
    EXPECT_EQ(ler()[1].etiquetas, (Nomes{"casa", "reforma"}));
    // Another amount: every part is written anew, under new keys, with its tags.
    partes(comp, {{CatMercado, R(6000), "", {"viagem-2027"}}, {CatLimpeza, R(4000), "", {"casa", "reforma"}}});
    EXPECT_EQ(ler()[0].etiquetas, Nomes{"viagem-2027"});
    EXPECT_EQ(ler()[1].etiquetas, (Nomes{"casa", "reforma"}));
    // Only a tag changed: written too.
    partes(comp, {{CatMercado, R(6000), "", {}}, {CatLimpeza, R(4000), "", {"casa", "reforma"}}});
    EXPECT_TRUE(ler()[0].etiquetas.empty());
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_partes_etiquetas l LEFT JOIN tbl_financeiro_partes p ON "
                     "p.C_CODPAR = l.C_CODPAR WHERE p.C_CODPAR IS NULL"),
              (std::vector<std::vector<std::string>>{{"0"}}));
    // The shares of an instalment entry carry their part's tags; two parts of one category told
    // apart by their tags stay two.
    const auto divididas =
        DividirPorParcela({{CatMercado, R(12000), "", {"viagem-2027"}}, {CatMercado, R(8000), "", {}}}, {R(10000), R(10000)});
    ASSERT_TRUE(divididas);
    {
        TransacaoDb tx;
        GravarPartesDoLancamento(linhas_[e], *divididas, LerPartesDoLancamento(e));
        tx.confirmar();
    }
    const std::vector<Parte> todo = JuntarPartes(LerPartesDoLancamento(e));
    ASSERT_EQ(todo.size(), 2u);
    EXPECT_EQ(todo[0].valor, R(12000));
    EXPECT_EQ(todo[0].etiquetas, Nomes{"viagem-2027"});
    EXPECT_EQ(todo[1].valor, R(8000));
    EXPECT_TRUE(todo[1].etiquetas.empty());
}

// An instalment purchase split: each instalment's parts are written, and the budget's months
// hold each part's share.
TEST_F(PartesBase, AnInstalmentPurchaseSplitCountsEachShareInItsMonth) {
    const std::int32_t e = lancar(TipoDespesa, CatMercado, {3334, 3333, 3333}, 5);
    const auto divididas = DividirPorParcela({{CatMercado, R(5000), ""}, {CatLimpeza, R(5000), ""}},
                                             {R(3334), R(3333), R(3333)});
    ASSERT_TRUE(divididas);
    {
        TransacaoDb tx;
        for (std::size_t i = 0; i < 3; ++i) GravarPartes(linhas_[e][i], (*divididas)[i]);
        tx.confirmar();
    }
    std::int64_t mercado = 0, limpeza = 0;
    for (const auto& [chave, v] : mantidos()) {
        if (chave.starts_with("1/3/")) mercado += v;
        if (chave.starts_with("1/4/")) limpeza += v;
    }
    EXPECT_EQ(mercado, 5000);
    EXPECT_EQ(limpeza, 5000);
    EXPECT_EQ(mantidos(), refeitos());
}

}  // namespace
}  // namespace fintaro
