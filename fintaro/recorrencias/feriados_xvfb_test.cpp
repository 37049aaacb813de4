// The holidays register on a real X server (sdl display, 1024x600, without a window manager and
// under openbox), by the keyboard alone, with the program's own boxes on the screen: a holiday
// typed on a bill's day moves the bill; one another PC deleted meanwhile is told as such when
// the person deletes it, and the list shows what is there now. Without an X server they skip.
// PELISK_SCREENSHOTS names a folder for the screenshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/recorrencias/FCadFeriados.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/currency_text.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class FeriadosXvfb : public LancamentosXvfbTest {
protected:
    FeriadosXvfb() : LancamentosXvfbTest(vb::DateSerial(2026, 1, 1)) {}
    void TearDown() override {
        if (FCadFeriados* f = FCadFeriados::Instancia(); f && f->loaded()) f->Unload();
        LancamentosXvfbTest::TearDown();
    }
    // Tab until the control has the keyboard (at most a round of the form).
    bool ate(vb::Form& f, const std::string& nome) {
        for (int i = 0; i < 12 && com_teclado(f) != nome; ++i) tecla("Tab");
        return com_teclado(f) == nome;
    }
    std::string julho() {
        return linhas("SELECT C_DATA FROM tbl_financeiro_comp WHERE MONTH(C_DATA) = 7")[0][0];
    }
};

TEST_F(FeriadosXvfb, AHolidayTypedOnABillsDayMovesItAndOneDeletedElsewhereIsTold) {
    recorrencias::Recorrencia r;
    r.conta = ContaBanco;
    r.historico = "Aluguel";
    r.valor = *vb::currency_from_decimal_text("1234.56");
    r.serie.inicio = vencimentos::dia_de(2026, 1, 10);
    recorrencias::CriarRecorrencia(r, vencimentos::dia_de(2026, 1, 1));
    ASSERT_EQ(julho(), "2026-07-10");
    // The program's boxes stay on the screen, each answered by Enter; the one that says the
    // holiday was deleted elsewhere photographed first.
    caixas_na_tela();
    const auto respondendo = responder_com_enter("feriados_excluido_por_outro.png", {}, "excluído por outro usuário");

    FCadFeriados::Mostrar();
    FCadFeriados& f = *FCadFeriados::Instancia();
    t::settle(400);
    EXPECT_EQ(com_teclado(f), "txtNome");
    ASSERT_TRUE(t::keys_for_text("Aniversário da cidade"));
    digitar("Aniversário da cidade");
    tecla("Tab");
    digitar("1007");
    foto("feriados_dia_da_conta.png");
    ASSERT_TRUE(ate(f, "USBtn(1)"));
    tecla("Return");
    ASSERT_TRUE(t::pump_until([&] { return contar("tbl_feriados") == 1; }, 20000));
    t::settle(400);
    EXPECT_EQ(julho(), "2026-07-13") << "a Friday made a holiday: the bill goes to Monday";
    EXPECT_EQ(linhas("SELECT C_NOME FROM tbl_feriados")[0][0], "Aniversário da cidade");
    auto& g = ctl<pelisk::USFlexGrid>(f, "GridFeriados");
    EXPECT_EQ(g.ListCount(), 1);
    // The person is told the bill moved, and (Enter: Sim) which.
    ASSERT_TRUE(t::pump_until([&] { return caixas_.size() >= 3 && respondidas_ >= 3; }, 20000)) << caixas_.size();
    EXPECT_EQ(caixas_[1], "1 conta em aberto mudou de vencimento. Você deseja ver quais?");
    EXPECT_EQ(caixas_[2], "10/07/2026 → 13/07/2026  Aluguel  R$ 1.234,56");
    foto("feriados_salvo.png");

    // Another PC deletes it; this one opens it from the list and deletes it too.
    sql("DELETE FROM tbl_feriados");
    ASSERT_TRUE(ate(f, "GridFeriados"));
    tecla("Down");  // the list, just loaded again, has no row chosen
    tecla("Return");
    t::settle(200);
    EXPECT_NE(f.Codigo(), 0);
    ASSERT_TRUE(ate(f, "USBtn(2)"));
    const std::size_t antes = caixas_.size();
    tecla("Return");
    ASSERT_TRUE(t::pump_until([&] { return caixas_.size() >= antes + 2 && respondidas_ >= antes + 2; }, 20000))
        << caixas_.size();
    t::settle(400);
    EXPECT_NE(caixas_[antes].find("Confirma a exclusão do feriado selecionado?"), std::string::npos) << caixas_[antes];
    EXPECT_NE(caixas_[antes + 1].find("Este feriado foi excluído por outro usuário."), std::string::npos)
        << caixas_[antes + 1];
    EXPECT_EQ(g.ListCount(), 0);
    EXPECT_EQ(f.Codigo(), 0);
    foto("feriados_lista_atualizada.png");
    tecla("Escape");
    t::settle(300);
    EXPECT_FALSE(f.loaded()) << "Esc closes the register";
}

// Typing left in the register is asked about: Esc on its first field, answered by the letter
// of Cancelar, keeps the register and its typing (the letter never lands in it); Alt+F4,
// answered Não, lets it go and stores nothing.
TEST_F(FeriadosXvfb, TypingLeftIsAskedAboutAndTheAnswersLetterStaysInTheBox) {
    caixas_na_tela();
    const std::vector<std::string> teclas = {"c", "n"};
    std::size_t respondidas = 0;
    const win::UINT_PTR relogio = win::SetTimer(win::HWND{}, 0, 400, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
        if (respondidas >= caixas_.size() || respondidas >= teclas.size()) return;
        foto(respondidas == 0 ? "feriados_pergunta.png" : "feriados_pergunta_2.png");
        t::xdo("key " + teclas[respondidas++]);
    });
    struct Parar {
        win::UINT_PTR id;
        ~Parar() { win::KillTimer(win::HWND{}, id); }
    } parar{relogio};
    FCadFeriados::Mostrar();
    FCadFeriados& f = *FCadFeriados::Instancia();
    t::settle(400);
    ASSERT_EQ(com_teclado(f), "txtNome");
    digitar("Padroeira");
    tecla("Escape");
    ASSERT_TRUE(t::pump_until([&] { return respondidas == 1 && caixas_.size() == 1; }, 20000));
    t::settle(500);
    EXPECT_TRUE(f.loaded());
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtNome").Text(), "Padroeira");
    EXPECT_EQ(com_teclado(f), "txtNome");
    foto("feriados_cancelar.png");
    tecla("alt+F4");
    ASSERT_TRUE(t::pump_until([&] { return !f.loaded(); }, 20000)) << "the register stayed";
    EXPECT_EQ(caixas_, (std::vector<std::string>{"Deseja salvar as alterações?", "Deseja salvar as alterações?"}));
    EXPECT_EQ(contar("tbl_feriados"), 0);
}

}  // namespace
}  // namespace fintaro::testing
