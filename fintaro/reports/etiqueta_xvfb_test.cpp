// The expense statement's filter on a real X server through the sdl display at 1024x600,
// without a window manager and under openbox, by the keyboard alone: the tag chosen by typing
// part of its name, "&Imprimir", and the report asked for the lines of that tag.
#include <gtest/gtest.h>

#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/reports/FFiltros.h"
#include "fintaro/reports/reports_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/lists/USComboBox.h"
#include "platform/data/connection.h"
#include "platform/display/display.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace {
namespace t = win::testing;
}  // namespace

using EtiquetaXvfb = fintaro::testing::RelatoriosTest;

TEST_F(EtiquetaXvfb, ByTheKeyboardTheExpenseStatementIsFilteredByATag) {
    // Both checks run before the database is opened, so a machine without a usable display skips
    // with nothing set up.
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    abrir_base("rel_etiqueta_xvfb");
    auto& db = *fintaro::ConexaoDb;
    db.Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
    db.Execute("INSERT INTO tbl_contatos (C_CODCON, C_GRUPO, C_NOME) VALUES (1, 2, 'Loja')");
    db.Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Casa')");
    // The two entries share kind, account, contact and category, so of the form's criteria only
    // the tag can separate them by more than date, document or history.
    db.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (1, 1, 1, 1, 1), "
               "(2, 1, 1, 1, 1)");
    db.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR) VALUES "
               "(1, '2026-01-10', 'Cimento', 80), (2, '2026-01-11', 'Pão', 9)");
    fintaro::etiquetas::GravarDoLancamento(db, 1, {"reforma"});
    // A second tag, carried by neither entry, so the typed text has another name to be told apart
    // from.
    fintaro::etiquetas::Obter(db, "viagem-2027");
    const std::int32_t reforma = fintaro::etiquetas::Procurar(db, "reforma");
    modelo_vazio("Demonstrativo de despesas");

    auto& filtro = fintaro::FFiltroDespesasImp::Obter();
    // Grouping 0 is set before the form is shown; the expected ORDER BY below uses the same 0.
    filtro.Preparar(0);
    filtro.Show();
    t::settle(500);
    // The whole window has to fit the small screen, or part of the form would be out of sight.
    win::RECT r{};
    win::GetWindowRect(filtro.hWnd(), &r);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, 1024);
    EXPECT_LE(r.bottom, 600);
    auto& etiqueta = static_cast<pelisk::USComboBox&>(filtro.controls().Item("txtEtiqueta"));
    fintaro::DefinirFoco(etiqueta);
    t::settle(200);
    // "form" lies in the middle of "reforma" and not in "viagem-2027", so a search by prefix alone
    // would fail here.
    t::xdo("type --delay 40 form");
    // Keys arrive through the X server some time after they are sent, hence the wait; the item's
    // code is compared, not its text.
    EXPECT_TRUE(t::pump_until([&] { return etiqueta.CurrentItemData() == reforma; }, 4000)) << etiqueta.ListIndex();
    t::screenshot_if_asked("filtro_etiqueta.png");
    t::x_keys("alt+i");
    EXPECT_TRUE(t::pump_until([&] { return !gravador_.chamadas.empty(); }, 8000));
    std::string sql;
    // The last matching call wins, and 21 is the length of the prefix "ConsultaSql Consulta=".
    for (const auto& c : gravador_.chamadas)
        if (c.starts_with("ConsultaSql Consulta=")) sql = c.substr(21);
    // Only the tag is set, so the equality below also proves that the untouched fields added no
    // condition.
    fintaro::CriteriosDemonstrativo c;
    c.etiqueta = reforma;
    EXPECT_EQ(sql, fintaro::ConsultaBaseDemonstrativo(fintaro::Demonstrativo::Despesas) +
                       fintaro::CriteriosSql(fintaro::Demonstrativo::Despesas, c) +
                       fintaro::OrdemDemonstrativo(fintaro::Demonstrativo::Despesas, 0, false));
    // Those lines are the tag's: the cement, not the bread.
    auto rs = db.Execute(fintaro::ConsultaBaseDemonstrativo(fintaro::Demonstrativo::Despesas) +
                         fintaro::CriteriosSql(fintaro::Demonstrativo::Despesas, c));
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields("C_HISTORICO").Value().to_string(), "Cimento");
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
    // The form may already be gone after printing, and `filtro` is a reference that must not be
    // used then.
    if (fintaro::FFiltroDespesasImp::Instancia()) filtro.Unload();
    t::reset_window_manager();
}
