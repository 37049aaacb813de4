// A card's statements imported over purchases typed by hand: nothing twice, the instalments
// matched to those already there, a purchase first seen as 1/3 making the two to come, the
// invoice equal to the statement to the cent (and a difference named by its lines), and the
// checking account's line that pays the invoice proposed as its payment.

#include <gtest/gtest.h>

#include <utility>

#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/cartoes/importacao_cartao.h"
#include "fintaro/cartoes/plano_do_emissor.h"
#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/startup/conexao.h"
#include "platform/data/connection.h"

namespace fintaro::cartoes {
namespace {

using importacao::Acao;
using namespace testing;

extrato::Extrato cartao(const std::string& linhas) {
    const auto r = extrato::ler("date,title,amount\n" + linhas);
    EXPECT_FALSE(r.erro) << r.erro->motivo;
    EXPECT_EQ(r.formato, "Nubank cartão");
    return r.extratos.at(0);
}

class ImportacaoDoCartao : public CartaoTest {
protected:
    void SetUp() override {
        CartaoTest::SetUp();
        InstalarCartoesNaImportacao();
    }
    void TearDown() override {
        SoltarGanchos();
        CartaoTest::TearDown();
    }
    // What the review proposes for each line: its action and what it was matched with.
    std::vector<std::string> acoes(const importacao::Revisao& r) {
        std::vector<std::string> v;
        for (const auto& l : r.linhas) v.push_back(std::to_string(static_cast<int>(l.acao)) + " " + l.casado);
        return v;
    }
    importacao::Revisao importar(const extrato::Extrato& e, std::int32_t conta = Cartao) {
        importacao::Revisao r = importacao::revisar(*ConexaoDb, conta, e);
        r.arquivo = "fatura.csv";
        importacao::salvar(*ConexaoDb, r);
        return r;
    }
};

TEST_F(ImportacaoDoCartao, StatementsOverTypedPurchasesBringNothingTwice) {
    comprar(dia(2027, 1, 15), "Televisão", "1999.99", CatEletronicos, 10);
    comprar(dia(2027, 1, 20), "Mercado", "250.00", CatMercado);
    Pagar(Cartao, {2027, 1}, ContaBanco, dia(2027, 1, 28), reais("80.00"), "Fatura", dia(2027, 1, 28));
    const std::int64_t antes = contar("tbl_financeiro_comp");
    vb::Date hoje = vb::DateSerial(2027, 2, 2);
    vb::set_clock_for_testing(&hoje);
    const auto fevereiro = cartao(
        "2027-01-15,Televisão - Parcela 1/10,200.08\n"
        "2027-01-20,Mercado,250.00\n"
        "2027-01-22,Farmácia,45.90\n"
        "2027-01-25,Loja Azul - Parcela 1/3,100.00\n"
        "2027-01-28,Pagamento recebido,-80.00\n");
    const auto r = importar(fevereiro);
    // The typed purchase and the payment's transfer are taken by the import's own matching
    // (each line kept as that row's); the card's review takes the instalments.
    EXPECT_EQ(acoes(r), (std::vector<std::string>{
                            "4 Televisão 1/10 (fatura de fevereiro/2027)",
                            "5 Mercado",
                            "0 ",
                            "0 Compra em 3 parcelas de 100,00",
                            "5 Fatura",
                        }));
    // Two rows made: the pharmacy and the purchase in three.
    EXPECT_EQ(contar("tbl_financeiro_comp"), antes + 2);
    EXPECT_EQ(linhas("SELECT d.C_VALOR, p.C_PARCELAS FROM tbl_financeiro_comp d JOIN tbl_cartoes_compras p ON "
                     "p.C_CODFIN_COMP = d.C_CODFIN_COMP WHERE d.C_HISTORICO = 'Loja Azul'")[0],
                     (std::vector<std::string>{"300", "3"}));
    Conferencia c = ConferirFatura(Cartao, fevereiro, dia(2027, 2, 2));
    EXPECT_EQ(c.mes, (Mes{2027, 2}));
    EXPECT_TRUE(c.confere) << TextoDaConferencia(c);
    EXPECT_EQ(texto(c.na_fatura), "595.98");
    EXPECT_EQ(texto(c.no_extrato), "595.98");
    // The same file again: every line imported already.
    const auto de_novo = importacao::revisar(*ConexaoDb, Cartao, fevereiro);
    for (const auto& l : de_novo.linhas) EXPECT_EQ(l.acao, Acao::JaImportado) << l.lancamento.descricao;

    // March's statement: the instalments already there, one new purchase.
    hoje = vb::DateSerial(2027, 3, 3);
    vb::set_clock_for_testing(&hoje);  // the clock keeps a copy of the day it is given
    const auto marco = cartao(
        "2027-01-15,Televisão - Parcela 2/10,199.99\n"
        "2027-02-26,Loja Azul - Parcela 2/3,100.00\n"
        "2027-02-10,Posto,60.00\n");
    const auto r2 = importar(marco);
    EXPECT_EQ(acoes(r2), (std::vector<std::string>{
                             "4 Televisão 2/10 (fatura de março/2027)",
                             "4 Loja Azul 2/3 (fatura de março/2027)",
                             "0 ",
                         }));
    EXPECT_EQ(contar("tbl_financeiro_comp"), antes + 3);
    c = ConferirFatura(Cartao, marco, dia(2027, 3, 3));
    EXPECT_TRUE(c.confere) << TextoDaConferencia(c);
    EXPECT_EQ(texto(c.na_fatura), "359.99");
    // A statement that differs from the books: the lines that differ named on each side.
    const auto diferente = cartao(
        "2027-01-15,Televisão - Parcela 2/10,199.99\n"
        "2027-02-26,Loja Azul - Parcela 2/3,100.00\n"
        "2027-02-10,Posto,65.00\n");
    c = ConferirFatura(Cartao, diferente, dia(2027, 3, 3));
    EXPECT_FALSE(c.confere);
    EXPECT_EQ(c.so_no_extrato, (std::vector<std::string>{"10/02/2027 Posto 65,00"}));
    EXPECT_EQ(c.so_na_fatura, (std::vector<std::string>{"10/02/2027 Posto 60,00"}));
    EXPECT_NE(TextoDaConferencia(c).find("soma 359,99 no programa e 364,99 no extrato"), std::string::npos)
        << TextoDaConferencia(c);
    vb::set_clock_for_testing(nullptr);
}

// A card's reconciliation is its invoice against the statement's lines: before the save as the
// review will leave it, after it as saved, and a line of other cents is that difference. The
// card's balance holds the instalments still to come: held against the issuer's balance it
// showed a difference after a clean import. Other accounts keep their balances.
TEST_F(ImportacaoDoCartao, ACardIsReconciledWithItsInvoiceNotItsBalance) {
    comprar(dia(2027, 1, 15), "Televisão", "1999.99", CatEletronicos, 10);
    vb::Date hoje = vb::DateSerial(2027, 2, 2);
    vb::set_clock_for_testing(&hoje);
    auto fevereiro = cartao(
        "2027-01-15,Televisão - Parcela 1/10,200.08\n"
        "2027-01-22,Farmácia,45.90\n");
    // As the issuer's OFX gives it: what is owed.
    fevereiro.saldo = extrato::Saldo{vb::DateSerial(2027, 2, 2), reais("-245.98")};
    importacao::Revisao r = importacao::revisar(*ConexaoDb, Cartao, fevereiro);
    const importacao::Conciliacao antes = importacao::conciliar(*ConexaoDb, r);
    EXPECT_EQ(antes.rotulo_conta, "Fatura de fevereiro/2027 após importar: ");
    EXPECT_EQ(antes.rotulo_extrato, "Fatura no extrato: ");
    EXPECT_EQ(texto(antes.saldo_conta), "245.98") << "the instalment there and the pharmacy to come";
    EXPECT_EQ(texto(antes.saldo_extrato), "245.98");
    EXPECT_EQ(antes.diferenca.scaled, 0);
    r.arquivo = "fatura.csv";
    importacao::salvar(*ConexaoDb, r);
    const importacao::Conciliacao depois = importacao::conciliar(*ConexaoDb, Cartao, fevereiro);
    EXPECT_EQ(depois.rotulo_conta, "Fatura de fevereiro/2027 no programa: ");
    EXPECT_EQ(texto(depois.saldo_conta), "245.98");
    EXPECT_EQ(depois.diferenca.scaled, 0);
    // The card's balance beside the issuer's: the nine instalments to come make it differ.
    const auto hook = std::exchange(importacao::ConciliarAlemDoExtrato, nullptr);
    EXPECT_NE(importacao::conciliar(*ConexaoDb, Cartao, fevereiro).diferenca.scaled, 0);
    importacao::ConciliarAlemDoExtrato = hook;
    auto diferente = cartao(
        "2027-01-15,Televisão - Parcela 1/10,200.08\n"
        "2027-01-22,Farmácia,46.90\n");
    EXPECT_EQ(texto(importacao::conciliar(*ConexaoDb, Cartao, diferente).diferenca), "-1.00");
    // A checking account: its balance, in the balance's words.
    const importacao::Conciliacao banco = importacao::conciliar(*ConexaoDb, ContaBanco, fevereiro);
    EXPECT_TRUE(banco.rotulo_conta.empty());
    vb::set_clock_for_testing(nullptr);
}

// The issuer puts a division's cents on the first instalment: the purchase made from "1/3" of
// 100,02 learns from "2/3" of 100,00 that it is 300,02, and an instalment typed with its cents
// elsewhere is still matched, never made a second time.
TEST_F(ImportacaoDoCartao, AnInstalmentWithOtherCentsIsTheSameInstalment) {
    comprar(dia(2027, 1, 16), "Geladeira", "1234.56", CatEletronicos, 10, [] {
        Plano p;
        p.resto_em = 10;  // typed with the cents on the last: 123,45 now, 123,51 at the end
        return p;
    }());
    vb::Date hoje = vb::DateSerial(2027, 2, 2);
    vb::set_clock_for_testing(&hoje);
    const std::int64_t antes = contar("tbl_financeiro_comp");
    importar(cartao("2027-01-16,Geladeira - Parcela 1/10,123.51\n2027-01-20,Loja Verde - Parcela 1/3,100.02\n"));
    EXPECT_EQ(contar("tbl_financeiro_comp"), antes + 1) << "the fridge's first instalment made again";
    hoje = vb::DateSerial(2027, 3, 3);
    vb::set_clock_for_testing(&hoje);  // the clock keeps a copy of the day it is given
    const auto marco = cartao("2027-01-16,Geladeira - Parcela 2/10,123.45\n2027-01-20,Loja Verde - Parcela 2/3,100.00\n");
    const auto r = importar(marco);
    EXPECT_EQ(acoes(r), (std::vector<std::string>{
                            "4 Geladeira 2/10 (fatura de março/2027)",
                            "4 Loja Verde 2/3 (fatura de março/2027)",
                        }));
    EXPECT_EQ(contar("tbl_financeiro_comp"), antes + 1);
    EXPECT_EQ(linhas("SELECT C_VALOR FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Loja Verde'")[0][0],
              "300.02");
    EXPECT_EQ(texto(FaturaDoMes(Cartao, {2027, 2}, dia(2027, 3, 3))->lancamentos), "223.47");
    const Conferencia c = ConferirFatura(Cartao, marco, dia(2027, 3, 3));
    EXPECT_TRUE(c.confere) << TextoDaConferencia(c);
    EXPECT_EQ(texto(FaturaDoMes(Cartao, {2027, 4}, dia(2027, 3, 3))->lancamentos), "223.45");
    vb::set_clock_for_testing(nullptr);
}

// The statement whose "2/3" set right the purchase made from "1/3" is undone as it was: the
// purchase and its instalments back to what the first statement made. The first statement's
// undo waits for the later one, and says so; a purchase changed since refuses the undo.
TEST_F(ImportacaoDoCartao, TheUndoOfAStatementThatSetAnInstalmentsCentsRightPutsThemBack) {
    vb::Date hoje = vb::DateSerial(2027, 2, 2);
    vb::set_clock_for_testing(&hoje);
    auto salvar = [&](const extrato::Extrato& e) {
        importacao::Revisao r = importacao::revisar(*ConexaoDb, Cartao, e);
        r.arquivo = "fatura.csv";
        return importacao::salvar(*ConexaoDb, r);
    };
    auto recusa = [](std::int64_t lote) {
        try {
            importacao::desfazer(*ConexaoDb, lote);
        } catch (const vb::Error& e) {
            return e.description();
        }
        return std::string("desfeita");
    };
    auto faturas = [&] {
        std::string s;
        for (int m = 2; m <= 4; ++m) {
            const auto f = FaturaDoMes(Cartao, {2027, m}, dia(2027, 3, 3));
            s += (f ? texto(f->lancamentos) : std::string("-")) + " ";
        }
        return s;
    };
    const std::int64_t fevereiro = salvar(cartao("2027-01-20,Loja Verde - Parcela 1/3,100.02\n"));
    const std::string compra = "SELECT C_VALOR FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Loja Verde'";
    EXPECT_EQ(linhas(compra)[0][0], "300.06");
    hoje = vb::DateSerial(2027, 3, 3);
    vb::set_clock_for_testing(&hoje);  // the clock keeps a copy of the day it is given
    const std::int64_t marco = salvar(cartao("2027-01-20,Loja Verde - Parcela 2/3,100.00\n"));
    ASSERT_GT(marco, 0);
    EXPECT_EQ(linhas(compra)[0][0], "300.02");
    EXPECT_EQ(faturas(), "100.02 100.00 100.00 ");
    // The rows and keys, for "nothing changed".
    auto livros = [&] {
        std::string s;
        for (const char* q : {"SELECT * FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP",
                              "SELECT C_CODCHAVE, C_CODLOTE, C_ACAO, C_CODFIN_COMP, C_VALOR_ANTES FROM "
                              "tbl_importacao_chaves ORDER BY C_CODCHAVE",
                              "SELECT * FROM tbl_cartoes_compras ORDER BY C_CODFIN_COMP"})
            for (const auto& l : linhas(q)) {
                for (const auto& v : l) s += v + "|";
                s += "\n";
            }
        return s;
    };
    const std::string antes_do_marco = livros();

    // February's first: March's holds its purchase.
    const std::string r1 = recusa(fevereiro);
    EXPECT_NE(r1.find("foi usado por uma importação posterior (" + std::to_string(marco) + "). Desfaça aquela "
                      "importação antes."),
              std::string::npos)
        << r1;
    EXPECT_EQ(livros(), antes_do_marco) << "a refused undo changes nothing";
    // The purchase changed since March's: its undo would put back what the person no longer has.
    sql("UPDATE tbl_financeiro_comp SET C_HISTORICO = 'Loja Verde Matriz' WHERE C_HISTORICO = 'Loja Verde'");
    EXPECT_NE(recusa(marco).find("foi alterado depois dela"), std::string::npos);
    sql("UPDATE tbl_financeiro_comp SET C_HISTORICO = 'Loja Verde' WHERE C_HISTORICO = 'Loja Verde Matriz'");

    EXPECT_EQ(recusa(marco), "desfeita");
    EXPECT_EQ(linhas(compra)[0][0], "300.06") << "the amount the first statement made";
    EXPECT_EQ(faturas(), "100.02 100.02 100.02 ");
    // March's statement comes again as new, and sets it right again.
    EXPECT_GT(salvar(cartao("2027-01-20,Loja Verde - Parcela 2/3,100.00\n")), 0);
    EXPECT_EQ(linhas(compra)[0][0], "300.02");
    EXPECT_EQ(recusa(fevereiro).find("importação posterior") != std::string::npos, true);
    importacao::desfazer(*ConexaoDb, importacao::lotes(*ConexaoDb, Cartao).front().codigo);
    EXPECT_EQ(recusa(fevereiro), "desfeita");
    EXPECT_TRUE(linhas(compra).empty());
    EXPECT_EQ(faturas(), "0.00 0.00 0.00 ");
    vb::set_clock_for_testing(nullptr);
}

TEST_F(ImportacaoDoCartao, TheCheckingLineThatPaysAClosedInvoiceIsProposedAsItsPayment) {
    comprar(dia(2027, 1, 15), "Mercado", "516.00", CatMercado);
    vb::Date hoje = vb::DateSerial(2027, 2, 12);
    vb::set_clock_for_testing(&hoje);
    extrato::Extrato banco;
    extrato::Lancamento l;
    l.data = vb::DateSerial(2027, 2, 9);
    l.valor = reais("-516.00");
    l.descricao = "PAGAMENTO FATURA CARTAO";
    l.definir_chave("D2027-02-09|-516.00|PAGAMENTO FATURA CARTAO#1");
    banco.lancamentos.push_back(l);
    const auto r = importacao::revisar(*ConexaoDb, ContaBanco, banco);
    ASSERT_EQ(r.linhas.size(), 1u);
    EXPECT_EQ(r.linhas[0].acao, Acao::Transferencia);
    EXPECT_EQ(r.linhas[0].conta_par, Cartao);
    EXPECT_EQ(r.linhas[0].casado, "Fatura de fevereiro/2027 - Cartão Visa");
    importacao::salvar(*ConexaoDb, r);
    // One transfer into the card; February's invoice paid.
    EXPECT_EQ(linhas("SELECT C_CODCTA, C_CODCTA_DEST FROM tbl_financeiro WHERE C_TIPO = 2")[0],
              (std::vector<std::string>{"1", "5"}));
    EXPECT_EQ(FaturaDoMes(Cartao, {2027, 2}, dia(2027, 2, 12))->situacao, Situacao::Paga);
    // The card's statement then says "Pagamento recebido": that transfer, not a second one.
    const auto fatura = cartao("2027-01-15,Mercado,516.00\n2027-02-09,Pagamento recebido,-516.00\n");
    const auto r2 = importacao::revisar(*ConexaoDb, Cartao, fatura);
    EXPECT_EQ(r2.linhas[0].acao, Acao::Conciliar);
    EXPECT_NE(r2.linhas[1].acao, Acao::Novo);
    vb::set_clock_for_testing(nullptr);
}

// A checking line of the invoice's amount in its days is its payment only when something says
// so: the invoice's or card's wording, the card's name or last digits, or a rule of the person's
// naming the card. Rent of that amount paid in those days stays rent.
TEST_F(ImportacaoDoCartao, AnInvoicesAmountAndDaysAloneDoNotMakeACheckingLineItsPayment) {
    comprar(dia(2027, 1, 15), "Mercado", "1252.02", CatMercado);
    importacao::Regra regra;
    regra.texto = "DEB AUT 77";
    regra.conta = Cartao;
    importacao::salvar_regra(*ConexaoDb, regra);
    vb::Date hoje = vb::DateSerial(2027, 2, 12);
    vb::set_clock_for_testing(&hoje);
    const struct {
        const char* descricao;
        bool pagamento;
    } casos[] = {
        {"ALUGUEL JOAO DA SILVA", false},
        {"PIX ENVIADO - MARIA SOUZA", false},
        {"PAGTO FATURA", true},
        {"PAG CARTÃO CREDITO", true},
        {"PAGAMENTO VISA", true},          // the card's name
        {"DEBITO AUTOMATICO 4111", true},  // its last digits
        {"DEB AUT 77 ITAU", true},         // the person's rule
    };
    for (const auto& c : casos) {
        extrato::Extrato banco;
        extrato::Lancamento l;
        l.data = vb::DateSerial(2027, 2, 9);
        l.valor = reais("-1252.02");
        l.descricao = c.descricao;
        l.definir_chave(std::string("D2027-02-09|-1252.02|") + c.descricao + "#1");
        banco.lancamentos.push_back(l);
        const auto r = importacao::revisar(*ConexaoDb, ContaBanco, banco);
        ASSERT_EQ(r.linhas.size(), 1u);
        EXPECT_EQ(r.linhas[0].acao, c.pagamento ? Acao::Transferencia : Acao::Novo) << c.descricao;
        EXPECT_EQ(r.linhas[0].conta_par, c.pagamento ? Cartao : 0) << c.descricao;
    }
    vb::set_clock_for_testing(nullptr);
}

// The issuer's plans entered in the card's window - February's invoice split in three with
// 30,00 of interest, and the television's last two instalments paid early with 10,00 off - and
// then the issuer's March statement: its credit of the split (dated after February closed), the
// split's first instalment, the instalments brought forward and the discount are each the row
// the window made, in whatever words the issuer writes the credits; none is made again, and a
// credit with "pagamento" in it is no payment from the bank. (The credits were stored as new.)
TEST_F(ImportacaoDoCartao, TheIssuersCreditsForItsPlansAreThePlansRows) {
    const std::int32_t tv = comprar(dia(2027, 1, 15), "Televisão", "1000.00", CatEletronicos, 10);
    comprar(dia(2027, 1, 20), "Mercado", "500.00", CatMercado);
    ParcelarFatura({.conta = Cartao, .mes = {2027, 2}, .parcelas = 3, .total = reais("630.00"), .categoria = {}},
                   dia(2027, 2, 8));
    ASSERT_NE(AnteciparParcelas(Cartao, tv, 2, reais("10.00"), dia(2027, 2, 20)), 0);
    Pagar(Cartao, {2027, 3}, ContaBanco, dia(2027, 2, 25), reais("1.00"), "Fatura", dia(2027, 2, 25));
    vb::Date hoje = vb::DateSerial(2027, 3, 4);
    vb::set_clock_for_testing(&hoje);
    const std::int64_t antes = contar("tbl_financeiro_comp");
    const struct {
        const char *parcelamento, *desconto;
    } palavras[] = {
        {"Parcelamento de fatura", "Desconto antecipação - Televisão"},
        {"CRED PARCELAMENTO FATURA", "ANTECIPACAO DE PARCELAS DESCONTO"},
        {"Pagamento fatura parcelada", "Pagamento antecipado de parcelas"},
    };
    for (const auto& p : palavras) {
        SCOPED_TRACE(p.parcelamento);
        const auto marco = cartao(std::string("2027-01-15,Televisão - Parcela 2/10,100.00\n") + "2027-02-08," +
                                  p.parcelamento + ",-600.00\n" +
                                  "2027-02-08,Parcelamento de fatura - Parcela 1/3,210.00\n"
                                  "2027-02-20,Televisão - Parcela 9/10,100.00\n"
                                  "2027-02-20,Televisão - Parcela 10/10,100.00\n"
                                  "2027-02-20," + p.desconto + ",-10.00\n");
        const auto r = importacao::revisar(*ConexaoDb, Cartao, marco);
        EXPECT_EQ(acoes(r), (std::vector<std::string>{
                                "4 Televisão 2/10 (fatura de março/2027)",
                                "4 Parcelamento da fatura de fevereiro/2027 (fatura de fevereiro/2027)",
                                "4 Parcelamento da fatura de fevereiro/2027 1/3 (fatura de março/2027)",
                                "4 Televisão 9/10 (fatura de março/2027)",
                                "4 Televisão 10/10 (fatura de março/2027)",
                                "4 Desconto da antecipação - Televisão (fatura de março/2027)",
                            }));
    }
    importar(cartao("2027-02-08,Pagamento fatura parcelada,-600.00\n2027-02-20,Pagamento antecipado de parcelas,-10.00\n"));
    EXPECT_EQ(contar("tbl_financeiro_comp"), antes) << "a credit of a plan made again";
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro WHERE C_TIPO = 2")[0][0], "1") << "a credit taken as a payment";
    vb::set_clock_for_testing(nullptr);
}

}  // namespace
}  // namespace fintaro::cartoes
