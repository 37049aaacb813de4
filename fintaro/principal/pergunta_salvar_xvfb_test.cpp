// The question about unsaved input on the X server, answered on the real box as a person
// answers it: "1.234,56" typed over the amount of an entry opened from the main window into
// "Lançamento simples", the form closed by Alt+F4, by Esc, by its Sair or by the main window's
// end; "Deseja salvar as alterações?" answered by the box's letters, by Enter on its first
// button or by a click on a button. Sim stores the amount once, Não stores nothing and closes,
// Cancelar keeps the form with the typing. A box that is not answered within its time is closed
// and the case fails (it never hangs). Without a window manager and under openbox, at 1024x600.
// PELISK_KEEP_SCREENSHOTS keeps the screens of each case for a person to look at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "fintaro/principal/telas.h"
#include "fintaro/registers/cadastro_alteracoes.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/user/session_end.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace {

namespace t = win::testing;
using fintaro::testing::aberto;

// How the form is closed.
enum class Caminho { AltF4, Esc, Sair, FimDaJanelaPrincipal };
// How the question is answered on the box.
enum class Resposta { TeclaSim, TeclaNao, TeclaCancelar, EnterNoPrimeiro, CliqueSim, CliqueNao, CliqueCancelar };

struct Caso {
    Caminho caminho;
    Resposta resposta;
};

const char* nome(Caminho c) {
    switch (c) {
    case Caminho::AltF4: return "AltF4";
    case Caminho::Esc: return "Esc";
    case Caminho::Sair: return "Sair";
    case Caminho::FimDaJanelaPrincipal: return "FimDaJanelaPrincipal";
    }
    return "?";
}
const char* nome(Resposta r) {
    switch (r) {
    case Resposta::TeclaSim: return "TeclaS";
    case Resposta::TeclaNao: return "TeclaN";
    case Resposta::TeclaCancelar: return "TeclaC";
    case Resposta::EnterNoPrimeiro: return "Enter";
    case Resposta::CliqueSim: return "CliqueSim";
    case Resposta::CliqueNao: return "CliqueNao";
    case Resposta::CliqueCancelar: return "CliqueCancelar";
    }
    return "?";
}
// The box's answer each way gives.
int resposta_da_caixa(Resposta r) {
    switch (r) {
    case Resposta::TeclaSim:
    case Resposta::EnterNoPrimeiro:
    case Resposta::CliqueSim: return vb::vbYes;
    case Resposta::TeclaNao:
    case Resposta::CliqueNao: return vb::vbNo;
    default: return vb::vbCancel;
    }
}

// The main window with its entry 1 (900,00), the program's own boxes shown for real.
class PerguntaNaTela : public fintaro::testing::JanelaXvfbTeste {
protected:
    void SetUp() override {
        abrir_principal("fintaro_pergunta_salvar_xvfb");
        if (IsSkipped() || HasFatalFailure()) return;
        telas_ = std::make_unique<t::ScreenshotFolder>("fintaro_pergunta_salvar");
        vb::set_msgbox_hook({});
        pelisk::frmMsg::set_shown_hook([this](pelisk::frmMsg& caixa) { caixa_mostrada(caixa); });
    }
    void TearDown() override {
        pelisk::frmMsg::set_shown_hook({});
        for (win::UINT_PTR id : relogios_) win::KillTimer(win::HWND{}, id);
        if (!IsSkipped() && principal_ && fintaro::TPrincipal::Instancia())
            fintaro::testing::sem_salvar([] { fintaro::FecharFormularios(nullptr, false); });
        telas_.reset();
        JanelaXvfbTeste::TearDown();
    }

    // Each box of the program as it comes up: the question is answered the case's way a moment
    // later (once painted and photographed); any box still up after its time is closed (answer
    // 0, which keeps the form) and the case fails, so a key that never reaches the box ends the
    // case instead of the run.
    void caixa_mostrada(pelisk::frmMsg& caixa) {
        caixas_.push_back(caixa.prompt());
        const win::HWND h = caixa.hWnd();
        const bool pergunta = caixa.prompt() == fintaro::PerguntaSalvarAlteracoes;
        if (pergunta) {
            pergunta_ = &caixa;
            pergunta_h_ = h;
            um_tempo(400, [this, h] {
                if (win::IsWindow(h)) com_a_pergunta(h);
            });
        }
        um_tempo(pergunta ? prazo_ms_ : 3000, [this, h, pergunta] {
            if (!win::IsWindow(h) || !win::IsWindowVisible(h)) return;
            telas_->shot("caixa_sem_resposta.png");
            if (pergunta) ADD_FAILURE() << "the question was still up after its answer";
            else ADD_FAILURE() << "an unexpected box: " << caixas_.back();
            win::PostMessage(h, win::WM_CLOSE, 0, 0);
        });
    }
    // What the case does with the question once it is on the screen (from the box's own loop).
    virtual void com_a_pergunta(win::HWND caixa) = 0;
    // The question answered the way `r` says.
    void responder(win::HWND caixa, Resposta r) {
        t::sync_input();
        switch (r) {
        case Resposta::TeclaSim: t::xdo("key s"); break;
        case Resposta::TeclaNao: t::xdo("key n"); break;
        case Resposta::TeclaCancelar: t::xdo("key c"); break;
        case Resposta::EnterNoPrimeiro: t::xdo("key Return"); break;
        default: {
            if (!pergunta_ || !win::IsWindow(caixa)) return;
            const int i = pergunta_->button_for_answer(resposta_da_caixa(r));
            ASSERT_GE(i, 0);
            pelisk::USButton& b = pergunta_->button(i);
            win::RECT rb{};
            win::GetClientRect(b.hWnd(), &rb);
            t::x_click(b.hWnd(), (rb.right - rb.left) / 2, (rb.bottom - rb.top) / 2);
            break;
        }
        }
    }
    // `feito` once, `ms` milliseconds from now, from whatever loop then runs (the box's own).
    void um_tempo(int ms, std::function<void()> feito) {
        auto f = std::make_shared<std::function<void()>>(std::move(feito));
        relogios_.push_back(win::SetTimer(win::HWND{}, 0, static_cast<win::UINT>(ms),
                                          [f](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
                                              win::KillTimer(win::HWND{}, id);
                                              (*f)();
                                          }));
    }
    // The books read on a connection of the test's own (the main window's end closes the
    // program's).
    std::vector<std::string> valores() {
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(ado::testing::PrivateServer::shared().connection_string("fintaro_pergunta_salvar_xvfb"));
        std::vector<std::string> v;
        for (auto rs = c->Execute("SELECT CAST(C_CODFIN AS CHAR), CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp ORDER BY C_CODFIN"); !rs->EOF_();
             rs->MoveNext())
            v.push_back(rs->Fields(std::size_t{0}).Value().to_string() + ":" + rs->Fields(std::size_t{1}).Value().to_string());
        c->Close();
        return v;
    }

    // Entry 1 opened from the main window's list into "Lançamento simples" as its double-click
    // opens it, and "1.234,56" typed over its amount; `nome` names the screenshot.
    vb::Form& abrir_e_digitar(const std::string& nome) {
        if (!fintaro::telas().CarregarLancamento) throw std::runtime_error("no entry opening");
        fintaro::telas().CarregarLancamento("FLanDespesasS", 1, principal_);
        if (!until([] { return aberto("FLanDespesasS"); })) throw std::runtime_error("the form never opened");
        vb::Form& tela = *aberto("FLanDespesasS");
        EXPECT_TRUE(until([&] { return win::GetActiveWindow() == tela.hWnd(); }));
        EXPECT_TRUE(t::wait_shown(tela.hWnd(), 30000));
        auto& valor = dynamic_cast<pelisk::USTextBoxEx&>(tela.controls().Item("txtValor"));
        EXPECT_EQ(valor.Text(), "900,00");
        clicar_no_campo(valor);
        EXPECT_TRUE(until([&] { return win::GetFocus() == valor.hWnd(); }));
        t::xdo("key ctrl+a");
        t::xdo("type --delay 40 '1.234,56'");
        EXPECT_TRUE(until([&] { return valor.Text() == "1.234,56"; })) << valor.Text();
        telas_->shot(nome + "_digitado.png");
        return tela;
    }

    int prazo_ms_ = 15000;  // how long the question may stay up
    std::unique_ptr<t::ScreenshotFolder> telas_;
    std::vector<std::string> caixas_;
    pelisk::frmMsg* pergunta_ = nullptr;  // while pergunta_h_ is a window
    win::HWND pergunta_h_{};
    std::vector<win::UINT_PTR> relogios_;
};

class PerguntaSalvarXvfb : public PerguntaNaTela, public ::testing::WithParamInterface<Caso> {
protected:
    void com_a_pergunta(win::HWND caixa) override {
        telas_->shot(std::string(nome(GetParam().caminho)) + "_" + nome(GetParam().resposta) + "_pergunta.png");
        responder(caixa, GetParam().resposta);
    }
};

TEST_P(PerguntaSalvarXvfb, OValorDigitadoEAPerguntaRespondidaNaCaixa) {
    const Caso caso = GetParam();
    vb::Form& tela = abrir_e_digitar(nome(caso.caminho));
    com::Ref<vb::Form> manter(&tela);
    ASSERT_FALSE(HasFailure());
    auto& valor = dynamic_cast<pelisk::USTextBoxEx&>(tela.controls().Item("txtValor"));

    t::sync_input();
    switch (caso.caminho) {
    case Caminho::AltF4: t::xdo("key alt+F4"); break;
    case Caminho::Esc:
        // Esc goes back a field at a time; on the first one it leaves the form as Sair does.
        for (int i = 0; i < 12 && caixas_.empty(); ++i) {
            t::sync_input();
            t::xdo("key Escape");
            until([&] { return !caixas_.empty() || win::GetFocus() != valor.hWnd(); });
            t::settle(150);
        }
        break;
    case Caminho::Sair: {
        vb::Control& sair = tela.controls().Item("USBtn", 4);
        win::RECT r{};
        win::GetClientRect(sair.hWnd(), &r);
        t::x_click(sair.hWnd(), (r.right - r.left) / 2, (r.bottom - r.top) / 2);
        break;
    }
    case Caminho::FimDaJanelaPrincipal:
        // What the main window's close box sends.
        win::PostMessage(principal_->hWnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
        break;
    }
    ASSERT_TRUE(until([&] { return !caixas_.empty(); })) << "no question came up";
    const int resposta = resposta_da_caixa(caso.resposta);
    ASSERT_TRUE(until([&] {
        return resposta == vb::vbCancel ? pergunta_h_ && !win::IsWindow(pergunta_h_) : !tela.loaded();
    })) << "the question or the form is still up";
    t::settle(300);
    telas_->shot(std::string(nome(caso.caminho)) + "_" + nome(caso.resposta) + "_depois.png");
    ASSERT_EQ(caixas_, std::vector<std::string>{fintaro::PerguntaSalvarAlteracoes});

    const bool fim = caso.caminho == Caminho::FimDaJanelaPrincipal;
    if (resposta == vb::vbCancel) {
        EXPECT_TRUE(tela.loaded());
        EXPECT_EQ(valor.Text(), "1.234,56");
        EXPECT_TRUE(until([&] { return win::GetActiveWindow() == tela.hWnd(); })) << "the form lost the keyboard";
        // Still there to be typed into.
        t::sync_input();
        clicar_no_campo(valor);
        t::xdo("key End");
        t::xdo("type --delay 40 '7'");
        // (The amount shows without its thousands' dots while it is edited again.)
        auto sem_pontos = [&] {
            std::string v = valor.Text();
            std::erase(v, '.');
            return v;
        };
        EXPECT_TRUE(until([&] { return sem_pontos() == "1234,567"; })) << valor.Text();
        if (fim) EXPECT_TRUE(fintaro::TPrincipal::Instancia()) << "Cancelar stops the end";
        EXPECT_EQ(valores(), std::vector<std::string>{"1:900.00"});
        return;
    }
    EXPECT_FALSE(tela.loaded());
    if (fim) EXPECT_TRUE(until([] { return !fintaro::TPrincipal::Instancia(); })) << "the main window did not end";
    EXPECT_EQ(valores(), std::vector<std::string>{resposta == vb::vbYes ? "1:1234.56" : "1:900.00"});
}

std::vector<Caso> casos() {
    std::vector<Caso> v;
    for (Caminho c : {Caminho::AltF4, Caminho::Esc, Caminho::Sair, Caminho::FimDaJanelaPrincipal})
        for (Resposta r : {Resposta::TeclaSim, Resposta::TeclaNao, Resposta::TeclaCancelar}) v.push_back({c, r});
    v.push_back({Caminho::Sair, Resposta::EnterNoPrimeiro});
    v.push_back({Caminho::AltF4, Resposta::CliqueSim});
    v.push_back({Caminho::Esc, Resposta::CliqueNao});
    v.push_back({Caminho::FimDaJanelaPrincipal, Resposta::CliqueCancelar});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Caminhos, PerguntaSalvarXvfb, ::testing::ValuesIn(casos()),
                         [](const ::testing::TestParamInfo<Caso>& i) {
                             return std::string(nome(i.param.caminho)) + "_" + nome(i.param.resposta);
                         });


// A person busy elsewhere while the question is up: a click on the main window beside it, the
// main window minimised and restored, Alt+Tab. The box stays in sight over the form, comes back
// with the window, and its letters still answer it.
class PerguntaSalvarXvfbMaos : public PerguntaNaTela {
protected:
    void SetUp() override {
        PerguntaNaTela::SetUp();
        prazo_ms_ = 90000;
    }
    void com_a_pergunta(win::HWND caixa) override { passos_(caixa); }
    // The box on the screen as the program drew it, and the one with the keyboard.
    void na_frente(win::HWND caixa, const std::string& passo) {
        EXPECT_TRUE(until([&] { return win::IsWindowVisible(caixa) && !win::IsIconic(principal_->hWnd()); }))
            << passo << ": the box is not shown";
        EXPECT_EQ(t::screen_differs_from_frame(caixa, 15000), 0) << passo << ": the box is not in sight";
        EXPECT_TRUE(until([&] { return win::GetActiveWindow() == caixa; })) << passo << ": the box lost the keyboard";
        // A button of the box has the keyboard, so Enter and Space answer it too.
        EXPECT_TRUE(until([&] {
            for (int i = 0; i < 3; ++i)
                if (pergunta_->button(i).hWnd() == win::GetFocus()) return true;
            return false;
        })) << passo << ": no button of the box has the keyboard";
        telas_->shot(passo + ".png");
    }
    std::function<void(win::HWND)> passos_;
};

TEST_F(PerguntaSalvarXvfbMaos, APerguntaFicaNaFrenteEAtendeAoTecladoDepoisDeOutrasJanelas) {
    vb::Form& tela = abrir_e_digitar("maos");
    com::Ref<vb::Form> manter(&tela);
    ASSERT_FALSE(HasFailure());
    auto& valor = dynamic_cast<pelisk::USTextBoxEx&>(tela.controls().Item("txtValor"));
    const win::HWND janela = principal_->hWnd();
    const bool gerenciado = managed_;
    int perguntas = 0;
    passos_ = [&](win::HWND caixa) {
        ++perguntas;
        if (perguntas == 2) {
            responder(caixa, Resposta::TeclaNao);
            return;
        }
        na_frente(caixa, "maos_pergunta");
        // A click on the main window beside the form (its calendar), then on the box again.
        win::RECT p{};
        win::GetWindowRect(janela, &p);
        t::x_click_at({p.right - 100, p.top + 420});
        t::settle(400);
        na_frente(caixa, "maos_clique_ao_lado");
        t::x_click_window(caixa, 60, 10);
        na_frente(caixa, "maos_clique_na_caixa");
        // The main window minimised and restored (the desktop's way where one runs).
        if (gerenciado) t::xdo("windowminimize --sync " + std::to_string(t::x_window_id(janela)));
        else win::ShowWindow(janela, win::SW_MINIMIZE);
        EXPECT_TRUE(until([&] { return win::IsIconic(janela) != 0; })) << "the main window did not minimise";
        t::settle(300);
        telas_->shot("maos_minimizada.png");
        if (gerenciado) {
            t::sync_input();
            t::xdo("key alt+Tab");
        } else {
            win::ShowWindow(janela, win::SW_RESTORE);
        }
        na_frente(caixa, "maos_restaurada");
        // Alt+Tab over the program's windows.
        t::sync_input();
        t::xdo("key alt+Tab");
        t::settle(400);
        na_frente(caixa, "maos_alt_tab");
        responder(caixa, Resposta::TeclaCancelar);
    };
    t::sync_input();
    t::xdo("key alt+F4");
    ASSERT_TRUE(until([&] { return perguntas == 1 && pergunta_h_ && !win::IsWindow(pergunta_h_); }))
        << "the question was not answered";
    EXPECT_TRUE(tela.loaded());
    EXPECT_EQ(valor.Text(), "1.234,56");
    EXPECT_TRUE(until([&] { return win::GetActiveWindow() == tela.hWnd(); })) << "the form lost the keyboard";
    EXPECT_EQ(valores(), std::vector<std::string>{"1:900.00"});
    // Asked again, Não lets it go.
    t::sync_input();
    t::xdo("key alt+F4");
    EXPECT_TRUE(until([&] { return !tela.loaded(); })) << "the form stayed";
    EXPECT_EQ(perguntas, 2);
    EXPECT_EQ(valores(), std::vector<std::string>{"1:900.00"});
}

// The session ends (SIGTERM) while the question is up: the box goes without an answer, the
// form is then let go as the session's end lets every form go, nothing stored, and the program
// ends on that one signal, with no second box.
TEST_F(PerguntaSalvarXvfbMaos, UmSigtermComAPerguntaNaTelaNaoDeixaNadaPelaMetade) {
    win::watch_session_end();
    struct Esquecer {
        ~Esquecer() { win::testing::reset_session_end(); }
    } esquecer;
    vb::Form& tela = abrir_e_digitar("sigterm");
    com::Ref<vb::Form> manter(&tela);
    ASSERT_FALSE(HasFailure());
    passos_ = [&](win::HWND) {
        telas_->shot("sigterm_pergunta.png");
        ::kill(::getpid(), SIGTERM);
    };
    vb::Control& sair = tela.controls().Item("USBtn", 4);
    win::RECT r{};
    win::GetClientRect(sair.hWnd(), &r);
    t::x_click(sair.hWnd(), (r.right - r.left) / 2, (r.bottom - r.top) / 2);
    ASSERT_TRUE(until([&] { return !caixas_.empty(); })) << "no question came up";
    EXPECT_TRUE(until([&] { return !tela.loaded() && !fintaro::TPrincipal::Instancia(); })) << "the program did not end";
    t::settle(300);
    EXPECT_EQ(caixas_, std::vector<std::string>{fintaro::PerguntaSalvarAlteracoes});
    EXPECT_EQ(valores(), std::vector<std::string>{"1:900.00"});
}

}  // namespace
