// The text boxes keep themselves alive while a member runs: a repaint or a handler of their
// events runs the waiting messages, and one of them may unload their form.
#include <gmock/gmock.h>

#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/locale.h"
#include "platform/vb/lifetime_testing.h"
#include "platform/vb/vb_testing.h"

namespace {

using pelisk::USTextBox;
using pelisk::USTextBoxBase;
using pelisk::USTextBoxEx;

class TextBoxLifetime : public vb::testing::FormTest {
protected:
    vb::LocaleScope locale_{vb::Locale::brazil()};
};

// The box with text in it and the focus, and the same as a currency field; every handler
// of its events runs the queue.
template <class C>
vb::testing::LifetimeSweep sweep_of(const char* name) {
    vb::testing::LifetimeSweep s = vb::testing::sweep_of<C>(name);
    s.states = {
        [](vb::Control& c) {
            static_cast<USTextBoxBase&>(c).Text("texto de exemplo");
            c.SetFocus();
        },
        [](vb::Control& c) {
            auto& t = static_cast<USTextBoxBase&>(c);
            t.FormatType(pelisk::ENUM_FORMAT_TYPE::To_Currency);
            t.NumberOnly(true);
            t.Text("R$ 1.234,56");
        },
    };
    s.handlers = [](vb::Control& c, const std::function<void()>& run_queue) {
        auto& t = static_cast<USTextBoxBase&>(c);
        std::vector<com::ScopedConnection> links;
        for (const pelisk::TextBoxEventEntry& e : t.event_table())
            links.emplace_back(t.connect_event(e.dispid, [run_queue](com::Args&) { run_queue(); }));
        return links;
    };
    return s;
}

TEST_F(TextBoxLifetime, NoMemberOfATextBoxUsesItAfterAWaitingCloseReleasedIt) {
    for (auto [s, again] : {std::pair{sweep_of<USTextBox>("USTextBox"), &USTextBox::register_class},
                            std::pair{sweep_of<USTextBoxEx>("USTextBoxEx"), &USTextBoxEx::register_class}}) {
        again();
        const auto found = vb::testing::members_used_after_release(s);
        again();
        EXPECT_THAT(found, ::testing::IsEmpty()) << s.class_name;
    }
}

}  // namespace
