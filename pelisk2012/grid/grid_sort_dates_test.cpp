// A date column whose cells carry words after the date (the program writes the weekday
// after it) sorts by the dates.
#include "pelisk2012/grid/grid_input_testing.h"

namespace {

using grid_testing::GridInput;
using pelisk::USFlexGrid;
namespace grid = pelisk::grid;

class GridSortDates : public GridInput {};

TEST_F(GridSortDates, ADateFollowedByWordsSortsByItsDate) {
    USFlexGrid& g = grid();
    g.AddColumn("Data", 1500, 4, grid::TypeDate);
    for (const char* d : {"10/03/2027 - Qua", "14/12/2026 - Seg", "n/d", "02/01/2027 - Sáb", "15/12/2026"})
        g.AddItem(d);
    auto shown = [&] {
        std::vector<std::string> v;
        for (int d = 0; d < g.Rows(); ++d) v.push_back(g.CellText(d, 0));
        return v;
    };
    g.Sort(0, grid::SortAscending);
    EXPECT_EQ(shown(), (std::vector<std::string>{"n/d", "14/12/2026 - Seg", "15/12/2026", "02/01/2027 - Sáb",
                                                 "10/03/2027 - Qua"}));
    g.Sort(0, grid::SortDescending);
    EXPECT_EQ(shown().front(), "10/03/2027 - Qua");
    EXPECT_EQ(shown().back(), "n/d");
}

}  // namespace
