#pragma once
// The controls' event handlers, drawing routines and property bags go on past a failing
// step: each step runs through the runtime's `step`, which drops the error the step raised.
// FlagGuard holds a busy flag for one scope.

#include "platform/base/error.h"

namespace pelisk {

using vb::step;

// Holds a flag for the life of a scope and clears it on every way out (a control's busy or
// loading flag).
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

}  // namespace pelisk
