/*
 * Puts a procedure of its own in front of a window's procedure and hands selected messages to an
 * owner before and after the previous procedure runs. The public calls and that procedure meet in
 * one shared Block per window: sc_Subclass makes it, sc_AddMsg and sc_DelMsg edit its tables, and
 * sc_UnSubclass merely marks it for release. The procedure itself does the taking out, when a
 * message returns and no other is in progress. The tables begin empty, so an owner hears nothing
 * until sc_AddMsg has followed sc_Subclass.
 */
#include "pelisk2012/foundation/self_sub.h"

#include <unistd.h>

#include <algorithm>

namespace pelisk {

struct cSelfSub::Block {
    int nesting = 0;          // calls of the previous procedure now in progress
    bool release = false;     // sc_UnSubclass asked for the block to go
    bool valid = true;        // false once freed
    win::HWND hwnd;
    // Not owned: it has to live until the release is asked for or the cSelfSub ends.
    ISelfSubCallback* owner = nullptr;
    int ordinal = 1;
    win::WNDPROC previous = nullptr;
    win::WNDPROC proc = nullptr;
    MessageTable before, after;
    // Handed to the callback by reference, so a change made there is seen by the next call.
    win::LONG_PTR user = 0;
    std::shared_ptr<bool> alive;  // the cSelfSub that made the block still exists
};

namespace {

using Block = std::shared_ptr<void>;

// Rebuilt from the slots instead of clearing one bit, because messages 64 apart share a bit: 0x400
// and 0x440 both use bit 0, and removing one must leave the bit for the other.
template <class Table>
void update_quick(Table& t) {
    t.quick = 0;
    for (std::int32_t i = 0; i < t.count && i < cSelfSub::max_messages; ++i)
        if (t.slots[static_cast<std::size_t>(i)] != 0) t.quick |= std::uint64_t{1} << (t.slots[static_cast<std::size_t>(i)] & 63);
}

// A clear bit proves the message absent; a set one may belong to another number, so the slots
// decide. The test for -1 comes first because an all-messages table has quick 0.
template <class Table>
bool selects(const Table& t, win::UINT msg) {
    if (t.count == -1) return true;
    if (!(t.quick & (std::uint64_t{1} << (msg & 63)))) return false;
    for (std::int32_t i = 0; i < t.count && i < cSelfSub::max_messages; ++i)
        if (t.slots[static_cast<std::size_t>(i)] != 0 && t.slots[static_cast<std::size_t>(i)] == msg) return true;
    return false;
}

template <class Table>
void add_message_to(Table& t, std::int32_t msg);

template <class Table>
void add_message(Table& t, std::int32_t msg) {
    add_message_to(t, msg);
    update_quick(t);
}

template <class Table>
void delete_message_from(Table& t, std::int32_t msg);

template <class Table>
void delete_message(Table& t, std::int32_t msg) {
    delete_message_from(t, msg);
    update_quick(t);
}

template <class Table>
void add_message_to(Table& t, std::int32_t msg) {
    if (msg == static_cast<std::int32_t>(eMsg::ALL_MESSAGES)) {
        t.count = -1;
        return;
    }
    // count covers the slots reached since the table was last reset, freed ones included, so a
    // table at 32 takes no further message even after a deletion.
    if (t.count >= cSelfSub::max_messages) return;
    if (t.count < 1) {
        // Empty, or every message: a specific message replaces an all-messages table.
        t.slots.fill(0);
        t.slots[0] = static_cast<std::uint32_t>(msg);
        t.count = 1;
        return;
    }
    for (std::int32_t i = 0; i < t.count; ++i) {
        auto& s = t.slots[static_cast<std::size_t>(i)];
        if (s == 0) {
            s = static_cast<std::uint32_t>(msg);
            return;
        }
        if (s == static_cast<std::uint32_t>(msg)) return;
    }
    t.slots[static_cast<std::size_t>(t.count)] = static_cast<std::uint32_t>(msg);
    t.count++;
}

template <class Table>
void delete_message_from(Table& t, std::int32_t msg) {
    if (msg == static_cast<std::int32_t>(eMsg::ALL_MESSAGES)) {
        t.count = 0;
        return;
    }
    // With count at -1 the loop does not run, so one message cannot be taken out of an
    // all-messages table.
    for (std::int32_t i = 0; i < t.count && i < cSelfSub::max_messages; ++i) {
        auto& s = t.slots[static_cast<std::size_t>(i)];
        if (s == static_cast<std::uint32_t>(msg)) {
            s = 0;
            return;
        }
    }
}

}  // namespace

cSelfSub::cSelfSub() : alive_(std::make_shared<bool>(true)) { self_owner_.self = this; }

cSelfSub::~cSelfSub() {
    // Blocks left in windows (an owner that never called sc_Terminate) only pass messages
    // on from now: they must not call an owner that is gone.
    *alive_ = false;
}

cSelfSub::Block* cSelfSub::block_of(win::HWND hwnd) const {
    std::string key = "h" + std::to_string(hwnd.id);
    for (auto& [k, b] : blocks_)
        if (k == key) return b && b->valid ? b.get() : nullptr;
    return nullptr;
}

// Refuses by returning false, also when something throws. The checks on window, process, callback
// and earlier use come before anything is changed.
bool cSelfSub::sc_Subclass(win::HWND lng_hWnd, win::LONG_PTR lParamUser, int nOrdinal, ISelfSubCallback* oCallback,
                           bool /*bIdeSafety*/) {
    try {
        if (!win::IsWindow(lng_hWnd)) return false;
        win::DWORD pid = 0;
        win::GetWindowThreadProcessId(lng_hWnd, &pid);
        // A procedure address has meaning only inside its own process, so windows of other
        // processes are refused.
        if (pid != static_cast<win::DWORD>(getpid())) return false;
        ISelfSubCallback* owner = oCallback ? oCallback : &self_owner_;
        if (!owner->has_self_sub_callback(nOrdinal)) return false;
        std::string key = "h" + std::to_string(lng_hWnd.id);
        for (auto& [k, b] : blocks_)
            if (k == key) return false;  // this object subclassed the window before

        auto block = std::make_shared<Block>();
        block->hwnd = lng_hWnd;
        block->owner = owner;
        block->ordinal = nOrdinal;
        block->user = lParamUser;
        block->alive = alive_;
        blocks_.emplace_back(key, block);

        Block* b = block.get();
        // The capture by value keeps the block alive for as long as the procedure exists, even if
        // the cSelfSub is destroyed first.
        block->proc = win::MakeWindowProc([block](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
            Block& blk = *block;
            win::LRESULT lReturn = 0;
            bool bHandled = false;
            // Asked again before the after call, because the previous procedure may have ended the
            // object or the subclassing meanwhile.
            auto callable = [&] { return blk.valid && *blk.alive && blk.owner; };
            if (callable() && selects(blk.before, m)) {
                blk.owner->self_sub_callback(blk.ordinal, true, bHandled, lReturn, blk.hwnd, m, w, l, blk.user);
                // A handled message goes no further: neither the previous procedure nor the after
                // callback sees it.
                if (bHandled) return lReturn;
            }
            blk.nesting++;
            lReturn = win::CallWindowProc(blk.previous, h, m, w, l);
            blk.nesting--;
            // Only the outermost return brings nesting back to 0. If a message sent from inside
            // another asks for the release, nesting goes 1, 2, 1 and the block stays until the
            // outer call returns. WM_NCDESTROY is a window's last message, so it releases without
            // being asked.
            if (blk.nesting == 0 && (blk.release || m == win::WM_NCDESTROY) && blk.valid) {
                bool ours_in_front =
                    reinterpret_cast<win::WNDPROC>(win::GetWindowLong(h, win::GWL_WNDPROC)) == blk.proc;
                if (ours_in_front || m == win::WM_NCDESTROY) {
                    if (ours_in_front && win::IsWindow(h))
                        win::SetWindowLong(h, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(blk.previous));
                    blk.valid = false;
                    win::FreeWindowProc(blk.proc);
                    return lReturn;
                }
                // Another procedure was put in front of ours since: taking ours out now would
                // cut that one off too, so ours stays and only passes messages on.
                if (blk.release) return lReturn;
            }
            if (blk.release) return lReturn;
            if (callable() && selects(blk.after, m))
                blk.owner->self_sub_callback(blk.ordinal, false, bHandled, lReturn, blk.hwnd, m, w, l, blk.user);
            return lReturn;
        });
        // The call returns the procedure that was there before, which becomes the one to pass
        // messages on to; 0 is taken as failure.
        win::LONG_PTR prev = win::SetWindowLong(lng_hWnd, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(b->proc));
        if (prev == 0) {
            win::FreeWindowProc(b->proc);
            b->valid = false;  // the key stays: this window cannot be subclassed again by us
            return false;
        }
        b->previous = reinterpret_cast<win::WNDPROC>(prev);
        return true;
    } catch (...) {
        return false;
    }
}

// Marks the block and empties both tables, so callbacks stop at once, but the procedure stays in
// the window until a message returns with no other in progress and nothing in front of it.
void cSelfSub::sc_UnSubclass(win::HWND lng_hWnd) {
    if (Block* b = block_of(lng_hWnd)) {
        b->release = true;
        b->before.count = 0;
        b->after.count = 0;
        b->before.quick = 0;
        b->after.quick = 0;
    }
}

void cSelfSub::sc_Terminate() {
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
        if (it->second && it->second->valid) sc_UnSubclass(it->second->hwnd);
    }
}

void cSelfSub::sc_AddMsg(win::HWND lng_hWnd, std::int32_t uMsg, eMsgWhen When) {
    Block* b = block_of(lng_hWnd);
    // Once a release is asked for the tables must stay empty, or the owner would be called again.
    if (!b || b->release) return;
    auto when = static_cast<std::int32_t>(When);
    // The value 1 stands for the before table and 2 for the after table, so 3 fills both.
    if (when & 1) add_message(b->before, uMsg);
    if (when & 2) add_message(b->after, uMsg);
}

void cSelfSub::sc_DelMsg(win::HWND lng_hWnd, std::int32_t uMsg, eMsgWhen When) {
    Block* b = block_of(lng_hWnd);
    if (!b) return;
    auto when = static_cast<std::int32_t>(When);
    if (when & 1) delete_message(b->before, uMsg);
    if (when & 2) delete_message(b->after, uMsg);
}

const cSelfSub::MessageTable* cSelfSub::before_table(win::HWND hwnd) const {
    Block* b = block_of(hwnd);
    return b ? &b->before : nullptr;
}

const cSelfSub::MessageTable* cSelfSub::after_table(win::HWND hwnd) const {
    Block* b = block_of(hwnd);
    return b ? &b->after : nullptr;
}

void cSelfSub::SelfOwner::zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd,
                                   win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) {
    self->zWndProc.raise(bBefore, bHandled, lReturn, lng_hWnd, uMsg, wParam, lParam, lParamUser);
}

const com::DispatchTable* cSelfSub::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = cSelfSub;
        com::DispatchTable t("cSelfSub");
        // A handle arrives as a signed 32-bit number; the cast brings one above 0x7FFFFFFF back
        // from its negative form, -1 becoming 0xFFFFFFFF.
        auto hwnd_of = [](const vb::Variant& v) { return win::HWND{static_cast<std::uint32_t>(v.to_int32())}; };
        t.method("sc_Subclass", 0x60030002, com::DispatchTable::bind<T>([hwnd_of](T& self, com::Args& a) -> vb::Variant {
            com::expect_args(a, 1, 5);
            ISelfSubCallback* cb = nullptr;
            vb::Variant o = com::opt_arg(a, 3, vb::Variant::nothing());
            // An object without the callback interface leaves cb null, and the messages are then
            // raised as events.
            if (o.is_object() && !o.is_nothing()) cb = dynamic_cast<ISelfSubCallback*>(o.to_object().get());
            return self.sc_Subclass(hwnd_of(com::arg(a, 0)), com::opt_arg(a, 1, 0).to_int32(),
                                    com::opt_arg(a, 2, 1).to_int32(), cb, com::opt_arg(a, 4, false).to_bool());
        }));
        t.method("sc_Terminate", 0x60030003, com::DispatchTable::bind<T>([](T& self, com::Args&) -> vb::Variant {
            self.sc_Terminate();
            return {};
        }));
        t.method("sc_UnSubclass", 0x60030004, com::DispatchTable::bind<T>([hwnd_of](T& self, com::Args& a) -> vb::Variant {
            self.sc_UnSubclass(hwnd_of(com::arg(a, 0)));
            return {};
        }));
        t.method("sc_AddMsg", 0x60030005, com::DispatchTable::bind<T>([hwnd_of](T& self, com::Args& a) -> vb::Variant {
            self.sc_AddMsg(hwnd_of(com::arg(a, 0)), com::arg(a, 1).to_int32(),
                           static_cast<eMsgWhen>(com::opt_arg(a, 2, 2).to_int32()));
            return {};
        }));
        t.method("sc_DelMsg", 0x60030006, com::DispatchTable::bind<T>([hwnd_of](T& self, com::Args& a) -> vb::Variant {
            self.sc_DelMsg(hwnd_of(com::arg(a, 0)), com::arg(a, 1).to_int32(),
                           static_cast<eMsgWhen>(com::opt_arg(a, 2, 2).to_int32()));
            return {};
        }));
        return t;
    }();
    return &table;
}

}  // namespace pelisk
