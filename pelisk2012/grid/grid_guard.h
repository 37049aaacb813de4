#pragma once
// The grid runs many of its steps with errors ignored, as its members and handlers trap
// their own errors: a step that fails is skipped and the next one runs.

#include <utility>

namespace pelisk {

template <class F>
bool grid_step(F&& f) {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace pelisk
