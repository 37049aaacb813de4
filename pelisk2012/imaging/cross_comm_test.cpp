// The shared object of the image controls and the collection enumerator.

#include <gtest/gtest.h>

#include "pelisk2012/imaging/cross_comm.h"
#include "pelisk2012/imaging/enumerator.h"
#include "platform/display/headless.h"
#include "platform/gdiplus/gdiplus.h"

namespace pelisk {
namespace {

// Counts how often the shared object says that the capture was lost.
struct Control : ICrossComm {
    int released = 0;
    void ReleaseMouseCapture() override { ++released; }
};

// The keys are plain numbers, not addresses. That works because the register only compares keys;
// just the capture hand-over turns one into a pointer.
TEST(CrossComm, RegisterGrowsBySixAndShrinksToFit) {
    vb::Ref<cCrossComm> shared = vb::make_ref<cCrossComm>();
    shared->AddRef(0);
    EXPECT_EQ(shared->count(), 0);
    // Added out of order to exercise insertion in the middle and at both ends. The seventh key
    // finds the 6 slots full and raises them to 12.
    for (CrossKey k : {70, 10, 50, 30, 60, 20, 40}) shared->AddRef(k);
    // A key already present changes neither the count nor the slots.
    shared->AddRef(30);
    EXPECT_EQ(shared->count(), 7);
    EXPECT_EQ(shared->slots(), 12);
    bool not_found = true;
    std::int32_t index = 0;
    shared->FindRef(40, not_found, index);
    EXPECT_FALSE(not_found);
    EXPECT_EQ(index, 4);  // kept in ascending order
    // 45 is missing and belongs between 40 at position 4 and 50 at position 5, so the position to
    // insert at is 5.
    shared->FindRef(45, not_found, index);
    EXPECT_TRUE(not_found);
    EXPECT_EQ(index, 5);
    // Six keys in 12 slots leave 6 spare, one more than allowed, so the register shrinks to 6.
    shared->RemoveRef(10);
    EXPECT_EQ(shared->slots(), 6);
    // Only 70 remains. Five spare slots are still within the limit, so the 6 slots stay.
    for (CrossKey k : {20, 30, 40, 50, 60}) shared->RemoveRef(k);
    EXPECT_EQ(shared->count(), 1);
    EXPECT_EQ(shared->slots(), 6);
    shared->RemoveRef(70);
    EXPECT_EQ(shared->count(), 0);
    EXPECT_EQ(shared->slots(), 0);
}

TEST(CrossComm, CaptureHandOver) {
    vb::Ref<cCrossComm> shared = vb::make_ref<cCrossComm>();
    Control a, b;
    // Nobody held the capture before, so this first call has no control to notify.
    shared->CapturedControl(cross_key(&a));
    shared->CapturedControl(cross_key(&a));  // the holder again: nobody is called
    EXPECT_EQ(a.released, 0);
    shared->CapturedControl(cross_key(&b));
    EXPECT_EQ(a.released, 1);
    shared->AddRef(cross_key(&b));
    shared->RemoveRef(cross_key(&b));  // clears the capture without a call
    EXPECT_EQ(shared->CapturedControl(), 0);
    EXPECT_EQ(b.released, 0);
}

// Builds a child inside an owned form whose owner is the main window, so that finding the
// top-level window takes both a parent step and an owner step.
TEST(CrossComm, OneSessionPerTopLevelWindowEndingAfterItsDestruction) {
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "EngineSessionTest";
    win::RegisterClass(&wc);
    const win::HWND main = win::CreateWindowEx(0, "EngineSessionTest", "main", win::WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                               100, {}, {}, {}, nullptr);
    ASSERT_TRUE(main);
    const win::HWND owned = win::CreateWindowEx(0, "EngineSessionTest", "form", win::WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                                100, main, {}, {}, nullptr);
    const win::HWND child = win::CreateWindowEx(0, "EngineSessionTest", "", win::WS_CHILD, 0, 0, 10, 10, owned, {},
                                                {}, nullptr);
    // Later checks compare with this starting number, so sessions opened elsewhere in the process
    // don't disturb them.
    const int sessions = gdiplus::open_session_count();
    const auto main_procedure = win::GetWindowLong(main, win::GWL_WNDPROC);

    vb::Ref<cCrossComm> first = vb::make_ref<cCrossComm>();
    first->ManageGDIToken(main);
    EXPECT_GT(first->gdiToken(), 0);
    // The session is kept by a hidden child of the main window; the main window's own
    // procedure stays as it was, so whoever subclasses it later keeps its place.
    const win::HWND keeper = win::FindWindowEx(main, win::HWND{}, "Static", "GDI+Safe Patch");
    ASSERT_TRUE(keeper);
    // Starting from the child, the search goes to the form as its parent, then to the main window
    // as its owner, and finds the same keeper.
    EXPECT_EQ(gdi_session_keeper(child), keeper);
    EXPECT_FALSE(win::IsWindowVisible(keeper));
    EXPECT_EQ(win::GetWindowLong(main, win::GWL_WNDPROC), main_procedure);
    vb::Ref<cCrossComm> second = vb::make_ref<cCrossComm>();
    second->ManageGDIToken(child);  // child of a form owned by the main window
    EXPECT_EQ(second->gdiToken(), -1);
    EXPECT_EQ(gdiplus::open_session_count(), sessions + 1);

    // The keeper is a child of the main window, so closing the owned form leaves the session open.
    win::DestroyWindow(owned);
    win::DoEvents();
    EXPECT_EQ(gdiplus::open_session_count(), sessions + 1);
    // Destroying the main window destroys its child windows too; the keeper's WM_DESTROY starts
    // the 50 ms timer.
    win::DestroyWindow(main);
    // Time is moved by hand through the headless display. Checks at 40 ms and 60 ms bracket the 50
    // ms limit without real waiting, and DoEvents after each step lets a due timer run.
    auto* clock = dynamic_cast<display::HeadlessBackend*>(&display::current());
    ASSERT_NE(clock, nullptr);
    clock->advance(40);
    win::DoEvents();
    EXPECT_EQ(gdiplus::open_session_count(), sessions + 1);  // not before 50 ms
    clock->advance(20);
    win::DoEvents();
    EXPECT_EQ(gdiplus::open_session_count(), sessions);
    EXPECT_EQ(window_sessions_open(), 0);
}

// A window whose keeper cannot be made (here: the window is already gone) leaves no session
// open, and the object holds no token.
TEST(CrossComm, NoKeeperNoSession) {
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "EngineSessionGone";
    win::RegisterClass(&wc);
    const win::HWND gone = win::CreateWindowEx(0, "EngineSessionGone", "gone", win::WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                               100, {}, {}, {}, nullptr);
    ASSERT_TRUE(gone);
    win::DestroyWindow(gone);
    const int sessions = gdiplus::open_session_count();
    vb::Ref<cCrossComm> shared = vb::make_ref<cCrossComm>();
    // GDI+ does start here; only then does creating the keeper fail, because its parent is gone.
    // The checks below show that the session was shut down again and the token set back to 0.
    shared->ManageGDIToken(gone);
    EXPECT_EQ(shared->gdiToken(), 0);
    EXPECT_EQ(gdiplus::open_session_count(), sessions);
    EXPECT_EQ(window_sessions_open(), 0);
}

// A collection of the item numbers 1 … n with the cursor the enumerator asks for.
class Numbers : public vb::ObjectBase, public IItemData {
public:
    explicit Numbers(int n) : n_(n) {}
    // Each kDataNext request moves the cursor first and then answers -1 if an item is there. From
    // 0 with n = 3, the answers are -1, -1, -1, 0. The cursor keeps moving past the end, so only a
    // reset makes the items reachable again.
    std::int32_t ClassDataLong(std::int32_t name, std::int32_t) override {
        if (name != kDataNext) return 0;
        ++cursor_;
        return cursor_ <= n_ ? -1 : 0;
    }
    void ClassDataLong(std::int32_t name, std::int32_t, std::int32_t) override {
        if (name == kDataReset) cursor_ = 0;
    }
    // The cursor is itself the item's value, so it is meaningful only after kDataNext has answered
    // -1.
    vb::Variant ClassDataObject(std::int32_t name, std::int32_t) override {
        return name == kDataItem ? vb::Variant(cursor_) : vb::Variant();
    }

private:
    int n_;
    int cursor_ = 0;
};

// Asks for 5 items per call but expects 1 each time, so the single variant `v` is room enough. The
// call that ends the walk must report 0 fetched. The owner's cursor is left past the end.
std::vector<int> walk(EnumVariant& e) {
    std::vector<int> seen;
    vb::Variant v;
    std::uint32_t fetched = 0;
    while (e.Next(5, &v, &fetched) == kS_OK) {
        EXPECT_EQ(fetched, 1u);
        seen.push_back(v.to_int32());
    }
    EXPECT_EQ(fetched, 0u);
    return seen;
}

TEST(Enumerator, WalksTheOwnersItemsThroughItsCursor) {
    auto empty = vb::make_ref<Numbers>(0);
    EXPECT_TRUE(walk(*NewEnumerator(empty, *empty)).empty());

    auto three = vb::make_ref<Numbers>(3);
    auto e = NewEnumerator(three, *three);
    EXPECT_EQ(walk(*e), (std::vector<int>{1, 2, 3}));
    // The walk used up the cursor, so without this reset the skips would find nothing.
    EXPECT_EQ(e->Reset(), kS_OK);
    EXPECT_EQ(e->Skip(0), kS_OK);
    // Passes over 1 and 2, so the walk that follows sees only 3.
    EXPECT_EQ(e->Skip(2), kS_OK);
    EXPECT_EQ(walk(*e), (std::vector<int>{3}));
    // The cursor is already past the last item, so even one step can't be made.
    EXPECT_EQ(e->Skip(1), kS_FALSE);

    // Nested loops share the owner's cursor: making the inner one resets it.
    e->Reset();
    vb::Variant v;
    // The count pointer may be null when a single item is asked for.
    e->Next(1, &v, nullptr);
    auto inner = NewEnumerator(three, *three);
    EXPECT_EQ(walk(*inner), (std::vector<int>{1, 2, 3}));
    // The inner walk ran the shared cursor to its end, so the outer loop gets nothing more after
    // its first item.
    EXPECT_EQ(e->Next(1, &v, nullptr), kS_FALSE);

    vb::Ref<EnumVariant> clone;
    EXPECT_EQ(e->Clone(clone), kS_OK);
    // Clone hands back the same object, so a clone has no position of its own.
    EXPECT_EQ(clone.get(), e.get());
    vb::Ref<EnumVariant> q;
    // The first identifier is IEnumVARIANT, which is granted; the second is IDispatch, which is
    // refused.
    EXPECT_EQ(e->QueryInterface(com::Guid::of("{00020404-0000-0000-C000-000000000046}"), q), kS_OK);
    EXPECT_EQ(e->QueryInterface(com::Guid::of("{00020400-0000-0000-C000-000000000046}"), q), kE_NOINTERFACE);
}

}  // namespace
}  // namespace pelisk
