// Where a card's lines are placed: by the write that changed its rows, in that write's
// transaction, whatever road it took, never by a read; and what a closed invoice billed stays as
// billed, a change to one of its purchases going into the open invoice as an adjustment.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/cartoes/importacao_cartao.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/linha_lida.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"

namespace fintaro::cartoes {
namespace {

using namespace testing;

class ColocacaoNaGravacao : public CartaoTest {
protected:
    void TearDown() override {
        SoltarGanchos();
        vb::set_clock_for_testing(nullptr);
        CartaoTest::TearDown();
    }
    void no_dia(Dia d) {
        hoje_ = vb::Date{static_cast<double>(d)};
        vb::set_clock_for_testing(&hoje_);
    }
    Dia hoje() const { return static_cast<Dia>(hoje_.serial); }

    // Everything the books keep of the card's invoices.
    std::vector<std::vector<std::string>> guardado() {
        auto r = linhas("SELECT f.C_ANO, f.C_MES, f.C_FECHAMENTO, f.C_VENCIMENTO, l.C_CODFIN_COMP, l.C_NUMERO, "
                        "l.C_QUANTIDADE, l.C_VALOR, l.C_DATA, l.C_HISTORICO FROM tbl_cartoes_faturas f LEFT JOIN "
                        "tbl_cartoes_linhas l ON l.C_CODFAT = f.C_CODFAT WHERE f.C_CODCTA = 5 ORDER BY f.C_ANO, f.C_MES, "
                        "l.C_CODFIN_COMP, l.C_NUMERO");
        for (auto& p : linhas("SELECT f.C_ANO, f.C_MES, p.C_CODFIN_COMP, p.C_ESCOLHIDA FROM tbl_cartoes_pagamentos p JOIN "
                              "tbl_cartoes_faturas f ON f.C_CODFAT = p.C_CODFAT ORDER BY p.C_CODFIN_COMP"))
            r.push_back(p);
        return r;
    }
    // The placing the write left is the one a full placing gives.
    void conferir(const std::string& depois_de) {
        SCOPED_TRACE(depois_de);
        EXPECT_EQ(linhas("SELECT C_PENDENTE FROM tbl_cartoes WHERE C_CODCTA = 5")[0][0], "0");
        const auto antes = guardado();
        Sincronizar(Cartao, hoje());
        EXPECT_EQ(guardado(), antes);
    }
    // The statements of this link that wrote rows, as the server counts them.
    std::int64_t escritas() {
        std::int64_t n = 0;
        for (const auto& l : linhas("SHOW SESSION STATUS WHERE Variable_name IN ('Com_insert', 'Com_insert_select', "
                                    "'Com_update', 'Com_update_multi', 'Com_delete', 'Com_delete_multi', 'Com_replace', "
                                    "'Com_replace_select')"))
            n += std::stoll(l[1]);
        return n;
    }
    // What a person sees of the card: the figures and the lines of each invoice.
    std::vector<std::string> figuras() {
        std::vector<std::string> v;
        for (const Fatura& f : Faturas(Cartao, hoje())) {
            v.push_back(nome_da_fatura(f.mes) + " " + texto(f.total) + " " + texto(f.pago) + " " +
                        nome_da_situacao(f.situacao));
            for (const ItemDaFatura& i : ItensDaFatura(f)) v.push_back("  " + i.descricao + " " + texto(i.valor));
        }
        if (auto a = FaturaAberta(Cartao, hoje())) v.push_back("aberta " + texto(a->total));
        v.push_back("usado " + texto(LimiteDoCartao(Cartao, hoje()).usado));
        for (const FaturaAVencer& f : FaturasAVencer(hoje(), vencimentos::Calendario{}))
            v.push_back("a vencer " + nome_da_fatura(f.mes) + " " + texto(f.restante));
        return v;
    }
    // The entry of the card's row `comp` changed and saved as the expense form saves it.
    void alterar(std::int32_t comp, const std::function<void(ParcelaLancamento&, Plano&)>& mudar) {
        alterar_lancamento(comp, [&](CabecalhoLancamento&, ParcelaLancamento& p, Plano& pl) { mudar(p, pl); });
    }
    void excluir(std::int32_t comp) { excluir_lancamento(comp); }
    vb::Date hoje_;
};

// Every road that writes a card's rows leaves its lines placed, in its own transaction; the
// reads of every figure (the main window's row, the due list, the invoice and its lines, the
// limit) then issue no write at all.
TEST_F(ColocacaoNaGravacao, EveryWritePlacesTheLinesAndNoReadWrites) {
    no_dia(dia(2027, 1, 20));
    const std::int32_t mercado = pelo_formulario(dia(2027, 1, 18), "Mercado", "250.00");
    conferir("a purchase saved by the form");
    const std::int32_t sofa = pelo_formulario(dia(2027, 1, 19), "Sofa", "900.00", {.parcelas = 3});
    conferir("a purchase in instalments");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_cartoes_linhas")[0][0], "4");
    alterar(mercado, [](ParcelaLancamento& p, Plano&) {
        p.valor = reais("260.00");
        p.data = "25/01/2027";
    });
    conferir("a purchase's amount and date changed");
    alterar(sofa, [](ParcelaLancamento&, Plano& pl) { pl.parcelas = 4; });
    conferir("a purchase's instalments changed");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_cartoes_linhas")[0][0], "5");
    pelo_formulario(dia(2027, 1, 20), "Hotel", "100.00", {.exterior = true});
    conferir("a purchase abroad with its IOF");
    cartoes::Cartao c = *LerCartao(Cartao);
    c.dias = {8, 15};
    GravarCartao(c, hoje());
    conferir("the card's closing and due days changed");
    no_dia(dia(2027, 2, 20));
    Pagar(Cartao, {2027, 2}, ContaBanco, dia(2027, 2, 12), reais("200.00"), "Fatura", hoje());
    conferir("an invoice paid");
    transferir(dia(2027, 2, 13), "50.00");
    conferir("a transfer into the card");
    excluir(mercado);
    conferir("a purchase deleted");
    {
        InstalarCartoesNaImportacao();
        const auto r = extrato::ler("date,title,amount\n2027-02-14,Farmacia,45.90\n2027-02-15,Padaria,12.30\n");
        ASSERT_FALSE(r.erro);
        importacao::Revisao rv = importacao::revisar(*ConexaoDb, Cartao, r.extratos.at(0));
        rv.arquivo = "fatura.csv";
        importacao::salvar(*ConexaoDb, rv);
    }
    conferir("a card statement imported");
    // A month later, nothing written since: the open invoice is read as it stands.
    no_dia(dia(2027, 4, 20));
    const auto antes = escritas();
    const auto vistas = figuras();
    EXPECT_EQ(escritas(), antes) << "a read wrote";
    EXPECT_EQ(figuras(), vistas);
    EXPECT_EQ(escritas(), antes) << "a read wrote";
    // February (588,50: the Sofa's first of four, the hotel, its IOF and the Mercado) was paid in
    // part before the Mercado went: March carries that as an adjustment; the statement's two
    // purchases are March's.
    EXPECT_EQ(vistas.back(), "a vencer abril/2027 586.70") << ::testing::PrintToString(vistas);
    EXPECT_NE(std::find(vistas.begin(), vistas.end(), "  Ajuste: Mercado (fatura de fevereiro/2027) -260.00"),
              vistas.end());
    EXPECT_NE(std::find(vistas.begin(), vistas.end(), "aberta 811.70"), vistas.end());
    // Months later, past the last invoice kept: the open one is read with the debt carried.
    no_dia(dia(2027, 8, 20));
    const auto a = FaturaAberta(Cartao, hoje());
    ASSERT_TRUE(a);
    EXPECT_EQ(nome_da_fatura(a->mes) + " " + texto(a->total), "setembro/2027 811.70");
    EXPECT_EQ(a->vencimento, dia(2027, 9, 15));
    EXPECT_EQ(FaturasAVencer(hoje(), vencimentos::Calendario{}).at(0).mes, (Mes{2027, 8}));
    EXPECT_EQ(escritas(), antes) << "a read wrote";
}

// Months of one card with purchases of closed and paid invoices changed and deleted afterwards:
// each closed invoice keeps what the issuer billed, and the open one carries the adjustment.
// Hand-computed (the card closes on the 3rd, due on the 10th):
//   fevereiro: Mercado 100,00 + Sofá 1/3 100,00 = 200,00, paid 200,00
//   março:     Farmácia 50,00 + Sofá 2/3 100,00 = 150,00, paid 150,00
//   abril:     Posto 80,00 + Sofá 3/3 (raised to 360,00: 120,00) + adjustments of the Mercado
//              (+10,00), the Farmácia deleted (-50,00) and the Sofá's two instalments billed
//              (+40,00) = 200,00, paid 200,00
//   maio:      the Mercado set to 105,00 after April billed it at 110,00: -5,00
TEST_F(ColocacaoNaGravacao, APurchaseOfAClosedInvoiceChangesTheOpenOneOnly) {
    no_dia(dia(2027, 1, 25));
    const std::int32_t mercado = comprar(dia(2027, 1, 20), "Mercado", "100.00", CatMercado);
    const std::int32_t sofa = comprar(dia(2027, 1, 25), "Sofa", "300.00", CatCasa, 3);
    no_dia(dia(2027, 2, 15));
    const std::int32_t farmacia = comprar(dia(2027, 2, 15), "Farmacia", "50.00", CatSaude);
    Pagar(Cartao, {2027, 2}, ContaBanco, dia(2027, 2, 8), reais("200.00"), "Fatura", hoje());
    no_dia(dia(2027, 3, 10));
    comprar(dia(2027, 3, 10), "Posto", "80.00", CatTransporte);
    Pagar(Cartao, {2027, 3}, ContaBanco, dia(2027, 3, 8), reais("150.00"), "Fatura", hoje());
    no_dia(dia(2027, 3, 20));
    auto totais = [&] {
        std::vector<std::string> v;
        for (const Fatura& f : Faturas(Cartao, hoje()))
            v.push_back(nome_da_fatura(f.mes) + " " + texto(f.total) + " " + nome_da_situacao(f.situacao));
        return v;
    };
    EXPECT_EQ(totais(), (std::vector<std::string>{"dezembro/2026 0.00 paga", "fevereiro/2027 200.00 paga", "março/2027 150.00 paga",
                                                   "abril/2027 180.00 aberta"}));
    alterar(mercado, [](ParcelaLancamento& p, Plano&) { p.valor = reais("110.00"); });
    conferir("a purchase of February raised");
    excluir(farmacia);
    conferir("a purchase of March deleted");
    alterar(sofa, [](ParcelaLancamento& p, Plano&) { p.valor = reais("360.00"); });
    conferir("a purchase in instalments raised");
    EXPECT_EQ(totais(), (std::vector<std::string>{"dezembro/2026 0.00 paga", "fevereiro/2027 200.00 paga", "março/2027 150.00 paga",
                                                   "abril/2027 200.00 aberta"}));
    // The closed invoices list what they billed, the deleted purchase too; April the adjustments.
    auto itens = [&](Mes m) {
        std::vector<std::string> v;
        for (const ItemDaFatura& i : ItensDaFatura(*FaturaDoMes(Cartao, m, hoje())))
            if (i.item == Item::Linha)
                v.push_back(i.descricao + " " + texto(i.valor) + (i.tipo == TipoLinha::Ajuste ? " ajuste" : ""));
        return v;
    };
    EXPECT_EQ(itens({2027, 3}), (std::vector<std::string>{"Sofa 100.00", "Farmacia 50.00"}));
    EXPECT_EQ(itens({2027, 4}), (std::vector<std::string>{
                                    "Sofa 120.00", "Posto 80.00",
                                    "Ajuste: Mercado (fatura de fevereiro/2027) 10.00 ajuste",
                                    "Ajuste: Sofa (fatura de fevereiro/2027) 40.00 ajuste",
                                    "Ajuste: Farmacia (fatura de março/2027) -50.00 ajuste",
                                }));
    no_dia(dia(2027, 4, 20));
    Pagar(Cartao, {2027, 4}, ContaBanco, dia(2027, 4, 8), reais("200.00"), "Fatura", hoje());
    alterar(mercado, [](ParcelaLancamento& p, Plano&) { p.valor = reais("105.00"); });
    conferir("a purchase billed and adjusted changed again");
    EXPECT_EQ(totais(), (std::vector<std::string>{"dezembro/2026 0.00 paga", "fevereiro/2027 200.00 paga", "março/2027 150.00 paga",
                                                   "abril/2027 200.00 paga", "maio/2027 -5.00 aberta"}));
    // A purchase typed late into a closed invoice is what that invoice billed.
    Comprar(Cartao, Fornecedor, CatMercado, dia(2027, 2, 1), "Esquecida", reais("30.00"), {}, hoje());
    conferir("a purchase typed late");
    EXPECT_EQ(totais(), (std::vector<std::string>{"dezembro/2026 0.00 paga", "fevereiro/2027 230.00 paga em parte", "março/2027 180.00 paga em parte",
                                                   "abril/2027 230.00 paga em parte", "maio/2027 25.00 aberta"}));
}

// Books of the version that placed the lines on every read: without the mark, the lines' own
// dates and histories and the triggers, and a purchase written after the last read (so never
// placed). The next start makes what they lack and places the card; from then on a write
// places it and a read does not.
TEST_F(ColocacaoNaGravacao, BooksOfTheEarlierVersionArePlacedAtTheirNextStart) {
    no_dia(dia(2027, 2, 20));
    comprar(dia(2027, 1, 20), "Mercado", "100.00", CatMercado);
    Pagar(Cartao, {2027, 2}, ContaBanco, dia(2027, 2, 8), reais("100.00"), "Fatura", hoje());
    ColocarAoConfirmar(false);
    for (const auto& t : linhas("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() "
                                "AND TRIGGER_NAME LIKE 'trg\\_cartoes\\_%'"))
        sql("DROP TRIGGER " + t[0]);
    sql("ALTER TABLE tbl_cartoes DROP COLUMN C_PENDENTE");
    sql("ALTER TABLE tbl_cartoes_linhas DROP COLUMN C_DATA, DROP COLUMN C_HISTORICO");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (700, 1, 5, 2, 3)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES (700, '2027-02-12', "
        "'Padaria', 30.00, 1)");

    ColocarAoConfirmar();
    VerificarVersaoDb();
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND "
                     "TRIGGER_NAME LIKE 'trg\\_cartoes\\_%'")[0][0],
              "8");
    conferir("the first start of the new version");
    auto totais = [&] {
        std::vector<std::string> v;
        for (const Fatura& f : Faturas(Cartao, hoje())) v.push_back(nome_da_fatura(f.mes) + " " + texto(f.total));
        return v;
    };
    EXPECT_EQ(totais(), (std::vector<std::string>{"dezembro/2026 0.00", "fevereiro/2027 100.00",
                                                   "março/2027 30.00"}));
    // A write outside the program's own saves (another program's, by hand) is placed by the
    // next transaction's commit.
    sql("UPDATE tbl_financeiro_comp SET C_VALOR = 35.00 WHERE C_CODFIN = 700");
    {
        TransacaoDb tx;
        tx.confirmar();
    }
    conferir("a row changed by hand");
    const auto antes = escritas();
    EXPECT_EQ(totais().back(), "março/2027 35.00");
    EXPECT_EQ(escritas(), antes) << "a read wrote";
}

}  // namespace
}  // namespace fintaro::cartoes
