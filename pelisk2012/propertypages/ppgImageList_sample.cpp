// The image-list page's sample area: the pending image, or the highlighted image of the list,
// shrunk to fit (never enlarged) and centred, over the page's background or a checker board.
// Every step goes on past a failure: a failed reload keeps the previous pixels, a failed
// render leaves the background.
#include <algorithm>
#include <cmath>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/imaging/load_save.h"
#include "pelisk2012/propertypages/ppgImageList.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/vb/combobox.h"
#include "platform/vb/intrinsics.h"

namespace pelisk {

// Limits the repaint to the sample area, leaving the rest of picBase alone. Both sample methods
// end with it, once their drawing into the device context is done.
void ppgImageList::invalidate_sample() {
    win::InvalidateRect(picBase().hWnd(), &SampleRect, win::TRUE);
}

void ppgImageList::DrawSampleBackground() {
    if (ShowCheckerBoard) {
        step([&] {
            // The board is built on first use and kept. It leaves a margin of 10 pixels on every
            // side, so an area 71 pixels wide gets a board of 51.
            if (!CheckerBoardDib) {
                CheckerBoardDib = vb::make_ref<c32bppDIB>();
                CheckerBoardDib->InitializeDIB(sample_w() - 20, sample_h() - 20);
                CheckerBoardDib->CreateCheckerBoard(7, 0xFFFFFF, 0xD2D2D2);
            }
        });
        step([&] {
            if (CheckerBoardDib) CheckerBoardDib->Render(picBase().hDC(), SampleRect.left + 10, SampleRect.top + 10);
        });
    } else {
        step([&] { picBase().Cls(); });
    }
}

void ppgImageList::DrawSample() {
    if (!PendingImage) return;
    step([&] {
        // The format is read from the combo text: for a text such as "48x32 {24", Val stops at the
        // first character that is no part of a number and gives 48, 32 and 24. A missing "x" or
        // "{" gives 0 for that part. With the combo disabled the image is drawn as it was last
        // loaded.
        vb::ComboBox& sizes = cboIconSize();
        if (!sizes.Enabled()) return;
        const std::string text = sizes.Text();
        const auto w = static_cast<std::int32_t>(vb::Val(text));
        const std::size_t x = text.find('x');
        const auto h = static_cast<std::int32_t>(x == std::string::npos ? 0 : vb::Val(text.substr(x + 1)));
        const std::size_t brace = text.find('{');
        const auto depth = static_cast<std::int32_t>(brace == std::string::npos ? 0 : vb::Val(text.substr(brace + 1, 3)));
        LoadPicture_FromOrignalFormat(*PendingImage, w, h, depth);
    });
    // ScaleImage fills in w and h, which the render below takes as the drawn size.
    std::int32_t w = 0, h = 0;
    step([&] { PendingImage->ScaleImage(sample_w() - 20, sample_h() - 20, w, h, ENUM_SCALE_OPTIONS::Scale_Down_As_Needed); });
    // The background comes before the image, which it would otherwise cover.
    DrawSampleBackground();
    step([&] {
        PendingImage->Render(picBase().hDC(), SampleRect.left + sample_w() / 2, SampleRect.top + sample_h() / 2, w, h, 0,
                             0, 0, 0, 100, true, true, nullptr, ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 0.0f,
                             true);
    });
    invalidate_sample();
}

void ppgImageList::DrawSelectedSample() {
    // A pending image takes precedence: the sample area then belongs to DrawSample.
    if (!CurrentList || PendingImage) return;
    std::int32_t w = CurrentList->Width(), h = CurrentList->Height();
    const int box_w = sample_w() - 20, box_h = sample_h() - 20;
    if (w > box_w || h > box_h) {
        const float rx = static_cast<float>(box_w) / static_cast<float>(w);
        const float ry = static_cast<float>(box_h) / static_cast<float>(h);
        // The smaller ratio keeps the proportions and makes both sides fit. For 256 x 128 in a box
        // of 51 x 53 it is 51/256, which gives 51 x 25.5, rounded to 51 x 26.
        const float f = std::min(rx, ry);
        w = static_cast<std::int32_t>(std::nearbyint(static_cast<float>(w) * f));
        h = static_cast<std::int32_t>(std::nearbyint(static_cast<float>(h) * f));
    }
    DrawSampleBackground();
    step([&] {
        // The point passed is the middle of the sample area, not its corner.
        CurrentList->Images()->Render(vb::Variant(SelectedIndex), picBase().hDC(), SampleRect.left + sample_w() / 2,
                                      SampleRect.top + sample_h() / 2, w, h, 0, 0, 0, 0, 100,
                                      ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 0.0f, true);
    });
    invalidate_sample();
}

}  // namespace pelisk
