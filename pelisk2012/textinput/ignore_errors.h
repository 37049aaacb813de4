#pragma once
// The text boxes' routines that "go on with the next step" when one fails: each step runs
// through here, and a runtime error (or any exception) only skips that step.

#include <exception>

#include "platform/base/error.h"

namespace pelisk::textinput {

template <class F>
void ignore_errors(F&& f) {
    try {
        f();
    } catch (const vb::Error&) {
    } catch (const std::exception&) {
    }
}

}  // namespace pelisk::textinput
