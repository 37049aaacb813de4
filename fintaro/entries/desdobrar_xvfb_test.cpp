// The split of an expense on a real X server through the sdl display at 1024x600, without a
// window manager and under openbox, by keyboard alone: the window "Desdobrar" opened by its
// key, the parts typed (the category found by typing part of its name, a part's own tags), the
// rest filled by "O restante", OK, and the entry saved. Without an X server it skips. PELISK_SCREENSHOTS names
// a folder for screenshots of each step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/entries/FDesdobrar.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class DesdobrarXvfb : public LancamentosXvfbTest {
protected:
    void SetUp() override {
        LancamentosXvfbTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (3, 'Mercado'), (4, 'Limpeza')");
    }
    void TearDown() override {
        AoMostrarModal = nullptr;
        if (auto* f = FLanDespesasS::Instancia(); f && f->loaded()) f->Unload();
        LancamentosXvfbTest::TearDown();
    }
};

TEST_F(DesdobrarXvfb, ByKeyboardAMarketReceiptIsSplitInTwoAndSaved) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    t::settle(400);
    setItemIndexByData(ctl<pelisk::USComboBox>(f, "txtCategoria"), 3);
    auto& botao = ctl<pelisk::USButton>(f, "btnDesdobrar");
    na_tela(f);
    ctl<pelisk::USTextBoxEx>(f, "txtHistorico").SetFocus();
    ASSERT_TRUE(t::pump_until([&] { return com_teclado(f) == "txtHistorico"; }, 5000)) << com_teclado(f);
    digitar("Supermercado");
    tecla("Tab");
    ASSERT_EQ(com_teclado(f), "txtValor");
    tecla("ctrl+a");
    digitar("250,00");
    bool aberta = false;
    std::string restante;
    AoMostrarModal = [&](vb::Form& janela) {
        aberta = true;
        t::settle(300);
        na_tela(janela);
        // The first line starts as the entry's category with the whole amount; the part's
        // own tags after its note.
        DigitarDuasPartes(janela,
                          {.valor = "210,00",
                           .observacao = "comida",
                           .etiquetas = "feira, casa",
                           .segunda = "Limp",
                           .foto_partes = [&] { foto("desdobrar_0_partes.png"); },
                           .foto_restante = [&] { foto("desdobrar_1_restante.png"); }},
                          restante);
    };
    tecla("alt+e");  // "D&esdobrar..."
    ASSERT_TRUE(t::pump_until([&] { return aberta; }, 10000));
    t::settle(300);
    EXPECT_EQ(restante, "Restante: 0,00");
    EXPECT_EQ(botao.Caption(), "D&esdobrado (2)");
    foto("desdobrar_2_desdobrado.png");
    tecla("alt+s");  // "&Salvar"
    t::settle(400);
    EXPECT_EQ(linhas("SELECT p.C_CODCAT, p.C_VALOR, p.C_OBSERVACAO FROM tbl_financeiro_partes p ORDER BY p.C_ORDEM"),
              (std::vector<std::vector<std::string>>{{"3", "210", "comida"}, {"4", "40", ""}}));
    EXPECT_EQ(linhas("SELECT p.C_ORDEM, t.C_NOME FROM tbl_financeiro_partes p JOIN tbl_financeiro_partes_etiquetas l ON "
                     "l.C_CODPAR = p.C_CODPAR JOIN tbl_etiquetas t ON t.C_CODETQ = l.C_CODETQ ORDER BY p.C_ORDEM, t.C_NOME"),
              (std::vector<std::vector<std::string>>{{"1", "casa"}, {"1", "feira"}}));
}

}  // namespace
}  // namespace fintaro::testing
