#pragma once
// The controls' event handlers, drawing routines and property bags go on past a failing
// step: each step runs through `step`, which drops the error the step raised.

#include <utility>

namespace pelisk {

// Runs `f`; an error it raises is dropped. True when it ran through.
template <class F>
bool step(F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace pelisk
