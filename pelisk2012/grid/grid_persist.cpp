// USFlexGrid: creation, the run-time start-up, resizing and ending; the persisted
// properties; the property lets with their follow-ups; the theme palettes; the task bar.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <type_traits>
#include <variant>

#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/grid/grid_guard.h"
#include "pelisk2012/grid/grid_stored.h"
#include "platform/base/convert.h"
#include "platform/base/numeric.h"
#include "platform/com/dispatch.h"
#include "platform/user/scrollbar.h"
#include "platform/vb/form.h"

namespace pelisk {

using namespace grid;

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
    if (clip_region_) win::DeleteObject(clip_region_);
}

void USFlexGrid::register_class() {
    vb::register_control("USFlexGrid", [] { return com::Ref<vb::Control>(com::make_ref<USFlexGrid>()); });
}

std::uint32_t USFlexGrid::tick_count() { return win::message_clock(); }

// ---- creation ----------------------------------------------------------------------------------

void USFlexGrid::UserControl_Initialize() {
    ScaleMode(vb::ScaleMode::Pixels);
    // The grid's key handling sees the keys typed into its editor first.
    KeyPreview(true);
    font_ = com::Font::default_font();
    clip_region_ = win::CreateRectRgn(0, 0, 0, 0);
    txtEdit = static_cast<vb::TextBox*>(&controls().Add("VB.TextBox", "txtEdit"));
    txtEdit->Visible(false);
    txtEdit->BorderStyle(0);
    if (txtEdit->hWnd()) editor_base_style_ = static_cast<std::int32_t>(win::GetWindowLong(txtEdit->hWnd(), win::GWL_STYLE));
    picToolTip = static_cast<vb::PictureBox*>(&controls().Add("VB.PictureBox", "picToolTip"));
    picToolTip->BackColor(0x80000018u);
    picToolTip->Enabled(false);
    picToolTip->Visible(false);
    grid_step([&] { picToolTip->BorderStyle(1); });
    grid_step([&] { picToolTip->AutoRedraw(true); });
    grid_step([&] { picToolTip->ScaleMode(vb::ScaleMode::Pixels); });
    grid_step([&] {
        if (win::HWND h = picToolTip->hWnd()) {
            win::SetParent(h, win::GetDesktopWindow());
            const auto ex = static_cast<win::DWORD>(win::GetWindowLong(h, win::GWL_EXSTYLE));
            // The tip lies over the cell it shows: a press there must reach the grid below
            // (which hides the tip), so the tip lets the mouse through.
            win::SetWindowLong(h, win::GWL_EXSTYLE,
                               static_cast<win::LONG_PTR>(ex | win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE |
                                                          win::WS_EX_TRANSPARENT | win::WS_EX_LAYERED));
            win::SetLayeredWindowAttributes(h, 0, 255, win::LWA_ALPHA);
        }
    });
    tmrHover = static_cast<vb::TimerControl*>(&controls().Add("VB.Timer", "tmrHover"));
    tmrHover->Enabled(false);
    tmrAutoScroll = static_cast<vb::TimerControl*>(&controls().Add("VB.Timer", "tmrAutoScroll"));
    tmrAutoScroll->Enabled(false);
    links_.emplace_back(txtEdit->KeyPress.connect([this](std::int16_t& k) { txtEdit_KeyPress(k); }));
    links_.emplace_back(txtEdit->DblClick.connect([this] { UserControl_DblClick(); }));
    links_.emplace_back(tmrHover->TimerEvent.connect([this] { grid_step([&] { hover_tick(); }); }));
    links_.emplace_back(tmrAutoScroll->TimerEvent.connect([this] { grid_step([&] { auto_scroll_tick(); }); }));
    column_order_.assign(1, 0);
    rows_.resize(1);
    row_order_.assign(1, 0);
}

void USFlexGrid::UserControl_InitProperties() {
    vb::AmbientProperties amb = Ambient();
    font_ = amb.Font ? amb.Font->clone() : com::Font::default_font();
    font_header_ = amb.Font ? amb.Font->clone() : com::Font::default_font();
    vb::UserControl::Font(font_);
    font_cache_.clear();
    caption_height_ = 2 * text_height_of("ABCDWXYZ");
    min_row_height_ = text_height_of("A");
    redraw_ = paint_enabled_ = false;
    CaptionGradientColor1(0xFDF7F2);
    CaptionGradientColor2(0xF9F3EF);
    vb::UserControl::BackColor(back_color_background_);
    Theme(2);
}

void USFlexGrid::runtime_startup() {
    grid_step([&] {
        cSub = com::make_ref<cSelfSub>();
        cSub->sc_Subclass(hWnd(), 0, 1, this, false);
        for (win::UINT m : {win::WM_KILLFOCUS, win::WM_SETFOCUS, win::WM_MOUSEWHEEL, win::WM_MOUSEMOVE,
                            win::WM_MOUSELEAVE, win::UINT(673), win::WM_HSCROLL, win::WM_VSCROLL})
            cSub->sc_AddMsg(hWnd(), static_cast<std::int32_t>(m), eMsgWhen::MSG_AFTER);
    });
    subclassed_ = true;
    grid_step([&] {
        bars_attached_ = hWnd() ? true : false;
        set_bar_range(0, 0, true);
        set_bar_range(1, 0, true);
    });
    grid_step([&] {
        if (win::HCURSOR hand = win::LoadCursor(win::HINSTANCE{}, win::IDC_HAND)) {
            (void)hand;
            MouseIcon(com::Picture::from_cursor(hand));
        }
    });
    grid_step([&] { RecalcLayout(true); });
}

void USFlexGrid::UserControl_Resize() {
    grid_step([&] {
        if (win::HDC dc = hDC()) {
            win::RECT all{0, 0, static_cast<int>(scale_width()), static_cast<int>(scale_height())};
            win::HBRUSH b = win::CreateSolidBrush(static_cast<win::COLORREF>(TranslateGridColor(back_color_background_)) & 0xFFFFFF);
            win::FillRect(dc, &all, b);
            win::DeleteObject(b);
        }
    });
    grid_step([&] { PaintBorder(); });
    // Rebuilding the columns empties the grid, so a grid that holds rows keeps its columns
    // and rows when its size changes.
    if (last_row_ == -1) grid_step([&] { ParseHeaderFormatString(); });
    if (run_mode_) grid_step([&] { PaintGrid(true, false); });
}

void USFlexGrid::UserControl_Show() { grid_step([&] { PaintBorder(); }); }

void USFlexGrid::UserControl_Terminate() {
    if (subclassed_) {
        grid_step([&] { cSub->sc_Terminate(); });
        cSub = nullptr;
        subclassed_ = false;
    }
    if (!PreWindows7()) task_bar_ = nullptr;
    paint_blocked_ = true;
    paint_enabled_ = redraw_ = false;
    if (clip_region_) {
        win::DeleteObject(clip_region_);
        clip_region_ = win::HRGN{};
    }
    bars_attached_ = false;
    grid_step([&] {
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
    last_row_ = row_ = col_ = -1;
    terminated_ = true;
    links_.clear();
}

// ---- persisted properties -------------------------------------------------------------------------

namespace {

using Stored = USFlexGrid::StoredProperty;

template <class V>
Stored stored(const char* key, const char* property, V USFlexGrid::*field, void (USFlexGrid::*let)(V),
              std::int64_t fallback, std::uint8_t flags = Stored::None) {
    return Stored{key, property, field, let, fallback, flags};
}

Stored stored_text(const char* key, const char* property, std::string USFlexGrid::*field,
                   void (USFlexGrid::*let)(const std::string&), std::uint8_t flags = Stored::None) {
    return Stored{key, property, field, let, 0, flags};
}

// The keys in the order of a saved form: "Font" and "FontHeader" early, "Enabled" twice.
constexpr const char* write_order[] = {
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
    "AutoToolTips", "Enabled", "FreezeAtCol", "HeaderFormatString", "CacheIncrement", "Enabled", "MaxLineCount",
    "MinRowHeight", "SearchColumn"};

}  // namespace

const std::vector<USFlexGrid::StoredProperty>& USFlexGrid::stored_properties() {
    using T = USFlexGrid;
    constexpr std::int64_t yes = -1, no = 0;
    static const std::vector<StoredProperty> list = {
        stored("Theme", "Theme", &T::theme_, &T::Theme, 2, Stored::Short),
        stored("BorderColor", "BorderColor", &T::border_color_, &T::BorderColor, 0xDBC9BA),
        stored("ApplySelectionToImages", "ApplySelectionToImages", &T::apply_selection_to_images_,
               &T::ApplySelectionToImages, no),
        stored("BackColor", "BackColor", &T::back_color_, &T::BackColor, 0x80000005u),
        stored("BackColorBackground", "BackColorBackground", &T::back_color_background_, &T::BackColorBackground,
               0xFFFFFF),
        stored("BackColorEdit", "BackColorEdit", &T::back_color_edit_, &T::BackColorEdit, 0xD7FCFE),
        stored("BackColorSelected1", "BackColorSelected1", &T::back_color_selected1_, &T::BackColorSelected1, 0xFDF4E2),
        stored("BackColorSelected2", "BackColorSelected2", &T::back_color_selected2_, &T::BackColorSelected2, 0xFDF4E2),
        stored("ForeColor", "ForeColor", &T::fore_color_, &T::ForeColor, 0),
        stored("ForeColorEdit", "ForeColorEdit", &T::fore_color_edit_, &T::ForeColorEdit, 0x80),
        stored("ForeColorHeader", "ForeColorHeader", &T::fore_color_header_, &T::ForeColorHeader, 0x917069),
        stored("ForeColorHeaderOver", "ForeColorHeaderOver", &T::fore_color_header_over_, &T::ForeColorHeaderOver,
               0x917069),
        stored("ForeColorSelected", "ForeColorSelected", &T::fore_color_selected_, &T::ForeColorSelected, 0x80),
        stored("ShowColumnHeaders", "ColumnHeaders", &T::show_column_headers_, &T::ColumnHeaders, yes),
        stored("CenterRowImage", "CenterRowImage", &T::center_row_image_, &T::CenterRowImage, yes),
        stored("ScrollBars", "ScrollBars", &T::scroll_bars_, &T::ScrollBars, 2),
        stored("MinVerticalOffset", "MinVerticalOffset", &T::min_vertical_offset_, &T::MinVerticalOffset, 2),
        stored("BackColorEvenRows", "BackColorEvenRows", &T::back_color_even_rows_, &T::BackColorEvenRows, 0xF9F9F9),
        stored("BackColorEvenRowsEnabled", "BackColorEvenRowsEnabled", &T::back_color_even_rows_enabled_,
               &T::BackColorEvenRowsEnabled, yes),
        stored("GridColor", "GridColor", &T::grid_color_, &T::GridColor, 0xF7EADF),
        stored("ProgressBarColor1", "ProgressBarColor1", &T::progress_bar_color1_, &T::ProgressBarColor1, 0xFFFFFF),
        stored("ProgressBarColor2", "ProgressBarColor2", &T::progress_bar_color2_, &T::ProgressBarColor2, 0xE7A665),
        stored("ProgressBarBorderColor", "ProgressBarBorderColor", &T::progress_bar_border_color_,
               &T::ProgressBarBorderColor, 0xDBC9BA),
        stored("AlphaBlendSelection", "AlphaBlendSelection", &T::alpha_blend_selection_, &T::AlphaBlendSelection, no),
        stored("BorderStyle", "BorderStyle", &T::border_style_, &T::BorderStyle, 1),
        stored("DisplayEllipsis", "DisplayEllipsis", &T::display_ellipsis_, &T::DisplayEllipsis, yes),
        stored("FocusRectColor", "FocusRectColor", &T::focus_rect_color_, &T::FocusRectColor, 0xE7A665),
        stored("FocusRectMode", "FocusRectMode", &T::focus_rect_mode_, &T::FocusRectMode, 1),
        stored("FocusRectStyle", "FocusRectStyle", &T::focus_rect_style_, &T::FocusRectStyle, 0),
        stored("GridLines", "GridLines", &T::grid_lines_, &T::GridLines, 1, Stored::Absolute),
        stored("GridLineWidth", "GridLineWidth", &T::grid_line_width_, &T::GridLineWidth, 1),
        stored("ColumnHeaderSmall", "ColumnHeaderSmall", &T::column_header_small_, &T::ColumnHeaderSmall, yes,
               Stored::Always),
        stored("HeaderGradientColor1", "HeaderGradientColor1", &T::header_gradient_color1_, &T::HeaderGradientColor1,
               0xFDF7F2),
        stored("HeaderGradientColor2", "HeaderGradientColor2", &T::header_gradient_color2_, &T::HeaderGradientColor2,
               0xF9F3EF),
        stored("CaptionGradientColor1", "CaptionGradientColor1", &T::caption_gradient_color1_,
               &T::CaptionGradientColor1, 0xFDF7F2),
        stored("CaptionGradientColor2", "CaptionGradientColor2", &T::caption_gradient_color2_,
               &T::CaptionGradientColor2, 0xF9F3EF),
        stored("ColumnHeaderLines", "ColumnHeaderLines", &T::column_header_lines_, &T::ColumnHeaderLines, 2),
        stored_text("Caption", "Caption", &T::caption_, &T::Caption),
        stored("CaptionWordWrap", "CaptionWordWrap", &T::caption_word_wrap_, &T::CaptionWordWrap, no),
        stored("CaptionHeight", "CaptionHeight", &T::caption_height_, &T::CaptionHeight, 0, Stored::CaptionSample),
        stored("CaptionAlignment", "CaptionAlignment", &T::caption_alignment_, &T::CaptionAlignment, 5),
        stored("TotalLineShow", "TotalLineShow", &T::total_line_show_, &T::TotalLineShow, no, Stored::Always),
        stored("FocusRowHighlightKeepTextForeColor", "FocusRowHighlightKeepTextForeColor",
               &T::focus_row_highlight_keep_text_fore_color_, &T::FocusRowHighlightKeepTextForeColor, yes,
               Stored::Always),
        stored("ShowRowNumbers", "ShowRowNumbers", &T::show_row_numbers_, &T::ShowRowNumbers, no, Stored::Always),
        stored("ShowRowNumbersVary", "ShowRowNumbersVary", &T::show_row_numbers_vary_, &T::ShowRowNumbersVary, yes,
               Stored::Always),
        stored("AllowColumnResizing", "AllowColumnResizing", &T::allow_column_resizing_, &T::AllowColumnResizing, no),
        stored("AllowRowResizing", "AllowRowResizing", &T::allow_row_resizing_, &T::AllowRowResizing, no),
        stored("AllowWordWrap", "AllowWordWrap", &T::allow_word_wrap_, &T::AllowWordWrap, no),
        stored("Checkboxes", "RowCheckBoxes", &T::row_check_boxes_, &T::RowCheckBoxes, no),
        stored("ColumnDrag", "AllowColumnDrag", &T::allow_column_drag_, &T::AllowColumnDrag, no),
        stored("ColumnSwap", "AllowColumnSwap", &T::allow_column_swap_, &T::AllowColumnSwap, no),
        stored("ColumnSort", "AllowColumnSort", &T::allow_column_sort_, &T::AllowColumnSort, no),
        stored("Editable", "AllowEdit", &T::allow_edit_, &T::AllowEdit, no),
        stored("AllowDelete", "AllowDelete", &T::allow_delete_, &T::AllowDelete, no),
        stored("AllowInsert", "AllowInsert", &T::allow_insert_, &T::AllowInsert, no),
        stored("EditTrigger", "EditTrigger", &T::edit_trigger_, &T::EditTrigger, 52),
        stored("EditMove", "EditMove", &T::edit_move_, &T::EditMove, 0),
        stored("FullRowSelect", "FocusRowHighlight", &T::focus_row_highlight_, &T::FocusRowHighlight, yes),
        stored("FocusRowHighlightStyle", "FocusRowHighlightStyle", &T::focus_row_highlight_style_,
               &T::FocusRowHighlightStyle, 1),
        stored("HideSelection", "FocusRectHide", &T::focus_rect_hide_, &T::FocusRectHide, no),
        stored("HotHeaderTracking", "AllowColumnHover", &T::allow_column_hover_, &T::AllowColumnHover, yes),
        stored("MultiSelect", "MultiSelect", &T::multi_select_, &T::MultiSelect, 0, Stored::Short | Stored::Absolute),
        stored("ScrollTrack", "ScrollTrack", &T::scroll_track_, &T::ScrollTrack, yes),
        stored("AutoToolTips", "AutoToolTips", &T::auto_tool_tips_, &T::AutoToolTips, yes),
        stored("Enabled", "Enabled", &T::enabled_member_, &T::Enabled, yes, Stored::Surface),
        stored("FreezeAtCol", "FreezeAtCol", &T::freeze_at_col_, &T::FreezeAtCol, -1, Stored::Short),
        stored_text("HeaderFormatString", "HeaderFormatString", &T::header_format_string_, &T::HeaderFormatString,
                    Stored::KeepCurrent),
        stored("CacheIncrement", "CacheIncrement", &T::cache_increment_, &T::CacheIncrement, 10),
        stored("MaxLineCount", "MaxLineCount", &T::max_line_count_, &T::MaxLineCount, 0),
        stored("SearchColumn", "SearchColumn", &T::search_column_, &T::SearchColumn, 0),
        stored("MinRowHeight", "MinRowHeight", &T::min_row_height_, &T::MinRowHeight, 0, Stored::RowSample),
    };
    return list;
}

void USFlexGrid::UserControl_ReadProperties(com::PropertyBag& bag) {
    vb::AmbientProperties amb = Ambient();
    run_mode_ = amb.UserMode;
    // Measured with the surface's font as it is before "Font" is read.
    const std::int32_t a_height = text_height_of("A");
    const std::int32_t caption_default = 2 * text_height_of("ABCDWXYZ");
    for (const StoredProperty& p : stored_properties()) {
        const std::uint8_t f = p.flags;
        std::visit(
            [&](auto field) {
                auto& member = this->*field;
                using V = std::remove_reference_t<decltype(member)>;
                if constexpr (std::is_same_v<V, bool>) {
                    member = bag.read_bool(p.key, p.fallback != 0);
                    if (f & StoredProperty::Surface) {
                        vb::UserControl::Enabled(member);
                        member = vb::UserControl::Enabled();
                    }
                } else if constexpr (std::is_same_v<V, std::uint32_t>) {
                    member = bag.read_color(p.key, static_cast<std::uint32_t>(p.fallback));
                } else if constexpr (std::is_same_v<V, std::int16_t>) {
                    member = bag.read_integer(p.key, static_cast<std::int16_t>(p.fallback));
                } else if constexpr (std::is_same_v<V, std::string>) {
                    member = bag.read_string(p.key, (f & StoredProperty::KeepCurrent) ? member : std::string());
                } else if (f & (StoredProperty::CaptionSample | StoredProperty::RowSample)) {
                    const auto sample = (f & StoredProperty::CaptionSample) ? caption_default : a_height;
                    member = vb::to_int32(bag.read_single(p.key, static_cast<float>(sample)));
                } else {
                    member = (f & StoredProperty::Short) ? bag.read_integer(p.key, static_cast<std::int16_t>(p.fallback))
                                                         : bag.read_long(p.key, static_cast<std::int32_t>(p.fallback));
                    if (f & StoredProperty::Absolute) member = std::abs(member);
                }
            },
            p.field);
    }
    const com::Ref<com::Font> ambient_font = amb.Font ? amb.Font : com::Font::default_font();
    font_ = bag.read_font("Font", ambient_font);
    vb::UserControl::Font(bag.read_font("Font", ambient_font));
    font_header_ = bag.read_font("FontHeader", font_);
    font_cache_.clear();
    vb::UserControl::BackColor(back_color_background_);
    base_font_bold_ = vb::UserControl::Font() ? vb::UserControl::Font()->Bold() : false;
    base_font_italic_ = vb::UserControl::Font() ? vb::UserControl::Font()->Italic() : false;
    base_font_name_ = vb::UserControl::Font() ? vb::UserControl::Font()->Name() : std::string();
    if (run_mode_) runtime_startup();
    Clear();
    grid_step([&] { RecalcMetrics(); });
    grid_step([&] { PaintCaption(); });
    ParseHeaderFormatString();
}

void USFlexGrid::UserControl_WriteProperties(com::PropertyBag& bag) {
    const com::Ref<com::Font> amb = Ambient().Font ? Ambient().Font : com::Font::default_font();
    bool surface_written = false;  // "Enabled" goes first as the surface's state, then as the member
    for (const std::string_view key : write_order) {
        if (key == "Font" || key == "FontHeader") {
            bag.WriteProperty(key, vb::Variant(key == "Font" ? font_ : font_header_), vb::Variant(amb));
            continue;
        }
        const auto& list = stored_properties();
        const auto p = std::find_if(list.begin(), list.end(), [&](const StoredProperty& s) { return key == s.key; });
        const std::uint8_t f = p->flags;
        auto put = [&](const vb::Variant& value, const vb::Variant& fallback) {
            if (f & StoredProperty::Always) bag.put(key, value);
            else bag.WriteProperty(key, value, fallback);
        };
        std::visit(
            [&](auto field) {
                const auto& member = this->*field;
                using V = std::remove_cvref_t<decltype(member)>;
                if constexpr (std::is_same_v<V, bool>) {
                    const bool surface = (f & StoredProperty::Surface) && !surface_written;
                    if (surface) surface_written = true;
                    put(surface ? vb::UserControl::Enabled() : member, p->fallback != 0);
                } else if constexpr (std::is_same_v<V, std::uint32_t>) {
                    // Colours go as Longs of the same 32 bits.
                    put(static_cast<std::int32_t>(member), static_cast<std::int32_t>(p->fallback));
                } else if constexpr (std::is_same_v<V, std::int16_t>) {
                    put(member, static_cast<std::int16_t>(p->fallback));
                } else if constexpr (std::is_same_v<V, std::string>) {
                    put(vb::Variant(member), vb::Variant(std::string()));
                } else if (f & StoredProperty::CaptionSample) {
                    put(member, 2 * text_height_of("ABCDWXYZ"));
                } else if (f & StoredProperty::RowSample) {
                    put(member, text_height_of("A"));
                } else {
                    put(member, static_cast<std::int32_t>(p->fallback));
                }
            },
            p->field);
    }
}

// ---- lets ---------------------------------------------------------------------------------------

void USFlexGrid::rebuild_in_design() {
    if (!run_mode_) ParseHeaderFormatString();
}

#define PELISK_LET(Type, Name, field, key, after) \
    void USFlexGrid::Name(Type v) { \
        field = v; \
        PropertyChanged(key); \
        after; \
    }
#define PELISK_REFRESH RefreshIfRedraw()
#define PELISK_PAINT repaint()
#define PELISK_NONE (void)0
#define PELISK_REBUILD_METRICS_REFRESH \
    rebuild_in_design(); \
    grid_step([&] { RecalcMetrics(); }); \
    RefreshIfRedraw()
#define PELISK_CAPTION_TAIL \
    rebuild_in_design(); \
    grid_step([&] { RecalcMetrics(); }); \
    grid_step([&] { PaintCaption(); }); \
    RefreshIfRedraw()

PELISK_LET(bool, AllowColumnDrag, allow_column_drag_, "ColumnDrag", if (v) allow_column_swap_ = false)
PELISK_LET(bool, AllowColumnSwap, allow_column_swap_, "ColumnSwap", if (v) allow_column_drag_ = false)
PELISK_LET(bool, AllowColumnHover, allow_column_hover_, "HotHeaderTracking", if (!v) grid_step([&] { LayoutHeaders(false); }))
PELISK_LET(bool, AllowColumnResizing, allow_column_resizing_, "AllowColumnResizing", PELISK_NONE)
PELISK_LET(bool, AllowColumnSort, allow_column_sort_, "ColumnSort", PELISK_NONE)
PELISK_LET(bool, AllowDelete, allow_delete_, "AllowDelete", PELISK_NONE)
PELISK_LET(bool, AllowEdit, allow_edit_, "Editable", if (v && focus_rect_mode_ == 0) FocusRectMode(2))
PELISK_LET(bool, AllowInsert, allow_insert_, "AllowInsert", PELISK_NONE)
PELISK_LET(bool, AllowRowResizing, allow_row_resizing_, "AllowRowResizing", PELISK_NONE)
PELISK_LET(bool, AllowWordWrap, allow_word_wrap_, "AllowWordWrap", PELISK_PAINT)
PELISK_LET(bool, AlphaBlendSelection, alpha_blend_selection_, "AlphaBlendSelection", PELISK_REFRESH)
PELISK_LET(bool, ApplySelectionToImages, apply_selection_to_images_, "ApplySelectionToImages", PELISK_PAINT)
PELISK_LET(bool, AutoToolTips, auto_tool_tips_, "AutoToolTips", PELISK_NONE)
PELISK_LET(bool, BackColorEvenRowsEnabled, back_color_even_rows_enabled_, "BackColorEvenRowsEnabled", PELISK_NONE)
PELISK_LET(bool, CaptionWordWrap, caption_word_wrap_, "CaptionWordWrap", PELISK_CAPTION_TAIL)
PELISK_LET(bool, CenterRowImage, center_row_image_, "CenterRowImage", PELISK_NONE)
PELISK_LET(bool, FocusRectHide, focus_rect_hide_, "HideSelection", PELISK_REFRESH)
PELISK_LET(bool, FocusRowHighlight, focus_row_highlight_, "FullRowSelect", PELISK_REFRESH)
PELISK_LET(bool, FocusRowHighlightKeepTextForeColor, focus_row_highlight_keep_text_fore_color_,
           "FocusRowHighlightKeepTextForeColor", PELISK_REFRESH)
PELISK_LET(bool, ScrollTrack, scroll_track_, "ScrollTrack", PELISK_NONE)
PELISK_LET(std::uint32_t, BackColorEdit, back_color_edit_, "BackColorEdit", PELISK_NONE)
PELISK_LET(std::uint32_t, BackColorEvenRows, back_color_even_rows_, "BackColorEvenRows", PELISK_NONE)
PELISK_LET(std::uint32_t, BackColorSelected1, back_color_selected1_, "BackColorSelected1", PELISK_REBUILD_METRICS_REFRESH)
PELISK_LET(std::uint32_t, BackColorSelected2, back_color_selected2_, "BackColorSelected2", PELISK_REBUILD_METRICS_REFRESH)
PELISK_LET(std::uint32_t, BorderColor, border_color_, "BorderColor", grid_step([&] { PaintBorder(); }))
PELISK_LET(std::uint32_t, ProgressBarColor1, progress_bar_color1_, "ProgressBarColor1", PELISK_PAINT)
PELISK_LET(std::uint32_t, ProgressBarColor2, progress_bar_color2_, "ProgressBarColor2", PELISK_PAINT)
PELISK_LET(std::uint32_t, ProgressBarBorderColor, progress_bar_border_color_, "ProgressBarBorderColor", PELISK_PAINT)
PELISK_LET(std::uint32_t, FocusRectColor, focus_rect_color_, "FocusRectColor", PELISK_NONE)
PELISK_LET(std::uint32_t, ForeColor, fore_color_, "ForeColor", PELISK_NONE)
PELISK_LET(std::uint32_t, ForeColorEdit, fore_color_edit_, "ForeColorEdit", PELISK_NONE)
PELISK_LET(std::uint32_t, ForeColorSelected, fore_color_selected_, "ForeColorSelected", PELISK_REFRESH)
PELISK_LET(std::uint32_t, ForeColorHeader, fore_color_header_, "ForeColorHeader",
           grid_step([&] { PaintCaption(); }); grid_step([&] { RepaintHeaders(false); }))
PELISK_LET(std::uint32_t, ForeColorHeaderOver, fore_color_header_over_, "ForeColorHeaderOver",
           grid_step([&] { PaintCaption(); }); grid_step([&] { RepaintHeaders(false); }))
PELISK_LET(std::uint32_t, GridColor, grid_color_, "GridColor", PELISK_PAINT)
PELISK_LET(std::int32_t, BorderStyle, border_style_, "BorderStyle", grid_step([&] { PaintBorder(); }))
PELISK_LET(std::int32_t, CaptionAlignment, caption_alignment_, "CaptionAlignment", PELISK_CAPTION_TAIL)
PELISK_LET(std::int32_t, FocusRectMode, focus_rect_mode_, "FocusRectMode", PELISK_REFRESH)
PELISK_LET(std::int32_t, FocusRectStyle, focus_rect_style_, "FocusRectStyle", PELISK_REFRESH)
PELISK_LET(std::int32_t, FocusRowHighlightStyle, focus_row_highlight_style_, "FocusRowHighlightStyle", PELISK_REFRESH)
PELISK_LET(std::int32_t, GridLines, grid_lines_, "GridLines", PELISK_REFRESH)
PELISK_LET(std::int32_t, GridLineWidth, grid_line_width_, "GridLineWidth", PELISK_PAINT)
PELISK_LET(std::int32_t, MaxLineCount, max_line_count_, "MaxLineCount", PELISK_REFRESH)
PELISK_LET(std::int32_t, SearchColumn, search_column_, "SearchColumn", PELISK_NONE)

void USFlexGrid::BackColor(std::uint32_t v) {
    back_color_ = v;
    PropertyChanged("BackColor");
    grid_step([&] { vb::UserControl::BackColor(v); });
    PELISK_REBUILD_METRICS_REFRESH;
}

void USFlexGrid::BackColorBackground(std::uint32_t v) {
    back_color_background_ = v;
    PropertyChanged("BackColorBackground");
    grid_step([&] { vb::UserControl::BackColor(v); });
    PELISK_REBUILD_METRICS_REFRESH;
}

void USFlexGrid::CacheIncrement(std::int32_t v) {
    cache_increment_ = v < 0 ? 10 : v;
    PropertyChanged("CacheIncrement");
}

void USFlexGrid::Caption(const std::string& v) {
    caption_ = v;
    PropertyChanged("Caption");
    PELISK_CAPTION_TAIL;
}

void USFlexGrid::CaptionHeight(std::int32_t v) {
    caption_height_ = std::max(v, text_height_of("ABCDWXYZ"));
    PropertyChanged("CaptionHeight");
    PELISK_CAPTION_TAIL;
}

void USFlexGrid::Theme(std::int32_t v) {
    theme_ = v;
    PropertyChanged("Theme");
    ApplyThemeColors();
}

void USFlexGrid::ApplyThemeColors() {
    ProgressBarColor1(0xFFFFFF);
    struct Palette {
        std::uint32_t even, focus, sel1, sel2, bar2, head, head_over, hg1, hg2, border;
    };
    static constexpr Palette palettes[] = {
        {0xFDF4E2, 0xE7A665, 0xFDF4E2, 0xFDF4E2, 0xC56A31, 0xB75F31, 0xB75F31, 0xFEF9F4, 0xFFEADA, 0xF2CEB3},
        {0xFDF4E2, 0xE7A665, 0xFDF4E2, 0xFDF4E2, 0x76AE83, 0x917069, 0x917069, 0xF8F4F1, 0xE7DCD6, 0xBEBEBE},
        {0xF9F9F9, 0xE7A665, 0xFDF4E2, 0xFDF4E2, 0xE7A665, 0x9C321F, 0x917069, 0xFDF7F2, 0xF9F3EF, 0xDBC9BA},
    };
    if (theme_ >= 0 && theme_ <= 2) {
        const Palette& p = palettes[theme_];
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
        CaptionGradientColor1(p.hg1);
        CaptionGradientColor2(p.hg2);
        BorderColor(p.border);
    }
    ProgressBarBorderColor(border_color_);
    rebuild_in_design();
}

#define PELISK_GRADIENT_LET(Name, field) \
    void USFlexGrid::Name(std::uint32_t v) { \
        field = static_cast<std::uint32_t>(TranslateGridColor(v)); \
        PropertyChanged(#Name); \
        PELISK_REBUILD_METRICS_REFRESH; \
    }
PELISK_GRADIENT_LET(CaptionGradientColor1, caption_gradient_color1_)
PELISK_GRADIENT_LET(CaptionGradientColor2, caption_gradient_color2_)
PELISK_GRADIENT_LET(HeaderGradientColor1, header_gradient_color1_)
PELISK_GRADIENT_LET(HeaderGradientColor2, header_gradient_color2_)
#undef PELISK_GRADIENT_LET

void USFlexGrid::ShowRowNumbers(bool v) {
    if (edit_pending_) return;
    show_row_numbers_ = v;
    PropertyChanged("ShowRowNumbers");
    repaint();
}

void USFlexGrid::ShowRowNumbersVary(bool v) {
    if (edit_pending_) return;
    show_row_numbers_vary_ = v;
    PropertyChanged("ShowRowNumbersVary");
    repaint();
}

void USFlexGrid::MinRowHeight(std::int32_t v) {
    min_row_height_ = std::max(v, text_height_of("A"));
    default_row_height_ = 0;
    PropertyChanged("MinRowHeight");
    grid_step([&] { RecalcMetrics(); });
    RefreshIfRedraw();
}

void USFlexGrid::MinVerticalOffset(std::int32_t v) {
    min_vertical_offset_ = v;
    default_row_height_ = 0;
    PropertyChanged("MinVerticalOffset");
    grid_step([&] { RecalcMetrics(); });
    RefreshIfRedraw();
}

void USFlexGrid::FreezeAtCol(std::int32_t v) {
    freeze_at_col_ = v;
    PropertyChanged("FreezeAtCol");
    grid_step([&] {
        if (ScrollBarPos(0) < v + 1) SetScrollBarPos(0, v + 1);
    });
}

void USFlexGrid::Enabled(bool v) {
    enabled_member_ = v;
    vb::UserControl::Enabled(v);
    PropertyChanged("Enabled");
}

void USFlexGrid::Font(com::Ref<com::Font> f) {
    if (!f) return;
    font_ = f;
    font_cache_.clear();
    default_format_ = no_format;
    grid_step([&] { vb::UserControl::Font(f); });
    PropertyChanged("Font");
    grid_step([&] { RecalcMetrics(); });
    grid_step([&] {
        if (txtEdit && txtEdit->Font()) txtEdit->Font()->Size(f->Size());
    });
    repaint();
}

void USFlexGrid::FontHeader(com::Ref<com::Font> f) {
    if (!f) return;
    font_header_ = f;
    PropertyChanged("FontHeader");
    rebuild_in_design();
    grid_step([&] { RecalcMetrics(); });
    RefreshIfRedraw();
}

void USFlexGrid::ImageList(com::Ref<com::Object> list) {
    grid_step([&] {
        image_list_ = std::move(list);
        if (image_list_) {
            if (vb::Form* form = Parent()) {
                const auto mode = static_cast<std::int16_t>(form->ScaleMode());
                image_scale_mode_ = mode == 0 ? 1 : mode;
            }
        }
    });
    RefreshIfRedraw();
}

vb::Variant USFlexGrid::ExpandRowImage() const {
    if (expand_row_image_ < 0) {
        vb::Variant images = com::call(*image_list_, "ListImages");
        return com::call(com::object_of(com::call(com::object_of(images), "Item", {vb::Variant(-expand_row_image_)})), "Key");
    }
    return vb::Variant(expand_row_image_);
}

void USFlexGrid::ExpandRowImage(const vb::Variant& v) {
    try {
        std::int16_t value;
        if (vb::IsNumeric(v)) {
            value = vb::CInt(v);
        } else {
            if (!image_list_) return;
            vb::Variant images = com::call(*image_list_, "ListImages");
            value = com::call(com::object_of(com::call(com::object_of(images), "Item", {v})), "Index").to_int16();
        }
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

std::int32_t USFlexGrid::TaskBar_SetProgressState(win::HWND hWnd, std::int32_t Flags) {
    require_live("TaskBar_SetProgressState");
    PELISK_TASKBAR(SetProgressState(hWnd, static_cast<ENUM_TASKBAR>(Flags)))
}
std::int32_t USFlexGrid::TaskBar_SetProgressValue(win::HWND hWnd, std::int32_t Percent) {
    require_live("TaskBar_SetProgressValue");
    PELISK_TASKBAR(SetProgressValue(hWnd, Percent, 100))
}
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
    require_live("TaskBar_SetThumbnailTooltip");
    PELISK_TASKBAR(SetThumbnailTooltip(hWnd, Tip))
}
std::int32_t USFlexGrid::TaskBar_ThumbBarAddButtons(win::HWND hWnd, std::int32_t Buttons, std::vector<win::HICON> icons) {
    require_live("TaskBar_ThumbBarAddButtons");
    PELISK_TASKBAR(ThumbBarAddButtons(hWnd, Buttons, icons))
}
#undef PELISK_TASKBAR

}  // namespace pelisk
