// The window "Gráfico de despesas por categoria" as a person drives it (headless): it opens on
// the month of today with the figures of GastosPorCategoria in its list and its chart; a parent
// folded by the keyboard leaves the chart with its own bar alone (its total), reopened it gives
// its children back, and the period's total stays; Left on a child goes to its parent; a period
// typed shows that period; a date that is not one, or an end before the start, is refused with
// the figures kept.
#include <gtest/gtest.h>

#include "fintaro/orcamento/FGastosCategoria.h"
#include "fintaro/orcamento/orcamento_testing.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"
#include "platform/chart/chart_control.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/runtime.h"

namespace fintaro::orcamento {
namespace {

namespace t = win::testing;
using testing::reais;

class JanelaGastos : public testing::OrcamentoTest {
protected:
    void SetUp() override {
        OrcamentoTest::SetUp();
        testing::CasaEmArvore();
        hoje_ = vb::DateSerial(2027, 3, 20);
        vb::set_clock_for_testing(&hoje_);
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            caixas_.push_back(r.prompt);
            return vb::vbOK;
        });
    }
    void TearDown() override {
        if (FGastosCategoria* f = FGastosCategoria::Instancia(); f && f->loaded()) f->Unload();
        vb::set_msgbox_hook(nullptr);
        vb::set_clock_for_testing(nullptr);
        OrcamentoTest::TearDown();
    }
    FGastosCategoria& abrir() {
        FGastosCategoria::Mostrar();
        t::pump();
        return *FGastosCategoria::Instancia();
    }
    static void tecla(int vk) {
        t::key_down(vk);
        t::key_up(vk);
        t::pump();
    }
    // The list's row of category `c`, made current.
    static void na_linha(FGastosCategoria& f, std::int32_t c) {
        for (std::int32_t r = 0; r < f.Lista()->ListCount(); ++r)
            if (f.Lista()->RowData(r) == c) f.Lista()->Row(r);
        ASSERT_EQ(f.Lista()->RowData(f.Lista()->Row()), c);
    }
    // The chart's bars as "label=height", in order.
    static std::vector<std::string> barras(FGastosCategoria& f) {
        const chart::Chart& c = f.Grafico()->data();
        std::vector<std::string> r;
        for (std::size_t i = 0; i < c.labels.size(); ++i)
            r.push_back(c.labels[i] + "=" + vb::Format(vb::Variant(c.series[0].values[i] + c.series[1].values[i]), "0.00"));
        return r;
    }
    std::string total_do_servidor(const char* de, const char* ate) {
        return linhas(std::string("SELECT CAST(SUM(d.C_VALOR) AS CHAR) FROM tbl_financeiro_comp d JOIN tbl_financeiro f "
                                  "ON f.C_CODFIN = d.C_CODFIN WHERE f.C_TIPO = 1 AND d.C_DATA BETWEEN '") +
                      de + "' AND '" + ate + "'")[0][0];
    }
    vb::Date hoje_;
    std::vector<std::string> caixas_;
};

TEST_F(JanelaGastos, OpensOnTheMonthAndFoldsParentsOutOfTheChartByKeyboard) {
    FGastosCategoria& f = abrir();
    const auto esperado = GastosPorCategoria(vb::DateSerial(2027, 3, 1), vb::DateSerial(2027, 3, 31));
    ASSERT_EQ(f.Gastos().size(), esperado.size());
    pelisk::USFlexGrid& g = *f.Lista();
    ASSERT_EQ(g.ListCount(), static_cast<std::int32_t>(esperado.size()));
    for (std::size_t i = 0; i < esperado.size(); ++i) {
        EXPECT_EQ(g.RowData(static_cast<std::int32_t>(i)), esperado[i].codigo);
        EXPECT_EQ(g.CellText(static_cast<std::int32_t>(i), 1), vb::Format(vb::Variant(esperado[i].total), "#,##0.00"));
    }
    const std::string rodape =
        "01/03/2027 a 31/03/2027: total " + vb::Format(vb::Variant(reais(total_do_servidor("2027-03-01", "2027-03-31").c_str())), "#,##0.00");
    EXPECT_EQ(f.Grafico()->data().footer, rodape);
    const std::vector<std::string> aberto = barras(f);
    EXPECT_EQ(aberto, (std::vector<std::string>{"Alimentação=250,00", "Casa=2645,00", "Aluguel=1500,00", "Contas=395,00",
                                                "Água=120,00", "Luz=275,00", "Limpeza=50,00", "Lazer=60,00",
                                                "Cinema=60,00"}));

    // Casa folded: its bar alone, the whole of it; the period's total unchanged.
    g.SetFocus();
    na_linha(f, testing::ArvCasa);
    tecla(win::VK_LEFT);
    EXPECT_TRUE(f.Dobrada(testing::ArvCasa));
    EXPECT_EQ(barras(f), (std::vector<std::string>{"Alimentação=250,00", "Casa=2645,00", "Lazer=60,00", "Cinema=60,00"}));
    EXPECT_EQ(f.Grafico()->data().footer, rodape);
    EXPECT_EQ(g.RowData(g.Row()), testing::ArvCasa);
    EXPECT_FALSE(g.RowVisible(3));
    tecla(win::VK_RIGHT);
    EXPECT_EQ(barras(f), aberto);

    // Left on a leaf goes to its parent; there it folds that parent alone.
    na_linha(f, testing::ArvLuz);
    tecla(win::VK_LEFT);
    EXPECT_EQ(g.RowData(g.Row()), testing::ArvContas);
    tecla(win::VK_LEFT);
    EXPECT_EQ(barras(f), (std::vector<std::string>{"Alimentação=250,00", "Casa=2645,00", "Aluguel=1500,00",
                                                   "Contas=395,00", "Limpeza=50,00", "Lazer=60,00", "Cinema=60,00"}));
    na_linha(f, testing::ArvLazer);
    tecla(win::VK_SUBTRACT);
    EXPECT_EQ(barras(f), (std::vector<std::string>{"Alimentação=250,00", "Casa=2645,00", "Aluguel=1500,00",
                                                   "Contas=395,00", "Limpeza=50,00", "Lazer=60,00"}));
    tecla(win::VK_MULTIPLY);
    EXPECT_EQ(barras(f), aberto);
    EXPECT_TRUE(caixas_.empty());
}

TEST_F(JanelaGastos, APeriodTypedIsShownAndOneThatIsNoPeriodIsRefused) {
    FGastosCategoria& f = abrir();
    auto& de = *dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtDe"));
    auto& ate = *dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtAte"));
    struct Caso {
        const char *de, *ate;
        bool aceito;
    };
    const Caso casos[] = {
        {"31/02/2027", "28/02/2027", false},
        {"01/03/2027", "28/02/2027", false},
        {"01/02/2027", "", false},
        {"01/02/2027", "28/02/2027", true},
        {"01/01/2027", "31/03/2027", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.de) + " - " + c.ate);
        const auto antes = f.Gastos();
        caixas_.clear();
        de.Text(c.de);
        ate.Text(c.ate);
        ate.SetFocus();
        tecla(win::VK_RETURN);
        if (!c.aceito) {
            EXPECT_EQ(caixas_.size(), 1u);
            EXPECT_EQ(f.Gastos().size(), antes.size());
            continue;
        }
        EXPECT_TRUE(caixas_.empty());
        const auto esperado = GastosPorCategoria(*DataDeTexto(c.de), *DataDeTexto(c.ate));
        ASSERT_EQ(f.Gastos().size(), esperado.size());
        for (std::size_t i = 0; i < esperado.size(); ++i) EXPECT_EQ(f.Gastos()[i].total, esperado[i].total);
        EXPECT_EQ(f.Grafico()->data().footer.substr(0, 23), std::string(c.de) + " a " + c.ate);
    }
}

}  // namespace
}  // namespace fintaro::orcamento
