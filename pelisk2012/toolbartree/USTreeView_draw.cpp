// USTreeView: Redraw (row layout and painting), the frame, the icons and the image source.

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/toolbartree/USTreeView.h"
#include "pelisk2012/toolbartree/tree_drawing.h"
#include "platform/base/numeric.h"
#include "platform/com/dispatch.h"
#include "platform/gdi/text_flags.h"
#include "platform/gdi/user_drawing.h"

namespace pelisk {

namespace {

// The image list object's Draw is given its position in twips, 15 to a pixel: x = 18 becomes 270.
int twips(int pixels) { return pixels * 15; }

}  // namespace

win::HFONT USTreeView::style_font(const TreeNode& n) {
    // Each style takes one bit, so the 16 combinations index the cache directly: bold with
    // underline is 1 + 4 = 5. Redraw empties the cache before it lays out rows, so a changed
    // control font is picked up at the next drawing.
    std::size_t k = (n.Bold() ? 1u : 0u) | (n.Italic() ? 2u : 0u) | (n.Underline() ? 4u : 0u) | (n.Strikethrough() ? 8u : 0u);
    com::Ref<com::Font>& f = style_fonts_[k];
    if (!f) {
        // The clone matters: the style flags are set on the copy, and the control's font keeps its
        // own.
        com::Ref<com::Font> base = Font() ? Font() : com::Font::default_font();
        f = base->clone();
        f->Bold(n.Bold());
        f->Italic(n.Italic());
        f->Underline(n.Underline());
        f->Strikethrough(n.Strikethrough());
    }
    return f->handle();
}

vb::Variant USTreeView::Redraw() {
    require_live("Redraw");
    win::HDC dc = hDC();
    win::RECT c = client();
    max_right_ = 0;
    if (scroll_bar_) {
        step([&] { scroll_bar_->Enabled(0, Enabled()); });
        step([&] { scroll_bar_->Enabled(1, Enabled()); });
    }
    step([&] {
        if (background_ && background_->bitmap()) {
            // The tiler gets the picture again only when it is a different one or the tiler has no
            // device context for it, so an ordinary redraw reuses what is already prepared.
            if (tiler_->Picture() != background_ || !tiler_->PicturehDc()) tiler_->Picture(background_);
            tiler_->TileArea(dc, 0, 0, c.right, c.bottom);
        } else {
            win::FillRect(dc, &c, win::GetSysColorBrush(win::COLOR_WINDOW));
        }
    });
    // The node styles are drawn with fonts of their own made from the control's font, so
    // drawing never changes the font object the control shares with its host.
    for (auto& f : style_fonts_) f = nullptr;
    if (RowCount() >= 1) {
        step([&] {
            // A tree with rows has a selection after drawing: without one, row 1 is taken
            // directly, with no event raised. The key is copied as well because the rows below are
            // matched against it.
            if (!selected_) selected_ = row(1);
            selected_key_ = selected_->Key();
        });
        // Horizontal scrolling exists only in painting. ItemRect holds unscrolled x positions, and
        // xo is added to what is drawn, so code that compares a mouse position with ItemRect has
        // to allow for the scroll.
        const int xo = -bar_value(0);
        // The vertical bar counts rows from 0 and the rows count from 1, so a bar value of 3 makes
        // row 4 the first one drawn. Without bars the earlier first row stays.
        if (scroll_bar_) first_row_ = bar_value(1) + 1;
        if (first_row_ < 1) first_row_ = 1;
        win::HGDIOBJ old_font = win::SelectObject(dc, Font() ? Font()->handle() : win::HFONT{});
        win::SetBkMode(dc, win::TRANSPARENT);
        win::RECT qr{0, 0, 0, 0};
        // The height of one line in the control's font; it serves below to centre the caption in
        // its row.
        DrawTextAuto(dc, std::string_view("Q"), -1, qr, win::DT_CALCRECT);
        const int q = qr.bottom - qr.top;
        const bool enabled = Enabled();
        int y = 0;
        // Both start one before the first row, which means that no row has been drawn yet.
        last_drawn_row_ = last_whole_row_ = first_row_ - 1;
        for (std::int32_t i = first_row_; i <= RowCount(); ++i) {
            com::Ref<TreeNode> n = rows_[static_cast<std::size_t>(i)];
            step([&] {
                com::Ref<TreeNode> p = n->ParentPtr();
                n->NodeFont(Font());
                win::SelectObject(dc, style_font(*n));
                win::RECT m{0, 0, 0, 0};
                DrawTextAuto(dc, n->Caption(), -1, m, win::DT_CALCRECT);
                const int h = m.bottom - m.top, w = m.right - m.left;
                // A row is as tall as its caption plus 5, or as the icons if they are taller. With
                // a caption 13 high and no icons r is 18: the rectangle runs from y + 5 to y + 18,
                // and the next row begins 20 further down.
                int r = h + 5;
                if (icon_height_ > r) r = icon_height_;
                // A child starts 15 to the right of its parent, a top node at the icon width plus
                // 5. In both cases the right edge is left + 15 + text width, which fits the
                // caption drawn at left + 15. Only the parent's left edge is used, so a parent
                // scrolled off the top can serve with its rectangle from an earlier pass.
                if (p) n->ItemRect(p->ItemRect().left + 15, y + 5, w + p->ItemRect().left + 30, r + y);
                else n->ItemRect(icon_width_ + 5, y + 5, w + icon_width_ + 20, r + y);
                const win::RECT R = n->ItemRect();
                // Rows below the client area are laid out (the scroll range needs them) but
                // not painted: the surface would clip every pixel of them anyway.
                if (y < c.bottom) {
                    const bool selected = n->Key() == selected_key_;
                    if (selected) {
                        win::RECT s{R.left + 14 + xo, R.top - 2, R.right + 2 + xo, R.bottom + 2};
                        if (theme_ == 0 || theme_ == 1) {
                            win::SetTextColor(dc, 0);
                            win::DrawFocusRect(dc, &s);
                        } else if (theme_ == 2) {
                            FillSelectionGradient(dc, s, back_selected1_, back_selected2_, true);
                            // The outline takes a pen of its own: the control's ForeColor
                            // stays what the host set.
                            win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, ole_rgb(focus_rect_color_));
                            win::HGDIOBJ old_pen = win::SelectObject(dc, pen);
                            // The empty brush keeps Rectangle from painting over the gradient. Pen
                            // and brush are both put back before the pen is deleted, since a pen
                            // still selected into the device context must not be deleted.
                            win::HGDIOBJ old_brush = win::SelectObject(dc, win::GetStockObject(win::NULL_BRUSH));
                            win::Rectangle(dc, s.left, s.top, s.right, s.bottom);
                            win::SelectObject(dc, old_brush);
                            win::SelectObject(dc, old_pen);
                            win::DeleteObject(pen);
                        }
                    }
                    if (n->ChildCount() > 0) {
                        // The glyph is centred between the middle of the row and the middle of its
                        // rectangle, then moved up 7. With r = 18 and a rectangle 13 high that is
                        // (9 + 6) / 2 - 7 = 0, so it starts level with the rectangle.
                        win::RECT G{R.left - icon_width_ - 1 + xo, R.top + ((r / 2 + (R.bottom - R.top) / 2) / 2) - 7, 0, 0};
                        G.right = G.left + 16;
                        G.bottom = G.top + 16;
                        DrawTreeGlyph(vb::Control::hWnd(), dc, G, !n->Expanded());
                    }
                    DrawNodeIcon(dc, n->IconIndex(), R.left - icon_width_ + 13 + xo,
                                 R.top + (R.bottom - R.top - icon_height_) / 2, false, false);
                    // The spare height around one line of text. With icons 32 high and a line of
                    // 13, the rectangle is 27 high, d is 14 and the caption moves down 7.
                    const int d = static_cast<int>(vb::round_half_even((R.bottom - R.top) - q));
                    std::uint32_t colour;
                    if (selected) colour = fore_color_selected_;
                    else colour = static_cast<std::int32_t>(n->ForeColor()) > 0 ? n->ForeColor() : 0;
                    win::SelectObject(dc, style_font(*n));
                    DrawTreeNodeText(dc, n->Caption(), R.left + xo + 15, R.top + d / 2, R.right, R.bottom, enabled, colour,
                                     0, false);
                }
                if (y < c.bottom) last_drawn_row_ = i;
                // A row counts as whole only if the selection frame, which reaches 2 below the
                // rectangle, fits in the client area too.
                if (R.bottom + 2 <= c.bottom) last_whole_row_ = i;
                y += r + 2;
                if (R.right > max_right_) max_right_ = R.right;
                last_row_ = i;
            });
        }
        // The rows leave a style font selected. The next Redraw drops those fonts, so the device
        // context must not keep one.
        win::SelectObject(dc, old_font);
    }
    // The frame comes last so that neither the background nor a wide row can cover it.
    step([&] { DrawBorder(); });
    return {};
}

void USTreeView::DrawBorder() {
    win::HDC dc = hDC();
    win::RECT c = client();
    DrawBox(dc, Enabled() ? border_color_ : border_color_disabled_, 0, 0, c.right, c.bottom);
}

// ---- icons ------------------------------------------------------------------------------------

void USTreeView::DrawNodeIcon(win::HDC dc, std::int32_t index, int x, int y, bool selected, bool focused) {
    if (!Enabled()) {
        DrawDisabledNodeIcon(dc, index, x, y, icon_height_);
        return;
    }
    win::UINT style = win::ILD_TRANSPARENT;
    if (selected) style += 4;
    if (focused) style += 2;
    if (image_object_) {
        step([&] {
            com::Ref<com::Object> keep(image_object_);
            vb::Variant images = com::call(*image_object_, "ListImages");
            vb::Variant item = com::call(com::object_of(images), "Item", {vb::Variant(index + 1)});
            // The object's Draw numbers its styles differently from the image list API: selected
            // is 2 there, not 4. The other two sums, 1 for transparent and 3 with focus, pass
            // unchanged.
            std::int32_t s = (style & 4) ? 2 : static_cast<std::int32_t>(style);
            com::call(com::object_of(item), "Draw",
                      {vb::Variant(static_cast<std::int32_t>(dc.id)), vb::Variant(twips(x)), vb::Variant(twips(y)), vb::Variant(s)});
        });
        return;
    }
    if (image_list_) win::ImageList_Draw(image_list_, index, dc, x, y, style);
}

void USTreeView::DrawDisabledNodeIcon(win::HDC dc, std::int32_t index, int x, int y, int size) {
    win::HICON icon;
    com::Ref<com::Picture> picture;  // owns the icon it hands out
    if (image_object_) {
        step([&] {
            vb::Variant images = com::call(*image_object_, "ListImages");
            vb::Variant item = com::call(com::object_of(images), "Item", {vb::Variant(index + 1)});
            picture = vb::ref_cast<com::Picture>(com::call(com::object_of(item), "ExtractIcon").to_object());
            if (picture) icon = picture->icon();
        });
    } else if (image_list_) {
        icon = win::ImageList_GetIcon(image_list_, index, 0);
    }
    if (!icon) return;
    win::HBRUSH brush = win::GetSysColorBrush(win::COLOR_BTNSHADOW);
    win::DrawState(dc, brush, nullptr, static_cast<win::LPARAM>(icon.id), 0, x, y, size, size,
                   win::DST_ICON | win::DSS_MONO);
    // ImageList_GetIcon makes a new icon that the caller must destroy. An icon taken from the
    // picture belongs to the picture and must be left alone.
    if (!picture) win::DestroyIcon(icon);
}

void USTreeView::ImageList(vb::Variant& source) {
    // Everything from the old source is dropped first, so a source that is neither a usable object
    // nor a number leaves a tree without icons and with zero icon size.
    image_list_ = win::HIMAGELIST{};
    image_object_ = nullptr;
    icon_width_ = icon_height_ = 0;
    image_source_ = source;
    if (source.is_object() && !source.is_nothing()) {
        com::Object* obj = dynamic_cast<com::Object*>(source.to_object().get());
        bool ok = obj != nullptr;
        step([&] {
            if (!obj) return;
            vb::Variant images = com::call(*obj, "ListImages");
            vb::Variant first = com::call(com::object_of(images), "Item", {vb::Variant(1)});
            com::call(com::object_of(first), "Draw", {vb::Variant(0), vb::Variant(0), vb::Variant(0)});
        });
        ok = ok && step([&] {
            image_list_ = win::HIMAGELIST{static_cast<std::uint32_t>(com::call(*obj, "hImageList").to_int32())};
        });
        step([&] {
            // The object itself is used for drawing only if its handle was read, its class is
            // ImageList and the handle holds a different number of images from ListImages. When
            // the counts agree the handle is enough, and drawing goes straight through the API.
            const com::DispatchTable* t = obj ? obj->dispatch_table() : nullptr;
            if (!ok || !t || t->class_name() != "ImageList") return;
            vb::Variant images = com::call(*obj, "ListImages");
            std::int32_t count = com::call(com::object_of(images), "Count").to_int32();
            if (win::ImageList_GetImageCount(image_list_) != count) image_object_ = obj;
        });
    } else if (source.is_number()) {
        step([&] { image_list_ = win::HIMAGELIST{static_cast<std::uint32_t>(source.to_int32())}; });
    }
    if (image_list_) {
        if (image_object_) {
            step([&] { icon_width_ = com::call(*image_object_, "imageWidth").to_int32(); });
            step([&] { icon_height_ = com::call(*image_object_, "imageHeight").to_int32(); });
        } else {
            int cx = 0, cy = 0;
            if (win::ImageList_GetIconSize(image_list_, &cx, &cy)) icon_width_ = cx, icon_height_ = cy;
        }
        if (Align() == 3 || Align() == 4) {
            clear_client();
            RefreshData();
        }
    }
    Redraw();
}

}  // namespace pelisk
