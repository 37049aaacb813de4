#include "platform/vb/lifetime_testing.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

#include "platform/base/capped_child_testing.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/msgbox.h"

namespace vb::testing {

namespace {

std::size_t pages_for(std::size_t size) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

// The memory of the watched objects released so far, made unreachable.
std::vector<std::pair<void*, std::size_t>>& graves() {
    static std::vector<std::pair<void*, std::size_t>> g;
    return g;
}

void give_graves_back() {
    for (auto [p, size] : graves()) ::munmap(p, pages_for(size));
    graves().clear();
}

std::string kind_name(com::InvokeKind k) {
    switch (k) {
    case com::InvokeKind::PropertyGet: return " get";
    case com::InvokeKind::PropertyLet: return " let";
    case com::InvokeKind::PropertySet: return " set";
    default: return "";
    }
}

// The least the box's buttons allow: Cancel, No or OK.
int least_answer(const MsgBoxRequest& r) {
    switch (r.buttons & 15) {
    case vbOKCancel:
    case vbYesNoCancel:
    case vbRetryCancel: return vbCancel;
    case vbYesNo: return vbNo;
    case vbAbortRetryIgnore: return 3;
    default: return vbOK;
    }
}

}  // namespace

void* watched_allocate(std::size_t size) {
    void* p = ::mmap(nullptr, pages_for(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
}

void bury(void* p, std::size_t size) {
    ::mprotect(p, pages_for(size), PROT_NONE);
    graves().emplace_back(p, size);
}

namespace {

// What one state of a sweep gives: the form whose close waits, the object whose members are
// called, and what the parent holds of it, dropped in each child before the call.
struct Target {
    Form* form = nullptr;
    com::Object* object = nullptr;
    std::function<void()> let_go;
};

// Each member in each state, each call in a child of its own, which gets the form as the
// state left it: a member that reads the freed object crashes, and the next call wants the
// same form.
std::vector<std::string> sweep(const std::vector<com::Member>& members, const std::set<std::string>& skip,
                               std::size_t states, const std::function<Target(std::size_t)>& set_up,
                               const std::function<void()>& tear_down) {
    // A box runs the queue while it waits, as the shown box's own loop does.
    set_msgbox_hook([](const MsgBoxRequest& r) {
        win::testing::pump();
        return least_answer(r);
    });
    std::vector<std::string> found;
    for (std::size_t state = 0; state < states; ++state) {
        const Target target = set_up(state);
        for (const com::Member& m : members) {
            if (skip.count(m.name)) continue;
            const ChildOutcome outcome = run_capped(
                [&] {
                    if (target.let_go) target.let_go();
                    win::PostMessage(target.form->hWnd(), win::WM_CLOSE, 0, 0);
                    // The call the program's code makes: the member alone, no one else
                    // holding the object. Arguments of 1, one more each time the member says
                    // one is missing.
                    for (std::size_t n = 0; n <= 12; ++n) {
                        com::Args args(n, vb::Variant(1));
                        try {
                            m.invoke(*target.object, args);
                        } catch (const vb::Error& e) {
                            if ((e.number() == 449 || e.number() == 450) && target.form->loaded()) continue;
                        } catch (...) {
                        }
                        break;
                    }
                    win::testing::pump();
                    return 0;
                },
                std::size_t(2) << 30, 60);
            if (!outcome.exited || outcome.code != 0)
                found.push_back(m.name + kind_name(m.kind) + " in state " + std::to_string(state) + " (" +
                                outcome.describe() + ")");
        }
        tear_down();
    }
    set_msgbox_hook({});
    give_graves_back();
    return found;
}

}  // namespace

std::vector<std::string> members_used_after_release(const LifetimeSweep& sweep) {
    register_control(sweep.class_name, sweep.watched);
    const std::string text = "PeliskForm 1\nBegin Form FSweep\n    ClientWidth = 9000\n    ClientHeight = 7000\n"
                             "    Begin " + sweep.class_name + " ctl\n        Left = 0\n        Top = 0\n"
                             "        Width = 6000\n        Height = 4500\n" + sweep.keys + "    End\nEnd\n";
    auto new_form = [&] {
        auto form = com::make_ref<Form>();
        form->form_text("FSweep", text);
        form->Show();
        win::testing::pump();
        return form;
    };
    std::vector<com::Member> members;
    {
        auto form = new_form();
        if (const com::DispatchTable* table = form->controls().Item("ctl").dispatch_table()) members = table->members();
        form->Unload();
    }
    std::vector<std::function<void(Control&)>> states = sweep.states;
    if (states.empty()) states.emplace_back();
    com::Ref<Form> form;
    std::vector<com::ScopedConnection> handlers;
    return vb::testing::sweep(
        members, sweep.skip, states.size(),
        [&](std::size_t state) {
            form = new_form();
            Control& c = form->controls().Item("ctl");
            if (states[state]) states[state](c);
            win::testing::pump();
            if (sweep.handlers) handlers = sweep.handlers(c, [] { win::testing::pump(); });
            return Target{form.get(), &c, {}};
        },
        [&] {
            handlers.clear();
            form->Unload();
            form = nullptr;
        });
}

std::vector<std::string> form_members_used_after_release(const std::function<com::Ref<Form>()>& make) {
    std::vector<com::Member> members;
    if (const com::DispatchTable* table = make()->dispatch_table()) members = table->members();
    com::Ref<Form> form;
    return vb::testing::sweep(
        members, {}, 1,
        [&](std::size_t) {
            form = make();
            form->Show();
            win::testing::pump();
            // Only the runtime's list of loaded forms holds it in the child.
            return Target{form.get(), form.get(), [&] { form.detach()->release(); }};
        },
        [&] {
            form->Unload();
            form = nullptr;
        });
}

}  // namespace vb::testing
