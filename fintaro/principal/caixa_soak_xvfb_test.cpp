// A message box of the main window while an entry form it owns is open, on a real desktop: the
// box comes up in front of the form, in sight, where the keyboard it holds is. Under openbox the
// box's modal loop, as it disabled the main window and then the form, had the form raised over
// the box, which stayed active behind it: the user saw the form and the main window, neither of
// which took a key, and the keys went to a box nobody could see.
#include <gtest/gtest.h>

#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "fintaro/principal/telas.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace {

namespace t = win::testing;
using fintaro::testing::aberto;

class CaixaSoakXvfb : public fintaro::testing::JanelaXvfbTeste {
protected:
    void SetUp() override { abrir_principal("fintaro_caixa_soak_xvfb"); }
};

TEST_F(CaixaSoakXvfb, AMessageBoxOfTheMainWindowComesUpInFrontOfItsOpenEntryForm) {
    fintaro::AbrirTela("FLanDespesasS", principal_, false);
    ASSERT_TRUE(until([] { return aberto("FLanDespesasS"); }));
    vb::Form& despesa = *aberto("FLanDespesasS");
    ASSERT_TRUE(t::wait_shown(despesa.hWnd(), 30000)) << "the entry form never showed";
    // Back on the main window (a click beside the form), the form still in front of it, as a
    // user goes to a ribbon button that asks a question.
    win::RECT f{}, p{};
    win::GetWindowRect(despesa.hWnd(), &f);
    win::GetWindowRect(principal_->hWnd(), &p);
    t::x_click_window(principal_->hWnd(), (f.right - p.left + p.right - p.left) / 2, (p.bottom - p.top) / 2);
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == principal_->hWnd(); }));
    ASSERT_TRUE(t::wait_shown(despesa.hWnd(), 30000));
    com_caixa(principal_->hWnd(), [&](win::HWND caixa) {
        ASSERT_TRUE(t::wait_shown(caixa, 30000)) << "the box is out of sight";
        // And it stays in sight once the desktop has done what the box's loop told it.
        t::settle(1000);
        EXPECT_EQ(t::screen_differs_from_frame(caixa, 3000), 0) << "the entry form went over the box";
        EXPECT_EQ(win::GetActiveWindow(), caixa);
    });
}

}  // namespace
