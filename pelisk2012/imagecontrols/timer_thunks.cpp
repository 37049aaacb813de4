#include "pelisk2012/imagecontrols/timer_thunks.h"

namespace pelisk {

TimerHandler TimerThunks::ThunkTargetAddress(TimerThunkOwner& Owner, std::int32_t Ordinal) {
    if (Ordinal < 1) return {};
    return Owner.ThunkTarget(Ordinal);
}

win::TIMERPROC TimerThunks::CreateTimerThunk(std::int32_t Ordinal, std::int32_t ParamCount, std::int32_t Slot,
                                             TimerThunkOwner* Owner, bool Guard) {
    (void)Guard;  // no development environment to ask whether the program runs
    if (Slot < 0 || Slot >= slots_) return {};
    // A timer procedure takes exactly the four timer arguments.
    if (ParamCount != 4) return {};
    TimerHandler handler = ThunkTargetAddress(Owner ? *Owner : owner_, Ordinal);
    if (!handler) return {};
    if (!block_) {
        block_ = std::make_shared<Block>();
        block_->slots.resize(static_cast<std::size_t>(slots_));
    }
    block_->slots[static_cast<std::size_t>(Slot)].handler = std::move(handler);
    std::weak_ptr<Block> weak = block_;
    const std::size_t index = static_cast<std::size_t>(Slot);
    return [weak, index](win::HWND hwnd, win::UINT msg, win::UINT_PTR id, win::DWORD time) {
        std::shared_ptr<Block> block = weak.lock();
        // A released block: the tick calls nothing.
        if (!block || index >= block->slots.size() || !block->slots[index].handler) return;
        // Keep the handler alive through the call even if the block goes meanwhile.
        TimerHandler h = block->slots[index].handler;
        const win::LRESULT r = h(hwnd, msg, id, time);
        if (std::shared_ptr<Block> still = weak.lock()) still->slots[index].result = r;
    };
}

void TimerThunks::FreeTimerThunk() { block_.reset(); }

win::LRESULT TimerThunks::last_result(std::int32_t Slot) const {
    if (!block_ || Slot < 0 || Slot >= slots_) return 0;
    return block_->slots[static_cast<std::size_t>(Slot)].result;
}

}  // namespace pelisk
