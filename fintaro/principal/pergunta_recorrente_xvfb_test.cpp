// The question about unsaved input in "Lançamento recorrente" on the X server, answered on the
// real box as a person answers it: the form opened from the main window, a category chosen by
// the keyboard, "1.234,56" typed as its amount and "05/03/2027" as its first due date, the form
// left by its Sair, its close box, Esc on its first field or the program's end, and "Deseja
// salvar as alterações?" answered by the box's letters, by Enter or by a click. Sim stores the
// series once, Não nothing, Cancelar keeps the form with the typing and the keyboard. A box left
// unanswered fails the case instead of hanging. Without a window manager and under openbox, at
// 1024x600; PELISK_KEEP_SCREENSHOTS keeps the screens of each case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/pergunta_xvfb_testing.h"
#include "fintaro/principal/telas.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "platform/base/currency_text.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

// How the form is left.
enum class Saida { Sair, CaixaDeFechar, Esc, FimDoPrograma };

const char* nome(Saida s) {
    switch (s) {
    case Saida::Sair: return "Sair";
    case Saida::CaixaDeFechar: return "CaixaDeFechar";
    case Saida::Esc: return "Esc";
    case Saida::FimDoPrograma: return "FimDoPrograma";
    }
    return "?";
}

struct Caso {
    Saida saida;
    Resposta resposta;
};

// What the books hold of recurring series: each series' amount and first due date, then how
// many entries there are and on how many distinct days (a series stored twice doubles them).
const char* const Series = "SELECT CAST(C_VALOR AS CHAR), CAST(C_INICIO AS CHAR) FROM tbl_recorrencias ORDER BY C_CODREC";
const char* const Lancamentos =
    "SELECT CAST(COUNT(*) AS CHAR), CAST(COUNT(DISTINCT C_DATA) AS CHAR) FROM tbl_financeiro_comp WHERE C_CODFIN > 1";

class PerguntaRecorrenteNaTela : public PerguntaNaTela {
protected:
    void SetUp() override { abrir_com_caixas("fintaro_pergunta_recorrente_xvfb", "fintaro_pergunta_recorrente"); }
    // Today, a Monday of the first due date's week.
    void antes_de_mostrar() override {
        hoje_ = vb::DateSerial(2027, 3, 1);
        hoje_.serial += 0.5;
        vb::set_clock_for_testing(&hoje_);
    }

    static pelisk::USTextBoxEx& caixa(vb::Form& f, const char* n) {
        return dynamic_cast<pelisk::USTextBoxEx&>(f.controls().Item(n));
    }
    // A field clicked, what it held selected and `texto` typed over it.
    void digitar_em(pelisk::USTextBoxEx& campo, const std::string& texto) {
        t::sync_input();
        clicar_no_campo(campo);
        EXPECT_TRUE(until([&] { return win::GetFocus() == campo.hWnd(); })) << campo.Name();
        t::xdo("key ctrl+a");
        t::xdo("type --delay 40 '" + texto + "'");
        EXPECT_TRUE(until([&] { return campo.Text() == texto; })) << campo.Name() << ": " << campo.Text();
    }
    // "Despesas - Lançamento recorrente" opened from the main window, its category chosen by
    // Tab and Down from the first field, "1.234,56" and "05/03/2027" typed; `foto` names the
    // screenshot.
    vb::Form& abrir_e_digitar(const std::string& foto) {
        vb::Form& tela = abrir_tela("FLanDespesasR");
        EXPECT_TRUE(until([&] { return win::GetFocus() == tela.controls().Item("txtConta").hWnd(); }))
            << "the first field has not the keyboard";
        t::sync_input();
        t::xdo("key Tab Tab Down");
        auto& categoria = dynamic_cast<pelisk::USComboBox&>(tela.controls().Item("txtCategoria"));
        EXPECT_TRUE(until([&] { return categoria.ListIndex() == 0; })) << categoria.ListIndex();
        digitar_em(caixa(tela, "txtValor"), "1.234,56");
        digitar_em(caixa(tela, "txtInicio"), "05/03/2027");
        telas_->shot(foto + "_digitado.png");
        return tela;
    }
    // The form left the way `s` says.
    void sair(vb::Form& tela, Saida s) {
        t::sync_input();
        switch (s) {
        case Saida::Sair: {
            vb::Control& botao = tela.controls().Item("USBtn", 1);
            win::RECT r{};
            win::GetClientRect(botao.hWnd(), &r);
            t::x_click(botao.hWnd(), (r.right - r.left) / 2, (r.bottom - r.top) / 2);
            break;
        }
        case Saida::CaixaDeFechar: {
            const win::POINT x = botao_do_titulo(tela, 3);
            ASSERT_GT(x.x, 0) << "no close box on the title";
            t::sync_input();
            t::x_click_at(x);
            break;
        }
        case Saida::Esc: {
            // Esc goes back a field at a time; on the first one it leaves the form as Sair does.
            const win::HWND primeiro = tela.controls().Item("txtConta").hWnd();
            for (int i = 0; i < 12 && caixas_.empty(); ++i) {
                const bool no_primeiro = win::GetFocus() == primeiro || win::IsChild(primeiro, win::GetFocus());
                t::sync_input();
                t::xdo("key Escape");
                if (no_primeiro) break;
                t::settle(150);
            }
            break;
        }
        case Saida::FimDoPrograma:
            // What the main window's close box sends.
            win::PostMessage(principal_->hWnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
            break;
        }
    }
    // The form still up after Cancelar: its typing, the keyboard in it, and it takes more.
    void ficou_com_a_digitacao(vb::Form& tela) {
        EXPECT_TRUE(tela.loaded());
        EXPECT_EQ(caixa(tela, "txtValor").Text(), "1.234,56");
        EXPECT_EQ(caixa(tela, "txtInicio").Text(), "05/03/2027");
        EXPECT_TRUE(until([&] { return win::GetActiveWindow() == tela.hWnd(); })) << "the form lost the keyboard";
        EXPECT_TRUE(until([&] { return win::IsChild(tela.hWnd(), win::GetFocus()) != 0; }))
            << "no field of the form has the keyboard";
        // Tab walks on inside the form, and a field takes more typing.
        const win::HWND antes = win::GetFocus();
        t::sync_input();
        t::xdo("key Tab");
        EXPECT_TRUE(until([&] { return win::GetFocus() != antes && win::IsChild(tela.hWnd(), win::GetFocus()); }))
            << "Tab did not walk inside the form";
        digitar_em(caixa(tela, "txtHistorico"), "Aluguel");
    }
};

std::string nome_do_caso(const Caso& c) { return std::string(nome(c.saida)) + "_" + nome(c.resposta); }

using PerguntaRecorrenteXvfb = PerguntaDoCaso<PerguntaRecorrenteNaTela, Caso>;

TEST_P(PerguntaRecorrenteXvfb, OQueFoiDigitadoEAPerguntaRespondidaNaCaixa) {
    const Caso caso = GetParam();
    vb::Form& tela = abrir_e_digitar(nome(caso.saida));
    com::Ref<vb::Form> manter(&tela);
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(sair(tela, caso.saida));
    ASSERT_NO_FATAL_FAILURE(respondida(tela, caso.resposta, nome_do_caso(caso)));
    const int resposta = resposta_da_caixa(caso.resposta);

    const bool fim = caso.saida == Saida::FimDoPrograma;
    if (resposta == vb::vbCancel) {
        ficou_com_a_digitacao(tela);
        if (fim) {
            EXPECT_TRUE(fintaro::TPrincipal::Instancia()) << "Cancelar stops the end";
        }
        EXPECT_TRUE(linhas_da_base(Series).empty());
        return;
    }
    EXPECT_FALSE(tela.loaded());
    if (fim) {
        EXPECT_TRUE(until([] { return !fintaro::TPrincipal::Instancia(); })) << "the main window did not end";
    }
    if (resposta == vb::vbNo) {
        EXPECT_TRUE(linhas_da_base(Series).empty());
        EXPECT_EQ(linhas_da_base(Lancamentos), std::vector<std::string>{"0:0"});
        return;
    }
    EXPECT_EQ(linhas_da_base(Series), std::vector<std::string>{"1234.56:2027-03-05"});
    // Monthly on the 5th over the next twelve months, each once.
    EXPECT_EQ(linhas_da_base(Lancamentos), std::vector<std::string>{"12:12"});
}

// Every road answered Sim, Não and Cancelar, each answer by its letter somewhere and by a click
// or Enter elsewhere.
std::vector<Caso> casos() {
    using R = Resposta;
    return {{Saida::Sair, R::TeclaSim},           {Saida::Sair, R::TeclaNao},
            {Saida::Sair, R::TeclaCancelar},      {Saida::Sair, R::EnterNoPrimeiro},
            {Saida::CaixaDeFechar, R::CliqueSim}, {Saida::CaixaDeFechar, R::TeclaNao},
            {Saida::CaixaDeFechar, R::CliqueCancelar}, {Saida::Esc, R::TeclaSim},
            {Saida::Esc, R::CliqueNao},           {Saida::Esc, R::TeclaCancelar},
            {Saida::FimDoPrograma, R::TeclaSim},  {Saida::FimDoPrograma, R::TeclaNao},
            {Saida::FimDoPrograma, R::TeclaCancelar}};
}

INSTANTIATE_TEST_SUITE_P(Saidas, PerguntaRecorrenteXvfb, ::testing::ValuesIn(casos()),
                         [](const ::testing::TestParamInfo<Caso>& i) { return nome_do_caso(i.param); });

// A person busy elsewhere while the question is up: a click on the main window beside the form,
// on the box, the main window minimised and restored, Alt+Tab. The box stays in sight and its
// letters still answer it: Cancelar keeps the typing, asked again Não lets it go.
class PerguntaRecorrenteXvfbMaos : public PerguntaRecorrenteNaTela {
protected:
    void SetUp() override {
        PerguntaRecorrenteNaTela::SetUp();
        prazo_ms_ = 90000;
    }
    void com_a_pergunta(win::HWND caixa) override {
        if (++perguntas_ == 1) {
            // Beside the form: the main window's right edge, below its ribbon.
            maos_ocupadas(caixa, {60, 420}, "maos");
            responder(caixa, Resposta::TeclaCancelar);
        } else {
            responder(caixa, Resposta::TeclaNao);
        }
    }
    int perguntas_ = 0;
};

TEST_F(PerguntaRecorrenteXvfbMaos, APerguntaFicaNaFrenteEAtendeAoTecladoDepoisDeOutrasJanelas) {
    vb::Form& tela = abrir_e_digitar("maos");
    com::Ref<vb::Form> manter(&tela);
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(sair(tela, Saida::CaixaDeFechar));
    ASSERT_TRUE(until([&] { return perguntas_ == 1 && pergunta_h_ && !win::IsWindow(pergunta_h_); }))
        << "the question was not answered";
    ficou_com_a_digitacao(tela);
    EXPECT_TRUE(linhas_da_base(Series).empty());
    t::sync_input();
    t::xdo("key alt+F4");
    EXPECT_TRUE(until([&] { return !tela.loaded(); })) << "the form stayed";
    EXPECT_EQ(perguntas_, 2);
    EXPECT_TRUE(linhas_da_base(Series).empty());
}

// The person clicks the main window away from the form, then chooses "Lançamento recorrente"
// again as its ribbon's menu does: the open form comes to the front with its typing and the
// keyboard (no second one), and its question still answers.
TEST_F(PerguntaRecorrenteXvfbMaos, ChosenAgainAfterAClickAwayTheOpenFormComesBackWithItsTyping) {
    vb::Form& tela = abrir_e_digitar("de_volta");
    com::Ref<vb::Form> manter(&tela);
    ASSERT_FALSE(HasFailure());
    win::RECT p{}, f{};
    win::GetWindowRect(principal_->hWnd(), &p);
    win::GetWindowRect(tela.hWnd(), &f);
    // The main window's list, in the strip the form leaves of it on its left (the form takes
    // most of a 1024x600 screen).
    ASSERT_GT(f.left - p.left, 8) << "no part of the main window beside the form";
    t::x_click_at({(p.left + f.left) / 2, f.top + 400});
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == principal_->hWnd(); })) << "the click left the form active";
    t::settle(300);
    telas_->shot("de_volta_fora.png");
    perguntas_ = 1;  // the question below is answered Não at once
    fintaro::AbrirTela("FLanDespesasR", principal_, false);
    EXPECT_TRUE(until([&] { return win::GetActiveWindow() == tela.hWnd(); })) << "the open form did not come back";
    EXPECT_EQ(t::screen_differs_from_frame(tela.hWnd(), 15000), 0) << "the form is not in sight";
    telas_->shot("de_volta.png");
    int abertos = 0;
    for (vb::Form* f : vb::Forms()) abertos += f->loaded() && f->Name() == "FLanDespesasR";
    EXPECT_EQ(abertos, 1);
    EXPECT_EQ(caixa(tela, "txtValor").Text(), "1.234,56");
    EXPECT_EQ(caixa(tela, "txtInicio").Text(), "05/03/2027");
    t::sync_input();
    t::xdo("key alt+F4");
    EXPECT_TRUE(until([&] { return !tela.loaded(); })) << "the form stayed";
    EXPECT_EQ(caixas_, std::vector<std::string>{fintaro::PerguntaSalvarAlteracoes});
    EXPECT_TRUE(linhas_da_base(Series).empty());
}

// June's rent of a monthly series, opened from the main window's list into "Lançamento
// simples" and its amount typed, saved by each road and scope: the scope question is one box
// whose buttons say what each does, answered by their letters on the real screen; the books
// hold one row per month, the form closes as saved, no question follows, the person's own
// edit is never another user's, and no answer's letter reaches the form.
struct CasoJunho {
    const char* nome;
    bool por_sair;                // left by Sair and Sim to the unsaved question, not Salvar
    const char* tecla;            // on the scope question
    bool seguintes;               // this and the following changed
};

void PrintTo(const CasoJunho& c, std::ostream* os) { *os << c.nome; }

class PerguntaRecorrenteXvfbJunho : public PerguntaRecorrenteNaTela,
                                    public ::testing::WithParamInterface<CasoJunho> {
protected:
    void SetUp() override {
        PerguntaRecorrenteNaTela::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        recorrencias::Recorrencia r;
        r.conta = 1;
        r.contato = 1;
        r.categoria = 1;
        r.historico = "Aluguel";
        r.valor = *vb::currency_from_decimal_text("1500");
        r.serie.inicio = vencimentos::dia_de(2027, 4, 5);
        recorrencias::CriarRecorrencia(r, vencimentos::dia_de(2027, 3, 1));
        // Every box answered here, each in its time or the case fails (it never hangs).
        pelisk::frmMsg::set_shown_hook([this](pelisk::frmMsg& caixa) {
            caixas_.push_back(caixa.prompt());
            const win::HWND h = caixa.hWnd();
            if (caixa.prompt().find("vencimentos de um lançamento recorrente") != std::string::npos) {
                for (int i = 0; i < 3; ++i) botoes_.push_back(caixa.button(i).Caption());
                um_tempo(400, [this, h] {
                    if (!win::IsWindow(h)) return;
                    telas_->shot(std::string(GetParam().nome) + "_escopo.png");
                    t::sync_input();
                    t::xdo(std::string("key ") + GetParam().tecla);
                });
            } else if (caixa.prompt() == fintaro::PerguntaSalvarAlteracoes) {
                um_tempo(400, [h] {
                    if (!win::IsWindow(h)) return;
                    t::sync_input();
                    t::xdo("key s");
                });
            } else if (caixa.prompt() == "Confirma as alterações?") {
                um_tempo(400, [h] {
                    if (win::IsWindow(h)) t::xdo("key s");
                });
            }
            um_tempo(15000, [this, h] {
                if (!win::IsWindow(h) || !win::IsWindowVisible(h)) return;
                ADD_FAILURE() << "a box left up: " << caixas_.back();
                win::PostMessage(h, win::WM_CLOSE, 0, 0);
            });
        });
    }
    void com_a_pergunta(win::HWND) override {}

    std::vector<std::string> botoes_;
};

TEST_P(PerguntaRecorrenteXvfbJunho, OAluguelDeJunhoAlteradoEUmaLinhaPorMes) {
    const CasoJunho& caso = GetParam();
    const auto junho = linhas_da_base("SELECT CAST(C_CODFIN AS CHAR) FROM tbl_financeiro_comp WHERE C_DATA >= "
                                      "'2027-06-01' AND C_DATA < '2027-07-01'");
    ASSERT_EQ(junho.size(), 1u);
    fintaro::telas().CarregarLancamento("FLanDespesasS", std::stoi(junho[0]), principal_);
    ASSERT_TRUE(until([] { return aberto("FLanDespesasS"); }));
    vb::Form& tela = *aberto("FLanDespesasS");
    com::Ref<vb::Form> manter(&tela);
    ASSERT_TRUE(t::wait_shown(tela.hWnd(), 30000));
    digitar_em(caixa(tela, "txtValor"), "1.600,00");
    // The keyboard ends in the history, where a letter that leaked would show.
    clicar_no_campo(caixa(tela, "txtHistorico"));
    ASSERT_TRUE(until([&] { return win::GetFocus() == caixa(tela, "txtHistorico").hWnd(); }));
    t::sync_input();
    vb::Control& botao = tela.controls().Item("USBtn", caso.por_sair ? 4 : 1);
    win::RECT r{};
    win::GetClientRect(botao.hWnd(), &r);
    t::x_click(botao.hWnd(), (r.right - r.left) / 2, (r.bottom - r.top) / 2);
    const bool cancelar = std::string(caso.tecla) == "Escape";
    if (cancelar) {
        EXPECT_TRUE(until([&] {
            return !caixas_.empty() && win::GetActiveWindow() == tela.hWnd();
        })) << "the form did not get the keyboard back";
        t::settle(500);
        EXPECT_TRUE(tela.loaded());
        EXPECT_EQ(caixa(tela, "txtValor").Text(), "1.600,00");
        EXPECT_EQ(caixa(tela, "txtHistorico").Text(), "Aluguel") << "the answer's key reached the form";
        sem_salvar([&] { tela.Unload(); });
    } else {
        EXPECT_TRUE(until([&] { return !tela.loaded(); })) << "the form did not close as saved";
        t::settle(500);
    }
    telas_->shot(std::string(caso.nome) + "_depois.png");
    EXPECT_EQ(botoes_, (std::vector<std::string>{"&Somente este", "&Este e os seguintes", "&Cancelar"}));
    std::vector<std::string> esperadas;
    if (caso.por_sair) esperadas.push_back(fintaro::PerguntaSalvarAlteracoes);
    esperadas.push_back("<b>Atenção</b>: Este lançamento é um dos vencimentos de um lançamento recorrente. Você deseja "
                        "alterar <u>somente este</u> vencimento ou <u>este e os seguintes</u>?");
    EXPECT_EQ(caixas_, esperadas) << "a question after the save, or the edit read as another user's";
    // One row a month, June's amount (and the following ones) as typed, the history as it was.
    std::vector<std::string> esperado;
    for (int i = 0; i < 11; ++i) {
        const int mes = 4 + i;
        const bool mudou = !cancelar && (mes == 6 || (mes > 6 && caso.seguintes));
        esperado.push_back(std::to_string(mes > 12 ? 2028 : 2027) + ":" + std::to_string(mes > 12 ? mes - 12 : mes) + ":1:" +
                           (mudou ? "1600.00" : "1500.00") + ":Aluguel");
    }
    EXPECT_EQ(linhas_da_base("SELECT CAST(YEAR(C_DATA) AS CHAR), CAST(MONTH(C_DATA) AS CHAR), CAST(COUNT(*) AS CHAR), "
                             "CAST(MIN(C_VALOR) AS CHAR), MIN(C_HISTORICO) FROM tbl_financeiro_comp WHERE C_CODFIN > 1 "
                             "GROUP BY YEAR(C_DATA), MONTH(C_DATA) ORDER BY YEAR(C_DATA), MONTH(C_DATA)"),
              esperado);
}

INSTANTIATE_TEST_SUITE_P(Respostas, PerguntaRecorrenteXvfbJunho,
                         ::testing::Values(CasoJunho{"Salvar_EsteEOsSeguintes", false, "e", true},
                                           CasoJunho{"Sair_Sim_SomenteEste", true, "s", false},
                                           CasoJunho{"Salvar_Esc", false, "Escape", false}),
                         [](const ::testing::TestParamInfo<CasoJunho>& i) { return std::string(i.param.nome); });

}  // namespace
}  // namespace fintaro::testing
