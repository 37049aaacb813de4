#pragma once
// A sweep for members that let their own object go while they still run. Every member of a
// control's (or a form's) dispatch table is called straight (as the program's code calls a member, not
// through a late-bound call, which holds the object) on a control whose form has a close
// waiting in the queue: a member that runs waiting messages (a repaint, DoEvents, a box, a
// handler of its events that does one of these) unloads the form and drops the form's
// reference to the control. The control lives in pages of its own, which its release makes
// unreachable: a member that reads or writes it afterwards faults, in any build.

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/com/event.h"
#include "platform/vb/control.h"

namespace vb {
class Form;
}

namespace vb::testing {

// A watched object's own pages, and what becomes of them at its release: unreachable.
void* watched_allocate(std::size_t size);
void bury(void* p, std::size_t size);

// A control class whose objects live in pages of their own, buried at their release.
template <class C>
class Watched final : public C {
public:
    static void* operator new(std::size_t size) { return watched_allocate(size); }
    static void operator delete(void* p, std::size_t size) { bury(p, size); }
};

struct LifetimeSweep {
    // The class as the form file names it, and the factory of its watched form.
    std::string class_name;
    ControlFactory watched;
    // Keys for the control's block in the form file (each line ends with "\n").
    std::string keys;
    // The states each member is called in: each gives the control what the members work
    // on (rows, items, text, painting on or off). None: the control as the form made it.
    std::vector<std::function<void(Control&)>> states;
    // Connects handlers to the control's events, as the program's form does; each handler
    // runs the waiting messages (`run_queue`), as a handler that repaints or shows a box does.
    std::function<std::vector<com::ScopedConnection>(Control&, const std::function<void()>& run_queue)> handlers;
    // Members not called, by name (a member that waits for the user in a way no message
    // of the queue ends, say).
    std::set<std::string> skip;
};

// A sweep of the control class C, registered under `class_name`.
template <class C>
LifetimeSweep sweep_of(std::string class_name) {
    LifetimeSweep s;
    s.class_name = std::move(class_name);
    s.watched = [] { return com::Ref<Control>(com::make_ref<Watched<C>>()); };
    return s;
}

// The members (with "get", "let" or "set" for properties, the state and how the call ended)
// that used the control after its release, or ended their child otherwise than normally.
// Each member is called in each state, in a child process of its own that gets the form as
// the state left it, with arguments of 1 (as many as it needs); boxes it shows run the queue
// and answer.
std::vector<std::string> members_used_after_release(const LifetimeSweep& sweep);

// The same for a form's own members: `make` gives a new form (a watched one, whose own
// handlers, Form_Resize and the others, run the waiting messages), which is shown, and each
// member of its dispatch table is called with its close waiting and nothing but the runtime
// holding it.
std::vector<std::string> form_members_used_after_release(const std::function<com::Ref<Form>()>& make);

}  // namespace vb::testing
