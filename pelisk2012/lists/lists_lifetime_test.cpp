// The list box, the combo box and the scroll bar keep themselves alive while a member runs:
// a repaint or a handler of their events runs the waiting messages, and one of them may
// unload their form.
#include <gmock/gmock.h>

#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/lists/USScrollBar.h"
#include "platform/vb/lifetime_testing.h"
#include "platform/vb/vb_testing.h"

namespace {

using pelisk::USComboBox;
using pelisk::USListBox;
using pelisk::USScrollBar;

class ListsLifetime : public vb::testing::FormTest {
protected:
    // The sweep of C in the state `state` makes, with a handler that runs the queue (as one
    // that repaints or shows a box does) on each of `events`; C is registered again after.
    template <class C, class... E>
    void expect_none_used_after_release(const char* name, std::function<void(C&)> state, E... events) {
        C::register_class();
        vb::testing::LifetimeSweep s = vb::testing::sweep_of<C>(name);
        s.states = {[state](vb::Control& c) { state(static_cast<C&>(c)); }};
        s.handlers = [=](vb::Control& c, const std::function<void()>& run_queue) {
            std::vector<com::ScopedConnection> links;
            (links.emplace_back((static_cast<C&>(c).*events).connect([run_queue](auto&&...) { run_queue(); })), ...);
            return links;
        };
        const auto found = vb::testing::members_used_after_release(s);
        C::register_class();
        EXPECT_THAT(found, ::testing::IsEmpty()) << name;
    }
};

template <class C>
void fill(C& c) {
    for (int i = 0; i < 40; ++i) c.AddItem(vb::Variant("Item " + std::to_string(i)), i);
    c.ListIndex(3);
}

TEST_F(ListsLifetime, NoMemberOfAListOrScrollBarUsesItAfterAWaitingCloseReleasedIt) {
    expect_none_used_after_release<USListBox>("USListBox", fill<USListBox>, &USListBox::Click, &USListBox::DblClick,
                                              &USListBox::ListIndexChange, &USListBox::Scroll, &USListBox::TopIndexChange);
    expect_none_used_after_release<USComboBox>("USComboBox", fill<USComboBox>, &USComboBox::SelectionMade,
                                               &USComboBox::TotalItems, &USComboBox::Click, &USComboBox::Change,
                                               &USComboBox::ListIndexChange, &USComboBox::Scroll,
                                               &USComboBox::TopIndexChange);
    expect_none_used_after_release<USScrollBar>(
        "USScrollBar",
        [](USScrollBar& b) {
            b.Max(100);
            b.Value(40);
        },
        &USScrollBar::Change, &USScrollBar::Scroll);
}

}  // namespace
