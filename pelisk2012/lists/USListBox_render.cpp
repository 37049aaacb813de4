// USListBox: the rows, the drawing of one item, the whole list with its stripes, selection
// frame and border, and the scroll bar's two handlers.
#include <algorithm>

#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/imaging/image_lists.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/foundation/guarded.h"
#include "platform/base/vbstring.h"
#include "platform/com/dispatch.h"
#include "platform/gdi/text_flags.h"

namespace pelisk {

namespace {

// The fixed colour of the separator rule (0xBBGGRR).
constexpr std::uint32_t separator_colour = 0xF2CEB3;
constexpr com::DispId image_lists_dispid = 0x68030001;

// Widens each component of 0 to 255 to GDI's 16 bits by multiplying by 256, so 255 becomes 65280,
// which still fits COLOR16.
win::TRIVERTEX vertex(int x, int y, const std::uint16_t (&rgb)[3]) {
    win::TRIVERTEX v;
    v.x = x;
    v.y = y;
    v.Red = static_cast<win::COLOR16>(rgb[0] * 256);
    v.Green = static_cast<win::COLOR16>(rgb[1] * 256);
    v.Blue = static_cast<win::COLOR16>(rgb[2] * 256);
    v.Alpha = 0;
    return v;
}

void gradient(win::HDC dc, const win::RECT& r, const std::uint16_t (&c1)[3], const std::uint16_t (&c2)[3],
              ENUM_POSITION direction) {
    win::TRIVERTEX v[2] = {vertex(r.left, r.top, c1), vertex(r.right, r.bottom, c2)};
    win::GRADIENT_RECT g{0, 1};
    win::GradientFill(dc, v, 2, &g, 1,
                      direction == ENUM_POSITION::Vertical ? win::GRADIENT_FILL_RECT_V : win::GRADIENT_FILL_RECT_H);
}

}  // namespace

std::int32_t USListBox::bar_value() const { return Bar ? Bar->Value() : 0; }

std::int32_t USListBox::bar_width() const {
    if (!Bar) return 0;
    win::RECT b = Bar->bounds();
    return b.right - b.left;
}

win::HDC USListBox::surface_dc() {
    win::HDC dc = iScr ? iScr->hDC() : win::HDC{};
    if (!dc) return dc;
    // Item text is never underlined, whatever the font says.
    com::Ref<com::Font> f = iScr->Font() ? iScr->Font() : m_Font;
    if (f && f->Underline()) {
        // Cloned because the font is shared with the surface or m_Font. plain_font_ then keeps the
        // clone alive while its handle stays selected in the DC.
        f = f->clone();
        f->Underline(false);
        plain_font_ = f;
    }
    if (f) win::SelectObject(dc, f->handle());
    win::SetBkMode(dc, win::TRANSPARENT);
    return dc;
}

// The returned pointer belongs to bound_list_, so use it before the next call, which drops that
// reference and looks the key up again. Clearing it first means a lookup that finds nothing yields
// null, not the list found earlier.
cImageList* USListBox::bound_image_list() const {
    if (!m_ImageList) return nullptr;
    bound_list_ = nullptr;
    step([&] {
        com::Args none;
        vb::Variant lists = com::invoke(*m_ImageList, image_lists_dispid, com::InvokeKind::PropertyGet, none);
        auto collection = vb::ref_cast<cImageLists>(lists.to_object());
        if (collection) bound_list_ = collection->Item(m_ImageListKey);
    });
    return bound_list_.get();
}

// Rectangles belong to visible slots, not items: slot 0 is whatever row is at the top. c shifts
// the text past the image column, so a 16-wide list with ItemOffset 2 and ItemTextLeft 5 puts text
// at 2 + 5 + 17 = 24. m_TextRects must be at least as long as m_RowRects.
void USListBox::MeasureItems() {
    std::int32_t c = 0;
    if (cImageList* list = bound_image_list()) c = list->Width() + 1;
    const int h = m_RowHeight;
    for (std::size_t i = 0; i < m_RowRects.size(); ++i) {
        const int w = inner_width();
        const int top = static_cast<int>(i) * h;
        m_RowRects[i] = win::RECT{0, top, w, top + h};
        m_TextRects[i] = win::RECT{item_offset_ + item_text_left_ + c, top + item_offset_, w - item_offset_, top + h - item_offset_};
    }
}

void USListBox::paint_design_surface() {
    step([&] { iScr->Cls(); });
    step([&] {
        win::HDC dc = surface_dc();
        win::SetTextColor(dc, TranslateSysColor(fore_normal_));
        win::RECT r{2, 2, 32767, 32767};
        DrawTextAuto(dc, Ambient().DisplayName, -1, r, win::DT_SINGLELINE | win::DT_NOPREFIX);
    });
    step([&] { draw_border(); });
}

void USListBox::draw_border() {
    if (border_style_ != ENUM_BORDER_STYLE::Fixed_Single || !iScr) return;
    win::RECT r{};
    win::GetClientRect(iScr->hWnd(), &r);
    DrawRectangle(iScr->hDC(), 0, 0, r.right - 1, r.bottom - 1, border_color_);
}

void USListBox::iScr_Paint() {
    if (!m_UserMode) {
        paint_design_surface();
        return;
    }
    if (!m_Resizing) RedrawList();
}

void USListBox::repaint() { iScr_Paint(); }

// Order matters: measuring sets the rectangles the later steps read, stripes go under the items,
// and the selection frame and border come last so no row covers them. With the bar at 5 and eight
// rows it draws items 5 to 12; an empty list gets just its border.
void USListBox::RedrawList() {
    if (!iScr) return;
    if (!m_UserMode) {
        paint_design_surface();
        return;
    }
    step([&] { iScr->Cls(); });
    if (store_.count() >= 1) {
        step([&] { MeasureItems(); });
        step([&] { PaintListGradient(); });
        const std::int32_t first = bar_value();
        for (std::int32_t i = first; i <= first + visible_rows_ - 1; ++i) step([&] { DrawItem(i); });
        step([&] { DrawSelectionFrame(list_index_); });
    }
    step([&] { draw_border(); });
}

void USListBox::PaintListGradient() {
    if (!list_gradient_) return;
    win::HDC dc = surface_dc();
    // Steps over slots, so the stripes stay in place while items scroll, and slots below the last
    // item are striped too.
    for (std::size_t i = 0; i < m_RowRects.size(); i += 2) gradient(dc, m_RowRects[i], g1_rgb_, g2_rgb_, gradient_mode_);
}

void USListBox::DrawItem(std::int32_t Index) {
    const std::int32_t first = bar_value();
    if (Index < first || Index > first + visible_rows_ - 1 || Index >= store_.count() || Index < 0) return;
    const std::size_t row = static_cast<std::size_t>(Index - first);
    if (row >= m_RowRects.size()) return;
    win::HDC dc = surface_dc();
    if (!dc) return;
    const ListBoxItem& item = store_.record(Index);
    const win::RECT r = m_RowRects[row];
    const bool selected = store_.selected(Index);
    const bool drawn_selected = selected && item.ItemEnabled;

    if (Index > 0 && item.ItemSeparatorLine) {
        const bool above_selected = store_.selected(Index - 1);
        // The line sits between two rows, so a selected row on either side suppresses it; a
        // disabled item above brings it back regardless. Index - 1 may be an item scrolled out of
        // view, hence the read from the store by item index.
        if ((!above_selected && !selected) || !store_.record(Index - 1).ItemEnabled) {
            win::RECT s{};
            win::GetClientRect(iScr->hWnd(), &s);
            step([&] { DrawRectangle(dc, 5, r.top, s.right, 0, separator_colour); });
        }
    }
    if (drawn_selected) step([&] { FillSelectionGradient(dc, r); });

    if (cImageList* list = bound_image_list()) {
        const bool current = Index == list_index_;
        std::int32_t icon = -1;
        // An enabled, unwrapped current item without a selected icon falls back to its normal one:
        // ItemIcon 2 and ItemIconSelected -1 draw 2. Disabled or word-wrapped, the same item draws
        // no icon while current.
        if (item.ItemEnabled && !word_wrap_) {
            if (current) icon = item.ItemIconSelected >= 0 ? item.ItemIconSelected : item.ItemIcon;
            else icon = item.ItemIcon;
        } else {
            icon = current ? item.ItemIconSelected : item.ItemIcon;
        }
        if (icon >= 0) {
            step([&] {
                list->Images()->Render(vb::Variant(icon), dc, r.left + item_offset_ + 3, r.top + item_offset_ + 2);
            });
        }
    }

    const std::uint32_t colour = drawn_selected ? fore_selected_ : item.ItemForeColor;
    win::RECT t = m_TextRects[row];
    t.left += 1;
    t.right -= bar_shows() ? bar_width() + 2 : 2;
    // alignment_ goes in unchanged, so its enumerators have to equal the DT_LEFT, DT_CENTER and
    // DT_RIGHT bits. DT_VCENTER works only with DT_SINGLELINE, which is why wrapped text starts at
    // the top.
    win::UINT flags = static_cast<win::UINT>(alignment_);
    flags |= word_wrap_ ? (win::DT_WORDBREAK | win::DT_WORD_ELLIPSIS)
                        : (win::DT_SINGLELINE | win::DT_VCENTER | win::DT_WORD_ELLIPSIS);
    const std::string text = item_text(item.Item);
    const int length = static_cast<int>(vb::Len(text));
    if (item.ItemTextShadow) {
        win::RECT shadow = t;
        win::SetTextColor(dc, TranslateSysColor(shadow_color_));
        DrawTextAuto(dc, text, length, shadow, flags);
    }
    win::SetTextColor(dc, TranslateSysColor(colour));
    DrawTextAuto(dc, text, length, t, flags);
}

// Uses the same insets as DrawSelectionFrame(), so fill and frame line up; change them together. A
// row of 0, 42, 200, 63 without a bar fills 2, 44, 198, 62.
void USListBox::FillSelectionGradient(win::HDC dc, const win::RECT& r) {
    win::RECT f = r;
    f.top += 2;
    f.bottom -= 1;
    f.left += 2;
    f.right -= bar_shows() ? bar_width() + 1 : 2;
    GradientFillRect(dc, f, sel_color1_, sel_color2_, ENUM_POSITION::Vertical);
}

void USListBox::DrawSelectionFrame(std::int32_t Index) {
    if (!focus_ && m_HasFocus) return;
    const std::int32_t first = bar_value();
    if (Index < first || Index > first + visible_rows_ - 1 || Index < 0) return;
    const std::size_t row = static_cast<std::size_t>(Index - first);
    if (row >= m_RowRects.size()) return;
    win::HDC dc = surface_dc();
    if (!dc) return;
    win::RECT r = m_RowRects[row];
    r.left += 2;
    r.right -= bar_shows() ? bar_width() + 1 : 2;
    const int corner = theme_ == ENUM_THEME::Windows_8 ? 0 : 2;
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, TranslateSysColor(sel_border_color_));
    win::HGDIOBJ old_pen = win::SelectObject(dc, pen);
    // RoundRect fills its inside with the current brush and would cover the item already drawn;
    // with the null brush it draws just the outline.
    win::HGDIOBJ old_brush = win::SelectObject(dc, win::GetStockObject(win::NULL_BRUSH));
    win::RoundRect(dc, r.left, r.top + 2, r.right, r.bottom - 1, corner, corner);
    // Both old objects go back first, since GDI cannot delete a pen that is still selected into a
    // DC.
    win::SelectObject(dc, old_brush);
    win::SelectObject(dc, old_pen);
    win::DeleteObject(pen);
}

void USListBox::GradientFillRect(win::HDC dc, const win::RECT& r, std::uint32_t c1, std::uint32_t c2,
                                 ENUM_POSITION direction) {
    std::uint16_t a[3], b[3];
    ColorToComponents(TranslateSysColor(c1), a);
    ColorToComponents(TranslateSysColor(c2), b);
    gradient(dc, r, a, b, direction);
}

// w and h are distances to the opposite edge, so a w of 10 touches 11 pixels, and an h of 0 folds
// the shape into one horizontal line. LineTo leaves out its end point, which is drawn as the start
// of another segment.
void USListBox::DrawRectangle(win::HDC dc, int x, int y, int w, int h, std::uint32_t colour) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, TranslateSysColor(colour));
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, x, y, nullptr);
    win::LineTo(dc, x + w, y);
    win::LineTo(dc, x + w, y + h);
    win::LineTo(dc, x, y + h);
    win::LineTo(dc, x, y);
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

void USListBox::Bar_Change() {
    const std::int32_t v = bar_value();
    // A repeat of the known position raises nothing, which keeps a Change that follows a Scroll of
    // the same value silent.
    if (m_FirstVisible == v) return;
    m_FirstVisible = v;
    m_SelectY = -1;
    if (txtEdit && txtEdit->Visible()) step([&] { close_editor(false); });
    if (list_index_ == m_PrevIndex) step([&] { RedrawList(); });
    Scroll.raise();
    TopIndexChange.raise();
}

// With an unchanged value Bar_Change() returns early and this Scroll is the single event.
void USListBox::Bar_Scroll() {
    Bar_Change();
    Scroll.raise();
}

}  // namespace pelisk
