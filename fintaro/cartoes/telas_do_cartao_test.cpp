// The card's screens headless: the expense form with a card as its account, and the invoice
// window (its lines, a payment, a refund, an invoice's dates, the card's days).

#include <gtest/gtest.h>

#include "fintaro/cartoes/FFaturaCartao.h"
#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/cartoes/instalar_cartoes.h"
#include "fintaro/cartoes/no_lancamento.h"
#include "fintaro/entries/FDesdobrar.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/recorrencias/avisos.h"
#include "fintaro/importacao/FContaExtrato.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/identidade.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/currency_text.h"
#include "platform/vb/intrinsics.h"

#include <fstream>
#include <map>

namespace fintaro::cartoes {
namespace {

using fintaro::testing::ctl;
using testing::ContaCartao;
using testing::dia;
using testing::texto;

pelisk::USTextBoxEx& caixa(vb::Form& f, const char* nome) { return ctl<pelisk::USTextBoxEx>(f, nome); }
pelisk::USComboBox& combo(vb::Form& f, const char* nome) { return ctl<pelisk::USComboBox>(f, nome); }
vb::Label& rotulo(vb::Form& f, const char* nome) { return ctl<vb::Label>(f, nome); }

class TelasDoCartao : public fintaro::testing::TelasTest {
protected:
    void SetUp() override {
        TelasTest::SetUp();
        testing::LivrosComCartao();
        InstalarCartoes();
        servicos().InicializarFuncoes = [this] { ++atualizacoes_; };
        servicos().ListarContas = [] {};
        hoje_ = vb::DateSerial(2027, 1, 15);
        vb::set_clock_for_testing(&hoje_);
        // The form keeps the entry saved in sight.
        respostas_["cadastrar uma nova"] = vb::vbNo;
    }
    void TearDown() override {
        testing::SoltarGanchos();
        vb::set_clock_for_testing(nullptr);
        TelasTest::TearDown();
    }
    // The single expense form with the card chosen and a purchase typed as a person does.
    FLanDespesasS& digitar_compra(const char* data, const char* valor, const char* parcelas) {
        FLanDespesasS& f = FLanDespesasS::Obter();
        f.Show();
        setItemIndexByData(combo(f, "txtConta"), ContaCartao);
        setItemIndexByData(combo(f, "txtCategoria"), testing::CatEletronicos);
        caixa(f, "txtData").Text(data);
        caixa(f, "txtHistorico").Text("Televisão");
        caixa(f, "txtValor").Text(valor);
        caixa(f, "txtParcelas").Text(parcelas);
        return f;
    }
    // A sofa of 1.500,00 in five, bought on 10/01/2027: 300,00 from February's invoice on.
    void comprar_sofa() {
        testing::Comprar(ContaCartao, Fornecedor, testing::CatCasa, dia(2027, 1, 10), "Sofá", testing::reais("1500.00"),
                         {.parcelas = 5});
    }
    // On 02/02/2027, the television bought and February's statement of the card opened in the
    // import window.
    FImportarExtrato& importar_fatura_de_fevereiro(const char* televisao, const char* saldo) {
        hoje_ = vb::DateSerial(2027, 2, 2);
        vb::set_clock_for_testing(&hoje_);
        testing::ComprarTelevisao();
        const std::string caminho = (pasta_ / "fatura.ofx").string();
        std::ofstream(caminho, std::ios::binary) << testing::OfxDeFevereiro(televisao, saldo);
        FImportarExtrato& f = FImportarExtrato::Obter();
        f.Show();
        EXPECT_TRUE(f.AbrirArquivo(caminho));
        return f;
    }
    // In the invoice window's "Lançar", chosen as a purchase: a notebook of 1.000,00 in three on
    // 15/01/2027, of electronics from the supplier.
    void digitar_notebook(FFaturaCartao& f) {
        caixa(f, "txtDataL").Text("15/01/2027");
        caixa(f, "txtValorL").Text("1.000,00");
        caixa(f, "txtParcelasL").Text("3");
        caixa(f, "txtHistoricoL").Text("Notebook");
        setItemIndexByData(combo(f, "txtContaL"), testing::CatEletronicos);
        setItemIndexByData(combo(f, "txtContatoL"), Fornecedor);
    }
    vb::Date hoje_;
    int atualizacoes_ = 0;
};

TEST_F(TelasDoCartao, APurchaseOnTheCardSaysItsInvoiceAndGoesInInstalments) {
    FLanDespesasS& f = digitar_compra("15/01/2027", "1.999,99", "10");
    ASSERT_TRUE(rotulo(f, "lblFatura").Visible());
    EXPECT_TRUE(caixa(f, "txtParcelas").Visible());
    EXPECT_EQ(rotulo(f, "lblFatura").Caption(),
              "Cartão: fatura de fevereiro/2027, vence 10/02/2027; 10 parcelas até novembro/2027 (200,08 e 199,99)");
    // The card's purchase is done once bought: no question about today's date.
    EXPECT_EQ(ctl<pelisk::USCheckBox>(f, "txtConcluido").Value(), 1);
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT p.C_PARCELAS, p.C_PARCELA_RESTO, d.C_CONCLUIDO, d.C_VALOR FROM tbl_cartoes_compras p JOIN "
                     "tbl_financeiro_comp d ON d.C_CODFIN_COMP = p.C_CODFIN_COMP")[0],
              (std::vector<std::string>{"10", "1", "1", "1999.99"}));
    const std::int32_t codigo = f.CodigoAtual();
    const auto fev = FaturaDoMes(ContaCartao, {2027, 2}, dia(2027, 1, 15));
    ASSERT_TRUE(fev);
    EXPECT_EQ(texto(fev->lancamentos), "200.08");
    // Loaded again, the form shows its instalments; on another account the plan goes.
    f.Unload();
    FLanDespesasS& g = FLanDespesasS::Obter();
    g.CarregarTbl(codigo, false, nullptr);
    EXPECT_EQ(caixa(g, "txtParcelas").Text(), "10");
    setItemIndexByData(combo(g, "txtConta"), ContaBanco);
    EXPECT_FALSE(rotulo(g, "lblFatura").Visible());
    EXPECT_FALSE(caixa(g, "txtParcelas").Visible());
    g.USBtn_Click(1);
    EXPECT_EQ(contar("tbl_cartoes_compras"), 0);
    EXPECT_EQ(texto(FaturaDoMes(ContaCartao, {2027, 2}, dia(2027, 1, 15))->lancamentos), "0.00");
    g.Unload();
}

// A purchase opened from its line in the invoice window and changed in the entry form is in
// the entry's history under the person and this PC; the same window on the other PC (its own
// link, named by it) leaves that PC's name on its change.
TEST_F(TelasDoCartao, APurchaseChangedFromTheInvoiceWindowIsInItsHistoryWithWhoAndWhere) {
    NomeUsuario = "Ana";
    IdentificarSessaoDoPrograma();
    comprar_sofa();
    const std::string codfin = linhas("SELECT C_CODFIN FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Sofá'")[0][0];
    auto alterar = [&](const char* valor, const char* historico) {
        FFaturaCartao::Mostrar(nullptr, ContaCartao);
        FFaturaCartao& f = *FFaturaCartao::Instancia();
        auto& grid = ctl<pelisk::USFlexGrid>(f, "GridItens");
        ASSERT_EQ(grid.CellText(0, 1).rfind("Sofá", 0), 0u) << grid.CellText(0, 1);
        grid.Row(0);
        f.USBtn_Click(9);
        FLanDespesasS& g = FLanDespesasS::Obter();
        ASSERT_TRUE(g.Carregado());
        EXPECT_EQ(g.CodigoAtual(), std::stoi(codfin));
        caixa(g, "txtValor").Text(valor);
        caixa(g, "txtHistorico").Text(historico);
        g.USBtn_Click(1);
        g.Unload();
        f.Unload();
    };
    alterar("1.600,00", "Sofá retrátil");
    // The other PC: the program's link is its own, named by it.
    no_outro_pc("Bruno", "NOTEBOOK-QUARTO", [&] { alterar("1.650,00", "Sofá retrátil cinza"); });
    EXPECT_EQ(linhas("SELECT C_CAMPO, C_ANTES, C_DEPOIS, C_USUARIO, C_COMPUTADOR FROM tbl_financeiro_historico WHERE "
                     "C_CODFIN = " + codfin + " ORDER BY C_CODHIS"),
              (std::vector<std::vector<std::string>>{
                  {"C_VALOR", "1500.00", "1600.00", "Ana", NomeDoComputador()},
                  {"C_HISTORICO", "Sofá", "Sofá retrátil", "Ana", NomeDoComputador()},
                  {"C_VALOR", "1600.00", "1650.00", "Bruno", "NOTEBOOK-QUARTO"},
                  {"C_HISTORICO", "Sofá retrátil", "Sofá retrátil cinza", "Bruno", "NOTEBOOK-QUARTO"},
              }));
    // The invoice follows the change: 1.650,00 in five from February.
    EXPECT_EQ(texto(FaturaDoMes(ContaCartao, {2027, 2}, dia(2027, 1, 15))->lancamentos), "330.00");
}

// The card's box under "Opções" and the buttons of an entry that can repeat or is a bill's
// (Repetir, Pular, Adiar), which a saved purchase may show together: none covers another.
TEST_F(TelasDoCartao, TheCardsBoxAndTheRecurringButtonsDoNotOverlap) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    setItemIndexByData(combo(f, "txtConta"), ContaCartao);
    ASSERT_TRUE(ctl<pelisk::USCheckBox>(f, "chkExterior").Visible());
    const char* const nomes[] = {"txtConcluido", "chkExterior", "btnRepetir", "btnPular", "btnAdiar", "lblFatura"};
    for (const char* a : nomes)
        for (const char* b : nomes) {
            if (std::string(a) >= b) continue;
            const vb::Control& x = *f.controls().find(a);
            const vb::Control& y = *f.controls().find(b);
            const bool separados = x.Left() + x.Width() <= y.Left() || y.Left() + y.Width() <= x.Left() ||
                                   x.Top() + x.Height() <= y.Top() || y.Top() + y.Height() <= x.Top();
            EXPECT_TRUE(separados) << a << " covers " << b;
        }
    f.Unload();
}

// Opening the invoice window, walking its months and closing it writes nothing: the lines were
// placed by the purchase's save.
TEST_F(TelasDoCartao, TheInvoiceWindowReadsWithoutWriting) {
    comprar_sofa();
    auto escritas = [this] {
        std::int64_t n = 0;
        for (const auto& l : linhas("SHOW SESSION STATUS WHERE Variable_name IN ('Com_insert', 'Com_insert_select', "
                                    "'Com_update', 'Com_update_multi', 'Com_delete', 'Com_delete_multi', 'Com_replace', "
                                    "'Com_replace_select')"))
            n += std::stoll(l[1]);
        return n;
    };
    hoje_ = vb::DateSerial(2027, 4, 20);
    vb::set_clock_for_testing(&hoje_);
    const std::int64_t antes = escritas();
    FFaturaCartao::Mostrar(nullptr, ContaCartao);
    FFaturaCartao& f = *FFaturaCartao::Instancia();
    ASSERT_TRUE(f.FaturaMostrada());
    EXPECT_EQ(f.FaturaMostrada()->mes, (Mes{2027, 5}));
    EXPECT_EQ(texto(f.FaturaMostrada()->total), "1200.00");
    f.USBtn_Click(1);
    f.USBtn_Click(1);
    EXPECT_EQ(f.FaturaMostrada()->mes, (Mes{2027, 3}));
    EXPECT_EQ(f.FaturaMostrada()->situacao, Situacao::Fechada);
    f.USBtn_Click(10);
    EXPECT_FALSE(FFaturaCartao::Carregado());
    EXPECT_EQ(escritas(), antes) << "the window wrote";
}

// Esc from a field of "Lançar" holding typing leaves the invoice window as Sair does, the
// question first: Cancelar keeps it open with the typing, Sim saves the payment and leaves.
TEST_F(TelasDoCartao, EscFromATypedFieldLeavesTheInvoiceWindowAskingFirst) {
    comprar_sofa();
    FFaturaCartao::Mostrar(nullptr, ContaCartao);
    FFaturaCartao& f = *FFaturaCartao::Instancia();
    setItemIndexByData(combo(f, "txtTipo"), static_cast<int>(FFaturaCartao::Lancar::Pagamento));
    caixa(f, "txtValorL").Text("50,00");
    setItemIndexByData(combo(f, "txtContaL"), ContaBanco);
    caixa(f, "txtHistoricoL").SetFocus();
    ASSERT_EQ(f.ActiveControl(), &caixa(f, "txtHistoricoL"));
    avisos();
    respostas_[PerguntaSalvarAlteracoes] = vb::vbCancel;
    std::int16_t esc = win::VK_ESCAPE;
    f.Form_KeyDown(esc, 0);
    EXPECT_EQ(avisos(), std::vector<std::string>{PerguntaSalvarAlteracoes});
    ASSERT_TRUE(FFaturaCartao::Carregado());
    EXPECT_EQ(caixa(f, "txtValorL").Text(), "50,00");
    respostas_[PerguntaSalvarAlteracoes] = vb::vbYes;
    esc = win::VK_ESCAPE;
    f.Form_KeyDown(esc, 0);
    EXPECT_EQ(avisos(), std::vector<std::string>{PerguntaSalvarAlteracoes});
    EXPECT_FALSE(FFaturaCartao::Carregado());
    EXPECT_EQ(texto(FaturaDoMes(ContaCartao, {2027, 2}, dia(2027, 1, 15))->pago), "50.00");
}

// With the card as the default account the form opens with the card's fields, unchanged: left
// at once, it asks nothing.
TEST_F(TelasDoCartao, TheFormOpenedOnTheCardIsLeftWithoutAQuestion) {
    sql("UPDATE tbl_contas SET C_CONTA_PADRAO = IF(C_CODCTA = 5, 1, 0)");
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    EXPECT_TRUE(rotulo(f, "lblFatura").Visible());
    EXPECT_EQ(ctl<pelisk::USCheckBox>(f, "txtConcluido").Value(), 1);
    EXPECT_FALSE(f.TemAlteracoes());
    avisos();
    f.Unload();
    EXPECT_FALSE(f.loaded());
    EXPECT_TRUE(avisos().empty());
}

TEST_F(TelasDoCartao, APurchaseAbroadBringsItsIofAndTakesItAwayWhenItIsNot) {
    FLanDespesasS& f = digitar_compra("12/06/2027", "812,34", "1");
    auto& exterior = ctl<pelisk::USCheckBox>(f, "chkExterior");
    // The keyboard meets it where it stands, after "concluída" and before the buttons.
    EXPECT_EQ(exterior.TabIndex(), ctl<pelisk::USCheckBox>(f, "txtConcluido").TabIndex() + 1);
    EXPECT_LT(exterior.TabIndex(), ctl<pelisk::USButton>(f, "USBtn", 1).TabIndex());
    exterior.Value(1);
    exterior.Click.raise();  // as a click or the space bar ticks it
    EXPECT_NE(rotulo(f, "lblFatura").Caption().find("; IOF 28,43"), std::string::npos) << rotulo(f, "lblFatura").Caption();
    f.USBtn_Click(1);
    const auto iof = linhas("SELECT d.C_HISTORICO, d.C_VALOR, f.C_CODCAT FROM tbl_cartoes_compras p JOIN tbl_financeiro_comp d "
                            "ON d.C_CODFIN_COMP = p.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE "
                            "p.C_TIPO = 2");
    ASSERT_EQ(iof.size(), 1u);
    EXPECT_EQ(iof[0], (std::vector<std::string>{"IOF - Televisão", "28.43", "7"}));
    // The amount mended: the IOF follows; no longer abroad: it goes.
    caixa(f, "txtValor").Text("1.000,00");
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT d.C_VALOR FROM tbl_cartoes_compras p JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = "
                     "p.C_CODFIN_COMP WHERE p.C_TIPO = 2")[0][0],
              "35");
    exterior.Value(0);
    exterior.Click.raise();
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODCAT = 7")[0][0], "0");
    f.Unload();
}

TEST_F(TelasDoCartao, TheInstalmentFormSaysTheInvoiceOfTheDateTyped) {
    FLanDespesas& f = FLanDespesas::Obter();
    f.Show();
    EXPECT_FALSE(rotulo(f, "lblFatura").Visible());
    setItemIndexByData(combo(f, "txtConta"), ContaCartao);
    caixa(f, "txtData").Text("03/02/2027");
    EXPECT_EQ(rotulo(f, "lblFatura").Caption(), "Cartão: fatura de março/2027, vence 10/03/2027");
    f.Unload();
}

// January's invoice (a sofa of 500,00) paid whole, then 300,00 of the sofa refunded in
// February's: the card owes the person, and the limit line says so as a credit.
TEST_F(TelasDoCartao, TheLimitLineSaysWhatTheCardOwesAsACredit) {
    const std::int32_t sofa = testing::Comprar(ContaCartao, Fornecedor, testing::CatCasa, dia(2026, 12, 20), "Sofá",
                                               testing::reais("500.00"));
    Pagar(ContaCartao, {2027, 1}, ContaBanco, dia(2027, 1, 10), testing::reais("500.00"), "Fatura", dia(2027, 1, 10));
    testing::Comprar(ContaCartao, Fornecedor, testing::CatCasa, dia(2027, 1, 12), "Estorno do sofá",
                     testing::reais("300.00"), {.tipo = TipoLinha::Estorno, .origem = sofa});
    // What the books hold: the lines less the payments.
    EXPECT_EQ(linhas("SELECT CAST(SUM(l.C_VALOR) AS CHAR) FROM tbl_cartoes_linhas l")[0][0], "200.00");
    EXPECT_EQ(texto(LerLimite(ContaCartao).usado), "-300.00");
    FFaturaCartao::Mostrar(nullptr, ContaCartao);
    FFaturaCartao* w = FFaturaCartao::Instancia();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->FaturaMostrada()->mes, (Mes{2027, 2}));
    EXPECT_EQ(rotulo(*w, "lblLimite").Caption(), "Limite 5.000,00; usado: crédito de 300,00; disponível 5.300,00");
    w->Unload();
}

TEST_F(TelasDoCartao, TheInvoiceWindowListsPaysRefundsAndMovesTheDates) {
    comprar_sofa();
    FFaturaCartao::Mostrar(nullptr, ContaCartao);
    FFaturaCartao* w = FFaturaCartao::Instancia();
    ASSERT_TRUE(w);
    FFaturaCartao& f = *w;
    // The invoice open on 15/01: February's.
    ASSERT_TRUE(f.FaturaMostrada());
    EXPECT_EQ(f.FaturaMostrada()->mes, (Mes{2027, 2}));
    ASSERT_EQ(f.Itens().size(), 1u);
    auto& grid = ctl<pelisk::USFlexGrid>(f, "GridItens");
    EXPECT_EQ(grid.CellText(0, 1), "Sofá");
    EXPECT_EQ(grid.CellText(0, 3), "1/5");
    EXPECT_NE(rotulo(f, "lblLimite").Caption().find("usado 1.500,00; disponível 3.500,00"), std::string::npos)
        << rotulo(f, "lblLimite").Caption();
    EXPECT_EQ(rotulo(f, "lblProximas").Caption(),
              "Próximas faturas: março/2027 300,00; abril/2027 300,00; maio/2027 300,00; junho/2027 300,00; ao todo "
              "1.200,00");
    // A payment from the bank: one transfer into the card, never an expense.
    setItemIndexByData(combo(f, "txtTipo"), static_cast<int>(FFaturaCartao::Lancar::Pagamento));
    EXPECT_EQ(caixa(f, "txtValorL").Text(), "300,00");
    setItemIndexByData(combo(f, "txtContaL"), ContaBanco);
    caixa(f, "txtDataL").Text("10/02/2027");
    f.USBtn_Click(4);
    EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCTA, C_CODCTA_DEST FROM tbl_financeiro WHERE C_TIPO = 2")[0],
              (std::vector<std::string>{"2", "1", "5"}));
    EXPECT_EQ(f.FaturaMostrada()->situacao, Situacao::Aberta);
    EXPECT_EQ(texto(f.FaturaMostrada()->pago), "300.00");
    // The sofa refunded whole, cancelling its instalments still to come (in the window of
    // March, on 20/02).
    f.USBtn_Click(2);
    EXPECT_EQ(f.FaturaMostrada()->mes, (Mes{2027, 3}));
    setItemIndexByData(combo(f, "txtTipo"), static_cast<int>(FFaturaCartao::Lancar::EstornoCancelando));
    grid.Row(0);
    // The purchase selected is suggested whole, not the invoice's rest.
    EXPECT_EQ(caixa(f, "txtValorL").Text(), "1.500,00");
    EXPECT_EQ(caixa(f, "txtHistoricoL").Text(), "Estorno - Sofá");
    caixa(f, "txtDataL").Text("20/02/2027");
    f.USBtn_Click(4);
    // One instalment billed (February): 300,00 credited in March; nothing after.
    EXPECT_EQ(texto(f.FaturaMostrada()->lancamentos), "-300.00");
    EXPECT_EQ(rotulo(f, "lblProximas").Caption(), "Nenhuma parcela nas próximas faturas.");
    // March's closing moved by the issuer to the 6th.
    caixa(f, "txtFechamento").Text("06/03/2027");
    caixa(f, "txtVencimento").Text("13/03/2027");
    f.USBtn_Click(3);
    EXPECT_EQ(f.FaturaMostrada()->datas.fechamento, dia(2027, 3, 6));
    EXPECT_TRUE(f.FaturaMostrada()->datas_proprias);
    // A closing before February's is refused with its reason.
    caixa(f, "txtFechamento").Text("01/02/2027");
    f.USBtn_Click(3);
    EXPECT_EQ(f.FaturaMostrada()->datas.fechamento, dia(2027, 3, 6));
    // The refused dates are typing not saved: Sair asks, Não drops them.
    respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
    avisos();
    f.USBtn_Click(10);
    EXPECT_EQ(avisos(), std::vector<std::string>{PerguntaSalvarAlteracoes});
    EXPECT_FALSE(FFaturaCartao::Carregado());
    EXPECT_EQ(atualizacoes_, 1) << "the main window refreshed once, as the window closed";
}

// What is typed in the invoice window is asked about before it is lost: another invoice shown
// over it (Cancelar keeps the typing and the invoice; Sim saves it, without the line's own
// question, then shows the other) and the window left (Não drops it; Sim saves every part
// typed, the card's IOF and an invoice's closing together).
TEST_F(TelasDoCartao, TheInvoiceWindowAsksBeforeWhatWasTypedIsLost) {
    comprar_sofa();
    auto fatura = [](int mes) { return FaturaDoMes(ContaCartao, {2027, mes}, dia(2027, 1, 15)); };
    FFaturaCartao::Mostrar(nullptr, ContaCartao);
    FFaturaCartao& f = *FFaturaCartao::Instancia();
    EXPECT_FALSE(f.TemAlteracoes()) << "just opened";
    setItemIndexByData(combo(f, "txtTipo"), static_cast<int>(FFaturaCartao::Lancar::Juros));
    EXPECT_FALSE(f.TemAlteracoes()) << "a kind chosen is no typing";
    setItemIndexByData(combo(f, "txtContaL"), testing::CatTarifas);
    setItemIndexByData(combo(f, "txtContatoL"), Fornecedor);
    caixa(f, "txtValorL").Text("12,34");
    EXPECT_TRUE(f.TemAlteracoes());
    avisos();
    respostas_[PerguntaSalvarAlteracoes] = vb::vbCancel;
    f.USBtn_Click(2);
    EXPECT_EQ(avisos(), std::vector<std::string>{PerguntaSalvarAlteracoes});
    EXPECT_EQ(f.FaturaMostrada()->mes, (Mes{2027, 2}));
    EXPECT_EQ(combo(f, "txtFatura").Text().substr(0, 14), "fevereiro/2027");
    EXPECT_EQ(caixa(f, "txtValorL").Text(), "12,34");
    respostas_[PerguntaSalvarAlteracoes] = vb::vbYes;
    f.USBtn_Click(2);
    EXPECT_EQ(avisos(), std::vector<std::string>{PerguntaSalvarAlteracoes}) << "Sim asks nothing more";
    EXPECT_EQ(f.FaturaMostrada()->mes, (Mes{2027, 3}));
    EXPECT_EQ(texto(fatura(2)->lancamentos), "312.34") << "the interest went into February's invoice";
    EXPECT_FALSE(f.TemAlteracoes());
    // The card's IOF and March's closing typed; the window left.
    caixa(f, "txtIof").Text("4");
    caixa(f, "txtFechamento").Text("06/03/2027");
    respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
    f.USBtn_Click(10);
    EXPECT_EQ(avisos(), std::vector<std::string>{PerguntaSalvarAlteracoes});
    ASSERT_FALSE(FFaturaCartao::Carregado());
    EXPECT_EQ(texto(LerCartao(ContaCartao)->iof), "3.50");
    EXPECT_FALSE(fatura(3)->datas_proprias);
    FFaturaCartao::Mostrar(nullptr, ContaCartao);
    FFaturaCartao& g = *FFaturaCartao::Instancia();
    g.USBtn_Click(2);
    EXPECT_EQ(avisos(), std::vector<std::string>{}) << "nothing typed: March shown at once";
    caixa(g, "txtIof").Text("4");
    caixa(g, "txtFechamento").Text("06/03/2027");
    respostas_[PerguntaSalvarAlteracoes] = vb::vbYes;
    g.USBtn_Click(10);
    EXPECT_EQ(avisos(), std::vector<std::string>{PerguntaSalvarAlteracoes});
    EXPECT_FALSE(FFaturaCartao::Carregado());
    EXPECT_EQ(texto(LerCartao(ContaCartao)->iof), "4.00");
    EXPECT_EQ(fatura(3)->datas.fechamento, dia(2027, 3, 6));
}

// The card's statement (OFX, with the issuer's balance: what is owed) over a purchase typed in
// ten instalments: the import window's reconciliation holds the invoice against the statement's
// lines, before the save as the review will leave it and after it as saved, never the card's
// balance (which holds the nine instalments still to come and showed a red difference after a
// clean import).
TEST_F(TelasDoCartao, TheImportOfACardIsReconciledWithItsInvoice) {
    FImportarExtrato& f = importar_fatura_de_fevereiro("-200.08", "-245.98");
    ASSERT_EQ(f.Revisao().conta, ContaCartao);
    ASSERT_TRUE(f.Previa());
    EXPECT_EQ(rotulo(f, "lblSaldoConta").Caption(), "Fatura de fevereiro/2027 após importar: 245,98");
    EXPECT_EQ(rotulo(f, "lblSaldoExtrato").Caption(), "Fatura no extrato: 245,98");
    EXPECT_EQ(rotulo(f, "lblDiferenca").Caption(), "Diferença: 0,00");
    avisos();
    f.USBtn_Click(1);
    ASSERT_TRUE(f.Conciliacao()) << "nothing saved";
    EXPECT_EQ(rotulo(f, "lblSaldoConta").Caption(), "Fatura de fevereiro/2027 no programa: 245,98");
    EXPECT_EQ(rotulo(f, "lblDiferenca").Caption(), "Diferença: 0,00");
    for (const std::string& a : avisos()) EXPECT_EQ(a.find("A fatura de"), std::string::npos) << a;
    f.Unload();
}

// A statement whose instalment the issuer billed with other cents: the import's sentence says
// the invoice differs from the statement's by them (never the card's balance, which holds the
// instalments to come), offers no balance adjustment, and after the save names the lines.
TEST_F(TelasDoCartao, TheImportOfACardSaysHowItsInvoiceDiffersFromTheStatements) {
    FImportarExtrato& f = importar_fatura_de_fevereiro("-200.10", "-246.00");
    ASSERT_EQ(f.Revisao().conta, ContaCartao);
    ASSERT_TRUE(f.Previa());
    EXPECT_EQ(rotulo(f, "lblSaldoConta").Caption(), "Fatura de fevereiro/2027 após importar: 245,98");
    EXPECT_EQ(rotulo(f, "lblSaldoExtrato").Caption(), "Fatura no extrato: 246,00");
    EXPECT_EQ(rotulo(f, "lblDiferenca").Caption(), "Diferença: -0,02");
    EXPECT_EQ(rotulo(f, "lblExplicacao").Caption(), "A fatura no programa tem 0,02 a menos que a do extrato.");
    EXPECT_FALSE(ctl<pelisk::USButton>(f, "USBtn", 6).Enabled()) << "an invoice is set right by its lines, not an adjustment";
    avisos();
    f.USBtn_Click(1);
    ASSERT_TRUE(f.Conciliacao()) << "nothing saved";
    EXPECT_EQ(rotulo(f, "lblSaldoConta").Caption(), "Fatura de fevereiro/2027 no programa: 245,98");
    EXPECT_EQ(rotulo(f, "lblExplicacao").Caption(), "A fatura no programa tem 0,02 a menos que a do extrato.");
    std::string aviso;
    for (const std::string& a : avisos())
        if (a.find("A fatura de") != std::string::npos) aviso = a;
    EXPECT_NE(aviso.find("A fatura de fevereiro/2027 soma 245,98 no programa e 246,00 no extrato."), std::string::npos)
        << aviso;
    EXPECT_NE(aviso.find("15/01/2027 Televisao - Parcela 1/10 200,10"), std::string::npos) << aviso;
    EXPECT_NE(aviso.find("15/01/2027 Televisao 1/10 200,08"), std::string::npos) << aviso;
    f.Unload();
}

// A digital bank's card OFX names the card by a UUID: the card that holds that identifier takes
// it; another is asked about as any account the books lack, and the answer is kept for it.
TEST_F(TelasDoCartao, ACardStatementNamedByAUuidGoesToThatCardElseThePersonIsAsked) {
    hoje_ = vb::DateSerial(2027, 2, 2);
    vb::set_clock_for_testing(&hoje_);
    sql("UPDATE tbl_contas SET C_CONTA_CARTAO = '5F1C2B9A-7D3E-4C21-9A8B-6E5D4C3B2A10' WHERE C_CODCTA = 5");
    std::vector<FContaExtrato::Pergunta> perguntas;
    std::int32_t resposta = 0;
    FImportarExtrato::PedirContaHook = [&](const FContaExtrato::Pergunta& p) {
        perguntas.push_back(p);
        return resposta;
    };
    auto abrir = [&](const char* acctid) {
        const std::string caminho = (pasta_ / "nubank.ofx").string();
        std::ofstream(caminho, std::ios::binary) << testing::OfxDoCartao(acctid,
            "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20270122<TRNAMT>-45.90<FITID>9c1d2e3f-0a1b-4c5d-8e9f-001122334455"
            "<MEMO>Farmacia</STMTTRN>\r\n",
            "-45.90");
        FImportarExtrato& f = FImportarExtrato::Obter();
        f.Show();
        f.AbrirArquivo(caminho);
        const std::int32_t conta = f.Revisao().conta;
        f.Unload();
        return conta;
    };
    EXPECT_EQ(abrir("5f1c2b9a-7d3e-4c21-9a8b-6e5d4c3b2a10"), ContaCartao);
    EXPECT_TRUE(perguntas.empty());
    // An identifier the books lack: asked, the card answered.
    resposta = ContaCartao;
    EXPECT_EQ(abrir("0b7e4a11-9c2d-4f3e-a5b6-c7d8e9f0ab12"), ContaCartao);
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_NE(perguntas[0].texto.find("é da conta cartão 0b7e4a11-9c2d-4f3e-a5b6-c7d8e9f0ab12, que não está cadastrada"),
              std::string::npos)
        << perguntas[0].texto;
    EXPECT_EQ(perguntas[0].numero, "0b7e4a11-9c2d-4f3e-a5b6-c7d8e9f0ab12") << "what a card registered there would hold";
    resposta = 0;
    EXPECT_EQ(abrir("0b7e4a11-9c2d-4f3e-a5b6-c7d8e9f0ab12"), ContaCartao) << "the answer kept";
    EXPECT_EQ(perguntas.size(), 1u);
    FImportarExtrato::PedirContaHook = nullptr;
}

TEST_F(TelasDoCartao, AnyAccountBecomesACardWithItsDays) {
    FFaturaCartao::Mostrar(nullptr, ContaPoupanca);
    FFaturaCartao& f = *FFaturaCartao::Instancia();
    EXPECT_FALSE(f.FaturaMostrada());
    EXPECT_NE(rotulo(f, "lblPeriodo").Caption().find("não é um cartão"), std::string::npos);
    caixa(f, "txtDiaFechamento").Text("10");
    caixa(f, "txtDiaVencimento").Text("10");
    f.USBtn_Click(0);
    EXPECT_FALSE(EhCartao(ContaPoupanca)) << "closing and due on one day";
    caixa(f, "txtDiaVencimento").Text("17");
    caixa(f, "txtIof").Text("3,38");
    f.USBtn_Click(0);
    ASSERT_TRUE(EhCartao(ContaPoupanca));
    EXPECT_EQ(texto(LerCartao(ContaPoupanca)->iof), "3.38");
    ASSERT_TRUE(f.FaturaMostrada());
    EXPECT_EQ(f.FaturaMostrada()->datas.vencimento, dia(2027, 2, 17));  // closed on 10/01: February's is open
    f.Unload();
}

// The window opened on another account and the card then chosen: the payment is offered from
// an account that is not the card, even where the card is the program's default account; the
// ten instalments of a purchase all counted in the next invoices, in one line.
TEST_F(TelasDoCartao, ThePaymentIsOfferedFromAnotherAccountThanTheCardChosen) {
    sql("UPDATE tbl_contas SET C_CONTA_PADRAO = (C_CODCTA = 5)");
    testing::Comprar(ContaCartao, Fornecedor, testing::CatEletronicos, dia(2027, 1, 15), "Geladeira",
                     testing::reais("1234.56"), {.parcelas = 10});
    FFaturaCartao::Mostrar(nullptr, ContaBanco);
    FFaturaCartao& f = *FFaturaCartao::Instancia();
    setItemIndexByData(combo(f, "txtCartao"), ContaCartao);
    ASSERT_EQ(f.Conta(), ContaCartao);
    EXPECT_EQ(rotulo(f, "lblContaL").Caption(), "Pagar de:");
    EXPECT_NE(combo(f, "txtContaL").CurrentItemData(), ContaCartao);
    EXPECT_GT(combo(f, "txtContaL").CurrentItemData(), 0);
    EXPECT_EQ(caixa(f, "txtValorL").Text(), "123,51");
    EXPECT_EQ(rotulo(f, "lblProximas").Caption(),
              "Próximas faturas: março/2027 123,45; abril/2027 123,45; maio/2027 123,45; junho/2027 123,45; mais 5 até "
              "novembro/2027; ao todo 1.111,05");
    f.Unload();
}

// What is due counts the card's invoice (its rest, on the day it can be paid), never the
// purchases in it, which are done once bought.
TEST_F(TelasDoCartao, TheDueListCountsTheInvoiceNotItsPurchases) {
    testing::Comprar(ContaCartao, Fornecedor, testing::CatMercado, dia(2027, 1, 20), "Mercado", testing::reais("100.00"));
    // Before February's closes nothing is due.
    EXPECT_TRUE(recorrencias::ContasAVencer(dia(2027, 2, 2)).vazio());
    auto a = recorrencias::ContasAVencer(dia(2027, 2, 5));
    EXPECT_EQ(a.proximos, 1);
    auto lista = recorrencias::ListaAVencer(dia(2027, 2, 5));
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].historico, "Fatura de fevereiro/2027");
    EXPECT_EQ(lista[0].conta, "Cartão Visa");
    EXPECT_EQ(lista[0].data, dia(2027, 2, 10));
    EXPECT_EQ(texto(a.total_despesas), "100.00");
    EXPECT_EQ(recorrencias::TextoAVencer(a), "<b>Vencimentos:</b> 1 nos próximos 7 dias<br>a pagar R$ 100,00");
    Pagar(ContaCartao, {2027, 2}, ContaBanco, dia(2027, 2, 6), testing::reais("40.00"), "Parte", dia(2027, 2, 6));
    a = recorrencias::ContasAVencer(dia(2027, 2, 11));
    EXPECT_EQ(a.atrasados, 1);
    lista = recorrencias::ListaAVencer(dia(2027, 2, 11));
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(texto(lista[0].valor), "60.00");
    Pagar(ContaCartao, {2027, 2}, ContaBanco, dia(2027, 2, 11), testing::reais("60.00"), "Resto", dia(2027, 2, 11));
    EXPECT_TRUE(recorrencias::ContasAVencer(dia(2027, 2, 11)).vazio());
}

// A purchase on the card split in the expense form: its plan is written as for any purchase,
// and the parts of its one row (the purchase, never the invoice's payment) count in the budget.
TEST_F(TelasDoCartao, ASplitPurchaseKeepsItsPlanAndCountsItsPartsInTheBudget) {
    FLanDespesasS& f = digitar_compra("15/01/2027", "1.999,99", "10");
    RespostaDesdobrar = [](vb::Currency total, const std::vector<Parte>&) {
        EXPECT_EQ(total, testing::reais("1999.99"));
        return std::optional<std::vector<Parte>>(std::vector<Parte>{
            {testing::CatEletronicos, testing::reais("1500.00"), "TV"}, {testing::CatCasa, testing::reais("499.99"), "suporte"}});
    };
    ctl<pelisk::USButton>(f, "btnDesdobrar").Click.raise();
    RespostaDesdobrar = nullptr;
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT p.C_PARCELAS, d.C_VALOR FROM tbl_cartoes_compras p JOIN tbl_financeiro_comp d ON "
                     "d.C_CODFIN_COMP = p.C_CODFIN_COMP")[0],
              (std::vector<std::string>{"10", "1999.99"}));
    EXPECT_EQ(linhas("SELECT C_CODCAT, C_VALOR FROM tbl_financeiro_partes ORDER BY C_ORDEM"),
              (std::vector<std::vector<std::string>>{{std::to_string(testing::CatEletronicos), "1500"},
                                                     {std::to_string(testing::CatCasa), "499.99"}}));
    EXPECT_EQ(linhas("SELECT C_CODCAT, C_VALOR FROM tbl_orcamento_realizado WHERE C_TIPO = 1 AND C_ANO = 2027 AND "
                     "C_MES = 1 AND C_VALOR <> 0 AND C_CODCAT IN (" + std::to_string(testing::CatEletronicos) + ", " +
                     std::to_string(testing::CatCasa) + ") ORDER BY C_CODCAT = " + std::to_string(testing::CatCasa)),
              (std::vector<std::vector<std::string>>{{std::to_string(testing::CatEletronicos), "1500"},
                                                     {std::to_string(testing::CatCasa), "499.99"}}));
    f.Unload();
}


// A purchase entered in the invoice window split by category: its parts saved with it, each
// invoice's instalment showing its share of each part, and the instalments' shares adding up to
// each instalment and to each part, to the cent.
TEST_F(TelasDoCartao, APurchaseSplitInTheInvoiceWindowSharesItsPartsAmongItsInstalments) {
    FFaturaCartao::Mostrar(nullptr, ContaCartao);
    FFaturaCartao* w = FFaturaCartao::Instancia();
    ASSERT_TRUE(w);
    FFaturaCartao& f = *w;
    setItemIndexByData(combo(f, "txtTipo"), static_cast<int>(FFaturaCartao::Lancar::Compra));
    auto& botao = ctl<pelisk::USButton>(f, "btnDesdobrarL");
    EXPECT_TRUE(botao.Visible());
    digitar_notebook(f);
    std::vector<Parte> recebidas;
    RespostaDesdobrar = [&](vb::Currency total, const std::vector<Parte>& p) {
        EXPECT_EQ(total, testing::reais("1000.00"));
        recebidas = p;
        return std::optional<std::vector<Parte>>(std::vector<Parte>{
            {testing::CatEletronicos, testing::reais("700.00"), ""}, {testing::CatCasa, testing::reais("300.00"), "capa"}});
    };
    botao.Click.raise();
    RespostaDesdobrar = nullptr;
    EXPECT_EQ(recebidas, (std::vector<Parte>{{testing::CatEletronicos, testing::reais("1000.00"), ""}}));
    EXPECT_EQ(botao.Caption(), "D&esdobrado (2)");
    f.USBtn_Click(4);
    EXPECT_EQ(botao.Caption(), "D&esdobrar...") << "the split went with the purchase saved";
    EXPECT_EQ(linhas("SELECT p.C_CODCAT, p.C_VALOR, p.C_OBSERVACAO FROM tbl_financeiro_partes p ORDER BY p.C_ORDEM"),
              (std::vector<std::vector<std::string>>{{std::to_string(testing::CatEletronicos), "700", ""},
                                                     {std::to_string(testing::CatCasa), "300", "capa"}}));
    const std::int32_t compra = std::stoi(linhas("SELECT C_CODFIN_COMP FROM tbl_financeiro_partes")[0][0]);
    const auto por_parcela = PartesDasParcelas(compra);
    ASSERT_EQ(por_parcela.size(), 3u);
    std::map<std::int32_t, std::int64_t> por_categoria;
    for (const auto& [numero, partes] : por_parcela) {
        const auto valor = linhas("SELECT C_VALOR FROM tbl_cartoes_linhas WHERE C_CODFIN_COMP = " + std::to_string(compra) +
                                  " AND C_NUMERO = " + std::to_string(numero));
        ASSERT_EQ(valor.size(), 1u);
        EXPECT_EQ(ConferirPartes(partes, *vb::currency_from_decimal_text(valor[0][0])), "") << "instalment " << numero;
        for (const Parte& p : partes) por_categoria[p.categoria] += p.valor.scaled;
    }
    EXPECT_EQ(por_categoria[testing::CatEletronicos], testing::reais("700.00").scaled);
    EXPECT_EQ(por_categoria[testing::CatCasa], testing::reais("300.00").scaled);
    // February's invoice shows the first instalment's shares in its category cell.
    ASSERT_TRUE(f.FaturaMostrada());
    EXPECT_EQ(f.FaturaMostrada()->mes, (Mes{2027, 2}));
    std::string celula;
    for (const auto& it : f.Itens())
        if (it.codfin_comp == compra) celula = it.categoria;
    EXPECT_EQ(celula, "Eletrônicos 233,34; Casa 100,00");
    f.Unload();
}

// A purchase tagged in the invoice window: its tags are the entry's, so every instalment carries
// them; a refund of it takes them with its contact and category, so the tag's total is what was
// spent less what came back, equal to the sum over the books. The box is where a line of its own
// is made (a purchase, a charge), not on a payment nor a refund, and empties after each line.
TEST_F(TelasDoCartao, APurchaseTaggedInTheInvoiceWindowAndItsRefundCountForTheTag) {
    FFaturaCartao::Mostrar(nullptr, ContaCartao);
    FFaturaCartao* w = FFaturaCartao::Instancia();
    ASSERT_TRUE(w);
    FFaturaCartao& f = *w;
    auto& tipo = combo(f, "txtTipo");
    auto& caixa_etiquetas = caixa(f, "txtEtiquetasL");
    const auto visivel = [&](FFaturaCartao::Lancar l) {
        setItemIndexByData(tipo, static_cast<int>(l));
        return caixa_etiquetas.Visible();
    };
    EXPECT_FALSE(visivel(FFaturaCartao::Lancar::Pagamento));
    EXPECT_FALSE(visivel(FFaturaCartao::Lancar::EstornoCreditando));
    EXPECT_FALSE(visivel(FFaturaCartao::Lancar::Parcelamento));
    EXPECT_TRUE(visivel(FFaturaCartao::Lancar::Juros));
    EXPECT_TRUE(visivel(FFaturaCartao::Lancar::Compra));
    digitar_notebook(f);
    // A name past the tags' width is refused beside the box, nothing saved.
    caixa_etiquetas.Text("viagem-2027, " + std::string(61, 'x'));
    f.USBtn_Click(4);
    EXPECT_EQ(contar("tbl_financeiro"), 0);
    EXPECT_TRUE(UltimoBalao().visivel);
    EXPECT_EQ(UltimoBalao().controle, "txtEtiquetasL");
    caixa_etiquetas.Text("viagem-2027, Reforma");
    f.USBtn_Click(4);
    EXPECT_EQ(caixa_etiquetas.Text(), "");
    const std::string compra = linhas("SELECT C_CODFIN FROM tbl_financeiro WHERE C_TIPO = 1")[0][0];
    const auto etiquetas_de = [&](const std::string& codfin) {
        return linhas("SELECT t.C_NOME FROM tbl_financeiro_etiquetas l JOIN tbl_etiquetas t ON t.C_CODETQ = l.C_CODETQ "
                      "WHERE l.C_CODFIN = " + codfin + " ORDER BY t.C_NOME");
    };
    const std::vector<std::vector<std::string>> marcadas{{"Reforma"}, {"viagem-2027"}};
    EXPECT_EQ(etiquetas_de(compra), marcadas);

    // 200,00 of it refunded on the 20th.
    setItemIndexByData(tipo, static_cast<int>(FFaturaCartao::Lancar::EstornoCreditando));
    const std::string comp = linhas("SELECT C_CODFIN_COMP FROM tbl_financeiro_comp WHERE C_CODFIN = " + compra)[0][0];
    auto& grid = ctl<pelisk::USFlexGrid>(f, "GridItens");
    for (std::size_t i = 0; i < f.Itens().size(); ++i)
        if (std::to_string(f.Itens()[i].codfin_comp) == comp) grid.Row(static_cast<std::int32_t>(i));
    caixa(f, "txtDataL").Text("20/01/2027");
    caixa(f, "txtValorL").Text("200,00");
    f.USBtn_Click(4);
    const auto estorno = linhas("SELECT C_CODFIN FROM tbl_financeiro WHERE C_TIPO = 1 AND C_CODFIN <> " + compra);
    ASSERT_EQ(estorno.size(), 1u);
    EXPECT_EQ(etiquetas_de(estorno[0][0]), marcadas);
    const std::int32_t reforma = etiquetas::Procurar(*ConexaoDb, "reforma");
    const etiquetas::Soma soma = etiquetas::Somar(*ConexaoDb, reforma, "2027-01-01", "2027-12-31");
    EXPECT_EQ(soma.despesas, testing::reais("800.00"));
    EXPECT_EQ(linhas("SELECT CAST(SUM(d.C_VALOR) AS CHAR) FROM tbl_financeiro_comp d JOIN tbl_financeiro_etiquetas l ON "
                     "l.C_CODFIN = d.C_CODFIN WHERE l.C_CODETQ = " + std::to_string(reforma)),
              (std::vector<std::vector<std::string>>{{"800.00"}}));
    f.Unload();
}

}  // namespace
}  // namespace fintaro::cartoes
