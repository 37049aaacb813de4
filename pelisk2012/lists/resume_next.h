#pragma once
// The list controls run every member, handler and drawing step with errors ignored: a step
// that fails (an overflow, a call on a constituent that is gone) is skipped and the next one
// runs; nothing reaches the caller.

#include <utility>

namespace pelisk::lists {

template <class F>
void step(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (...) {
    }
}

}  // namespace pelisk::lists
