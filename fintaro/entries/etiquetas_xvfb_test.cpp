// An entry's tags on a real X server through the sdl display at 1024x600, without a window
// manager and under openbox, by the keyboard alone, in the single and the instalment expense
// forms: letters typed complete a stored tag (its rest selected), a comma or Enter takes it
// spelled as stored (Enter then goes on to the next box), a new name stays as typed, Alt+S
// saves; the entry then holds those tags and the new ones are stored. PELISK_SCREENSHOTS names a folder for screenshots.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;
using Linhas = std::vector<std::vector<std::string>>;

class EtiquetasXvfb : public LancamentosXvfbTest {
protected:
    void TearDown() override {
        if (auto* f = FLanDespesasS::Instancia(); f && f->loaded()) f->Unload();
        if (auto* f = FLanDespesas::Instancia(); f && f->loaded()) f->Unload();
        LancamentosXvfbTest::TearDown();
    }
};

TEST_F(EtiquetasXvfb, ByTheKeyboardTagsAreCompletedAndSaved) {
    const struct {
        const char* nome;
        std::function<vb::Form&()> abrir;
        std::int32_t codfin;
    } casos[] = {
        {"single", [] () -> vb::Form& { return FLanDespesasS::Obter(); }, 10},
        {"instalments", [] () -> vb::Form& { return FLanDespesas::Obter(); }, 9},
    };
    despesas_vizinhas_parcelada_e_simples();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM tbl_financeiro_etiquetas");
        sql("DELETE FROM tbl_etiquetas");
        sql("INSERT INTO tbl_etiquetas (C_CODETQ, C_NOME) VALUES (1, 'reforma'), (2, 'viagem-2027'), (3, 'Viagens')");
        vb::Form& f = c.abrir();
        f.Show();
        if (c.codfin == 10) FLanDespesasS::Obter().CarregarTbl(10, false, nullptr);
        else FLanDespesas::Obter().CarregarTbl(9, false, nullptr);
        ASSERT_TRUE(t::wait_shown(f.hWnd()));
        t::settle(300);
        na_tela(f);
        auto& caixa = static_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtEtiquetas"));
        win::RECT r{}, j{};
        win::GetWindowRect(caixa.hWnd(), &r);
        win::GetWindowRect(f.hWnd(), &j);
        EXPECT_LE(r.right, j.right);
        EXPECT_LE(r.bottom, j.bottom);
        DefinirFoco(caixa);
        t::settle(200);
        ASSERT_EQ(com_teclado(f), "txtEtiquetas");
        digitar("viagem-");
        EXPECT_EQ(caixa.Text(), "viagem-2027");
        EXPECT_EQ(caixa.SelText(), "2027");
        foto(c.codfin == 10 ? "etiquetas_1_completando.png" : "etiquetas_p1_completando.png");
        tecla("comma");
        EXPECT_EQ(caixa.Text(), "viagem-2027, ");
        digitar("REF");
        EXPECT_EQ(caixa.Text(), "viagem-2027, REForma");
        // Enter takes the completion and, as in every box of the form, goes on to the next one.
        tecla("Return");
        EXPECT_EQ(caixa.Text(), "viagem-2027, reforma, ");
        EXPECT_NE(com_teclado(f), "txtEtiquetas");
        tecla("shift+Tab");
        ASSERT_EQ(com_teclado(f), "txtEtiquetas");
        tecla("End");
        // A name shorter than a stored one: Backspace takes the completion back.
        digitar("Viag");
        EXPECT_EQ(caixa.Text(), "viagem-2027, reforma, Viagens");
        tecla("BackSpace");
        EXPECT_EQ(caixa.Text(), "viagem-2027, reforma, Viag");
        digitar(", obra nova");
        EXPECT_EQ(caixa.Text(), "viagem-2027, reforma, Viag, obra nova");
        foto(c.codfin == 10 ? "etiquetas_2_digitadas.png" : "etiquetas_p2_digitadas.png");
        tecla("alt+s");
        ASSERT_TRUE(t::pump_until(
            [&] {
                return !linhas("SELECT 1 FROM tbl_financeiro_etiquetas WHERE C_CODFIN = " + std::to_string(c.codfin)).empty();
            },
            10000));
        t::settle(300);
        EXPECT_EQ(linhas("SELECT t.C_NOME FROM tbl_financeiro_etiquetas l JOIN tbl_etiquetas t ON t.C_CODETQ = l.C_CODETQ "
                         "WHERE l.C_CODFIN = " + std::to_string(c.codfin) + " ORDER BY t.C_NOME"),
                  (Linhas{{"obra nova"}, {"reforma"}, {"Viag"}, {"viagem-2027"}}));
        // The stored ones taken, the new ones stored.
        EXPECT_EQ(linhas("SELECT C_NOME FROM tbl_etiquetas ORDER BY C_CODETQ"),
                  (Linhas{{"reforma"}, {"viagem-2027"}, {"Viagens"}, {"Viag"}, {"obra nova"}}));
        f.Unload();
        t::settle(200);
    }
}

}  // namespace
}  // namespace fintaro::testing
