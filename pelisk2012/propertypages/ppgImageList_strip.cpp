// The image-list page's thumbnail strip: nine 32 x 32 cells in picImages paged by picScroll,
// the focus rectangle of the highlighted image and the information line; selecting with the
// mouse and the keys, and reordering by dragging along the strip (with the auto-scroll timer
// at either end).
#include <cmath>
#include <cstdlib>

#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/propertypages/ppgImageList.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/user/user.h"
#include "platform/vb/combobox.h"
#include "platform/vb/hscrollbar.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/textbox.h"

namespace pelisk {

namespace {

int round_px(float v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// The scroll bar's value is the index, counted from 1, of the image in the leftmost cell.
std::int32_t ppgImageList::strip_position() const { return picScroll().Value(); }

win::RECT ppgImageList::image_rect(std::int32_t i) const {
    // At position 4 image 6 lies at 32 * 2 = 64 to 96. An image out of view gets a rectangle
    // beyond the strip's edges, where drawing has no visible effect.
    const int left = cell * (i - strip_position());
    return win::RECT{left, 0, left + cell, cell};
}

void ppgImageList::fill_strip(const win::RECT& r) {
    win::COLORREF colour = 0;
    // BackColor may be a system colour code, which CreateSolidBrush does not understand, so it is
    // translated to a plain colour first.
    win::OleTranslateColor(picImages().BackColor(), win::HPALETTE{}, &colour);
    win::HBRUSH brush = win::CreateSolidBrush(colour);
    win::FillRect(picImages().hDC(), &r, brush);
    win::DeleteObject(brush);
}

void ppgImageList::DrawThumbnails() {
    if (!CurrentList) return;
    try {
        vb::PictureBox& strip = picImages();
        auto images = CurrentList->Images();
        strip.Cls();
        // The range is P to P + 8: position 12 shows images 12 to 20.
        const std::int32_t P = strip_position();
        images->RenderRange(vb::Variant(P), vb::Variant(P + cells - 1), strip.hDC(), 0, 0, cell, cell);
        strip.Refresh();
        if (SelectedIndex == 0 && images->Count() >= 1) SelectedIndex = 1;
        // The rectangle goes on after the images, which would paint over it, and only if the
        // highlighted image is in view.
        if (P <= SelectedIndex && SelectedIndex < P + cells) DrawFocusCell(true);
        // FocusIndex 0 means that no rectangle is on the strip. Callers also set it to 0 to have
        // the sample and the information line brought up to date by the next redraw.
        if (FocusIndex == 0) {
            DrawSelectedSample();
            ShowImageInfo();
        }
        FocusIndex = SelectedIndex;
    } catch (const vb::Error& e) {
        report(e);
    }
}

// DrawFocusRect works by XOR, so a second call on the same cell removes the rectangle. Show
// therefore merely picks the cell: the new highlight, or the one in FocusIndex that still has the
// rectangle. Calls must stay paired, and the caller updates FocusIndex itself.
void ppgImageList::DrawFocusCell(bool Show) {
    if (!Show && FocusIndex == 0) return;
    const win::RECT r = image_rect(Show ? SelectedIndex : FocusIndex);
    vb::PictureBox& strip = picImages();
    win::HDC dc = strip.hDC();
    win::SetTextColor(dc, 0);
    win::DrawFocusRect(dc, &r);
    win::InvalidateRect(strip.hWnd(), &r, win::FALSE);
}

void ppgImageList::picScroll_Change() {
    if (!CurrentList) return;
    vb::HScrollBar& bar = picScroll();
    // Tag remembers the position last drawn, and the difference from the new value decides between
    // a block copy and a full redraw. From 4 to 5 is a copy; from 1 to 4 is a redraw.
    const auto O = static_cast<std::int32_t>(vb::Val(bar.Tag));
    const std::int32_t N = bar.Value();
    const std::int32_t D = N - O;
    if (D == -1 || D == 1) {
        vb::PictureBox& strip = picImages();
        auto images = CurrentList->Images();
        const int W = round_px(strip.ScaleWidth());
        win::HDC dc = strip.hDC();
        // Eight cells move by one block copy; only the cell that came into view is drawn.
        // The whole cell is cleared: what the copy left there must not show through a
        // smaller or partly transparent image.
        if (D == -1) {
            // Stepping back moves the cells to the right and frees cell 0 for image N.
            win::BitBlt(dc, cell, 0, W - cell, cell, dc, 0, 0, win::SRCCOPY);
            fill_strip(win::RECT{0, 0, cell, cell});
            images->RenderRange(vb::Variant(N), vb::Variant(N), dc, 0, 0, cell, cell);
        } else {
            // Stepping forward moves the cells to the left; the freed cell at the right edge takes
            // image N + 8.
            win::BitBlt(dc, 0, 0, W - cell, cell, dc, cell, 0, win::SRCCOPY);
            fill_strip(win::RECT{W - cell, 0, W, cell});
            images->RenderRange(vb::Variant(N + cells - 1), vb::Variant(N + cells - 1), dc, W - cell, 0, cell, cell);
        }
        const win::RECT all{0, 0, W, cell};
        win::InvalidateRect(strip.hWnd(), &all, win::FALSE);
        // A focus rectangle inside the old range moved with the pixels; one that was not
        // drawn (the highlight was out of view, or moved without a rectangle) is drawn now,
        // so that the strip shows what a full redraw shows.
        if (SelectedIndex == 0 && images->Count() >= 1) SelectedIndex = 1;
        // Going from 1 to 2 with image 10 highlighted, the old range 1 to 9 did not hold it, so
        // its rectangle is drawn in the last cell. With image 3 highlighted the rectangle came
        // along in the copy, and drawing it again would erase it.
        if (O > SelectedIndex || O + cells - 1 < SelectedIndex || FocusIndex == 0) DrawFocusCell(true);
        if (FocusIndex == 0) {
            DrawSelectedSample();
            ShowImageInfo();
        }
        FocusIndex = SelectedIndex;
    } else {
        DrawThumbnails();
    }
    // Stored after either kind of drawing, as the starting point of the next step.
    bar.Tag = std::to_string(N);
}

void ppgImageList::ShowImageInfo() {
    // While an image is pending, the boxes and the information line are left as they are.
    if (PendingImage) return;
    try {
        if (!CurrentList) {
            for (int i = 0; i < 2; ++i) txtKeyTag(i).Text("");
            return;
        }
        if (SelectedIndex == 0) return;
        auto images = CurrentList->Images();
        vb::Ref<cListImage> image = images->Item(vb::Variant(SelectedIndex));
        if (image) {
            txtKeyTag(0).Text(image->Key());
            txtKeyTag(1).Text(image->Tag());
        }
        const std::int32_t most = EditedControl->ImageLists()->MaxImages(CurrentList->Width(), CurrentList->Height());
        lblIndex().Caption("Image Index: " + std::to_string(SelectedIndex) + " of " + std::to_string(images->Count()) +
                           " {Maximum: ~" + std::to_string(most) + "}");
        // The size combo serves a pending image, and there is none here. DrawSample reads it only
        // while it is enabled.
        if (cboIconSize().Enabled()) {
            cboIconSize().Enabled(false);
            cboIconSize().Clear();
        }
    } catch (const vb::Error& e) {
        report(e);
    }
}

// ---- selection and reordering -----------------------------------------------------------------

void ppgImageList::picImages_MouseDown(std::int16_t Button, std::int16_t, float X, float) {
    // A key or tag still being edited is checked before the highlight moves, because the boxes are
    // about to be filled from another image. If the check brings up a message, the click is
    // dropped.
    if (KeyTagPending) {
        bool cancel = false;
        txtKeyTag_Validate(1, cancel);
        txtKeyTag_Validate(0, cancel);
        if (picMsgBox().Visible()) return;
    }
    if (Button != 1 || !CurrentList) return;
    // The old rectangle is removed by FocusIndex, which therefore has to keep its value until this
    // is done.
    DrawFocusCell(false);
    // At position 1 a click at 70 gives 70 / 32 = 2, plus 1, image 3. A click right of the last
    // image is brought back to the last one: at 250 the result is 8, which a list of 4 images
    // turns into 4.
    const std::int32_t i = round_px(X) / cell + strip_position();
    if (i != SelectedIndex) SelectedIndex = std::min(i, CurrentList->Images()->Count());
    FocusIndex = SelectedIndex;
    DrawFocusCell(true);
    DrawSelectedSample();
    ShowImageInfo();
}

// Inverting the same rectangle twice restores the pixels, so this both draws and removes the mark.
// DropMarkRect must not change in between; an empty rectangle inverts nothing.
void ppgImageList::invert_drop_mark() {
    vb::PictureBox& strip = picImages();
    win::InvertRect(strip.hDC(), &DropMarkRect);
    win::InvalidateRect(strip.hWnd(), &DropMarkRect, win::FALSE);
}

void ppgImageList::picImages_MouseMove(std::int16_t Button, std::int16_t, float X, float Y) {
    if (Button != 1 || !CurrentList) return;
    // DropIndex is 0 without a drag, -1 during a drag that has no slot, and the slot number
    // otherwise. The first move just records where the drag is measured from: starting at 80, a
    // move to 83 is still no drag, one to 84 is.
    if (DropIndex == 0) {
        if (DragStartX == 0) DragStartX = round_px(X);
        else if (std::abs(static_cast<float>(DragStartX) - X) > 3.0f) DropIndex = -1;
    }
    if (DropIndex == 0) return;
    vb::PictureBox& strip = picImages();
    const std::int32_t count = CurrentList->Images()->Count();
    // In a short list the cells behind the last image count as outside: five images end at 160.
    const float L = count > cells ? static_cast<float>(round_px(strip.ScaleWidth())) : static_cast<float>(cell * count);
    if (-1 < Y && Y < strip.ScaleHeight() && -1 < X && X < L) {
        const int c = round_px(X) / cell;
        // The half of the cell decides the gap: X = 150 lies in cell 4, right of 4 * 32 + 15 =
        // 143, and gives slot 6, the gap between the fifth and the sixth cell. Slot 1 is the
        // strip's left end, slot 10 its right end.
        const std::int32_t s = X <= static_cast<float>(cell * c + 15) ? c + 1 : c + 2;
        // Moves within one slot do nothing, so the mark is not inverted again and the running
        // timer keeps its rhythm.
        if (s != DropIndex) {
            if (count > cells) {
                const std::int32_t P = strip_position();
                tmrDragging().Enabled(false);
                // The timer is started at an end of the strip, and only if there are more images
                // to scroll to in that direction.
                if ((s == 1 && P >= 2) || (s == 10 && P < picScroll().Max())) tmrDragging().Enabled(true);
            }
            DropIndex = s;
            DrawDropMark();
        }
    } else {
        tmrDragging().Enabled(false);
        // Once the mark is off, its rectangle is emptied, so that further moves outside invert
        // nothing.
        invert_drop_mark();
        DropMarkRect.left = DropMarkRect.right = 0;
        DropIndex = -1;
    }
}

void ppgImageList::DrawDropMark() {
    if (!CurrentList) return;
    // The old mark goes before any scrolling, since the block copy in picScroll_Change would carry
    // its pixels along.
    invert_drop_mark();
    const std::int32_t s = DropIndex;
    const std::int32_t P = strip_position();
    vb::HScrollBar& bar = picScroll();
    if (s == 1) {
        // At an end slot each call scrolls one image, whether it comes from the mouse or the
        // timer. When there is nothing left to scroll, the timer is stopped.
        if (P > 1) bar.Value(P - 1);
        else tmrDragging().Enabled(false);
        DropMarkRect.left = 0, DropMarkRect.right = 8;
    } else if (s == 10) {
        if (CurrentList->Images()->Count() > cells && P < bar.Max()) bar.Value(P + 1);
        else tmrDragging().Enabled(false);
        DropMarkRect.right = round_px(picImages().ScaleWidth());
        DropMarkRect.left = DropMarkRect.right - 8;
    } else {
        // The mark is 16 pixels wide and centred on the border between two cells: slot 6 gives 152
        // to 168 around 160.
        DropMarkRect.left = cell * s - 40;
        DropMarkRect.right = cell * s - 24;
    }
    DropMarkRect.top = 0;
    DropMarkRect.bottom = cell;
    invert_drop_mark();
}

// DropIndex is unchanged between ticks, so every tick at an end slot repeats the scroll by one
// image.
void ppgImageList::tmrDragging_Timer() { DrawDropMark(); }

void ppgImageList::picImages_MouseUp(std::int16_t, std::int16_t, float X, float Y) {
    if (DropIndex == 0) return;
    // Without a slot there is no mark to remove and no timer to stop; resetting the two drag
    // fields is enough.
    if (DropIndex == -1) {
        DragStartX = 0;
        DropIndex = 0;
        return;
    }
    DragStartX = 0;
    tmrDragging().Enabled(false);
    invert_drop_mark();
    DropMarkRect.left = DropMarkRect.right = 0;
    vb::PictureBox& strip = picImages();
    if (CurrentList && -1 < X && X < strip.ScaleWidth() && -1 < Y && Y < strip.ScaleHeight()) {
        // The sum is the image left of the gap. Moving forward, the dragged image takes that
        // index, because the ones between close up; moving back, it goes one behind. At position 1
        // with image 3, slot 8 gives 7 and slot 2 gives 1, raised to 2. Slots 3 and 4 both give 3,
        // no move.
        std::int32_t t = strip_position() + DropIndex - 2;
        if (t < SelectedIndex) ++t;
        if (t != SelectedIndex) {
            vb::Ref<cListImage> image = CurrentList->Images()->Item(vb::Variant(SelectedIndex));
            if (image) image->Index(t);
            SelectedIndex = t;
            // The moved image keeps the highlight; its new position shows in the
            // information line.
            FocusIndex = 0;
            DrawThumbnails();
            mark_changed();
        }
    }
    // Cleared last, because the target index above is calculated from it.
    DropIndex = 0;
}

void ppgImageList::picImages_KeyDown(std::int16_t KeyCode, std::int16_t) {
    if (!CurrentList) return;
    const std::int32_t count = CurrentList->Images()->Count();
    vb::HScrollBar& bar = picScroll();
    const std::int32_t P = strip_position();
    // Before the strip scrolls to a new highlight, the old rectangle goes.
    auto drop_focus = [this] {
        // With FocusIndex at 0, the redraw that follows the scroll draws the rectangle anew and
        // refreshes the sample.
        DrawFocusCell(false);
        FocusIndex = 0;
    };
    auto bring_into_view = [&] {
        // Scrolls by a whole strip of nine, held within the bar's range: from position 1 to image
        // 10 the strip goes to 10, and from 10 back to image 9 it goes to 1.
        if (P > SelectedIndex) {
            drop_focus();
            bar.Value(std::max<std::int32_t>(P - cells, 1));
            ShowImageInfo();
        } else if (SelectedIndex > P + cells - 1) {
            drop_focus();
            bar.Value(std::min<std::int32_t>(P + cells, bar.Max()));
            ShowImageInfo();
        } else {
            // Without scrolling, the rectangle is taken off the old cell and put on the new one
            // before FocusIndex follows.
            DrawFocusCell(false);
            DrawFocusCell(true);
            FocusIndex = SelectedIndex;
            DrawSelectedSample();
            ShowImageInfo();
        }
    };
    switch (KeyCode) {
    // The page and arrow keys alike move the highlight by one image and stop at the ends of the
    // list.
    case win::VK_RIGHT:
    case win::VK_DOWN:
    case win::VK_NEXT:
        if (SelectedIndex < count) {
            ++SelectedIndex;
            bring_into_view();
        }
        break;
    case win::VK_LEFT:
    case win::VK_UP:
    case win::VK_PRIOR:
        if (SelectedIndex > 1) {
            --SelectedIndex;
            bring_into_view();
        }
        break;
    case win::VK_END:
        // The highlight is set before the bar moves, because the redraw uses it. With the strip
        // already at its last position, SelectedIndex stays as it is.
        if (P < bar.Max()) {
            drop_focus();
            SelectedIndex = count;
            bar.Value(bar.Max());
        } else {
            bring_into_view();
        }
        break;
    case win::VK_HOME:
        if (P > bar.Min()) {
            drop_focus();
            SelectedIndex = bar.Min();
            bar.Value(SelectedIndex);
        } else {
            bring_into_view();
        }
        break;
    default:
        break;
    }
}

void ppgImageList::picBase_MouseDown(std::int16_t, std::int16_t, float, float) {
    // A click on the page itself completes a pending key or tag edit, in the same order as a click
    // on the strip.
    if (!KeyTagPending) return;
    bool cancel = false;
    txtKeyTag_Validate(1, cancel);
    txtKeyTag_Validate(0, cancel);
}

void ppgImageList::lblTxtJump_Click(int Index) {
    if (Index != 0 && Index != 1) return;
    vb::TextBox& box = txtKeyTag(Index);
    if (!box.Enabled()) return;
    // The box may be unable to take the focus, which raises an error; the click then has no
    // effect.
    try {
        box.SetFocus();
    } catch (const vb::Error&) {
    }
}

}  // namespace pelisk
