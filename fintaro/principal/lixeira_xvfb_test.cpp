// The bin's window on the X server at 1024x600, by keyboard: opened from the ribbon's menu of
// "Lançar Despesas", it lists the entry deleted with who and which PC, Enter restores it (the
// entry and its account's balance back), Alt+E asks before emptying and "Não" keeps the items,
// Esc closes it; the window stays whole on the screen. Without a window manager and under
// openbox; PELISK_SCREENSHOTS keeps the screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/entries/lancamentos.h"
#include "fintaro/lixeira/lixeira.h"
#include "fintaro/principal/FLixeira.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "fintaro/registers/cadastro.h"
#include "platform/data/recordset.h"
#include "platform/user/user.h"
#include "platform/user/xvfb_testing.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class LixeiraXvfb : public JanelaXvfbTeste {
protected:
    void SetUp() override { abrir_principal("fintaro_lixeira_xvfb"); }
    static std::string valor(const std::string& sql) {
        auto rs = ConexaoDb->Execute(sql);
        return rs->EOF_() ? std::string() : rs->Fields(std::size_t{0}).Value().to_string();
    }
};

TEST_F(LixeiraXvfb, RestoreAndEmptyByKeyboardOnASmallScreen) {
    if (IsSkipped()) return;
    ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1, C_HISTORICO = 'Aluguel de março' WHERE C_CODFIN = 1");
    const std::string saldo = valor("SELECT CAST(C_SALDO AS CHAR) FROM SALDOCONTAS WHERE C_CODCTA = 1");
    {
        auto cab = ConexaoDb->Execute("SELECT * FROM tbl_financeiro WHERE C_CODFIN = 1");
        auto rows = ConexaoDb->Execute("SELECT * FROM tbl_financeiro_comp WHERE C_CODFIN = 1");
        ASSERT_EQ(ExcluirLancamento(1, LerLido(*cab, *rows)), ResultadoExclusao::Excluido);
    }
    ASSERT_NE(valor("SELECT CAST(C_SALDO AS CHAR) FROM SALDOCONTAS WHERE C_CODCTA = 1"), saldo);

    std::vector<std::string> perguntas;
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        perguntas.push_back(r.prompt);
        return (r.buttons & 7) == vb::vbYesNo ? vb::vbNo : vb::vbOK;
    });
    // The ribbon's "Lançar Despesas" menu, its last item.
    EXPECT_EQ(TPrincipal::MenuDoBotao(5).back(), "Lixeira|TEXTO");
    AbrirTela("FLixeira", principal_, true);
    FLixeira* f = FLixeira::Instancia();
    ASSERT_TRUE(f);
    ASSERT_TRUE(t::wait_shown(f->hWnd(), 20000));
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == f->hWnd(); }));
    t::settle(300);
    t::screenshot_if_asked("lixeira_0.png");
    win::RECT r{};
    win::GetWindowRect(f->hWnd(), &r);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, 1024);
    EXPECT_LE(r.bottom, 600);
    ASSERT_EQ(f->Itens(), 1u);
    const auto item = lixeira::Listar().at(0);
    EXPECT_EQ(item.usuario, "Ana");
    EXPECT_EQ(item.computador, lixeira::NomeDoComputador());
    EXPECT_EQ(FLixeira::Linha(item).substr(16), "\tAna\t" + lixeira::NomeDoComputador() +
                                                    "\tLançamento\tAluguel de março\t900,00");

    // Alt+E asks; "Não" keeps the item.
    t::x_keys("alt+e");
    ASSERT_TRUE(until([&] { return !perguntas.empty(); }));
    EXPECT_NE(perguntas[0].find("Deseja esvaziar a lixeira?"), std::string::npos) << perguntas[0];
    EXPECT_EQ(lixeira::Listar().size(), 1u);

    // Enter on the list restores the entry, its balance as before.
    t::x_keys("Return");
    ASSERT_TRUE(until([&] { return perguntas.size() >= 2; }));
    EXPECT_EQ(perguntas[1], "O item foi restaurado.");
    EXPECT_TRUE(lixeira::Listar().empty());
    EXPECT_EQ(valor("SELECT C_HISTORICO FROM tbl_financeiro_comp WHERE C_CODFIN = 1"), "Aluguel de março");
    EXPECT_EQ(valor("SELECT CAST(C_SALDO AS CHAR) FROM SALDOCONTAS WHERE C_CODCTA = 1"), saldo);
    t::screenshot_if_asked("lixeira_1.png");

    t::x_keys("Escape");
    ASSERT_TRUE(until([&] { return !FLixeira::Carregado(); }));
    vb::set_msgbox_hook(nullptr);
}

// The entry's category was deleted since: Enter asks for another one, chosen by keyboard, and
// the entry comes back under it.
TEST_F(LixeiraXvfb, AGoneCategoryIsChosenAgainByKeyboard) {
    if (IsSkipped()) return;
    ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (2, 'Moradia')");
    {
        auto cab = ConexaoDb->Execute("SELECT * FROM tbl_financeiro WHERE C_CODFIN = 1");
        auto rows = ConexaoDb->Execute("SELECT * FROM tbl_financeiro_comp WHERE C_CODFIN = 1");
        ASSERT_EQ(ExcluirLancamento(1, LerLido(*cab, *rows)), ResultadoExclusao::Excluido);
    }
    ConexaoDb->Execute("DELETE FROM tbl_categorias WHERE C_CODCAT = 1");
    std::vector<std::string> avisos;
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        avisos.push_back(r.prompt);
        return vb::vbOK;
    });
    AbrirTela("FLixeira", principal_, true);
    FLixeira* f = FLixeira::Instancia();
    ASSERT_TRUE(f);
    ASSERT_TRUE(t::wait_shown(f->hWnd(), 20000));
    ASSERT_TRUE(until([&] { return win::GetActiveWindow() == f->hWnd(); }));
    // The question is a modal window: the hook drives it while it shows.
    bool perguntou = false;
    AoMostrarModal = [&](vb::Form& escolha) {
        perguntou = escolha.Name() == "FEscolherCategoria";
        ASSERT_TRUE(t::wait_shown(escolha.hWnd(), 20000));
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == escolha.hWnd(); }));
        t::settle(300);
        t::screenshot_if_asked("lixeira_2.png");
        t::x_keys("Return");
        until([&] { return !escolha.loaded(); });
    };
    t::x_keys("Return");
    ASSERT_TRUE(until([&] { return !avisos.empty(); }));
    AoMostrarModal = nullptr;
    EXPECT_TRUE(perguntou) << "no question about the category";
    ASSERT_TRUE(until([&] { return !avisos.empty(); }));
    EXPECT_EQ(avisos[0], "O item foi restaurado.");
    EXPECT_EQ(valor("SELECT C_CODCAT FROM tbl_financeiro WHERE C_CODFIN = 1"), "2");
    t::x_keys("Escape");
    ASSERT_TRUE(until([&] { return !FLixeira::Carregado(); }));
    vb::set_msgbox_hook(nullptr);
}

}  // namespace
}  // namespace fintaro::testing
