// USFlexGrid: creation, the run-time start-up, resizing and ending; the persisted
// properties; the property lets with their follow-ups; the theme palettes; the task bar.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/foundation/guarded.h"
#include "platform/base/convert.h"
#include "platform/base/numeric.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"
#include "platform/user/scrollbar.h"
#include "platform/vb/form.h"

namespace pelisk {

using namespace grid;

// Builds up and tears down the grid control and defines its stored properties.
// UserControl_Initialize creates the editor, the tip window and the timers; then the property
// values come from UserControl_InitProperties or UserControl_ReadProperties, and in run mode the
// latter also hooks the window through runtime_startup. One shared property table drives the
// defaults, the reading and the writing, and it ties follow-ups such as notifying, measuring and
// repainting to the lets. Lets with special rules clamp or translate the value first, and themes
// work by calling the ordinary colour lets. UserControl_Terminate unhooks the window before it
// empties the data that the handlers use.
const GridEventId grid_events[33] = {
    {"Click", 1},           {"DblClick", 2},          {"KeyDown", 3},           {"KeyPress", 4},
    {"KeyUp", 5},           {"MouseDown", 6},         {"MouseMove", 7},         {"MouseUp", 8},
    {"CellButtonClick", 9}, {"CellImageClick", 10},   {"CellHandClick", 11},    {"CellClick", 12},
    {"ColumnClick", 13},    {"ColumnSizeChanged", 14}, {"CustomSort", 15},      {"ColumnOrderChanged", 16},
    {"OLEDragDrop", 17},    {"RowChecked", 18},       {"RowCountChanged", 19},  {"MouseEnter", 20},
    {"MouseExit", 21},      {"RowColChanged", 22},    {"Scroll", 23},           {"SelectionChanged", 24},
    {"SortComplete", 25},   {"EditKeyPress", 26},     {"BeforeEdit", 27},       {"AfterEdit", 28},
    {"BeforeDelete", 29},   {"AfterDelete", 30},      {"BeforeInsert", 31},     {"AfterInsert", 32},
    {"RequestRowData", 33},
};

USFlexGrid::USFlexGrid() = default;
USFlexGrid::~USFlexGrid() {
    // Frees the region for a grid that never went through UserControl_Terminate; that method
    // clears the handle after deleting it, so the region is not deleted twice.
    if (clip_region_) win::DeleteObject(clip_region_);
}

void USFlexGrid::register_class() {
    // The factory builds a fresh grid on each call, so no two controls made through it share an
    // instance.
    vb::register_control("USFlexGrid", [] { return com::Ref<vb::Control>(com::make_ref<USFlexGrid>()); });
}

std::uint32_t USFlexGrid::tick_count() { return win::message_clock(); }

// ---- creation ----------------------------------------------------------------------------------

void USFlexGrid::UserControl_Initialize() {
    // UserControl_Resize puts the scaled width and height straight into a pixel RECT, so the
    // surface has to measure in pixels.
    ScaleMode(vb::ScaleMode::Pixels);
    // The grid's key handling sees the keys typed into its editor first.
    KeyPreview(true);
    font_ = com::Font::default_font();
    // Starts as an empty region. The grid owns the handle and must delete it itself, here through
    // UserControl_Terminate or the destructor.
    clip_region_ = win::CreateRectRgn(0, 0, 0, 0);
    // The child controls are created in code and kept as raw pointers into the control collection;
    // nothing here deletes them. The editor stays hidden until an edit needs it.
    txtEdit = static_cast<vb::TextBox*>(&controls().Add("VB.TextBox", "txtEdit"));
    txtEdit->Visible(false);
    txtEdit->BorderStyle(0);
    // The window style is recorded while the editor is still unmodified apart from its border, so
    // later style changes can start from this base. Without a window the field keeps its former
    // value.
    if (txtEdit->hWnd()) editor_base_style_ = static_cast<std::int32_t>(win::GetWindowLong(txtEdit->hWnd(), win::GWL_STYLE));
    picToolTip = static_cast<vb::PictureBox*>(&controls().Add("VB.PictureBox", "picToolTip"));
    // The high bit marks a system colour index, not an RGB value, so the tip follows the user's
    // colour scheme.
    picToolTip->BackColor(0x80000018u);
    picToolTip->Enabled(false);
    picToolTip->Visible(false);
    step([&] { picToolTip->BorderStyle(1); });
    step([&] { picToolTip->AutoRedraw(true); });
    step([&] { picToolTip->ScaleMode(vb::ScaleMode::Pixels); });
    step([&] {
        if (win::HWND h = picToolTip->hWnd()) {
            // A child window is clipped to its parent. With the desktop as parent the tip can
            // reach beyond the edges of the grid.
            win::SetParent(h, win::GetDesktopWindow());
            // The present style bits are read first and the new ones are OR-ed in, so nothing
            // already set is lost.
            const auto ex = static_cast<win::DWORD>(win::GetWindowLong(h, win::GWL_EXSTYLE));
            // The tip lies over the cell it shows: a press there must reach the grid below
            // (which hides the tip), so the tip lets the mouse through.
            win::SetWindowLong(h, win::GWL_EXSTYLE,
                               static_cast<win::LONG_PTR>(ex | win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE |
                                                          win::WS_EX_TRANSPARENT | win::WS_EX_LAYERED));
            // A window with the layered style is not shown until its attributes are set. Alpha 255
            // keeps the tip fully opaque, and the colour key 0 is ignored because LWA_ALPHA alone
            // is passed.
            win::SetLayeredWindowAttributes(h, 0, 255, win::LWA_ALPHA);
        }
    });
    // Both timers are switched off as soon as they are made, so no tick runs before the grid has
    // rows and columns to work on.
    tmrHover = static_cast<vb::TimerControl*>(&controls().Add("VB.Timer", "tmrHover"));
    tmrHover->Enabled(false);
    tmrAutoScroll = static_cast<vb::TimerControl*>(&controls().Add("VB.Timer", "tmrAutoScroll"));
    tmrAutoScroll->Enabled(false);
    // The handlers capture a bare this pointer. The connections are therefore kept in links_,
    // which UserControl_Terminate empties when the grid ends.
    links_.emplace_back(txtEdit->KeyPress.connect([this](std::int16_t& k) { txtEdit_KeyPress(k); }));
    // A double click inside the editor is handled as a double click on the grid itself.
    links_.emplace_back(txtEdit->DblClick.connect([this] { UserControl_DblClick(); }));
    links_.emplace_back(tmrHover->TimerEvent.connect([this] { step([&] { hover_tick(); }); }));
    links_.emplace_back(tmrAutoScroll->TimerEvent.connect([this] { step([&] { auto_scroll_tick(); }); }));
    // Each order array begins with the single entry 0, matching the single element of rows_, so
    // index 0 exists before any data is loaded.
    column_order_.assign(1, 0);
    rows_.resize(1);
    row_order_.assign(1, 0);
}

void USFlexGrid::UserControl_InitProperties() {
    // Runs for a newly placed grid, where UserControl_ReadProperties serves a saved one. The body
    // and header fonts are separate clones, so changing one alters neither the other nor the
    // container's font.
    vb::AmbientProperties amb = Ambient();
    font_ = amb.Font ? amb.Font->clone() : com::Font::default_font();
    font_header_ = amb.Font ? amb.Font->clone() : com::Font::default_font();
    vb::UserControl::Font(font_);
    // Anything cached for the former font must go before the defaults below are measured.
    font_cache_.clear();
    // Every stored property takes a new grid's value; the caption's and the rows' heights are
    // measured in the font just set.
    properties().init(*this);
    // Both flags go off before the lets below, because their follow-ups ask for refreshes while
    // the grid is still being set up. This method does not turn them on again.
    redraw_ = paint_enabled_ = false;
    CaptionGradientColor1(0xFDF7F2);
    CaptionGradientColor2(0xF9F3EF);
    // The area behind the cells takes the background colour, not back_color_, although the
    // follow-ups of both properties write to the same surface colour.
    vb::UserControl::BackColor(back_color_background_);
    Theme(2);
}

void USFlexGrid::runtime_startup() {
    step([&] {
        // The window must be subclassed before messages can be registered for it. The messages are
        // asked for with MSG_AFTER, so the grid acts once the window's own handling is done.
        cSub = com::make_ref<cSelfSub>();
        cSub->sc_Subclass(hWnd(), 0, 1, this, false);
        for (win::UINT m : {win::WM_KILLFOCUS, win::WM_SETFOCUS, win::WM_MOUSEWHEEL, win::WM_MOUSEMOVE,
                            win::WM_MOUSELEAVE, win::UINT(673), win::WM_HSCROLL, win::WM_VSCROLL})
            cSub->sc_AddMsg(hWnd(), static_cast<std::int32_t>(m), eMsgWhen::MSG_AFTER);
    });
    // UserControl_Terminate tests this flag to decide whether there is a hook to remove.
    subclassed_ = true;
    step([&] {
        // The bars count as attached if the control has a window. Both then start with an empty
        // range: bar 0 runs along the columns, as FreezeAtCol shows, and bar 1 along the rows.
        bars_attached_ = hWnd() ? true : false;
        set_bar_range(0, 0, true);
        set_bar_range(1, 0, true);
    });
    step([&] {
        // LoadCursor returns a shared system cursor, which the program must not destroy, so there
        // is no matching release here.
        if (win::HCURSOR hand = win::LoadCursor(win::HINSTANCE{}, win::IDC_HAND)) {
            (void)hand;
            MouseIcon(com::Picture::from_cursor(hand));
        }
    });
    // Comes last, since the layout relies on the scroll bars set up above.
    step([&] { RecalcLayout(true); });
}

void USFlexGrid::UserControl_Resize() {
    step([&] {
        if (win::HDC dc = hDC()) {
            // FillRect leaves out the right and bottom edges of its rectangle, so passing the full
            // width and height covers the surface exactly.
            win::RECT all{0, 0, static_cast<int>(scale_width()), static_cast<int>(scale_height())};
            // The mask clears the top byte and leaves a plain 0x00BBGGRR colour for the brush. The
            // brush belongs to this step and is deleted right after the fill.
            win::HBRUSH b = win::CreateSolidBrush(static_cast<win::COLORREF>(TranslateGridColor(back_color_background_)) & 0xFFFFFF);
            win::FillRect(dc, &all, b);
            win::DeleteObject(b);
        }
    });
    // Has to follow the fill, which covers the whole surface and would wipe the border out.
    step([&] { PaintBorder(); });
    // Rebuilding the columns empties the grid, so a grid that holds rows keeps its columns
    // and rows when its size changes.
    if (last_row_ == -1) step([&] { ParseHeaderFormatString(); });
    // At design time the rebuilt columns are enough; the full paint of the cells is for run mode.
    if (run_mode_) step([&] { PaintGrid(true, false); });
}

void USFlexGrid::UserControl_Show() { step([&] { PaintBorder(); }); }

void USFlexGrid::UserControl_Terminate() {
    // The hook goes first. Otherwise a window message could reach the grid while its rows and
    // columns are being emptied.
    if (subclassed_) {
        step([&] { cSub->sc_Terminate(); });
        cSub = nullptr;
        subclassed_ = false;
    }
    // The task bar object is created on demand by the TaskBar_ methods under the same Windows 7
    // test, so on older systems there is nothing to let go.
    if (!PreWindows7()) task_bar_ = nullptr;
    // Painting is shut off before the arrays are cleared, so that no paint walks through data that
    // is disappearing.
    paint_blocked_ = true;
    paint_enabled_ = redraw_ = false;
    if (clip_region_) {
        win::DeleteObject(clip_region_);
        // Clearing the handle tells the destructor that the region is already gone.
        clip_region_ = win::HRGN{};
    }
    bars_attached_ = false;
    step([&] {
        // Ticks use the rows and columns, so the timers must stop before those are cleared. The
        // null tests cover a grid whose initialization did not get as far as creating them.
        if (tmrHover) tmrHover->Enabled(false);
        if (tmrAutoScroll) tmrAutoScroll->Enabled(false);
    });
    columns_.clear();
    rows_.clear();
    column_order_.clear();
    row_order_.clear();
    total_line_columns_.clear();
    column_totals_.clear();
    pool_.reset();
    // -1 means no row or column. It matches the emptied arrays, where even index 0 would be out of
    // range.
    last_row_ = row_ = col_ = -1;
    terminated_ = true;
    links_.clear();
}

// ---- persisted properties -------------------------------------------------------------------------

const com::PropertyTable<USFlexGrid>& USFlexGrid::properties() {
    // Built once, on first use, and shared by all grids. For that reason the callbacks receive the
    // grid as a parameter and must not capture a particular one.
    static const com::PropertyTable<USFlexGrid> table = [] {
        using T = USFlexGrid;
        namespace after = com::after;
        namespace stored = com::stored;
        constexpr std::uint32_t caption = after::own;  // the caption band drawn again
        // The follow-ups are bit flags, each bound to a handler below. A property with
        // caption_tail, for example, notifies its key, has the metrics recalculated, the caption
        // drawn and the grid refreshed.
        constexpr std::uint32_t refresh = after::changed | after::refresh;
        constexpr std::uint32_t metrics = after::changed | after::relayout | after::refresh;
        constexpr std::uint32_t caption_tail = metrics | caption;
        com::PropertyTable<T> t;
        // A let notifies the stored key, not the property's name.
        t.on(after::changed, [](T& g, const auto& r) { g.PropertyChanged(r.key); })
            .on(after::relayout,
                [](T& g, const auto&) {
                    // At design time the columns are rebuilt first, so that RecalcMetrics measures
                    // the new columns and not the old ones.
                    g.rebuild_in_design();
                    step([&] { g.RecalcMetrics(); });
                })
            .on(caption, [](T& g, const auto&) { step([&] { g.PaintCaption(); }); })
            .on(after::repaint, [](T& g, const auto&) { g.repaint(); })
            .on(after::refresh, [](T& g, const auto&) { g.RefreshIfRedraw(); });
        auto paint_border = [](T& g) { step([&] { g.PaintBorder(); }); };
        auto headers = [](T& g) {
            step([&] { g.PaintCaption(); });
            step([&] { g.RepaintHeaders(false); });
        };
        // "Enabled" is the control surface's state: read into both, published from the surface.
        auto surface_read = [](T& g, const com::PropertyBag& bag, std::string_view key, const vb::Variant& d) {
            // The value goes into the surface and is then read back, so the member ends up with
            // the state the surface really holds.
            g.enabled_member_ = bag.read_bool(key, d.to_bool());
            g.vb::UserControl::Enabled(g.enabled_member_);
            g.enabled_member_ = g.vb::UserControl::Enabled();
        };
        // In the order ReadProperties reads them; each is published in this order too, at an
        // identifier the dispatch table counts.
        t.member(&T::theme_, "Theme", 0, 2)
            .with(stored::read_integer)
            .and_then([](T& g) { g.ApplyThemeColors(); });
        // Theme is declared before every colour that its palette sets. In the reverse order, a
        // palette applied while reading would overwrite colours stored in the form.
        t.member(&T::border_color_, "BorderColor", 0, 0xDBC9BAu).and_then(paint_border);
        t.member(&T::apply_selection_to_images_, "ApplySelectionToImages", 0, false, after::changed | after::repaint);
        t.member(&T::back_color_, "BackColor", 0, 0x80000005u, metrics)
            .and_then([](T& g) {
                step([&] { g.vb::UserControl::BackColor(g.back_color_); });
            });
        // BackColor and this property both set the surface colour, so the last one written shows.
        // Declared after BackColor, this one has the final word when the table is walked in order.
        t.member(&T::back_color_background_, "BackColorBackground", 0, 0xFFFFFFu, metrics)
            .and_then([](T& g) {
                step([&] { g.vb::UserControl::BackColor(g.back_color_background_); });
            });
        t.member(&T::back_color_edit_, "BackColorEdit", 0, 0xD7FCFEu);
        t.member(&T::back_color_selected1_, "BackColorSelected1", 0, 0xFDF4E2u, metrics);
        t.member(&T::back_color_selected2_, "BackColorSelected2", 0, 0xFDF4E2u, metrics);
        t.member(&T::fore_color_, "ForeColor", 0, 0);
        t.member(&T::fore_color_edit_, "ForeColorEdit", 0, 0x80u);
        t.member(&T::fore_color_header_, "ForeColorHeader", 0, 0x917069u).and_then(headers);
        t.member(&T::fore_color_header_over_, "ForeColorHeaderOver", 0, 0x917069u).and_then(headers);
        t.member(&T::fore_color_selected_, "ForeColorSelected", 0, 0x80u, refresh);
        // The property is published under one name and saved under another. The stored key must
        // stay as it is, or existing forms would no longer find their value; the same goes for the
        // other stored_as entries.
        t.member(&T::show_column_headers_, "ColumnHeaders", 0, true, metrics).stored_as("ShowColumnHeaders");
        t.member(&T::center_row_image_, "CenterRowImage", 0, true);
        t.member(&T::scroll_bars_, "ScrollBars", 0, 2);
        // Goes through its own let, because a new offset also has to reset the default row height.
        t.member(&T::min_vertical_offset_, "MinVerticalOffset", 0, 2).let_by(&T::MinVerticalOffset);
        t.member(&T::back_color_even_rows_, "BackColorEvenRows", 0, 0xF9F9F9u);
        t.member(&T::back_color_even_rows_enabled_, "BackColorEvenRowsEnabled", 0, true);
        t.member(&T::grid_color_, "GridColor", 0, 0xF7EADFu, after::changed | after::repaint);
        t.member(&T::progress_bar_color1_, "ProgressBarColor1", 0, 0xFFFFFFu, after::changed | after::repaint);
        t.member(&T::progress_bar_color2_, "ProgressBarColor2", 0, 0xE7A665u, after::changed | after::repaint);
        t.member(&T::progress_bar_border_color_, "ProgressBarBorderColor", 0, 0xDBC9BAu, after::changed | after::repaint);
        t.member(&T::alpha_blend_selection_, "AlphaBlendSelection", 0, false, refresh);
        t.member(&T::border_style_, "BorderStyle", 0, 1).and_then(paint_border);
        t.member(&T::display_ellipsis_, "DisplayEllipsis", 0, true, refresh);
        t.member(&T::focus_rect_color_, "FocusRectColor", 0, 0xE7A665u);
        t.member(&T::focus_rect_mode_, "FocusRectMode", 0, 1, refresh);
        t.member(&T::focus_rect_style_, "FocusRectStyle", 0, 0, refresh);
        t.member(&T::grid_lines_, "GridLines", 0, 1, refresh).with(stored::absolute);
        t.member(&T::grid_line_width_, "GridLineWidth", 0, 1, after::changed | after::repaint);
        t.member(&T::column_header_small_, "ColumnHeaderSmall", 0, true, metrics).with(stored::always);
        t.member(&T::header_gradient_color1_, "HeaderGradientColor1", 0, 0xFDF7F2u, metrics)
            .let_by(&T::HeaderGradientColor1);
        t.member(&T::header_gradient_color2_, "HeaderGradientColor2", 0, 0xF9F3EFu, metrics)
            .let_by(&T::HeaderGradientColor2);
        t.member(&T::caption_gradient_color1_, "CaptionGradientColor1", 0, 0xFDF7F2u, metrics)
            .let_by(&T::CaptionGradientColor1);
        t.member(&T::caption_gradient_color2_, "CaptionGradientColor2", 0, 0xF9F3EFu, metrics)
            .let_by(&T::CaptionGradientColor2);
        t.member(&T::column_header_lines_, "ColumnHeaderLines", 0, 2).let_by(&T::ColumnHeaderLines);
        t.member(&T::caption_, "Caption", 0, std::string(), caption_tail);
        t.member(&T::caption_word_wrap_, "CaptionWordWrap", 0, false, caption_tail);
        // The 0 is replaced by a measured default of twice the text height: with text 13 high the
        // caption is 26. The cast is needed because text_height_of is not a const method.
        t.member(&T::caption_height_, "CaptionHeight", 0, 0, caption_tail)
            .with(stored::read_single)
            .default_from([](const T& g) { return vb::Variant(2 * const_cast<T&>(g).text_height_of("ABCDWXYZ")); })
            .let_by(&T::CaptionHeight);
        t.member(&T::caption_alignment_, "CaptionAlignment", 0, 5, caption_tail);
        t.member(&T::total_line_show_, "TotalLineShow", 0, false, after::changed | after::repaint)
            .with(stored::always);
        t.member(&T::focus_row_highlight_keep_text_fore_color_, "FocusRowHighlightKeepTextForeColor", 0, true, refresh)
            .with(stored::always);
        t.member(&T::show_row_numbers_, "ShowRowNumbers", 0, false, after::changed | after::repaint)
            .with(stored::always)
            .let_by(&T::ShowRowNumbers);
        // A new grid numbers its rows without varying them; a stored form without the key varies.
        t.member(&T::show_row_numbers_vary_, "ShowRowNumbersVary", 0, true, after::changed | after::repaint)
            .with(stored::always)
            .starts_as(false)
            .let_by(&T::ShowRowNumbersVary);
        // A new grid's columns can be resized; a stored form without the key keeps them fixed.
        t.member(&T::allow_column_resizing_, "AllowColumnResizing", 0, false).starts_as(true);
        t.member(&T::allow_row_resizing_, "AllowRowResizing", 0, false);
        t.member(&T::allow_word_wrap_, "AllowWordWrap", 0, false, after::changed | after::repaint);
        t.member(&T::row_check_boxes_, "RowCheckBoxes", 0, false)
            .stored_as("Checkboxes")
            .let_by(&T::RowCheckBoxes);
        t.member(&T::allow_column_drag_, "AllowColumnDrag", 0, false)
            .stored_as("ColumnDrag")
            .and_then([](T& g) {
                // Dragging and swapping exclude each other, though both may be off. The other
                // member is cleared directly, not through its let, so the two follow-ups cannot
                // call each other in turn. If both are switched on one after the other, the later
                // one wins.
                if (g.allow_column_drag_) g.allow_column_swap_ = false;
            });
        t.member(&T::allow_column_swap_, "AllowColumnSwap", 0, false)
            .stored_as("ColumnSwap")
            .and_then([](T& g) {
                if (g.allow_column_swap_) g.allow_column_drag_ = false;
            });
        t.member(&T::allow_column_sort_, "AllowColumnSort", 0, false).stored_as("ColumnSort");
        t.member(&T::allow_edit_, "AllowEdit", 0, false)
            .stored_as("Editable")
            .and_then([](T& g) {
                // An editable grid must not be without a focus rectangle mode: mode 0 becomes 2,
                // while any other mode is kept. Switching editing off again does not bring mode 0
                // back.
                if (g.allow_edit_ && g.focus_rect_mode_ == 0) g.FocusRectMode(2);
            });
        t.member(&T::allow_delete_, "AllowDelete", 0, false);
        t.member(&T::allow_insert_, "AllowInsert", 0, false);
        t.member(&T::edit_trigger_, "EditTrigger", 0, 52);
        t.member(&T::edit_move_, "EditMove", 0, 0);
        t.member(&T::focus_row_highlight_, "FocusRowHighlight", 0, true, refresh).stored_as("FullRowSelect");
        t.member(&T::focus_row_highlight_style_, "FocusRowHighlightStyle", 0, 1, refresh);
        t.member(&T::focus_rect_hide_, "FocusRectHide", 0, false, refresh).stored_as("HideSelection");
        t.member(&T::allow_column_hover_, "AllowColumnHover", 0, true)
            .stored_as("HotHeaderTracking")
            .and_then([](T& g) {
                // When hover tracking is switched off the headers are laid out again; switching it
                // on leaves them as they are.
                if (!g.allow_column_hover_) step([&] { g.LayoutHeaders(false); });
            });
        t.member(&T::multi_select_, "MultiSelect", 0, 0)
            .with(stored::read_integer | stored::absolute)
            .let_by(&T::MultiSelect);
        t.member(&T::scroll_track_, "ScrollTrack", 0, true);
        t.member(&T::auto_tool_tips_, "AutoToolTips", 0, true);
        // What callers see is the surface's state, not the member, so the two must be changed
        // together, as the Enabled let does.
        t.member(&T::enabled_member_, "Enabled", 0, true)
            .shown_by([](const T& g) { return vb::Variant(g.Enabled()); })
            .read_by(surface_read)
            .let_by(&T::Enabled);
        // The default -1 freezes nothing: the first column that may scroll is then -1 + 1 = 0.
        t.member(&T::freeze_at_col_, "FreezeAtCol", 0, -1)
            .with(stored::read_integer)
            .let_by(&T::FreezeAtCol);
        t.member(&T::header_format_string_, "HeaderFormatString", 0, std::string())
            .with(stored::keep_current)
            .shown_by([](const T& g) { return vb::Variant(g.HeaderFormatString()); })
            .let_by(&T::HeaderFormatString);
        t.member(&T::cache_increment_, "CacheIncrement", 0, 10).let_by(&T::CacheIncrement);
        t.member(&T::max_line_count_, "MaxLineCount", 0, 0, refresh);
        t.member(&T::search_column_, "SearchColumn", 0, 0);
        // The default is measured as the height of one text line, the same floor that the
        // MinRowHeight let applies.
        t.member(&T::min_row_height_, "MinRowHeight", 0, 0)
            .with(stored::read_single)
            .default_from([](const T& g) { return vb::Variant(const_cast<T&>(g).text_height_of("A")); })
            .let_by(&T::MinRowHeight);
        // A saved form holds "Font" and "FontHeader" early and "Enabled" twice: first the
        // surface's state, then the member.
        t.write_order({
    "Theme", "BorderColor", "Font", "FontHeader", "ApplySelectionToImages", "BackColor", "BackColorBackground",
    "BackColorEdit", "BackColorSelected1", "BackColorSelected2", "ForeColor", "ForeColorEdit", "ForeColorHeader",
    "ForeColorHeaderOver", "ForeColorSelected", "BackColorEvenRows", "BackColorEvenRowsEnabled", "HeaderGradientColor1",
    "HeaderGradientColor2", "CaptionGradientColor1", "CaptionGradientColor2", "GridColor", "ProgressBarColor1",
    "ProgressBarColor2", "ProgressBarBorderColor", "AlphaBlendSelection", "BorderStyle", "DisplayEllipsis",
    "FocusRectMode", "FocusRectColor", "FocusRectStyle", "GridLines", "GridLineWidth", "ShowColumnHeaders",
    "CenterRowImage", "ScrollBars", "MinVerticalOffset", "ColumnHeaderLines", "Caption", "CaptionWordWrap",
    "CaptionHeight", "CaptionAlignment", "ColumnHeaderSmall", "TotalLineShow", "FocusRowHighlightKeepTextForeColor",
    "ShowRowNumbers", "ShowRowNumbersVary", "AllowColumnResizing", "AllowRowResizing", "AllowWordWrap", "Checkboxes",
    "ColumnSwap", "ColumnDrag", "ColumnSort", "Editable", "AllowDelete", "AllowInsert", "EditTrigger", "EditMove",
    "FullRowSelect", "FocusRowHighlightStyle", "HideSelection", "HotHeaderTracking", "MultiSelect", "ScrollTrack",
    "AutoToolTips", "Enabled (surface)", "FreezeAtCol", "HeaderFormatString", "CacheIncrement", "Enabled", "MaxLineCount",
    "MinRowHeight", "SearchColumn"});
        return t;
    }();
    return table;
}

void USFlexGrid::UserControl_ReadProperties(com::PropertyBag& bag) {
    vb::AmbientProperties amb = Ambient();
    // Must be known before the table is read, because rebuild_in_design tests it whenever a
    // follow-up asks for new columns.
    run_mode_ = amb.UserMode;
    // The measured defaults use the surface's font as it is before "Font" is read.
    properties().read(*this, bag);
    // A container without an ambient font gets the library's default font, so the reads below
    // always have a font to fall back on.
    const com::Ref<com::Font> ambient_font = amb.Font ? amb.Font : com::Font::default_font();
    font_ = bag.read_font("Font", ambient_font);
    vb::UserControl::Font(bag.read_font("Font", ambient_font));
    font_header_ = bag.read_font("FontHeader", font_);
    font_cache_.clear();
    vb::UserControl::BackColor(back_color_background_);
    // The surface font's traits are copied out as plain values. With no font they become not bold,
    // not italic and an empty name.
    base_font_bold_ = vb::UserControl::Font() ? vb::UserControl::Font()->Bold() : false;
    base_font_italic_ = vb::UserControl::Font() ? vb::UserControl::Font()->Italic() : false;
    base_font_name_ = vb::UserControl::Font() ? vb::UserControl::Font()->Name() : std::string();
    // Needs the fonts and properties read above, since it ends with a full layout. A grid in
    // design mode is never subclassed.
    if (run_mode_) runtime_startup();
    // The old content goes first, then the sizes are measured and the caption is drawn. The
    // columns are made last from the format string, which by now has been read.
    Clear();
    step([&] { RecalcMetrics(); });
    step([&] { PaintCaption(); });
    ParseHeaderFormatString();
}

void USFlexGrid::UserControl_WriteProperties(com::PropertyBag& bag) {
    const com::Ref<com::Font> amb = Ambient().Font ? Ambient().Font : com::Font::default_font();
    // The callback serves the names in the write order that have no table entry of their own: the
    // two fonts and "Enabled (surface)".
    properties().write(*this, bag, [&](const std::string& key) {
        if (key == "Font" || key == "FontHeader") {
            bag.WriteProperty(key, vb::Variant(key == "Font" ? font_ : font_header_), vb::Variant(amb));
        } else {
            // Reached for "Enabled (surface)". It writes the surface's state under the real key of
            // the Enabled entry, and that same key is written again later from the member. The
            // lookup is used without a test, so the table must keep an entry with the key
            // "Enabled".
            const auto* enabled = properties().find_key("Enabled");
            bag.WriteProperty(enabled->key, vb::Variant(vb::UserControl::Enabled()), enabled->fallback(*this));
        }
    });
}

// ---- lets ---------------------------------------------------------------------------------------

void USFlexGrid::rebuild_in_design() {
    // Lets the design view follow a changed property at once. In run mode the rebuild is left out,
    // since it would empty a grid that already holds rows.
    if (!run_mode_) ParseHeaderFormatString();
}

// A negative increment falls back to the default: -5 becomes 10. Zero is passed on unchanged.
void USFlexGrid::CacheIncrement(std::int32_t v) { properties().set(*this, cache_increment_, v < 0 ? 10 : v); }
void USFlexGrid::CaptionHeight(std::int32_t v) {
    // The variable is not used by name, but it has to live until the let returns, past the
    // notification and the follow-ups.
    const auto keep = com::hold(this);
    // The floor is one line of text, although the default is two. With a text height of 13, a
    // request for 5 gives 13 and one for 40 stays 40.
    properties().set(*this, caption_height_, std::max(v, text_height_of("ABCDWXYZ")));
}

void USFlexGrid::ApplyThemeColors() {
    // Set outside the palettes because it is the same for every theme.
    ProgressBarColor1(0xFFFFFF);
    struct Palette {
        std::uint32_t even, focus, sel1, sel2, bar2, head, head_over, hg1, hg2, border;
    };
    // The row is chosen by theme_, and the values follow the order of the Palette fields. Colours
    // are written blue, green, red: 0xFDF4E2 has blue FD, green F4 and red E2, a pale blue.
    static constexpr Palette palettes[] = {
        {0xFDF4E2, 0xE7A665, 0xFDF4E2, 0xFDF4E2, 0xC56A31, 0xB75F31, 0xB75F31, 0xFEF9F4, 0xFFEADA, 0xF2CEB3},
        {0xFDF4E2, 0xE7A665, 0xFDF4E2, 0xFDF4E2, 0x76AE83, 0x917069, 0x917069, 0xF8F4F1, 0xE7DCD6, 0xBEBEBE},
        {0xF9F9F9, 0xE7A665, 0xFDF4E2, 0xFDF4E2, 0xE7A665, 0x9C321F, 0x917069, 0xFDF7F2, 0xF9F3EF, 0xDBC9BA},
    };
    // A number outside 0 to 2 keeps the present palette, and just the steps before and after this
    // block run. Theme 2 picks the third row, whose header text colour 0x9C321F differs from the
    // 0x917069 that the table gives as default.
    if (theme_ >= 0 && theme_ <= 2) {
        const Palette& p = palettes[theme_];
        // The lets are called instead of writing the members, so each colour brings its own
        // notification and follow-ups.
        BackColorEvenRows(p.even);
        BackColorEvenRowsEnabled(true);
        FocusRectColor(p.focus);
        BackColorSelected1(p.sel1);
        BackColorSelected2(p.sel2);
        ProgressBarColor2(p.bar2);
        ForeColorHeader(p.head);
        ForeColorHeaderOver(p.head_over);
        HeaderGradientColor1(p.hg1);
        HeaderGradientColor2(p.hg2);
        // The caption shares the two gradient colours of the headers; a palette has no separate
        // pair for it.
        CaptionGradientColor1(p.hg1);
        CaptionGradientColor2(p.hg2);
        BorderColor(p.border);
    }
    // Has to come after the palette, so that the progress bars take the new border colour and not
    // the former one.
    ProgressBarBorderColor(border_color_);
    rebuild_in_design();
}

// A gradient colour is stored translated (a system colour as its value).
void USFlexGrid::CaptionGradientColor1(std::uint32_t v) {
    // Since the translated value is kept, a later change of the system colours does not reach the
    // gradient until the property is set again. The three gradient lets that follow work the same
    // way.
    const auto keep = com::hold(this);
    properties().set(*this, caption_gradient_color1_, static_cast<std::uint32_t>(TranslateGridColor(v)));
}
void USFlexGrid::CaptionGradientColor2(std::uint32_t v) {
    const auto keep = com::hold(this);
    properties().set(*this, caption_gradient_color2_, static_cast<std::uint32_t>(TranslateGridColor(v)));
}
void USFlexGrid::HeaderGradientColor1(std::uint32_t v) {
    const auto keep = com::hold(this);
    properties().set(*this, header_gradient_color1_, static_cast<std::uint32_t>(TranslateGridColor(v)));
}
void USFlexGrid::HeaderGradientColor2(std::uint32_t v) {
    const auto keep = com::hold(this);
    properties().set(*this, header_gradient_color2_, static_cast<std::uint32_t>(TranslateGridColor(v)));
}

void USFlexGrid::ShowRowNumbers(bool v) {
    const auto keep = com::hold(this);
    // While an edit is pending the call is dropped without a word: the value stays and no
    // notification is sent. ShowRowNumbersVary keeps the same rule.
    if (!edit_pending_) properties().set(*this, show_row_numbers_, v);
}

void USFlexGrid::ShowRowNumbersVary(bool v) {
    const auto keep = com::hold(this);
    if (!edit_pending_) properties().set(*this, show_row_numbers_vary_, v);
}

void USFlexGrid::MinRowHeight(std::int32_t v) {
    const auto keep = com::hold(this);
    // A row may not be lower than one text line. With a text height of 13, a request for 0 stores
    // 13 and one for 20 stores 20.
    min_row_height_ = std::max(v, text_height_of("A"));
    // The default row height depends on this minimum, so the old figure is discarded before
    // RecalcMetrics runs.
    default_row_height_ = 0;
    PropertyChanged("MinRowHeight");
    step([&] { RecalcMetrics(); });
    RefreshIfRedraw();
}

void USFlexGrid::MinVerticalOffset(std::int32_t v) {
    const auto keep = com::hold(this);
    min_vertical_offset_ = v;
    // As in MinRowHeight, the reset must come before RecalcMetrics, or the old row height would
    // still be in place when the sizes are measured.
    default_row_height_ = 0;
    PropertyChanged("MinVerticalOffset");
    step([&] { RecalcMetrics(); });
    RefreshIfRedraw();
}

void USFlexGrid::FreezeAtCol(std::int32_t v) {
    const auto keep = com::hold(this);
    freeze_at_col_ = v;
    PropertyChanged("FreezeAtCol");
    step([&] {
        // The position of bar 0 is compared with a column index. With v = 1, columns 0 and 1 are
        // frozen, so a position below 2 moves to 2; a position already beyond that is left alone.
        if (ScrollBarPos(0) < v + 1) SetScrollBarPos(0, v + 1);
    });
}

void USFlexGrid::Enabled(bool v) {
    const auto keep = com::hold(this);
    // Member and surface are set together, because the getter shows the surface while a saved form
    // holds both.
    enabled_member_ = v;
    vb::UserControl::Enabled(v);
    PropertyChanged("Enabled");
}

void USFlexGrid::Font(com::Ref<com::Font> f) {
    const auto keep = com::hold(this);
    // A null font is ignored: the old font stays and nothing is notified.
    if (!f) return;
    font_ = f;
    // The cached fonts and the default format belong to the old font. They must be gone before
    // RecalcMetrics and the repaint ask for them again.
    font_cache_.clear();
    default_format_ = no_format;
    step([&] { vb::UserControl::Font(f); });
    PropertyChanged("Font");
    step([&] { RecalcMetrics(); });
    step([&] {
        // The editor takes over the size alone and keeps its other font traits.
        if (txtEdit && txtEdit->Font()) txtEdit->Font()->Size(f->Size());
    });
    repaint();
}

void USFlexGrid::FontHeader(com::Ref<com::Font> f) {
    const auto keep = com::hold(this);
    if (!f) return;
    font_header_ = f;
    PropertyChanged("FontHeader");
    // At design time the columns are made anew before their sizes are measured in the new header
    // font.
    rebuild_in_design();
    step([&] { RecalcMetrics(); });
    RefreshIfRedraw();
}

void USFlexGrid::ImageList(com::Ref<com::Object> list) {
    const auto keep = com::hold(this);
    step([&] {
        // A null list is accepted and removes the present one; the scale mode then keeps its last
        // value, as it does when there is no parent form.
        image_list_ = std::move(list);
        if (image_list_) {
            if (vb::Form* form = Parent()) {
                const auto mode = static_cast<std::int16_t>(form->ScaleMode());
                // Mode 0 is a user-defined scale without a fixed unit, so mode 1, twips, takes its
                // place.
                image_scale_mode_ = mode == 0 ? 1 : mode;
            }
        }
    });
    RefreshIfRedraw();
}

vb::Variant USFlexGrid::ExpandRowImage() const {
    // A negative number refers to an entry of the image list by position: -3 looks up item 3 and
    // returns its key. Zero and positive numbers are returned as they are.
    if (expand_row_image_ < 0) {
        vb::Variant images = com::call(*image_list_, "ListImages");
        return com::call(com::object_of(com::call(com::object_of(images), "Item", {vb::Variant(-expand_row_image_)})), "Key");
    }
    return vb::Variant(expand_row_image_);
}

void USFlexGrid::ExpandRowImage(const vb::Variant& v) {
    const auto keep = com::hold(this);
    // A number too large for 16 bits or a key the list does not know ends in the catch. The stored
    // image then stays as it was and nothing is repainted.
    try {
        std::int16_t value;
        // Numbers are tested for first, so a text that reads as a number, such as "7", is taken as
        // a number and not looked up as a key.
        if (vb::IsNumeric(v)) {
            value = vb::CInt(v);
        } else {
            // A key can be resolved through the image list alone, so without one the call changes
            // nothing.
            if (!image_list_) return;
            vb::Variant images = com::call(*image_list_, "ListImages");
            value = com::call(com::object_of(com::call(com::object_of(images), "Item", {v})), "Index").to_int16();
        }
        // Assigned after the conversion or lookup has succeeded, so a failure cannot leave a
        // half-set value.
        expand_row_image_ = value;
        repaint();
    } catch (...) {
    }
}

// ---- task bar -------------------------------------------------------------------------------------

#define PELISK_TASKBAR(call) \
    try { \
        if (PreWindows7()) return 0; \
        if (!task_bar_) task_bar_ = com::make_ref<ITaskBarList3>(); \
        return task_bar_->call; \
    } catch (...) { \
        return 0; \
    }

// The macro body returns on every path, so none of these methods has a return of its own. It gives
// 0 before Windows 7 and on any exception, and creates the task bar object on the first call that
// needs it.
std::int32_t USFlexGrid::TaskBar_SetProgressState(win::HWND hWnd, std::int32_t Flags) {
    // Stands outside the macro's try block, so an exception raised here reaches the caller instead
    // of becoming 0.
    require_live("TaskBar_SetProgressState");
    PELISK_TASKBAR(SetProgressState(hWnd, static_cast<ENUM_TASKBAR>(Flags)))
}
std::int32_t USFlexGrid::TaskBar_SetProgressValue(win::HWND hWnd, std::int32_t Percent) {
    require_live("TaskBar_SetProgressValue");
    // The total is fixed at 100, so the value is a percentage: 25 is reported as 25 of 100.
    PELISK_TASKBAR(SetProgressValue(hWnd, Percent, 100))
}
// The icon handle is passed on and not destroyed here, so releasing it stays with the caller.
std::int32_t USFlexGrid::TaskBar_SetOverlayIcon(win::HWND hWnd, win::HICON hIcon, std::string Description) {
    require_live("TaskBar_SetOverlayIcon");
    PELISK_TASKBAR(SetOverlayIcon(hWnd, hIcon, Description))
}
std::int32_t USFlexGrid::TaskBar_SetThumbnailClip(win::HWND hWnd, std::int32_t Left, std::int32_t Top,
                                                  std::int32_t Right, std::int32_t Bottom) {
    require_live("TaskBar_SetThumbnailClip");
    PELISK_TASKBAR(SetThumbnailClip(hWnd, Left, Top, Right, Bottom))
}
std::int32_t USFlexGrid::TaskBar_SetThumbnailTooltip(win::HWND hWnd, std::string Tip) {
    // As in the other task bar methods, the check that the grid is still live comes before the
    // task bar object is touched or created.
    require_live("TaskBar_SetThumbnailTooltip");
    PELISK_TASKBAR(SetThumbnailTooltip(hWnd, Tip))
}
std::int32_t USFlexGrid::TaskBar_ThumbBarAddButtons(win::HWND hWnd, std::int32_t Buttons, std::vector<win::HICON> icons) {
    require_live("TaskBar_ThumbBarAddButtons");
    PELISK_TASKBAR(ThumbBarAddButtons(hWnd, Buttons, icons))
}
#undef PELISK_TASKBAR

}  // namespace pelisk
