// The month's budget line over the main window's entries list on the X server at 1024x600, as a
// person sees it: five categories past or near their budget with long names, the line naming
// those it has room for and counting the others, its text whole inside the window and beside no
// other control. Without a window manager and under openbox; PELISK_SCREENSHOTS keeps the screen.
#include <gtest/gtest.h>

#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "pelisk2012/frame/USLabel.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class OrcamentoPrincipalXvfb : public JanelaXvfbTeste {
protected:
    void SetUp() override { abrir_principal("fintaro_orcamento_principal_xvfb"); }
    // March 2013: Aluguel's 900,00 open against 800,00 planned, and four more categories spent
    // past or near what each planned.
    void antes_de_mostrar() override {
        const char* const linhas[] = {
            "INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (3, 'Alimentação fora de casa'), (4, 'Educação dos "
            "filhos'), (5, 'Manutenção do carro'), (6, 'Presentes e festas')",
            "INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 1, 2013, 3, 800), (1, 3, 2013, "
            "3, 100), (1, 4, 2013, 3, 100), (1, 5, 2013, 3, 100), (1, 6, 2013, 3, 100)",
            "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
            "(5, 1, 1, 1, 3, 0), (6, 1, 1, 1, 4, 0), (7, 1, 1, 1, 5, 0), (8, 1, 1, 1, 6, 0)",
            "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (5, '2013-03-02', 150, 1), "
            "(6, '2013-03-02', 140, 1), (7, '2013-03-02', 130, 1), (8, '2013-03-02', 90, 1)",
        };
        for (const char* sql : linhas) fintaro::ConexaoDb->Execute(sql);
    }
};

TEST_F(OrcamentoPrincipalXvfb, TheBudgetLineSaysWhatFitsWholeOnASmallScreen) {
    auto& linha = dynamic_cast<pelisk::USLabel&>(principal_->controls().Item("lblOrcamento"));
    ASSERT_TRUE(until([&] { return win::IsWindowVisible(linha.hWnd()) != 0; })) << "no budget line";
    t::settle(300);
    t::screenshot_if_asked("orcamento_principal_0.png");
    const std::string& c = linha.Caption();
    EXPECT_NE(c.find("Alimentação fora de casa 150,0 % (estourado)"), std::string::npos) << c;
    EXPECT_NE(c.find(" e mais "), std::string::npos) << c;
    EXPECT_LE(linha.CaptionWidth(), linha.UserWidth()) << "the budget line is cut on its right: " << linha.NoHTMLCaption();
    EXPECT_NE(linha.ToolTipText.find("Presentes e festas 90,0 %"), std::string::npos) << linha.ToolTipText;
    EXPECT_TRUE(LinhaAParte(*principal_, linha));
}

}  // namespace
}  // namespace fintaro::testing
