// Instalments paid early and an invoice split by the issuer: where every cent goes, in SQL, and
// how deleting or changing the purchase undoes them.

#include <gtest/gtest.h>

#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/cartoes/plano_do_emissor.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"

namespace fintaro::cartoes {
namespace {

using namespace testing;

class PlanoDoEmissor : public CartaoTest {
protected:
    void TearDown() override {
        vb::set_clock_for_testing(nullptr);
        CartaoTest::TearDown();
    }
    // The day the expense form's saves place the card on.
    void no_dia(Dia d) {
        hoje_ = vb::Date{static_cast<double>(d)};
        vb::set_clock_for_testing(&hoje_);
    }
    vb::Date hoje_;
    // Each invoice with lines: "2027-04 589.97".
    std::vector<std::string> por_fatura() {
        std::vector<std::string> r;
        for (const auto& l : linhas("SELECT CONCAT(f.C_ANO, '-', LPAD(f.C_MES, 2, '0')), SUM(l.C_VALOR) FROM tbl_cartoes_linhas l "
                                    "JOIN tbl_cartoes_faturas f ON f.C_CODFAT = l.C_CODFAT GROUP BY f.C_ANO, f.C_MES ORDER BY "
                                    "f.C_ANO, f.C_MES"))
            r.push_back(l[0] + " " + l[1]);
        return r;
    }
    // The lines of invoice `m` of a row: "9/10 199.99".
    std::vector<std::string> da_linha(std::int32_t comp, Mes m) {
        std::vector<std::string> r;
        for (const auto& l : linhas("SELECT l.C_NUMERO, l.C_QUANTIDADE, CAST(l.C_VALOR AS CHAR) FROM tbl_cartoes_linhas l JOIN tbl_cartoes_faturas "
                                    "f ON f.C_CODFAT = l.C_CODFAT WHERE l.C_CODFIN_COMP = " +
                                    std::to_string(comp) + " AND f.C_ANO = " + std::to_string(m.ano) + " AND f.C_MES = " +
                                    std::to_string(m.mes) + " ORDER BY l.C_NUMERO"))
            r.push_back(l[0] + "/" + l[1] + " " + l[2]);
        return r;
    }
    std::string saldo_do_cartao() { return linhas("SELECT C_SALDO FROM SALDOCONTAS WHERE C_CODCTA = 5")[0][0]; }
    std::int32_t codfin(std::int32_t comp) {
        return std::stoi(linhas("SELECT C_CODFIN FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = " + std::to_string(comp))[0][0]);
    }
    void excluir(std::int32_t comp) {
        const std::int32_t c = codfin(comp);
        auto f = Executar("Select * From tbl_financeiro Where C_CODFIN=?", {vb::Variant(c)});
        auto p = Executar("Select * From tbl_financeiro_comp Where C_CODFIN=?", {vb::Variant(c)});
        ASSERT_EQ(ExcluirLancamento(c, LerLido(*f, *p)), ResultadoExclusao::Excluido);
    }
    // The entry of row `comp` saved again by the expense form's road with `parcelas`.
    void reparcelar(std::int32_t comp, int parcelas) {
        const std::int32_t c = codfin(comp);
        auto cab = *LerCabecalho(c);
        auto ps = LerParcelas(c);
        Plano plano = PlanoDaLinha(comp);
        plano.parcelas = parcelas;
        auto f = Executar("Select * From tbl_financeiro Where C_CODFIN=?", {vb::Variant(c)});
        auto p = Executar("Select * From tbl_financeiro_comp Where C_CODFIN=?", {vb::Variant(c)});
        LancamentoLido lido = LerLido(*f, *p);
        ASSERT_EQ(GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido,
                                   [plano](const CabecalhoLancamento& k, const std::vector<ParcelaLancamento>& v) {
                                       GravarPlano(k, v, plano);
                                   }),
                  ResultadoGravacao::Gravado);
    }
    static std::string motivo(const std::function<void()>& f) {
        try {
            f();
        } catch (const vb::Error& e) {
            return e.description();
        }
        return "";
    }
};

// The television (1.999,99 in ten: 200,08 then 199,99) seen on 20/03/2027, April's invoice
// open (the third instalment's): the last two (October's and November's) paid early with
// 10,00 off.
TEST_F(PlanoDoEmissor, InstalmentsPaidEarlyMoveIntoTheOpenInvoiceLessTheDiscount) {
    const std::int32_t tv = comprar(dia(2027, 1, 15), "Televisão", "1999.99", CatEletronicos, 10);
    const Dia hoje = dia(2027, 3, 20);
    EXPECT_EQ(ParcelasFuturas(Cartao, tv, hoje).size(), 7u);  // May to November
    EXPECT_EQ(texto(LerLimite(Cartao).disponivel), "3000.01");
    const std::int32_t desconto = AnteciparParcelas(Cartao, tv, 2, reais("10.00"), hoje);
    ASSERT_NE(desconto, 0);
    EXPECT_EQ(da_linha(tv, {2027, 4}), (std::vector<std::string>{"3/10 199.99", "9/10 199.99", "10/10 199.99"}));
    EXPECT_EQ(por_fatura(), (std::vector<std::string>{"2027-02 200.08", "2027-03 199.99", "2027-04 589.97", "2027-05 199.99",
                                                      "2027-06 199.99", "2027-07 199.99", "2027-08 199.99",
                                                      "2027-09 199.99"}));
    // October and November hold nothing any more: gone.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_cartoes_faturas WHERE C_ANO = 2027 AND C_MES > 9")[0][0], "0");
    EXPECT_EQ(ParcelasFuturas(Cartao, tv, hoje).size(), 5u);
    // The discount is a credit of the purchase in the books too: the card owes what the
    // invoices say, and the television cost 1.989,99.
    EXPECT_EQ(linhas("SELECT f.C_TIPO, f.C_CODCAT, d.C_VALOR, d.C_HISTORICO, p.C_TIPO, p.C_ORIGEM = " + std::to_string(tv) +
                     " FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN JOIN tbl_cartoes_compras p "
                     "ON p.C_CODFIN_COMP = d.C_CODFIN_COMP WHERE d.C_CODFIN_COMP = " + std::to_string(desconto))[0],
              (std::vector<std::string>{"1", "8", "-10", "Desconto da antecipação - Televisão", "1", "1"}));
    EXPECT_EQ(saldo_do_cartao(), "-1989.99");
    EXPECT_EQ(texto(LerLimite(Cartao).disponivel), "3010.01");
    // April paid whole on its due day: what it brought forward frees the limit.
    for (Mes m : {Mes{2027, 2}, Mes{2027, 3}, Mes{2027, 4}}) {
        const Fatura f = *FaturaDoMes(Cartao, m, dia(2027, 4, 10));
        Pagar(Cartao, m, ContaBanco, f.datas.vencimento, f.restante, "Fatura", dia(2027, 4, 10));
    }
    const Limite l = LerLimite(Cartao);
    EXPECT_EQ(texto(l.usado), "999.95");  // May to September
    EXPECT_EQ(texto(l.disponivel), "4000.05");
    EXPECT_EQ(FaturaDoMes(Cartao, {2027, 4}, dia(2027, 4, 10))->situacao, Situacao::Paga);
    // Once April is settled, a second early payment of the last one left goes into May's.
    EXPECT_EQ(AnteciparParcelas(Cartao, tv, 1, reais("0.00"), dia(2027, 4, 10)), 0);
    EXPECT_EQ(da_linha(tv, {2027, 4}), (std::vector<std::string>{"3/10 199.99", "9/10 199.99", "10/10 199.99"}));
    EXPECT_EQ(da_linha(tv, {2027, 5}), (std::vector<std::string>{"4/10 199.99", "8/10 199.99"}));
    EXPECT_EQ(texto(FaturaDoMes(Cartao, {2027, 4}, dia(2027, 4, 10))->restante), "0.00");
}

TEST_F(PlanoDoEmissor, AnEarlyPaymentTheCardCannotTakeIsRefusedAndChangesNothing) {
    const std::int32_t tv = comprar(dia(2027, 1, 15), "Televisão", "1999.99", CatEletronicos, 10);
    const std::int32_t mercado = comprar(dia(2027, 3, 10), "Mercado", "300.00", CatMercado);
    const Dia hoje = dia(2027, 3, 20);
    const auto antes = por_fatura();
    struct Caso {
        std::int32_t compra;
        int quantas;
        const char* desconto;
        const char* motivo;
    } casos[] = {
        {tv, 0, "0.00", "Informe de 1 a 7 parcelas a antecipar."},
        {tv, 8, "0.00", "Informe de 1 a 7 parcelas a antecipar."},
        {tv, 2, "399.98", "O desconto deve ser menor que o valor das parcelas antecipadas (399,98)."},
        {tv, 1, "-1.00", "O desconto não pode ser negativo."},
        {mercado, 1, "0.00", "A compra escolhida não tem parcelas a vencer neste cartão."},
        {999999, 1, "0.00", "A compra escolhida não tem parcelas a vencer neste cartão."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.motivo);
        EXPECT_EQ(motivo([&] { AnteciparParcelas(Cartao, c.compra, c.quantas, reais(c.desconto), hoje); }), c.motivo);
    }
    EXPECT_EQ(por_fatura(), antes);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_comp")[0][0], "2");
    // A purchase whose instalments all fell due has none to bring forward.
    EXPECT_EQ(motivo([&] { AnteciparParcelas(Cartao, tv, 1, reais("0.00"), dia(2027, 11, 20)); }),
              "A compra escolhida não tem parcelas a vencer neste cartão.");
}

// Undone as any purchase: deleted, it takes its discount along; made one payment in the expense
// form, nothing is brought forward and the discount goes.
TEST_F(PlanoDoEmissor, DeletingOrChangingThePurchaseUndoesTheEarlyPayment) {
    no_dia(dia(2027, 3, 20));
    for (int caso = 0; caso < 2; ++caso) {
        SCOPED_TRACE(caso);
        const std::int32_t tv = comprar(dia(2027, 1, 15), "Televisão", "1999.99", CatEletronicos, 10);
        AnteciparParcelas(Cartao, tv, 3, reais("25.00"), dia(2027, 3, 20));
        if (caso == 0) {
            excluir(tv);
            EXPECT_EQ(por_fatura(), std::vector<std::string>{});
            EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_comp")[0][0], "0");
        } else {
            reparcelar(tv, 1);
            EXPECT_EQ(por_fatura(), std::vector<std::string>{"2027-02 1999.99"});
            EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_comp")[0][0], "1");
            excluir(tv);
        }
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_cartoes_compras")[0][0], "0");
        EXPECT_EQ(saldo_do_cartao(), "0");
    }
}

// February (1.000,00 at the market and the television's 200,08), paid 200,08 on its due day,
// split on 12/02/2027 into six instalments as the issuer states them.
class ParcelamentoDaFatura_ : public PlanoDoEmissor {
protected:
    void SetUp() override {
        PlanoDoEmissor::SetUp();
        tv_ = comprar(dia(2027, 1, 15), "Televisão", "1999.99", CatEletronicos, 10);
        mercado_ = comprar(dia(2027, 1, 20), "Mercado", "1000.00", CatMercado);
    }
    std::int32_t tv_ = 0, mercado_ = 0;
};

TEST_F(ParcelamentoDaFatura_, TheInvoiceIsPaidByTheIssuersPlanAndItsInstalmentsAddToTheStatedTotal) {
    Pagar(Cartao, {2027, 2}, ContaBanco, dia(2027, 2, 10), reais("200.08"), "Fatura", dia(2027, 2, 10));
    const Dia hoje = dia(2027, 2, 12);
    no_dia(hoje);
    // A total of 1.083,01 typed whole: the cent the division leaves on the first. (Six of
    // 180,50 typed as the instalment are 1.083,00.)
    EXPECT_EQ(texto(TotalDasParcelas(6, reais("180.50"))), "1083.00");
    const std::int32_t plano = ParcelarFatura(
        {.conta = Cartao, .mes = {2027, 2}, .parcelas = 6, .total = reais("1083.01"), .categoria = CatTarifas}, hoje);
    EXPECT_EQ(da_linha(plano, {2027, 2}), std::vector<std::string>{"0/6 -1000.00"});
    std::vector<std::string> lancadas;
    for (int k = 1; k <= 6; ++k)
        for (const std::string& l : da_linha(plano, Mes{2027, 2}.mais(k))) lancadas.push_back(l);
    EXPECT_EQ(lancadas, (std::vector<std::string>{"1/6 180.51", "2/6 180.50", "3/6 180.50", "4/6 180.50", "5/6 180.50",
                                                  "6/6 180.50"}));
    const Fatura fev = *FaturaDoMes(Cartao, {2027, 2}, hoje);
    EXPECT_EQ(texto(fev.total), "200.08");
    EXPECT_EQ(texto(fev.restante), "0.00");
    EXPECT_EQ(fev.situacao, Situacao::Paga);
    // The interest is the one expense: its own category, dated the day of the split.
    EXPECT_EQ(linhas("SELECT f.C_TIPO, f.C_CODCAT, d.C_DATA, d.C_VALOR, d.C_HISTORICO FROM tbl_financeiro_comp d JOIN "
                     "tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE d.C_CODFIN_COMP = " + std::to_string(plano))[0],
              (std::vector<std::string>{"1", "5", "2027-02-12", "83.01", "Parcelamento da fatura de fevereiro/2027"}));
    // The card owes the television, the market and the interest less what was paid.
    EXPECT_EQ(saldo_do_cartao(), "-2882.92");
    EXPECT_EQ(texto(LerLimite(Cartao).usado), "2882.92");
    // March: the television's second instalment and the plan's first.
    EXPECT_EQ(texto(FaturaDoMes(Cartao, {2027, 3}, hoje)->total), "380.50");
    EXPECT_EQ(texto(FaturaDoMes(Cartao, {2027, 8}, hoje)->total), "380.49");
    // A category inside another shows by its path.
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (900, 'Banco')");
    sql("UPDATE tbl_categorias SET C_CODCAT_PAI = 900 WHERE C_CODCAT = " + std::to_string(CatTarifas));
    const auto itens = ItensDaFatura(*FaturaDoMes(Cartao, {2027, 2}, hoje));
    EXPECT_EQ(itens.back().item, Item::Pagamento);
    bool visto = false;
    for (const ItemDaFatura& i : itens)
        if (i.codfin_comp == plano) {
            visto = true;
            EXPECT_EQ(i.tipo, TipoLinha::Parcelamento);
            EXPECT_EQ(i.descricao, "Parcelamento da fatura de fevereiro/2027");
            EXPECT_EQ(i.categoria, "Banco: Tarifas");
            EXPECT_EQ(texto(i.valor), "-1000.00");
        }
    EXPECT_TRUE(visto);
    EXPECT_EQ(motivo([&] { ParcelarFatura({.conta = Cartao, .mes = {2027, 2}, .parcelas = 3, .total = reais("2000.00")}, hoje); }),
              "A fatura de fevereiro/2027 já foi parcelada.");
}

// Split unpaid, the invoice is settled: a purchase of it changed later is an adjustment of the
// open invoice; the split deleted, what it financed comes back as one.
TEST_F(ParcelamentoDaFatura_, SplitTheInvoiceIsSettledAndDeletingThePlanBringsTheDebtBack) {
    const std::int32_t plano = ParcelarFatura(
        {.conta = Cartao, .mes = {2027, 2}, .parcelas = 3, .total = reais("1260.08")}, dia(2027, 2, 5));
    no_dia(dia(2027, 2, 5));
    // No category given: the card's charges' (its IOF category).
    EXPECT_EQ(linhas("SELECT f.C_CODCAT FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN WHERE "
                     "d.C_CODFIN_COMP = " + std::to_string(plano))[0][0],
              "7");
    EXPECT_EQ(FaturaDoMes(Cartao, {2027, 2}, dia(2027, 2, 5))->situacao, Situacao::Paga);
    reparcelar(mercado_, 1);  // saved again, nothing changed: nothing moves
    const Dia depois = dia(2027, 2, 20);
    no_dia(depois);
    EXPECT_EQ(da_linha(plano, {2027, 2}), std::vector<std::string>{"0/3 -1200.08"});
    EXPECT_EQ(da_linha(plano, {2027, 3}), std::vector<std::string>{"1/3 420.04"});
    excluir(mercado_);
    // February stays as billed; March (open on the 20th) takes the market back as a credit.
    EXPECT_EQ(texto(FaturaDoMes(Cartao, {2027, 2}, depois)->total), "0.00");
    EXPECT_EQ(da_linha(mercado_, {2027, 3}), std::vector<std::string>{"-1/1 -1000.00"});
    excluir(plano);
    EXPECT_EQ(da_linha(plano, {2027, 3}), std::vector<std::string>{"-1/1 1200.08"});
    EXPECT_EQ(texto(FaturaDoMes(Cartao, {2027, 3}, depois)->total), "400.07");  // 199,99 + 1.200,08 - 1.000,00
    EXPECT_EQ(saldo_do_cartao(), "-1999.99");
}

TEST_F(ParcelamentoDaFatura_, ASplitTheIssuerCannotHaveMadeIsRefused) {
    struct Caso {
        Mes mes;
        int parcelas;
        const char* total;
        Dia hoje;
        const char* motivo;
    } casos[] = {
        {{2027, 3}, 6, "2000.00", dia(2027, 2, 12), "Só uma fatura fechada pode ser parcelada."},
        {{2027, 2}, 1, "2000.00", dia(2027, 2, 12), "O parcelamento vai de 2 a 99 parcelas."},
        {{2027, 2}, 100, "2000.00", dia(2027, 2, 12), "O parcelamento vai de 2 a 99 parcelas."},
        {{2027, 2}, 6, "1200.07", dia(2027, 2, 12),
         "O total do parcelamento não pode ser menor que o restante da fatura (1.200,08)."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.motivo);
        EXPECT_EQ(motivo([&] {
                      ParcelarFatura({.conta = Cartao, .mes = c.mes, .parcelas = c.parcelas, .total = reais(c.total)}, c.hoje);
                  }),
                  c.motivo);
    }
    // Interest with no category anywhere.
    cartoes::Cartao k = *LerCartao(Cartao);
    k.categoria_iof.reset();
    GravarCartao(k, dia(2027, 2, 12));
    EXPECT_EQ(motivo([&] {
                  ParcelarFatura({.conta = Cartao, .mes = {2027, 2}, .parcelas = 2, .total = reais("1300.00")}, dia(2027, 2, 12));
              }),
              "Escolha a categoria dos juros.");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_comp")[0][0], "2");
    // Without interest none is needed.
    ParcelarFatura({.conta = Cartao, .mes = {2027, 2}, .parcelas = 2, .total = reais("1200.08")}, dia(2027, 2, 12));
    EXPECT_EQ(da_linha(static_cast<std::int32_t>(std::stoi(linhas("SELECT MAX(C_CODFIN_COMP) FROM tbl_financeiro_comp")[0][0])),
                       {2027, 4}),
              std::vector<std::string>{"2/2 600.04"});
    // A paid invoice has nothing to split.
    Pagar(Cartao, {2027, 3}, ContaBanco, dia(2027, 3, 10), reais("800.03"), "Fatura", dia(2027, 3, 10));
    EXPECT_EQ(motivo([&] {
                  ParcelarFatura({.conta = Cartao, .mes = {2027, 3}, .parcelas = 2, .total = reais("300.00")}, dia(2027, 3, 10));
              }),
              "A fatura de março/2027 não tem saldo a pagar.");
}

}  // namespace
}  // namespace fintaro::cartoes
