#include "platform/display/display.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace display {
namespace {

std::unique_ptr<Backend>& slot() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

// The backend in use, for threads other than the one that draws (which alone makes and
// replaces it).
std::atomic<Backend*> g_in_use{nullptr};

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
        g_in_use = b.get();
    }
    return *b;
}

std::unique_ptr<Backend> replace(std::unique_ptr<Backend> backend) {
    auto old = std::move(slot());
    slot() = std::move(backend);
    g_in_use = slot().get();
    return old;
}

void wake_current() {
    if (Backend* b = g_in_use.load()) b->wake();
}

}  // namespace display
