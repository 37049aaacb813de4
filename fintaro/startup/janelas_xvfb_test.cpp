// The splash and the login on a real X server (CTest runs these under xvfb-run through the
// sdl display): what the server shows equals the frame the headless display gets. Without
// an X server they skip.
#include <gtest/gtest.h>


#include "fintaro/startup/controles.h"
#include "fintaro/startup/FLogin.h"
#include "fintaro/startup/FSplash.h"
#include "fintaro/startup/PanelX.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/data/connection.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/system/settings.h"
#include "platform/system/system_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/runtime.h"

namespace {

namespace t = win::testing;

class JanelasXvfb : public fintaro::testing::ProgramaTest {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        ProgramaTest::SetUp();
        fintaro::RegistrarControles();
        abrir_base("fintaro_xvfb");
        escrever_config("fintaro_xvfb");
        fintaro::ConexaoDb->Execute("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN) VALUES ('Ana', 'ana')");
    }
    // The login on the X server through the sdl display; nullptr when SDL cannot open it.
    static fintaro::FLogin* login_no_x() {
        if (!t::use_sdl_display()) return nullptr;
        fintaro::ConexaoDb = nullptr;
        EXPECT_TRUE(fintaro::ConectarDb(true));
        fintaro::FLogin::Mostrar();
        return fintaro::FLogin::Instancia();
    }
    static void xdo(const std::string& a) { EXPECT_TRUE(t::xdo(a)) << a; }
};

TEST_F(JanelasXvfb, SplashAsTheHeadlessFrame) {
    // The splash's look is its form file; its start-up work would close it at once here.
    com::Ref<vb::Form> splash;
    auto mostrar = [&] {
        splash = com::make_ref<vb::Form>();
        splash->form_file(fintaro::ArquivoFormulario("FSplash"));
        splash->Show();
        // The animation runs on its own clock on each display: the still parts are compared.
        splash->controls().Item("USAnimatedImage1").Visible(false);
    };
    int d = fintaro::testing::ComparacaoComXvfb(mostrar, [&] { return splash->hWnd(); }, "splash.png");
    if (d == -2) GTEST_SKIP() << "SDL cannot open the display";
    EXPECT_EQ(d, 0);
}

TEST_F(JanelasXvfb, LoginAsTheHeadlessFrame) {
    auto mostrar = [] {
        fintaro::ConexaoDb = nullptr;
        ASSERT_TRUE(fintaro::ConectarDb(true));
        fintaro::FLogin::Mostrar();
    };
    int d = fintaro::testing::ComparacaoComXvfb(mostrar, [] { return fintaro::FLogin::Instancia()->hWnd(); }, "login.png");
    if (d == -2) GTEST_SKIP() << "SDL cannot open the display";
    EXPECT_EQ(d, 0);
}

TEST_F(JanelasXvfb, TheLoginsBalloonShowsOnTheScreenAndGoesWhenTyping) {
    auto* login = login_no_x();
    if (!login) GTEST_SKIP() << "SDL cannot open the display";
    t::settle(400);
    // A click on "Login" with no password: the balloon hangs from the password box.
    auto& botao = static_cast<pelisk::USButton&>(login->controls().Item("USBtn", 0));
    xdo("mousemove " + t::xdo_at(t::screen_point(botao.hWnd(), 20, 10)) + " click 1");
    ASSERT_TRUE(t::pump_until([] { return fintaro::QjBalao().tip_window() && win::IsWindowVisible(fintaro::QjBalao().tip_window()); }, 3000));
    t::settle(300);
    t::screenshot_if_asked("login_balao.png");
    auto& senha = static_cast<pelisk::USTextBoxEx&>(login->controls().Item("txtSenha"));
    win::HWND balao = fintaro::QjBalao().tip_window();
    win::RECT b{};
    win::GetWindowRect(balao, &b);
    EXPECT_EQ(b.top, t::screen_point(senha.hWnd(), 1, 4).y);
    // What the screen shows inside the balloon's shape is what was composed.
    int largura = 0, altura = 0;
    auto composto = t::composed_frame(balao, &largura, &altura);
    auto tela = t::screen_pixels(b.left, b.top, largura, altura);
    ASSERT_EQ(tela.size(), composto.size());
    win::HRGN forma = win::CreateRectRgn(0, 0, 0, 0);
    const bool recortado = win::GetWindowRgn(balao, forma) != win::ERROR;
    int diferentes = 0;
    for (int y = 0; y < altura; ++y)
        for (int x = 0; x < largura; ++x)
            if ((!recortado || win::PtInRegion(forma, x, y)) &&
                (composto[std::size_t(y) * largura + x] & 0xFFFFFF) != tela[std::size_t(y) * largura + x])
                ++diferentes;
    win::DeleteObject(forma);
    EXPECT_EQ(diferentes, 0);
    // Typing in the box takes it away.
    xdo("type A");
    EXPECT_TRUE(t::pump_until([] { return !fintaro::QjBalao().tip_window(); }, 3000));
    EXPECT_EQ(senha.Text(), "A");
}

TEST_F(JanelasXvfb, TheKeysTypedAsTheLoginOpensAreThePasswordAndTheListTakesHomeAndEnd) {
    win::testing::PrivateHome casa;
    fintaro::ConexaoDb->Execute("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN) VALUES ('Bia', 'bia')");
    vb::SaveSetting("Fintaro", "Acesso", "Login", "BIA");
    auto* login = login_no_x();
    if (!login) GTEST_SKIP() << "SDL cannot open the display";
    ASSERT_TRUE(t::wait_shown(login->hWnd()));
    auto& lista = static_cast<pelisk::USComboBox&>(login->controls().Item("txtLogin"));
    auto& senha = static_cast<pelisk::USTextBoxEx&>(login->controls().Item("txtSenha"));
    EXPECT_EQ(lista.Text(), "BIA");
    xdo("type --delay 30 abc123");
    EXPECT_TRUE(t::pump_until([&] { return senha.Text() == "ABC123"; }, 5000)) << senha.Text();
    EXPECT_EQ(lista.Text(), "BIA");
    // Back in the closed list, Home and End take the first and the last login.
    xdo("key shift+Tab");
    ASSERT_TRUE(t::pump_until([&] { return login->ActiveControl() == &lista; }, 5000));
    xdo("key Home");
    EXPECT_TRUE(t::pump_until([&] { return lista.Text() == "ANA"; }, 5000)) << lista.Text();
    xdo("key End");
    EXPECT_TRUE(t::pump_until([&] { return lista.Text() == "BIA"; }, 5000)) << lista.Text();
    login->Unload();
    t::reset_window_manager();
}

// The first login after the first start (which logged the administrator in without asking, so
// no login is remembered): with one login in the list the keys typed as the window opens are
// the password; with two the list has the keyboard, as a login is still to choose.
TEST_F(JanelasXvfb, TheFirstLoginWithOneLoginTakesThePasswordAtOnce) {
    win::testing::PrivateHome casa;
    for (const bool um_so : {true, false}) {
        SCOPED_TRACE(um_so ? "one login" : "two logins");
        if (!um_so) fintaro::ConexaoDb->Execute("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN) VALUES ('Bia', 'bia')");
        else fintaro::ConexaoDb->Execute("DELETE FROM tbl_usuarios WHERE C_LOGIN<>'ana'");
        auto* login = login_no_x();
        if (!login) GTEST_SKIP() << "SDL cannot open the display";
        ASSERT_TRUE(t::wait_shown(login->hWnd()));
        ASSERT_TRUE(t::pump_until([&] { return win::GetActiveWindow() == login->hWnd(); }, 20000));
        auto& lista = static_cast<pelisk::USComboBox&>(login->controls().Item("txtLogin"));
        auto& senha = static_cast<pelisk::USTextBoxEx&>(login->controls().Item("txtSenha"));
        const std::string escolhido = lista.Text();
        t::sync_input();
        xdo("type --delay 30 abc123");
        if (um_so) {
            EXPECT_EQ(escolhido, "ANA");
            EXPECT_TRUE(t::pump_until([&] { return senha.Text() == "ABC123"; }, 5000)) << senha.Text();
            EXPECT_EQ(lista.Text(), "ANA");
        } else {
            t::sync_input();
            t::settle(300);
            EXPECT_EQ(login->ActiveControl(), &lista);
            EXPECT_EQ(senha.Text(), "");
        }
        login->Unload();
        t::reset_window_manager();
    }
}

}  // namespace
