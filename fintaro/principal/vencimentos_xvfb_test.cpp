// What is due, on the X server at 1024x600 as a person sees it at start: a handful of open
// bills overdue, due today and in the next seven days (amounts as wide as people's books hold),
// the line under the main window's entries list that says so whole and beside nothing else, the
// list it opens when clicked, and the tray's balloon at start. Without a window manager and
// under openbox; PELISK_SCREENSHOTS keeps the screens.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "fintaro/recorrencias/avisos.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/systray/systray_testing.h"
#include "platform/system/bus_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class VencimentosXvfb : public JanelaXvfbTeste {
protected:
    void SetUp() override {
        // The balloon goes to a stand-in desktop on a session bus of the test's own.
        if (bus_.running()) desktop_.emplace();
        abrir_principal("fintaro_vencimentos_xvfb");
    }
    void TearDown() override {
        JanelaXvfbTeste::TearDown();
        desktop_.reset();
    }
    // Beside the fixture's 900,00 due on 10/03 (today is 05/03/2013): two bills overdue (one of
    // a million), one due today, an income due today and one in six days; one paid and one
    // beyond the week, which count nowhere.
    void antes_de_mostrar() override {
        const char* const linhas[] = {
            "INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (2, 'Construtora Horizonte Azul do Brasil', 2)",
            "INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (2, 'Manutenção predial e reformas')",
            "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
            "(2, 1, 1, 2, 2, 0), (3, 1, 1, 1, 1, 0), (4, 1, 1, 1, 1, 0), (5, 0, 1, 1, 1, 0), (6, 0, 1, 1, 1, 0), "
            "(7, 1, 1, 1, 1, 0), (8, 1, 1, 1, 1, 0)",
            "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
            "(2, '2013-02-20', 1234567.89, 0), (3, '2013-03-01', 45.99, 0), (4, '2013-03-05', 350, 0), "
            "(5, '2013-03-05', 12345.67, 0), (6, '2013-03-11', 500, 0), (7, '2013-03-04', 80, 1), "
            "(8, '2013-03-20', 70, 0)",
        };
        for (const char* sql : linhas) fintaro::ConexaoDb->Execute(sql);
    }

    win::testing::PrivateSessionBus bus_;
    std::optional<pelisk::testing::StandInDesktop> desktop_;
};

TEST_F(VencimentosXvfb, TheDueLineAndTheBalloonAtStartSayItWholeOnASmallScreen) {
    auto& linha = dynamic_cast<pelisk::USLabel&>(principal_->controls().Item("lblVencimentos"));
    ASSERT_TRUE(until([&] { return win::IsWindowVisible(linha.hWnd()) != 0; })) << "no due line";
    ASSERT_TRUE(t::wait_shown(principal_->hWnd(), 30000));
    t::settle(300);
    t::screenshot_if_asked("vencimentos_0_inicio.png");
    // Counts over totals; a third line would run under the status bar.
    EXPECT_EQ(linha.Caption(), "<b>Vencimentos:</b> 2 atrasados, 2 vencem hoje, 2 nos próximos 7 dias<br>"
                               "a pagar R$ 1.235.863,88 e a receber R$ 12.845,67");

    // The line's text whole in its place, on the window, beside every other control shown.
    EXPECT_LE(linha.CaptionWidth(), linha.UserWidth()) << "the due line is cut on its right";
    EXPECT_LE(linha.TextHeight(linha.NoHTMLCaption()), linha.UserHeight())
        << "the due line is cut below: " << linha.NoHTMLCaption();
    win::RECT r{};
    win::GetClientRect(linha.hWnd(), &r);
    EXPECT_TRUE(LinhaAParte(*principal_, linha));

    // A click lists what it counts: the two overdue, today's two and the week's two.
    auto& grade = dynamic_cast<pelisk::USFlexGrid&>(principal_->controls().Item("GridLancamentos"));
    t::x_click_window(linha.hWnd(), 20, (r.bottom - r.top) / 2);
    EXPECT_TRUE(until([&] { return principal_->DiasLancamentos() == 7; })) << "the click listed nothing";
    t::settle(300);
    t::screenshot_if_asked("vencimentos_1_lista.png");
    EXPECT_EQ(grade.ListCount(), 6);

    // The balloon at start, where a desktop takes it.
    if (!desktop_) GTEST_SKIP() << "no session bus for the balloon";
    ASSERT_TRUE(until([&] { return !desktop_->notices().empty(); })) << "no balloon at start";
    ASSERT_EQ(desktop_->notices().size(), 1u);
    EXPECT_EQ(desktop_->notices()[0].summary, "Contas a pagar e a receber");
    EXPECT_EQ(desktop_->notices()[0].body, "2 lançamentos em aberto estão atrasados e 2 vencem hoje. Até os próximos 7 "
                                          "dias: a pagar R$ 1.235.863,88 e a receber R$ 12.845,67.");
    // Left for the person to read: the window's own moves since (its shown, its list) close
    // nothing.
    EXPECT_TRUE(desktop_->closed_on_request().empty()) << "the balloon was taken away at once";
}

}  // namespace
}  // namespace fintaro::testing
