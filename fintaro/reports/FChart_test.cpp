/*
 * Checks the yearly chart from its SQL text to the pixels drawn and the report printed. The first
 * test looks only at the query string; the other two open a test database, show the form and read
 * its figures and the chart's computed layout. The main test also presses both buttons, catching
 * the report through a preview hook, while the last covers a year without entries.
 */
#include "fintaro/reports/FChart.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fintaro/reports/reports_testing.h"
#include "fintaro/startup/conexao.h"
#include "platform/base/datetime.h"
#include "platform/chart/chart_control.h"
#include "platform/data/connection.h"
#include "platform/report/layout.h"
#include "platform/report/preview.h"
#include "platform/system/paths.h"

using Grafico = fintaro::testing::RelatoriosTest;
using fintaro::ConexaoDb;

TEST(GraficoConsultas, OneQueryForTheWholeYear) {
    const std::string q = fintaro::ConsultaGrafico(2024);
    EXPECT_NE(q.find("tbl_financeiro_comp.C_DATA BETWEEN '2024-01-01' AND '2024-12-31' GROUP BY tbl_financeiro.C_TIPO, "
                     "MONTH(tbl_financeiro_comp.C_DATA);"),
              std::string::npos)
        << q;
    EXPECT_EQ(q.find("DATE_FORMAT"), std::string::npos);
}

TEST_F(Grafico, MonthsAveragesPixelsAndThePictureReport) {
    abrir_base("rel_grafico");
    vb::Date hoje = vb::DateSerial(2024, 6, 10);
    // Pinning the date makes 2024 the current year, the one charted; the clock is reset at the end
    // of the test so that later tests do not inherit it.
    vb::set_clock_for_testing(&hoje);
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (1,0,1,NULL),(2,1,1,NULL),(3,2,1,2)");
    // Three rows must be left out: the 999 is not concluded, the 5000 belongs to 2023, and the
    // 7777 hangs on the entry of type 2, which is neither income nor expense. The others include
    // both ends of the year and 29 February.
    ConexaoDb->Execute(
        "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(1,'2024-02-29',1200,1),(1,'2024-01-01',10.5,1),(1,'2024-03-01',999,0),(1,'2023-02-10',5000,1),"
        "(2,'2024-12-31',600,1),(2,'2024-02-01',0.25,1),(3,'2024-02-15',7777,1)");
    fintaro::FChart::Mostrar();
    fintaro::FChart* f = fintaro::FChart::Instancia();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->Carregado());
    const auto& d = f->Dados();
    EXPECT_EQ(d.valores_receitas, "10,5*1200*0*0*0*0*0*0*0*0*0*0");
    EXPECT_EQ(d.valores_despesas, "0*0,25*0*0*0*0*0*0*0*0*0*600");
    EXPECT_EQ(d.maior, 1200);
    // Averages divide by all twelve months, empty ones included: 1210.5 / 12 = 100.875, shown as
    // 100,88, and 600.25 / 12 = 50.02.
    EXPECT_EQ(d.medias, "Média de receitas: 100,88 - Média de despesas: 50,02");
    // The chart as drawn: the axis climbs in steps of 250 to 1.250, the first round mark above
    // the largest sum; February's income bar reaches 1200 of it, December's expense bar 600.
    auto* g = f->Grafico();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->data().series[0].name, "RECEITAS");
    EXPECT_EQ(g->data().labels.size(), 12u);
    EXPECT_EQ(g->data().footer, d.medias);
    chart::Layout l = g->CurrentLayout();
    const int altura = l.plot.bottom - l.plot.top;
    EXPECT_DOUBLE_EQ(l.scale.step, 250);
    EXPECT_DOUBLE_EQ(l.scale.top, 1250);
    EXPECT_NEAR(l.bars[0][1].bottom - l.bars[0][1].top, altura * 1200.0 / 1250.0, 1);
    EXPECT_NEAR(l.bars[1][11].bottom - l.bars[1][11].top, altura * 600.0 / 1250.0, 1);
    // The sample is taken at the middle of February's income bar, three pixels above its foot, so
    // it falls inside the fill.
    EXPECT_EQ(win::GetPixel(g->hDC(), (l.bars[0][1].left + l.bars[0][1].right) / 2, l.bars[0][1].bottom - 3), 0x9C321Fu);
    // Printing: a JPEG in the private folder shown by the picture report, then deleted.
    modelos_reais();
    report::Document previa;
    // The hook copies the document, because it is examined after the click has returned.
    report::set_preview_hook([&](const report::Document& doc, const report::PreviewOptions&) { previa = doc; });
    f->USBtn_Click(0);
    report::set_preview_hook(nullptr);
    ASSERT_EQ(previa.pages.size(), 1u);
    std::string figura;
    for (const auto& it : previa.pages[0].items)
        if (it.name == "picChart") figura = it.file;
    EXPECT_TRUE(figura.ends_with(".jpg")) << figura;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(figura.rfind(win::private_temp_folder()->string(), 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(figura));
    EXPECT_TRUE(mensagens_.empty());
    f->USBtn_Click(1);
    EXPECT_FALSE(fintaro::FChart::Instancia());
    vb::set_clock_for_testing(nullptr);
}

TEST_F(Grafico, AnEmptyYearDrawsFlatWithZeroAverages) {
    abrir_base("rel_grafico_vazio");
    // No date is pinned here: with no entries, the result is the same for any year.
    fintaro::FChart::Mostrar();
    fintaro::FChart* f = fintaro::FChart::Instancia();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Dados().valores_receitas, "0*0*0*0*0*0*0*0*0*0*0*0");
    EXPECT_EQ(f->Dados().maior, 0);
    EXPECT_EQ(f->Dados().medias, "Média de receitas: 0,00 - Média de despesas: 0,00");
    chart::Layout l = f->Grafico()->CurrentLayout();
    // A zero maximum must still give a valid layout, with each bar of zero height.
    for (const auto& s : l.bars)
        for (const auto& b : s) EXPECT_EQ(b.bottom, b.top);
    f->Unload();
}
