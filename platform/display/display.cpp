#include "platform/display/display.h"

#include <functional>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace display {
namespace {

// The backend in use, for threads other than the one that draws (which alone makes and
// replaces it), and the lock a wake holds while it uses it and a replace takes to swap it: a
// backend replace returned is never woken any more (its caller may destroy it at once). Never
// destroyed, so a wake at the program's exit still finds them.
struct InUse {
    std::mutex lock;
    Backend* backend = nullptr;
};
InUse& in_use() {
    static InUse* u = new InUse;
    return *u;
}

// The backend the program made; at the program's exit it leaves the wakes' sight before it goes.
struct Slot {
    std::unique_ptr<Backend> backend;
    ~Slot() {
        std::lock_guard<std::mutex> l(in_use().lock);
        in_use().backend = nullptr;
    }
};
std::unique_ptr<Backend>& slot() {
    static Slot s;
    return s.backend;
}

std::function<void()>& replace_waits() {
    static std::function<void()> hook;
    return hook;
}

std::string& name_of_instance() {
    static std::string name;
    return name;
}

std::unique_ptr<Backend> choose() {
    const char* wanted = std::getenv("PELISK_DISPLAY");
    bool want_sdl;
    if (wanted && *wanted) {
        want_sdl = std::strcmp(wanted, "sdl") == 0;
    } else {
        const char* x = std::getenv("DISPLAY");
        const char* w = std::getenv("WAYLAND_DISPLAY");
        want_sdl = (x && *x) || (w && *w);
    }
    if (want_sdl) {
        if (auto b = make_sdl()) return b;
    }
    return make_headless();
}

}  // namespace

void set_instance_name(std::string name) {
    name_of_instance() = std::move(name);
    if (slot()) slot()->instance_named();
}

const std::string& instance_name() { return name_of_instance(); }

Backend& current() {
    auto& b = slot();
    if (!b) {
        b = choose();
        std::lock_guard<std::mutex> l(in_use().lock);
        in_use().backend = b.get();
    }
    return *b;
}

std::unique_ptr<Backend> replace(std::unique_ptr<Backend> backend) {
    std::unique_lock<std::mutex> l(in_use().lock, std::try_to_lock);
    if (!l.owns_lock()) {
        if (replace_waits()) replace_waits()();
        l.lock();
    }
    auto old = std::move(slot());
    slot() = std::move(backend);
    in_use().backend = slot().get();
    return old;
}

void wake_current() {
    std::lock_guard<std::mutex> l(in_use().lock);
    if (Backend* b = in_use().backend) b->wake();
}

namespace testing {
void on_replace_waiting_for_wake(std::function<void()> hook) { replace_waits() = std::move(hook); }
}  // namespace testing

}  // namespace display
