// The opening pattern of the main window's commands.
#include "fintaro/principal/telas.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/display/display.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/x_client_testing.h"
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

// On an X server where no window manager runs: another program's window lies over the open
// screen, and the command brings the screen back over it, active.
TEST(AbrirTelaXvfb, UmaTelaCobertaPorOutroProgramaVemParaAFrente) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    t::reset_window_manager();
    auto sdl = display::make_sdl();
    ASSERT_TRUE(sdl) << "SDL cannot open the display";
    display::replace(std::move(sdl));
    auto forma = [](const char* nome, int largura, int altura) {
        return std::string("PeliskForm 1\nBegin Form ") + nome + "\n    Caption = \"" + nome +
               "\"\n    ClientWidth = " + std::to_string(largura * 15) + "\n    ClientHeight = " +
               std::to_string(altura * 15) + "\n    BorderStyle = 0\nEnd\n";
    };
    // The form keeps a view of its text until it loads.
    const std::string texto_principal = forma("TPrincipal", 600, 400), texto_tela = forma("FLanDespesasS", 300, 200);
    auto principal = com::make_ref<vb::Form>();
    principal->form_text("TPrincipal", texto_principal);
    principal->Move(40 * 15, 40 * 15);
    principal->Show();
    auto tela = com::make_ref<vb::Form>();
    tela->form_text("FLanDespesasS", texto_tela);
    tela->Move(240 * 15, 140 * 15);
    tela->Show(0, principal.get());
    ASSERT_TRUE(t::wait_shown(tela->hWnd(), 30000));
    int mostradas = 0;
    telas().telas["FLanDespesasS"] = {[&] { return tela->loaded(); }, [&](vb::Form*) { ++mostradas; }};
    {
        t::OtherXClient outro(200, 100, 500, 400);
        ASSERT_NE(outro.id(), 0u);
        ASSERT_FALSE(t::wait_shown(tela->hWnd(), 1000)) << "the other program's window does not cover the screen";
        AbrirTela("FLanDespesasS", principal.get(), false);
        EXPECT_TRUE(t::wait_shown(tela->hWnd(), 20000)) << "the screen stayed beneath";
        EXPECT_EQ(win::GetActiveWindow(), tela->hWnd());
    }
    EXPECT_EQ(mostradas, 0);
    telas() = TelasPrincipal{};
    tela->Unload();
    principal->Unload();
    t::reset_window_manager();
}

}  // namespace
}  // namespace fintaro
