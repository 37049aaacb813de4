// The balloon validation tip.
#include "pelisk2012/dialogs/qj_tooltip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/user/user_testing.h"

using pelisk::iIconType;
using pelisk::QJ_TOOLTIP;

namespace {

// A field as the application hands it over: an object answering Enabled, SetFocus and hWnd
// by name. It records what ToolhWnd said when it was given the focus.
class Field : public com::Object {
public:
    // With with_hwnd false the field still has a real window but does not answer hWnd, which makes
    // that one step of ShowToolTip fail.
    Field(QJ_TOOLTIP* tip, int x, int y, bool with_hwnd = true) : tip_(tip), with_hwnd_(with_hwnd) {
        win::WNDCLASS wc{};
        wc.lpfnWndProc = &win::DefWindowProc;
        wc.lpszClassName = "BalloonField";
        win::RegisterClass(&wc);  // once per window manager; later calls find it there
        window = win::CreateWindowEx(0, "BalloonField", "", win::WS_POPUP | win::WS_VISIBLE, x, y, 120, 24, {}, {},
                                     {}, nullptr);
    }
    ~Field() override { win::DestroyWindow(window); }
    const com::DispatchTable* dispatch_table() const override {
        // One table for each shape, built on first use and shared by the fields; with_hwnd_ picks
        // between them for each object.
        static const com::DispatchTable with = make(true), without = make(false);
        return with_hwnd_ ? &with : &without;
    }
    win::HWND window;
    // A Variant rather than a bool, so that a test can also answer Null.
    vb::Variant enabled = true;
    std::vector<std::int32_t> tool_at_focus;

private:
    static com::DispatchTable make(bool hwnd) {
        using T = com::DispatchTable;
        T t("Field");
        t.get("Enabled", 1, T::bind<Field>([](Field& f, com::Args&) { return f.enabled; }));
        t.method("SetFocus", 2, T::bind<Field>([](Field& f, com::Args&) -> vb::Variant {
                     // Recorded before the focus moves and before ShowToolTip reads hWnd, so this
                     // is the window of the previous control, or 0 on a first call.
                     f.tool_at_focus.push_back(f.tip_->ToolhWnd());
                     win::SetFocus(f.window);
                     return {};
                 }));
        if (hwnd)
            t.get("hWnd", 3, T::bind<Field>([](Field& f, com::Args&) -> vb::Variant {
                      return static_cast<std::int32_t>(f.window.id);
                  }));
        return t;
    }
    // Not owned: the tip must still exist whenever SetFocus is called, but the field's destructor
    // does not touch it.
    QJ_TOOLTIP* tip_;
    bool with_hwnd_;
};

// Resets the window manager on both sides of each test, so that windows, classes and focus left by
// one test cannot change the counts and handles another looks at.
class Balloon : public ::testing::Test {
protected:
    void SetUp() override { win::testing::reset_window_manager(); }
    void TearDown() override { win::testing::reset_window_manager(); }

    // Asks the tooltip itself for its title and icon instead of reading QJ_TOOLTIP's members, so
    // it shows what was really sent. The buffer starts zeroed and takes up to 100 bytes with the
    // terminator; a tip without a title gives an empty string.
    static std::string title_of(win::HWND tip, win::UINT* icon = nullptr) {
        char buf[100] = {};
        win::TTGETTITLE t;
        t.cch = sizeof buf;
        t.pszTitle = buf;
        win::SendMessage(tip, win::TTM_GETTITLE, 0, reinterpret_cast<win::LPARAM>(&t));
        if (icon) *icon = t.uTitleBitmap;
        return buf;
    }
    static int tooltip_windows() {
        int n = 0;
        // The callback captures nothing, as a plain function pointer is needed, so the counter
        // travels as the LPARAM. Returning TRUE keeps the enumeration going to the last window.
        win::EnumWindows(
            [](win::HWND h, win::LPARAM l) -> win::BOOL {
                char cls[64] = {};
                win::GetClassName(h, cls, sizeof cls);
                if (std::string(cls) == win::TOOLTIPS_CLASS) ++*reinterpret_cast<int*>(l);
                return win::TRUE;
            },
            reinterpret_cast<win::LPARAM>(&n));
        return n;
    }
};

TEST_F(Balloon, ShowsOneTrackingBalloonAtTheControlsPointOneFour) {
    auto tip = com::make_ref<QJ_TOOLTIP>();
    auto field = com::make_ref<Field>(tip.get(), 300, 200);
    EXPECT_EQ(tip->ToolhWnd(), 0);
    tip->ShowToolTip("Atenção!", "Informe o valor.", *field, iIconType::TTIconWarning);
    win::testing::pump();
    win::HWND t = tip->tip_window();
    ASSERT_TRUE(win::IsWindow(t));
    EXPECT_TRUE(win::tooltip_showing(t));
    EXPECT_EQ(win::tooltip_text(t), "Informe o valor.");
    // The low 16 bits hold the styles that belong to the window class; the mask drops general ones
    // such as popup or visible.
    EXPECT_EQ(win::GetWindowLong(t, win::GWL_STYLE) & 0xFFFF, static_cast<win::LONG>(win::TTS_BALLOON));
    EXPECT_EQ(tip->ToolhWnd(), static_cast<std::int32_t>(field->window.id));
    EXPECT_EQ(tip->tool().uFlags, 0x121u);
    EXPECT_EQ(tip->tool().hwnd, field->window);
    win::UINT icon = 0;
    EXPECT_EQ(title_of(t, &icon), "Atenção!");
    EXPECT_EQ(icon, 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(win::SendMessage(t, win::TTM_GETTIPBKCOLOR, 0, 0)), 0xE1FFFFu);
    // The stem's point is the control's client point (1, 4): the balloon hangs from it.
    win::RECT r{};
    win::GetWindowRect(t, &r);
    win::POINT p{1, 4};
    win::ClientToScreen(field->window, &p);
    EXPECT_EQ(r.top, p.y);
    // The balloon starts a quarter of its width plus 8 to the left of the stem, but at most its
    // width less 8. With a width of 200 that is min(58, 192) = 58, so a stem at x = 301 puts the
    // left edge at 243.
    EXPECT_EQ(r.left, p.x - std::min((r.right - r.left) / 4 + 8, r.right - r.left - 8));
}

TEST_F(Balloon, TwoCallsLeaveOneTipTheSecond) {
    auto tip = com::make_ref<QJ_TOOLTIP>();
    auto a = com::make_ref<Field>(tip.get(), 100, 100);
    auto b = com::make_ref<Field>(tip.get(), 400, 300);
    tip->ShowToolTip("Atenção!", "Primeiro", *a, iIconType::TTIconWarning);
    win::HWND first = tip->tip_window();
    tip->ShowToolTip("Atenção!", "Segundo", *b, iIconType::TTIconError);
    EXPECT_FALSE(win::IsWindow(first));
    EXPECT_EQ(tooltip_windows(), 1);
    EXPECT_EQ(win::tooltip_text(tip->tip_window()), "Segundo");
    // Showing again on the same control also replaces the window instead of adding one.
    tip->ShowToolTip("Atenção!", "Terceiro", *b, iIconType::TTIconError);
    EXPECT_EQ(tooltip_windows(), 1);
    // The focus moved to b while ToolhWnd still named a; the second time it named b.
    EXPECT_EQ(b->tool_at_focus, (std::vector<std::int32_t>{static_cast<std::int32_t>(a->window.id),
                                                           static_cast<std::int32_t>(b->window.id)}));
}

TEST_F(Balloon, DestroyKeepsToolhWndAndMayBeCalledAgain) {
    auto tip = com::make_ref<QJ_TOOLTIP>();
    // No tip has been shown yet: tip_ is empty and the call does nothing.
    tip->DestroyToolTip();
    auto field = com::make_ref<Field>(tip.get(), 100, 100);
    tip->ShowToolTip("Atenção!", "Texto", *field, iIconType::TTIconWarning);
    win::HWND t = tip->tip_window();
    tip->DestroyToolTip();
    tip->DestroyToolTip();
    EXPECT_FALSE(win::IsWindow(t));
    EXPECT_EQ(tooltip_windows(), 0);
    // The handle outlives the tip, so a focus handler can still compare its own window with the
    // control named last.
    EXPECT_EQ(tip->ToolhWnd(), static_cast<std::int32_t>(field->window.id));
}

TEST_F(Balloon, FlagsTitleAndColours) {
    struct Case {
        std::string title;
        iIconType icon;
        bool centred;
        std::uint32_t back, fore;
        bool title_sent;
        std::uint32_t flags;
    };
    // A title message goes out when there is a title or an icon, so the first row alone expects
    // none. The flags follow centred: 0x23 when true, 0x121 when false. The last row gives 0 as
    // back colour right after a row that set one, which shows that the old colour does not carry
    // over.
    const Case cases[] = {
        {"", iIconType::TTNoIcon, false, 0xE1FFFF, 0, false, 0x121},
        {"", iIconType::TTIconInfo, true, 0xE1FFFF, 0, true, 0x23},
        {"Só título", iIconType::TTNoIcon, false, 0x80000018, 0x0000FF, true, 0x121},
        {"Atenção!", iIconType::TTIconError, true, 0, 0x00FF00, true, 0x23},
    };
    auto tip = com::make_ref<QJ_TOOLTIP>();
    auto field = com::make_ref<Field>(tip.get(), 100, 100);
    // What the tooltip class gives a new tip: its colours when nobody sets any.
    win::HWND plain = win::CreateWindowEx(0, win::TOOLTIPS_CLASS, nullptr, win::TTS_BALLOON, 0, 0, 0, 0, {}, {}, {}, nullptr);
    // Read from an untouched tip instead of written as constants, as the expected value wherever a
    // row passes 0.
    auto system_back = static_cast<std::uint32_t>(win::SendMessage(plain, win::TTM_GETTIPBKCOLOR, 0, 0));
    auto system_fore = static_cast<std::uint32_t>(win::SendMessage(plain, win::TTM_GETTIPTEXTCOLOR, 0, 0));
    win::DestroyWindow(plain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + " " + std::to_string(static_cast<int>(c.icon)));
        tip->ShowToolTip(c.title, "Mensagem", *field, c.icon, c.centred, c.back, c.fore);
        win::HWND t = tip->tip_window();
        EXPECT_EQ(tip->tool().uFlags, c.flags);
        // No row uses 99, so a match below has to come from the tooltip's answer.
        win::UINT icon = 99;
        std::string title = title_of(t, &icon);
        if (c.title_sent) {
            EXPECT_EQ(title, c.title);
            EXPECT_EQ(icon, static_cast<win::UINT>(c.icon));
        } else {
            EXPECT_EQ(title, "");
            EXPECT_EQ(icon, 0u);
        }
        // Colours as given, system colours untranslated; 0 keeps the system's.
        EXPECT_EQ(static_cast<std::uint32_t>(win::SendMessage(t, win::TTM_GETTIPBKCOLOR, 0, 0)),
                  c.back ? c.back : system_back);
        EXPECT_EQ(static_cast<std::uint32_t>(win::SendMessage(t, win::TTM_GETTIPTEXTCOLOR, 0, 0)),
                  c.fore ? c.fore : system_fore);
    }
}

TEST_F(Balloon, ADisabledControlKeepsTheFocusWhereItIsAndStillGetsItsTip) {
    auto tip = com::make_ref<QJ_TOOLTIP>();
    auto field = com::make_ref<Field>(tip.get(), 100, 100);
    // Both values must skip SetFocus: false through to_bool, Null through the is_null test before
    // it.
    for (vb::Variant e : {vb::Variant(false), vb::Variant(vb::NullValue{})}) {
        field->enabled = e;
        tip->ShowToolTip("Atenção!", "Campo", *field, iIconType::TTIconWarning);
        EXPECT_TRUE(field->tool_at_focus.empty());
        EXPECT_TRUE(win::tooltip_showing(tip->tip_window()));
    }
}

TEST_F(Balloon, AnObjectWithoutHwndKeepsThePreviousToolWindow) {
    auto tip = com::make_ref<QJ_TOOLTIP>();
    auto a = com::make_ref<Field>(tip.get(), 100, 100);
    auto blind = com::make_ref<Field>(tip.get(), 300, 100, false);
    tip->ShowToolTip("Atenção!", "A", *a, iIconType::TTIconWarning);
    // Every other step works for this object, so the tip is rebuilt with the new text while
    // tool_hwnd_ still names a's window.
    tip->ShowToolTip("Atenção!", "Cego", *blind, iIconType::TTIconWarning);
    EXPECT_EQ(tip->ToolhWnd(), static_cast<std::int32_t>(a->window.id));
    EXPECT_EQ(tip->tool().hwnd, a->window);
    EXPECT_EQ(win::tooltip_text(tip->tip_window()), "Cego");
}

TEST_F(Balloon, APointLeftOfTheScreenOrFarDownStillPlacesTheTip) {
    auto tip = com::make_ref<QJ_TOOLTIP>();
    // The stem's point is (-59, 40004). Its halves are 0xFFC5 and 0x9C44, packed as 0x9C44FFC5;
    // without the masks the sign bits of x would spill into y.
    auto field = com::make_ref<Field>(tip.get(), -60, 40000);
    tip->ShowToolTip("Atenção!", "Fora", *field, iIconType::TTIconWarning);
    EXPECT_TRUE(win::tooltip_showing(tip->tip_window()));
}

TEST_F(Balloon, LateBoundCallsAndTheEndOfTheInstance) {
    auto tip = com::make_ref<QJ_TOOLTIP>();
    auto field = com::make_ref<Field>(tip.get(), 100, 100);
    // Four arguments in the order title, text, control, icon. The other three are left out and
    // take their defaults, so the tip is not centred and its flags are 0x121.
    com::Args args{"Atenção!", "Informe o valor.", vb::Variant(com::Ref<vb::ObjectBase>(field)), std::int32_t{2}};
    com::invoke(*tip, 0x60030011, com::InvokeKind::Method, args);
    EXPECT_EQ(com::call(*tip, "ToolhWnd").to_int32(), static_cast<std::int32_t>(field->window.id));
    EXPECT_EQ(tip->tool().uFlags, 0x121u);
    // No object: nothing is raised, and the tip held stays.
    com::Args none{"Atenção!", "x", std::int32_t{5}, std::int32_t{2}};
    // Called by name this time, with the number 5 where the control belongs.
    EXPECT_NO_THROW(com::invoke(*tip, "ShowToolTip", com::call_or_get, none));
    win::HWND t = tip->tip_window();
    EXPECT_TRUE(win::IsWindow(t));
    // Drops the last reference, so the destructor runs and takes the window with it; t was copied
    // beforehand to check that.
    tip = nullptr;
    EXPECT_FALSE(win::IsWindow(t));
}

}  // namespace
