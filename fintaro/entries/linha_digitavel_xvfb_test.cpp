// The boleto's typed line in the single expense form on a real X server through the sdl display
// at 1024x600, without a window manager and under openbox: reached by Tab and by the mouse,
// typed and pasted, a wrong digit's balloon, and the entry saved from the keyboard. Without an
// X server they skip. PELISK_SCREENSHOTS names a folder for screenshots of each step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class LinhaDigitavelXvfb : public LancamentosXvfbTest {
protected:
    LinhaDigitavelXvfb() : LancamentosXvfbTest(vb::DateSerial(2026, 12, 16)) {}
    void SetUp() override {
        LancamentosXvfbTest::SetUp();
        EsquecerBalao();
    }
    void TearDown() override {
        if (auto* f = FLanDespesasS::Instancia(); f && f->loaded()) f->Unload();
        EsquecerBalao();
        LancamentosXvfbTest::TearDown();
    }
    // The whole window inside the screen, and the control inside the window.
    void na_tela(vb::Form& f, vb::Control& c) {
        win::RECT r{}, dentro{};
        win::GetWindowRect(f.hWnd(), &r);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, win::GetSystemMetrics(win::SM_CXSCREEN));
        EXPECT_LE(r.bottom, win::GetSystemMetrics(win::SM_CYSCREEN));
        win::GetWindowRect(c.hWnd(), &dentro);
        EXPECT_GE(dentro.top, r.top);
        EXPECT_LE(dentro.bottom, r.bottom);
        EXPECT_LE(dentro.right, r.right);
    }
};

TEST_F(LinhaDigitavelXvfb, ByTabAWrongDigitIsNamedAndTheTypedLineFillsAmountAndDateThenSaves) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    t::settle(400);
    auto& linha = ctl<pelisk::USTextBoxEx>(f, "txtLinhaDigitavel");
    na_tela(f, linha);
    foto("boleto_simples_0_aberto.png");
    ctl<pelisk::USTextBoxEx>(f, "txtHistorico").SetFocus();
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtHistorico"; }, 5000)) << com_teclado(f);
    digitar("Condominio");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtValor");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtLinhaDigitavel") << "the line comes right after the amount";
    // A wrong check digit in field 3: the balloon names it, and nothing is filled.
    digitar("00190.00009 02222.333342 44455.556604 1 16670000123456");
    EXPECT_TRUE(UltimoBalao().visivel);
    EXPECT_EQ(UltimoBalao().controle, "txtLinhaDigitavel");
    EXPECT_NE(UltimoBalao().mensagem.find("campo 3"), std::string::npos) << UltimoBalao().mensagem;
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtValor").Text(), "0,00");
    foto("boleto_simples_1_digito_errado.png");
    tecla("ctrl+a");
    tecla("BackSpace");
    EXPECT_FALSE(UltimoBalao().visivel);
    digitar(BoletoBancario);
    EXPECT_FALSE(UltimoBalao().visivel) << UltimoBalao().mensagem;
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtValor").Amount().value, vb::Currency::from_scaled(12345600));
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtData").Text(), "21/12/2026");
    foto("boleto_simples_2_lido.png");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtPix") << "the Pix code comes right after the boleto's line";
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "btnImagemCodigo");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtEtiquetas");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtObservacoes");
    // Shift+Tab goes back to the line.
    tecla("shift+Tab");
    tecla("shift+Tab");
    tecla("shift+Tab");
    tecla("shift+Tab");
    EXPECT_EQ(com_teclado(f), "txtLinhaDigitavel");
    tecla("alt+s");  // "&Salvar"
    t::settle(400);
    EXPECT_EQ(linhas("SELECT d.C_DATA, d.C_HISTORICO, d.C_VALOR, d.C_CONCLUIDO FROM tbl_financeiro_comp d"),
              (std::vector<std::vector<std::string>>{{"2026-12-21", "Condominio", "1234.56", "0"}}));
}

TEST_F(LinhaDigitavelXvfb, ByTheMouseAPastedUtilityLineFillsTheAmountAndLeavesTheDate) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    t::settle(400);
    auto& linha = ctl<pelisk::USTextBoxEx>(f, "txtLinhaDigitavel");
    auto& data = ctl<pelisk::USTextBoxEx>(f, "txtData");
    clicar(data, 12);
    tecla("ctrl+a");
    tecla("BackSpace");
    digitar("05012027");
    EXPECT_EQ(data.Text(), "05/01/2027");
    clicar(linha, 12);
    EXPECT_EQ(com_teclado(f), "txtLinhaDigitavel");
    win::OpenClipboard(win::HWND{});
    win::EmptyClipboard();
    win::SetClipboardText("81850000000-3 45991234567-0 89012345678-5 90123456789-4");
    win::CloseClipboard();
    tecla("ctrl+v");
    EXPECT_FALSE(UltimoBalao().visivel) << UltimoBalao().mensagem;
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtValor").Amount().value, vb::Currency::from_scaled(459900));
    EXPECT_EQ(data.Text(), "05/01/2027") << "a utility boleto has no due date";
    foto("boleto_simples_3_colado.png");
}

// Typed key by key a bank line passes 44 digits that check as a bar code: an amount typed first
// stays until the line is whole. The same boleto entered again asks on the screen (the box
// photographed, answered by Enter); one past its due date offers today's date.
TEST_F(LinhaDigitavelXvfb, APrefixNeverFillsAndTheSameBoletoTwiceAndOnePastDueAreAsked) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    t::settle(400);
    auto& valor = ctl<pelisk::USTextBoxEx>(f, "txtValor");
    valor.SetFocus();
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtValor"; }, 5000));
    tecla("ctrl+a");
    digitar("50,00");
    tecla("Tab");
    ASSERT_EQ(com_teclado(f), "txtLinhaDigitavel");
    // The first 44 digits of "34198.57713 96114.593187 62725.332043 1 29270000000000", one key at a time.
    digitar("34198.57713 96114.593187 62725.332043 1 29270000000");
    EXPECT_EQ(valor.Amount().value, vb::Currency::from_scaled(500000)) << "a prefix filled the amount";
    EXPECT_FALSE(UltimoBalao().visivel) << UltimoBalao().mensagem;
    foto("boleto_prefixo_0_44_digitos.png");
    tecla("ctrl+a");
    tecla("BackSpace");
    digitar(BoletoBancario);
    // The amount typed is the person's: the box asked (answered Sim) before putting the boleto's.
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("Você deseja substituir o valor R$ 50,00"), std::string::npos);
    EXPECT_EQ(valor.Amount().value, vb::Currency::from_scaled(12345600));
    tecla("alt+s");
    t::settle(400);
    ASSERT_EQ(contar("tbl_financeiro_comp"), 1);

    // Again, past its due date, the boxes on the screen: the same boleto first, then the date.
    hoje_ = vb::DateSerial(2026, 12, 28);
    vb::set_clock_for_testing(&hoje_);
    if (!f.loaded()) f.Show();
    f.USBtn_Click(0);
    t::settle(300);
    caixas_na_tela();
    // The question of a boleto entered before: Enter (its default, Não) the first time, "s" for
    // Sim the second; then Enter on the past due date takes today's.
    auto enter = responder_com_enter("boleto_prefixo_1_lancado_antes.png", [&] {
        if (respondidas_ != 1) return true;
        ++respondidas_;
        t::xdo("key s");
        return false;
    }, "já foi lançado em 21/12/2026");
    auto colar = [&] {
        ctl<pelisk::USTextBoxEx>(f, "txtLinhaDigitavel").SetFocus();
        ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtLinhaDigitavel"; }, 5000));
        win::OpenClipboard(win::HWND{});
        win::EmptyClipboard();
        win::SetClipboardText(BoletoBancarioBarras);
        win::CloseClipboard();
        tecla("ctrl+v");
    };
    const std::string data_antes = ctl<pelisk::USTextBoxEx>(f, "txtData").Text();
    ASSERT_NO_FATAL_FAILURE(colar());
    ASSERT_TRUE(t::pump_until([&] { return respondidas_ >= 1; }, 20000)) << respondidas_;
    t::settle(300);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtLinhaDigitavel").Text(), "") << "Enter entered the boleto again";
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtData").Text(), data_antes);
    ASSERT_NO_FATAL_FAILURE(colar());
    ASSERT_TRUE(t::pump_until([&] { return respondidas_ >= 3; }, 20000)) << respondidas_;
    ASSERT_EQ(caixas_.size(), 3u);
    for (int i : {0, 1})
        EXPECT_NE(caixas_[i].find("Este boleto já foi lançado em 21/12/2026 (R$ 1.234,56): lançar de novo?"),
                  std::string::npos)
            << caixas_[i];
    EXPECT_NE(caixas_[2].find("venceu em 21/12/2026"), std::string::npos) << caixas_[2];
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtData").Text(), "28/12/2026") << "today's date, as Sim took it";
    foto("boleto_prefixo_2_vencido.png");
    // Left unsaved: "Não" to the question on the way out.
    vb::set_msgbox_hook([](const vb::MsgBoxRequest&) { return vb::vbNo; });
    f.Unload();
}

}  // namespace
}  // namespace fintaro::testing
