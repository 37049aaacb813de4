// The report settings window on an X server of its own through the sdl display: what the
// screen shows is the window's own frame, and real typing reaches the header lines.
#include <gtest/gtest.h>

#include "fintaro/reports/FConfiguracoesRelatorios.h"
#include "fintaro/reports/FFiltros.h"
#include "fintaro/reports/reports_testing.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/display/display.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace {
namespace t = win::testing;
}  // namespace

using JanelasXvfb = fintaro::testing::RelatoriosTest;

TEST_F(JanelasXvfb, SettingsWindowShowsItsFrameAndTakesTyping) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    abrir_base("rel_xvfb");
    fintaro::FConfiguracoesRelatorios::Mostrar();
    auto* f = fintaro::FConfiguracoesRelatorios::Instancia();
    ASSERT_TRUE(f);
    t::settle(500);
    EXPECT_EQ(t::screen_differs_from_frame(f->hWnd()), 0);
    t::screenshot_if_asked("ajustes.png", "REPORT_SCREENSHOTS");
    // A click in line 1, its text selected from the end to the start and typed over.
    auto* linha = f->Linha(1);
    t::x_click_at(t::screen_point(linha->hWnd(), 20, 8));
    t::xdo("key End shift+Home BackSpace");
    t::xdo("type --delay 20 Loja");
    EXPECT_TRUE(t::pump_until([&] { return linha->Text() == "Loja"; }, 4000)) << linha->Text();
    f->Unload();
    // A statement filter, shown as its menu shows it but modeless here so the test goes on.
    auto& filtro = fintaro::FFiltroDespesasImp::Obter();
    filtro.Preparar(1);
    filtro.Show();
    t::settle(500);
    EXPECT_EQ(t::screen_differs_from_frame(filtro.hWnd()), 0);
    t::screenshot_if_asked("filtro.png", "REPORT_SCREENSHOTS");
    filtro.Unload();
    t::reset_window_manager();
}
