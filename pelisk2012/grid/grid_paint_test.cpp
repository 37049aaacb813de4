// What the grid draws: caption and headers, row bands, cells of each column type, lines,
// the focus rectangle and the totals line.
#include <cstdlib>

#include "pelisk2012/grid/grid_fixture.h"

namespace {

using grid_testing::GridTest;
using pelisk::USFlexGrid;

TEST_F(GridTest, EvenRowsFollowTheDrawnRowsOverFilteredOnes) {
    USFlexGrid& g = grid();
    g.Caption("Contas");
    g.AddColumn("Nome", 2000);
    g.AddColumn("Valor", 1500, 6, 1, "#,##0.00");
    g.AddColumn("Pago", 600, 5, 3);
    g.AddColumn("Progresso", 1500, 4, 4);
    for (int i = 0; i < 30; ++i)
        g.AddItem("Conta " + std::to_string(i) + "\t" + std::to_string(i * 10) + ",5\t" + (i % 2 ? "1" : "0") + "\t");
    for (int i = 0; i < 30; ++i) g.CellProgressValue(i, 3, i * 3);
    g.ShowRowNumbers(true);
    g.TotalLineShow(true);
    g.RowColSet(2, 1);
    g.Sort(1, 2);
    g.Redraw(true);
    if (const char* p = std::getenv("GRID_DUMP")) dump(g, p);
    // Every second drawn row takes the even-row colour of the Windows 8 theme.
    const int y0 = g.row_top(0, 0) + 5, y1 = g.row_top(1, 0) + 5;
    EXPECT_EQ(px(g, 120, y0), 0xFFFFFFu);
    EXPECT_EQ(px(g, 120, y1), 0xF9F9F9u);
    // Hiding row 1 makes rows 2 and 4 take it (row 2 is drawn second now).
    g.RowVisible(1, false);
    EXPECT_EQ(px(g, 120, y1), 0xF9F9F9u);
    EXPECT_EQ(px(g, 120, g.row_top(3, 0) + 5), 0xFFFFFFu);
    EXPECT_EQ(px(g, 120, g.row_top(4, 0) + 5), 0xF9F9F9u);
}

}  // namespace
