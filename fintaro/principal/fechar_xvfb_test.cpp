// The program's end on a desktop, as a program of its own (a child process of the test): the
// main window with an entry form open goes through many minimise rounds (the desktop's own
// minimise and Alt+Tab under a window manager, the program's own minimise and restore), then
// Alt+F4 closes the main window and Alt+F4 the backup question it leaves on the way out. The
// program must end by itself, with status 0 and no X error said on its standard error (a
// BadWindow about the question just closed ended such a session). Without a window manager and
// under openbox.
#include <gtest/gtest.h>
#include <fstream>
#include <string>

#include "fintaro/maintenance/XTelaCopiaSeguranca.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "fintaro/principal/telas.h"
#include "platform/display/display.h"
#include "platform/display/program_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

namespace {

namespace t = win::testing;

class FecharXvfb : public fintaro::testing::PrincipalXvfbTeste {
protected:
    void SetUp() override {
        preparar("fintaro_fechar_xvfb",
                 {"INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco do Brasil', 0)"});
        if (IsSkipped()) return;
        std::ofstream((pasta_ / "Config.ini").string(), std::ios::app)
            << "[Configurações operacionais]\r\nMostrar opção de cópia de segurança ao finalizar=1\r\n";
        fintaro::AdministradorWindows = true;
    }
};

bool ate(const std::function<bool()>& feito, int ms = 20000) { return t::pump_until(feito, ms); }

// The program's life in the child; 0 when it came to its end, else the step that failed.
int programa(bool gerenciado) {
    // The test's connection belongs to the test's process: the child's own is opened as the
    // program opens it, and the inherited one is left alone (its close would end the test's).
    static auto* herdada = new vb::Ref<ado::Connection>(fintaro::ConexaoDb);
    (void)herdada;
    fintaro::ConexaoDb = nullptr;
    if (!t::use_sdl_display()) return 3;
    if (gerenciado && !t::wait_for_window_manager()) return 3;
    if (!fintaro::ConectarDb(true)) return 4;
    fintaro::TPrincipal::Mostrar();
    fintaro::TPrincipal* principal = fintaro::TPrincipal::Instancia();
    if (!principal || !t::wait_shown(principal->hWnd(), 30000)) return 5;
    const win::HWND janela = principal->hWnd();
    const std::string id = std::to_string(t::x_window_id(janela));
    // An entry form open over it goes and comes back with it.
    fintaro::AbrirTela("FLanDespesasS", principal, false);
    if (!ate([] { return fintaro::testing::aberto("FLanDespesasS"); })) return 6;
    const win::HWND formulario = fintaro::testing::aberto("FLanDespesasS")->hWnd();
    if (!t::wait_shown(formulario, 30000)) return 6;
    auto de_volta = [&] {
        return !win::IsIconic(janela) && win::GetActiveWindow() == formulario && win::IsWindowVisible(formulario);
    };
    for (int volta = 0; volta < 12; ++volta) {
        // The program's own minimise and restore.
        win::ShowWindow(janela, win::SW_MINIMIZE);
        if (!ate([&] { return win::IsIconic(janela) != 0; })) return 10;
        t::settle(50);
        win::ShowWindow(janela, win::SW_RESTORE);
        if (!ate(de_volta)) return 11;
        if (!gerenciado) continue;
        // The desktop's: its minimise, then Alt+Tab back.
        t::xdo("windowminimize --sync " + id);
        if (!ate([&] { return win::IsIconic(janela) != 0; })) return 12;
        t::sync_input();
        t::xdo("key alt+Tab");
        if (!ate(de_volta)) return 13;
    }
    if (!t::wait_shown(formulario, 30000)) return 14;
    fintaro::testing::aberto("FLanDespesasS")->Unload();
    if (!ate([&] { return win::GetActiveWindow() == janela; }) || !t::wait_shown(janela, 30000)) return 14;
    // Alt+F4 on the main window; the backup question it leaves takes the next Alt+F4.
    t::sync_input();
    t::xdo("key alt+F4");
    if (!ate([] { return fintaro::XTelaCopiaSeguranca::Instancia() && !fintaro::TPrincipal::Instancia(); })) return 15;
    if (!t::wait_shown(fintaro::XTelaCopiaSeguranca::Instancia()->hWnd(), 30000)) return 16;
    t::sync_input();
    t::xdo("key alt+F4");
    // The program runs while a form is loaded, then its display ends with it.
    while (vb::DoEvents() > 0) win::WaitMessage();
    display::replace(nullptr);
    return 0;
}

TEST_F(FecharXvfb, TheBackupQuestionClosedByAltF4AfterMinimiseRoundsEndsTheProgramWell) {
    const bool gerenciado = !t::test_window_manager().empty();
    const display::testing::ProgramEnd fim =
        display::testing::run_as_program([gerenciado] { return programa(gerenciado); }, 240);
    EXPECT_TRUE(fim.exited) << "the program did not end by itself\n" << fim.said;
    EXPECT_EQ(fim.status, 0) << "the program ended on an X error (1), or a step failed (3-16)\n" << fim.said;
    EXPECT_EQ(fim.said.find("X Error"), std::string::npos) << fim.said;
}

}  // namespace
