// The question about unsaved input on the X server, answered on the real box as a person
// answers it: "1.234,56" typed over the amount of an entry opened from the main window into
// "Lançamento simples", the form closed by Alt+F4, by Esc, by its Sair or by the main window's
// end; "Deseja salvar as alterações?" answered by the box's letters, by Enter on its first
// button or by a click on a button. Sim stores the amount once, Não stores nothing and closes,
// Cancelar keeps the form with the typing; an expense saved by Sim past its budget says so in a
// box of its own. A box that is not answered within its time is closed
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
#include "fintaro/principal/pergunta_xvfb_testing.h"
#include "fintaro/principal/telas.h"
#include "fintaro/registers/registros.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/user/session_end.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace {

namespace t = win::testing;
using fintaro::testing::aberto;

// How the form is closed.
enum class Caminho { AltF4, Esc, Sair, FimDaJanelaPrincipal };
using fintaro::testing::nome;
using fintaro::testing::Resposta;
using fintaro::testing::resposta_da_caixa;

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

// The main window with its entry 1 (900,00), the program's own boxes shown for real.
class PerguntaNaTela : public fintaro::testing::PerguntaNaTela {
protected:
    void SetUp() override { abrir_com_caixas("fintaro_pergunta_salvar_xvfb", "fintaro_pergunta_salvar"); }
    std::vector<std::string> valores() {
        return linhas_da_base("SELECT CAST(C_CODFIN AS CHAR), CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp ORDER BY C_CODFIN");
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
};

std::string nome_do_caso(const Caso& c) { return std::string(nome(c.caminho)) + "_" + nome(c.resposta); }

using PerguntaSalvarXvfb = fintaro::testing::PerguntaDoCaso<PerguntaNaTela, Caso>;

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
    ASSERT_NO_FATAL_FAILURE(respondida(tela, caso.resposta, nome_do_caso(caso)));
    const int resposta = resposta_da_caixa(caso.resposta);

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
                         [](const ::testing::TestParamInfo<Caso>& i) { return nome_do_caso(i.param); });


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
    std::function<void(win::HWND)> passos_;
};

TEST_F(PerguntaSalvarXvfbMaos, APerguntaFicaNaFrenteEAtendeAoTecladoDepoisDeOutrasJanelas) {
    vb::Form& tela = abrir_e_digitar("maos");
    com::Ref<vb::Form> manter(&tela);
    ASSERT_FALSE(HasFailure());
    auto& valor = dynamic_cast<pelisk::USTextBoxEx&>(tela.controls().Item("txtValor"));
    int perguntas = 0;
    passos_ = [&](win::HWND caixa) {
        ++perguntas;
        if (perguntas == 2) {
            responder(caixa, Resposta::TeclaNao);
            return;
        }
        // Beside the form: the main window's calendar.
        maos_ocupadas(caixa, {100, 420}, "maos");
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

// An expense saved by the question of Sair (Alt+I, then S) past its budget: the form goes, so
// the word about the budget comes in a box of its own after the question, which Enter closes.
class PerguntaSalvarXvfbOrcamento : public PerguntaNaTela {
protected:
    // Sim; then, from the loop of the box that follows, Enter on it once it is up.
    void com_a_pergunta(win::HWND caixa) override {
        responder(caixa, Resposta::TeclaSim);
        um_tempo(1200, [this] {
            if (caixas_.size() < 2) return;
            telas_->shot("orcamento_aviso.png");
            t::sync_input();
            t::xdo("key Return");
        });
    }
};

TEST_F(PerguntaSalvarXvfbOrcamento, AnExpenseSavedOnLeavingSaysItPassedItsBudget) {
    fintaro::ConexaoDb->Execute(
        "INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 1, 2013, 3, 1000)");
    vb::Form& tela = abrir_e_digitar("orcamento");
    com::Ref<vb::Form> manter(&tela);
    ASSERT_FALSE(HasFailure());
    t::sync_input();
    t::xdo("key alt+i");
    EXPECT_TRUE(until([&] { return !tela.loaded(); })) << "the form stayed";
    ASSERT_EQ(caixas_.size(), 2u) << "no word about the budget";
    EXPECT_EQ(caixas_[0], fintaro::PerguntaSalvarAlteracoes);
    EXPECT_NE(caixas_[1].find("Com esta despesa, Aluguel passou do orçamento de março/2013: gasto 1.234,56 de 1.000,00 "
                              "disponível (234,56 acima)."),
              std::string::npos)
        << caixas_[1];
    EXPECT_EQ(valores(), std::vector<std::string>{"1:1234.56"});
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

// The key that answers a box is the box's: the letter of Cancelar, Esc, and the letter of Sim
// before a save that is refused never reach the field the form had the keyboard in
// (a "c" typed into the history, an "s" into the name whose emptiness refused the save).
class PerguntaSalvarXvfbTeclas : public PerguntaNaTela {
protected:
    void com_a_pergunta(win::HWND) override {
        t::sync_input();
        ASSERT_FALSE(teclas_.empty()) << "an unexpected question";
        const std::string k = teclas_.front();
        teclas_.erase(teclas_.begin());
        telas_->shot("teclas_" + std::to_string(++vez_) + "_pergunta.png");
        t::xdo("key " + k);
    }
    // The question asked once more and answered by `tecla`, the form left by Alt+F4.
    void alt_f4_e(vb::Form& tela, const std::string& tecla) {
        const std::size_t antes = caixas_.size();
        teclas_.push_back(tecla);
        win::SetActiveWindow(tela.hWnd());
        t::sync_input();
        t::xdo("key alt+F4");
        EXPECT_TRUE(until([&] { return caixas_.size() == antes + 1 && pergunta_h_ && !win::IsWindow(pergunta_h_); }))
            << "the question was not asked and answered by " << tecla;
        t::settle(300);
    }
    std::vector<std::string> teclas_;
    int vez_ = 0;
};

TEST_F(PerguntaSalvarXvfbTeclas, AsTeclasQueRespondemACaixaNuncaChegamAoFormulario) {
    // An entry opened from the main window, its history typed.
    fintaro::telas().CarregarLancamento("FLanDespesasS", 1, principal_);
    ASSERT_TRUE(until([] { return aberto("FLanDespesasS"); }));
    vb::Form& tela = *aberto("FLanDespesasS");
    com::Ref<vb::Form> manter(&tela);
    ASSERT_TRUE(t::wait_shown(tela.hWnd(), 30000));
    auto& historico = dynamic_cast<pelisk::USTextBoxEx&>(tela.controls().Item("txtHistorico"));
    clicar_no_campo(historico);
    ASSERT_TRUE(until([&] { return win::GetFocus() == historico.hWnd(); }));
    t::xdo("key ctrl+a");
    t::xdo("type --delay 40 'Sem gerenciador'");
    ASSERT_TRUE(until([&] { return historico.Text() == "Sem gerenciador"; })) << historico.Text();
    // Cancelar by its letter, then by Esc: the form, its typing, the keyboard where it was.
    for (const char* tecla : {"c", "Escape"}) {
        SCOPED_TRACE(tecla);
        alt_f4_e(tela, tecla);
        EXPECT_TRUE(tela.loaded());
        EXPECT_EQ(historico.Text(), "Sem gerenciador");
        EXPECT_TRUE(until([&] { return win::GetFocus() == historico.hWnd(); })) << "the keyboard left the history";
    }
    t::xdo("type --delay 40 '!'");
    EXPECT_TRUE(until([&] { return historico.Text() == "Sem gerenciador!"; })) << historico.Text();
    alt_f4_e(tela, "n");
    EXPECT_FALSE(tela.loaded());
    EXPECT_EQ(valores(), std::vector<std::string>{"1:900.00"});

    // The categories register: the name of the category opened emptied, Sim by its letter, the
    // save refused for the empty name; the name stays empty.
    vb::Form& registro = abrir_tela("FCadCategorias");
    com::Ref<vb::Form> manter_registro(&registro);
    auto& lista = dynamic_cast<fintaro::CadastroLista&>(registro);
    lista.Grid().Row(0);
    lista.Grid_DblClick();
    auto& nome = dynamic_cast<pelisk::USTextBoxEx&>(registro.controls().Item("txtNome"));
    ASSERT_EQ(nome.Text(), "Aluguel");
    clicar_no_campo(nome);
    t::xdo("key ctrl+a BackSpace");
    ASSERT_TRUE(until([&] { return nome.Text().empty(); })) << nome.Text();
    alt_f4_e(registro, "s");
    EXPECT_TRUE(registro.loaded()) << "a refused save let the register go";
    EXPECT_TRUE(until([&] { return win::GetFocus() == nome.hWnd(); })) << "the refusal's field has not the keyboard";
    t::settle(300);
    EXPECT_EQ(nome.Text(), "") << "the answer's letter reached the field";
    telas_->shot("teclas_recusa.png");
    alt_f4_e(registro, "n");
    EXPECT_FALSE(registro.loaded());
    EXPECT_EQ(linhas_da_base("SELECT C_DESCRICAO FROM tbl_categorias"), std::vector<std::string>{"Aluguel"});
}

}  // namespace
