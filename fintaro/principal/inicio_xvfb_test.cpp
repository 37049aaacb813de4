// The program's own start on a desktop at 1024x600, as a user meets it: the splash, the login
// (a user with a password) and then the main window, on an X server with a window manager when
// the run started one (PELISK_TEST_WM) and without; also the first start (no user yet: the
// splash hands over to the main window) and the user switched (the login again over the hidden
// main window). Each time the main window's caption is active only while it has the keyboard:
// grey under a register, under a message box and while another program has the keyboard.
#include <gtest/gtest.h>

#include <string>

#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "fintaro/startup/FLogin.h"
#include "fintaro/startup/FSplash.h"
#include "fintaro/startup/senha.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/display/display.h"
#include "platform/system/system_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/runtime.h"

namespace {

namespace t = win::testing;
using fintaro::testing::aberto;

class InicioXvfb : public fintaro::testing::JanelaXvfbTeste {
protected:
    void SetUp() override {
        casa_ = std::make_unique<t::PrivateHome>();
        preparar("fintaro_inicio_xvfb",
                 {"DELETE FROM tbl_usuarios",
                  "INSERT INTO tbl_usuarios (C_CODUSU, C_NOME, C_LOGIN, C_SENHA) VALUES (1, 'Ana Souza', 'ana', '" +
                      fintaro::HashSenha("SEGREDO1") + "')"},
                 0.5);
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(sdl_e_gerenciador());
    }
    void TearDown() override {
        JanelaXvfbTeste::TearDown();
        casa_.reset();
    }

    // The start as the program's Main makes it on its normal road: the splash, which connects
    // and hands over to the login; the password typed there and Enter; the main window.
    void entrar() {
        fintaro::FSplash::Mostrar();
        ASSERT_TRUE(until([] { return fintaro::FLogin::Instancia() && fintaro::FLogin::Instancia()->Visible(); }))
            << "the splash never handed over to the login";
        fintaro::FLogin& login = *fintaro::FLogin::Instancia();
        ASSERT_TRUE(t::wait_shown(login.hWnd(), 30000)) << "the login never showed";
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == login.hWnd(); })) << "the login never had the keyboard";
        auto& senha = static_cast<pelisk::USTextBoxEx&>(login.controls().Item("txtSenha"));
        t::sync_input();
        t::xdo("type --delay 40 segredo1");
        ASSERT_TRUE(until([&] { return senha.Text() == "SEGREDO1"; })) << "the password reads \"" << senha.Text() << "\"";
        t::x_keys("Return");
        ASSERT_TRUE(until([] { return fintaro::TPrincipal::Instancia() && !fintaro::FLogin::Instancia(); }))
            << "the login never let the user in";
        principal_ = fintaro::TPrincipal::Instancia();
        ASSERT_TRUE(t::wait_shown(principal_->hWnd(), 30000)) << "the main window never showed";
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == principal_->hWnd(); }))
            << "the main window is not the active one after the login";
    }

    std::unique_ptr<t::PrivateHome> casa_;
};

TEST_F(InicioXvfb, AfterTheLoginTheMainWindowsCaptionIsActiveOnlyWhileItHasTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(entrar());
    // Another program takes the keyboard first thing after the login, then the main window is
    // clicked again.
    const win::HWND p = principal_->hWnd();
    {
        t::OtherXClient outro(700, 420, 300, 100);
        ASSERT_NE(outro.id(), 0u);
        if (managed_) t::x_click_at({850, 470});
        else outro.take_keyboard();
        ASSERT_TRUE(until([] { return !win::GetActiveWindow(); })) << "the program never heard of the other one";
        EXPECT_TRUE(legenda_mostra(p, legenda_inativa)) << "another program has the keyboard: " << std::hex << legenda(p);
        t::x_click_window(p, 300, 250);
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == p; })) << "the click did not bring the main window back";
        EXPECT_TRUE(legenda_mostra(p, legenda_ativa)) << "clicked again: " << std::hex << legenda(p);
    }
    legenda_ativa_so_com_o_teclado(700, 420);
}

// The user switched ("Trocar Usuário", answered Yes): the main window hides, the login comes
// again (modal, over the hidden main window) and the main window comes back after it.
TEST_F(InicioXvfb, AfterTheUserIsSwitchedTheMainWindowsCaptionIsActiveOnlyWhileItHasTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(entrar());
    auto& ribbon = static_cast<pelisk::USRibbon&>(principal_->controls().Item("Ribbon"));
    ASSERT_TRUE(tab_ate(ribbon)) << "Tab never reached the ribbon";
    // The question and the login wait inside the command: each is answered as it comes up.
    bool perguntou = false, entrou = false;
    win::HWND vista{};
    const win::UINT_PTR vigia = win::SetTimer(win::HWND(), 0, 100, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
        const win::HWND ativa = win::GetActiveWindow();
        if (!ativa || ativa == principal_->hWnd() || ativa == vista || !t::wait_shown(ativa, 20000)) return;
        vista = ativa;
        t::sync_input();
        fintaro::FLogin* login = fintaro::FLogin::Instancia();
        if (login && ativa == login->hWnd()) {
            entrou = true;
            t::xdo("type --delay 40 segredo1");
            t::x_keys("Return");
        } else {
            perguntou = true;
            t::x_keys("s");
        }
    });
    // The user's change is button 12; the ribbon lays its buttons out category by category, so
    // its place is that of the area tagged with its id among the buttons shown.
    int lugar = -1;
    {
        const int elementos = static_cast<int>(ribbon.elements("ButMouse").Count());
        for (int n = 1, k = 0; n < elementos && lugar < 0; ++n) {
            const std::string tag = ribbon.label("ButMouse", n).Tag;
            if (tag.empty()) continue;
            if (std::stoi(tag) == 12) lugar = k;
            ++k;
        }
    }
    ASSERT_GE(lugar, 0) << "no button for the user's change";
    std::string direita;
    for (int i = 0; i < lugar; ++i) direita += "Right ";
    t::x_keys(direita + "Return");
    ASSERT_TRUE(until([&] { return entrou && !fintaro::FLogin::Instancia() && principal_->Visible(); }))
        << "the switch never ended with the main window: asked " << perguntou << ", login " << entrou;
    win::KillTimer(win::HWND(), vigia);
    EXPECT_EQ(fintaro::NomeUsuario, "Ana Souza");
    ASSERT_TRUE(t::wait_shown(principal_->hWnd(), 30000)) << "the main window never showed again";
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == principal_->hWnd(); }))
        << "the main window is not the active one after the login";
    // The ribbon back on its first button, where the register's road starts.
    ASSERT_TRUE(tab_ate(ribbon)) << "Tab never reached the ribbon";
    std::string esquerda;
    for (int i = 0; i < lugar; ++i) esquerda += (i ? " " : "") + std::string("Left");
    t::x_keys(esquerda);
    legenda_ativa_so_com_o_teclado(700, 420);
}

// The first start, before any user: the splash hands over to the main window itself.
TEST_F(InicioXvfb, OnTheFirstStartTheMainWindowsCaptionIsActiveOnlyWhileItHasTheKeyboard) {
    fintaro::ConexaoDb->Execute("DELETE FROM tbl_usuarios");
    fintaro::FSplash::Mostrar();
    ASSERT_TRUE(until([] { return fintaro::TPrincipal::Instancia() && !fintaro::FSplash::Carregado(); }))
        << "the splash never handed over to the main window";
    principal_ = fintaro::TPrincipal::Instancia();
    ASSERT_TRUE(t::wait_shown(principal_->hWnd(), 30000)) << "the main window never showed";
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == principal_->hWnd(); }))
        << "the main window is not the active one after the splash";
    legenda_ativa_so_com_o_teclado(700, 420);
}

}  // namespace
