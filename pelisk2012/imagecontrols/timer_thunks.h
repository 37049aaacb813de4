#pragma once
// Instance timer callbacks: a window timer calls a plain procedure with four arguments and
// knows no object, so each image control owns a small block of slots, each binding one of
// its timer procedures to the control. A slot's entry is the procedure handed to SetTimer;
// once the block is released, every entry handed out before calls nothing, so a tick that
// arrives after the control ended never reaches it.
//
// Handlers are named by ordinal, counted back from the owner's last timer procedure:
// 1 the last (the alpha image's hover poll, the animated image's frame timer), 2 the one
// before (the alpha image's fade).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/user/user.h"

namespace pelisk {

// A timer procedure of a control: window, message, timer id, time; its result goes back
// to the caller.
using TimerHandler = std::function<win::LRESULT(win::HWND, win::UINT, win::UINT_PTR, win::DWORD)>;

// What owns timer procedures: the handler of an ordinal, or none.
class TimerThunkOwner {
public:
    virtual ~TimerThunkOwner() = default;
    virtual TimerHandler ThunkTarget(std::int32_t Ordinal) = 0;
};

class TimerThunks {
public:
    // `slots`: 2 for the alpha image (hover, fade), 1 for the animated image.
    TimerThunks(TimerThunkOwner& owner, std::int32_t slots) : owner_(owner), slots_(slots) {}
    ~TimerThunks() { FreeTimerThunk(); }
    TimerThunks(const TimerThunks&) = delete;
    TimerThunks& operator=(const TimerThunks&) = delete;

    // The entry of slot `Slot` bound to the owner's handler `Ordinal` with `ParamCount`
    // arguments; empty (nothing built) for a slot outside the block, a handler the owner does
    // not have or an argument count other than the timer's four. The first entry makes the
    // block; later ones use it. `Guard` asks for the development environment's run-state
    // check, which this platform does not have.
    win::TIMERPROC CreateTimerThunk(std::int32_t Ordinal, std::int32_t ParamCount, std::int32_t Slot,
                                    TimerThunkOwner* Owner = nullptr, bool Guard = true);
    // The handler of an ordinal; empty when the owner has none.
    static TimerHandler ThunkTargetAddress(TimerThunkOwner& Owner, std::int32_t Ordinal);
    // Releases the block: every entry made from it calls nothing from now on. Twice is once.
    void FreeTimerThunk();

    bool has_block() const { return block_ != nullptr; }
    std::int32_t slots() const { return slots_; }
    // The result the last call of a slot's handler gave (0 before any call).
    win::LRESULT last_result(std::int32_t Slot) const;

private:
    struct Slot {
        TimerHandler handler;
        win::LRESULT result = 0;
    };
    struct Block {
        std::vector<Slot> slots;
    };
    TimerThunkOwner& owner_;
    std::int32_t slots_;
    std::shared_ptr<Block> block_;
};

}  // namespace pelisk
