#pragma once
// What the main window's X server tests share: the program's controls and screens set up as the
// program sets them up, books of the test's own holding the rows given, 5 March 2013 as today
// and "Ana" logged in; the main window shown and the program's own ways about it. What any X
// server test does (the sdl display, the window manager, xdotool, the screen's pixels) is in
// platform/user/xvfb_testing.h.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fintaro/maintenance/comum.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/telas.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/ribbon/USRibbon.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/display/display.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/x_client_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {

// Runs `fechar` (a form's unload, a click on its close box) with the question about unsaved
// input answered "Não": what these tests typed is not theirs to keep. Other boxes get the hook
// set before, or their default answer.
inline void sem_salvar(const std::function<void()>& fechar) {
    const vb::MsgBoxHook antes = vb::msgbox_hook();
    vb::set_msgbox_hook([antes](const vb::MsgBoxRequest& r) {
        if (r.prompt.find("Deseja salvar as alterações?") != std::string::npos) return vb::vbNo;
        if (antes) return antes(r);
        const int conjunto = r.buttons & 7;
        return conjunto == vb::vbYesNo || conjunto == vb::vbYesNoCancel ? vb::vbNo : vb::vbOK;
    });
    fechar();
    vb::set_msgbox_hook(antes);
}
inline void fechar_sem_salvar(vb::Form& tela) {
    sem_salvar([&] { tela.Unload(); });
}

// The loaded form named `nome`, or null.
inline vb::Form* aberto(const std::string& nome) {
    for (vb::Form* f : vb::Forms())
        if (f->loaded() && f->Name() == nome) return f;
    return nullptr;
}

class PrincipalXvfbTeste : public ProgramaTest {
protected:
    // Call first in SetUp, then return at once when the test skipped (no X server reachable):
    // the books `base` with the rows `linhas` (INSERT statements), today at `hora` (a part of
    // a day) of 5 March 2013.
    void preparar(const std::string& base, const std::vector<std::string>& linhas, double hora = 0.0) {
        if (!win::testing::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        ProgramaTest::SetUp();
        RegistrarControles();
        InstalarManutencao();
        InstalarPrincipal();
        abrir_base(base);
        escrever_config(base);
        hoje_ = vb::DateSerial(2013, 3, 5);
        hoje_.serial += hora;
        vb::set_clock_for_testing(&hoje_);
        for (const std::string& sql : linhas) ConexaoDb->Execute(sql);
        NomeUsuario = "Ana";
    }
    void TearDown() override {
        vb::set_clock_for_testing(nullptr);
        ProgramaTest::TearDown();
    }

    vb::Date hoje_;
};


// The main window shown on the X server as the program shows it, active, and the user's hands
// on it (xdotool): what the desktop tests of the main window and its forms share.
class JanelaXvfbTeste : public PrincipalXvfbTeste {
protected:
    // Call from SetUp: the books `base` with an account, a contact, a category and an open
    // instalment of 900 on 10 March, today at `hora` of 5 March 2013, and the main window shown.
    void abrir_principal(const std::string& base, double hora = 0.5) {
        preparar(base,
                 {"INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco do Brasil', 0)",
                  "INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Imobiliária', 2)",
                  "INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel')",
                  "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
                  "(1, 1, 1, 1, 1, 0)",
                  "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (1, '2013-03-10', 900, 0)"},
                 hora);
        if (IsSkipped()) return;
        antes_de_mostrar();
        ASSERT_NO_FATAL_FAILURE(sdl_e_gerenciador());
        fintaro::TPrincipal::Mostrar();
        principal_ = fintaro::TPrincipal::Instancia();
        ASSERT_TRUE(principal_);
        ASSERT_TRUE(win::testing::wait_shown(principal_->hWnd(), 30000)) << "the main window never showed";
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == principal_->hWnd(); }));
    }
    // What a test sets up before the main window loads (its program folder, its clock).
    virtual void antes_de_mostrar() {}
    // The sdl display in place of the headless one, and the window manager the run started (if
    // any) up; managed_ says whether one runs.
    void sdl_e_gerenciador() {
        ASSERT_TRUE(win::testing::use_sdl_display()) << "SDL cannot open the display";
        managed_ = !win::testing::test_window_manager().empty();
        if (managed_) {
            ASSERT_TRUE(win::testing::wait_for_window_manager()) << win::testing::test_window_manager() << " never came up";
        }
    }
    void TearDown() override {
        win::testing::x_move_to({5, 5});
        PrincipalXvfbTeste::TearDown();
    }

    static bool until(const std::function<bool()>& done) { return win::testing::pump_until(done, 20000); }
    // A click in a field, 10 pixels from its left edge and halfway down, once everything sent
    // before was handled.
    static void clicar_no_campo(const vb::Control& campo) {
        win::RECT c{};
        win::GetWindowRect(campo.hWnd(), &c);
        win::testing::x_click_window(campo.hWnd(), 10, (c.bottom - c.top) / 2);
    }
    // Tab until `c` has the keyboard, at most once round the window.
    static bool tab_ate(const vb::Control& c) {
        for (int i = 0; i < 60 && win::GetFocus() != c.hWnd(); ++i) {
            win::testing::x_keys("Tab");
            win::testing::sync_input();
            win::testing::pump();
        }
        return win::GetFocus() == c.hWnd();
    }
    // By the keyboard alone from the main window: Tab to the ribbon, the arrows to "Contatos" and
    // Enter; the contacts register that opens, or null (the failure said).
    vb::Form* contatos_pelo_teclado() {
        auto& ribbon = static_cast<pelisk::USRibbon&>(principal_->controls().Item("Ribbon"));
        if (!tab_ate(ribbon)) {
            ADD_FAILURE() << "Tab never reached the ribbon";
            return nullptr;
        }
        win::testing::x_keys("Right Right Return");
        if (!until([] { return aberto("FCadContatos"); })) ADD_FAILURE() << "Enter opened no register";
        return aberto("FCadContatos");
    }
    // Opens the screen `nome` from the main window and waits for it active and on the screen.
    vb::Form& abrir_tela(const char* nome) {
        fintaro::AbrirTela(nome, principal_, false);
        EXPECT_TRUE(until([&] { return aberto(nome); })) << nome;
        vb::Form* tela = aberto(nome);
        if (!tela) throw std::runtime_error(std::string(nome) + " never opened");
        EXPECT_TRUE(until([&] { return win::GetActiveWindow() == tela->hWnd(); })) << nome;
        EXPECT_TRUE(win::testing::wait_shown(tela->hWnd(), 30000)) << nome;
        return *tela;
    }
    // Until killed (vigia_), each window of the program that comes up over `dono` (a message
    // box, a dialog) is handed, once on the screen, to `responder`, which answers it.
    void responder_caixas(win::HWND dono, std::function<void(win::HWND)> responder) {
        auto vista = std::make_shared<win::HWND>();
        vigia_ = win::SetTimer(win::HWND(), 0, 100, [dono, vista, responder](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
            const win::HWND ativa = win::GetActiveWindow();
            if (!ativa || ativa == dono || ativa == *vista || !win::testing::wait_shown(ativa, 20000)) return;
            *vista = ativa;
            win::testing::sync_input();
            responder(ativa);
        });
    }
    win::UINT_PTR vigia_ = 0;
    // A message box of the program over `dono`: `passos` runs while it is up, given the box,
    // which closes afterwards.
    static void com_caixa(win::HWND dono, const std::function<void(win::HWND)>& passos) {
        vb::set_msgbox_hook({});
        bool ran = false;
        win::SetTimer(win::HWND(), 0, 50, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
            win::KillTimer(win::HWND(), id);
            ran = true;
            win::HWND caixa{};
            ASSERT_TRUE(until([&] {
                caixa = win::GetActiveWindow();
                return caixa && caixa != dono;
            }));
            std::shared_ptr<void> fechar(nullptr, [caixa](void*) { win::PostMessage(caixa, win::WM_CLOSE, 0, 0); });
            passos(caixa);
        });
        fintaro::MsgBoxEx("<b>Atenção</b>: teste.", vb::vbExclamation);
        EXPECT_TRUE(ran);
    }
    // Where on the screen the main window's "–" is (found as the pointer finds it); x 0: none.
    win::POINT caixa_de_minimizar() { return botao_do_titulo(*principal_, 1); }
    // Where on the screen a button of a form's title bar is (1 "–", 3 the close box), found as
    // the pointer finds it; x 0: none.
    static win::POINT botao_do_titulo(vb::Form& tela, int botao) {
        auto& moldura = static_cast<pelisk::USForm&>(tela.controls().Item("Formulario"));
        win::RECT titulo{};
        win::GetWindowRect(moldura.title_bar()->hWnd(), &titulo);
        const int meio = (titulo.top + titulo.bottom) / 2;
        for (int px = titulo.right - 1; px > titulo.right - 160; --px) {
            win::testing::move_mouse(px, meio);
            win::testing::pump();
            if (moldura.button_under_mouse() == botao) return win::POINT{px - 4, meio};
        }
        return win::POINT{0, 0};
    }
    // The frame line along the top of a window's title bar, in the theme's active or inactive
    // colour, as the X server shows it; and a wait until it shows `cor`.
    static constexpr std::uint32_t legenda_ativa = 0x354A59, legenda_inativa = 0x798288;
    static std::uint32_t legenda(win::HWND h) {
        win::RECT r{};
        win::GetWindowRect(h, &r);
        auto px = win::testing::screen_pixels(r.left + 150, r.top, 1, 1);
        return px.empty() ? 0xFFFFFFFFu : px[0];
    }
    static bool legenda_mostra(win::HWND h, std::uint32_t cor) {
        return win::testing::pump_until([&] { return legenda(h) == cor; }, 20000);
    }
    // Only the window with the keyboard shows an active caption (the frame line along the top of
    // the title bar, in the theme's active or inactive colour): from the active main window, a
    // register opened from the ribbon by the keyboard, then a message box over the main window,
    // then another program (a window of its own at `outro_x`, `outro_y`, 300 x 100) has it.
    void legenda_ativa_so_com_o_teclado(int outro_x, int outro_y) {
        const win::HWND p = principal_->hWnd();
        EXPECT_TRUE(legenda_mostra(p, legenda_ativa)) << "the active main window: " << std::hex << legenda(p);

        vb::Form* registro = contatos_pelo_teclado();
        ASSERT_TRUE(registro);
        vb::Form& contatos = *registro;
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == contatos.hWnd(); }));
        EXPECT_TRUE(legenda_mostra(contatos.hWnd(), legenda_ativa)) << "register: " << std::hex << legenda(contatos.hWnd());
        EXPECT_TRUE(legenda_mostra(p, legenda_inativa)) << "main window under the register: " << std::hex << legenda(p);
        contatos.Unload();
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == p; }));
        EXPECT_TRUE(legenda_mostra(p, legenda_ativa)) << "the register closed: " << std::hex << legenda(p);

        com_caixa(p, [&](win::HWND caixa) {
            ASSERT_TRUE(win::testing::wait_shown(caixa, 30000));
            EXPECT_TRUE(legenda_mostra(p, legenda_inativa)) << "main window under a message box: " << std::hex << legenda(p);
        });
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == p; }));
        EXPECT_TRUE(legenda_mostra(p, legenda_ativa)) << "the message box answered: " << std::hex << legenda(p);

        win::testing::OtherXClient outro(outro_x, outro_y, 300, 100);
        ASSERT_NE(outro.id(), 0u);
        if (managed_) win::testing::x_click_at({outro_x + 150, outro_y + 50});
        else outro.take_keyboard();
        ASSERT_TRUE(until([] { return !win::GetActiveWindow(); }));
        EXPECT_TRUE(legenda_mostra(p, legenda_inativa)) << "another program has the keyboard: " << std::hex << legenda(p);
    }
    bool managed_ = false;
    fintaro::TPrincipal* principal_ = nullptr;
};


// A line of the main window (the due line, the budget's) inside the window's client area and
// over no other control shown: success, or what it lies over.
inline ::testing::AssertionResult LinhaAParte(vb::Form& janela, vb::Control& linha) {
    win::RECT cliente{};
    win::GetClientRect(janela.hWnd(), &cliente);
    const win::RECT a = linha.bounds();
    if (!(a.left >= 0 && a.top >= 0 && a.right <= cliente.right && a.bottom <= cliente.bottom))
        return ::testing::AssertionFailure() << linha.Name() << " runs out of the window";
    for (auto& c : janela.controls().items()) {
        if (c.get() == &linha || c->Container() || !c->Visible() || (c->hWnd() && !win::IsWindowVisible(c->hWnd())) ||
            c->Name() == "Formulario" || c->Name().rfind("QJPic", 0) == 0)
            continue;
        const win::RECT b = c->bounds();
        const bool apart = a.right <= b.left + 1 || b.right <= a.left + 1 || a.bottom <= b.top + 1 || b.bottom <= a.top + 1;
        if (!apart) return ::testing::AssertionFailure() << linha.Name() << " lies over " << c->display_name();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace fintaro::testing
