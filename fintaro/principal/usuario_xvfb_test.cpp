// The main window and its forms on a desktop, as a user meets them (xdotool on an X server of
// their own), without a window manager and under openbox (PELISK_TEST_WM): the "–" takes the
// open form along and every road a desktop gives brings both back; a selection left in a field
// is there on coming back; Alt+N answered Yes leaves
// the keyboard in the form's first field; the status line names the program's own server;
// "Hoje" moves on at midnight; the PDF export asks in the user's folders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "fintaro/principal/telas.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/ribbon/USRibbon.h"
#include "pelisk2012/smallcontrols/USCalendar.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/display/display.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/file_dialog.h"
#include "platform/system/settings.h"
#include "platform/system/system_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/user/x_client_testing.h"
#include "platform/vb/msgbox.h"

namespace {

namespace fs = std::filesystem;
namespace t = win::testing;
using fintaro::testing::aberto;

class UsuarioXvfb : public fintaro::testing::JanelaXvfbTeste {
protected:
    void SetUp() override { abrir_principal("fintaro_usuario_xvfb"); }
    // The program's own database server, reached by its socket, as the set-up leaves it in the
    // program folder.
    void antes_de_mostrar() override {
        fs::create_directories(pasta_ / "Servidor");
        const fs::path socket = pasta_ / "Servidor" / "mariadbd.sock";
        std::ofstream(socket) << "";
        std::ofstream(pasta_ / "Servidor" / "my.ini") << "[mysqld]\nsocket=" << socket.string() << "\n";
    }

};

// The main window's "–" with an entry form open, "123" typed in its Valor: both leave the
// screen (the window manager lists the main window, minimised). Each road back (Alt+Tab and a
// task bar's activation where a window manager runs; the program started again, with or
// without one) brings both, the form in front of the main window with the keyboard (the click
// on the "–" made the main window the active one, yet the form in front takes the keyboard when
// the program comes back), Valor as it was left: "4" makes 1234.
TEST_F(UsuarioXvfb, TheMinimiseBoxTakesTheOpenFormAlongAndEveryRoadBringsBothBack) {
    const std::string nome = "usuario-" + std::to_string(::getpid());
    display::set_instance_name(nome);
    std::shared_ptr<void> sem_nome(nullptr, [](void*) { display::set_instance_name({}); });
    vb::Form& tela = abrir_tela("FLanDespesasS");
    auto& valor = static_cast<pelisk::USTextBoxBase&>(tela.controls().Item("txtValor"));
    const win::POINT caixa = caixa_de_minimizar();
    ASSERT_GT(caixa.x, 0) << "no minimise box on the main window's title";
    const std::vector<std::string> caminhos = managed_ ? std::vector<std::string>{"alt+Tab", "activate", "start again"}
                                                       : std::vector<std::string>{"start again"};
    for (const std::string& caminho : caminhos) {
        SCOPED_TRACE(caminho);
        win::RECT c{};
        win::GetClientRect(valor.hWnd(), &c);
        const win::POINT v = t::screen_point(valor.hWnd(), 10, c.bottom / 2);
        t::sync_input();
        t::x_click_at(v);
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == tela.hWnd(); }));
        t::x_keys("End shift+Home BackSpace 1 2 3");
        ASSERT_TRUE(until([&] { return valor.Text() == "123"; })) << valor.Text();
        t::x_click_at(caixa);
        ASSERT_TRUE(until([&] { return principal_->WindowState() == 1; })) << "the \"–\" did not minimise";
        EXPECT_TRUE(until([&] {
            return !t::x_window_facts(t::x_window_id(principal_->hWnd())).viewable && !t::x_window_facts(t::x_window_id(tela.hWnd())).viewable;
        })) << "the main window or its form is still on the screen";
        if (managed_) {
            EXPECT_TRUE(until([&] {
                const t::XWindowFacts f = t::x_window_facts(t::x_window_id(principal_->hWnd()));
                return f.listed && f.has("_NET_WM_STATE_HIDDEN");
            })) << "the window manager does not list the main window as minimised";
        }
        t::sync_input();
        if (caminho == "alt+Tab") {
            t::x_keys("alt+Tab");
        } else if (caminho == "activate") {
            t::xdo("windowactivate " + std::to_string(t::x_window_id(principal_->hWnd())));
        } else {
            // Another start of the program, a process of its own, which has only the name.
            const pid_t outro = ::fork();
            if (outro == 0) ::_exit(display::current().call_instance_forward(nome) ? 0 : 1);
            int status = -1;
            ::waitpid(outro, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other start found no window";
        }
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == tela.hWnd(); }))
            << "the form is not active again: "
            << (win::GetActiveWindow() == principal_->hWnd() ? "the main window is" : "none of the program's windows is");
        EXPECT_EQ(principal_->WindowState(), 0);
        EXPECT_TRUE(t::x_window_facts(t::x_window_id(principal_->hWnd())).viewable);
        EXPECT_TRUE(t::wait_shown(tela.hWnd(), 20000)) << "the form is not back in front of the main window";
        t::x_keys("4");
        EXPECT_TRUE(until([&] { return valor.Text() == "1234"; })) << "Valor reads \"" << valor.Text() << "\"";
    }
}

// Alt+N in the entry form and in the contacts register, answered Yes ("&Sim"): the form is
// cleared and the field it starts in has the keyboard, so what the user types next lands there.
TEST_F(UsuarioXvfb, AltNAnsweredYesGivesTheKeyboardToTheFormsFirstField) {
    vb::set_msgbox_hook({});
    struct Caso {
        const char* tela;
        const char* campo;  // typed into before Alt+N
        const char* primeiro;
    };
    for (const Caso& c : {Caso{"FLanDespesasS", "txtValor", "txtConta"}, Caso{"FCadContatos", "txtNome", "txtTipoPessoa"}}) {
        SCOPED_TRACE(c.tela);
        vb::Form& tela = abrir_tela(c.tela);
        auto& campo = static_cast<pelisk::USTextBoxBase&>(tela.controls().Item(c.campo));
        win::RECT r{};
        win::GetClientRect(campo.hWnd(), &r);
        t::x_click_window(campo.hWnd(), 10, r.bottom / 2);
        t::x_keys("End shift+Home BackSpace 1 2 3");
        ASSERT_TRUE(until([&] { return campo.Text() == "123"; })) << campo.Text();
        bool respondida = false;
        responder_caixas(tela.hWnd(), [&](win::HWND) {
            t::x_keys("s");
            respondida = true;
        });
        t::x_keys("alt+n");
        ASSERT_TRUE(until([&] { return respondida && win::GetActiveWindow() == tela.hWnd(); })) << "Alt+N asked nothing";
        win::KillTimer(win::HWND(), vigia_);
        // An amount box left empty reads 0,00 once it has lost the keyboard.
        EXPECT_TRUE(until([&] { return campo.Text().empty() || campo.Text() == "0,00"; })) << "not cleared: " << campo.Text();
        EXPECT_TRUE(until([&] { return tela.ActiveControl() && tela.ActiveControl()->Name() == c.primeiro; }))
            << "the keyboard is on " << (tela.ActiveControl() ? tela.ActiveControl()->Name() : "nothing");
        EXPECT_TRUE(t::wait_shown(tela.hWnd(), 20000));
        fintaro::testing::fechar_sem_salvar(tela);
        ASSERT_TRUE(until([&] { return !aberto(c.tela); }));
    }
}

// A part of the text selected, the user goes to the main window and comes back by the form's
// caption: the selection is as it was left, so "4" typed replaces only it ("123" with the "3"
// selected makes 124; not 4, the whole text selected, nor 1234, the selection lost).
TEST_F(UsuarioXvfb, ASelectionLeftForTheMainWindowIsThereOnComingBack) {
    for (const auto& [nome, campo] : {std::pair{"FLanDespesasS", "txtValor"}, std::pair{"FCadContatos", "txtNome"}}) {
        SCOPED_TRACE(nome);
        vb::Form& tela = abrir_tela(nome);
        auto& texto = static_cast<pelisk::USTextBoxBase&>(tela.controls().Item(campo));
        auto& moldura = static_cast<pelisk::USForm&>(tela.controls().Item("Formulario"));
        win::RECT f{}, p{}, c{}, titulo{};
        win::GetWindowRect(tela.hWnd(), &f);
        win::GetWindowRect(principal_->hWnd(), &p);
        win::GetWindowRect(moldura.title_bar()->hWnd(), &titulo);
        win::GetClientRect(texto.hWnd(), &c);
        t::x_click_window(texto.hWnd(), 10, c.bottom / 2);
        t::x_keys("End shift+Home BackSpace 1 2 3 shift+Left");
        ASSERT_TRUE(until([&] { return texto.Text() == "123"; })) << texto.Text();
        // The main window beside the form, or below it.
        win::POINT fora{f.right + 20, (p.top + p.bottom) / 2};
        if (fora.x >= p.right - 5) fora = win::POINT{(p.left + p.right) / 2, f.bottom + 20};
        t::sync_input();
        t::x_click_at(fora);
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == principal_->hWnd(); }));
        t::x_click_at({titulo.left + 60, (titulo.top + titulo.bottom) / 2});
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == tela.hWnd(); })) << "the form is not active again";
        t::x_keys("4");
        EXPECT_TRUE(until([&] { return texto.Text() == "124"; })) << "the field reads \"" << texto.Text() << "\"";
        fintaro::testing::fechar_sem_salvar(tela);
        ASSERT_TRUE(until([&] { return !aberto(nome); }));
    }
}

// The program's own server, reached by its socket: the status line says "localhost".
TEST_F(UsuarioXvfb, TheStatusLineNamesTheProgramsOwnServerLocalhost) {
    const std::string texto = static_cast<pelisk::USLabel&>(principal_->controls().Item("lblST")).Caption();
    EXPECT_NE(texto.find("<b>Servidor:</b> localhost |"), std::string::npos) << texto;
    EXPECT_TRUE(t::wait_shown(principal_->hWnd(), 20000));
}

// The export of the statement as PDF asks in the user's home (no documents folder there), not
// in the folder the program runs in; the next time, in the folder the user chose there.
TEST_F(UsuarioXvfb, ThePdfExportAsksInTheUsersFolderThenInTheLastOneUsed) {
    win::testing::PrivateHome casa;
    const fs::path relatorios = casa.folder() / "Relatorios";
    fs::create_directories(relatorios);
    win::set_dialog_way_for_testing(win::DialogWay::Own);
    std::shared_ptr<void> volta(nullptr, [](void*) { win::set_dialog_way_for_testing(std::nullopt); });
    vb::set_msgbox_hook({});
    vb::Form& tela = abrir_tela("FLanDemonstrativoFinanceiro");
    auto& pdf = static_cast<pelisk::USButton&>(tela.controls().Item("USBtn", 2));
    // The search first, over every entry: an empty list has nothing to export.
    auto& todas = static_cast<pelisk::USOptionButton&>(tela.controls().Item("Opcao", 0));
    win::RECT o{};
    win::GetClientRect(todas.hWnd(), &o);
    t::x_click_window(todas.hWnd(), 8, o.bottom / 2);
    ASSERT_TRUE(until([&] { return todas.Value(); }));
    auto& pesquisar = static_cast<pelisk::USButton&>(tela.controls().Item("USBtn", 0));
    auto& grade = static_cast<pelisk::USFlexGrid&>(tela.controls().Item("GridConsulta"));
    win::RECT b{};
    win::GetClientRect(pesquisar.hWnd(), &b);
    t::x_click_window(pesquisar.hWnd(), b.right / 2, b.bottom / 2);
    ASSERT_TRUE(until([&] { return grade.ListCount() > 0; })) << "the search listed nothing";
    std::vector<std::string> pastas;
    for (const bool escolher : {true, false}) {
        SCOPED_TRACE(escolher ? "first" : "again");
        bool feito = false;
        responder_caixas(tela.hWnd(), [&](win::HWND janela) {
            if (auto estado = win::file_dialog_state(janela)) {
                pastas.push_back(estado->folder);
                if (escolher) t::xdo("type --delay 30 '" + (relatorios / "extrato").string() + "'"), t::x_keys("Return");
                else t::x_keys("Escape"), feito = true;
            } else {
                // What the export then says (here, without the program's reports installed,
                // that the report is missing).
                t::x_keys("Escape");
                feito = true;
            }
        });
        win::GetClientRect(pdf.hWnd(), &b);
        t::x_click_window(pdf.hWnd(), b.right / 2, b.bottom / 2);
        ASSERT_TRUE(until([&] { return feito && win::GetActiveWindow() == tela.hWnd(); })) << "the PDF button asked no file";
        win::KillTimer(win::HWND(), vigia_);
    }
    EXPECT_EQ(pastas, (std::vector<std::string>{casa.folder().string(), relatorios.string()}));
    fintaro::testing::fechar_sem_salvar(tela);
}

// Left open across local midnight: the calendar's "Hoje:" on the screen moves to the new day.
class MeiaNoiteXvfb : public fintaro::testing::JanelaXvfbTeste {
protected:
    // 23:59:59 of 5 March.
    void SetUp() override { abrir_principal("fintaro_meia_noite_xvfb", 1.0 - 1.0 / 86400); }
};

TEST_F(MeiaNoiteXvfb, TheWindowsTodayMovesOnAtMidnight) {
    auto& cal = static_cast<pelisk::USCalendar&>(principal_->controls().Item("USCalendar1"));
    auto hoje_no_calendario = [&] {
        for (auto& c : cal.controls().items())
            if (auto* l = dynamic_cast<vb::Label*>(c.get()); l && l->Caption().rfind("Hoje: ", 0) == 0) return l->Caption();
        return std::string();
    };
    EXPECT_EQ(hoje_no_calendario(), "Hoje: 05/03/2013");
    hoje_.serial += 2.0 / 86400;  // 00:00:01 of 6 March
    vb::set_clock_for_testing(&hoje_);
    EXPECT_TRUE(until([&] { return hoje_no_calendario() == "Hoje: 06/03/2013"; })) << hoje_no_calendario();
    EXPECT_EQ(cal.CurrentDate(), vb::DateSerial(2013, 3, 6));
    EXPECT_TRUE(t::wait_shown(principal_->hWnd(), 20000)) << "the screen does not show the new day";
}

}  // namespace
