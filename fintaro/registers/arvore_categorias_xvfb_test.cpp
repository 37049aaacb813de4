// The categories' tree on a real X server of 1024x600, by the keyboard as a person uses it: the
// tree reached with Tab, a category moved with "Mover para..." and its pick list (part of a path
// typed), two merged with "Mesclar com...", and one dragged onto another. Without an X server
// they skip. With PELISK_SCREENSHOTS set, each step leaves a screenshot there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/registers/registros.h"
#include "pelisk2012/toolbartree/USTreeView.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace fintaro {
namespace {

namespace t = win::testing;

class ArvoreCategoriasXvfb : public testing::CadastroTest {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        CadastroTest::SetUp();
        if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO, C_CODCAT_PAI) VALUES (1, 'Casa', NULL), "
            "(2, 'Aluguel', NULL), (3, 'Lazer', NULL), (4, 'Cinema', 3)");
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 4), (2, 1, 1, 2)");
    }
    void TearDown() override {
        if (FCadCategorias::Carregado()) {
            vb::set_msgbox_hook([](const vb::MsgBoxRequest& r) { return (r.buttons & 7) == vb::vbOKOnly ? vb::vbOK : vb::vbNo; });
            FCadCategorias::Instancia()->Unload();
        }
        CadastroTest::TearDown();
    }
    static void esperar(int ms = 300) { t::settle(ms); }
    static void tecla(const std::string& k) {
        t::xdo("key " + k);
        esperar();
    }
    static void foto(const char* nome) { t::screenshot_if_asked(nome); }
    std::string pai(int codigo) {
        return um("SELECT IFNULL(C_CODCAT_PAI, 0) FROM tbl_categorias WHERE C_CODCAT = " + std::to_string(codigo));
    }
    // The middle of the tree's row showing `codigo`, on the screen.
    static win::POINT ponto(pelisk::USTreeView& arvore, std::int32_t codigo) {
        win::RECT janela{};
        win::GetWindowRect(arvore.vb::Control::hWnd(), &janela);
        for (std::int32_t i = 1; i <= arvore.RowCount(); ++i)
            if (arvore.row(i)->ItemData() == codigo) {
                const win::RECT& r = arvore.row(i)->ItemRect();
                return {janela.left + r.left + 10, janela.top + (r.top + r.bottom) / 2};
            }
        ADD_FAILURE() << "no row of " << codigo;
        return {0, 0};
    }
};

TEST_F(ArvoreCategoriasXvfb, MoveAndMergeByTheKeyboardAndDragInTheTree) {
    FCadCategorias::Mostrar();
    auto& f = *FCadCategorias::Instancia();
    esperar(800);
    // The whole window on a screen of 1024x600.
    win::RECT r{};
    win::GetWindowRect(f.hWnd(), &r);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, 1024);
    EXPECT_LE(r.bottom, 600);
    auto& arvore = f.Arvore();
    EXPECT_EQ(arvore.RowCount(), 4);
    foto("arvore_inicio.png");

    // From the name box to the tree: Tab past the "Dentro de" box and the list.
    DefinirFoco(caixa(f, "txtNome"));
    esperar();
    tecla("Tab");
    tecla("Tab");
    tecla("Tab");
    ASSERT_EQ(f.ActiveControl(), &arvore);
    // Aluguel is the first row; Down takes it.
    tecla("Down");
    ASSERT_EQ(f.Selecionada(), 2);
    // Mover para...: "cas" finds Casa in the pick list; Enter confirms. The pick list waits in
    // its own loop: the keys come from outside it.
    std::system("(sleep 1.5; xdotool type --delay 80 cas; sleep 0.8; xdotool key Return) >/dev/null 2>&1 &");
    tecla("alt+v");
    esperar(3500);
    EXPECT_EQ(pai(2), "1");
    EXPECT_EQ(f.Grid().CellText(1, 0), "Casa: Aluguel");
    foto("arvore_movida.png");

    // Cinema merged into Casa: Aluguel, typed as "a: alu"; the counts asked (the test's Sim).
    std::string k = "c4";
    com::Ref<pelisk::TreeNode> cinema = arvore.GetNode(k);
    ASSERT_TRUE(cinema);
    arvore.EnsureVisible(cinema);
    DefinirFoco(arvore);
    esperar();
    mensagens_.clear();
    std::system("(sleep 1.5; xdotool type --delay 80 'a: alu'; sleep 0.8; xdotool key Return) >/dev/null 2>&1 &");
    tecla("alt+c");
    esperar(4000);
    ASSERT_FALSE(mensagens_.empty());
    EXPECT_NE(mensagens_[0].prompt.find("1 lançamento"), std::string::npos) << mensagens_[0].prompt;
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_categorias WHERE C_CODCAT = 4"), "0");
    EXPECT_EQ(um("SELECT C_CODCAT FROM tbl_financeiro WHERE C_CODFIN = 1"), "2");

    // Lazer dragged onto Casa: asked (the test's Sim), then moved.
    const win::POINT de = ponto(arvore, 3), para = ponto(arvore, 1);
    t::x_move_to(de);
    esperar(150);
    t::xdo("mousedown 1");
    esperar(150);
    t::x_move_to({de.x + 5, de.y - 5});
    esperar(150);
    t::x_move_to(para);
    esperar(150);
    t::xdo("mouseup 1");
    esperar(800);
    EXPECT_EQ(pai(3), "1");
    EXPECT_EQ(f.Grid().CellText(2, 0), "Casa: Lazer");
    foto("arvore_arrastada.png");
}

}  // namespace
}  // namespace fintaro
