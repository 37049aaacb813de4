// The grid's members keep the grid alive while they run: a repaint runs the waiting
// messages, and one of them may unload the grid's form.
#include <gmock/gmock.h>

#include "pelisk2012/grid/grid_testing.h"
#include "platform/vb/lifetime_testing.h"

namespace {

using grid_testing::GridTest;
using pelisk::USFlexGrid;

void fill(USFlexGrid& g) {
    g.AddColumn("Conta", 1500);
    g.AddColumn("Valor", 1500, 6, 1, "#,##0.00");
    g.AddColumn("Pago", 600, 5, 3);
    for (int i = 0; i < 30; ++i) g.AddItem("linha " + std::to_string(i) + "\t" + std::to_string(i * 10) + "\t1");
}

// A member whose repaint or whose event's handler runs a waiting close goes on with the grid,
// painting or not (the instalment form adds its row with painting off and turns it on again).
TEST_F(GridTest, NoMemberUsesTheGridAfterAWaitingCloseReleasedIt) {
    vb::testing::LifetimeSweep sweep = vb::testing::sweep_of<USFlexGrid>("USFlexGrid");
    sweep.states = {
        [](vb::Control& c) {
            auto& g = static_cast<USFlexGrid&>(c);
            fill(g);
            g.Redraw(true);
        },
        [](vb::Control& c) {
            auto& g = static_cast<USFlexGrid&>(c);
            g.Redraw(false);
            fill(g);
        },
    };
    sweep.handlers = [](vb::Control& c, const std::function<void()>& run_queue) {
        std::vector<com::ScopedConnection> links;
        for (const pelisk::GridEventId& e : pelisk::grid_events)
            links.emplace_back(static_cast<USFlexGrid&>(c).connect_event(e.dispid, [run_queue](com::Args&) { run_queue(); }));
        return links;
    };
    const std::vector<std::string> found = vb::testing::members_used_after_release(sweep);
    USFlexGrid::register_class();
    EXPECT_THAT(found, ::testing::IsEmpty());
}

}  // namespace
