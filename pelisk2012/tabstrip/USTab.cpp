/*
 * Draws a strip of tabs on a container control and shows one tab's controls at a time by sliding
 * the others out of view. No list says which control is on which tab: it follows from Left,
 * counted in steps of tab_offset_, so switching, inserting and removing tabs all move controls.
 * Mouse, keys and access keys lead to ActiveTab, which shifts, redraws and raises the events.
 * busy_ is shared by these paths and makes a nested Refresh do nothing. One property table serves
 * defaults, storage and late-bound access.
 */
#include "pelisk2012/tabstrip/USTab.h"

#include <algorithm>
#include <cmath>

#include "pelisk2012/foundation/guarded.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"
#include "platform/user/user.h"
#include "platform/vb/form.h"

namespace pelisk {

namespace {

// Freezes a window's drawing for the life of a scope, released on every way out.
class UpdateLock {
public:
    // Windows keeps this lock for one window at a time and a null handle releases it, so two such
    // scopes must not overlap.
    explicit UpdateLock(win::HWND hwnd) { win::LockWindowUpdate(hwnd); }
    ~UpdateLock() { win::LockWindowUpdate(win::HWND{}); }
    // A copy would release the lock in its own destructor while the first object is still in
    // scope.
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;
};

// Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
std::int16_t to_int16(float v) { return static_cast<std::int16_t>(vb::round_half_even(v)); }

// A character in upper case, as the access keys keep them (letters of Latin-1 included).
char32_t upper(char32_t c) {
    // Small and capital letters lie 32 apart in both ranges, so 0xE9 becomes 0xC9. 0xF7 is the
    // division sign, and 0xFF stays as it is because its capital lies outside Latin-1.
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    return c;
}

// The character after the last single "&" of a caption (0 when there is none, also when the
// caption ends in that "&"), and whether it has an "&" at all.
char32_t access_char(const std::string& caption, bool* has_marker = nullptr) {
    // A doubled "&" is a literal one, so each pair shrinks to a placeholder that the search below
    // cannot match. "Save && &Exit" gives E, and "Save && Exit" gives 0.
    std::u32string s = vb::utf8_to_u32(caption);
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == U'&' && s[i + 1] == U'&') {
            s[i] = 1;
            s.erase(i + 1, 1);
        }
    const std::size_t p = s.rfind(U'&');
    if (has_marker) *has_marker = p != std::u32string::npos;
    // A single "&" at the very end still counts as a marker but has no character after it.
    if (p == std::u32string::npos || p + 1 >= s.size()) return 0;
    return upper(s[p + 1]);
}

std::string utf8_of(char32_t c) {
    std::string s;
    vb::append_utf8(s, c);
    return s;
}

}  // namespace

USTab::USTab() { properties().reset(*this); }
USTab::~USTab() = default;

void USTab::register_class() {
    vb::register_control("USTab", [] { return com::Ref<vb::Control>(com::make_ref<USTab>()); });
}

// ---- tabs ---------------------------------------------------------------------------------------

std::vector<vb::Control*> USTab::contained_controls() const {
    // Ownership is looked up on the form each time, so controls added or moved elsewhere need no
    // bookkeeping here. The pointers are borrowed from the form's list. Without a parent form the
    // result is empty and shifts have nothing to move.
    std::vector<vb::Control*> out;
    vb::Form* f = Parent();
    if (!f) return out;
    for (const auto& c : f->controls().items())
        if (c && c->Container() == this) out.push_back(c.get());
    return out;
}

// Tells the tab a control belongs to, and is right only while tab 0 is active, since Left is
// relative to the active tab. InsertTab and RemoveTab switch to tab 0 first for this reason.
std::int32_t USTab::tab_of_left(float left) const {
    if (tab_offset_ == 0) return -1;
    // With an offset of 10000, Left 120 gives tab 0 and Left -9880 gives floor(-0.988) = -1, so
    // tab 1. Left 20120 would give -2 and is reported as -1, belonging to no tab.
    const double k = -std::floor(static_cast<double>(left) / tab_offset_);
    return k < 0 ? -1 : static_cast<std::int32_t>(k);
}

// Moves the controls of all tabs by the same distance, so their spacing is kept. Going from tab 0
// to tab 2 at an offset of 10000 adds 20000: a control at -19880 arrives at 120, and one at 120
// leaves for 20120.
void USTab::ShiftContainedControls(std::int32_t n) {
    const float by = static_cast<float>(n - active_tab_) * static_cast<float>(tab_offset_);
    for (vb::Control* c : contained_controls()) step([&] { c->Left(c->Left() + by); });
}

// The one place where the active tab changes with its events. An index outside the tabs means tab
// 0, and choosing the tab that is already active does nothing, not even raise an event.
void USTab::ActiveTab(std::int32_t n) {
    if (n < 0 || n >= TabCount()) n = 0;
    if (n == active_tab_) return;
    // Cleared for each switch, or a veto from an earlier BeforeTabSwitch would still count. A
    // handler that sets it stops the switch before anything has moved.
    cancel_switch_ = false;
    step([&] { BeforeTabSwitch.raise(static_cast<std::int16_t>(n), cancel_switch_); });
    if (cancel_switch_) return;
    // Must run before active_tab_ changes, because the distance is computed from the old value.
    step([&] { ShiftContainedControls(n); });
    last_active_tab_ = active_tab_;
    active_tab_ = n;
    hover_tab_ = n;
    // Drawn directly and not through Refresh, which returns at once while busy_ is up, as it is
    // during clicks and key presses.
    step([&] { DrawTabBody(); });
    step([&] { DrawTabs(); });
    // TabSwitch carries the tab that was left, TabClick the one now active. Both come after the
    // drawing, so handlers find the new state in place.
    step([&] { TabSwitch.raise(static_cast<std::int16_t>(last_active_tab_)); });
    step([&] { TabClick.raise(active_tab_); });
    mark("ActiveTab");
}

void USTab::select_tab(std::int32_t n) {
    // With busy_ up, a Refresh called from one of the switch events returns at once; ActiveTab
    // does its own drawing.
    FlagGuard busy(busy_);
    ActiveTab(n);
}

// Changes the number of tabs at the end of the list; a count below 1 is ignored. Growing from 3 to
// 5 adds "Tab 3" and "Tab 4", while an equal count only redraws.
void USTab::TabCount(std::int32_t n) {
    if (n < 1) return;
    mark("TabCount");
    const std::size_t want = static_cast<std::size_t>(n);
    if (want <= tabs_.size()) {
        tabs_.resize(want);
        // Keeps the active index inside the shortened list, since other code indexes tabs_ with it
        // unchecked.
        if (active_tab_ >= n) active_tab_ = n - 1;
        if (n == 1) active_tab_ = 0;
    } else {
        for (std::size_t i = tabs_.size(); i < want; ++i) {
            TabInfo t;
            t.Caption = "Tab " + std::to_string(i);
            tabs_.push_back(std::move(t));
        }
    }
    Refresh();
}

std::string USTab::TabCaption(std::int32_t i) const {
    return i >= 0 && i < TabCount() ? tabs_[static_cast<std::size_t>(i)].Caption : std::string();
}

// Replaces a caption and keeps the control's access keys in step. The index must be valid, as it
// is not checked here. InsertTab passes false for refresh because it redraws by itself afterwards.
void USTab::set_caption(std::int32_t i, const std::string& s, bool refresh) {
    TabInfo& t = tabs_[static_cast<std::size_t>(i)];
    if (t.AccessKey != 0) {
        // The old key leaves the access keys (both cases: the runtime keeps them in lower case).
        std::u32string keys = vb::utf8_to_u32(AccessKeys());
        const char32_t k = upper(static_cast<char32_t>(t.AccessKey));
        // Both sides are put in upper case, so F is removed whether the list holds "F" or "f".
        // Going from "&File" to "E&xit" drops F here and appends X below.
        std::erase_if(keys, [&](char32_t c) { return upper(c) == k; });
        AccessKeys(vb::u32_to_utf8(keys));
    }
    t.Caption = s;
    const char32_t key = access_char(s);
    t.AccessKey = static_cast<std::int32_t>(key);
    if (key) AccessKeys(AccessKeys() + utf8_of(key));
    if (refresh) Refresh();
}

void USTab::TabCaption(std::int32_t i, const std::string& s) {
    if (i >= 0 && i < TabCount()) step([&] { set_caption(i, s, true); });
    mark("TabCaption");
}

// Rebuilds the whole key string from the tab records. RemoveTab and the loading of a stored form
// need this because they change the records without going through set_caption.
void USTab::UpdateAccessKeys() {
    std::string keys;
    for (const TabInfo& t : tabs_)
        if (t.AccessKey > 0) keys += utf8_of(static_cast<char32_t>(t.AccessKey));
    AccessKeys(keys);
}

bool USTab::TabEnabled(std::int32_t i) const { return i >= 0 && i < TabCount() && tabs_[std::size_t(i)].Enabled; }

void USTab::TabEnabled(std::int32_t i, bool v) {
    if (i < 0 || i >= TabCount()) return;
    tabs_[static_cast<std::size_t>(i)].Enabled = v;
    mark("TabEnabled");
    Refresh();
    // Drawn after Refresh so that the box ends up on top of the fresh strip: look 0 for an enabled
    // tab, 2 for a disabled one.
    if (use_control_box_) step([&] { DrawControlBox(v ? 0 : 2, i); });
}

com::Ref<com::Picture> USTab::TabPicture(std::int32_t i) const {
    return i >= 0 && i < TabCount() ? tabs_[static_cast<std::size_t>(i)].Picture : com::Ref<com::Picture>();
}

void USTab::TabPicture(std::int32_t i, com::Ref<com::Picture> p) {
    if (i < 0 || i >= TabCount()) return;
    tabs_[static_cast<std::size_t>(i)].Picture = std::move(p);
    Refresh();
}

// Gives tab i the picture at position i + 1, as ListImages counts from 1. Each picture is cleared
// before its fetch, so the tab where fetching fails ends up without one. The loop stops there and
// later tabs keep what they had.
void USTab::CopyTabImagesFromImageList(com::Object* oIml) {
    require_live("CopyTabImagesFromImageList");
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        tabs_[i].Picture = nullptr;
        bool ok = oIml && step([&] {
            com::Args args{vb::Variant(static_cast<std::int32_t>(i + 1))};
            // The call is late bound, so the image list can be any object that offers ListImages.
            // Both invoke kinds are allowed because an indexed property may be exposed as either.
            vb::Variant item = com::invoke(*oIml, "ListImages", com::InvokeKind::PropertyGet | com::InvokeKind::Method, args);
            vb::Variant pic = com::call(com::object_of(item), "Picture");
            tabs_[i].Picture = vb::ref_cast<com::Picture>(pic.to_object());
        });
        if (!ok) break;
    }
    Refresh();
}

// An index of -1 clears all pictures only together with bRemoveAll. A valid index clears just that
// tab, whatever the flag says, and anything else leaves the pictures alone.
void USTab::RemoveTabImages(std::int32_t Index, bool bRemoveAll) {
    require_live("RemoveTabImages");
    if (Index == -1 && bRemoveAll) {
        for (TabInfo& t : tabs_) t.Picture = nullptr;
    } else if (Index >= 0 && Index < TabCount()) {
        tabs_[static_cast<std::size_t>(Index)].Picture = nullptr;
    }
    Refresh();
}

// Adds a tab behind lAfterIndex, where -1 puts it first and larger values are clamped to the last
// tab. Controls on the tabs behind it are moved as well, since their position decides their tab.
void USTab::InsertTab(std::int32_t lAfterIndex, const std::string& sCaption) {
    require_live("InsertTab");
    lAfterIndex = std::clamp<std::int32_t>(lAfterIndex, -1, TabCount() - 1);
    {
        UpdateLock lock(vb::Control::hWnd());
        const std::int32_t a = active_tab_;
        // Brings Left into the form that tab_of_left expects. This is an ordinary switch, so it
        // raises the usual events when another tab was active.
        ActiveTab(0);
        for (vb::Control* c : contained_controls())
            step([&] {
                // One offset further left means one tab higher. Inserting after tab 0, a control
                // of tab 1 at -9880 goes to -19880 and so counts as tab 2, while those of tab 0
                // stay.
                if (tab_of_left(c->Left()) > lAfterIndex) c->Left(c->Left() - static_cast<float>(tab_offset_));
            });
        // The whole records move; the new one starts enabled, without a picture.
        const std::int32_t at = lAfterIndex + 1;
        tabs_.insert(tabs_.begin() + at, TabInfo{});
        mark("TabCount");
        set_caption(at, sCaption, false);
        mark("TabCaption");
        // Needed although ActiveTab draws too: when the tab to restore is 0 it returns early and
        // the new tab would not appear.
        Refresh();
        // The active index is raised when its tab lay beyond the new one: with the new tab at 1,
        // an active tab 2 comes back as 3 and tab 0 stays 0.
        ActiveTab(a > at ? a + 1 : a);
    }
    std::int32_t after = lAfterIndex;
    // Raised outside the block, after the drawing lock is gone, so a handler's own drawing shows.
    TabInsert.raise(after);
}

// Removes a tab, but not the last one left. Its controls are not destroyed: they are pushed to a
// place where no tab can bring them into view, and those of later tabs close the gap.
void USTab::RemoveTab(std::int32_t lIndex) {
    require_live("RemoveTab");
    if (TabCount() <= 1 || lIndex < 0 || lIndex >= TabCount()) return;
    {
        UpdateLock lock(vb::Control::hWnd());
        const std::int32_t a = active_tab_;
        const std::int32_t count = TabCount();
        ActiveTab(0);
        for (vb::Control* c : contained_controls())
            step([&] {
                const std::int32_t k = tab_of_left(c->Left());
                // With three tabs and an offset of 10000, a control of tab 1 at -9880 goes to
                // 20120, which tab_of_left reports as -1. Switching tabs only moves it further
                // right from there, so it stays out of view.
                if (k == lIndex) c->Left(c->Left() + static_cast<float>(count) * static_cast<float>(tab_offset_));
                else if (k > lIndex) c->Left(c->Left() + static_cast<float>(tab_offset_));
            });
        tabs_.erase(tabs_.begin() + lIndex);
        // The record was erased without set_caption, so its key would otherwise stay among the
        // control's access keys.
        UpdateAccessKeys();
        mark("TabCount");
        mark("TabCaption");
        // The tab that was active, one down when it lay after the removed one; for the
        // removed tab itself its successor, or its predecessor when it was the last.
        std::int32_t next = a > lIndex ? a - 1 : a;
        // Removing tab 1 of three while it is active gives min(1, 1) = 1, its successor. Removing
        // tab 2 gives min(2, 1) = 1, its predecessor.
        if (a == lIndex) next = std::min(lIndex, TabCount() - 1);
        Refresh();
        ActiveTab(next);
    }
    std::int32_t removed = lIndex;
    TabRemove.raise(removed);
}

// Places a control, or a bare window when no control is given, on a tab. For a control, -1 in a
// position or size means leave it unchanged; a bare window takes all four numbers as they are.
void USTab::AddControl(vb::Control* Ctrl, win::HWND lHwnd, float lLeft, float lTop, float lWidth, float lHeight,
                       std::int32_t lTabIndex) {
    require_live("AddControl");
    // The switch comes first because a control belongs to the tab that is active when its Left is
    // set.
    if (lTabIndex != -1 && lTabIndex != active_tab_) step([&] { ActiveTab(lTabIndex); });
    const win::HWND own = vb::Control::hWnd();
    if (Ctrl) {
        step([&] { win::SetParent(Ctrl->hWnd(), own); });
        if (lLeft != -1) step([&] { Ctrl->Left(lLeft); });
        if (lTop != -1) step([&] { Ctrl->Top(lTop); });
        if (lWidth != -1) step([&] { Ctrl->Width(lWidth); });
        if (lHeight != -1) step([&] { Ctrl->Height(lHeight); });
        step([&] { Ctrl->Visible(true); });
    } else if (lHwnd.id != 0xFFFFFFFFu && lHwnd) {
        step([&] {
            win::SetParent(lHwnd, own);
            win::SetWindowPos(lHwnd, win::HWND{}, int(lLeft), int(lTop), int(lWidth), int(lHeight), win::SWP_SHOWWINDOW);
        });
    }
}

// ---- look members -------------------------------------------------------------------------------

const com::PropertyTable<USTab>& USTab::properties() {
    // Built once on first use and shared by all instances. A row ties a field to its name, default
    // and follow-up work, so a default is kept in one place for new, stored and late-bound use.
    static const com::PropertyTable<USTab> table = [] {
        using P = USTab;
        namespace after = com::after;
        constexpr std::uint32_t refresh = after::changed | after::refresh;
        com::PropertyTable<P> t;
        // These two handlers serve the rows' flags: one marks the property as changed under the
        // row's name, the other redraws. The font rows carry only the redraw flag.
        t.on(after::changed, [](P& p, const auto& row) { p.mark(row.name.c_str()); })
            .on(after::refresh, [](P& p, const auto&) { p.Refresh(); });
        // In the order of a saved form.
        t.member(&P::theme_, "Theme", 0x6803002B, ENUM_THEME::Windows_8).and_then(&P::apply_theme);
        t.member(&P::show_tabs_corner_, "ShowTabsCorner", 0x6803002A, false, refresh);
        t.published("TabCount", 0x6803000B, [](const P& p) { return vb::Variant(p.TabCount()); },
                    [](P& p, const vb::Variant& v) { p.TabCount(v.to_int32()); });
        t.member(&P::active_tab_, "ActiveTab", 0x00000000, 0).let_by(&P::ActiveTab);
        t.member(&P::active_back_end_, "ActiveTabBackEndColor", 0x68030029, 0xFFFFFFu, refresh);
        t.member(&P::active_back_start_, "ActiveTabBackStartColor", 0x68030028, 16575969u, refresh);
        // Each font its own copy of the container's, so that only the active one is bold.
        t.member(&P::active_font_, "ActiveTabFont", 0x68030027, 0, after::refresh)
            .default_from([](const P& p) { return vb::Variant(p.Ambient().Font); })
            .with(com::stored::init_skipped);
        t.member(&P::active_fore_, "ActiveTabForeColor", 0x68030026, 10236447u, refresh);
        t.member(&P::active_height_, "ActiveTabHeight", 0x68030025, 20, refresh);
        t.member(&P::disabled_back_, "DisabledTabBackColor", 0x68030022, 0xFFFFFFu, refresh);
        t.member(&P::disabled_fore_, "DisabledTabForeColor", 0x68030021, 13160660u, refresh);
        // Stored as set; the surface's state is what callers read.
        t.member(&P::enabled_, "Enabled", 0x68030020, true)
            .shown_by([](const P& p) { return vb::Variant(p.Enabled()); })
            .let_by(&P::Enabled);
        t.member(&P::focused_color_, "FocusedColor", 0x6803001F, 14854529u, refresh).and_then([](P& p) {
            step([&] { p.DrawHoverMark(); });
        });
        t.member(&P::hover_color_, "HoverColor", 0x6803001C, 3917823u, refresh);
        t.member(&P::inactive_back_end_, "InActiveTabBackEndColor", 0x6803001A, 16115420u, refresh);
        t.member(&P::inactive_back_start_, "InActiveTabBackStartColor", 0x68030019, 16643823u, refresh);
        t.member(&P::inactive_font_, "InActiveTabFont", 0x68030018, 0, after::refresh)
            .default_from([](const P& p) { return vb::Variant(p.Ambient().Font); })
            .with(com::stored::init_skipped)
            .read_by([](P& p, const com::PropertyBag& bag, std::string_view key, const vb::Variant& d) {
                p.inactive_font_ = bag.read_font(key, com::PropertyValue<com::Ref<com::Font>>::from(d));
                // When both fonts come back as the same object, making one bold would make the
                // other bold too, so the inactive one becomes a copy. This relies on read_order
                // placing ActiveTabFont before InActiveTabFont.
                if (p.active_font_ == p.inactive_font_ && p.inactive_font_) p.inactive_font_ = p.inactive_font_->clone();
            });
        t.member(&P::inactive_fore_, "InActiveTabForeColor", 0x68030017, 9531497u, refresh);
        t.member(&P::inactive_height_, "InActiveTabHeight", 0x68030016, 18, refresh);
        t.member(&P::border_color_, "BorderColor", 0x68030013, 14404026u, refresh);
        t.member(&P::picture_alignment_, "PictureAlignment", 0x68030012, 0, refresh);
        t.accessor<std::uint32_t>(
            "PictureMaskColor", 0x68030011, [](const P& p) { return p.MaskColor(); },
            [](P& p, std::uint32_t v) { p.MaskColor(v); }, 0xFF00FFu, refresh);
        t.member(&P::picture_size_, "PictureSize", 0x68030010, 0, refresh);
        t.member(&P::show_focus_rect_, "ShowFocusRect", 0x6803000D, true, refresh);
        t.member(&P::tab_strip_back_, "TabStripBackColor", 0x68030007, 0u, refresh)
            .default_from([](const P& p) { return com::PropertyValue<std::uint32_t>::to(p.Ambient().BackColor); });
        t.member(&P::tab_style_, "TabStyle", 0x68030006, ENUM_TAB_STYLE::Tabbed_PropertyPages, refresh);
        t.member(&P::top_left_inner_border_, "TopLeftInnerBorderColor", 0x68030005, 0x80000014u, refresh);
        t.member(&P::use_control_box_, "UseControlBox", 0x68030004, false, refresh);
        t.member(&P::use_focused_color_, "UseFocusedColor", 0x68030003, false, refresh);
        t.member(&P::use_mask_color_, "UseMaskColor", 0x68030002, true, refresh);
        t.member(&P::x_radius_, "XRadius", 0x68030001, 10, refresh);
        t.member(&P::y_radius_, "YRadius", 0x68030000, 10, refresh);
        t.member(&P::tab_offset_, "TabOffset", 0x68030009, 10000);
        // A stored form is read in an order of its own; "TabCount" reads the tabs' count
        // and "Enabled (surface)" the surface's state, each with the tabs' own steps.
        t.read_order({"ActiveTabFont", "InActiveTabFont", "ShowTabsCorner", "Theme", "ShowFocusRect",
                      "UseFocusedColor", "Enabled", "UseMaskColor", "PictureAlignment", "PictureSize", "TabStyle",
                      "ActiveTabBackEndColor", "ActiveTabBackStartColor", "ActiveTabForeColor", "ActiveTabHeight",
                      "DisabledTabBackColor", "DisabledTabForeColor", "FocusedColor", "HoverColor",
                      "InActiveTabBackEndColor", "InActiveTabBackStartColor", "InActiveTabForeColor",
                      "InActiveTabHeight", "BorderColor", "TabCount", "TabStripBackColor", "TopLeftInnerBorderColor",
                      "XRadius", "YRadius", "ActiveTab", "UseControlBox", "Enabled (surface)", "PictureMaskColor",
                      "TabOffset"});
        return t;
    }();
    return table;
}

// Sets the surface and the stored field together, since the property shows the surface's state
// while the message code tests enabled_.
void USTab::Enabled(bool v) {
    vb::UserControl::Enabled(v);
    enabled_ = v;
    mark("Enabled");
    Refresh();
}

void USTab::Font(com::Ref<com::Font> f) {
    // A null font is ignored, so the surface keeps the one it has.
    if (f) vb::UserControl::Font(std::move(f));
}

void USTab::apply_theme() {
    struct Palette {
        bool use_focused, corner;
        // The order is easy to mix up: the active pair lists its end colour first, the inactive
        // pair its start colour.
        std::uint32_t fore, back_end, back_start, in_start, in_end, border, focused, hover;
    };
    // Red goes in the lowest byte, as Windows colours have it: rgb(255, 199, 59) is 255 + 199 *
    // 256 + 59 * 65536 = 3917823, the default of HoverColor.
    constexpr auto rgb = [](int r, int g, int b) { return std::uint32_t(r | (g << 8) | (b << 16)); };
    static const Palette palettes[3] = {
        {true, true, rgb(49, 95, 183), rgb(255, 255, 255), rgb(225, 237, 252), rgb(225, 237, 252),
         rgb(255, 255, 255), rgb(129, 169, 226), rgb(129, 169, 226), rgb(255, 199, 59)},
        {true, true, rgb(105, 112, 145), rgb(255, 255, 255), rgb(225, 237, 252), rgb(255, 255, 255),
         rgb(224, 224, 224), rgb(190, 190, 190), rgb(129, 169, 226), rgb(255, 199, 59)},
        {false, false, rgb(31, 50, 156), rgb(255, 255, 255), rgb(225, 237, 252), rgb(239, 246, 253),
         rgb(220, 230, 245), rgb(186, 201, 219), rgb(129, 169, 226), rgb(255, 199, 59)},
    };
    // A theme number without a palette leaves the present colours as they are.
    if (theme_ < 0 || theme_ > 2) return;
    const Palette& p = palettes[theme_];
    UseFocusedColor(p.use_focused);
    ShowTabsCorner(p.corner);
    ActiveTabForeColor(p.fore);
    ActiveTabBackEndColor(p.back_end);
    ActiveTabBackStartColor(p.back_start);
    InActiveTabBackStartColor(p.in_start);
    InActiveTabBackEndColor(p.in_end);
    BorderColor(p.border);
    FocusedColor(p.focused);
    HoverColor(p.hover);
}

// ---- refresh and input --------------------------------------------------------------------------

void USTab::Refresh() {
    require_live("Refresh");
    if (busy_) return;
    FlagGuard busy(busy_);
    if (!init_done_) {
        // Set before the event, so AfterCompleteInit comes at most once per control. It is raised
        // ahead of the drawing, so what a handler sets up is already in the first picture; a
        // Refresh it calls returns at once because busy_ is up.
        init_done_ = true;
        if (user_mode_) step([&] { AfterCompleteInit.raise(); });
    }
    step([&] { RedrawAll(); });
}

// Each layer covers the one before: cleared surface, then the body, then the tabs. Callers that
// must draw even while busy_ is up use this directly.
void USTab::RedrawAll() {
    Cls();
    DrawTabBody();
    DrawTabs();
}

void USTab::UserControl_Resize() { Refresh(); }
void USTab::UserControl_Paint() {
    // With windowless controls on it the strip lives in an image of its own that every
    // repaint puts back; drawing it again there would ask for one more repaint.
    if (!lightweights().empty()) return;
    Refresh();
}

// The event goes out before the tab changes, so a handler still sees the old active tab. Only
// button 1, the left one, selects.
void USTab::UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    if (busy_) return;
    step([&] { MouseDown.raise(Button, Shift, X, Y); });
    if (Button == 1) {
        FlagGuard busy(busy_);
        step([&] { SelectTabAt(X, Y); });
    }
}

void USTab::UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    if (!user_mode_) return;
    step([&] { MouseMove.raise(Button, Shift, X, Y); });
    step([&] { HoverTabAt(X, Y); });
}

void USTab::UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    if (!busy_) step([&] { MouseUp.raise(Button, Shift, X, Y); });
}

void USTab::UserControl_Click() {
    is_focused_ = true;
    // While busy_ is up, Refresh, MouseDown and MouseUp do nothing; lowering it here opens them
    // again before the Click handlers run.
    busy_ = false;
    step([&] { Click.raise(); });
}

void USTab::UserControl_DblClick() { step([&] { DblClick.raise(); }); }

// Activates the enabled tab under a point given in client pixels. A running hover is ended first,
// so its timer does not go on polling after the click.
void USTab::SelectTabAt(float X, float Y) {
    if (hover_shown_) {
        hover_shown_ = false;
        SetHoverTimer(0);
    }
    const int x = to_int16(X), y = to_int16(Y);
    if (y > strip_height()) return;
    for (std::int32_t i = 0; i < TabCount(); ++i) {
        const TabInfo& t = tabs_[static_cast<std::size_t>(i)];
        // Both edges count as inside, so where two tabs share an edge the lower index wins. A
        // disabled tab does not match and the search goes on.
        if (t.TabRect.left <= x && x <= t.TabRect.right && t.TabRect.top <= y && y <= t.TabRect.bottom && t.Enabled) {
            if (i != active_tab_) ActiveTab(i);
            return;
        }
    }
}

// Starts the hover mark on an enabled, inactive tab. While a mark is up nothing is searched:
// CheckHoverLeave has to take it down before another tab can get one.
void USTab::HoverTabAt(float X, float Y) {
    const int x = to_int16(X), y = to_int16(Y);
    if (hover_shown_ || y > strip_height()) return;
    for (std::int32_t i = 0; i < TabCount(); ++i) {
        const TabInfo& t = tabs_[static_cast<std::size_t>(i)];
        if (t.TabRect.left <= x && x <= t.TabRect.right && t.Enabled) {
            if (i == active_tab_) return;
            hover_tab_ = i;
            // The mark appears only in tab styles 0 and 1, but hover_tab_ is updated in the others
            // as well.
            if (tab_style_ == 0 || tab_style_ == 1) StartHover();
            return;
        }
    }
}

void USTab::StartHover() {
    hover_shown_ = true;
    // Keeps a copy of the rectangle, so leaving is judged against the place where the mark was
    // drawn.
    hover_rect_ = tabs_[static_cast<std::size_t>(hover_tab_)].TabRect;
    DrawHoverMark();
    // Polls every 10 ms through WM_TIMER, which TabSubclassProc passes to CheckHoverLeave.
    SetHoverTimer(10);
}

win::POINT USTab::cursor_point() const {
    win::POINT p{};
    win::GetCursorPos(&p);
    // Screen pixels become client pixels, the units the tab rectangles are compared in.
    win::ScreenToClient(vb::Control::hWnd(), &p);
    return p;
}

void USTab::CheckHoverLeave() {
    const win::POINT p = cursor_point();
    if (hover_rect_.left <= p.x && p.x <= hover_rect_.right && hover_rect_.top <= p.y && p.y <= hover_rect_.bottom)
        return;
    SetHoverTimer(0);
    // With no mark up this tick came from elsewhere: nothing to wipe.
    if (!hover_shown_) return;
    // Lowered before the call, the mirror image of StartHover, which raises the flag and then
    // draws.
    hover_shown_ = false;
    DrawHoverMark();
}

void USTab::SetHoverTimer(win::UINT interval) {
    const win::HWND h = vb::Control::hWnd();
    // One timer with id 0 serves the window, so setting it again replaces the running one. An
    // interval of 0 stops it.
    if (interval) win::SetTimer(h, 0, interval);
    else win::KillTimer(h, 0);
}

// Moves the selection by one tab and wraps at both ends: with three tabs, Right on tab 2 goes to
// tab 0 and Left on tab 0 goes to tab 2. A disabled neighbour is not skipped; the selection stays
// where it is.
void USTab::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) {
    {
        FlagGuard busy(busy_);
        // Bit 2 of Shift is the Ctrl key; Page Up and Page Down change tabs only together with it.
        const bool ctrl = (Shift & 2) != 0;
        const std::int32_t count = TabCount();
        step([&] {
            if (KeyCode == win::VK_TAB || KeyCode == win::VK_RIGHT || (KeyCode == win::VK_NEXT && ctrl)) {
                if (active_tab_ >= count - 1) {
                    if (tabs_[0].Enabled) ActiveTab(0);
                } else if (tabs_[static_cast<std::size_t>(active_tab_ + 1)].Enabled) {
                    ActiveTab(active_tab_ + 1);
                }
            } else if (KeyCode == win::VK_LEFT || (KeyCode == win::VK_PRIOR && ctrl)) {
                if (count >= 2) {
                    if (active_tab_ == 0) {
                        if (tabs_[static_cast<std::size_t>(count - 1)].Enabled) ActiveTab(count - 1);
                    } else if (tabs_[static_cast<std::size_t>(active_tab_ - 1)].Enabled) {
                        ActiveTab(active_tab_ - 1);
                    }
                }
            }
        });
    }
    // Raised after the guard's block has ended, so a handler may call Refresh.
    step([&] { KeyDown.raise(KeyCode, Shift); });
}

void USTab::UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) { step([&] { KeyUp.raise(KeyCode, Shift); }); }
void USTab::UserControl_KeyPress(std::int16_t& KeyAscii) { step([&] { KeyPress.raise(KeyAscii); }); }

void USTab::UserControl_AccessKeyPress(std::int16_t& KeyAscii) {
    // Stored keys are in upper case, so x (97 to 122 is a to z) has to become X before the
    // comparison.
    if (KeyAscii >= 97 && KeyAscii <= 122) KeyAscii = static_cast<std::int16_t>(KeyAscii - 32);
    for (std::int32_t i = 0; i < TabCount(); ++i) {
        const TabInfo& t = tabs_[static_cast<std::size_t>(i)];
        // The active tab is passed over, so two tabs with the same key take turns: from tab 0 the
        // key leads to tab 2, and from tab 2 back to tab 0.
        if (t.AccessKey != KeyAscii || i == active_tab_ || !t.Enabled) continue;
        if (busy_) return;
        is_focused_ = true;
        select_tab(i);
        return;
    }
}

void USTab::UserControl_GotFocus() {
    is_focused_ = true;
    hover_tab_ = active_tab_;
    step([&] { ShowHideFocus(); });
}

void USTab::UserControl_LostFocus() {
    hover_tab_ = active_tab_;
    // Must be lowered before RedrawAll, so that the strip is drawn in its unfocused state.
    is_focused_ = false;
    if (!user_mode_) return;
    step([&] { RedrawAll(); });
    step([&] { DrawHoverMark(); });
}

int USTab::close_box_at(win::POINT p) const {
    // PtInRect leaves out the right and bottom edges, unlike the tab test in SelectTabAt.
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (win::PtInRect(&tabs_[i].ControlBoxRect, p)) return static_cast<int>(i);
    return -1;
}

void USTab::zWndProc(bool, bool&, win::LRESULT&, win::HWND lng_hWnd, win::UINT uMsg, win::WPARAM, win::LPARAM,
                     win::LONG_PTR&) {
    // The unnamed parameters include the result and the handled flag, so watching the messages
    // here does not alter how the window answers them.
    step([&] { TabSubclassProc(lng_hWnd, uMsg); });
}

// Adds enter, leave and close-box handling at run time and does nothing in the designer.
// DrawControlBox takes 0 for the normal look, 1 for hot and 2 for disabled or pressed.
void USTab::TabSubclassProc(win::HWND hwnd, win::UINT msg) {
    if (!user_mode_) return;
    switch (msg) {
        case win::WM_MOUSEMOVE: {
            // Only the first move after entering gets past this line. TrackMouseLeave asks for the
            // WM_MOUSELEAVE that lowers the flag again, and it has to be requested anew for each
            // entry.
            if (mouse_inside_) return;
            mouse_inside_ = true;
            TrackMouseLeave(hwnd);
            MouseEnter.raise();
            const win::POINT p = cursor_point();
            float X = static_cast<float>(p.x), Y = static_cast<float>(p.y);
            TabInfo& active = tabs_[static_cast<std::size_t>(active_tab_)];
            if (win::PtInRect(&active.TabRect, p)) {
                std::int32_t a = active_tab_;
                MouseHover.raise(a, X, Y);
                if (!use_control_box_) return;
                const bool in_box = win::PtInRect(&active.ControlBoxRect, p);
                // control_box_hot_ remembers whether the pointer was last seen on a box. It
                // decides between ControlBoxEnter and ControlBoxHover, and makes ControlBoxExit
                // come only after an Enter or a button press.
                if (in_box && active.Enabled) {
                    if (control_box_hot_) {
                        ControlBoxHover.raise(X, Y);
                    } else {
                        control_box_hot_ = true;
                        ControlBoxEnter.raise();
                    }
                    DrawControlBox(1, active_tab_);
                } else if (in_box || !enabled_) {
                    DrawControlBox(2, active_tab_);
                } else if (active.Enabled) {
                    if (control_box_hot_) {
                        control_box_hot_ = false;
                        ControlBoxExit.raise();
                    }
                    DrawControlBox(0, active_tab_);
                } else {
                    DrawControlBox(2, active_tab_);
                }
                return;
            }
            if (!use_control_box_) return;
            for (std::int32_t i = 0; i < TabCount(); ++i) {
                const TabInfo& t = tabs_[static_cast<std::size_t>(i)];
                if (win::PtInRect(&t.ControlBoxRect, p)) {
                    hover_tab_ = i;
                    if (!t.Enabled) {
                        DrawControlBox(2, i);
                    } else {
                        if (control_box_hot_) {
                            ControlBoxHover.raise(X, Y);
                        } else {
                            control_box_hot_ = true;
                            ControlBoxEnter.raise();
                        }
                        DrawControlBox(1, i);
                    }
                    return;
                }
                // On the way to the box under the pointer, the tab hovered before gets its box
                // back to the resting look.
                if (i == hover_tab_) {
                    if (control_box_hot_) {
                        control_box_hot_ = false;
                        ControlBoxExit.raise();
                    }
                    DrawControlBox(t.Enabled ? 0 : 2, i);
                }
            }
            return;
        }
        case win::WM_MOUSELEAVE:
            mouse_inside_ = false;
            MouseExit.raise();
            return;
        case win::WM_LBUTTONDOWN:
        case win::WM_LBUTTONUP: {
            // Taken and reset before the other tests, so a release away from the boxes, or after
            // they were turned off, cannot leave an old press waiting for a later release.
            const std::int32_t pressed = std::exchange(pressed_box_, -1);
            if (!use_control_box_) return;
            const win::POINT p = cursor_point();
            const int i = close_box_at(p);
            if (i < 0) return;
            if (!tabs_[static_cast<std::size_t>(i)].Enabled) {
                DrawControlBox(2, i);
                return;
            }
            control_box_hot_ = true;
            float X = static_cast<float>(p.x), Y = static_cast<float>(p.y);
            if (msg == win::WM_LBUTTONDOWN) {
                pressed_box_ = i;
                ControlBoxMouseDown.raise(X, Y);
                DrawControlBox(2, i);  // the pressed look
                return;
            }
            ControlBoxMouseUp.raise(X, Y);
            // Only a press and a release on the same box close its tab.
            if (pressed == i) RemoveTab(i);
            return;
        }
        case win::WM_TIMER:
            CheckHoverLeave();
            return;
        default:
            return;
    }
}

// The window procedure for the designer, where it lets a click on the strip change tabs. The
// message is then passed on, so the designer still gets it.
win::LRESULT USTab::TabWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    if (msg == win::WM_LBUTTONDOWN) {
        // The low word is x and the high word y: 0x0014003C gives x = 60 and y = 20.
        const float x = static_cast<float>(static_cast<std::uint16_t>(lParam & 0xFFFF));
        const float y = static_cast<float>(static_cast<std::uint16_t>((lParam >> 16) & 0xFFFF));
        step([&] {
            FlagGuard busy(busy_);
            SelectTabAt(x, y);
        });
    }
    return win::CallWindowProc(prev_wndproc_, hwnd, msg, wParam, lParam);
}

// ---- life cycle ---------------------------------------------------------------------------------

void USTab::UserControl_Initialize() {
    // Mouse positions are compared with the tab rectangles in pixels, so the surface has to count
    // in pixels too.
    ScaleMode(vb::ScaleMode::Pixels);
    ControlContainer(true);
    // Copies, because the default font is shared and making the active one bold would otherwise
    // reach it.
    active_font_ = com::Font::default_font()->clone();
    inactive_font_ = com::Font::default_font()->clone();
    tabs_.resize(3);
    for (std::size_t i = 0; i < 3; ++i) tabs_[i].Caption = "Tab " + std::to_string(i);
}

// Sets up a control newly placed on a form. The table skips both fonts here (init_skipped), so
// they are copied from the container by hand, and only then is the active one made bold.
void USTab::UserControl_InitProperties() {
    properties().init(*this, com::each_step);
    last_active_tab_ = 0;
    // Each its own copy of the container's font, so that only the active one is bold.
    step([&] {
        com::Ref<com::Font> ambient = Ambient().Font;
        if (ambient) {
            active_font_ = ambient->clone();
            inactive_font_ = ambient->clone();
        }
    });
    active_font_->Bold(true);
    step([&] {
        // One offset must carry a control clear of the form, so a wide form gets its width plus
        // 1000: 12000 gives 13000. Up to 10000 the default stays.
        if (vb::Form* f = Parent(); f && f->Width() > 10000) tab_offset_ = static_cast<std::int32_t>(f->Width()) + 1000;
    });
    tabs_.assign(3, TabInfo{});
    for (std::size_t i = 0; i < 3; ++i) tabs_[i].Caption = "Tab " + std::to_string(i);
    Theme(ENUM_THEME::Windows_8);
}

// Loads a stored control. The table reads the plain rows and calls back for the two that need
// their own steps; the tab records follow, and at run time the window is subclassed last, when the
// tabs are complete.
void USTab::UserControl_ReadProperties(com::PropertyBag& bag) {
    std::int32_t count = 0;
    const bool read = step([&] {
        user_mode_ = Ambient().UserMode;
        properties().read(*this, bag, [&](const std::string& key) {
            if (key == "TabCount") {
                count = bag.read_long(key, 3);
            } else {
                // The callback's other key sets the surface from the stored "Enabled" value, with
                // the same fallback as that row.
                vb::UserControl::Enabled(bag.read_bool("Enabled", properties().find_key("Enabled")->fallback(*this).to_bool()));
            }
        });
        if (count < 1) return;  // no tab array, keys or subclass
        tabs_.assign(static_cast<std::size_t>(count), TabInfo{});
        for (std::int32_t i = 0; i < count; ++i) {
            TabInfo& t = tabs_[static_cast<std::size_t>(i)];
            const std::string n = "(" + std::to_string(i) + ")";
            // The default has no blank and must equal the one in WriteProperties, as a value equal
            // to its default need not be stored. "Tab 0" from a new control differs from "Tab0"
            // and is therefore written.
            t.Caption = bag.read_string("TabCaption" + n, "Tab" + std::to_string(i));
            t.Enabled = bag.read_bool("TabEnabled" + n, true);
            t.AccessKey = bag.read_long("TabAccessKey" + n, 0);
            t.Picture = bag.read_picture("TabPicture" + n);
        }
        // A stored active tab outside the tabs would leave every index check wrong.
        if (active_tab_ < 0 || active_tab_ >= count) active_tab_ = 0;
        UpdateAccessKeys();
    });
    if (!read || !user_mode_ || tabs_.empty()) return;
    step([&] { CheckHoverLeave(); });
    step([&] {
        sub_ = com::make_ref<cSelfSub>();
        const win::HWND h = vb::Control::hWnd();
        sub_->sc_Subclass(h, 0, 1, this, false);
        // These five match the cases in TabSubclassProc: mouse move, mouse leave, left button
        // down, left button up and timer. A message added there must be listed here too.
        for (std::int32_t m : {512, 675, 513, 514, 275}) sub_->sc_AddMsg(h, m, eMsgWhen::MSG_AFTER);
        subclassed_ = true;
    });
}

void USTab::UserControl_WriteProperties(com::PropertyBag& bag) {
    step([&] {
        properties().write(*this, bag, [&](const std::string& key) {
            // Writes the count with default 3, then four values per tab under names such as
            // "TabCaption(0)". Names and defaults must stay the same as in ReadProperties, or
            // stored forms would load differently.
            bag.WriteProperty(key, TabCount(), std::int32_t{3});
            for (std::int32_t i = 0; i < TabCount(); ++i) {
                const TabInfo& t = tabs_[static_cast<std::size_t>(i)];
                const std::string n = "(" + std::to_string(i) + ")";
                bag.WriteProperty("TabCaption" + n, t.Caption, std::string("Tab" + std::to_string(i)));
                bag.WriteProperty("TabEnabled" + n, t.Enabled, true);
                bag.WriteProperty("TabAccessKey" + n, t.AccessKey, std::int32_t{0});
                bag.WriteProperty("TabPicture" + n, t.Picture ? vb::Variant(t.Picture) : vb::Variant(), vb::Variant());
            }
        });
    });
}

void USTab::UserControl_Show() {
    hover_init_ = false;
    step([&] {
        // Only the designer needs this, as run time has the subclass. The test of prev_wndproc_
        // matters because Show can come again: a second replacement would save our own forwarder
        // as the previous procedure, and TabWindowProc would call itself without end.
        if (IsWindowsNT() && !user_mode_ && !prev_wndproc_) {
            const win::HWND h = vb::Control::hWnd();
            prev_wndproc_ = reinterpret_cast<win::WNDPROC>(
                win::SetWindowLong(h, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&TabWindowProcForwarder)));
            win::SetWindowLong(h, win::GWL_USERDATA,
                               reinterpret_cast<win::LONG_PTR>(static_cast<TabWindowProcTarget*>(this)));
        }
    });
    Refresh();
}

// Undoes what Show and ReadProperties set up, while the window handle can still be used. The timer
// goes first, then the subclass.
void USTab::UserControl_Terminate() {
    step([&] { SetHoverTimer(0); });
    if (subclassed_) step([&] { sub_->sc_Terminate(); });
    subclassed_ = false;
    sub_ = nullptr;
    for (TabInfo& t : tabs_) t.Picture = nullptr;
    // The designer's procedure goes back and the window forgets this object.
    if (prev_wndproc_) {
        step([&] {
            const win::HWND h = vb::Control::hWnd();
            win::SetWindowLong(h, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(prev_wndproc_));
            win::SetWindowLong(h, win::GWL_USERDATA, 0);
        });
        prev_wndproc_ = nullptr;
    }
}

// ---- dispatch -------------------------------------------------------------------------------------

const com::DispatchTable* USTab::dispatch_table() const {
    // Built once and shared by all instances; the property rows come from the same table that
    // handles storage, and the members written out below are those with arguments or no stored
    // value.
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using P = USTab;
        T t("USTab");
        auto pb = [](auto f) { return T::bind<P>(f); };
        // In a property assignment the new value is the last argument, after any index.
        auto last = [](com::Args& a) -> const vb::Variant& { return com::arg(a, a.size() - 1); };
        auto idx = [](com::Args& a) { return com::arg(a, 0).to_int32(); };
        auto font_of = [](const vb::Variant& v) { return vb::ref_cast<com::Font>(v.to_object()); };
        properties().publish(t);
        t.method("Cls", 0x60030030, pb([](P& p, com::Args&) -> vb::Variant { p.Cls(); return {}; }));
        t.method("DrawTabs", 0x60030034, pb([](P& p, com::Args&) -> vb::Variant { p.DrawTabs(); return {}; }));
        t.set("Font", 0x6803001E, pb([last, font_of](P& p, com::Args& a) -> vb::Variant {
            p.Font(font_of(last(a)));
            return {};
        }));
        t.get("hDc", 0x6803001D, pb([](P& p, com::Args&) -> vb::Variant {
            return static_cast<std::int32_t>(p.hDC().id);
        }));
        t.get("hWnd", 0x6803001B, pb([](P& p, com::Args&) -> vb::Variant {
            return static_cast<std::int32_t>(p.vb::Control::hWnd().id);
        }));
        t.get("LastActiveTab", 0x68030014, pb([](P& p, com::Args&) -> vb::Variant { return p.LastActiveTab(); }));
        t.method("Refresh", 0x6003004F, pb([](P& p, com::Args&) -> vb::Variant { p.Refresh(); return {}; }));
        t.get("ScaleHeight", 0x6803000F, pb([](P& p, com::Args&) -> vb::Variant { return p.ScaleHeightPx(); }));
        t.get("ScaleWidth", 0x6803000E, pb([](P& p, com::Args&) -> vb::Variant { return p.ScaleWidthPx(); }));
        t.method("ShowHideFocus", 0x60030050, pb([](P& p, com::Args&) -> vb::Variant { p.ShowHideFocus(); return {}; }));
        com::publish_indexed<P>(t, "TabCaption", 0x6803000C, &P::TabCaption, &P::TabCaption);
        com::publish_indexed<P>(t, "TabEnabled", 0x6803000A, &P::TabEnabled, &P::TabEnabled);
        t.get("TabPicture", 0x68030008, pb([idx](P& p, com::Args& a) -> vb::Variant { return vb::Variant(p.TabPicture(idx(a))); }));
        t.set("TabPicture", 0x68030008, pb([idx, last](P& p, com::Args& a) -> vb::Variant {
            // Assigning something that is not an object clears the tab's picture.
            p.TabPicture(idx(a), last(a).is_object() ? vb::ref_cast<com::Picture>(last(a).to_object()) : nullptr);
            return {};
        }));
        t.method("RemoveTab", 0x60030065, pb([idx](P& p, com::Args& a) -> vb::Variant { p.RemoveTab(idx(a)); return {}; }));
        t.method("CopyTabImagesFromImageList", 0x60030067, pb([](P& p, com::Args& a) -> vb::Variant {
            const vb::Variant& v = com::arg(a, 0);
            p.CopyTabImagesFromImageList(v.is_object() ? &com::object_of(v) : nullptr);
            return {};
        }));
        t.method("InsertTab", 0x60030068, pb([idx](P& p, com::Args& a) -> vb::Variant {
            p.InsertTab(idx(a), com::arg(a, 1).to_string());
            return {};
        }));
        t.method("RemoveTabImages", 0x60030069, pb([idx](P& p, com::Args& a) -> vb::Variant {
            p.RemoveTabImages(idx(a), com::opt_arg(a, 1, false).to_bool());
            return {};
        }));
        t.method("AddControl", 0x6003006A, pb([](P& p, com::Args& a) -> vb::Variant {
            const vb::Variant& c = com::arg(a, 0);
            // An object that is not a control gives null here, and AddControl then falls back to
            // the window handle.
            vb::Control* ctrl = c.is_object() ? dynamic_cast<vb::Control*>(&com::object_of(c)) : nullptr;
            // Omitted numbers arrive as -1, the value AddControl takes as not given.
            auto num = [&](std::size_t i) { return com::opt_arg(a, i, -1).to_single(); };
            p.AddControl(ctrl, win::HWND{static_cast<std::uint32_t>(com::opt_arg(a, 1, -1).to_int32())}, num(2), num(3),
                         num(4), num(5), com::opt_arg(a, 6, -1).to_int32());
            return {};
        }));
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
