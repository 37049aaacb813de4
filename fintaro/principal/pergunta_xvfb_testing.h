#pragma once
// What the X-server tests of the question about unsaved input share: the program's own boxes
// shown for real over the main window, the question answered on the box as a person answers it
// (its letters, Enter on its first button, a click on a button), a box left unanswered closed
// after its time with the case failed (a case never hangs), and the books read back on a
// connection of the test's own. PELISK_KEEP_SCREENSHOTS keeps the screens of each case.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "fintaro/formularios/alteracoes.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {

// How the question is answered on the box.
enum class Resposta { TeclaSim, TeclaNao, TeclaCancelar, EnterNoPrimeiro, CliqueSim, CliqueNao, CliqueCancelar };

inline const char* nome(Resposta r) {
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
inline int resposta_da_caixa(Resposta r) {
    switch (r) {
    case Resposta::TeclaSim:
    case Resposta::EnterNoPrimeiro:
    case Resposta::CliqueSim: return vb::vbYes;
    case Resposta::TeclaNao:
    case Resposta::CliqueNao: return vb::vbNo;
    default: return vb::vbCancel;
    }
}

// The main window with its entry 1 (900,00) in the books `base_`, the program's own boxes shown
// for real.
class PerguntaNaTela : public JanelaXvfbTeste {
protected:
    // Call from SetUp; return at once when the test skipped.
    void abrir_com_caixas(const std::string& base, const std::string& fotos) {
        base_ = base;
        abrir_principal(base);
        if (IsSkipped() || HasFatalFailure()) return;
        telas_ = std::make_unique<win::testing::ScreenshotFolder>(fotos);
        vb::set_msgbox_hook({});
        pelisk::frmMsg::set_shown_hook([this](pelisk::frmMsg& caixa) { caixa_mostrada(caixa); });
    }
    void TearDown() override {
        pelisk::frmMsg::set_shown_hook({});
        for (win::UINT_PTR id : relogios_) win::KillTimer(win::HWND{}, id);
        if (!IsSkipped() && principal_ && fintaro::TPrincipal::Instancia())
            sem_salvar([] { fintaro::FecharFormularios(nullptr, false); });
        telas_.reset();
        JanelaXvfbTeste::TearDown();
    }

    // Each box of the program as it comes up: the question is handed to the case a moment later
    // (once painted and photographed); any box still up after its time is closed (answer 0,
    // which keeps the form) and the case fails, so a key that never reaches the box ends the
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
        namespace t = win::testing;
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
    // The rows of `consulta`, each row its fields joined by ":", read on a connection of the
    // test's own (the main window's end closes the program's).
    std::vector<std::string> linhas_da_base(const std::string& consulta) {
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(ado::testing::PrivateServer::shared().connection_string(base_));
        std::vector<std::string> v;
        for (auto rs = c->Execute(consulta); !rs->EOF_(); rs->MoveNext()) {
            std::string linha;
            for (std::size_t i = 0; i < rs->FieldCount(); ++i)
                linha += (i ? ":" : "") + rs->Fields(i).Value().to_string();
            v.push_back(linha);
        }
        c->Close();
        return v;
    }
    // The box on the screen as the program drew it, with the keyboard on one of its buttons (so
    // Enter and Space answer it too); `passo` names the failure and the screenshot.
    void na_frente(win::HWND caixa, const std::string& passo) {
        namespace t = win::testing;
        EXPECT_TRUE(until([&] { return win::IsWindowVisible(caixa) && !win::IsIconic(principal_->hWnd()); }))
            << passo << ": the box is not shown";
        EXPECT_EQ(t::screen_differs_from_frame(caixa, 15000), 0) << passo << ": the box is not in sight";
        EXPECT_TRUE(until([&] { return win::GetActiveWindow() == caixa; })) << passo << ": the box lost the keyboard";
        EXPECT_TRUE(until([&] {
            for (int i = 0; i < 3; ++i)
                if (pergunta_->button(i).hWnd() == win::GetFocus()) return true;
            return false;
        })) << passo << ": no button of the box has the keyboard";
        telas_->shot(passo + ".png");
    }
    // Click beside the box (on the main window, `ao_lado` from its top right), on the box, the
    // main window minimised and restored (the desktop's way where one runs), Alt+Tab: after each
    // the box is in sight with the keyboard. `prefixo` names the screenshots.
    void maos_ocupadas(win::HWND caixa, win::POINT ao_lado, const std::string& prefixo) {
        namespace t = win::testing;
        const win::HWND janela = principal_->hWnd();
        na_frente(caixa, prefixo + "_pergunta");
        win::RECT p{};
        win::GetWindowRect(janela, &p);
        t::x_click_at({p.right - ao_lado.x, p.top + ao_lado.y});
        t::settle(400);
        na_frente(caixa, prefixo + "_clique_ao_lado");
        t::x_click_window(caixa, 60, 10);
        na_frente(caixa, prefixo + "_clique_na_caixa");
        if (managed_) t::xdo("windowminimize --sync " + std::to_string(t::x_window_id(janela)));
        else win::ShowWindow(janela, win::SW_MINIMIZE);
        EXPECT_TRUE(until([&] { return win::IsIconic(janela) != 0; })) << "the main window did not minimise";
        t::settle(300);
        telas_->shot(prefixo + "_minimizada.png");
        if (managed_) {
            t::sync_input();
            t::xdo("key alt+Tab");
        } else {
            win::ShowWindow(janela, win::SW_RESTORE);
        }
        na_frente(caixa, prefixo + "_restaurada");
        t::sync_input();
        t::xdo("key alt+Tab");
        t::settle(400);
        na_frente(caixa, prefixo + "_alt_tab");
    }

    // Once the form was left: the question came up and was answered `r`'s way, and then the
    // form went (Sim, Não) or the box did (Cancelar); `foto` names the screen after, kept as
    // `<foto>_depois.png`. Call within ASSERT_NO_FATAL_FAILURE.
    void respondida(const vb::Form& tela, Resposta r, const std::string& foto) {
        ASSERT_TRUE(until([&] { return !caixas_.empty(); })) << "no question came up";
        ASSERT_TRUE(until([&] {
            return resposta_da_caixa(r) == vb::vbCancel ? pergunta_h_ && !win::IsWindow(pergunta_h_) : !tela.loaded();
        })) << "the question or the form is still up";
        win::testing::settle(300);
        telas_->shot(foto + "_depois.png");
        ASSERT_EQ(caixas_, std::vector<std::string>{fintaro::PerguntaSalvarAlteracoes});
    }

    std::string base_;
    int prazo_ms_ = 15000;  // how long the question may stay up
    std::unique_ptr<win::testing::ScreenshotFolder> telas_;
    std::vector<std::string> caixas_;
    pelisk::frmMsg* pergunta_ = nullptr;  // while pergunta_h_ is a window
    win::HWND pergunta_h_{};
    std::vector<win::UINT_PTR> relogios_;
};

// A fixture of the question whose cases come from a table: each case's answer (its
// `resposta`) given on the box, the box's screen kept as `<nome_do_caso(caso)>_pergunta.png`.
template <class Fixture, class Caso>
class PerguntaDoCaso : public Fixture, public ::testing::WithParamInterface<Caso> {
protected:
    void com_a_pergunta(win::HWND caixa) override {
        const Caso& c = this->GetParam();
        this->telas_->shot(nome_do_caso(c) + "_pergunta.png");
        this->responder(caixa, c.resposta);
    }
};

}  // namespace fintaro::testing
