// A card's invoice due on a real X server at 1024x600, by the keyboard: its row in the main
// window's list of open entries paid through the invoice window; a purchase past the card's
// limit saved with a balloon that says so. Without an X server they skip. PELISK_SCREENSHOTS
// names a folder for screenshots.
#include <gtest/gtest.h>

#include "fintaro/cartoes/FFaturaCartao.h"
#include "fintaro/cartoes/cartoes.h"
#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/cartoes/compra_testing.h"
#include "fintaro/cartoes/instalar_cartoes.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/user/user.h"
#include "platform/user/xvfb_testing.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

// On 05/03/2013 March's invoice (closed on the 3rd, due on Sunday the 10th, payable on Monday
// the 11th) holds a market purchase of 299,83.
class CartoesXvfbDevida : public JanelaXvfbTeste {
protected:
    // The defaults give the invoice of 299,83; a derived fixture passes another day and amount to
    // get a different invoice from the same setup. The amount is text with a decimal point, turned
    // into money only when the purchase is made.
    CartoesXvfbDevida(vencimentos::Dia compra = vencimentos::dia_de(2013, 2, 20), const char* valor = "299.83")
        : compra_(compra), valor_(valor) {}
    void SetUp() override { abrir_principal("fintaro_cartoes_devida"); }
    // The account row goes in first, since making it a card and buying on it both refer to its
    // code 2.
    void antes_de_mostrar() override {
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (2, 'Cartão Visa', 3000)");
        cartoes::testing::FazerCartao(2, vencimentos::dia_de(2013, 1, 1));
        cartoes::testing::Comprar(2, 1, 1, compra_, "Mercado", cartoes::testing::reais(valor_));
    }
    vencimentos::Dia compra_;
    // Only the pointer is kept, so the text must outlive the fixture; the string literals passed
    // here do.
    const char* valor_;
};

TEST_F(CartoesXvfbDevida, TheInvoicesRowIsPaidByTheKeyboardThroughTheInvoiceWindow) {
    pelisk::USFlexGrid& g = *principal_->GridLancamentos();
    // -1 means no row matched, and the assertion after the loop stops the test before it can be
    // used as a row number.
    int fatura = -1;
    for (int r = 0; r < g.ListCount(); ++r)
        if (g.CellText(r, 2) == "Fatura de março/2013 (vence 10/03/2013)") fatura = r;
    ASSERT_GE(fatura, 0) << "the invoice is no row of the list";
    EXPECT_EQ(g.CellText(fatura, 0), "11/03/2013 - Seg");
    // The list shows the debt as negative, while the invoice window offers the same amount as a
    // positive payment.
    EXPECT_EQ(g.CellText(fatura, 4), "-299,83");
    ASSERT_TRUE(tab_ate(g));
    t::x_keys("Home");
    // One key a turn, up or down according to where the cursor stands, and input handled before
    // the row is read again. The number of presses is bounded by the list's length, so a cursor
    // that doesn't move ends in the assertion below and not in an endless loop.
    for (int i = 0; i < g.ListCount() && g.Row() != fatura; ++i) {
        t::x_keys(g.Row() < fatura ? "Down" : "Up");
        t::sync_input();
        t::pump();
    }
    ASSERT_EQ(g.Row(), fatura);
    t::screenshot_if_asked("devida_1_linha_da_fatura.png");
    t::x_keys("Return");
    ASSERT_TRUE(until([] { return aberto("FFaturaCartao"); })) << "Enter on the invoice's row opened nothing";
    FFaturaCartao* f = FFaturaCartao::Instancia();
    ASSERT_TRUE(f);
    EXPECT_TRUE(t::wait_shown(f->hWnd(), 30000));
    ASSERT_TRUE(f->FaturaMostrada());
    EXPECT_EQ(f->FaturaMostrada()->mes, (cartoes::Mes{2013, 3}));
    auto& valor = static_cast<pelisk::USTextBoxEx&>(f->controls().Item("txtValorL"));
    EXPECT_EQ(valor.Text(), "299,83");
    ASSERT_TRUE(until([&] { return f->ActiveControl() == &valor; })) << "the keyboard is not on the amount";
    win::RECT tela{}, janela{};
    win::GetWindowRect(win::GetDesktopWindow(), &tela);
    win::GetWindowRect(f->hWnd(), &janela);
    EXPECT_LE(janela.bottom, tela.bottom);
    EXPECT_LE(janela.right, tela.right);
    t::settle(300);
    t::screenshot_if_asked("devida_2_pagamento_pronto.png");
    std::vector<std::string> perguntas;
    // The former hook is put back before the first ASSERT that follows: a failed ASSERT returns
    // from the test, and the hook set here holds a reference to the local list of questions.
    const vb::MsgBoxHook antes = vb::msgbox_hook();
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        perguntas.push_back(r.prompt);
        // The low three bits of the buttons value are the set of buttons, the higher ones the icon
        // and default button. Yes/No with a question icon is 36, and 36 & 7 = 4, which is vbYesNo.
        return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
    });
    t::x_keys("alt+l");
    // The outcome is kept in a variable and asserted later, so that the message box hook is
    // restored even when the payment never reaches the table.
    const bool pago = until([] {
        auto rs = ConexaoDb->Execute("SELECT COUNT(*) FROM tbl_cartoes_pagamentos");
        return rs->Fields(0).Value().to_int32() == 1;
    });
    vb::set_msgbox_hook(antes);
    ASSERT_TRUE(pago) << "alt+l paid nothing";
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0], "Confirma o pagamento de 299,83 da fatura de março/2013?");
    // Follows the payment to its entry and that entry's header. Type 2 with a destination account
    // is what the import's query reads as a transfer into the card, so the payment must be one
    // into account 2.
    auto rs = ConexaoDb->Execute("SELECT f.C_TIPO, f.C_CODCTA_DEST, d.C_VALOR FROM tbl_cartoes_pagamentos p JOIN "
                                 "tbl_financeiro_comp d ON d.C_CODFIN_COMP = p.C_CODFIN_COMP JOIN tbl_financeiro f ON "
                                 "f.C_CODFIN = d.C_CODFIN");
    EXPECT_EQ(rs->Fields(0).Value().to_int32(), 2);
    EXPECT_EQ(rs->Fields(1).Value().to_int32(), 2);
    // Currency is scaled by 10000: 299,83 is 2998300.
    EXPECT_EQ(rs->Fields(2).Value().to_currency(), vb::Currency::from_scaled(2998300));
    t::settle(300);
    t::screenshot_if_asked("devida_3_paga.png");
    // Paid, the amount the window shows is no typing to keep: Esc leaves without a question.
    EXPECT_FALSE(f->TemAlteracoes()) << "the amount box's \"" << valor.Text() << "\" taken for typing";
    t::x_keys("Escape");
    ASSERT_TRUE(until([] { return !aberto("FFaturaCartao"); })) << "Esc left the invoice window open";
    // Back in the main window: the invoice paid is no longer due.
    for (int r = 0; r < g.ListCount(); ++r) EXPECT_EQ(g.CellText(r, 2).find("Fatura de"), std::string::npos);
}

// On 05/03/2013 February's invoice (a purchase of 25/01, due on Sunday 10/02, payable on the
// 11th) was never paid: its minimum, set by the keyboard, and its late mark after its due date.
class CartoesXvfbAtraso : public CartoesXvfbDevida {
protected:
    // The 25th of January is after that month's closing on the 3rd, so the purchase falls in the
    // period 03/01 to 02/02, billed in February.
    CartoesXvfbAtraso() : CartoesXvfbDevida(vencimentos::dia_de(2013, 1, 25), "1234.56") {}
};

TEST_F(CartoesXvfbAtraso, TheMinimumSetByTheKeyboardAndTheLateMarkAreShown) {
    FFaturaCartao::Mostrar(principal_, 2);
    ASSERT_TRUE(until([] { return aberto("FFaturaCartao"); }));
    FFaturaCartao* f = FFaturaCartao::Instancia();
    ASSERT_TRUE(f);
    EXPECT_TRUE(t::wait_shown(f->hWnd(), 30000));
    // Keys go to the active window, so the first Tab must wait until the invoice window is it.
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == f->hWnd(); }));
    auto& minimo = static_cast<pelisk::USTextBoxEx&>(f->controls().Item("txtMinimo"));
    for (int i = 0; i < 40 && f->ActiveControl() != &minimo; ++i) {
        t::x_keys("Tab");
        t::sync_input();
        t::pump();
    }
    ASSERT_EQ(f->ActiveControl(), &minimo) << "Tab never reached the minimum";
    t::x_keys("1 5");
    const vb::MsgBoxHook antes = vb::msgbox_hook();
    vb::set_msgbox_hook([](const vb::MsgBoxRequest& r) { return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK; });
    t::x_keys("alt+g");
    // The null test comes first because the column may hold no minimum until the save. The 15
    // typed is a percentage, stored as 15,0000 and so 150000 when scaled.
    const bool gravado = until([] {
        const vb::Variant v = ConexaoDb->Execute("SELECT C_MINIMO FROM tbl_cartoes WHERE C_CODCTA = 2")->Fields(0).Value();
        return !v.is_null() && v.to_currency() == vb::Currency::from_scaled(150000);
    });
    vb::set_msgbox_hook(antes);
    ASSERT_TRUE(gravado) << "alt+g kept no minimum";
    // Page Up goes to an earlier invoice. FaturaMostrada may be empty and is tested before its
    // month is read; twelve presses at most.
    for (int i = 0; i < 12 && f->FaturaMostrada() && f->FaturaMostrada()->mes != cartoes::Mes{2013, 2}; ++i) {
        t::x_keys("Prior");
        t::sync_input();
        t::pump();
    }
    ASSERT_TRUE(until([&] { return f->FaturaMostrada() && f->FaturaMostrada()->mes == cartoes::Mes{2013, 2}; }));
    auto& totais = static_cast<vb::Label&>(f->controls().Item("lblTotais"));
    // The minimum is the 15% just saved: 15% of 1.234,56 is 185,184, shown as 185,18.
    EXPECT_EQ(totais.Caption(), "Saldo anterior 0,00 + lançamentos 1.234,56 = total 1.234,56; pago 0,00; restante 1.234,56; "
                                "pagamento mínimo 185,18");
    // The 10th is a Sunday and the next two days are Carnival Monday and Tuesday, so the day
    // payable without charges is Wednesday the 13th.
    EXPECT_EQ(static_cast<vb::Label&>(f->controls().Item("lblPeriodo")).Caption(),
              "Compras de 03/01/2013 a 02/02/2013; vence em 10/02/2013 (pagável sem encargos em 13/02/2013); EM ATRASO");
    t::settle(300);
    t::screenshot_if_asked("devida_5_minimo_e_atraso.png");
    fechar_sem_salvar(*f);
}

// On 15/01/2027 a purchase on the card (limit 5.000,00) typed in the expense form: 5.100,00 is
// saved and a balloon at the amount says the limit was passed.
class CartoesXvfbLimite : public LancamentosXvfbTest {
protected:
    CartoesXvfbLimite() : LancamentosXvfbTest(vb::DateSerial(2027, 1, 15)) {}
    void SetUp() override {
        LancamentosXvfbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the books are touched.
        if (IsSkipped() || HasFatalFailure()) return;
        cartoes::testing::LivrosComCartao();
        cartoes::InstalarCartoes();
        EsquecerBalao();
    }
    // Undoes SetUp in reverse: the balloon record and the card hooks go before the base fixture is
    // taken down.
    void TearDown() override {
        EsquecerBalao();
        cartoes::testing::SoltarGanchos();
        LancamentosXvfbTest::TearDown();
    }
    // Tabs until the named control has the keyboard, thirty times at most. Its ASSERT leaves only
    // this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void ate(vb::Form& f, const std::string& nome) {
        for (int i = 0; i < 30 && com_teclado(f) != nome; ++i) tecla("Tab");
        ASSERT_EQ(com_teclado(f), nome);
    }
};

TEST_F(CartoesXvfbLimite, APurchasePastTheLimitIsSavedWithABalloon) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    t::settle(400);
    na_tela(f);
    EXPECT_EQ(com_teclado(f), "txtConta");
    tecla("Down");  // Banco, Caixa (the default), Cartão Visa
    t::settle(200);
    // The invoice label being visible confirms that the Down key landed on the card before
    // anything else is typed.
    ASSERT_TRUE(ctl<vb::Label>(f, "lblFatura").Visible());
    ASSERT_NO_FATAL_FAILURE(ate(f, "txtData"));
    digitar("15012027");
    ASSERT_NO_FATAL_FAILURE(ate(f, "txtHistorico"));
    digitar("Geladeira");
    ASSERT_NO_FATAL_FAILURE(ate(f, "txtValor"));
    // Selects what the box already holds, so the amount typed replaces it.
    tecla("ctrl+a");
    digitar("5.100,00");
    ASSERT_NO_FATAL_FAILURE(ate(f, "USBtn(1)"));
    tecla("Return");
    t::settle(500);
    // Exactly one row: passing the limit neither blocks the save nor makes it happen twice.
    EXPECT_EQ(linhas("SELECT d.C_HISTORICO, d.C_VALOR FROM tbl_financeiro_comp d"),
              (std::vector<std::vector<std::string>>{{"Geladeira", "5100"}}));
    const BalaoMostrado b = UltimoBalao();
    EXPECT_TRUE(b.visivel);
    EXPECT_EQ(b.controle, "txtValor");
    // Available is limit less used: 5.000,00 - 5.100,00 = -100,00, the new purchase included.
    EXPECT_EQ(b.mensagem, "Esta compra passou do limite do cartão: limite 5.000,00; usado 5.100,00; disponível -100,00. A "
                          "compra foi gravada.");
    foto("devida_4_balao_do_limite.png");
    FecharBalao();
    f.Unload();
}

}  // namespace
}  // namespace fintaro::testing
