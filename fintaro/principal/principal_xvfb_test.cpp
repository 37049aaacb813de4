// The main window with data on a real X server (CTest runs this under xvfb-run through the
// sdl display): what the server shows equals the frame the headless display composes.
// Without an X server it skips. With PELISK_SCREENSHOTS set to a folder the screenshot stays
// there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fintaro/principal/TPrincipal.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"

namespace {

namespace t = win::testing;

class PrincipalXvfb : public fintaro::testing::ProgramaTest {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        ProgramaTest::SetUp();
        fintaro::RegistrarControles();
        fintaro::InstalarPrincipal();
        abrir_base("fintaro_principal_xvfb");
        escrever_config("fintaro_principal_xvfb");
        hoje_ = vb::DateSerial(2013, 3, 5);
        vb::set_clock_for_testing(&hoje_);
        auto sql = [](const char* s) { fintaro::ConexaoDb->Execute(s); };
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco do Brasil', 0), (2, 'Caixa', 500)");
        sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Cliente Um', 1), (2, 'Imobiliária', 2)");
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel'), (2, 'Salário')");
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
            "(1, 0, 1, 1, 2, 1), (2, 1, 2, 2, 1, 0)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
            "(1, '2013-01-10', 2500, 1), (1, '2013-02-10', 2500, 1), (1, '2013-03-10', 2500, 0), "
            "(2, '2013-02-01', 900, 1), (2, '2013-03-01', 900, 0)");
        fintaro::NomeUsuario = "Ana";
    }
    void TearDown() override {
        vb::set_clock_for_testing(nullptr);
        ProgramaTest::TearDown();
    }
    vb::Date hoje_;
};

TEST_F(PrincipalXvfb, TheMainWindowWithDataAsTheHeadlessFrame) {
    auto mostrar = [] {
        fintaro::TPrincipal::Mostrar();
        t::pump();
    };
    mostrar();
    win::HWND h = fintaro::TPrincipal::Instancia()->hWnd();
    auto* w = t::headless_display().window(h.id);
    ASSERT_NE(w, nullptr);
    std::vector<std::uint32_t> referencia;
    for (auto p : w->frame) referencia.push_back(p & 0xFFFFFF);
    const int largura = w->frame_width, altura = w->frame_height;
    fintaro::TPrincipal::Instancia()->Unload();
    t::reset_window_manager();
    if (!fintaro::ConexaoDb) ASSERT_TRUE(fintaro::ConectarDb(true));

    auto sdl = display::make_sdl();
    if (!sdl) GTEST_SKIP() << "SDL cannot open the display";
    display::replace(std::move(sdl));
    mostrar();
    std::system("xdotool mousemove 1 1");
    t::pump_until([] { return false; }, 400);
    win::RECT r{};
    win::GetWindowRect(fintaro::TPrincipal::Instancia()->hWnd(), &r);
    EXPECT_EQ(r.right - r.left, largura);
    EXPECT_EQ(r.bottom - r.top, altura);
    int diferentes = -1;
    t::settled_screen_pixels(r.left, r.top, largura, altura, referencia, &diferentes);
    if (const char* pasta = std::getenv("PELISK_SCREENSHOTS"))
        std::system(("import -window root " + std::string(pasta) + "/principal.png 2>/dev/null").c_str());
    EXPECT_EQ(diferentes, 0);
    fintaro::TPrincipal::Instancia()->Unload();
    t::reset_window_manager();
}

}  // namespace
