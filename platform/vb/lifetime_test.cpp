// A form's own members and the runtime's text box keep their object alive while they run: a
// handler they run (the form's Form_Resize, a Change of the box) may run the waiting
// messages, and one of them may unload the form.
#include <gmock/gmock.h>

#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/lifetime_testing.h"
#include "platform/vb/textbox.h"
#include "platform/vb/vb_testing.h"

namespace {

using vb::testing::Watched;

// A form whose every handler runs the waiting messages.
class Busy : public vb::Form {
public:
    void Form_Activate() override { win::testing::pump(); }
    void Form_Deactivate() override { win::testing::pump(); }
    void Form_Resize() override { win::testing::pump(); }
    void Form_Paint() override { win::testing::pump(); }
    void Form_Click() override { win::testing::pump(); }
};

class Lifetime : public vb::testing::FormTest {};

TEST_F(Lifetime, NoMemberOfAFormUsesItAfterItsHandlersRanAWaitingClose) {
    const auto found = vb::testing::form_members_used_after_release([] { return com::Ref<vb::Form>(com::make_ref<Watched<Busy>>()); });
    EXPECT_THAT(found, ::testing::IsEmpty());
}

TEST_F(Lifetime, NoMemberOfTheRuntimesTextBoxUsesItAfterAWaitingCloseReleasedIt) {
    vb::testing::LifetimeSweep s = vb::testing::sweep_of<vb::TextBox>("TextBox");
    s.states = {[](vb::Control& c) {
        static_cast<vb::TextBox&>(c).Text("texto de exemplo");
        c.SetFocus();
    }};
    s.handlers = [](vb::Control& c, const std::function<void()>& run_queue) {
        auto& t = static_cast<vb::TextBox&>(c);
        std::vector<com::ScopedConnection> links;
        for (com::Event<>* e : {&t.Change, &t.Click, &t.DblClick, &t.GotFocus, &t.LostFocus})
            links.emplace_back(e->connect([run_queue] { run_queue(); }));
        links.emplace_back(t.KeyPress.connect([run_queue](std::int16_t&) { run_queue(); }));
        return links;
    };
    const auto found = vb::testing::members_used_after_release(s);
    vb::register_intrinsic_controls();
    EXPECT_THAT(found, ::testing::IsEmpty());
}

}  // namespace
