// The opening pattern of the main window's commands.
#include "fintaro/principal/telas.h"

#include <gtest/gtest.h>

#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace fintaro {
namespace {

namespace t = win::testing;

// A command for a screen that is open already brings it back to the front, restored when
// it was minimised, instead of doing nothing while the main window hides it.
TEST(AbrirTela, UmaTelaAbertaVemParaAFrente) {
    t::reset_window_manager();
    auto principal = com::make_ref<vb::Form>();
    principal->Name("TPrincipal");
    principal->Show();
    auto tela = com::make_ref<vb::Form>();
    tela->Name("FLanDespesasS");
    tela->Show(0, principal.get());
    int mostradas = 0;
    telas().telas["FLanDespesasS"] = {[&] { return tela->loaded(); }, [&](vb::Form*) { ++mostradas; }};
    for (int estado : {0, 1}) {
        SCOPED_TRACE(estado);
        win::SetActiveWindow(principal->hWnd());
        tela->WindowState(static_cast<std::int16_t>(estado));
        t::pump();
        ASSERT_NE(win::GetActiveWindow(), tela->hWnd());
        AbrirTela("FLanDespesasS", principal.get(), false);
        t::pump();
        EXPECT_EQ(win::GetActiveWindow(), tela->hWnd());
        EXPECT_EQ(tela->WindowState(), 0);
        EXPECT_EQ(win::GetTopWindow(win::HWND{}), tela->hWnd());
    }
    EXPECT_EQ(mostradas, 0);
    telas() = TelasPrincipal{};
    tela->Unload();
    principal->Unload();
    t::reset_window_manager();
}

}  // namespace
}  // namespace fintaro
