// The main window with data on a real X server (CTest runs this under xvfb-run through the
// sdl display): what the server shows equals the frame the headless display composes.
// Without an X server it skips. With PELISK_SCREENSHOTS set to a folder the screenshot stays
// there.
#include <gtest/gtest.h>

#include <fstream>

#include "fintaro/maintenance/XTelaCopiaSeguranca.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/frame/USForm.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace {

namespace t = win::testing;

class PrincipalXvfb : public fintaro::testing::PrincipalXvfbTeste {
protected:
    void SetUp() override {
        preparar("fintaro_principal_xvfb",
                 {"INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco do Brasil', 0), (2, 'Caixa', 500)",
                  "INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Cliente Um', 1), (2, 'Imobiliária', 2)",
                  "INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel'), (2, 'Salário')",
                  "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
                  "(1, 0, 1, 1, 2, 1), (2, 1, 2, 2, 1, 0)",
                  "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
                  "(1, '2013-01-10', 2500, 1), (1, '2013-02-10', 2500, 1), (1, '2013-03-10', 2500, 0), "
                  "(2, '2013-02-01', 900, 1), (2, '2013-03-01', 900, 0)"});
    }
};

TEST_F(PrincipalXvfb, TheMainWindowWithDataAsTheHeadlessFrame) {
    // Closing the window closes the connection: each showing opens it again.
    auto mostrar = [] {
        if (!fintaro::ConexaoDb) ASSERT_TRUE(fintaro::ConectarDb(true));
        fintaro::TPrincipal::Mostrar();
    };
    int d = fintaro::testing::ComparacaoComXvfb(mostrar, [] { return fintaro::TPrincipal::Instancia()->hWnd(); },
                                                "principal.png", {.espera_ms = 400});
    if (d == -2) GTEST_SKIP() << "SDL cannot open the display";
    EXPECT_EQ(d, 0);
}

// The backup question the main window leaves as the program ends takes Alt+F4 as the main
// window did, however the main window went: by Alt+F4 or by its own close box, with the pointer
// left where the main window was or away from every window (the X server gives the keyboard
// of a window that is gone to no other window by itself). Where no manager runs, Alt+F4
// pressed twice at once closes both: the second goes to the question once it has the focus.
// Under a manager Alt+F4 is the manager's, sent to the window it had focused when the key went
// down, the main window still.
TEST_F(PrincipalXvfb, AltF4ClosesTheMainWindowAndThenTheBackupWindowItLeaves) {
    std::ofstream((pasta_ / "Config.ini").string(), std::ios::app)
        << "[Configurações operacionais]\r\nMostrar opção de cópia de segurança ao finalizar=1\r\n";
    fintaro::AdministradorWindows = true;
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    const bool managed = !t::test_window_manager().empty();
    if (managed) {
        ASSERT_TRUE(t::wait_for_window_manager()) << t::test_window_manager() << " never came up";
    }
    auto x = [](const std::string& command) { EXPECT_TRUE(t::xdo(command)) << command; };
    struct Caso {
        const char* como;
        bool caixa_de_fechar;  // the main window closed by its close box, else by Alt+F4
        bool de_uma_vez;       // the second Alt+F4 at once, not waiting for the question
        bool ponteiro_na_principal;  // the pointer over the main window, off the question
    };
    for (const Caso& c : {Caso{"Alt+F4, then Alt+F4 on the question", false, false, false},
                          Caso{"Alt+F4 with the pointer on the main window", false, false, true},
                          Caso{"the close box, then Alt+F4", true, false, true},
                          Caso{"Alt+F4 twice at once", false, true, false},
                          Caso{"Alt+F4 twice at once, the pointer on the main window", false, true, true}}) {
        if (c.de_uma_vez && managed) continue;
        SCOPED_TRACE(c.como);
        if (!fintaro::ConexaoDb) ASSERT_TRUE(fintaro::ConectarDb(true));
        fintaro::TPrincipal::Mostrar();
        fintaro::TPrincipal& principal = *fintaro::TPrincipal::Instancia();
        ASSERT_TRUE(t::wait_shown(principal.hWnd()));
        // Where the pointer goes: the main window's lower left (no question lies there), or a
        // corner of the screen that no window covers.
        win::RECT p{};
        win::GetWindowRect(principal.hWnd(), &p);
        const win::POINT fora{5, 5}, na_principal{p.left + 40, p.bottom - 40};
        const win::POINT ponteiro = c.ponteiro_na_principal ? na_principal : fora;
        std::string fechar = "key alt+F4";
        if (c.caixa_de_fechar) {
            auto& moldura = static_cast<pelisk::USForm&>(principal.controls().Item("Formulario"));
            win::RECT titulo{};
            win::GetWindowRect(moldura.title_bar()->hWnd(), &titulo);
            const int meio = (titulo.top + titulo.bottom) / 2;
            int caixa = 0;
            for (int px = titulo.right - 1; px > titulo.right - 120 && !caixa; --px) {
                t::move_mouse(px, meio);
                t::pump();
                if (moldura.button_under_mouse() == 3) caixa = px - 4;
            }
            ASSERT_GT(caixa, 0) << "no close box on the title";
            t::sync_input();
            fechar = "mousemove " + t::xdo_at({caixa, meio}) + " click 1 mousemove " + t::xdo_at(ponteiro);
        } else {
            x("mousemove " + t::xdo_at(ponteiro));
            t::sync_input();
        }
        if (c.de_uma_vez) {
            x(fechar + " key alt+F4");
        } else {
            x(fechar);
            // The main window goes and leaves the backup question, which the keyboard reaches.
            ASSERT_TRUE(t::pump_until(
                [] { return fintaro::XTelaCopiaSeguranca::Instancia() && !fintaro::TPrincipal::Instancia(); }, 5000));
            ASSERT_TRUE(t::wait_shown(fintaro::XTelaCopiaSeguranca::Instancia()->hWnd()));
            x("key alt+F4");
        }
        EXPECT_TRUE(t::pump_until(
            [] { return !fintaro::XTelaCopiaSeguranca::Instancia() && !fintaro::TPrincipal::Instancia(); }, 5000));
        EXPECT_FALSE(fintaro::ConexaoDb) << "the backup window closed the connection";
        if (auto* f = fintaro::XTelaCopiaSeguranca::Instancia()) f->Unload();
        if (auto* f = fintaro::TPrincipal::Instancia()) f->Unload();
        t::sync_input();
    }
    t::reset_window_manager();
}

}  // namespace
