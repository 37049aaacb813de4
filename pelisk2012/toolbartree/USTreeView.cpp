/*
 * Turns a tree of nodes into a flat list of visible rows, and maps scrolling, mouse presses and
 * keys onto that list. RefreshData drives the cycle: it rebuilds the rows, redraws, sizes the
 * scroll bars from the result and paints the border, repeating when a bar changes the client size.
 * Scrolling needs only a redraw, while expanding or deleting nodes goes through the whole refresh.
 * The selection is held as a node, its key and its row number, which the mouse, key and move paths
 * set together. One shared property table stores, loads and announces property changes, and its
 * read order also decides when the scroll bars come into being.
 */
#include "pelisk2012/toolbartree/USTreeView.h"

#include <algorithm>
#include <cmath>

#include "pelisk2012/foundation/container_font_row.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/toolbartree/tree_drawing.h"
#include "platform/base/numeric.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_bag.h"
#include "platform/com/property_table.h"
#include "platform/gdi/text.h"
#include "platform/gdi/text_flags.h"
#include "platform/gdi/user_drawing.h"
#include "platform/user/scrollbar.h"
#include "platform/user/user.h"
#include "platform/vb/form.h"

namespace pelisk {

namespace {

// The colours that a theme sets. The disabled border colour is not among them, so a theme change
// leaves it alone.
struct TreePalette {
    std::uint32_t border, focus, selected1, selected2;
};
// Indexed directly by theme_, so the order of entries is part of the stored property's meaning. A
// new entry belongs at the end, and the upper bound in ApplyTreeThemeColors has to grow with it.
constexpr TreePalette tree_palettes[] = {
    {0xF2CEB3, 0x004080, 0xFEF9F4, 0xFFEADA},  // Office Blue
    {0xBEBEBE, 0x004080, 0xF8F4F1, 0xE7DCD6},  // Office Silver
    {0xDBC9BA, 0xE7A665, 0xFDF4E2, 0xFDF4E2},  // Windows 8
};

constexpr std::uint32_t window_text = 0x80000008u;

// The entry of the read order where a running tree takes its scroll bars: after its font,
// before the rest.
constexpr const char* scroll_bars_step = "(scroll bars)";

// DT_CALCRECT makes the call measure instead of draw, growing the empty rectangle to fit the text.
// The height is that of the font selected into dc at the time, so the caller selects the font
// first.
int text_height(win::HDC dc, const std::string& text) {
    win::RECT r{0, 0, 0, 0};
    DrawTextAuto(dc, text, -1, r, win::DT_CALCRECT);
    return r.bottom - r.top;
}

}  // namespace

USTreeView::USTreeView() = default;
USTreeView::~USTreeView() = default;

void USTreeView::register_class() {
    vb::register_control("USTreeView", [] { return com::Ref<vb::Control>(com::make_ref<USTreeView>()); });
}

// ---- life cycle ---------------------------------------------------------------------------

void USTreeView::UserControl_Initialize() {
    // Mouse positions are compared with row rectangles in client pixels, so the control's own
    // units have to be pixels too.
    step([&] { ScaleMode(vb::ScaleMode::Pixels); });
    step([&] { vb::UserControl::BackColor(0x80000005u); });
    tiler_ = com::make_ref<IAPP_BitMapTiler>();
}

// Built once, on the first call, and then shared by every instance, so the handlers take the
// control as a parameter and capture nothing.
const com::PropertyTable<USTreeView>& USTreeView::properties() {
    static const com::PropertyTable<USTreeView> table = [] {
        using P = USTreeView;
        namespace after = com::after;
        constexpr std::uint32_t theme_colours = after::own;  // the theme's colours taken
        constexpr std::uint32_t shown = after::changed | after::refresh;
        com::PropertyTable<P> t;
        // Ties each flag to its side effect. Theme carries no refresh flag: its handler sets
        // colours through their own properties, whose entries carry it.
        t.on(after::changed, [](P& p, const auto& r) { p.PropertyChanged(r.name); })
            .on(after::refresh, [](P& p, const auto&) { p.RefreshData(); })
            .on(theme_colours, [](P& p, const auto&) { p.ApplyTreeThemeColors(); });
        // In the interface's order.
        t.member(&P::theme_, "Theme", 0x68030000, 2, after::changed | theme_colours).with(com::stored::init_by_let);
        t.member(&P::focus_rect_color_, "FocusRectColor", 0x68030001, 0xE7A665u, shown);
        t.member(&P::back_selected1_, "BackColorSelected1", 0x68030002, 0xFDF4E2u, shown);
        t.member(&P::back_selected2_, "BackColorSelected2", 0x68030003, 0xFDF4E2u, shown);
        t.member(&P::border_color_, "BorderColor", 0x68030004, 0xDBC9BAu, shown);
        t.member(&P::border_color_disabled_, "BorderColorDisabled", 0x68030005, 0xC0C0C0u, shown);
        t.published("hWnd", 0x68030006, [](const P& p) { return vb::Variant(p.hWnd()); });
        t.published("hDc", 0x68030007, [](const P& p) { return vb::Variant(p.hDc()); });
        // A new tree has an empty picture of its own.
        t.member(&P::background_, "BackGroundPicture", 0x68030008, vb::Variant::nothing(), shown)
            .starts_from([](const P&) { return vb::Variant(com::make_ref<com::Picture>()); });
        // The setter names the base class explicitly. This class's own Enabled(bool) goes through
        // the table, so calling it here would lead straight back into this entry without end.
        // ForeColor below does the same for the same reason.
        t.accessor<bool>(
            "Enabled", 0x6803000b, [](const P& p) { return p.Enabled(); },
            [](P& p, bool v) { p.vb::UserControl::Enabled(v); }, true, shown);
        container_font_row(t, 0x6803000e, shown);
        t.accessor<std::uint32_t>(
            "ForeColor", 0x6803000f, [](const P& p) { return p.ForeColor(); },
            [](P& p, std::uint32_t v) { p.vb::UserControl::ForeColor(v); }, 0u, shown);
        t.member(&P::fore_color_selected_, "ForeColorSelected", 0x68030017, window_text, shown);
        t.member(&P::show_horizontal_, "ShowHorizontalScrollbar", 0x6803001a, false, shown);
        t.member(&P::incremental_height_, "IncrementalScrollBarHeight", 0x6803001b, std::int16_t{8}, shown);
        t.member(&P::display_horizontal_, "DisplayHorizontalScrollbar", 0, false).not_published();
        // Theme stands last when a new control gets its defaults, after the colours that it
        // governs.
        t.init_order({"Font", "IncrementalScrollBarHeight", "FocusRectColor", "BackColorSelected1",
                      "BackColorSelected2", "ForeColorSelected", "BackGroundPicture", "ShowHorizontalScrollbar",
                      "DisplayHorizontalScrollbar", "BorderColor", "BorderColorDisabled", "Theme"});
        std::vector<std::string> order{"IncrementalScrollBarHeight", "FocusRectColor", "BackColorSelected1",
                                       "BackColorSelected2", "Theme", "BorderColor", "BorderColorDisabled", "Font",
                                       "Enabled", "ForeColorSelected", "ForeColor", "BackGroundPicture",
                                       "DisplayHorizontalScrollbar", "ShowHorizontalScrollbar"};
        t.write_order(order);
        // Position 8 falls just behind Font, which is entry 7 counting from 0, and before Enabled.
        // Adding or removing a name ahead of Font means changing this number. The write order was
        // handed over before the insertion, so the step is no part of what gets written.
        order.insert(order.begin() + 8, scroll_bars_step);
        t.read_order(std::move(order));
        return t;
    }();
    return table;
}

void USTreeView::UserControl_InitProperties() { properties().init(*this, com::each_step); }

// The callback serves the one step in the read order that is not a property, so it ignores the
// name it is given. At design time it does nothing and scroll_bar_ stays null, which is why the
// users of the bars test for it.
void USTreeView::UserControl_ReadProperties(com::PropertyBag& bag) {
    const bool user_mode = Ambient().UserMode;
    properties().read(
        *this, bag,
        [&](const std::string&) {
            if (user_mode) attach_scroll_bars();
        },
        com::each_step);
}

void USTreeView::attach_scroll_bars() {
    step([&] {
        auto bars = com::make_ref<IAPP_ScrollBars>();
        bars->Create(vb::Control::hWnd());
        // Stored before the events are connected, because the handlers redraw and drawing code
        // reads bar positions through scroll_bar_.
        scroll_bar_ = bars;
        // Scrolling changes neither the rows nor the bar ranges, so the handlers redraw without a
        // refresh. They capture a bare this and must not outlive the control; the connections are
        // kept in bar_events_ so that UserControl_Terminate can cut them.
        bar_events_[0] = bars->Change.connect([this](std::int32_t&) { Redraw(); });
        bar_events_[1] = bars->Scroll.connect([this](std::int32_t&) { Redraw(); });
        bar_events_[2] = bars->MouseWheel.connect([this](std::int32_t&, std::int32_t&) { Redraw(); });
        bar_events_[3] = bars->ScrollClick.connect([this](std::int32_t&, std::int32_t&) { Redraw(); });
        bars->Orientation(1);
        // Both bars, 1 vertical and 0 horizontal, start hidden; UpdateScrollBars shows them once
        // the rows have been measured.
        bars->Visible(1, false);
        bars->Visible(0, false);
    });
}

void USTreeView::UserControl_WriteProperties(com::PropertyBag& bag) {
    properties().write(*this, bag, com::each_step);
}

void USTreeView::UserControl_Resize() {
    // Showing or hiding a bar inside a refresh resizes the client area; that refresh runs
    // again once it is through instead of nesting.
    if (refreshing_) {
        resize_pending_ = true;
        return;
    }
    clear_client();
    RefreshData();
}

void USTreeView::UserControl_Terminate() {
    tiler_ = nullptr;
    // Disconnecting comes before the bars are released, so no late scroll event can reach a
    // control that is going away.
    for (auto& c : bar_events_) c.disconnect();
    scroll_bar_ = nullptr;
}

// ---- property members ---------------------------------------------------------------------

void USTreeView::ApplyTreeThemeColors() {
    // Guards the array index. A theme number outside 0 to 2 leaves the present colours as they
    // are.
    if (theme_ < 0 || theme_ > 2) return;
    const TreePalette& p = tree_palettes[theme_];
    // The public setters are used, not the fields, so that each colour gets the change handling of
    // its own property.
    BorderColor(p.border);
    FocusRectColor(p.focus);
    BackColorSelected1(p.selected1);
    BackColorSelected2(p.selected2);
}

// ---- rows ---------------------------------------------------------------------------------

com::Ref<TreeNode> USTreeView::row(std::int32_t i) const {
    // Index 0 is the placeholder, so valid rows run from 1 to RowCount(). Anything else yields
    // null, which select_row turns into an empty selection.
    if (i < 1 || i >= static_cast<std::int32_t>(rows_.size())) return nullptr;
    return rows_[static_cast<std::size_t>(i)];
}

// Walks parent first, then its children, and passes over the children of a collapsed node. With A
// open holding A1 and A2, followed by B, the rows are 1 = A, 2 = A1, 3 = A2, 4 = B; closing A
// makes B row 2. The child count is tested before Children() is dereferenced.
void USTreeView::add_rows(const pelisk::Nodes& level) {
    for (const auto& n : level.items()) {
        rows_.push_back(n);
        if (n->Expanded() && n->ChildCount() >= 1) add_rows(*n->Children());
    }
}

void USTreeView::BuildVisibleRows() {
    // Keeps the placeholder at index 0, so an empty tree has one entry and RowCount() is 0.
    rows_.assign(1, nullptr);
    if (nodes_ && nodes_->Count() > 0) add_rows(*nodes_);
}

void USTreeView::RefreshData() {
    require_live("RefreshData");
    // A refresh asked for from within a refresh, for instance by an event handler, is dropped; the
    // one under way carries on.
    if (refreshing_) return;
    refreshing_ = true;
    // A bar that appears shrinks the client area, which may call for the other bar or different
    // ranges, so the round is repeated. The limit of three stops a layout that would otherwise
    // switch a bar on and off for ever.
    for (int round = 0; round < 3; ++round) {
        resize_pending_ = false;
        step([&] { BuildVisibleRows(); });
        Redraw();
        // Must follow the redraw, since the bars are sized from the row rectangles and max_right_
        // that the layout leaves behind.
        step([&] { UpdateScrollBars(); });
        step([&] { DrawBorder(); });
        if (!resize_pending_) break;
        clear_client();
    }
    // Cleared before the final Refresh, so that a resize arriving from then on is handled at once
    // and not merely noted.
    refreshing_ = false;
    step([&] { Refresh(); });
}

win::RECT USTreeView::client() const {
    win::RECT r{0, 0, 0, 0};
    win::GetClientRect(vb::Control::hWnd(), &r);
    return r;
}

void USTreeView::clear_client() {
    step([&] {
        win::RECT r = client();
        win::FillRect(hDC(), &r, win::GetSysColorBrush(win::COLOR_WINDOW));
    });
}

// The vertical bar counts rows: at value v, row v + 1 is the first to show. The horizontal bar
// counts pixels. Without bars, as at design time, there is nothing to do.
void USTreeView::UpdateScrollBars() {
    if (!scroll_bar_) return;
    IAPP_ScrollBars& sb = *scroll_bar_;
    win::RECT c = client();
    const double ch = c.bottom - c.top, cw = c.right - c.left;
    double S = 0, e = 0;
    for (std::int32_t i = 1; i <= RowCount(); ++i) {
        const win::RECT& r = rows_[static_cast<std::size_t>(i)]->ItemRect();
        // After the loop e holds the pitch of the last row, and that pitch turns the overflow in
        // pixels into a number of rows. With no rows it stays 0, and the test below then keeps the
        // division from running.
        e = static_cast<double>(r.bottom - r.top) + incremental_height_;
        S += e;
    }
    if (S > ch && e != 0) {
        // For 20 rows of 20 pixels, an increment of 8 and a client height of 300: e = 28, S = 560
        // and n = 260 / 28, rounded to 9.
        std::int32_t n = static_cast<std::int32_t>(vb::round_half_even((S - ch) / e));
        // The range reaches at least where the last row shows whole (rows lie their height,
        // the 5 pixels above it and 2 below apart), so that a key can bring any row into view.
        double room = ch;
        // Counts from the bottom how many rows fit whole. In the same example the pitch is 27, so
        // 11 rows take 297 of the 300 pixels and fit = 11.
        std::int32_t fit = 0;
        for (std::int32_t i = RowCount(); i >= 1; --i) {
            const win::RECT& r = rows_[static_cast<std::size_t>(i)]->ItemRect();
            const double pitch = static_cast<double>(r.bottom - r.top) + 7;
            if (pitch > room) break;
            room -= pitch;
            ++fit;
        }
        // The scroll position at which the last row shows whole, here 20 - 11 = 9, so rows 10 to
        // 20 show. Counting at least one fitting row keeps the position below RowCount() even when
        // the client area is lower than a single row. The range then ends at max(9 - 1, 9) = 9.
        const std::int32_t whole = RowCount() - std::max<std::int32_t>(fit, 1);
        sb.Visible(1, true);
        sb.Max(1, std::max(n - 1, whole));
        sb.SmallChange(1, 1);
        sb.LargeChange(1, n - 1);
    } else {
        sb.Visible(1, false);
        sb.Value(1, 0);
        sb.Max(1, 0);
        sb.SmallChange(1, 0);
        sb.LargeChange(1, 0);
    }
    // The present sideways offset is taken off the width, so a view already scrolled to the right
    // passes this test more readily than one at 0.
    if (cw - sb.Value(0) < max_right_) {
        // The range is the overhang plus 5 pixels: a client width of 200 and max_right_ = 230 give
        // m = 35.
        std::int32_t m = static_cast<std::int32_t>(vb::round_half_even(max_right_ - cw + 5));
        sb.Visible(0, true);
        sb.Max(0, m);
        sb.SmallChange(0, 1);
        sb.LargeChange(0, m);
    } else {
        sb.Visible(0, false);
        sb.Max(0, 0);
        sb.Value(0, 0);
        sb.SmallChange(0, 0);
        sb.LargeChange(0, 0);
    }
}

// ---- hit test, mouse, keys ------------------------------------------------------------------

com::Ref<TreeNode> USTreeView::NodeFromPoint(float fx, float fy) {
    require_live("NodeFromPoint");
    glyph_hit_ = false;
    com::Ref<TreeNode> result;
    step([&] {
        const double X = vb::round_half_even(fx), Y = vb::round_half_even(fy);
        // v is in rows and hs in pixels. Only hs is taken off the rectangles below; their tops and
        // bottoms are used as they stand, so they must come from a redraw at the current vertical
        // position.
        const std::int32_t v = bar_value(1), hs = bar_value(0);
        win::HDC dc = hDC();
        win::HGDIOBJ old = win::SelectObject(dc, Font() ? Font()->handle() : win::HFONT{});
        int q = text_height(dc, "Q");
        // Puts the former font back, because the device context goes on being used for drawing.
        win::SelectObject(dc, old);
        win::RECT c = client();
        // Estimates the last row worth testing as the number of text lines that fit, plus the
        // scrolled rows: 300 pixels at 15 a line with v = 5 gives 25. If the height measures 0,
        // the division is avoided and the search may run to the end.
        std::int32_t last = q > 0 ? static_cast<std::int32_t>(vb::round_half_even(static_cast<double>(c.bottom - c.top) / q)) + v
                                  : RowCount();
        for (std::int32_t i = v + 1; i <= last && i <= RowCount(); ++i) {
            if (i < 1) continue;
            com::Ref<TreeNode> n = rows_[static_cast<std::size_t>(i)];
            const win::RECT& r = n->ItemRect();
            std::int32_t children = n->ChildCount();
            // The glyph lies left of the item rectangle, so a node with children is hit over a
            // wider strip.
            double left = r.left - hs - (children > 0 ? icon_width_ : 0);
            if (X < left || Y < r.top || X >= r.right - hs || Y >= r.bottom) continue;
            // With r.left = 40, icon_width_ = 16 and hs = 0, the band is 22 < X < 34. The check
            // above has already refused X below 24, so 24 to 33 counts as the glyph.
            if (children > 0 && r.left - icon_width_ - 2 - hs < X && X < r.left - icon_width_ + 10 - hs) {
                glyph_hit_ = true;
                result = n;
                return;
            }
            selected_key_ = n->Key();
            // Raised while selected_ is still the old node, so handlers learn what is being left.
            // Pressing the selected node again skips this event but still raises NodeSelected.
            if (!selected_ || selected_key_ != selected_->Key()) BeforeNodeChange.raise(selected_);
            selected_ = n;
            // The event passes its argument by reference; handing out a copy keeps a handler's
            // assignment from changing selected_.
            com::Ref<TreeNode> arg = n;
            NodeSelected.raise(arg);
            selected_row_ = i;
            result = n;
            return;
        }
    });
    return result;
}

// The node must not be null on entry, but a handler receives it by reference and may clear it; the
// expansion then stays as it was. The rows are rebuilt in either case.
void USTreeView::toggle(com::Ref<TreeNode> node) {
    bool b = !node->Expanded();
    BeforeExpand.raise(node, b);
    if (node) node->Expanded(!node->Expanded());
    RefreshData();
}

void USTreeView::UserControl_MouseDown(std::int16_t& Button, std::int16_t&, float& X, float& Y) {
    // DblClick gets no button or position of its own, so the last press is remembered for it.
    last_button_ = Button;
    last_x_ = X;
    last_y_ = Y;
    if (Button != 1) return;
    com::Ref<TreeNode> n = NodeFromPoint(X, Y);
    if (n && glyph_hit_) step([&] { toggle(n); });
    if (n) Redraw();
}

void USTreeView::UserControl_DblClick() {
    if (last_button_ != 1) return;
    // Runs the full hit test again, selection included. Here any part of the row toggles the node,
    // not just the glyph.
    com::Ref<TreeNode> n = NodeFromPoint(last_x_, last_y_);
    if (n) step([&] { toggle(n); });
}

void USTreeView::UserControl_EnterFocus() { Redraw(); }
void USTreeView::UserControl_ExitFocus() { Redraw(); }

// The node, key and row number are all in place before NodeSelected goes out, while
// BeforeNodeChange still sees the old node. Callers limit t to the existing rows.
void USTreeView::select_row(std::int32_t t) {
    BeforeNodeChange.raise(selected_);
    selected_ = row(t);
    selected_key_ = selected_ ? selected_->Key() : std::string();
    selected_row_ = t;
    com::Ref<TreeNode> arg = selected_;
    NodeSelected.raise(arg);
}

void USTreeView::keep_selection_in_view() {
    Redraw();
    // Rows differ in height, so each step draws again to learn which rows show; a step
    // moves the bar at least one row, so this ends within the row count.
    for (std::int32_t guard = RowCount(); scroll_bar_ && guard > 0; --guard) {
        const std::int32_t max = scroll_bar_->Max(1);
        std::int32_t v = bar_value(1);
        // A row above the view becomes the first one: v = selected_row_ - 1. A row below moves the
        // bar by the distance it lacks: with v = 2, last_whole_row_ = 9 and row 12 selected, v
        // becomes 5. A row that is already first is left there even if it is too tall to show
        // whole.
        if (selected_row_ < first_row_)
            v = selected_row_ - 1;
        else if (selected_row_ > last_whole_row_ && selected_row_ > first_row_)
            v = std::min(max, v + std::max<std::int32_t>(1, selected_row_ - last_whole_row_));
        // Nothing left to move: the row is in view or the bar stands at its end.
        if (v == bar_value(1)) break;
        set_bar_value(1, std::clamp<std::int32_t>(v, 0, max));
        Redraw();
    }
}

void USTreeView::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t&) {
    // A page is the rows that show, less one kept from the page before.
    const std::int32_t p = std::max<std::int32_t>(1, last_drawn_row_ - (first_row_ + 1));
    const std::int32_t rows = RowCount();
    // The selection stays in view: the rows scroll to show the row a key selects whole.
    step([&] {
        switch (KeyCode) {
        case win::VK_UP:
            if (rows < 1) return;
            // Moving past either end stays on the end row, yet still goes through select_row and
            // so raises the selection events again.
            select_row(selected_row_ - 1 > 0 ? selected_row_ - 1 : 1);
            keep_selection_in_view();
            break;
        case win::VK_DOWN:
            if (rows < 1) return;
            select_row(selected_row_ + 1 < rows ? selected_row_ + 1 : rows);
            keep_selection_in_view();
            break;
        case win::VK_PRIOR:
            if (rows < 1) return;
            select_row(selected_row_ - p > 0 ? selected_row_ - p : 1);
            keep_selection_in_view();
            break;
        case win::VK_NEXT:
            if (rows < 1) return;
            select_row(selected_row_ + p <= rows ? selected_row_ + p : rows);
            keep_selection_in_view();
            break;
        case win::VK_RIGHT:
        case win::VK_LEFT: {
            // A copy, so that a handler assigning to the event's argument cannot replace
            // selected_. Right only opens and Left only closes; the key that matches the present
            // state leaves the node alone.
            com::Ref<TreeNode> n = selected_;
            bool b = n ? !n->Expanded() : true;
            BeforeExpand.raise(n, b);
            if (selected_) {
                if (KeyCode == win::VK_RIGHT && !selected_->Expanded()) selected_->Expanded(true);
                if (KeyCode == win::VK_LEFT && selected_->Expanded()) selected_->Expanded(false);
            }
            RefreshData();
            break;
        }
        default: break;
        }
    });
}

// ---- model operations -----------------------------------------------------------------------

com::Ref<pelisk::Nodes> USTreeView::Nodes() {
    require_live("Nodes");
    if (!nodes_) nodes_ = com::make_ref<pelisk::Nodes>();
    // Set on every call, because Clear puts a new collection in place that has no owner until it
    // is next asked for here.
    nodes_->SetOwner(this, vb::Control::hWnd());
    return nodes_;
}

vb::Variant USTreeView::Clear() {
    require_live("Clear");
    // The collection is replaced, not emptied, so a host still holding the old one no longer works
    // on this tree and has to fetch Nodes again.
    nodes_ = com::make_ref<pelisk::Nodes>();
    selected_ = nullptr;
    selected_key_.clear();
    if (scroll_bar_) {
        step([&] { scroll_bar_->Visible(0, false); });
        step([&] { scroll_bar_->Visible(1, false); });
    }
    rows_.assign(1, nullptr);
    // Raised when the model and rows are already empty but before the refresh, so nodes added by a
    // handler show up in that refresh.
    Cleared.raise();
    RefreshData();
    return {};
}

// Removing a child moves the selection to its parent; removing a top-level node leaves nothing
// selected. Neither path raises the selection events from here.
vb::Variant USTreeView::DeleteNode(com::Ref<TreeNode>& Node) {
    require_live("DeleteNode");
    if (!Node) return {};
    if (com::Ref<TreeNode> parent = Node->ParentPtr()) {
        // The count follows the children: it drops only when the node was there to remove.
        bool removed = parent->Children()->Remove(Node->Key());
        selected_ = parent;
        if (removed) parent->ChildCount(parent->ChildCount() - 1);
        selected_key_ = parent->Key();
    } else {
        if (nodes_) nodes_->Remove(Node->Key());
        BuildVisibleRows();
        selected_ = nullptr;
        selected_key_.clear();
        RefreshData();
    }
    RefreshData();
    step([&] { Refresh(); });
    step([&] { DrawBorder(); });
    return {};
}

vb::Variant USTreeView::EnsureVisible(com::Ref<TreeNode>& Node) {
    require_live("EnsureVisible");
    if (!Node) return {};
    if (Node->Level() != 0) {
        // Opens the node itself and then each ancestor up to level 0, since one closed ancestor
        // would keep it out of the rows. A missing parent also ends the walk. A top-level node
        // always has a row, so it is not opened.
        com::Ref<TreeNode> n = Node;
        while (n) {
            if (!n->Expanded()) n->Expanded(true);
            if (n->Level() == 0) break;
            n = n->ParentPtr();
        }
    }
    selected_ = Node;
    selected_key_ = Node->Key();
    BuildVisibleRows();
    RefreshData();
    com::Ref<TreeNode> arg = Node;
    NodeSelected.raise(arg);
    return {};
}

// Sets the flag only on nodes that have children, whereas ExpandAllNodes sets it on top-level
// nodes regardless.
void USTreeView::expand_subtree(const pelisk::Nodes& level, bool value) {
    for (const auto& c : level.items())
        if (c->ChildCount() > 0) {
            c->Expanded(value);
            expand_subtree(*c->Children(), value);
        }
}

// Changes the flags directly, without raising BeforeExpand, and refreshes once at the end instead
// of once per node.
void USTreeView::ExpandAllNodes(bool& bValue) {
    require_live("ExpandAllNodes");
    if (nodes_)
        for (const auto& n : nodes_->items()) {
            n->Expanded(bValue);
            if (n->ChildCount() > 0) expand_subtree(*n->Children(), bValue);
        }
    RefreshData();
}

// Both searches look below collapsed nodes too: a node is found whether or not it shows.
void USTreeView::find_by_key(const pelisk::Nodes& level, const std::string& key, com::Ref<TreeNode>& found) {
    for (const auto& n : level.items()) {
        if (n->Key() == key) {
            found = n;
            return;
        }
        if (found) return;
        if (n->ChildCount() > 0) find_by_key(*n->Children(), key, found);
    }
}

void USTreeView::find_by_caption(const pelisk::Nodes& level, const std::string& caption, com::Ref<TreeNode>& found) {
    for (const auto& n : level.items()) {
        if (n->Caption() == caption) {
            found = n;
            return;
        }
        if (found) return;
        if (n->ChildCount() > 0) find_by_caption(*n->Children(), caption, found);
    }
}

// Returns null when there is no model or no match, and leaves the selection untouched.
com::Ref<TreeNode> USTreeView::GetNode(std::string& strKey) {
    require_live("GetNode");
    com::Ref<TreeNode> found;
    if (nodes_) step([&] { find_by_key(*nodes_, strKey, found); });
    return found;
}

com::Ref<TreeNode> USTreeView::GetNodebyCaption(const std::string& Caption) {
    require_live("GetNodebyCaption");
    com::Ref<TreeNode> found;
    if (nodes_) step([&] { find_by_caption(*nodes_, Caption, found); });
    return found;
}

// Sets the selection fields directly, so unlike select_row it raises no selection events. An empty
// tree keeps what it had.
void USTreeView::MoveFirst() {
    require_live("MoveFirst");
    step([&] {
        if (RowCount() < 1) return;
        selected_ = row(1);
        selected_key_ = selected_->Key();
        selected_row_ = 1;
        set_bar_value(1, 0);
    });
}

void USTreeView::MoveLast() {
    require_live("MoveLast");
    step([&] {
        if (RowCount() < 1) return;
        selected_ = row(RowCount());
        selected_key_ = selected_->Key();
        selected_row_ = RowCount();
        // The end of the range is the position that UpdateScrollBars worked out for showing the
        // last row whole.
        if (scroll_bar_) set_bar_value(1, scroll_bar_->Max(1));
    });
}

}  // namespace pelisk
