// The text boxes on a real X server (CTest runs this under xvfb-run through the sdl display):
// digits typed into a mask and into a currency field with xdotool, a paste, the focus
// cycle with Tab and the side button clicked. Without an X server the test skips. With
// PELISK_KEEP_SCREENSHOTS set the screenshots stay in the temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/locale.h"
#include "platform/display/display.h"
#include "platform/user/tooltip.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"

namespace {

namespace t = win::testing;

const char* form_text = R"(PeliskForm 1
Begin Form FCampos
    Caption = "Campos"
    ClientWidth = 5400
    ClientHeight = 2700
    Left = 1500
    Top = 1500
    BorderStyle = 0
    BackColor = &HF9F9F9
    Begin USTextBoxEx txtCPF
        Left = 300
        Top = 300
        Width = 3000
        Height = 285
        TabIndex = 0
        Mask = "###.###.###-##"
        MaskType = 1
        MaxLength = 14
        Text = "   .   .   -  "
        Required = True
    End
    Begin USTextBoxEx txtValor
        Left = 300
        Top = 900
        Width = 3000
        Height = 285
        TabIndex = 1
        FormatType = 2
        Alignment = 1
        NumberOnly = True
        MaxLength = 29
        Text = "R$ 0,00"
    End
    Begin USTextBox txtArquivo
        Left = 300
        Top = 1500
        Width = 4500
        Height = 285
        TabIndex = 2
        ButtonVisible = True
    End
End
)";

class XvfbTextBox : public ::testing::Test {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        brazil.emplace(vb::Locale::brazil());
        pelisk::USTextBox::register_class();
        pelisk::USTextBoxEx::register_class();
        if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
        dir.emplace("pelisk_textbox_xvfb");
        auto path = (dir->path() / "FCampos.form").string();
        std::ofstream(path, std::ios::binary) << form_text;
        form = com::make_ref<vb::Form>();
        form->form_file(path);
        form->Show();
        t::settle(400);
    }
    void TearDown() override {
        if (!form) return;
        form->Unload();
        t::reset_window_manager();
        dir.reset();
    }
    template <class T = pelisk::USTextBoxEx>
    T& box(const char* name) {
        return static_cast<T&>(form->controls().Item(name));
    }
    void shot(const char* name) { dir->shot(name); }

    std::optional<vb::LocaleScope> brazil;
    std::optional<t::ScreenshotFolder> dir;
    com::Ref<vb::Form> form;
};

TEST_F(XvfbTextBox, TypingPasteFocusCycleAndSideButton) {
    auto& cpf = box("txtCPF");
    auto& valor = box("txtValor");
    auto& arquivo = box<pelisk::USTextBox>("txtArquivo");

    // The form opens with the focus in the mask, the whole null mask selected.
    ASSERT_EQ(win::GetFocus(), cpf.hWnd());
    t::xdo("type --delay 30 98765432100");
    ASSERT_TRUE(t::pump_until([&] { return cpf.Text() == "987.654.321-00"; }, 5000)) << cpf.Text();
    t::xdo("key BackSpace BackSpace");
    ASSERT_TRUE(t::pump_until([&] { return cpf.Text() == "987.654.321-  "; }, 5000)) << cpf.Text();
    shot("mask.png");

    // Tab into the amount: its editing form, the digits and the comma typed, then Tab out
    // shows it formatted.
    t::xdo("key Tab");
    ASSERT_TRUE(t::pump_until([&] { return win::GetFocus() == valor.hWnd(); }, 5000));
    EXPECT_EQ(valor.Text(), "0");
    t::xdo("type --delay 30 1234,5");
    ASSERT_TRUE(t::pump_until([&] { return valor.Text() == "1234,5"; }, 5000)) << valor.Text();
    shot("amount_editing.png");
    t::xdo("key Tab");
    ASSERT_TRUE(t::pump_until([&] { return valor.Text() == "R$ 1.234,50"; }, 5000)) << valor.Text();
    EXPECT_EQ(win::GetFocus(), arquivo.hWnd());

    // A paste into the file field, then the side button clicked.
    win::OpenClipboard(win::HWND{});
    win::EmptyClipboard();
    win::SetClipboardText("/tmp/relatorio.pdf");
    win::CloseClipboard();
    t::settle(200);
    t::xdo("key ctrl+v");
    ASSERT_TRUE(t::pump_until([&] { return arquivo.Text() == "/tmp/relatorio.pdf"; }, 5000)) << arquivo.Text();
    int clicks = 0;
    com::ScopedConnection link = arquivo.ButtonClick.connect([&] { ++clicks; });
    win::RECT br = arquivo.side_button()->bounds();
    win::POINT p = t::screen_point(arquivo.vb::Control::hWnd(), (br.left + br.right) / 2, (br.top + br.bottom) / 2);
    t::x_click_at(p);
    EXPECT_TRUE(t::pump_until([&] { return clicks == 1; }, 5000));
    shot("all.png");

    // Shift+Tab goes back to the amount, in its editing form again, selected.
    t::xdo("key shift+Tab");
    ASSERT_TRUE(t::pump_until([&] { return win::GetFocus() == valor.hWnd(); }, 5000));
    EXPECT_EQ(valor.Text(), "1234,5");
    EXPECT_EQ(valor.SelLength(), 6);

    // A click on the amount's empty left side, coming from another field, selects the
    // amount as Tab does: the digits typed replace it.
    t::xdo("key Tab");
    ASSERT_TRUE(t::pump_until([&] { return win::GetFocus() == arquivo.hWnd(); }, 5000));
    valor.Text("0");
    EXPECT_EQ(valor.Text(), "R$ 0,00");
    t::settle(200);
    p = t::screen_point(valor.vb::Control::hWnd(), 8, 8);
    t::x_click_at(p);
    ASSERT_TRUE(t::pump_until([&] { return win::GetFocus() == valor.hWnd(); }, 5000));
    t::xdo("type --delay 30 150075");
    ASSERT_TRUE(t::pump_until([&] { return valor.Text() == "150075"; }, 5000)) << valor.Text();
    t::xdo("key Tab");
    ASSERT_TRUE(t::pump_until([&] { return valor.Text() == "R$ 150.075,00"; }, 5000)) << valor.Text();
    shot("amount_clicked.png");
}

// Amounts typed on the X server into a box set up as the entry forms' amount: grouped by
// dots, with the keypad's decimal key, and written the English way (kept as typed, read as
// no amount).
TEST_F(XvfbTextBox, AmountsTypedAsWrittenInBrazilKeepTheirValueOrAreRefused) {
    auto& valor = box("txtValor");
    valor.CurrencyChar("");
    valor.AllowNegativeNumber(false);
    t::xdo("key Tab");
    ASSERT_TRUE(t::pump_until([&] { return win::GetFocus() == valor.hWnd(); }, 5000));
    const struct {
        const char* keys;  // xdotool's command
        const char* shown;
        std::int64_t cents;  // -1: no amount
    } rows[] = {
        {"type --delay 30 1.234,56", "1.234,56", 123456},
        {"key --delay 30 1 2 3 4 KP_Decimal 5 6", "1.234,56", 123456},
        {"type --delay 30 999.999.999.999,99", "999.999.999.999,99", 99999999999999},
        {"type --delay 30 1,234.56", "1,234.56", -1},
        {"type --delay 30 1234.56", "1234.56", -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.keys);
        ASSERT_EQ(valor.SelLength(), static_cast<std::int32_t>(valor.Text().size())) << valor.Text();
        t::xdo(r.keys);
        t::xdo("key Tab");
        ASSERT_TRUE(t::pump_until([&] { return win::GetFocus() != valor.hWnd(); }, 5000));
        EXPECT_TRUE(t::pump_until([&] { return valor.Text() == r.shown; }, 5000)) << valor.Text();
        const auto a = valor.Amount();
        EXPECT_EQ(a.value ? a.value->scaled / 100 : -1, r.cents) << a.message;
        t::xdo("key shift+Tab");
        ASSERT_TRUE(t::pump_until([&] { return win::GetFocus() == valor.hWnd(); }, 5000));
    }
    shot("amounts.png");
}

// A text with two numbers pasted into the amount: the amount stays and a balloon on it says
// why, until the next key. Backspace over the whole CPF clears it.
TEST_F(XvfbTextBox, APastedInvoiceLineIsRefusedWithABalloonAndBackspaceClearsASelection) {
    auto& cpf = box("txtCPF");
    auto& valor = box("txtValor");
    t::xdo("type --delay 30 98765432100");
    ASSERT_TRUE(t::pump_until([&] { return cpf.Text() == "987.654.321-00"; }, 5000)) << cpf.Text();
    t::xdo("key Tab");
    ASSERT_TRUE(t::pump_until([&] { return win::GetFocus() == valor.hWnd(); }, 5000));
    t::xdo("type --delay 30 50");
    ASSERT_TRUE(t::pump_until([&] { return valor.Text() == "50"; }, 5000)) << valor.Text();
    win::OpenClipboard(win::HWND{});
    win::EmptyClipboard();
    win::SetClipboardText("Fatura 2025 total 1.234,56");
    win::CloseClipboard();
    t::settle(200);
    t::xdo("key ctrl+v");
    auto tip_up = [&] {
        const pelisk::QJ_TOOLTIP* tip = valor.refusal_tip();
        return tip && tip->tip_window() && win::tooltip_showing(tip->tip_window());
    };
    ASSERT_TRUE(t::pump_until(tip_up, 5000));
    EXPECT_EQ(win::tooltip_text(valor.refusal_tip()->tip_window()), "O texto colado não é um valor.");
    EXPECT_EQ(valor.Text(), "50");
    t::settle(300);
    shot("paste_refused.png");
    t::xdo("key End");
    EXPECT_TRUE(t::pump_until([&] { return !tip_up(); }, 5000));
    EXPECT_EQ(valor.Text(), "50");

    t::xdo("key shift+Tab");
    ASSERT_TRUE(t::pump_until([&] { return win::GetFocus() == cpf.hWnd() && cpf.SelLength() == 14; }, 5000));
    t::xdo("key BackSpace");
    EXPECT_TRUE(t::pump_until([&] { return cpf.Text() == "   .   .   -  "; }, 5000)) << cpf.Text();
}

}  // namespace
