// The report settings window on an X server of its own through the sdl display: what the
// screen shows is the window's own frame, and real typing reaches the header lines.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fintaro/reports/FConfiguracoesRelatorios.h"
#include "fintaro/reports/FFiltros.h"
#include "fintaro/reports/reports_testing.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/display/display.h"
#include "platform/user/user_testing.h"

namespace {
namespace t = win::testing;
bool xdotool(const std::string& args) { return std::system(("xdotool " + args + " 2>/dev/null").c_str()) == 0; }
}  // namespace

using JanelasXvfb = fintaro::testing::RelatoriosTest;

TEST_F(JanelasXvfb, SettingsWindowShowsItsFrameAndTakesTyping) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    t::reset_window_manager();
    auto sdl = display::make_sdl();
    if (!sdl) GTEST_SKIP() << "SDL cannot open the display";
    display::replace(std::move(sdl));
    abrir_base("rel_xvfb");
    fintaro::FConfiguracoesRelatorios::Mostrar();
    auto* f = fintaro::FConfiguracoesRelatorios::Instancia();
    ASSERT_TRUE(f);
    t::pump_until([] { return false; }, 500);
    win::HWND top = f->hWnd();
    int w = 0, h = 0;
    auto frame = t::composed_frame(top, &w, &h);
    for (auto& p : frame) p &= 0xFFFFFFu;
    win::RECT r;
    win::GetWindowRect(top, &r);
    int differing = -1;
    t::settled_screen_pixels(r.left, r.top, w, h, frame, &differing);
    EXPECT_EQ(differing, 0);
    if (const char* dir = std::getenv("REPORT_SCREENSHOTS"))
        std::system(("import -window root " + std::string(dir) + "/ajustes.png").c_str());
    // A click in line 1, its text selected from the end to the start and typed over.
    auto* linha = f->Linha(1);
    win::POINT p = t::screen_point(linha->hWnd(), 20, 8);
    xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
    xdotool("key End shift+Home BackSpace");
    xdotool("type --delay 20 Loja");
    EXPECT_TRUE(t::pump_until([&] { return linha->Text() == "Loja"; }, 4000)) << linha->Text();
    f->Unload();
    // A statement filter, shown as its menu shows it but modeless here so the test goes on.
    auto& filtro = fintaro::FFiltroDespesasImp::Obter();
    filtro.Preparar(1);
    filtro.Show();
    t::pump_until([] { return false; }, 500);
    auto quadro = t::composed_frame(filtro.hWnd(), &w, &h);
    for (auto& px : quadro) px &= 0xFFFFFFu;
    win::GetWindowRect(filtro.hWnd(), &r);
    t::settled_screen_pixels(r.left, r.top, w, h, quadro, &differing);
    EXPECT_EQ(differing, 0);
    if (const char* dir = std::getenv("REPORT_SCREENSHOTS"))
        std::system(("import -window root " + std::string(dir) + "/filtro.png").c_str());
    filtro.Unload();
    t::reset_window_manager();
}
