// The registers on a real X server through the sdl display, driven as a user drives them:
// clicks, typing, Enter and Tab, double-clicks on grid rows. Without an X server they skip.
// With PELISK_SCREENSHOTS set, each step leaves a screenshot there.
#include <gtest/gtest.h>

#include "pelisk2012/buttons/USCheckBox.h"

#include <cstdlib>
#include <string>

#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/registers/cadastros.h"
#include "fintaro/registers/listas.h"
#include "fintaro/startup/controles.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/display/display.h"
#include "platform/user/tooltip.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace fintaro {
namespace {

namespace t = win::testing;

class CadastrosXvfb : public testing::CadastroTest {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        CadastroTest::SetUp();
        if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    }
    static void esperar(int ms = 250) { t::settle(ms); }
    // Clicks the middle of a control (or a point inside it, in pixels from its top-left).
    static void clicar(vb::Control& c, int x = -1, int y = -1, int vezes = 1) {
        win::RECT r{};
        win::GetWindowRect(c.hWnd(), &r);
        int px = x < 0 ? (r.left + r.right) / 2 : r.left + x;
        int py = y < 0 ? (r.top + r.bottom) / 2 : r.top + y;
        t::x_move_to({px, py});
        esperar(100);
        t::xdo("click --repeat " + std::to_string(vezes) + " --delay 80 1");
        esperar();
    }
    static void digitar(const std::string& s) {
        t::xdo("type --delay 30 '" + s + "'");
        esperar();
    }
    static void tecla(const std::string& k) {
        t::xdo("key " + k);
        esperar();
    }
    static void foto(const char* nome) { t::screenshot_if_asked(nome); }
    static vb::Control& botao(vb::Form& f, int i) { return f.controls().Item("USBtn", i); }
};

TEST_F(CadastrosXvfb, CategoriesByTypingClickingAndDoubleClicking) {
    sql("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Aluguel'), ('Mercado'), ('Salário')");
    FCadCategorias::Mostrar();
    auto& f = *FCadCategorias::Instancia();
    esperar(500);
    clicar(caixa(f, "txtNome"));
    digitar("Merc");
    // Typing a new name moves the grid to the first match.
    EXPECT_EQ(f.Grid().CellText(f.Grid().Row(), 0), "Mercado");
    foto("categorias_digitando.png");
    digitar("earia");
    clicar(botao(f, 1));
    EXPECT_EQ(um("SELECT C_DESCRICAO FROM tbl_categorias WHERE C_CODCAT=4"), "Mercearia");
    // A double-click on the first row puts it into the name box.
    auto& g = f.Grid();
    int y = g.row_top(0) + 3;
    clicar(g, 60, y, 2);
    EXPECT_EQ(f.Codigo(), g.RowData(0));
    EXPECT_EQ(caixa(f, "txtNome").Text(), g.CellText(0, 0));
    EXPECT_EQ(f.ActiveControl(), &caixa(f, "txtNome")) << "the keys go to the name opened";
    foto("categorias_duplo_clique.png");
    // A click on a row and Enter open it the same way.
    clicar(g, 60, g.row_top(1) + 3);
    tecla("Return");
    EXPECT_EQ(f.Codigo(), g.RowData(1));
    EXPECT_EQ(caixa(f, "txtNome").Text(), g.CellText(1, 0));
    EXPECT_EQ(f.ActiveControl(), &caixa(f, "txtNome"));
    clicar(botao(f, 3));
    EXPECT_FALSE(FCadCategorias::Carregado());
}

TEST_F(CadastrosXvfb, TheKeyboardComesBackToTheFormAfterAMessageBox) {
    sql("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Aluguel'), ('Farmácia'), ('Mercado')");
    vb::set_msgbox_hook(nullptr);  // the real box, answered with the keyboard
    FCadCategorias::Mostrar();
    auto& f = *FCadCategorias::Instancia();
    esperar(500);
    auto& g = f.Grid();
    g.RowChecked(1, true);
    // Excluir: the question comes up and waits in its own loop; the user answers Sim on it.
    std::system("(sleep 1.5; xdotool key Return) >/dev/null 2>&1 &");
    clicar(botao(f, 2));
    esperar(1500);
    EXPECT_EQ(contar("SELECT * FROM tbl_categorias"), 2);
    // The form took the name box's focus back; what the user types goes there.
    digitar("Mer");
    EXPECT_EQ(caixa(f, "txtNome").Text(), "Mer");
    foto("categorias_depois_da_pergunta.png");
    // What was typed last is left: the question about it answered "Não".
    vb::set_msgbox_hook([](const vb::MsgBoxRequest& r) { return (r.buttons & 7) == vb::vbOKOnly ? vb::vbOK : vb::vbNo; });
    f.Unload();
}

// A category with a budget, deleted with the real boxes answered by the keyboard: Enter takes
// the question about its budget's default, Não, and keeps both; "s" answers Sim and both go.
TEST_F(CadastrosXvfb, ACategoryWithABudgetAsksOnTheScreenBeforeItGoes) {
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Lazer'), (2, 'Viagem')");
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 1, 2027, 1, 300), "
        "(1, 1, 2027, 2, 300)");
    vb::set_msgbox_hook(nullptr);
    FCadCategorias::Mostrar();
    auto& f = *FCadCategorias::Instancia();
    esperar(500);
    auto& g = f.Grid();
    g.RowChecked(0, true);
    g.RowChecked(1, true);
    // Sim to the deletion, then Enter on the budget's question.
    std::system("(sleep 1.5; xdotool key Return; sleep 1.5; xdotool key Return) >/dev/null 2>&1 &");
    clicar(botao(f, 2));
    esperar(3500);
    foto("categorias_orcamento_nao.png");
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_DESCRICAO) FROM tbl_categorias"), "Lazer");
    EXPECT_EQ(contar("SELECT * FROM tbl_orcamento WHERE C_CODCAT = 1"), 2);
    g.RowChecked(0, true);
    std::system("(sleep 1.5; xdotool key Return; sleep 1.5; xdotool key s) >/dev/null 2>&1 &");
    clicar(botao(f, 2));
    esperar(3500);
    EXPECT_EQ(contar("SELECT * FROM tbl_categorias"), 0);
    EXPECT_EQ(contar("SELECT * FROM tbl_orcamento"), 0);
    vb::set_msgbox_hook([](const vb::MsgBoxRequest& r) { return (r.buttons & 7) == vb::vbOKOnly ? vb::vbOK : vb::vbNo; });
    f.Unload();
}

TEST_F(CadastrosXvfb, AccountBalloonEnterWalkAndSave) {
    sql("INSERT INTO tbl_tipos_contas (C_DESCRICAO) VALUES ('Corrente')");
    FCadContas::Mostrar();
    auto& f = *FCadContas::Instancia();
    esperar(500);
    clicar(botao(f, 1));
    EXPECT_TRUE(UltimoBalao().visivel);
    EXPECT_EQ(UltimoBalao().controle, "txtNome");
    // The balloon's own focus move left it standing, on the focused name box.
    EXPECT_EQ(win::GetFocus(), caixa(f, "txtNome").hWnd());
    foto("contas_balao.png");
    digitar("Conta corrente");
    EXPECT_FALSE(UltimoBalao().visivel);
    // Enter walks to the next field in tab order: the bank list.
    tecla("Return");
    EXPECT_EQ(f.ActiveControl(), &f.controls().Item("txtBanco"));
    tecla("Return");
    digitar("0001");
    EXPECT_EQ(caixa(f, "txtAgencia").Text(), "0001");
    // Esc walks back.
    tecla("Escape");
    EXPECT_EQ(f.ActiveControl(), &f.controls().Item("txtBanco"));
    clicar(caixa(f, "txtVencimentoLimite"));
    digitar("31122030");
    // A limit written the English way is refused with why, and nothing is saved.
    auto& limite = caixa(f, "txtLimite");
    clicar(limite, 8);
    digitar("1,234.56");
    clicar(botao(f, 1));
    EXPECT_EQ(UltimoBalao().controle, "txtLimite");
    EXPECT_EQ(UltimoBalao().mensagem,
              "Valor inválido: use a vírgula para os centavos e o ponto só para separar os milhares (1.234,56).");
    EXPECT_EQ(contar("SELECT * FROM tbl_contas"), 0);
    // One balloon at a time: the box's refusal of a typed minus takes the place of the refused
    // save's, and a save refused again takes the place of the box's.
    const win::HWND recusa_do_salvar = QjBalao().tip_window();
    ASSERT_TRUE(win::tooltip_showing(recusa_do_salvar));
    tecla("ctrl+a");
    tecla("minus");
    ASSERT_NE(limite.refusal_tip(), nullptr);
    const win::HWND recusa_da_caixa = limite.refusal_tip()->tip_window();
    EXPECT_TRUE(win::tooltip_showing(recusa_da_caixa));
    EXPECT_EQ(win::tooltip_text(recusa_da_caixa), "Este campo não aceita valores negativos.");
    EXPECT_FALSE(win::IsWindow(recusa_do_salvar) && win::tooltip_showing(recusa_do_salvar)) << "two balloons";
    foto("contas_um_balao.png");
    clicar(botao(f, 1));
    EXPECT_EQ(UltimoBalao().mensagem,
              "Valor inválido: use a vírgula para os centavos e o ponto só para separar os milhares (1.234,56).");
    EXPECT_TRUE(win::tooltip_showing(QjBalao().tip_window()));
    EXPECT_FALSE(win::IsWindow(recusa_da_caixa) && win::tooltip_showing(recusa_da_caixa)) << "two balloons";
    // A typed minus is refused as it goes in, and the balloon says why while the digits follow.
    clicar(limite, 8);
    tecla("ctrl+a");
    t::xdo("key --delay 30 minus 5 0 comma 0 0");
    esperar();
    EXPECT_EQ(limite.Text(), "50,00");
    ASSERT_NE(limite.refusal_tip(), nullptr);
    EXPECT_TRUE(win::tooltip_showing(limite.refusal_tip()->tip_window()));
    EXPECT_EQ(win::tooltip_text(limite.refusal_tip()->tip_window()), "Este campo não aceita valores negativos.");
    foto("contas_limite_sem_sinal.png");
    // Grouped by the keyboard's dot, the cents after the keypad's decimal key.
    clicar(limite, 8);
    tecla("ctrl+a");
    t::xdo("key --delay 30 1 period 2 3 4 KP_Decimal 5 6");
    esperar();
    foto("contas_preenchida.png");
    clicar(botao(f, 1));
    EXPECT_EQ(um("SELECT CONCAT(C_NOME,'|',C_AGENCIA,'|',DATE_FORMAT(C_VENCIMENTO_LIMITE,'%Y-%m-%d'),'|',C_LIMITE) "
                 "FROM tbl_contas"),
              "Conta corrente|0001|2030-12-31|1234.56");
}

// A limit stored negative, on the screen: the box shows it with its sign, the save stops at the
// box with its balloon and the keys there, and what the person then types over it is saved.
TEST_F(CadastrosXvfb, AStoredNegativeLimitIsShownAndCorrectedBeforeTheSave) {
    sql("INSERT INTO tbl_tipos_contas (C_DESCRICAO) VALUES ('Cartão')");
    sql("INSERT INTO tbl_contas (C_CODTCT, C_NOME, C_LIMITE) VALUES (1, 'Cartão', -50.00)");
    FCadContas::Mostrar();
    auto& f = *FCadContas::Instancia();
    f.CarregarTbl(1);
    esperar(500);
    auto& limite = caixa(f, "txtLimite");
    EXPECT_EQ(limite.Text(), "-50,00");
    foto("contas_limite_negativo.png");
    clicar(botao(f, 1));
    EXPECT_TRUE(UltimoBalao().visivel);
    EXPECT_EQ(UltimoBalao().controle, "txtLimite");
    EXPECT_EQ(UltimoBalao().mensagem, "Este campo não aceita valores negativos.");
    EXPECT_EQ(win::GetFocus(), limite.hWnd());
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(um("SELECT CAST(C_LIMITE AS CHAR) FROM tbl_contas WHERE C_CODCTA=1"), "-50.00");
    foto("contas_limite_negativo_recusado.png");
    // The box took the focus with its text selected: the amount typed replaces it.
    t::xdo("key --delay 30 5 0 comma 0 0");
    esperar();
    EXPECT_EQ(limite.Text(), "50,00");
    clicar(botao(f, 1));
    ASSERT_FALSE(mensagens_.empty());
    EXPECT_EQ(mensagens_.back().prompt, "Alterações efetuadas com sucesso.");
    EXPECT_EQ(um("SELECT CAST(C_LIMITE AS CHAR) FROM tbl_contas WHERE C_CODCTA=1"), "50.00");
}

// "Fora do orçamento" by its access key, saved by Alt+S: the account's expense leaves the
// budget's kept sums in the same save, and the box shows the mark when the account is read back.
TEST_F(CadastrosXvfb, AnAccountLeftOutOfTheBudgetByTheKeyboard) {
    sql("INSERT INTO tbl_tipos_contas (C_DESCRICAO) VALUES ('Poupança')");
    sql("INSERT INTO tbl_contas (C_CODTCT, C_NOME) VALUES (1, 'Poupança')");
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Tarifas')");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (1, '2027-03-10', 12.90, 1)");
    const std::string soma = "SELECT IFNULL(SUM(C_VALOR), 0) FROM tbl_orcamento_realizado WHERE C_CODCAT = 1";
    EXPECT_EQ(um(soma), "12,9");
    FCadContas::Mostrar();
    auto& f = *FCadContas::Instancia();
    f.CarregarTbl(1);
    esperar(500);
    tecla("alt+f");
    EXPECT_EQ(dynamic_cast<pelisk::USCheckBox&>(f.controls().Item("txtForaOrcamento")).Value(), 1);
    foto("contas_fora_do_orcamento.png");
    win::RECT janela{}, caixa_fora{};
    win::GetWindowRect(f.hWnd(), &janela);
    win::GetWindowRect(f.controls().Item("txtForaOrcamento").hWnd(), &caixa_fora);
    EXPECT_LE(caixa_fora.right, janela.right);
    tecla("alt+s");
    esperar(300);
    EXPECT_EQ(um("SELECT C_FORA_ORCAMENTO FROM tbl_contas WHERE C_CODCTA = 1"), "1");
    EXPECT_EQ(um(soma), "0");
    f.Unload();
    FCadContas::Mostrar();
    auto& g = *FCadContas::Instancia();
    g.CarregarTbl(1);
    esperar(300);
    EXPECT_EQ(dynamic_cast<pelisk::USCheckBox&>(g.controls().Item("txtForaOrcamento")).Value(), 1);
    g.Unload();
}

TEST_F(CadastrosXvfb, SearchListChoosesTheRowTheArrowsReached) {
    sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN) VALUES ('Ana','a'),('Bia','b'),('Caio','c')");
    std::int32_t escolhido = -1;
    AoMostrarModal = [&](vb::Form& f) {
        esperar(500);
        clicar(botao(f, 0));  // Pesquisar
        auto& g = grid(f);
        EXPECT_EQ(g.ListCount(), 3);
        clicar(g, 60, g.row_top(0) + 3);
        tecla("Down");
        tecla("Down");
        foto("filtro_usuarios.png");
        tecla("Return");
    };
    escolhido = FFiltroUsuarios::Selecionar();
    FFiltroUsuarios::Soltar();
    EXPECT_EQ(escolhido, 3);
}

TEST_F(CadastrosXvfb, ContactSwitchedToACompanyOnTheScreen) {
    FCadContatos::Mostrar();
    auto& f = *FCadContatos::Instancia();
    esperar(500);
    clicar(caixa(f, "txtCPFCNPJ"), 8);
    digitar("12345678901");
    EXPECT_EQ(caixa(f, "txtCPFCNPJ").Text(), "123.456.789-01");
    clicar(f.controls().Item("txtTipoPessoa"));
    tecla("Down");
    tecla("Return");
    EXPECT_EQ(combo(f, "txtTipoPessoa").Text(), "PJ");
    EXPECT_EQ(caixa(f, "txtCPFCNPJ").Mask(), "##.###.###/####-##");
    EXPECT_EQ(TextoNu(caixa(f, "txtCPFCNPJ")), "12345678901");
    // The company's document box on the screen: 285 pixels wide, the birth date gone.
    win::RECT r{};
    win::GetWindowRect(f.controls().Item("txtRGIE").hWnd(), &r);
    EXPECT_EQ(r.right - r.left, 285);
    EXPECT_FALSE(win::IsWindowVisible(f.controls().Item("txtNascimento").hWnd()));
    foto("contatos_empresa.png");
}

}  // namespace
}  // namespace fintaro
