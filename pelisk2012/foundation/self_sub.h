#pragma once
// cSelfSub: a control's way to receive the messages of its own window and of its parent
// form. For each window it puts a procedure of its own in front of the window's procedure;
// that procedure calls the owner before and/or after the previous procedure for the
// message numbers the owner asked for (up to 32 per table, or all).
//
// A release asked for while a message is inside the previous procedure (sc_UnSubclass from
// a callback, a re-entrant SendMessage) takes effect when the outermost such call returns.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "platform/com/dispatch.h"
#include "platform/com/event.h"
#include "platform/user/user.h"

namespace pelisk {

// The owner's side. The designated callback (ordinal 1) is zWndProc; an owner with more
// callbacks answers for the other ordinals in `has_self_sub_callback` and receives them
// through `self_sub_callback`.
class ISelfSubCallback {
public:
    virtual ~ISelfSubCallback() = default;
    virtual void zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                          win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) = 0;
    virtual bool has_self_sub_callback(int ordinal) const { return ordinal == 1; }
    virtual void self_sub_callback(int ordinal, bool bBefore, bool& bHandled, win::LRESULT& lReturn,
                                   win::HWND lng_hWnd, win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam,
                                   win::LONG_PTR& lParamUser) {
        zWndProc(bBefore, bHandled, lReturn, lng_hWnd, uMsg, wParam, lParam, lParamUser);
    }
};

class cSelfSub : public com::Object {
public:
    static constexpr int max_messages = 32;

    cSelfSub();
    ~cSelfSub() override;

    bool sc_Subclass(win::HWND lng_hWnd, win::LONG_PTR lParamUser = 0, int nOrdinal = 1,
                     ISelfSubCallback* oCallback = nullptr, bool bIdeSafety = false);
    void sc_Terminate();
    void sc_UnSubclass(win::HWND lng_hWnd);
    void sc_AddMsg(win::HWND lng_hWnd, std::int32_t uMsg, eMsgWhen When = eMsgWhen::MSG_AFTER);
    void sc_DelMsg(win::HWND lng_hWnd, std::int32_t uMsg, eMsgWhen When = eMsgWhen::MSG_AFTER);

    // Raised for the windows subclassed without an owner object.
    com::Event<bool, bool&, win::LRESULT&, win::HWND, win::UINT, win::WPARAM, win::LPARAM, win::LONG_PTR&> zWndProc;

    const com::DispatchTable* dispatch_table() const override;

    // The block of a window (tests look at its tables).
    struct MessageTable {
        std::int32_t count = 0;  // -1: every message
        std::array<std::uint32_t, max_messages> slots{};
        // One bit per message number modulo 64 of the slots in use, so that most messages
        // that the table does not hold are turned away without a scan.
        std::uint64_t quick = 0;
    };
    const MessageTable* before_table(win::HWND hwnd) const;
    const MessageTable* after_table(win::HWND hwnd) const;

private:
    struct Block;
    // The object as its own owner: its callback raises the event.
    struct SelfOwner : ISelfSubCallback {
        cSelfSub* self = nullptr;
        void zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                      win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) override;
    };
    Block* block_of(win::HWND hwnd) const;

    SelfOwner self_owner_;
    std::vector<std::pair<std::string, std::shared_ptr<Block>>> blocks_;  // keyed "h<handle>"
    std::shared_ptr<bool> alive_;
};

}  // namespace pelisk
