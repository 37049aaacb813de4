// The card on a real X server through the sdl display, by the keyboard alone, at 1024x600
// without a window manager and under openbox: a purchase in ten instalments typed in the
// expense form and seen in its invoices, the invoice window walked month by month, and the
// invoice paid from it. Without an X server they skip. PELISK_SCREENSHOTS names a folder for
// screenshots of each step.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fintaro/cartoes/FFaturaCartao.h"
#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/cartoes/instalar_cartoes.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/startup/modCombo.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/intrinsics.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class CartoesXvfb : public LancamentosXvfbTest {
protected:
    explicit CartoesXvfb(vb::Date hoje = vb::DateSerial(2027, 1, 15)) : LancamentosXvfbTest(hoje) {}
    void SetUp() override {
        LancamentosXvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cartoes::testing::LivrosComCartao();
        cartoes::InstalarCartoes();
    }
    void TearDown() override {
        cartoes::testing::SoltarGanchos();
        LancamentosXvfbTest::TearDown();
    }
    // Tab until the keyboard is at `nome` (a few presses at most).
    void ate(vb::Form& f, const std::string& nome) {
        for (int i = 0; i < 30 && com_teclado(f) != nome; ++i) tecla("Tab");
        ASSERT_EQ(com_teclado(f), nome);
    }
};

TEST_F(CartoesXvfb, APurchaseTypedInTenInstalmentsIsSeenInItsInvoicesAndPaidByTheKeyboard) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    t::settle(400);
    na_tela(f);
    EXPECT_EQ(com_teclado(f), "txtConta");
    // The accounts by name: Banco, Caixa (the default), Cartão Visa.
    tecla("Down");
    t::settle(200);
    auto& fatura = ctl<vb::Label>(f, "lblFatura");
    ASSERT_TRUE(fatura.Visible());
    ASSERT_NO_FATAL_FAILURE(ate(f, "txtData"));
    digitar("15012027");
    ASSERT_NO_FATAL_FAILURE(ate(f, "txtHistorico"));
    digitar("Televisao");
    ASSERT_NO_FATAL_FAILURE(ate(f, "txtValor"));
    tecla("ctrl+a");
    digitar("1.999,99");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtParcelas");
    tecla("ctrl+a");
    digitar("10");
    t::settle(200);
    EXPECT_EQ(fatura.Caption(),
              "Cartão: fatura de fevereiro/2027, vence 10/02/2027; 10 parcelas até novembro/2027 (200,08 e 199,99)");
    foto("cartao_0_compra_digitada.png");
    ASSERT_NO_FATAL_FAILURE(ate(f, "USBtn(1)"));
    tecla("Return");
    t::settle(400);
    EXPECT_EQ(linhas("SELECT d.C_HISTORICO, d.C_VALOR, d.C_CONCLUIDO, p.C_PARCELAS FROM tbl_financeiro_comp d JOIN "
                     "tbl_cartoes_compras p ON p.C_CODFIN_COMP = d.C_CODFIN_COMP"),
              (std::vector<std::vector<std::string>>{{"Televisao", "1999.99", "1", "10"}}));
    f.Unload();
    t::settle(200);

    FFaturaCartao::Mostrar(nullptr, cartoes::testing::ContaCartao);
    FFaturaCartao& w = *FFaturaCartao::Instancia();
    t::settle(500);
    na_tela(w);
    foto("cartao_1_fatura_de_fevereiro.png");
    ASSERT_TRUE(w.FaturaMostrada());
    EXPECT_EQ(w.FaturaMostrada()->mes, (cartoes::Mes{2027, 2}));
    auto& grid = ctl<pelisk::USFlexGrid>(w, "GridItens");
    ASSERT_EQ(grid.ListCount(), 1);
    EXPECT_EQ(grid.CellText(0, 3), "1/10");
    EXPECT_EQ(com_teclado(w), "txtCartao");
    tecla("Next");  // Page Down: the next invoice
    t::settle(300);
    EXPECT_EQ(w.FaturaMostrada()->mes, (cartoes::Mes{2027, 3}));
    EXPECT_EQ(grid.CellText(0, 3), "2/10");
    foto("cartao_2_fatura_de_marco.png");
    tecla("Prior");
    t::settle(300);
    EXPECT_EQ(w.FaturaMostrada()->mes, (cartoes::Mes{2027, 2}));
    // The payment from the bank: the rest already in the amount.
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtTipo"));
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtValorL"));
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(w, "txtValorL").Text(), "200,08");
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtContaL"));
    tecla("Home");  // Banco
    ASSERT_NO_FATAL_FAILURE(ate(w, "USBtn(4)"));
    foto("cartao_3_pagamento.png");
    tecla("Return");
    t::settle(400);
    EXPECT_EQ(linhas("SELECT f.C_TIPO, f.C_CODCTA, f.C_CODCTA_DEST, d.C_VALOR FROM tbl_financeiro f JOIN tbl_financeiro_comp "
                     "d ON d.C_CODFIN = f.C_CODFIN WHERE f.C_TIPO = 2"),
              (std::vector<std::vector<std::string>>{{"2", "1", "5", "200.08"}}));
    EXPECT_EQ(cartoes::testing::texto(w.FaturaMostrada()->pago), "200.08");
    foto("cartao_4_pago.png");
    w.USBtn_Click(10);
    t::settle(200);
}

// Esc from a field of "Lançar" holding typing leaves the invoice window as Sair does: the
// question about the typing comes first (the box closed without Sim or Não keeps the window
// and the typing).
TEST_F(CartoesXvfb, EscFromATypedFieldLeavesTheInvoiceWindowAskingFirst) {
    cartoes::testing::ComprarTelevisao();
    FFaturaCartao::Mostrar(nullptr, cartoes::testing::ContaCartao);
    FFaturaCartao& w = *FFaturaCartao::Instancia();
    t::settle(500);
    na_tela(w);
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtValorL"));
    tecla("ctrl+a");
    digitar("50,00");
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtHistoricoL"));
    digitar("parte");
    mensagens_.clear();
    tecla("Escape");
    t::settle(400);
    foto("cartao_10_esc_na_fatura.png");
    std::vector<std::string> vistos;
    for (const auto& m : mensagens_) vistos.push_back(m.prompt);
    EXPECT_EQ(vistos, std::vector<std::string>{PerguntaSalvarAlteracoes}) << "Esc went back a field instead";
    ASSERT_TRUE(FFaturaCartao::Carregado());
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(w, "txtValorL").Text(), "50,00");
    w.Lembrar();
    w.Unload();
}
// A purchase typed in the invoice window split by the keyboard: Alt+E opens the window
// "Desdobrar" over the amount, the second part's category found by part of its name, "O
// restante", OK; its tags typed after the supplier; and Alt+L enters the purchase with its
// parts and its tags.
TEST_F(CartoesXvfb, APurchaseSplitByTheKeyboardInTheInvoiceWindow) {
    sql("INSERT INTO tbl_etiquetas (C_NOME) VALUES ('viagem-2027')");
    FFaturaCartao::Mostrar(nullptr, cartoes::testing::ContaCartao);
    FFaturaCartao& w = *FFaturaCartao::Instancia();
    t::settle(500);
    na_tela(w);
    setItemIndexByData(ctl<pelisk::USComboBox>(w, "txtTipo"), static_cast<int>(FFaturaCartao::Lancar::Compra));
    t::settle(200);
    setItemIndexByData(ctl<pelisk::USComboBox>(w, "txtContaL"), cartoes::testing::CatEletronicos);
    setItemIndexByData(ctl<pelisk::USComboBox>(w, "txtContatoL"), Fornecedor);
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtValorL"));
    tecla("ctrl+a");
    digitar("1.000,00");
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtParcelasL"));
    tecla("ctrl+a");
    digitar("3");
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtHistoricoL"));
    digitar("Notebook");
    bool aberta = false;
    std::string restante;
    AoMostrarModal = [&](vb::Form& janela) {
        aberta = true;
        t::settle(300);
        na_tela(janela);
        DigitarDuasPartes(janela,
                          {.valor = "700,00",
                           .segunda = "Cas",
                           .foto_restante = [&] { foto("cartao_desdobrar_0.png"); }},
                          restante);
    };
    tecla("alt+e");
    ASSERT_TRUE(t::pump_until([&] { return aberta; }, 10000));
    AoMostrarModal = nullptr;
    t::settle(300);
    EXPECT_EQ(restante, "Restante: 0,00");
    // The tags after the supplier, completed from a stored one, then the button that enters.
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtContatoL"));
    tecla("Tab");
    ASSERT_EQ(com_teclado(w), "txtEtiquetasL");
    digitar("viag");
    tecla("comma");
    digitar("notebook novo");
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(w, "txtEtiquetasL").Text(), "viagem-2027, notebook novo");
    tecla("Tab");
    EXPECT_EQ(com_teclado(w), "USBtn(4)");
    foto("cartao_desdobrar_1.png");
    tecla("alt+l");
    t::settle(600);
    EXPECT_EQ(linhas("SELECT t.C_NOME FROM tbl_financeiro_etiquetas l JOIN tbl_etiquetas t ON t.C_CODETQ = l.C_CODETQ "
                     "ORDER BY t.C_NOME"),
              (std::vector<std::vector<std::string>>{{"notebook novo"}, {"viagem-2027"}}));
    EXPECT_EQ(linhas("SELECT p.C_CODCAT, p.C_VALOR FROM tbl_financeiro_partes p ORDER BY p.C_ORDEM"),
              (std::vector<std::vector<std::string>>{{std::to_string(cartoes::testing::CatEletronicos), "700"},
                                                     {std::to_string(cartoes::testing::CatCasa), "300"}}));
    w.Lembrar();
    w.Unload();
}


// A card's statement in the import on 02/02/2027: its invoice held against the statement's,
// the sentence of the 0,02 the issuer billed otherwise under the figures, whole on a 1024x600
// screen; saved by its access key, the lines that differ named.
class CartoesXvfbImportacao : public CartoesXvfb {
protected:
    CartoesXvfbImportacao() : CartoesXvfb(vb::DateSerial(2027, 2, 2)) {}
};

TEST_F(CartoesXvfbImportacao, TheSentenceSaysTheInvoiceDiffersNotTheBalance) {
    cartoes::testing::ComprarTelevisao();
    const std::string caminho = (pasta_ / "fatura.ofx").string();
    std::ofstream(caminho, std::ios::binary) << cartoes::testing::OfxDeFevereiro("-200.10", "-246.00");
    FImportarExtrato::Mostrar(nullptr, caminho);
    FImportarExtrato* janela = FImportarExtrato::Instancia();
    ASSERT_TRUE(janela);
    FImportarExtrato& f = *janela;
    ASSERT_TRUE(t::pump_until([&] { return f.Revisao().linhas.size() == 2 && f.Previa().has_value(); }, 20000));
    t::settle(400);
    na_tela(f);
    auto& explicacao = ctl<vb::Label>(f, "lblExplicacao");
    EXPECT_EQ(ctl<vb::Label>(f, "lblSaldoConta").Caption(), "Fatura de fevereiro/2027 após importar: 245,98");
    EXPECT_EQ(ctl<vb::Label>(f, "lblSaldoExtrato").Caption(), "Fatura no extrato: 246,00");
    EXPECT_EQ(explicacao.Caption(), "A fatura no programa tem 0,02 a menos que a do extrato.");
    EXPECT_TRUE(explicacao.Visible());
    win::RECT janela_r{}, r{};
    win::GetWindowRect(f.hWnd(), &janela_r);
    win::GetWindowRect(explicacao.hWnd(), &r);
    EXPECT_LE(r.right, janela_r.right) << "the sentence is cut at the right";
    EXPECT_LE(r.bottom, janela_r.bottom);
    foto("cartao_7_importacao_conferida.png");
    mensagens_.clear();
    tecla("alt+s");
    ASSERT_TRUE(t::pump_until([&] { return f.Conciliacao().has_value(); }, 20000)) << "alt+s saved nothing";
    t::settle(300);
    EXPECT_EQ(explicacao.Caption(), "A fatura no programa tem 0,02 a menos que a do extrato.");
    foto("cartao_8_importacao_gravada.png");
    bool dito = false;
    for (const auto& m : mensagens_) dito = dito || m.prompt.find("soma 245,98 no programa e 246,00 no extrato") != std::string::npos;
    EXPECT_TRUE(dito) << "the save named no difference";
    f.Unload();
}

// On 20/03/2027 the Mercado of February's invoice, which was paid, opened in the expense form:
// the form says the invoice is closed and where a change goes; its amount raised by the
// keyboard leaves February as billed and puts the 10,00 into April's invoice, the open one.
class CartoesXvfbFaturaPaga : public CartoesXvfb {
protected:
    CartoesXvfbFaturaPaga() : CartoesXvfb(vb::DateSerial(2027, 3, 20)) {}
};

TEST_F(CartoesXvfbFaturaPaga, AChangeToAPurchaseOfAPaidInvoiceGoesToTheOpenOne) {
    const std::int32_t codfin = cartoes::testing::Comprar(cartoes::testing::ContaCartao, Fornecedor,
                                                          cartoes::testing::CatMercado, cartoes::testing::dia(2027, 1, 20),
                                                          "Mercado", cartoes::testing::reais("100.00"));
    cartoes::Pagar(cartoes::testing::ContaCartao, {2027, 2}, ContaBanco, cartoes::testing::dia(2027, 2, 8),
                   cartoes::testing::reais("100.00"), "Fatura", cartoes::testing::dia(2027, 2, 8));
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.CarregarTbl(codfin, true, nullptr);
    t::settle(400);
    na_tela(f);
    auto& fatura = ctl<vb::Label>(f, "lblFatura");
    ASSERT_TRUE(fatura.Visible());
    EXPECT_EQ(fatura.Caption(),
              "Cartão: fatura de fevereiro/2027 já fechada: o que mudar vai como ajuste na fatura de abril/2027");
    win::RECT janela_r{}, r{};
    win::GetWindowRect(f.hWnd(), &janela_r);
    win::GetWindowRect(fatura.hWnd(), &r);
    EXPECT_LE(r.right, janela_r.right) << "the sentence is cut at the right";
    ASSERT_NO_FATAL_FAILURE(ate(f, "txtValor"));
    tecla("ctrl+a");
    digitar("110,00");
    foto("cartao_9_compra_de_fatura_paga.png");
    ASSERT_NO_FATAL_FAILURE(ate(f, "USBtn(1)"));
    tecla("Return");
    t::settle(400);
    EXPECT_EQ(linhas("SELECT f.C_MES, l.C_NUMERO, l.C_VALOR FROM tbl_cartoes_linhas l JOIN tbl_cartoes_faturas f ON "
                     "f.C_CODFAT = l.C_CODFAT ORDER BY f.C_MES, l.C_NUMERO"),
              (std::vector<std::vector<std::string>>{{"2", "1", "100"}, {"4", "-1", "10"}}));
    f.Unload();
}

// On 20/03/2027 (April's invoice open, the television's third instalment in it), by the
// keyboard: the television chosen in the list, its last two instalments paid early with 10,00
// off. They leave October's and November's invoices for April's, the sentence above the fields
// saying so first.
class CartoesXvfbAntecipacao : public CartoesXvfb {
protected:
    CartoesXvfbAntecipacao() : CartoesXvfb(vb::DateSerial(2027, 3, 20)) {}
};

TEST_F(CartoesXvfbAntecipacao, TheLastInstalmentsOfThePurchaseSelectedMoveIntoTheOpenInvoice) {
    cartoes::testing::ComprarTelevisao();
    FFaturaCartao::Mostrar(nullptr, cartoes::testing::ContaCartao);
    FFaturaCartao& w = *FFaturaCartao::Instancia();
    t::settle(500);
    na_tela(w);
    ASSERT_TRUE(w.FaturaMostrada());
    ASSERT_EQ(w.FaturaMostrada()->mes, (cartoes::Mes{2027, 4}));
    auto& grid = ctl<pelisk::USFlexGrid>(w, "GridItens");
    ASSERT_EQ(grid.ListCount(), 2);  // February's and March's, unpaid, then the third instalment
    EXPECT_EQ(grid.CellText(1, 3), "3/10");
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtTipo"));
    tecla("End");
    tecla("Up");  // Antecipação de parcelas
    t::settle(300);
    auto& plano = ctl<vb::Label>(w, "lblPlanoL");
    EXPECT_EQ(plano.Caption(), "Selecione na lista a compra parcelada.");
    ASSERT_NO_FATAL_FAILURE(ate(w, "GridItens"));
    tecla("Down");
    t::settle(300);
    EXPECT_EQ(plano.Caption(), "Televisao: 7 a vencer; as 7 últimas (1.399,93) menos 0,00 = 1.399,93 vão para a fatura de "
                               "abril/2027");
    EXPECT_FALSE(ctl<pelisk::USTextBoxEx>(w, "txtHistoricoL").Visible());
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtValorL"));
    tecla("ctrl+a");
    digitar("10,00");
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtParcelasL"));
    tecla("ctrl+a");
    digitar("2");
    t::settle(200);
    EXPECT_EQ(plano.Caption(), "Televisao: 7 a vencer; as 2 últimas (399,98) menos 10,00 = 389,98 vão para a fatura de "
                               "abril/2027");
    win::RECT janela_r{}, r{};
    win::GetWindowRect(w.hWnd(), &janela_r);
    win::GetWindowRect(plano.hWnd(), &r);
    EXPECT_LE(r.right, janela_r.right) << "the sentence is cut at the right";
    foto("cartao_11_antecipacao.png");
    ASSERT_NO_FATAL_FAILURE(ate(w, "USBtn(4)"));
    tecla("Return");
    t::settle(400);
    EXPECT_EQ(linhas("SELECT f.C_MES, l.C_NUMERO, l.C_VALOR FROM tbl_cartoes_linhas l JOIN tbl_cartoes_faturas f ON "
                     "f.C_CODFAT = l.C_CODFAT WHERE f.C_MES IN (4, 10, 11) ORDER BY f.C_MES, l.C_NUMERO"),
              (std::vector<std::vector<std::string>>{
                  {"4", "1", "-10"}, {"4", "3", "199.99"}, {"4", "9", "199.99"}, {"4", "10", "199.99"}}));
    EXPECT_EQ(cartoes::testing::texto(w.FaturaMostrada()->lancamentos), "589.97");
    EXPECT_EQ(grid.ListCount(), 5);
    foto("cartao_12_antecipada.png");
    w.USBtn_Click(10);
    t::settle(200);
}

// On 12/02/2027 February's invoice (the television's 200,08 and 1.000,00 at the market) is
// closed and unpaid: by the keyboard it is split into six instalments of 180,50 as the issuer
// states them. February is paid by the plan; March to August take one each.
class CartoesXvfbParcelamento : public CartoesXvfb {
protected:
    CartoesXvfbParcelamento() : CartoesXvfb(vb::DateSerial(2027, 2, 12)) {}
};

TEST_F(CartoesXvfbParcelamento, AClosedInvoiceIsSplitAsTheIssuerStatesIt) {
    cartoes::testing::ComprarTelevisao();
    cartoes::testing::Comprar(cartoes::testing::ContaCartao, Fornecedor, cartoes::testing::CatMercado,
                              cartoes::testing::dia(2027, 1, 20), "Mercado", cartoes::testing::reais("1000.00"));
    FFaturaCartao::Mostrar(nullptr, cartoes::testing::ContaCartao);
    FFaturaCartao& w = *FFaturaCartao::Instancia();
    t::settle(500);
    na_tela(w);
    ASSERT_TRUE(w.FaturaMostrada());
    if (w.FaturaMostrada()->mes == (cartoes::Mes{2027, 3})) {
        tecla("Prior");
        t::settle(300);
    }
    ASSERT_EQ(w.FaturaMostrada()->mes, (cartoes::Mes{2027, 2}));
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtTipo"));
    tecla("End");  // Parcelamento da fatura
    t::settle(300);
    auto& plano = ctl<vb::Label>(w, "lblPlanoL");
    EXPECT_EQ(plano.Caption(), "Restante 1.200,08");
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtValorL"));
    tecla("ctrl+a");
    digitar("180,50");
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtParcelasL"));
    tecla("ctrl+a");
    digitar("8");
    t::settle(200);
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(w, "txtTotalL").Text(), "1444");
    EXPECT_EQ(plano.Caption(), "Restante 1.200,08; 8 parcelas, total 1.444,00, juros 243,92, a partir de março/2027");
    // The interest under the card's charges' category (Impostos, its IOF's).
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtContaL"));
    EXPECT_EQ(ctl<pelisk::USComboBox>(w, "txtContaL").CurrentItemData(), cartoes::testing::CatImpostos);
    // The issuer's total, a cent over: typed over the one worked out.
    ASSERT_NO_FATAL_FAILURE(ate(w, "txtTotalL"));
    tecla("ctrl+a");
    digitar("1.444,01");
    foto("cartao_13_parcelamento.png");
    ASSERT_NO_FATAL_FAILURE(ate(w, "USBtn(4)"));
    tecla("Return");
    t::settle(400);
    EXPECT_EQ(linhas("SELECT f.C_MES, l.C_NUMERO, l.C_VALOR FROM tbl_cartoes_linhas l JOIN tbl_cartoes_faturas f ON "
                     "f.C_CODFAT = l.C_CODFAT JOIN tbl_cartoes_compras p ON p.C_CODFIN_COMP = l.C_CODFIN_COMP WHERE "
                     "p.C_FINANCIADO IS NOT NULL ORDER BY l.C_NUMERO"),
              (std::vector<std::vector<std::string>>{{"2", "0", "-1200.08"},
                                                     {"3", "1", "180.51"},
                                                     {"4", "2", "180.5"},
                                                     {"5", "3", "180.5"},
                                                     {"6", "4", "180.5"},
                                                     {"7", "5", "180.5"},
                                                     {"8", "6", "180.5"},
                                                     {"9", "7", "180.5"},
                                                     {"10", "8", "180.5"}}));
    EXPECT_EQ(linhas("SELECT d.C_VALOR, f.C_CODCAT, d.C_HISTORICO FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON "
                     "f.C_CODFIN = d.C_CODFIN JOIN tbl_cartoes_compras p ON p.C_CODFIN_COMP = d.C_CODFIN_COMP WHERE "
                     "p.C_FINANCIADO IS NOT NULL"),
              (std::vector<std::vector<std::string>>{{"243.93", "7", "Parcelamento da fatura de fevereiro/2027"}}));
    ASSERT_EQ(w.FaturaMostrada()->mes, (cartoes::Mes{2027, 2}));
    EXPECT_EQ(w.FaturaMostrada()->situacao, cartoes::Situacao::Paga);
    EXPECT_EQ(ctl<vb::Label>(w, "lblSituacao").Caption(), "Situação: paga");
    foto("cartao_14_parcelada.png");
    tecla("Next");
    t::settle(300);
    EXPECT_EQ(cartoes::testing::texto(w.FaturaMostrada()->total), "380.50");
    foto("cartao_15_primeira_parcela.png");
    w.USBtn_Click(10);
    t::settle(200);
}

// On 20/02/2027 the sofa of February's invoice (1.500,00 in five, its first 300,00 paid) was
// refunded whole: March holds only the credit of the instalment billed. Its figures say a
// credit, as the invoice states it, never a negative spending; the month's lines summed in the
// books agree; PageUp and PageDown walk the months by the keyboard.
class CartoesXvfbEstorno : public CartoesXvfb {
protected:
    CartoesXvfbEstorno() : CartoesXvfb(vb::DateSerial(2027, 2, 20)) {}
};

TEST_F(CartoesXvfbEstorno, ARefundMonthShowsACreditNotANegativeSpending) {
    using namespace cartoes::testing;
    const std::int32_t sofa = Comprar(ContaCartao, Fornecedor, CatCasa, dia(2027, 1, 10), "Sofá", reais("1500.00"),
                                      {.parcelas = 5});
    cartoes::Pagar(ContaCartao, {2027, 2}, ContaBanco, dia(2027, 2, 10), reais("300.00"), "Fatura", dia(2027, 2, 10));
    const std::string linha_do_sofa = linhas("SELECT C_CODFIN_COMP FROM tbl_financeiro_comp WHERE C_CODFIN = " +
                                             std::to_string(sofa))[0][0];
    Comprar(ContaCartao, Fornecedor, std::nullopt, dia(2027, 2, 20), "Estorno - Sofá", reais("1500.00"),
            {.tipo = cartoes::TipoLinha::Estorno, .origem = std::stoi(linha_do_sofa), .cancelar = true});
    // March's lines in the books: the credit of the one instalment billed.
    EXPECT_EQ(linhas("SELECT CAST(SUM(l.C_VALOR) AS CHAR) FROM tbl_cartoes_linhas l JOIN tbl_cartoes_faturas f ON "
                     "f.C_CODFAT = l.C_CODFAT WHERE f.C_CODCTA = 5 AND f.C_ANO = 2027 AND f.C_MES = 3"),
              (std::vector<std::vector<std::string>>{{"-300.00"}}));

    FFaturaCartao::Mostrar(nullptr, ContaCartao);
    FFaturaCartao& w = *FFaturaCartao::Instancia();
    t::settle(500);
    na_tela(w);
    ASSERT_TRUE(w.FaturaMostrada());
    EXPECT_EQ(w.FaturaMostrada()->mes, (cartoes::Mes{2027, 3}));
    EXPECT_EQ(texto(w.FaturaMostrada()->lancamentos), "-300.00");
    auto& totais = ctl<vb::Label>(w, "lblTotais");
    EXPECT_EQ(totais.Caption(), "Saldo anterior 0,00 - créditos do mês 300,00 = total: crédito de 300,00; pago 0,00; "
                                "crédito de 300,00 para a próxima fatura");
    win::RECT janela_r{}, r{};
    win::GetWindowRect(w.hWnd(), &janela_r);
    win::GetWindowRect(totais.hWnd(), &r);
    EXPECT_LE(r.right, janela_r.right);
    foto("cartao_12_mes_de_estorno.png");
    // February, by the keyboard: what it billed and what was paid, as before.
    EXPECT_EQ(com_teclado(w), "txtCartao");
    tecla("Prior");
    t::settle(300);
    EXPECT_EQ(w.FaturaMostrada()->mes, (cartoes::Mes{2027, 2}));
    EXPECT_EQ(totais.Caption(), "Saldo anterior 0,00 + lançamentos 300,00 = total 300,00; pago 300,00; restante 0,00");
    tecla("Next");
    t::settle(300);
    EXPECT_EQ(w.FaturaMostrada()->mes, (cartoes::Mes{2027, 3}));
    EXPECT_EQ(totais.Caption().find('-' + std::string("300")), std::string::npos) << totais.Caption();
    w.USBtn_Click(10);
    t::settle(200);
}

}  // namespace
}  // namespace fintaro::testing
