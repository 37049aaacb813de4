// The main window and its forms on a real desktop, driven as a user drives them (xdotool on an X
// server of their own), with a window manager when the run started one (PELISK_TEST_WM) and
// without: a message box stays above its owner but not above another program; the keyboard
// alone opens a register from the ribbon and an entry from its row, every control Tab stops at
// shows it, and after Alt+N answered No the keyboard is back in the field; the "–" minimises the
// window onto the desktop's list of windows; a field left for another window takes typing on
// when the user comes back; on a small screen every window shows whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "fintaro/principal/telas.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/ribbon/USRibbon.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/chart/chart_control.h"
#include "platform/display/display.h"
#include "platform/gdi/gdi_testing.h"
#include "platform/user/user.h"
#include "platform/user/menu_testing.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/user/x_client_testing.h"
#include "platform/vb/msgbox.h"

namespace {

namespace t = win::testing;
using fintaro::testing::aberto;

class JanelaPrincipalXvfb : public fintaro::testing::JanelaXvfbTeste {
protected:
    void SetUp() override { abrir_principal("fintaro_janela_principal_xvfb"); }
};

// By the keyboard alone: Tab reaches the ribbon, the arrows go to "Contatos" and Enter opens the
// contacts register; in the main window again, Enter on the entry's row opens the entry.
TEST_F(JanelaPrincipalXvfb, TheKeyboardAloneOpensARegisterFromTheRibbonAndAnEntryFromItsRow) {
    vb::Form* registro = contatos_pelo_teclado();
    ASSERT_TRUE(registro);
    vb::Form& contatos = *registro;
    EXPECT_TRUE(until([&] { return win::GetActiveWindow() == contatos.hWnd(); }));
    fintaro::testing::fechar_sem_salvar(contatos);
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == principal_->hWnd(); }));

    pelisk::USFlexGrid& grade = *principal_->GridLancamentos();
    ASSERT_GT(grade.ListCount(), 0);
    win::RECT g{}, p{};
    win::GetWindowRect(grade.hWnd(), &g);
    win::GetWindowRect(principal_->hWnd(), &p);
    // The first row, under the two lines of the header.
    t::x_click_window(principal_->hWnd(), g.left - p.left + 200, g.top - p.top + 50);
    ASSERT_TRUE(until([&] { return grade.Row() == 0; }));
    t::x_keys("Return");
    EXPECT_TRUE(until([] { return aberto("FLanDespesasS"); })) << "Enter on the row opened nothing";
}

// Tab from the ribbon goes round the window and back to it, and every control it stops at shows
// that it has the keyboard: its own part of the screen changes as the keyboard comes (the
// ribbon's icon pictures, the chart, the calendar and the status bar took Tabs and showed
// nothing, fourteen of them in a row after the ribbon). The grids outline their current row
// whether they have the keyboard or not.
TEST_F(JanelaPrincipalXvfb, EveryControlTabStopsAtShowsItHasTheKeyboard) {
    auto& ribbon = static_cast<pelisk::USRibbon&>(principal_->controls().Item("Ribbon"));
    ASSERT_TRUE(tab_ate(ribbon)) << "Tab never reached the ribbon";
    std::string sem_sinal;
    int paradas = 0;
    for (; paradas < 60; ++paradas) {
        vb::Control* antes = principal_->ActiveControl();
        // The whole window before the key: the part of whichever control takes the keyboard.
        win::RECT p{};
        win::GetWindowRect(principal_->hWnd(), &p);
        const int w = p.right - p.left, h = p.bottom - p.top;
        const std::vector<std::uint32_t> tela = t::screen_pixels(p.left, p.top, w, h);
        t::x_keys("Tab");
        ASSERT_TRUE(until([&] { return principal_->ActiveControl() != antes; })) << "Tab stayed on " << antes->display_name();
        vb::Control* c = principal_->ActiveControl();
        if (c == &ribbon) break;
        if (dynamic_cast<pelisk::USFlexGrid*>(c)) continue;
        win::RECT r{};
        win::GetWindowRect(c->hWnd(), &r);
        auto parte = [&](const std::vector<std::uint32_t>& px, int stride, int x0, int y0) {
            std::vector<std::uint32_t> out;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) out.push_back(px[static_cast<std::size_t>(y - y0) * stride + (x - x0)]);
            return out;
        };
        const std::vector<std::uint32_t> antes_dela = parte(tela, w, p.left, p.top);
        const bool mudou = t::pump_until(
            [&] { return t::screen_pixels(r.left, r.top, r.right - r.left, r.bottom - r.top) != antes_dela; }, 3000);
        if (!mudou) sem_sinal += " " + c->display_name();
    }
    EXPECT_LT(paradas, 60) << "Tab never came back to the ribbon";
    EXPECT_EQ(sem_sinal, "") << "these took the keyboard and showed nothing";
}

// Typing in a field, the user presses Alt+N ("&Novo") and answers No to "Você deseja incluir um
// novo registro?": the keyboard is back in the field, which shows it, with its caret where it was,
// so the next letters go on with the text (they were lost on the button, which showed nothing). The entry form's Histórico, then the
// contacts register's Nome.
TEST_F(JanelaPrincipalXvfb, AfterAltNAnsweredNoTheKeyboardIsBackInTheField) {
    struct Campo {
        const char* tela;
        const char* campo;
    };
    for (const Campo& campo : {Campo{"FLanDespesasS", "txtHistorico"}, Campo{"FCadContatos", "txtNome"}}) {
        SCOPED_TRACE(campo.tela);
        fintaro::AbrirTela(campo.tela, principal_, false);
        ASSERT_TRUE(until([&] { return aberto(campo.tela); }));
        vb::Form& tela = *aberto(campo.tela);
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == tela.hWnd(); }));
        ASSERT_TRUE(t::wait_shown(tela.hWnd(), 30000));
        auto& texto = static_cast<pelisk::USTextBoxBase&>(tela.controls().Item(campo.campo));
        clicar_no_campo(texto);
        t::x_keys("a b c");
        ASSERT_TRUE(until([&] { return texto.Text() == "abc"; })) << texto.Text();
        // The question's box comes up in the key's handling: it is answered from a timer.
        vb::set_msgbox_hook({});
        bool perguntou = false;
        win::SetTimer(win::HWND(), 0, 100, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
            const win::HWND caixa = win::GetActiveWindow();
            if (!caixa || caixa == tela.hWnd() || !t::wait_shown(caixa, 100)) return;
            win::KillTimer(win::HWND(), id);
            perguntou = true;
            t::xdo("key Return");  // No, the default button
        });
        t::x_keys("alt+n");
        ASSERT_TRUE(until([&] { return perguntou && win::GetActiveWindow() == tela.hWnd(); })) << "no question came";
        EXPECT_TRUE(until([&] { return win::IsChild(texto.hWnd(), win::GetFocus()) || win::GetFocus() == texto.hWnd(); }))
            << "the keyboard is not back in the field";
        t::x_keys("d");
        EXPECT_TRUE(until([&] { return texto.Text() == "abcd"; })) << campo.campo << " reads \"" << texto.Text() << "\"";
        fintaro::testing::fechar_sem_salvar(tela);
        ASSERT_TRUE(until([&] { return !aberto(campo.tela); }));
    }
}

// The main window's "–": the window and the form it owns leave the screen, the desktop's window
// manager still lists the main window (minimised); the program's own command brings it back.
TEST_F(JanelaPrincipalXvfb, TheMinimiseBoxMinimisesOntoTheDesktopsList) {
    const win::POINT caixa = caixa_de_minimizar();
    ASSERT_GT(caixa.x, 0) << "no minimise box on the title";
    t::sync_input();
    t::x_click_at(caixa);
    ASSERT_TRUE(until([&] { return principal_->WindowState() == 1; }));
    EXPECT_TRUE(until([&] { return !t::x_window_facts(t::x_window_id(principal_->hWnd())).viewable; }));
    if (managed_)
        EXPECT_TRUE(until([&] {
            const t::XWindowFacts f = t::x_window_facts(t::x_window_id(principal_->hWnd()));
            return f.listed && f.has("_NET_WM_STATE_HIDDEN");
        })) << "the window manager does not list the window as minimised";
    principal_->WindowState(0);
    EXPECT_TRUE(until([&] { return t::x_window_facts(t::x_window_id(principal_->hWnd())).viewable; }));
    EXPECT_TRUE(t::wait_shown(principal_->hWnd(), 20000));
}

// A message box over the main window stays above it, but another program's window the user
// turns to is drawn above the box: the box is no keep-above window of the desktop.
TEST_F(JanelaPrincipalXvfb, AMessageBoxStaysAboveItsOwnerOnly) {
    com_caixa(principal_->hWnd(), [&](win::HWND caixa) {
        ASSERT_TRUE(t::wait_shown(caixa, 30000)) << "the box never showed above the main window";
        EXPECT_FALSE(t::x_window_facts(t::x_window_id(caixa)).has("_NET_WM_STATE_ABOVE")) << "the box is kept above every window";
        win::RECT r{};
        win::GetWindowRect(caixa, &r);
        t::OtherXClient outro(r.left - 20, r.top - 20, r.right - r.left + 40, r.bottom - r.top + 40);
        ASSERT_NE(outro.id(), 0u);
        // Inside its bottom corner: near its top a window manager may have put its title bar,
        // whose icon opens the manager's menu, left open over the next test.
        if (managed_) t::x_click_at({r.right + 10, r.bottom + 10});
        else outro.take_keyboard();
        t::sync_input();
        EXPECT_FALSE(t::wait_shown(caixa, 3000)) << "the box is drawn above the other program's window";
    });
}

// Only the window with the keyboard shows an active caption: the main window's caption goes grey
// while a register it opened, a message box or another program has the keyboard, and is active
// again when the main window is.
TEST_F(JanelaPrincipalXvfb, TheMainWindowsCaptionIsActiveOnlyWhileItHasTheKeyboard) {
    legenda_ativa_so_com_o_teclado(700, 500);
}

// Typing in a field, the user turns to another window and comes back to the form by each road
// a desktop gives: the field has the keyboard again with its caret where it was, so "4" typed
// after "123" makes 1234 (not 4, the text wholly selected, nor nothing, the keys going nowhere).
// Without a window manager the other program that took the keyboard and closes leaves it to
// nobody (the root window, PointerRoot or None, as that program asked): the form takes it back
// with no click. The entry form's Valor, then the contacts register's Nome.
TEST_F(JanelaPrincipalXvfb, AFieldLeftForAnotherWindowTakesTypingOnWhenTheUserComesBack) {
    enum class Fora { Principal, OutroPrograma };
    enum class Volta { Titulo, Vazio, OutroFecha, AltTab };
    enum class Onde { Sempre, ComGerenciador, SemGerenciador };
    using Queda = t::OtherXClient::Fall;
    struct Caminho {
        const char* nome;
        Fora fora;
        Volta volta;
        Onde onde;
        Queda queda = Queda::ToRoot;  // where the keyboard falls when the other program closes
    };
    const Caminho caminhos[] = {
        {"the main window, then the form's caption", Fora::Principal, Volta::Titulo, Onde::Sempre},
        {"the main window, then an empty part of the form", Fora::Principal, Volta::Vazio, Onde::Sempre},
        {"another program, then the form's caption", Fora::OutroPrograma, Volta::Titulo, Onde::Sempre},
        {"another program, then an empty part of the form", Fora::OutroPrograma, Volta::Vazio, Onde::Sempre},
        {"another program that then closes", Fora::OutroPrograma, Volta::OutroFecha, Onde::Sempre},
        {"another program that then closes, the keyboard to PointerRoot", Fora::OutroPrograma, Volta::OutroFecha,
         Onde::SemGerenciador, Queda::ToPointerRoot},
        {"another program that then closes, the keyboard to None", Fora::OutroPrograma, Volta::OutroFecha,
         Onde::SemGerenciador, Queda::ToNothing},
        {"another program, then Alt+Tab", Fora::OutroPrograma, Volta::AltTab, Onde::ComGerenciador},
    };
    struct Campo {
        const char* tela;
        const char* campo;
    };
    for (const Campo& campo : {Campo{"FLanDespesasS", "txtValor"}, Campo{"FCadContatos", "txtNome"}}) {
        fintaro::AbrirTela(campo.tela, principal_, false);
        ASSERT_TRUE(until([&] { return aberto(campo.tela); })) << campo.tela;
        vb::Form& tela = *aberto(campo.tela);
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == tela.hWnd(); })) << campo.tela;
        ASSERT_TRUE(t::wait_shown(tela.hWnd(), 30000)) << campo.tela;
        auto& texto = static_cast<pelisk::USTextBoxBase&>(tela.controls().Item(campo.campo));
        auto& moldura = static_cast<pelisk::USForm&>(tela.controls().Item("Formulario"));
        win::RECT f{}, p{}, titulo{};
        win::GetWindowRect(tela.hWnd(), &f);
        win::GetWindowRect(principal_->hWnd(), &p);
        win::GetWindowRect(moldura.title_bar()->hWnd(), &titulo);
        // The main window to the right of the form, or below it; an empty part of the form
        // near its bottom left corner, where no control lies.
        win::POINT na_principal{f.right + 20, (p.top + p.bottom) / 2};
        if (na_principal.x >= p.right - 5) na_principal = win::POINT{(p.left + p.right) / 2, f.bottom + 20};
        ASSERT_TRUE(na_principal.x < p.right && na_principal.y < p.bottom) << "the form covers the main window";
        for (const Caminho& caminho : caminhos) {
            if (caminho.onde == (managed_ ? Onde::SemGerenciador : Onde::ComGerenciador)) continue;
            SCOPED_TRACE(std::string(campo.tela) + ": " + caminho.nome);
            clicar_no_campo(texto);
            ASSERT_TRUE(until([&] { return win::GetActiveWindow() == tela.hWnd(); }));
            t::x_keys("End shift+Home BackSpace 1 2 3");
            ASSERT_TRUE(until([&] { return texto.Text() == "123"; })) << texto.Text();
            std::unique_ptr<t::OtherXClient> outro;
            if (caminho.fora == Fora::Principal) {
                t::x_click_at(na_principal);
                ASSERT_TRUE(until([&] { return win::GetActiveWindow() == principal_->hWnd(); }));
            } else {
                outro = std::make_unique<t::OtherXClient>(f.right - 100, f.top + 60, 300, 200);
                ASSERT_NE(outro->id(), 0u);
                t::sync_input();
                if (managed_) t::x_click_at({f.right + 100, f.top + 120});
                else outro->take_keyboard(caminho.queda);
                ASSERT_TRUE(until([&] { return !win::GetActiveWindow(); })) << "the program is still active";
            }
            switch (caminho.volta) {
            case Volta::Titulo:
                t::x_click_at({titulo.left + 60, (titulo.top + titulo.bottom) / 2});
                break;
            case Volta::Vazio:
                t::x_click_at({f.left + 6, f.bottom - 6});
                break;
            case Volta::OutroFecha:
                outro.reset();
                break;
            case Volta::AltTab:
                t::x_keys("alt+Tab");
                break;
            }
            EXPECT_TRUE(until([&] { return win::GetActiveWindow() == tela.hWnd(); })) << "the form is not active again";
            t::x_keys("4");
            EXPECT_TRUE(until([&] { return texto.Text() == "1234"; })) << "Valor reads \"" << texto.Text() << "\"";
            outro.reset();
        }
        fintaro::testing::fechar_sem_salvar(tela);
        ASSERT_TRUE(until([&] { return !aberto(campo.tela); })) << campo.tela << " never closed";
    }
}

// On a screen they fit on, the registers and the clients filter keep their designed height and
// their buttons stay where they were designed: the bands between rows give only on a short screen.
TEST_F(JanelaPrincipalXvfb, WhereTheyFitTheFormsOfOneLineFieldsKeepTheirDesign) {
    const struct {
        const char* tela;
        int altura, botoes;  // the designed client height and the buttons' top, in pixels
    } casos[] = {{"FCadContas", 642, 598}, {"FCadContatos", 614, 570}, {"FFiltroClientesImp", 612, 560}};
    for (const auto& c : casos) {
        fintaro::AbrirTela(c.tela, principal_, false);
        ASSERT_TRUE(until([&] { return aberto(c.tela) && win::GetActiveWindow() == aberto(c.tela)->hWnd(); })) << c.tela;
        vb::Form& f = *aberto(c.tela);
        win::RECT cliente{};
        win::GetClientRect(f.hWnd(), &cliente);
        EXPECT_EQ(cliente.bottom - cliente.top, c.altura) << c.tela;
        EXPECT_EQ(f.controls().find("USBtn", 0)->bounds().top, c.botoes) << c.tela;
        fintaro::testing::fechar_sem_salvar(f);
        ASSERT_TRUE(until([&] { return !aberto(c.tela); })) << c.tela;
    }
}

// On a screen smaller than the windows (1024x600, the entries that run it): the main window, the
// statement, the instalment entry forms, the contacts search list, the account and contact
// registers and the clients report's filter are made as tall as the work area, their captions on
// it and their bottom rows (the status bar, the period buttons, the buttons under a list or the
// last row of fields) on the screen, every control
// whole in the window and none over another that it was not designed to lie on (the calendar
// beside the chart, not on it); a message box over them keeps its size, its buttons in it.
TEST_F(JanelaPrincipalXvfb, OnASmallScreenEveryWindowShowsWholeOnTheWorkArea) {
    win::RECT wa{};
    ASSERT_TRUE(win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &wa, 0));
    auto no_espaco = [&](win::HWND h, const char* nome) {
        win::RECT r{};
        win::GetWindowRect(h, &r);
        EXPECT_GE(r.top, wa.top) << nome << "'s caption is above the work area";
        EXPECT_GE(r.left, wa.left) << nome << "'s caption is left of the work area";
        EXPECT_LT(r.top + 30, wa.bottom) << nome;
        // Where the X server has it: the caption's row is on the screen.
        EXPECT_TRUE(t::wait_shown(h, 20000)) << nome << " is not shown as composed";
        return r;
    };
    // The form whole on the work area; each of its own controls whole in it, and two of them
    // either apart (a pixel of rounding aside) or one lying within the other (an icon on the
    // ribbon, a label on the status bar). The frame and its border pieces lie over them all.
    auto inteiro = [&](vb::Form& f, const char* nome) {
        const win::RECT r = no_espaco(f.hWnd(), nome);
        EXPECT_LE(r.bottom, wa.bottom) << nome << "'s bottom is below the work area";
        win::RECT cliente{};
        win::GetClientRect(f.hWnd(), &cliente);
        std::vector<vb::Control*> vistos;
        for (auto& c : f.controls().items())
            if (!c->Container() && c->Visible() && (!c->hWnd() || win::IsWindowVisible(c->hWnd())) &&
                c->Name() != "Formulario" && c->Name().rfind("QJPic", 0) != 0)
                vistos.push_back(c.get());
        auto dentro = [](const win::RECT& a, const win::RECT& b) {
            return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
        };
        for (std::size_t i = 0; i < vistos.size(); ++i) {
            const win::RECT a = vistos[i]->bounds();
            EXPECT_TRUE(dentro(a, cliente)) << nome << ": " << vistos[i]->display_name() << " runs out of the window";
            for (std::size_t j = i + 1; j < vistos.size(); ++j) {
                const win::RECT b = vistos[j]->bounds();
                const bool apart =
                    a.right <= b.left + 1 || b.right <= a.left + 1 || a.bottom <= b.top + 1 || b.bottom <= a.top + 1;
                EXPECT_TRUE(apart || dentro(a, b) || dentro(b, a))
                    << nome << ": " << vistos[i]->display_name() << " lies over " << vistos[j]->display_name();
            }
        }
    };
    inteiro(*principal_, "the main window");
    // The status line as where the window fits: as wide as its text, which it shows whole
    // (the window laid out for the screen put it back at its designed width, cutting off the
    // version), centred 15 pixels right of the middle, 22 above the bottom.
    auto& status = static_cast<pelisk::USLabel&>(principal_->controls().Item("lblST"));
    win::RECT cliente{};
    win::GetClientRect(principal_->hWnd(), &cliente);
    const win::RECT s = status.bounds();
    EXPECT_EQ(s.right - s.left, static_cast<int>(std::lround(status.CaptionWidth() / vb::twips_per_pixel)));
    EXPECT_EQ(s.left, (cliente.right - (s.right - s.left)) / 2 + 15);
    EXPECT_EQ(s.top, cliente.bottom - 22);
    fintaro::AbrirTela("FLanDemonstrativoFinanceiro", principal_, false);
    ASSERT_TRUE(until([] { return aberto("FLanDemonstrativoFinanceiro"); }));
    vb::Form& demonstrativo = *aberto("FLanDemonstrativoFinanceiro");
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == demonstrativo.hWnd(); }));
    inteiro(demonstrativo, "the statement");

    com_caixa(demonstrativo.hWnd(), [&](win::HWND caixa) {
        win::RECT antes{};
        win::GetWindowRect(caixa, &antes);
        const win::RECT r = no_espaco(caixa, "the message box");
        EXPECT_EQ(r.bottom - r.top, antes.bottom - antes.top);
        EXPECT_LE(r.bottom, wa.bottom) << "the box's buttons are below the screen";
    });
    fintaro::testing::fechar_sem_salvar(demonstrativo);
    ASSERT_TRUE(until([] { return !aberto("FLanDemonstrativoFinanceiro"); }));

    // The instalment forms from the ribbon's commands, and the contacts search list from the
    // expense form's search button beside Contato (a click, as a user opens it): their lists
    // give height and the buttons under them stay on the screen.
    for (const char* tela : {"FLanReceitas", "FLanDespesas"}) {
        fintaro::AbrirTela(tela, principal_, false);
        ASSERT_TRUE(until([&] { return aberto(tela) && win::GetActiveWindow() == aberto(tela)->hWnd(); })) << tela;
        inteiro(*aberto(tela), tela);
    }
    vb::Form& despesas = *aberto("FLanDespesas");
    bool visto = false;
    win::SetTimer(win::HWND(), 0, 50, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        vb::Form* lista = aberto("FFiltroContatos");
        if (!lista || win::GetActiveWindow() != lista->hWnd()) return;
        win::KillTimer(win::HWND(), id);
        visto = true;
        inteiro(*lista, "FFiltroContatos");
        fintaro::testing::fechar_sem_salvar(*lista);
    });
    // The form has no border: its window and its client area start at one point.
    const win::RECT busca = despesas.controls().find("USBtn", 10)->bounds();
    t::x_click_window(despesas.hWnd(), (busca.left + busca.right) / 2, (busca.top + busca.bottom) / 2);
    EXPECT_TRUE(until([&] { return visto && !aberto("FFiltroContatos"); })) << "the contacts search never opened";
    for (const char* tela : {"FLanReceitas", "FLanDespesas"}) fintaro::testing::fechar_sem_salvar(*aberto(tela));

    // The account and contact registers and the clients report's filter, from the commands of
    // the ribbon and its report menu: only one-line fields, so the empty bands between their
    // rows give the height.
    for (const char* tela : {"FCadContas", "FCadContatos", "FFiltroClientesImp"}) {
        fintaro::AbrirTela(tela, principal_, false);
        ASSERT_TRUE(until([&] { return aberto(tela) && win::GetActiveWindow() == aberto(tela)->hWnd(); })) << tela;
        inteiro(*aberto(tela), tela);
        fintaro::testing::fechar_sem_salvar(*aberto(tela));
        ASSERT_TRUE(until([&] { return !aberto(tela); })) << tela;
    }
}

// On a 600-pixel screen, with or without a window manager, every tall form opens with its bottom
// buttons where the X server shows them on the work area: the entry forms, the recurring series'
// forms, the list of series, the holidays register and the settings. Where the server has the
// window is read from the server itself (a manager's frame would push the window down by its
// title bar); the lowest controls of the form are the buttons a person must reach.
TEST_F(JanelaPrincipalXvfb, OnASmallScreenTheTallFormsBottomButtonsAreOnTheScreen) {
    // Under a window manager a desktop's panel along the bottom takes rows off the work area, as
    // a person's desktop has one: the forms go above it.
    std::unique_ptr<t::OtherXClient> painel;
    win::RECT tela_inteira{};
    ASSERT_TRUE(win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &tela_inteira, 0));
    if (managed_) {
        painel = std::make_unique<t::OtherXClient>(0, tela_inteira.bottom - 60, tela_inteira.right, 60,
                                                   t::OtherXClient::Kind::BottomPanel);
        EXPECT_TRUE(until([&] {
            win::RECT r{};
            win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &r, 0);
            return r.bottom == tela_inteira.bottom - 60;
        })) << "the window manager left the panel's rows in the work area";
    }
    win::RECT wa{};
    ASSERT_TRUE(win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &wa, 0));
    const char* telas[] = {"FLanDespesasS",  "FLanReceitasS",       "FLanTransferencias", "FLanDespesas",
                           "FLanReceitas",   "FLanDespesasR",       "FLanReceitasR",      "FLanTransferenciasR",
                           "FContasRecorrentes", "FCadFeriados",    "FConfiguracoes"};
    for (const char* nome : telas) {
        SCOPED_TRACE(nome);
        fintaro::AbrirTela(nome, principal_, false);
        ASSERT_TRUE(until([&] { return aberto(nome) && win::GetActiveWindow() == aberto(nome)->hWnd(); }));
        vb::Form& tela = *aberto(nome);
        ASSERT_TRUE(t::wait_shown(tela.hWnd(), 30000));
        t::settle(300);
        const t::XWindowFacts x = t::x_window_facts(t::x_window_id(tela.hWnd()));
        win::RECT r{};
        win::GetWindowRect(tela.hWnd(), &r);
        EXPECT_EQ(x.top, r.top) << "the program and the X server place the window apart";
        EXPECT_GE(x.top, wa.top) << "the caption is above the work area";
        // The lowest row of controls (the buttons), in screen pixels as the server has them;
        // and, laid out for a shorter window, no two controls over each other (a pixel of
        // rounding aside, or one lying within the other). The labels and the hint panels are left
        // out of that: the design lets a label's box run under the field beside it, and a hint
        // panel sizes itself to its text.
        int fundo = 0;
        std::string quais;
        std::vector<vb::Control*> vistos;
        for (auto& c : tela.controls().items()) {
            if (c->Container() || !c->Visible() || (c->hWnd() && !win::IsWindowVisible(c->hWnd())) ||
                c->Name() == "Formulario" || c->Name().rfind("QJPic", 0) == 0)
                continue;
            if (c->Name().rfind("lbl", 0) != 0 && c->Name().rfind("Label", 0) != 0 && c->Name().rfind("PanelX", 0) != 0)
                vistos.push_back(c.get());
            const win::RECT b = c->bounds();
            if (b.bottom > fundo) fundo = b.bottom, quais = c->display_name();
        }
        ASSERT_GT(fundo, 0);
        auto dentro = [](const win::RECT& a, const win::RECT& b) {
            return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
        };
        for (std::size_t i = 0; i < vistos.size(); ++i)
            for (std::size_t j = i + 1; j < vistos.size(); ++j) {
                const win::RECT a = vistos[i]->bounds(), b = vistos[j]->bounds();
                const bool apart =
                    a.right <= b.left + 1 || b.right <= a.left + 1 || a.bottom <= b.top + 1 || b.bottom <= a.top + 1;
                EXPECT_TRUE(apart || dentro(a, b) || dentro(b, a))
                    << vistos[i]->display_name() << " lies over " << vistos[j]->display_name();
            }
        EXPECT_LE(x.top + fundo, wa.bottom) << quais << " is below the screen's work area (window at " << x.top
                                            << ", its lowest control ends " << fundo << " below)";
        EXPECT_LE(x.bottom, wa.bottom) << "the window runs off the bottom of the work area";
        fintaro::testing::fechar_sem_salvar(tela);
        ASSERT_TRUE(until([&] { return !aberto(nome); }));
    }
}

// On a 600-pixel screen the chart narrows beside the calendar: its averages line shows whole on
// the screen, below the month labels (it was cut at both ends), as the chart draws it where it
// is wide enough.
// A late bill of a series on the list, by the keyboard alone on a small screen: the menu key
// opens the list's menu on its row, Down and Enter choose "Pagar este vencimento...", and in its
// window the amount typed over the bill's and Enter pay it; the row leaves the open ones.
TEST_F(JanelaPrincipalXvfb, OnASmallScreenALateBillIsPaidFromTheListsMenuByTheKeyboard) {
    for (const char* sql :
         {"INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_CODCAT, C_HISTORICO, C_VALOR, C_INICIO, C_FIM, C_QUANTIDADE) "
          "VALUES (9, 1, 1, 'Condomínio', 640, '2013-03-01', 2, 1)",
          "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (5, 1, 1, 1)",
          "INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
          "(50, 5, '2013-03-01', 'Condomínio', 640, 0)",
          "INSERT INTO tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO, C_CODFIN) VALUES (9, 1, 5)"})
        fintaro::ConexaoDb->Execute(sql);
    principal_->USBtn_Click(4);
    pelisk::USFlexGrid& grade = *principal_->GridLancamentos();
    int linha = -1;
    for (int r = 0; r < grade.ListCount(); ++r)
        if (grade.CellData(r, 1) == 50) linha = r;
    ASSERT_GE(linha, 0);
    grade.Row(linha);
    win::SetFocus(grade.hWnd());
    t::settle(200);
    // The menu and the window run loops of their own: what the person types there comes from
    // a timer, once each is up.
    int passo = 0;
    bool janela_inteira = false;
    const win::UINT_PTR timer = win::SetTimer(win::HWND(), 0, 400, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
        if (passo == 0 && !t::menu_level_items(0).empty()) {
            passo = 1;
            t::screenshot_if_asked("principal_menu_do_vencimento.png");
            t::x_keys("Down Return");
        } else if (passo == 1) {
            vb::Form* f = aberto("FPagarVencimento");
            if (!f || win::GetActiveWindow() != f->hWnd()) return;
            passo = 2;
            win::RECT r{};
            win::GetWindowRect(f->hWnd(), &r);
            janela_inteira = r.left >= 0 && r.top >= 0 && r.right <= win::GetSystemMetrics(win::SM_CXSCREEN) &&
                             r.bottom <= win::GetSystemMetrics(win::SM_CYSCREEN);
            t::x_keys("Tab ctrl+a 6 5 2 comma 1 0");
            t::screenshot_if_asked("principal_pagar_vencimento.png");
            t::x_keys("Return");
        }
    });
    t::x_keys("Menu");
    const bool pago = until([] {
        auto rs = fintaro::ConexaoDb->Execute("SELECT C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 50");
        return rs->Fields(std::size_t{0}).Value().to_int32() == 1;
    });
    win::KillTimer(win::HWND(), timer);
    ASSERT_TRUE(pago) << "step " << passo;
    EXPECT_TRUE(janela_inteira);
    auto rs = fintaro::ConexaoDb->Execute(
        "SELECT CONCAT_WS('|', C_DATA, C_VALOR) FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 50");
    EXPECT_EQ(rs->Fields(std::size_t{0}).Value().to_string(), "2013-03-05|652.10");
    EXPECT_TRUE(until([&] {
        for (int r = 0; r < grade.ListCount(); ++r)
            if (grade.CellData(r, 1) == 50) return false;
        return true;
    }));
}

TEST_F(JanelaPrincipalXvfb, OnASmallScreenTheChartShowsItsAveragesLineWhole) {
    // A paid income whose monthly average takes long to write.
    fintaro::ConexaoDb->Execute(
        "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
        "(2, 0, 1, 1, 1, 0)");
    fintaro::ConexaoDb->Execute(
        "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (2, '2013-02-10', 148148.04, 1)");
    principal_->MontarGrafico();
    auto& grafico = static_cast<chart::ChartControl&>(principal_->controls().Item("RMChartX1"));
    const chart::Chart& c = grafico.data();
    ASSERT_EQ(c.footer, "Média de receitas: 12.345,67 - Média de despesas: 0,00");
    win::RECT r{};
    win::GetWindowRect(grafico.hWnd(), &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    ASSERT_LT(w, 300) << "the chart is as wide as its design: not a small screen";
    // Under the month labels only the averages line is drawn: its ink there, counted on a
    // chart of this height wide enough for the line, is what the screen must show.
    auto ink = [&](auto&& pixel, int width, int from, int* first, int* last) {
        int n = 0;
        for (int y = from; y < h; ++y)
            for (int x = 0; x < width; ++x)
                if (pixel(x, y) != pixel(1, 1)) {
                    ++n;
                    *first = std::min(*first, x);
                    *last = std::max(*last, x);
                }
        return n;
    };
    // Each of its lines, drawn alone on a chart wide enough for it, has the ink the screen
    // must show; broken between the two averages, no line begins or ends with the dash.
    const chart::Layout l = grafico.CurrentLayout();
    ASSERT_EQ(l.footer_lines.size(), 2u);
    EXPECT_EQ(l.footer_lines[0], "Média de receitas: 12.345,67");
    EXPECT_EQ(l.footer_lines[1], "Média de despesas: 0,00");
    int esperado = 0;
    for (const std::string& linha : l.footer_lines) {
        chart::Chart so = c;
        so.footer = linha;
        win::testing::Canvas inteiro(1200, h);
        chart::draw(inteiro.dc, {0, 0, 1200, h}, so);
        const chart::Layout largo = chart::lay_out(inteiro.dc, {0, 0, 1200, h}, so);
        int a = 1200, b = -1;
        esperado += ink([&](int x, int y) { return inteiro.px(x, y) & 0xFFFFFFu; }, 1200,
                        largo.label_rect(largo.label_rows - 1).bottom, &a, &b);
    }
    ASSERT_GT(esperado, 0);
    const int abaixo = l.label_rect(l.label_rows - 1).bottom;
    // Every month has its label under its bars, December too.
    for (std::size_t p = 0; p < 12; ++p) {
        const win::RECT rr = l.label_rect(p);
        EXPECT_GE(rr.top, l.plot.bottom);
        EXPECT_LE(rr.bottom, l.footer.top);
    }
    int primeira = w, ultima = -1, visto = 0;
    t::pump_until(
        [&] {
            const std::vector<std::uint32_t> tela = t::screen_pixels(r.left, r.top, w, h);
            primeira = w, ultima = -1;
            visto = ink([&](int x, int y) { return tela[static_cast<std::size_t>(y) * w + x] & 0xFFFFFFu; }, w,
                        abaixo, &primeira, &ultima);
            return visto == esperado;
        },
        5000);
    EXPECT_EQ(visto, esperado) << "the averages line is cut or runs into the labels";
    t::screenshot_if_asked("principal_grafico.png");
    EXPECT_GT(primeira, 0) << "the averages line reaches the chart's left edge";
    EXPECT_LT(ultima, w - 1) << "the averages line reaches the chart's right edge";
    EXPECT_GE(l.footer.top, abaixo);
}

}  // namespace

namespace {

// On a small screen under a window manager, an entry form holding a value not yet saved: the
// desktop minimises the form and brings it back (a task bar's pick), then the main window's "–"
// minimises the main window with its form and Alt+Tab brings them back - twenty times over.
// Each time both windows show again as the program composed them, the form above the main
// window, the value still in its field (the main window came back black now and then, the form
// left off the screen: the program had taken the desktop's word that the main window was back
// for old news, read while the window manager still had it iconic).
// Pumps until the X server shows the window `baixo` as the program composed it wherever the
// window `cima` above it leaves it uncovered; false when `ms` milliseconds passed first.
bool descoberto_mostrado(win::HWND baixo, win::HWND cima, int ms = 20000) {
    return t::pump_until(
        [&] {
            win::RECT b{}, c{};
            win::GetWindowRect(baixo, &b);
            win::GetWindowRect(cima, &c);
            int w = 0, h = 0;
            const std::vector<std::uint32_t> frame = t::composed_frame(baixo, &w, &h);
            if (frame.empty() || b.left < 0 || b.top < 0) return false;
            const std::vector<std::uint32_t> tela = t::screen_pixels(b.left, b.top, w, h);
            if (tela.size() != frame.size()) return false;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool coberto = b.left + x >= c.left && b.left + x < c.right && b.top + y >= c.top && b.top + y < c.bottom;
                    const std::size_t i = static_cast<std::size_t>(y) * w + x;
                    if (!coberto && (tela[i] & 0xFFFFFF) != (frame[i] & 0xFFFFFF)) return false;
                }
            return true;
        },
        ms);
}

TEST_F(JanelaPrincipalXvfb, OnASmallScreenAWindowMinimisedWithItsFormComesBackWholeEveryTime) {
    if (!managed_) GTEST_SKIP() << "minimising a form and Alt+Tab are a window manager's roads";
    const win::POINT caixa = caixa_de_minimizar();
    ASSERT_GT(caixa.x, 0) << "no minimise box on the title";
    fintaro::AbrirTela("FLanDespesasS", principal_, false);
    ASSERT_TRUE(until([] { return aberto("FLanDespesasS"); }));
    vb::Form& tela = *aberto("FLanDespesasS");
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == tela.hWnd(); }));
    ASSERT_TRUE(t::wait_shown(tela.hWnd(), 30000));
    auto& texto = static_cast<pelisk::USTextBoxBase&>(tela.controls().Item("txtValor"));
    clicar_no_campo(texto);
    t::x_keys("End shift+Home BackSpace 1 2 3");
    ASSERT_TRUE(until([&] { return texto.Text() == "123"; })) << texto.Text();
    const std::string form_id = std::to_string(t::x_window_id(tela.hWnd()));
    for (int volta = 1; volta <= 20; ++volta) {
        SCOPED_TRACE("round " + std::to_string(volta));
        t::sync_input();
        t::xdo("windowminimize " + form_id);
        ASSERT_TRUE(until([&] { return win::IsIconic(tela.hWnd()); })) << "the form never went";
        t::xdo("windowactivate " + form_id);
        ASSERT_TRUE(until([&] { return !win::IsIconic(tela.hWnd()) && win::GetActiveWindow() == tela.hWnd(); }))
            << "the form never came back: minimised " << win::IsIconic(tela.hWnd()) << ", on screen "
            << t::x_window_facts(t::x_window_id(tela.hWnd())).viewable << ", active " << (win::GetActiveWindow() == tela.hWnd());
        ASSERT_TRUE(t::wait_shown(tela.hWnd(), 20000)) << "the form is not shown as composed";
        t::sync_input();
        t::x_click_at(caixa);
        ASSERT_TRUE(until([&] {
            return principal_->WindowState() == 1 && !t::x_window_facts(t::x_window_id(principal_->hWnd())).viewable &&
                   !t::x_window_facts(t::x_window_id(tela.hWnd())).viewable;
        })) << "the main window and its form never went";
        t::x_keys("alt+Tab");
        // Back, and the keyboard with the form in front (the main window the switch picked
        // passes it on), in the field it was left in.
        ASSERT_TRUE(until([&] {
            return principal_->WindowState() == 0 && !win::IsIconic(tela.hWnd()) && win::GetActiveWindow() == tela.hWnd();
        })) << "Alt+Tab never brought the main window back with its form active: main window state "
            << principal_->WindowState() << ", on screen " << t::x_window_facts(t::x_window_id(principal_->hWnd())).viewable
            << "; form minimised " << win::IsIconic(tela.hWnd()) << ", on screen "
            << t::x_window_facts(t::x_window_id(tela.hWnd())).viewable << "; active "
            << (win::GetActiveWindow() == principal_->hWnd() ? "the main window"
                : win::GetActiveWindow() == tela.hWnd() ? "the form" : "another window");
        EXPECT_TRUE(descoberto_mostrado(principal_->hWnd(), tela.hWnd())) << "the main window is not shown as composed";
        ASSERT_TRUE(t::wait_shown(tela.hWnd(), 20000)) << "the form is not shown above it as composed";
        ASSERT_EQ(texto.Text(), "123");
        t::x_keys("End 4");
        ASSERT_TRUE(until([&] { return texto.Text() == "1234"; })) << "typed after Alt+Tab, Valor reads \"" << texto.Text() << "\"";
        t::x_keys("BackSpace");
        ASSERT_TRUE(until([&] { return texto.Text() == "123"; })) << texto.Text();
    }
    // The field takes typing on where the value was left.
    clicar_no_campo(texto);
    t::x_keys("End 4");
    EXPECT_TRUE(until([&] { return texto.Text() == "1234"; })) << "Valor reads \"" << texto.Text() << "\"";
    fintaro::testing::fechar_sem_salvar(tela);
}

}  // namespace
