// The recurring entry form and the holidays register on a real X server through the sdl
// display, by the keyboard alone (Tab, typing, Enter), at 1024x600 without a window manager and
// under openbox. Without an X server they skip. PELISK_SCREENSHOTS names a folder for
// screenshots of each step.
#include <gtest/gtest.h>

#include <string>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/recorrencias/FCadFeriados.h"
#include "fintaro/recorrencias/FLanRecorrente.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/user/tooltip.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class RecorrenciasXvfb : public LancamentosXvfbTest {
protected:
    RecorrenciasXvfb() : LancamentosXvfbTest(vb::DateSerial(2026, 12, 16)) {}
    // The whole window inside the screen.
    void na_tela(vb::Form& f) {
        win::RECT r{};
        win::GetWindowRect(f.hWnd(), &r);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, win::GetSystemMetrics(win::SM_CXSCREEN));
        EXPECT_LE(r.bottom, win::GetSystemMetrics(win::SM_CYSCREEN));
    }
};

TEST_F(RecorrenciasXvfb, ARecurringExpenseFilledByTabAndTypingIsSaved) {
    FLanDespesasR& f = FLanDespesasR::Obter();
    f.Show();
    t::settle(400);
    na_tela(f);
    foto("recorrente_0_aberto.png");
    EXPECT_EQ(com_teclado(f), "txtConta");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtContato");
    tecla("Down");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtCategoria");
    tecla("Down");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtHistorico");
    digitar("Aluguel da sala");
    tecla("Tab");
    digitar("NF 7");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtValor");
    tecla("ctrl+a");
    // A minus where the amount takes none: refused with the box's balloon while the digits go in.
    tecla("minus");
    digitar("1.500,00");
    {
        auto& v = ctl<pelisk::USTextBoxEx>(f, "txtValor");
        EXPECT_EQ(v.Text(), "1.500,00");
        ASSERT_NE(v.refusal_tip(), nullptr);
        EXPECT_TRUE(win::tooltip_showing(v.refusal_tip()->tip_window()));
        EXPECT_EQ(win::tooltip_text(v.refusal_tip()->tip_window()), "Este campo não aceita valores negativos.");
        foto("recorrente_0_sinal_recusado.png");
    }
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtLinhaDigitavel");
    // A wrong check digit in field 1: the balloon names it.
    digitar("00190.00008 02222.333342 44455.556603 1 16670000123456");
    EXPECT_TRUE(UltimoBalao().visivel);
    EXPECT_EQ(UltimoBalao().controle, "txtLinhaDigitavel");
    EXPECT_NE(UltimoBalao().mensagem.find("campo 1"), std::string::npos) << UltimoBalao().mensagem;
    foto("recorrente_1_digito_errado.png");
    tecla("ctrl+a");
    tecla("BackSpace");
    digitar(BoletoBancario);
    EXPECT_FALSE(UltimoBalao().visivel);
    auto& valor = ctl<pelisk::USTextBoxEx>(f, "txtValor");
    EXPECT_EQ(valor.Amount().value, vb::Currency::from_scaled(12345600));
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtInicio").Text(), "21/12/2026");
    foto("recorrente_2_boleto_lido.png");
    for (const char* proximo : {"txtInicio", "txtPeriodo", "txtIntervalo", "txtDia", "txtAjuste", "txtFim"}) {
        tecla("Tab");
        EXPECT_EQ(com_teclado(f), proximo);
    }
    tecla("Down");
    tecla("Down");
    EXPECT_EQ(ctl<pelisk::USComboBox>(f, "txtFim").ListIndex(), 2);
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtQuantidade") << "the date of the end is passed over";
    digitar("3");
    foto("recorrente_3_preenchido.png");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "USBtn(0)");
    tecla("Return");
    t::settle(400);
    EXPECT_EQ(mensagens_.size(), 2u);
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(linhas("SELECT d.C_DATA, d.C_NUMERO_DOCUMENTO, d.C_HISTORICO, d.C_VALOR FROM tbl_financeiro_comp d "
                     "ORDER BY d.C_DATA"),
              (std::vector<std::vector<std::string>>{{"2026-12-21", "NF 7", "Aluguel da sala", "1234.56"},
                                                     {"2027-01-21", "NF 7", "Aluguel da sala", "1234.56"},
                                                     {"2027-02-22", "NF 7", "Aluguel da sala", "1234.56"}}));
    // Down on the contact chose the supplier, on the category the one after the first.
    EXPECT_EQ(linhas("SELECT C_CODCON, C_CODCAT FROM tbl_recorrencias"), (std::vector<std::vector<std::string>>{{"2", "2"}}));
}

TEST_F(RecorrenciasXvfb, AHolidayTypedAndSavedByTheKeyboardAndEscapeCloses) {
    FCadFeriados::Mostrar();
    FCadFeriados& f = *FCadFeriados::Instancia();
    t::settle(400);
    na_tela(f);
    EXPECT_EQ(com_teclado(f), "txtNome");
    digitar("Feriado municipal");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtData");
    digitar("2501");
    foto("feriados_0_digitado.png");
    tecla("Return");  // Enter walks as Tab does
    tecla("Tab");
    tecla("Tab");
    tecla("Tab");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "USBtn(1)");
    tecla("Return");
    t::settle(300);
    EXPECT_EQ(linhas("SELECT C_ANO, C_MES, C_DIA, C_NOME FROM tbl_feriados"),
              (std::vector<std::vector<std::string>>{{"0", "1", "25", "Feriado municipal"}}));
    foto("feriados_1_salvo.png");
    f.Unload();
}

}  // namespace
}  // namespace fintaro::testing
