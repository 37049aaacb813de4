#include "platform/chart/chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/base/error.h"
#include "platform/chart/chart_control.h"
#include "platform/gdi/gdi_testing.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/vb/form.h"
#include "platform/vb/vb_testing.h"

namespace fs = std::filesystem;

namespace {

const win::COLORREF kIncome = 0x9C321F, kExpense = 0x80, kBack = 0xFEFBF7;

chart::Chart year(std::vector<double> income, std::vector<double> expense, double max) {
    chart::Chart c;
    c.series = {{"RECEITAS", income, kIncome}, {"DESPESAS", expense, kExpense}};
    c.labels = chart::split_items("Jan*Fev*Mar*Abr*Mai*Jun*Jul*Ago*Set*Out*Nov*Dez");
    c.axis_max = max;
    c.footer = "Média de receitas: 1,00 - Média de despesas: 2,00";
    c.background = kBack;
    return c;
}

// A 32-bpp picture to draw on, read back as COLORREF values.
struct Canvas : win::testing::Canvas {
    Canvas(int w, int h) : win::testing::Canvas(w, h) {}
    win::COLORREF at(int x, int y) const {
        const std::uint8_t* p = row(y) + x * 4;
        return win::RGB(p[2], p[1], p[0]);
    }
};

}  // namespace

TEST(ChartTexts, ItemsAndValuesInTheLocale) {
    EXPECT_EQ(chart::split_items("RECEITAS*DESPESAS"), (std::vector<std::string>{"RECEITAS", "DESPESAS"}));
    EXPECT_EQ(chart::split_items("Jan*Fev*Mar*Abr*Mai*Jun*Jul*Ago*Set*Out*Nov*Dez").size(), 12u);
    EXPECT_EQ(chart::parse_values("10,5*0*1234,25"), (std::vector<double>{10.5, 0, 1234.25}));
    EXPECT_EQ(chart::join_values({10.5, 0, 1234.25, 0.1}), "10,5*0*1234,25*0,1");
    EXPECT_EQ(chart::parse_values(chart::join_values({1e6, 3.75})), (std::vector<double>{1e6, 3.75}));
    EXPECT_TRUE(chart::parse_values("").empty());
    for (const char* bad : {"1*x", "1**2", "1.000,5"}) EXPECT_THROW(chart::parse_values(bad), vb::Error) << bad;
    vb::Locale us;
    us.decimal_symbol = ".";
    EXPECT_EQ(chart::parse_values("2.5*3", us), (std::vector<double>{2.5, 3}));
}

TEST(ChartDrawing, BackgroundBarColoursAndHeightsFollowTheValues) {
    Canvas cv(600, 300);
    std::vector<double> inc(12, 0), exp(12, 0);
    inc[0] = 100, inc[5] = 50, exp[0] = 25, exp[11] = 100;
    chart::Chart c = year(inc, exp, 100);
    chart::draw(cv.dc, {0, 0, 600, 300}, c);
    chart::Layout l = chart::lay_out(cv.dc, {0, 0, 600, 300}, c);
    const int plot_h = l.plot.bottom - l.plot.top;
    EXPECT_EQ(cv.at(2, 2), kBack);
    EXPECT_EQ(cv.at(599, 150), kBack);
    ASSERT_EQ(l.bars.size(), 2u);
    ASSERT_EQ(l.bars[0].size(), 12u);
    auto height = [](const win::RECT& r) { return r.bottom - r.top; };
    EXPECT_EQ(height(l.bars[0][0]), plot_h);
    EXPECT_NEAR(height(l.bars[0][5]), plot_h / 2.0, 1);
    EXPECT_NEAR(height(l.bars[1][0]), plot_h / 4.0, 1);
    EXPECT_EQ(height(l.bars[1][3]), 0);
    // The bars are there in their colours, the income bar left of the expense bar.
    auto mid = [](const win::RECT& r) { return win::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    EXPECT_EQ(cv.at(mid(l.bars[0][0]).x, mid(l.bars[0][0]).y), kIncome);
    EXPECT_EQ(cv.at(mid(l.bars[1][11]).x, mid(l.bars[1][11]).y), kExpense);
    EXPECT_LT(l.bars[0][0].right, l.bars[1][0].right);
    // Above the January expense bar: background or grid, not the bar colour.
    EXPECT_NE(cv.at(mid(l.bars[1][0]).x, l.bars[1][0].top - 3), kExpense);
    // Groups in month order, labels under them.
    for (int m = 1; m < 12; ++m) EXPECT_GT(l.bars[0][m].left, l.bars[0][m - 1].left);
    EXPECT_GE(l.label_cells[0].top, l.plot.bottom);
    EXPECT_GT(l.footer.top, l.label_cells[0].bottom);
}

// A line beside bars (the budget's year of one category: what was available as bars, what was
// spent as a line): the bars take the group's width alone, the line passes over the middle of
// each group at the height of its value, marked there, in its colour.
TEST(ChartDrawing, ALineRunsThroughTheMiddleOfEachGroupBesideTheBars) {
    Canvas cv(600, 300);
    chart::Chart c = year(std::vector<double>(12, 100), {}, 100);
    c.series[1] = {"REALIZADO", {0, 50, 100, 25, 0, 0, 0, 0, 0, 0, 0, 75}, kExpense, chart::Kind::Line};
    chart::draw(cv.dc, {0, 0, 600, 300}, c);
    chart::Layout l = chart::lay_out(cv.dc, {0, 0, 600, 300}, c);
    ASSERT_EQ(l.bars[0].size(), 12u);
    EXPECT_TRUE(l.bars[1].empty());
    EXPECT_TRUE(l.points[0].empty());
    ASSERT_EQ(l.points[1].size(), 12u);
    const int plot_h = l.plot.bottom - l.plot.top;
    for (std::size_t p = 0; p < 12; ++p) {
        const win::RECT& b = l.bars[0][p];
        EXPECT_EQ(l.points[1][p].x, (l.label_cells[p].left + l.label_cells[p].right) / 2) << p;
        // The one bar of the group takes 70 % of it, as two would together.
        EXPECT_NEAR(b.right - b.left, (l.label_cells[p].right - l.label_cells[p].left) * 0.7, 1) << p;
        EXPECT_NEAR(l.plot.bottom - l.points[1][p].y, plot_h * c.series[1].values[p] / 100.0, 1) << p;
    }
    // Its marks and the segment between two of them in its colour, over the bars.
    for (std::size_t p : {1u, 2u, 11u}) EXPECT_EQ(cv.at(l.points[1][p].x, l.points[1][p].y), kExpense) << p;
    const win::POINT a = l.points[1][2], b = l.points[1][3];
    bool no_meio = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) no_meio = no_meio || cv.at((a.x + b.x) / 2 + dx, (a.y + b.y) / 2 + dy) == kExpense;
    EXPECT_TRUE(no_meio);
    // A bar where the line does not pass keeps its colour.
    EXPECT_EQ(cv.at(l.bars[0][6].left + 1, (l.plot.top + l.plot.bottom) / 2), kIncome);
}

// The axis climbs in round steps (1, 2, 2.5 or 5 times a power of ten) to the first of them at or
// above the year's largest sum, as a reader of any chart expects: never max/5 (1.534 / 3.068 ...).
TEST(ChartAxis, RoundStepsUpToTheFirstMarkAboveTheLargestValue) {
    struct Caso {
        double maior;
        std::vector<std::string> marcas;
    };
    const Caso casos[] = {
        {7670, {"0", "2.000", "4.000", "6.000", "8.000"}},
        {1000, {"0", "200", "400", "600", "800", "1.000"}},
        {1001, {"0", "250", "500", "750", "1.000", "1.250"}},
        {100, {"0", "20", "40", "60", "80", "100"}},
        {3, {"0", "1", "2", "3"}},
        {12, {"0,00", "2,50", "5,00", "7,50", "10,00", "12,50"}},
        {40, {"0", "10", "20", "30", "40"}},
        {0.5, {"0,00", "0,10", "0,20", "0,30", "0,40", "0,50"}},
        {0.03, {"0,00", "0,01", "0,02", "0,03"}},
        {0.001, {"0,00", "0,01"}},
        {98765.43, {"0", "20.000", "40.000", "60.000", "80.000", "100.000"}},
        {1234567.89, {"0", "250.000", "500.000", "750.000", "1.000.000", "1.250.000"}},
        {0, {"0,00"}},
        {-5, {"0,00"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.maior);
        const chart::Scale s = chart::axis_scale(caso.maior);
        EXPECT_EQ(chart::axis_labels(s), caso.marcas);
        if (caso.maior > 0) {
            EXPECT_GE(s.top, caso.maior);
            EXPECT_LE(s.divisions, 5);
            EXPECT_LT(s.top - s.step, caso.maior);
        }
    }
    // Fewer divisions asked for give longer steps.
    EXPECT_EQ(chart::axis_labels(chart::axis_scale(7670, 2)), (std::vector<std::string>{"0", "5.000", "10.000"}));
}

// The bars stand against the rounded axis: the largest one reaches its share of the top mark.
TEST(ChartDrawing, BarsStandAgainstTheRoundedAxis) {
    Canvas cv(600, 300);
    std::vector<double> inc(12, 0), exp(12, 0);
    inc[0] = 7670, exp[1] = 4000;
    chart::Chart c = year(inc, exp, 7670);
    const chart::Layout l = chart::lay_out(cv.dc, {0, 0, 600, 300}, c);
    const int plot_h = l.plot.bottom - l.plot.top;
    EXPECT_DOUBLE_EQ(l.scale.top, 8000);
    EXPECT_NEAR(l.bars[0][0].bottom - l.bars[0][0].top, plot_h * 7670.0 / 8000.0, 1);
    EXPECT_NEAR(l.bars[1][1].bottom - l.bars[1][1].top, plot_h / 2.0, 1);
}

TEST(ChartDrawing, AnEmptyYearDrawsFlat) {
    Canvas cv(400, 200);
    chart::Chart c = year(std::vector<double>(12, 0), std::vector<double>(12, 0), 0);
    chart::draw(cv.dc, {0, 0, 400, 200}, c);
    chart::Layout l = chart::lay_out(cv.dc, {0, 0, 400, 200}, c);
    for (const auto& s : l.bars)
        for (const auto& b : s) EXPECT_EQ(b.bottom - b.top, 0);
    int coloured = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) coloured += cv.at(x, y) == kIncome || cv.at(x, y) == kExpense;
    // Only the two legend squares carry the series colours.
    EXPECT_GT(coloured, 0);
    EXPECT_LT(coloured, 2 * 12 * 12);
    EXPECT_EQ(cv.at(1, 1), kBack);
    // The scale is labelled at its base only: no "0,00" beside each grid line.
    int inked = 0;
    for (int y = l.plot.top - 6; y < l.plot.bottom - 12; ++y)
        for (int x = 0; x < l.plot.left - 2; ++x) inked += cv.at(x, y) != kBack;
    EXPECT_EQ(inked, 0);
    int base = 0;
    for (int y = l.plot.bottom - 8; y < l.plot.bottom + 8; ++y)
        for (int x = 0; x < l.plot.left - 2; ++x) base += cv.at(x, y) != kBack;
    EXPECT_GT(base, 0);
}

// Month labels on a chart too narrow for all twelve side by side (the main window on a
// 600-pixel screen): they take turns over two or more rows, so that every month, December
// too, has its label and none runs into the next in its row; where they fit, one row.
TEST(ChartDrawing, EveryMonthHasItsLabelAndNoneRunsIntoTheNext) {
    chart::Chart c = year(std::vector<double>(12, 50), std::vector<double>(12, 25), 100);
    for (int width : {600, 400, 190, 120}) {
        SCOPED_TRACE(width);
        Canvas cv(width, 200);
        const chart::Layout l = chart::lay_out(cv.dc, {0, 0, width, 200}, c);
        chart::draw(cv.dc, {0, 0, width, 200}, c);
        if (width >= 400) {
            EXPECT_EQ(l.label_rows, 1u);
        } else {
            EXPECT_GT(l.label_rows, 1u);
        }
        auto inked = [&](int x, int top, int bottom) {
            for (int y = top; y < bottom; ++y)
                if (cv.at(x, y) != kBack) return true;
            return false;
        };
        for (std::size_t p = 0; p < 12; ++p) {
            const win::RECT r = l.label_rect(p);
            // Drawn whole inside the chart, between the plot and the averages line...
            EXPECT_GE(r.top, l.plot.bottom);
            EXPECT_LE(r.bottom, l.footer.top);
            int first = -1, last = -1;
            for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(width, static_cast<int>(r.right)); ++x)
                if (inked(x, r.top, r.bottom)) last = x, first = first < 0 ? x : first;
            ASSERT_GE(first, 0) << "no label for month " << p + 1;
            EXPECT_GT(first, 0);
            EXPECT_LT(last, width - 1);
            // ...under its own bars: its ink spans the middle of its point.
            const int centre = (l.label_cells[p].left + l.label_cells[p].right) / 2;
            EXPECT_LE(first, centre);
            EXPECT_GE(last, centre);
            // A column of background between it and the next label of its row.
            if (p + l.label_rows >= 12) continue;
            const int next = (l.label_cells[p + l.label_rows].left + l.label_cells[p + l.label_rows].right) / 2;
            bool gap = false;
            for (int x = centre; x < next && !gap; ++x) gap = !inked(x, r.top, r.bottom);
            EXPECT_TRUE(gap) << "label " << p + 1 << " runs into label " << p + 1 + l.label_rows;
        }
    }
}

// The averages line under a chart narrower than it (the main window's on a 600-pixel screen):
// broken into lines about as wide as each other, every glyph of it drawn inside the chart and
// below the month labels; a break between the two averages takes the " - " away, so no line
// begins or ends with a lone dash. Where it fits it stays one line across the chart.
TEST(ChartDrawing, AFooterWiderThanTheChartIsBrokenIntoLinesThatShowItWhole) {
    chart::Chart c = year(std::vector<double>(12, 50), std::vector<double>(12, 25), 100);
    c.footer = "Média de receitas: 12.345,67 - Média de despesas: 1.234,56";
    struct Footer {
        chart::Layout layout;
        int ink = 0, first = -1, last = -1;       // ink pixels under the labels, their columns
        std::vector<std::pair<int, int>> lines;   // each line's first and last inked column
    };
    auto drawn = [&](const chart::Chart& chart, int width) {
        Canvas cv(width, 200);
        Footer r;
        r.layout = chart::lay_out(cv.dc, {0, 0, width, 200}, chart);
        chart::draw(cv.dc, {0, 0, width, 200}, chart);
        const int th = r.layout.label_cells[0].bottom - r.layout.label_cells[0].top;
        const int below = r.layout.label_rect(r.layout.label_rows - 1).bottom;
        for (int y = below; y < 200; ++y)
            for (int x = 0; x < width; ++x) {
                if (cv.at(x, y) == kBack) continue;
                ++r.ink;
                if (r.first < 0 || x < r.first) r.first = x;
                r.last = std::max(r.last, x);
                const std::size_t line = static_cast<std::size_t>(std::max(0, y - r.layout.footer.top) / th);
                if (r.lines.size() <= line) r.lines.resize(line + 1, {width, -1});
                r.lines[line] = {std::min(r.lines[line].first, x), std::max(r.lines[line].second, x)};
            }
        return r;
    };
    struct Case {
        int width;
        std::size_t lines;
    };
    for (const Case k : {Case{600, 1}, Case{400, 1}, Case{250, 2}, Case{190, 2}, Case{120, 3}}) {
        SCOPED_TRACE(k.width);
        const Footer f = drawn(c, k.width);
        const chart::Layout& l = f.layout;
        const int th = l.label_cells[0].bottom - l.label_cells[0].top;
        ASSERT_EQ(l.footer_lines.size(), k.lines);
        // Each line, drawn alone on a chart wide enough for it, has the ink it has here: no
        // line is cut off or drawn over.
        int whole = 0;
        std::string joined;
        for (const std::string& t : l.footer_lines) {
            chart::Chart alone = c;
            alone.footer = t;
            whole += drawn(alone, 1200).ink;
            EXPECT_NE(t.front(), '-') << t;
            EXPECT_NE(t.back(), '-') << t;
            EXPECT_EQ(t.find("  "), std::string::npos) << t;
            joined += (joined.empty() ? "" : "|") + t;
        }
        EXPECT_EQ(f.ink, whole) << "the footer is cut off or drawn over";
        if (k.lines == 2) {
            EXPECT_EQ(joined, "Média de receitas: 12.345,67|Média de despesas: 1.234,56");
        }
        EXPECT_GT(f.first, 0);
        EXPECT_LT(f.last, k.width - 1);
        EXPECT_GE(l.footer.top, l.label_rect(l.label_rows - 1).bottom);
        EXPECT_EQ(l.footer.bottom - l.footer.top, static_cast<int>(k.lines) * th);
        EXPECT_EQ(f.lines.size(), k.lines);
        if (k.lines == 1) {
            // As it always was: one line as wide as the chart.
            EXPECT_EQ(l.footer.left, 0);
            EXPECT_EQ(l.footer.right, k.width);
            EXPECT_EQ(l.footer_lines[0], c.footer);
        } else {
            // No line much shorter than the widest: none ends in a lone word.
            int widest = 0, narrowest = k.width;
            for (const auto& [a, b] : f.lines) widest = std::max(widest, b - a), narrowest = std::min(narrowest, b - a);
            EXPECT_GE(narrowest * 3, widest * 2);
        }
    }
}

TEST(ChartDrawing, JpegDecodesWithTheChart) {
    fs::path f = fs::temp_directory_path() / ("chart_test_" + std::to_string(::getpid()) + ".jpg");
    std::vector<double> inc(12, 0), exp(12, 0);
    inc[2] = 80;
    exp[2] = 40;
    chart::Chart c = year(inc, exp, 80);
    ASSERT_TRUE(chart::save_jpeg(c, 500, 250, f.string()));
    Canvas cv(500, 250);
    chart::Layout l = chart::lay_out(cv.dc, {0, 0, 500, 250}, c);
    gdiplus::GdiplusStartupInput in;
    gdiplus::ULONG_PTR token = 0;
    ASSERT_EQ(gdiplus::GdiplusStartup(&token, &in, nullptr), gdiplus::Status::Ok);
    gdiplus::GpImage* img = nullptr;
    ASSERT_EQ(gdiplus::GdipLoadImageFromFile(f.string(), &img), gdiplus::Status::Ok);
    std::uint32_t w = 0, h = 0;
    gdiplus::GdipGetImageWidth(img, &w);
    gdiplus::GdipGetImageHeight(img, &h);
    EXPECT_EQ(w, 500u);
    EXPECT_EQ(h, 250u);
    auto near = [&](int x, int y, win::COLORREF want) {
        std::uint32_t px = 0;
        gdiplus::GdipBitmapGetPixel(img, x, y, &px);
        int r = (px >> 16) & 255, g = (px >> 8) & 255, b = px & 255;
        return std::abs(r - static_cast<int>(want & 255)) < 24 && std::abs(g - static_cast<int>((want >> 8) & 255)) < 24 &&
               std::abs(b - static_cast<int>((want >> 16) & 255)) < 24;
    };
    const auto& bi = l.bars[0][2];
    const auto& be = l.bars[1][2];
    EXPECT_TRUE(near((bi.left + bi.right) / 2, (bi.top + bi.bottom) / 2, kIncome));
    EXPECT_TRUE(near((be.left + be.right) / 2, (be.top + be.bottom) / 2, kExpense));
    EXPECT_TRUE(near(3, 3, kBack));
    gdiplus::GdipDisposeImage(img);
    gdiplus::GdiplusShutdown(token);
    fs::remove(f);
}

class ChartForm : public vb::testing::FormTest {};

TEST_F(ChartForm, TheControlOfAFormFileDrawsItsChart) {
    chart::ChartControl::register_class();
    auto form = com::make_ref<vb::Form>();
    form->form_text("FGrafico.form",
                    "PeliskForm 1\nBegin Form FGrafico\n    ClientWidth = 9000\n    ClientHeight = 4500\n"
                    "    Begin Chart RMChartX1\n        Left = 0\n        Top = 0\n        Width = 9000\n        Height = 4500\n"
                    "    End\nEnd\n");
    form->Load();
    auto& ch = static_cast<chart::ChartControl&>(form->controls().Item("RMChartX1"));
    std::vector<double> inc(12, 10), exp(12, 5);
    ch.data() = year(inc, exp, 10);
    ch.Draw();
    chart::Layout l = ch.CurrentLayout();
    EXPECT_EQ(l.plot.right <= 600, true);
    win::HDC dc = ch.hDC();
    const auto& b = l.bars[0][6];
    EXPECT_EQ(win::GetPixel(dc, (b.left + b.right) / 2, (b.top + b.bottom) / 2), kIncome);
    EXPECT_EQ(win::GetPixel(dc, 2, 2), kBack);
    fs::path f = fs::temp_directory_path() / ("chart_form_" + std::to_string(::getpid()) + ".jpg");
    EXPECT_TRUE(ch.SaveJpeg(f.string()));
    EXPECT_GT(fs::file_size(f), 1000u);
    fs::remove(f);
    form->Unload();
}
