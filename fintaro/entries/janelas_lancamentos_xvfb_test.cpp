// The entry screens on a real X server through the sdl display, driven with the X server's
// own input (xdotool): dates and amounts typed, Tab, button clicks, a double-click on the
// instalment grid and on the statement. Without an X server they skip. PELISK_SCREENSHOTS
// names a folder for screenshots of each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fintaro/entries/FFiltroLancamentos.h"
#include "fintaro/entries/FLanDemonstrativoFinanceiro.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/FLanTransferencias.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/linha_lida.h"
#include "fintaro/startup/livros_compartilhados.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/display/display.h"
#include "platform/user/scrollbar.h"
#include "platform/user/tooltip.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class LancamentosXvfb : public LancamentosXvfbTest {};

// By Tab alone from the first box, once round each entry form: the "+" and search buttons come
// right after the box they serve, as the form gives them, not after all the fields. A stop is
// the control that holds the keyboard (a combo box's edit belongs to its box); controls the
// form has disabled for a new entry are passed over.
TEST_F(LancamentosXvfb, TabPercorreCadaFormularioNaOrdemDoDesenho) {
    const std::vector<std::string> cabecalho{"txtConta",     "USBtn(7)",  "USBtn(8)",     "txtContato", "USBtn(9)",
                                             "USBtn(10)",    "txtCategoria", "USBtn(11)", "USBtn(12)", "txtData",
                                             "txtDocumento", "txtHistorico", "txtValor"};
    const std::vector<std::string> barra{"USBtn(1)", "USBtn(0)", "USBtn(2)", "USBtn(3)",
                                         "USBtn(4)", "USBtn(5)", "USBtn(6)"};
    auto junto = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> simples =
        junto(junto(cabecalho, {"txtLinhaDigitavel", "txtPix", "btnImagemCodigo", "txtEtiquetas", "txtObservacoes", "txtConcluido"}), barra);
    const std::vector<std::string> parcelado =
        junto(junto(junto(cabecalho, {"txtPix", "btnImagemCodigo", "txtConcluido", "USBtn(13)", "USBtn(14)", "USBtn(15)",
                                       "txtEtiquetas", "GridContas"}),
                    barra),
              {"txtObservacoes"});
    const std::vector<std::string> transferencia =
        junto({"txtContaOri", "USBtn(7)", "USBtn(8)", "txtContaDes", "USBtn(9)", "USBtn(10)", "txtData", "txtDocumento",
               "txtHistorico", "txtValor", "txtEtiquetas", "txtObservacoes", "txtConcluido"},
              barra);
    struct Caso {
        vb::Form* form;
        const std::vector<std::string>* ordem;
    };
    for (const Caso& caso : {Caso{&FLanDespesasS::Obter(), &simples}, Caso{&FLanReceitasS::Obter(), &simples},
                             Caso{&FLanDespesas::Obter(), &parcelado}, Caso{&FLanReceitas::Obter(), &parcelado},
                             Caso{&FLanTransferencias::Obter(), &transferencia}}) {
        vb::Form& f = *caso.form;
        SCOPED_TRACE(f.Name());
        f.Show();
        t::settle(300);
        std::vector<std::string> esperado;
        for (auto& c : f.controls().items())
            if (c->Enabled() && std::count(caso.ordem->begin(), caso.ordem->end(), c->display_name()))
                esperado.push_back(c->display_name());
        std::sort(esperado.begin(), esperado.end(), [&](const std::string& a, const std::string& b) {
            return std::find(caso.ordem->begin(), caso.ordem->end(), a) < std::find(caso.ordem->begin(), caso.ordem->end(), b);
        });
        f.controls().Item(esperado.front().c_str()).SetFocus();
        ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == esperado.front(); }, 5000)) << com_teclado(f);
        std::vector<std::string> visto{com_teclado(f)};
        for (std::size_t i = 1; i < esperado.size(); ++i) {
            tecla("Tab");
            visto.push_back(com_teclado(f));
        }
        EXPECT_EQ(visto, esperado);
        f.Unload();
        t::settle(200);
    }
}

TEST_F(LancamentosXvfb, ParcelasDigitadasIncluidasCopiadasESalvas) {
    FLanDespesas& f = FLanDespesas::Obter();
    f.Show();
    t::settle(300);
    auto& data = ctl<pelisk::USTextBoxEx>(f, "txtData");
    auto& valor = ctl<pelisk::USTextBoxEx>(f, "txtValor");
    clicar(data, 6);
    tecla("ctrl+a");
    tecla("BackSpace");
    digitar("05032024");
    tecla("Tab");
    digitar("NF-1");
    tecla("Tab");
    digitar("primeira");
    tecla("Tab");
    EXPECT_EQ(data.Text(), "05/03/2024");
    // A minus typed into the amount does not go in, and the balloon says why.
    tecla("ctrl+a");
    tecla("minus");
    digitar("50,00");
    EXPECT_EQ(valor.Text(), "50,00");
    ASSERT_NE(valor.refusal_tip(), nullptr);
    EXPECT_TRUE(win::tooltip_showing(valor.refusal_tip()->tip_window()));
    EXPECT_EQ(win::tooltip_text(valor.refusal_tip()->tip_window()), "Este campo não aceita valores negativos.");
    foto("parcelas_0_sinal_recusado.png");
    tecla("ctrl+a");
    digitar("1.234,56");  // as people in Brazil write it
    foto("parcelas_1_digitado.png");
    clicar(f.controls().Item("USBtn", 13));
    auto& g = *f.GridContas();
    ASSERT_EQ(g.ListCount(), 1);
    EXPECT_EQ(g.CellText(0, 0), "05/03/2024 - Ter");
    EXPECT_EQ(g.CellText(0, 1), "NF-1");
    EXPECT_EQ(g.CellText(0, 3), "1234,56");
    EXPECT_EQ(valor.TextCdbl(), 0);
    foto("parcelas_2_incluida.png");
    // A double-click on the row brings it back into the fields.
    clicar(g, 120, 31, 2);
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtDocumento").Text(), "NF-1");
    EXPECT_EQ(valor.Amount().value, vb::Currency::from_scaled(12345600));
    clicar(f.controls().Item("USBtn", 1));
    foto("parcelas_3_salvo.png");
    EXPECT_GT(f.CodigoAtual(), 0);
    EXPECT_EQ(linhas("SELECT C_DATA, C_NUMERO_DOCUMENTO, C_VALOR FROM tbl_financeiro_comp"),
              (std::vector<std::vector<std::string>>{{"2024-03-05", "NF-1", "1234.56"}}));
    // Many instalments, more than the grid shows, saved and cleared by "Novo".
    for (int i = 0; i < 60; ++i) g.AddItem("01/01/2025 - Qua\tD" + std::to_string(i) + "\th\t1,00\t0");
    clicar(f.controls().Item("USBtn", 1));
    foto("parcelas_4_muitas.png");
    clicar(f.controls().Item("USBtn", 0));
    EXPECT_EQ(g.ListCount(), 0);
    EXPECT_EQ(f.CodigoAtual(), 0);
    f.Unload();
}

// Amounts stored negative, on the screen: the single entry's box and the instalment copied
// from the grid show the sign; the save and the adding stop at the box with its balloon and the
// keys there; what the person types over it is what goes.
TEST_F(LancamentosXvfb, ValorNegativoGuardadoApareceComSinalEEhCorrigidoNaCaixa) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
        "(9, 1, 1, 2, 1, 1), (10, 1, 1, 2, 1, 0)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (9, '2024-01-01', -50), "
        "(10, '2024-03-01', -50)");
    struct Caso {
        FLancamento* form;
        std::int32_t codigo;
        int botao;  // the button that checks the amount
    };
    for (const Caso& c : {Caso{&FLanDespesasS::Obter(), 10, 1}, Caso{&FLanDespesas::Obter(), 9, 13}}) {
        FLancamento& f = *c.form;
        SCOPED_TRACE(f.Name());
        f.Show();
        f.CarregarTbl(c.codigo, false, nullptr);
        t::settle(300);
        auto& valor = ctl<pelisk::USTextBoxEx>(f, "txtValor");
        if (auto* parcelado = dynamic_cast<FLanParcelado*>(&f)) {
            auto& g = *parcelado->GridContas();
            ASSERT_EQ(g.ListCount(), 1);
            clicar(g, 120, 31, 2);
        }
        EXPECT_EQ(valor.Text(), "-50,00");
        mensagens_.clear();
        clicar(f.controls().Item("USBtn", c.botao));
        EXPECT_TRUE(mensagens_.empty());
        EXPECT_TRUE(UltimoBalao().visivel);
        EXPECT_EQ(UltimoBalao().controle, "txtValor");
        EXPECT_EQ(UltimoBalao().mensagem, "Este campo não aceita valores negativos.");
        EXPECT_EQ(win::GetFocus(), valor.hWnd());
        EXPECT_EQ(linhas("SELECT C_VALOR FROM tbl_financeiro_comp WHERE C_CODFIN=" + std::to_string(c.codigo)),
                  (std::vector<std::vector<std::string>>{{"-50"}}));
        foto(c.botao == 1 ? "valor_negativo_simples.png" : "valor_negativo_parcela.png");
        // The box took the focus with its text selected: the amount typed replaces it.
        digitar("50,00");
        EXPECT_EQ(valor.Text(), "50,00");
        clicar(f.controls().Item("USBtn", c.botao));
        if (auto* parcelado = dynamic_cast<FLanParcelado*>(&f)) {
            auto& g = *parcelado->GridContas();
            ASSERT_EQ(g.ListCount(), 2);
            EXPECT_EQ(g.CellText(1, 3), "50");
        } else {
            EXPECT_EQ(linhas("SELECT C_VALOR FROM tbl_financeiro_comp WHERE C_CODFIN=10"),
                      (std::vector<std::vector<std::string>>{{"50"}}));
        }
        f.Unload();
        t::settle(200);
    }
}

// Amounts typed on the X server into the single, instalment and transfer forms, key by key
// and pasted, as people in Brazil write them (dots grouping thousands, the keypad's decimal
// key for the comma): stored to the cent as the text says, or refused by the balloon with
// why and nothing stored.
TEST_F(LancamentosXvfb, ValoresDigitadosEColadosSaoGuardadosComoEscritosOuRecusados) {
    const char* const invalido =
        "Valor inválido: use a vírgula para os centavos e o ponto só para separar os milhares (1.234,56).";
    const struct {
        const char* teclas;  // xdotool's command; "colar:" pastes the rest
        const char* guardado;  // nullptr: refused with `mensagem`
        const char* mensagem;
    } casos[] = {
        {"type --delay 30 1.234,56", "1234.56", ""},
        {"type --delay 30 12.345.678", "12345678.00", ""},
        {"key --delay 30 1 2 3 4 KP_Decimal 5", "1234.50", ""},
        {"type --delay 30 999.999.999.999,99", "999999999999.99", ""},
        {"type --delay 30 1.000.000.000.000,00", nullptr, "O valor máximo é 999.999.999.999,99."},
        {"type --delay 30 1,234.56", nullptr, invalido},
        {"type --delay 30 12.5", nullptr, invalido},
        {"type --delay 30 1,234", nullptr, "O valor tem mais de 2 casas decimais."},
        {"colar:R$ 1.234,56", "1234.56", ""},
        // A pasted text that says no amount leaves the box empty: there is no amount to save.
        {"colar:1,234.56", nullptr, "Informe o valor."},
    };
    const std::function<FLancamento&()> formularios[] = {
        [] () -> FLancamento& { return FLanDespesasS::Obter(); },
        [] () -> FLancamento& { return FLanReceitas::Obter(); },
        [] () -> FLancamento& { return FLanTransferencias::Obter(); },
    };
    for (const auto& obter : formularios) {
        FLancamento& f = obter();
        f.Show();
        ASSERT_TRUE(t::wait_shown(f.hWnd()));
        SCOPED_TRACE(f.Name());
        const bool parcelado = dynamic_cast<FLanParcelado*>(&f) != nullptr;
        auto& valor = ctl<pelisk::USTextBoxEx>(f, "txtValor");
        for (const auto& c : casos) {
            SCOPED_TRACE(c.teclas);
            f.USBtn_Click(0);  // a new entry
            ctl<pelisk::USTextBoxEx>(f, "txtData").Text("10/05/2024");
            clicar(valor, 20);
            tecla("ctrl+a");
            tecla("BackSpace");
            const std::string teclas = c.teclas;
            if (teclas.rfind("colar:", 0) == 0) {
                win::OpenClipboard(win::HWND{});
                win::EmptyClipboard();
                win::SetClipboardText(teclas.substr(6));
                win::CloseClipboard();
                tecla("ctrl+v");
            } else {
                t::xdo(teclas);
                t::settle(250);
            }
            const std::int64_t antes = contar("tbl_financeiro_comp");
            EsquecerBalao();
            if (parcelado) clicar(f.controls().Item("USBtn", 13));
            if (!c.guardado) {
                if (!parcelado) clicar(f.controls().Item("USBtn", 1));
                EXPECT_EQ(UltimoBalao().controle, "txtValor");
                EXPECT_EQ(UltimoBalao().mensagem, c.mensagem) << valor.Text();
                EXPECT_EQ(contar("tbl_financeiro_comp"), antes);
                continue;
            }
            clicar(f.controls().Item("USBtn", 1));
            ASSERT_GT(f.CodigoAtual(), 0) << valor.Text() << " " << UltimoBalao().mensagem;
            EXPECT_EQ(linhas("SELECT CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp WHERE C_CODFIN=" +
                             std::to_string(f.CodigoAtual())),
                      (std::vector<std::vector<std::string>>{{c.guardado}}));
        }
        foto("valores_digitados.png");
        f.Unload();
    }
}

// The wheel scrolls the instalment grid under the pointer while the keys are in another box,
// every notch of a quick turn, down to the last instalment and the totals line under it.
TEST_F(LancamentosXvfb, ARodaRolaAsParcelasAteALinhaDeTotais) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
        "(9, 1, 1, 2, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_VALOR) "
        "SELECT 9, DATE_ADD('2025-01-01', INTERVAL seq MONTH), CONCAT('D', seq), 1 FROM seq_1_to_40");
    FLanDespesas& f = FLanDespesas::Obter();
    f.CarregarTbl(9, true, nullptr);
    ASSERT_TRUE(t::wait_shown(f.hWnd()));
    auto& g = *f.GridContas();
    ASSERT_EQ(g.ListCount(), 40);
    auto& historico = ctl<pelisk::USTextBoxEx>(f, "txtHistorico");
    clicar(historico);
    ASSERT_EQ(win::GetFocus(), historico.hWnd());
    ASSERT_EQ(g.scroll_pos(1), 0);
    win::RECT r{};
    win::GetClientRect(g.hWnd(), &r);
    t::x_move_to(t::screen_point(g.hWnd(), 120, r.bottom - 6));
    t::settle(100);
    // A quick turn of the wheel: its notches come in one after another while the grid paints.
    t::xdo("click --repeat 15 --delay 30 5");
    const std::int32_t ultima = g.ListCount() - 1;
    win::SCROLLINFO barra{};
    barra.fMask = win::SIF_RANGE;
    ASSERT_TRUE(win::GetScrollInfo(g.hWnd(), win::SB_VERT, &barra));
    EXPECT_TRUE(t::pump_until([&] { return g.scroll_pos(1) == barra.nMax; }, 5000))
        << "the wheel stopped at row " << g.scroll_pos(1) << " of " << barra.nMax;
    foto("parcelas_roda.png");
    // The last instalment and the totals line under it are in view.
    EXPECT_LE(g.row_top(ultima) + 2 * g.RowHeight(ultima), r.bottom);
    EXPECT_EQ(win::GetFocus(), historico.hWnd());
    EXPECT_EQ(historico.Text(), "");
    f.Unload();
}

TEST_F(LancamentosXvfb, ExcluirAteUmParceladoMostraOParceladoAcimaDoSimples) {
    despesas_vizinhas_parcelada_e_simples();
    FLanDespesasS& s = FLanDespesasS::Obter();
    s.Show();
    s.CarregarTbl(10, false, nullptr);
    ASSERT_TRUE(t::wait_shown(s.hWnd()));
    clicar(s.controls().Item("USBtn", 3));
    FLanDespesas* p = FLanDespesas::Instancia();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->CodigoAtual(), 9);
    // The whole instalment window is on the screen, above the single form, and has the keys.
    EXPECT_TRUE(t::wait_shown(p->hWnd()));
    EXPECT_EQ(win::GetAncestor(win::GetFocus(), win::GA_ROOT), p->hWnd());
    foto("excluir_ate_parcelado.png");
}

TEST_F(LancamentosXvfb, DemonstrativoDuploCliqueAbreOLancamento) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (1, 1, 1, 2, 1), (2, 0, 2, 1, 2), (3, 1, 1, 2, 1)");
    // The widest amount the program takes, on the longest date, below the two clicked rows.
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_VALOR, C_CONCLUIDO) VALUES "
        "(1, '2024-05-01', 'A', 10, 1), (2, '2024-05-02', 'B', 30, 1), (3, '2024-04-24', 'C', 999999999999.99, 1)");
    auto& f = FLanDemonstrativoFinanceiro::Obter();
    f.Show();
    t::settle(300);
    auto& g = ctl<pelisk::USFlexGrid>(f, "GridConsulta");
    // Before the first search every column lies inside the grid, the amounts' too.
    auto soma = [&] {
        float s = 0;
        for (std::int32_t c = 0; c < g.Cols(); ++c) s += g.ColVisible(c) ? g.ColWidth(c) : 0;
        return s;
    };
    EXPECT_LE(soma(), g.VisibleWidth() + 1.0f);
    foto("demonstrativo_0_antes_da_pesquisa.png");
    clicar(f.controls().Item("USBtn", 0));
    ASSERT_EQ(g.ListCount(), 3);
    foto("demonstrativo_1.png");
    // The second row (the expense), a double-click on it.
    clicar(g, 200, 70, 2);
    foto("demonstrativo_2_aberto.png");
    ASSERT_TRUE(FLanDespesasS::Instancia());
    EXPECT_EQ(FLanDespesasS::Instancia()->CodigoAtual(), 1);
    FLanDespesasS::Instancia()->Unload();
    f.Unload();
}

// On a small screen (1024x600) the search lists and the statement show every heading, date,
// amount and name whole where the grid has room for them all, before the first search and
// after one listing the widest amount and every weekday: each column at least as wide as its
// heading and, with rows, its widest text, all of them inside the grid. "Nº documento" read
// "Nº docume...", and a name could be cut while another column had room to spare.
TEST_F(LancamentosXvfb, ListasNumaTelaPequenaMostramCabecalhosDatasEValoresInteiros) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) VALUES "
        "(1, 1, 1, NULL, 2, 1), (2, 0, 2, NULL, 1, 2), (3, 2, 1, 2, NULL, NULL)");
    sql(LinhasDeCadaDiaDaSemana({1, 2, 3}));
    const std::vector<std::function<com::Ref<vb::Form>()>> telas = {
        [] { return com::Ref<vb::Form>(com::make_ref<FFiltroDespesas>()); },
        [] { return com::Ref<vb::Form>(com::make_ref<FFiltroReceitas>()); },
        [] { return com::Ref<vb::Form>(com::make_ref<FFiltroTransferencias>()); },
        [] { return com::Ref<vb::Form>(&FLanDemonstrativoFinanceiro::Obter()); },
    };
    for (const auto& abrir : telas) {
        com::Ref<vb::Form> tela = abrir();
        vb::Form& f = *tela;
        SCOPED_TRACE(f.Name());
        f.Show();
        t::settle(300);
        auto& g = ctl<pelisk::USFlexGrid>(f, "GridConsulta");
        auto inteiros = [&](const char* quando) {
            SCOPED_TRACE(quando);
            float soma = 0;
            for (std::int32_t c = 0; c < g.Cols(); ++c) {
                if (!g.ColVisible(c)) continue;
                soma += g.ColWidth(c);
                EXPECT_GE(g.ColWidth(c) + 0.5f, g.HeadingWidth(c)) << "the heading \"" << g.ColHeading(c) << "\" is cut";
                if (g.ListCount() == 0 || g.ColType(c) > 2) continue;
                const float largura = g.ColWidth(c);
                g.SetColumnWidthAutoSize(c);
                EXPECT_LE(g.ColWidth(c), largura + 0.5f) << "a text of \"" << g.ColHeading(c) << "\" is cut";
                g.ColWidth(c, largura);
            }
            EXPECT_LE(soma, g.VisibleWidth() + 1.0f) << "a column lies beyond the grid's right edge";
        };
        inteiros("before the first search");
        foto((f.Name() + "_0_antes.png").c_str());
        ctl<pelisk::USTextBoxEx>(f, "txtDataIni").Text("09/03/2024");
        ctl<pelisk::USTextBoxEx>(f, "txtDataFim").Text("15/03/2024");
        clicar(f.controls().Item("USBtn", 0));
        ASSERT_TRUE(t::pump_until([&] { return g.ListCount() >= 7; }, 5000));
        t::settle(300);
        inteiros("after a search");
        foto((f.Name() + "_1_depois.png").c_str());
        f.Unload();
        t::settle(200);
    }
}

// A save that lost to another computer's change of the entry, at 1024x600: the program's own
// box comes up over the form and is answered with the keyboard, by each button's letter and by
// Esc. "S" saves the typing as a new entry, "D" shows the other's entry, "C" and Esc keep the
// typing on the form over the other's entry, and the next save (Enter on its confirmation)
// writes it. Each choice writes its entry whole or nothing.
TEST_F(LancamentosXvfb, OConflitoNumaTelaPequenaEEscolhidoPeloTeclado) {
    despesas_vizinhas_parcelada_e_simples();
    vb::Ref<ado::Connection> outro(new ado::Connection());
    outro->CursorLocation = ado::adUseClient;
    outro->Open(ConexaoDb->ConnectionString);
    caixas_na_tela();
    std::string tecla_do_conflito;
    // Each box shown is answered a moment later: the conflict's by the case's key (photographed
    // first), the offer of a new entry by "N" (Não), every other by Enter (its first button:
    // "Sim", "Ok").
    const win::UINT_PTR relogio =
        win::SetTimer(win::HWND{}, 0, 400, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
            if (respondidas_ >= caixas_.size()) return;
            std::string tecla = "Return";
            if (caixas_[respondidas_].find("ainda não foram salvas") != std::string::npos) {
                t::screenshot_if_asked("conflito_" + tecla_do_conflito + ".png");
                tecla = tecla_do_conflito;
            } else if (caixas_[respondidas_].find("cadastrar uma nova") != std::string::npos) {
                tecla = "n";
            }
            ++respondidas_;
            t::xdo("key " + tecla);
        });
    struct Caso {
        const char* tecla;
        bool copia, continua;
    };
    for (const Caso& caso : {Caso{"s", true, false}, Caso{"d", false, false}, Caso{"c", false, true},
                             Caso{"Escape", false, true}}) {
        SCOPED_TRACE(caso.tecla);
        tecla_do_conflito = caso.tecla;
        sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN > 10");
        sql("DELETE FROM tbl_financeiro WHERE C_CODFIN > 10");
        sql("UPDATE tbl_financeiro SET C_OBSERVACOES = '' WHERE C_CODFIN = 10");
        sql("UPDATE tbl_financeiro_comp SET C_VALOR = 3 WHERE C_CODFIN = 10");
        FLanDespesasS& s = FLanDespesasS::Obter();
        s.Show();
        s.CarregarTbl(10, false, nullptr);
        ASSERT_TRUE(t::wait_shown(s.hWnd()));
        na_tela(s);
        auto& observacoes = ctl<pelisk::USTextBoxEx>(s, "txtObservacoes");
        clicar(observacoes);
        tecla("ctrl+a");
        digitar("Digitado aqui");
        ASSERT_EQ(observacoes.Text(), "Digitado aqui");
        outro->Execute("UPDATE tbl_financeiro_comp SET C_VALOR = 111 WHERE C_CODFIN = 10");
        caixas_.clear();
        respondidas_ = 0;
        clicar(s.controls().Item("USBtn", 1));
        // "Confirma as alterações?", the conflict, and after a copy "Alterações efetuadas ...".
        const std::size_t esperadas = caso.copia ? 3 : 2;
        ASSERT_TRUE(t::pump_until([&] { return respondidas_ >= esperadas && caixas_.size() == respondidas_; }, 30000))
            << ::testing::PrintToString(caixas_);
        t::settle(300);
        EXPECT_NE(caixas_.at(1).find("modificado por outro usuário"), std::string::npos) << caixas_.at(1);
        const auto observacao = [&](int codigo) {
            return linhas("SELECT C_OBSERVACOES FROM tbl_financeiro WHERE C_CODFIN = " + std::to_string(codigo));
        };
        EXPECT_EQ(observacao(10), (std::vector<std::vector<std::string>>{{""}}));
        if (caso.copia) {
            ASSERT_GT(s.CodigoAtual(), 10);
            EXPECT_EQ(observacao(s.CodigoAtual()), (std::vector<std::vector<std::string>>{{"Digitado aqui"}}));
            EXPECT_EQ(linhas("SELECT C_VALOR FROM tbl_financeiro_comp WHERE C_CODFIN = " + std::to_string(s.CodigoAtual())),
                      (std::vector<std::vector<std::string>>{{"3"}}))
                << "the copy is the entry as the person had it";
        } else {
            EXPECT_EQ(s.CodigoAtual(), 10);
            EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro"), (std::vector<std::vector<std::string>>{{"2"}}));
            EXPECT_EQ(observacoes.Text(), caso.continua ? "Digitado aqui" : "");
            EXPECT_EQ(ctl<pelisk::USTextBoxEx>(s, "txtValor").TextCdbl(), 111);
        }
        if (caso.continua) {
            // The form has the keyboard back; its next save, confirmed, writes the typing.
            foto((std::string("conflito_") + caso.tecla + "_continuar.png").c_str());
            caixas_.clear();
            respondidas_ = 0;
            clicar(s.controls().Item("USBtn", 1));
            ASSERT_TRUE(t::pump_until([&] { return respondidas_ >= 2 && caixas_.size() == respondidas_; }, 30000))
                << ::testing::PrintToString(caixas_);
            t::settle(300);
            EXPECT_NE(caixas_.at(0).find("substituirão a alteração"), std::string::npos) << caixas_.at(0);
            EXPECT_EQ(observacao(10), (std::vector<std::vector<std::string>>{{"Digitado aqui"}}));
            EXPECT_EQ(linhas("SELECT C_VALOR FROM tbl_financeiro_comp WHERE C_CODFIN = 10"),
                      (std::vector<std::vector<std::string>>{{"111"}}));
        }
        s.Lembrar();
        s.Unload();
        t::settle(200);
    }
    win::KillTimer(win::HWND{}, relogio);
    outro->Close();
}

// At 1024x600, the contact list dropped down by the keyboard while another computer adds two
// suppliers: the look at the books (the main window's) reloads it there and then - still open,
// on the screen, the new names in it, the highlighted one kept and the remarks typed kept -
// and the keys go on in it: Down and Enter take the new supplier, Alt+S saves it.
TEST_F(LancamentosXvfb, UmContatoDeOutroComputadorChegaNaListaAbertaNumaTelaPequena) {
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (7, 'Mercado', 2), (8, 'Padaria', 2)");
    vb::Ref<ado::Connection> outro(new ado::Connection());
    outro->Open(ConexaoDb->ConnectionString);
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    ASSERT_TRUE(t::wait_shown(f.hWnd()));
    na_tela(f);
    auto& contato = ctl<pelisk::USComboBox>(f, "txtContato");
    auto& observacoes = ctl<pelisk::USTextBoxEx>(f, "txtObservacoes");
    auto& valor = ctl<pelisk::USTextBoxEx>(f, "txtValor");
    clicar(valor);
    digitar("12,50");
    clicar(observacoes);
    digitar("Feira de sabado");
    contato.SetFocus();
    t::settle(200);
    tecla("F4");
    tecla("Down");
    tecla("Down");
    ASSERT_TRUE(contato.list_open());
    ASSERT_EQ(contato.Text(), "Padaria");
    foto("contato_aberto_antes.png");

    outro->Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (9, 'Açougue', 2), (10, 'Quitanda', 2)");
    LivrosMudaram().raise();
    t::settle(300);
    foto("contato_aberto_depois.png");
    EXPECT_TRUE(contato.list_open());
    EXPECT_TRUE(win::IsWindowVisible(contato.list()->hWnd()));
    std::vector<std::string> nomes;
    for (int i = 0; i < contato.ListCount(); ++i) nomes.push_back(contato.Item(i).to_string());
    EXPECT_EQ(nomes, (std::vector<std::string>{"Açougue", "Fornecedor Dois", "Mercado", "Padaria", "Quitanda"}));
    EXPECT_EQ(contato.Text(), "Padaria");
    EXPECT_EQ(observacoes.Text(), "Feira de sabado");
    win::RECT lista{};
    win::GetWindowRect(contato.list()->hWnd(), &lista);
    EXPECT_EQ(lista.bottom - lista.top, 5 * contato.ItemHeight() + 1) << "every name in sight";
    EXPECT_GE(lista.top, 0);
    EXPECT_LE(lista.bottom, 600);

    tecla("Down");
    tecla("Return");
    EXPECT_FALSE(contato.list_open());
    EXPECT_EQ(contato.CurrentItemData(), 10);
    tecla("alt+s");
    ASSERT_TRUE(t::pump_until([&] { return !linhas("SELECT C_CODCON FROM tbl_financeiro").empty(); }, 10000));
    EXPECT_EQ(linhas("SELECT f.C_CODCON, f.C_OBSERVACOES, c.C_VALOR FROM tbl_financeiro f JOIN tbl_financeiro_comp c "
                     "ON c.C_CODFIN = f.C_CODFIN"),
              (std::vector<std::vector<std::string>>{{"10", "Feira de sabado", "12.5"}}));
    f.Lembrar();
    f.Unload();
    t::settle(200);
    outro->Close();
}

// At 1024x600, a date typed by its keys as people write it: "5/3/26" left by Tab shows
// 05/03/2026 (each "/" closes its day or month, the short year widened on leaving), and
// "1/1/2026" typed over it is the day the expense is saved on. The "/" was refused, and
// "1/1/26" became "11/26/".
TEST_F(LancamentosXvfb, UmaDataDigitadaComBarrasNumaTelaPequenaESalvaNesseDia) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    ASSERT_TRUE(t::wait_shown(f.hWnd()));
    na_tela(f);
    auto& data = ctl<pelisk::USTextBoxEx>(f, "txtData");
    data.SetFocus();
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtData"; }, 5000)) << com_teclado(f);
    t::x_keys("5 slash 3 slash 2 6 Tab");
    EXPECT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtDocumento"; }, 5000)) << com_teclado(f);
    EXPECT_EQ(data.Text(), "05/03/2026");
    t::x_keys("shift+Tab");  // back in the date, wholly selected
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtData"; }, 5000)) << com_teclado(f);
    t::x_keys("1 slash 1 slash 2 0 2 6");
    EXPECT_TRUE(t::pump_until([&] { return data.Text() == "01/01/2026"; }, 5000)) << data.Text();
    foto("data_com_barras.png");
    clicar(ctl<pelisk::USTextBoxEx>(f, "txtValor"));
    digitar("12,50");
    tecla("alt+s");
    ASSERT_TRUE(t::pump_until([&] { return !linhas("SELECT C_CODFIN FROM tbl_financeiro").empty(); }, 10000))
        << "nothing saved";
    EXPECT_EQ(linhas("SELECT C_DATA, C_VALOR FROM tbl_financeiro_comp"),
              (std::vector<std::vector<std::string>>{{"2026-01-01", "12.5"}}));
    f.Lembrar();
    f.Unload();
    t::settle(200);
}

}  // namespace
}  // namespace fintaro::testing
