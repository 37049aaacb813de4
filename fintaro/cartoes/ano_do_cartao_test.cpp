// A year of one card, every invoice total against a table written by hand from the rules.

#include <gtest/gtest.h>

#include <map>

#include "fintaro/cartoes/FFaturaCartao.h"
#include "fintaro/cartoes/texto_da_fatura.h"
#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/cartoes/plano_do_emissor.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "platform/base/datetime.h"
#include "platform/base/format.h"
#include "platform/vb/intrinsics.h"
#include "fintaro/reports/consultas.h"
#include "fintaro/reports/grafico.h"
#include "fintaro/startup/conexao.h"
#include "platform/data/connection.h"
#include "fintaro/vencimentos/calendario.h"

namespace fintaro::cartoes {
namespace {

using namespace testing;

class AnoDoCartao : public CartaoTest {
protected:
    // The year as the person lived it, each step on its own day. With `planos`, the issuer's
    // plans too: August's rest split in three instead of revolving (its interest then never
    // charged), the payments that follow set to what was billed, and on 20/12 the notebook's last
    // two instalments paid early with 20,00 off, a book of August's (settled) raised from 60,00
    // to 70,00 and April's pharmacy (settled) deleted in the expense form.
    void viver_o_ano(bool planos = false) {
        comprar(dia(2026, 12, 10), "Mercado", "250.00", CatMercado);
        Pagar(Cartao, {2027, 1}, ContaBanco, dia(2027, 1, 11), reais("250.00"), "Fatura", dia(2027, 1, 11));
        televisao_ = comprar(dia(2027, 1, 15), "Televisão", "1999.99", CatEletronicos, 10);
        comprar(dia(2027, 2, 4), "Anuidade", "400.00", CatTarifas, 3, Plano{TipoLinha::Anuidade});
        Pagar(Cartao, {2027, 2}, ContaBanco, dia(2027, 2, 10), reais("200.08"), "Fatura", dia(2027, 2, 10));
        sofa_ = comprar(dia(2027, 3, 5), "Sofá", "1500.00", CatCasa, 5);
        Pagar(Cartao, {2027, 3}, ContaBanco, dia(2027, 3, 10), reais("333.33"), "Fatura", dia(2027, 3, 10));
        // The issuer moved April's closing from the 3rd to the 6th.
        MudarDatas(Cartao, {2027, 4}, {dia(2027, 4, 6), dia(2027, 4, 13)}, dia(2027, 4, 1));
        farmacia_ = comprar(dia(2027, 4, 4), "Farmácia", "89.90", CatSaude);
        comprar(dia(2027, 4, 5), "Posto", "150.00", CatTransporte);
        comprar(dia(2027, 4, 6), "Restaurante", "120.00", CatLazer);  // the closing day: May's
        Pagar(Cartao, {2027, 4}, ContaBanco, dia(2027, 4, 13), reais("873.22"), "Fatura", dia(2027, 4, 13));
        // May's invoice (due on the 10th) paid late, by the transfer form: by its date.
        transferir(dia(2027, 5, 14), "753.32");
        Plano estorno{TipoLinha::Estorno};
        estorno.origem = sofa_;
        estorno.cancelar = true;
        comprar(dia(2027, 5, 20), "Estorno sofá", "1500.00", 0, 1, estorno);
        comprar(dia(2027, 5, 25), "Juros de atraso", "15.32", CatTarifas, 1, Plano{TipoLinha::Juros});
        comprar(dia(2027, 5, 25), "Multa", "9.87", CatTarifas, 1, Plano{TipoLinha::Multa});
        Plano exterior;
        exterior.exterior = true;
        comprar(dia(2027, 6, 12), "Hotel Lisboa", "812.34", CatViagem, 1, exterior);
        Pagar(Cartao, {2027, 7}, ContaBanco, dia(2027, 7, 12), reais("665.94"), "Fatura", dia(2027, 7, 12));
        // The person moved the due day to the 15th, and the closing to the 8th, from August on.
        cartoes::Cartao c = *LerCartao(Cartao);
        c.dias = {8, 15};
        GravarCartao(c, dia(2027, 7, 20));
        livraria_ = comprar(dia(2027, 8, 5), "Livraria", "60.00", CatLazer);
        comprar(dia(2027, 8, 10), "Mercado", "320.50", CatMercado);
        // August paid in part: the rest goes to September with its interest.
        Pagar(Cartao, {2027, 8}, ContaBanco, dia(2027, 8, 16), reais("100.00"), "Fatura", dia(2027, 8, 16));
        if (planos) {
            // The issuer's offer taken: 3 of 56,50 (169,50; 9,51 of interest).
            ParcelarFatura({.conta = Cartao, .mes = {2027, 8}, .parcelas = 3,
                            .total = TotalDasParcelas(3, reais("56.50")), .categoria = CatTarifas},
                           dia(2027, 8, 20));
        } else {
            comprar(dia(2027, 9, 5), "Juros do rotativo", "45.60", CatTarifas, 1, Plano{TipoLinha::Juros});
        }
        Pagar(Cartao, {2027, 9}, ContaBanco, dia(2027, 9, 15), reais(planos ? "576.99" : "726.08"), "Fatura",
              dia(2027, 9, 15));
        transferir(dia(2027, 10, 15), planos ? "256.49" : "199.99");
        notebook_ = comprar(dia(2027, 10, 20), "Notebook", "2400.00", CatEletronicos, 6);
        Pagar(Cartao, {2027, 11}, ContaBanco, dia(2027, 11, 16), reais(planos ? "656.49" : "599.99"), "Fatura",
              dia(2027, 11, 16));
        comprar(dia(2027, 12, 1), "Presentes", "700.00", CatLazer);
        Pagar(Cartao, {2027, 12}, ContaBanco, dia(2027, 12, 15), reais("1100.00"), "Fatura", dia(2027, 12, 15));
        if (!planos) return;
        const Dia dia_20 = dia(2027, 12, 20);
        EXPECT_EQ(AnteciparParcelas(Cartao, notebook_, 2, reais("20.00"), dia_20) != 0, true);
        // The edits in the expense form, whose save places the card on the clock's day.
        hoje_ = vb::Date{static_cast<double>(dia_20)};
        vb::set_clock_for_testing(&hoje_);
        const auto codfin = [&](std::int32_t comp) {
            return std::stoi(
                linhas("SELECT C_CODFIN FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = " + std::to_string(comp))[0][0]);
        };
        const auto lido = [&](std::int32_t c) {
            auto f = Executar("Select * From tbl_financeiro Where C_CODFIN=?", {vb::Variant(c)});
            auto p = Executar("Select * From tbl_financeiro_comp Where C_CODFIN=?", {vb::Variant(c)});
            return LerLido(*f, *p);
        };
        const std::int32_t livro = codfin(livraria_);
        auto cab = *LerCabecalho(livro);
        auto ps = LerParcelas(livro);
        ps.at(0).valor = reais("70.00");
        LancamentoLido antes = lido(livro);
        EXPECT_EQ(GravarLancamento(cab, ps, GravacaoParcelas::PrimeiraDoLancamento, antes), ResultadoGravacao::Gravado);
        const std::int32_t remedio = codfin(farmacia_);
        EXPECT_EQ(ExcluirLancamento(remedio, lido(remedio)), ResultadoExclusao::Excluido);
        vb::set_clock_for_testing(nullptr);
    }
    void TearDown() override {
        vb::set_clock_for_testing(nullptr);
        CartaoTest::TearDown();
    }

    std::int32_t televisao_ = 0, sofa_ = 0, livraria_ = 0, farmacia_ = 0, notebook_ = 0;
    vb::Date hoje_;
};

TEST_F(AnoDoCartao, EveryInvoiceTotalsToTheCentAsTheRulesSay) {
    viver_o_ano();
    const Dia hoje = dia(2027, 12, 31);
    // Written by hand: closing, due (and the day it can be paid), lines, previous balance,
    // total, paid, rest, state.
    struct Linha {
        int ano, mes;
        Dia fecha, vence, pagavel;
        const char *lancamentos, *anterior, *total, *pago, *restante;
        Situacao situacao;
    } esperado[] = {
        // Open when the card was made, on 01/12/2026: empty.
        {2026, 12, dia(2026, 12, 3), dia(2026, 12, 10), dia(2026, 12, 10), "0.00", "0.00", "0.00", "0.00", "0.00", Situacao::Paga},
        {2027, 1, dia(2027, 1, 3), dia(2027, 1, 10), dia(2027, 1, 11), "250.00", "0.00", "250.00", "250.00", "0.00", Situacao::Paga},
        {2027, 2, dia(2027, 2, 3), dia(2027, 2, 10), dia(2027, 2, 10), "200.08", "0.00", "200.08", "200.08", "0.00", Situacao::Paga},
        {2027, 3, dia(2027, 3, 3), dia(2027, 3, 10), dia(2027, 3, 10), "333.33", "0.00", "333.33", "333.33", "0.00", Situacao::Paga},
        {2027, 4, dia(2027, 4, 6), dia(2027, 4, 13), dia(2027, 4, 13), "873.22", "0.00", "873.22", "873.22", "0.00", Situacao::Paga},
        {2027, 5, dia(2027, 5, 3), dia(2027, 5, 10), dia(2027, 5, 10), "753.32", "0.00", "753.32", "753.32", "0.00", Situacao::Paga},
        // The sofa's last three instalments cancelled, the two billed credited: a credit.
        {2027, 6, dia(2027, 6, 3), dia(2027, 6, 10), dia(2027, 6, 10), "-374.82", "0.00", "-374.82", "0.00", "-374.82", Situacao::Paga},
        {2027, 7, dia(2027, 7, 3), dia(2027, 7, 10), dia(2027, 7, 12), "1040.76", "-374.82", "665.94", "665.94", "0.00", Situacao::Paga},
        {2027, 8, dia(2027, 8, 8), dia(2027, 8, 15), dia(2027, 8, 16), "259.99", "0.00", "259.99", "100.00", "159.99", Situacao::PagaEmParte},
        {2027, 9, dia(2027, 9, 8), dia(2027, 9, 15), dia(2027, 9, 15), "566.09", "159.99", "726.08", "726.08", "0.00", Situacao::Paga},
        {2027, 10, dia(2027, 10, 8), dia(2027, 10, 15), dia(2027, 10, 15), "199.99", "0.00", "199.99", "199.99", "0.00", Situacao::Paga},
        // Due on Proclamação da República: payable the next day.
        {2027, 11, dia(2027, 11, 8), dia(2027, 11, 15), dia(2027, 11, 16), "599.99", "0.00", "599.99", "599.99", "0.00", Situacao::Paga},
        {2027, 12, dia(2027, 12, 8), dia(2027, 12, 15), dia(2027, 12, 15), "1100.00", "0.00", "1100.00", "1100.00", "0.00", Situacao::Paga},
        // The notebook's instalments still to come: each invoice its own, the open one and
        // those after it, which are to come.
        {2028, 1, dia(2028, 1, 8), dia(2028, 1, 15), dia(2028, 1, 17), "400.00", "0.00", "400.00", "0.00", "400.00", Situacao::Aberta},
        {2028, 2, dia(2028, 2, 8), dia(2028, 2, 15), dia(2028, 2, 15), "400.00", "0.00", "400.00", "0.00", "400.00", Situacao::Futura},
        {2028, 3, dia(2028, 3, 8), dia(2028, 3, 15), dia(2028, 3, 15), "400.00", "0.00", "400.00", "0.00", "400.00", Situacao::Futura},
        {2028, 4, dia(2028, 4, 8), dia(2028, 4, 15), dia(2028, 4, 17), "400.00", "0.00", "400.00", "0.00", "400.00", Situacao::Futura},
    };
    const vencimentos::Calendario cal;
    const auto faturas = Faturas(Cartao, hoje);
    ASSERT_EQ(faturas.size(), std::size(esperado));
    for (std::size_t i = 0; i < faturas.size(); ++i) {
        const Fatura& f = faturas[i];
        const Linha& e = esperado[i];
        SCOPED_TRACE(nome_da_fatura(f.mes));
        EXPECT_EQ(f.mes, (Mes{e.ano, e.mes}));
        EXPECT_EQ(f.datas.fechamento, e.fecha);
        EXPECT_EQ(f.datas.vencimento, e.vence);
        EXPECT_EQ(pagavel_ate(f.datas.vencimento, cal), e.pagavel);
        EXPECT_EQ(texto(f.lancamentos), e.lancamentos);
        EXPECT_EQ(texto(f.saldo_anterior), e.anterior);
        EXPECT_EQ(texto(f.total), e.total);
        EXPECT_EQ(texto(f.pago), e.pago);
        EXPECT_EQ(texto(f.restante), e.restante);
        EXPECT_EQ(f.situacao, e.situacao);
    }
    // Every instalment still to come holds the limit until its invoice is paid.
    const Limite l = LimiteDoCartao(Cartao, hoje);
    EXPECT_EQ(texto(l.limite), "5000.00");
    EXPECT_EQ(texto(l.usado), "1600.00");
    EXPECT_EQ(texto(l.disponivel), "3400.00");
    // The program's balances say the same of the card: what was bought less what was paid.
    EXPECT_EQ(linhas("SELECT C_SALDO, C_TOTAL FROM SALDOCONTAS WHERE C_CODCTA = 5")[0],
              (std::vector<std::string>{"-1600", "3400"}));
}

// The same year with the issuer's plans and edits to settled invoices: every invoice as the
// issuer bills it, worked out by hand. August: 259,99 less the 159,99 split = 100,00, paid; the
// split's 56,50 in September, October and November; January 2028: the notebook's 400,00 and
// its last two (800,00) less 20,00 off, +10,00 of the book and -89,90 of the pharmacy. Each
// figure as the one query gives it (SQL), as Faturas reads it and as the window shows it.
TEST_F(AnoDoCartao, WithTheIssuersPlansAndEditsToSettledInvoicesEveryInvoiceIsTheIssuers) {
    viver_o_ano(true);
    const Dia hoje = dia(2027, 12, 31);
    struct Linha {
        const char *fatura, *lancamentos, *anterior, *total, *pago, *restante, *situacao;
    } esperado[] = {
        {"dezembro/2026", "0.00", "0.00", "0.00", "0.00", "0.00", "paga"},
        {"janeiro/2027", "250.00", "0.00", "250.00", "250.00", "0.00", "paga"},
        {"fevereiro/2027", "200.08", "0.00", "200.08", "200.08", "0.00", "paga"},
        {"março/2027", "333.33", "0.00", "333.33", "333.33", "0.00", "paga"},
        {"abril/2027", "873.22", "0.00", "873.22", "873.22", "0.00", "paga"},  // the pharmacy as billed
        {"maio/2027", "753.32", "0.00", "753.32", "753.32", "0.00", "paga"},
        {"junho/2027", "-374.82", "0.00", "-374.82", "0.00", "-374.82", "paga"},
        {"julho/2027", "1040.76", "-374.82", "665.94", "665.94", "0.00", "paga"},
        {"agosto/2027", "100.00", "0.00", "100.00", "100.00", "0.00", "paga"},  // the book as billed
        {"setembro/2027", "576.99", "0.00", "576.99", "576.99", "0.00", "paga"},
        {"outubro/2027", "256.49", "0.00", "256.49", "256.49", "0.00", "paga"},
        {"novembro/2027", "656.49", "0.00", "656.49", "656.49", "0.00", "paga"},
        {"dezembro/2027", "1100.00", "0.00", "1100.00", "1100.00", "0.00", "paga"},
        {"janeiro/2028", "1100.10", "0.00", "1100.10", "0.00", "1100.10", "aberta"},
        {"fevereiro/2028", "400.00", "0.00", "400.00", "0.00", "400.00", "futura"},
    };
    // The one query, as SQL gives it.
    const auto consulta = linhas("SELECT C_FATURA, CAST(C_LANCAMENTOS AS CHAR), CAST(C_SALDO_ANTERIOR AS CHAR), "
                                 "CAST(C_TOTAL AS CHAR), CAST(C_PAGO AS CHAR), CAST(C_RESTANTE AS CHAR), C_SITUACAO_TEXTO "
                                 "FROM (" + ConsultaFaturas(Cartao, hoje) + ") q");
    const auto faturas = Faturas(Cartao, hoje);
    ASSERT_EQ(consulta.size(), std::size(esperado));
    ASSERT_EQ(faturas.size(), std::size(esperado));
    for (std::size_t i = 0; i < std::size(esperado); ++i) {
        const Linha& e = esperado[i];
        SCOPED_TRACE(e.fatura);
        EXPECT_EQ(consulta[i], (std::vector<std::string>{e.fatura, e.lancamentos, e.anterior, e.total, e.pago, e.restante,
                                                         e.situacao}));
        const Fatura& f = faturas[i];
        EXPECT_EQ((std::vector<std::string>{nome_da_fatura(f.mes), texto(f.lancamentos), texto(f.saldo_anterior),
                                            texto(f.total), texto(f.pago), texto(f.restante), nome_da_situacao(f.situacao)}),
                  (std::vector<std::string>{e.fatura, e.lancamentos, e.anterior, e.total, e.pago, e.restante, e.situacao}));
    }
    // Where the plans and the edits went, line by line.
    EXPECT_EQ(linhas("SELECT f.C_MES, l.C_NUMERO, l.C_QUANTIDADE, l.C_VALOR, COALESCE(l.C_HISTORICO, d.C_HISTORICO) FROM "
                     "tbl_cartoes_linhas l JOIN tbl_cartoes_faturas f ON f.C_CODFAT = l.C_CODFAT LEFT JOIN "
                     "tbl_financeiro_comp d ON d.C_CODFIN_COMP = l.C_CODFIN_COMP WHERE f.C_ANO = 2028 ORDER BY f.C_MES, "
                     "l.C_CODFIN_COMP, l.C_NUMERO"),
              (std::vector<std::vector<std::string>>{
                  {"1", "-1", "1", "-89.9", "Ajuste: Farmácia (fatura de abril/2027)"},
                  {"1", "-1", "1", "10", "Ajuste: Livraria (fatura de agosto/2027)"},
                  {"1", "3", "6", "400", "Notebook"},
                  {"1", "5", "6", "400", "Notebook"},
                  {"1", "6", "6", "400", "Notebook"},
                  {"1", "1", "1", "-20", "Desconto da antecipação - Notebook"},
                  {"2", "4", "6", "400", "Notebook"},
              }));
    // The books say what the invoices say: what is owed is January's and February's.
    const Limite l = LimiteDoCartao(Cartao, hoje);
    EXPECT_EQ(texto(l.usado), "1500.10");
    EXPECT_EQ(texto(l.disponivel), "3499.90");
    EXPECT_EQ(linhas("SELECT CAST(C_SALDO AS CHAR) FROM SALDOCONTAS WHERE C_CODCTA = 5")[0][0], "-1500.10");

    // The window, invoice by invoice from the first, shows the same figures.
    hoje_ = vb::Date{static_cast<double>(hoje)};
    vb::set_clock_for_testing(&hoje_);
    FFaturaCartao::Mostrar(nullptr, Cartao);
    FFaturaCartao& w = *FFaturaCartao::Instancia();
    for (int i = 0; i < 20; ++i) w.USBtn_Click(1);
    for (std::size_t i = 0; i < std::size(esperado); ++i) {
        const Linha& e = esperado[i];
        SCOPED_TRACE(e.fatura);
        ASSERT_TRUE(w.FaturaMostrada());
        EXPECT_EQ(nome_da_fatura(w.FaturaMostrada()->mes), e.fatura);
        // The hand table's figures in the invoice's words (a credit said as one, never negative).
        Fatura figuras{};
        figuras.saldo_anterior = reais(e.anterior);
        figuras.lancamentos = reais(e.lancamentos);
        figuras.total = reais(e.total);
        figuras.pago = reais(e.pago);
        figuras.restante = reais(e.restante);
        EXPECT_EQ(dynamic_cast<vb::Label&>(w.controls().Item("lblTotais", -1)).Caption(), TextoDosTotais(figuras));
        EXPECT_EQ(dynamic_cast<vb::Label&>(w.controls().Item("lblSituacao", -1)).Caption(), std::string("Situação: ") + e.situacao);
        w.USBtn_Click(2);
    }
    w.USBtn_Click(10);
    EXPECT_FALSE(FFaturaCartao::Carregado());
}

TEST_F(AnoDoCartao, AnInvoiceListsItsInstalmentsRefundChargesPreviousBalanceAndPayments) {
    viver_o_ano();
    const Dia hoje = dia(2027, 12, 31);
    auto itens = [&](int ano, int mes) {
        std::vector<std::string> r;
        for (const ItemDaFatura& i : ItensDaFatura(*FaturaDoMes(Cartao, {ano, mes}, hoje)))
            r.push_back(i.descricao + " " + std::to_string(i.numero) + "/" + std::to_string(i.quantidade) + " " +
                        nome_do_tipo(i.tipo) + " " + texto(i.valor));
        return r;
    };
    EXPECT_EQ(itens(2027, 6), (std::vector<std::string>{
                                  "Televisão 5/10 Compra 199.99",
                                  "Estorno sofá 1/1 Estorno -600.00",
                                  "Juros de atraso 1/1 Juros 15.32",
                                  "Multa 1/1 Multa 9.87",
                              }));
    EXPECT_EQ(itens(2027, 7), (std::vector<std::string>{
                                  "Saldo anterior (fatura de junho/2027) 1/1 Compra -374.82",
                                  "Televisão 6/10 Compra 199.99",
                                  "Hotel Lisboa 1/1 Compra 812.34",
                                  "IOF - Hotel Lisboa 1/1 IOF 28.43",
                                  "Pagamento recebido (Banco) - Fatura 1/1 Compra -665.94",
                              }));
    EXPECT_EQ(itens(2027, 9)[0], "Saldo anterior (fatura de agosto/2027) 1/1 Compra 159.99");
    // The anuity's cents on its first instalment.
    EXPECT_EQ(itens(2027, 3), (std::vector<std::string>{
                                  "Televisão 2/10 Compra 199.99",
                                  "Anuidade 1/3 Anuidade 133.34",
                                  "Pagamento recebido (Banco) - Fatura 1/1 Compra -333.33",
                              }));
    // The next invoices already committed, and the instalments still to come.
    auto parcelas = linhas(ConsultaParcelasAVencer(Cartao, hoje));
    ASSERT_EQ(parcelas.size(), 4u);
    EXPECT_EQ(parcelas[0], (std::vector<std::string>{"Cartão Visa", "janeiro/2028", "2028-01-15", "2027-10-20", "Notebook",
                                                     "3/6", "400"}));
}

// Spending by category counts each purchase once, in the month it was bought, and never a
// payment of an invoice: the statement's own query, grouped by category.
TEST_F(AnoDoCartao, SpendingByCategoryIsThePurchasesNeverThePayments) {
    viver_o_ano();
    CriteriosDemonstrativo c;
    c.data_ini = "2027-01-01";
    c.data_fim = "2027-12-31";
    const std::string sql = ConsultaBaseDemonstrativo(Demonstrativo::Despesas) +
                            CriteriosSql(Demonstrativo::Despesas, c) +
                            OrdemDemonstrativo(Demonstrativo::Despesas, 1, false);
    std::map<std::string, std::int64_t> por_categoria;
    std::map<std::string, std::int64_t> por_mes;
    auto rs = ConexaoDb->Execute(sql);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const std::int64_t v = centavos(rs->Fields("C_VALOR").Value().to_currency());
        por_categoria[rs->Fields("C_CATEGORIA").Value().to_string()] += v;
        por_mes[DataIso(rs->Fields("C_DATA").Value().to_date()).substr(0, 7)] += v;
    }
    const std::map<std::string, std::int64_t> esperado = {
        {"Eletrônicos", 439999},  // the television and the notebook, whole, in their months
        {"Tarifas", 47079},       // annual fee 400,00 + 15,32 + 9,87 + 45,60
        {"Casa", 0},              // the sofa and its refund
        {"Saúde", 8990},    {"Transporte", 15000}, {"Lazer", 88000},
        {"Viagem", 81234},  {"Impostos", 2843},    {"Mercado", 32050},
    };
    EXPECT_EQ(por_categoria, esperado);
    EXPECT_EQ(por_mes["2027-01"], 199999);
    EXPECT_EQ(por_mes["2027-10"], 240000);
    // The monthly chart says the same: each purchase in its month, no payment as income or
    // expense (11 transfers of 5.714,21 in the year).
    const DadosGrafico g = MontarDadosGrafico(2027);
    auto centavos_de = [](double v) { return static_cast<std::int64_t>(v * 100 + (v < 0 ? -0.5 : 0.5)); };
    EXPECT_EQ(centavos_de(g.total_despesas), 715195);
    EXPECT_EQ(centavos_de(g.total_receitas), 0);
    EXPECT_EQ(centavos_de(g.despesas[0]), 199999);
    EXPECT_EQ(centavos_de(g.despesas[5]), 84077);  // the hotel abroad and its IOF
    EXPECT_EQ(centavos_de(g.despesas[9]), 240000);
    // The payments are transfers: in no expense.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro WHERE C_TIPO = 2 AND C_CODCTA_DEST = 5")[0][0], "11");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro WHERE C_TIPO = 1 AND C_CODCTA <> 5")[0][0], "0");
}

}  // namespace
}  // namespace fintaro::cartoes
