/*
 * Gives property pages with a picture their form text, their ways of picking a picture, and the
 * geometry that places the preview. The functions keep no state of their own: those that need a
 * control look it up by name on the page they are given, so the page's form must already hold
 * Shape1 and USAlphaImage1. A load comes first, with preview_icon_size giving the wanted size, and
 * FitPreview follows, because it asks the preview for the measurements of the image it holds.
 */
#include "pelisk2012/propertypages/picture_sources.h"

#include <cmath>
#include <cstring>

#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/base/error.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/clipboard.h"
#include "platform/vb/lightweight_controls.h"

namespace pelisk {

// The starting size of USAlphaImage1 counts for more than looks, since preview_icon_size reads it
// as the wanted icon size: 1095 twips are 73 pixels at 96 dpi.
const char* const picture_area_layout = R"(    Begin Shape Shape1
        Left = 0
        Top = 0
        Width = 2880
        Height = 2880
        BorderStyle = 3
    End
    Begin USAlphaImage USAlphaImage1
        Left = 880
        Top = 880
        Width = 1095
        Height = 1095
    End
)";

// The block starts with its own indent and ends with a line break, so blocks can be joined
// directly. The name and caption go in as they stand, and a quote inside the caption would end the
// quoted value early.
std::string source_button_layout(const char* name, const char* caption, int top, int tab_index, bool bold) {
    return std::string("    Begin CommandButton ") + name + "\n        Caption = \"" + caption +
           "\"\n        Left = 3000\n        Top = " + std::to_string(top) +
           "\n        Width = 1605\n        Height = 480\n        TabIndex = " + std::to_string(tab_index) +
           "\n        Font = Font(Name=\"Verdana\", Size=8.25" + (bold ? ", Bold=True" : "") + ")\n    End\n";
}

// The cast to a reference throws std::bad_cast when the name belongs to another kind of control,
// so a returned reference is never null.
USAlphaImage& page_preview(vb::PropertyPage& page) {
    return dynamic_cast<USAlphaImage&>(page.controls().Item("USAlphaImage1"));
}

std::string ShowOpenImageDialog(vb::PropertyPage& page) {
    USAlphaImage& preview = page_preview(page);
    std::string filter = "Image Files|*gif;*.bmp;*.jpg;*.jpeg;*.ico;*.cur;*.wmf;*.emf;*.png;*.tga";
    // This has to come before the next pair is added, because it extends the pattern list of the
    // first pair, which is still the end of the text.
    if (preview.GDIplusEnabled()) filter += ";*.tiff";
    filter += "|Bitmaps|*.bmp|GIFs|*.gif|Icons and Cursors|*.ico;*.cur|JPGs|*.jpg;*.jpeg|Meta Files|*.wmf;*.emf|PNGs|*.png|TGA|*.tga";
    if (preview.GDIplusEnabled()) filter += "|Tiff|*.tiff";
    filter += "|All Files|*.*";
    win::OPENFILENAME ofn;
    ofn.hwndOwner = page.hWnd();
    ofn.lpstrFilter = filter;
    ofn.lpstrTitle = "Select Image";
    ofn.Flags = 0x02A81000u;
    if (!win::GetOpenFileName(&ofn)) return {};
    // Keeps the text before the first NUL; without a NUL, find gives npos and substr keeps the
    // whole text.
    return ofn.lpstrFile.substr(0, ofn.lpstrFile.find('\0'));
}

bool clipboard_has_picture() {
    for (win::UINT f : {win::CF_BITMAP, win::CF_DIB, win::CF_ENHMETAFILE, win::CF_METAFILEPICT})
        if (win::IsClipboardFormatAvailable(f)) return true;
    return false;
}

int GetClipboardFileNames(std::vector<std::string>& names) {
    // The image object reads the clipboard's file list as the pages need it.
    names.clear();
    // The count returned here is what callers test before they touch names[0].
    return GetPastedFileNames(names);
}

void RestoreDroppedFileNames(win::DataObject& data) {
    // The platform's drop data keeps the full names as the desktop gave them, wide or not,
    // so the list needs no rebuilding here.
    (void)data;
}

void preview_icon_size(vb::PropertyPage& page, std::int32_t& cx, std::int32_t& cy) {
    USAlphaImage& preview = page_preview(page);
    // The cast drops a fraction, while FitPreview rounds to the nearest pixel.
    cx = static_cast<std::int32_t>(page.ScaleX(preview.Width(), page.ScaleMode(), vb::ScaleMode::Pixels));
    cy = static_cast<std::int32_t>(page.ScaleY(preview.Height(), page.ScaleMode(), vb::ScaleMode::Pixels));
}

// The fit is worked out in pixels and turned back into the page's units for the move. With a 2880
// twip frame at 96 dpi the room is 192 - 2 = 190 pixels; an image scaled to 100 pixels is 1500
// twips wide and lands (2880 - 1500) / 2 = 690 twips from the frame's left edge.
void FitPreview(vb::PropertyPage& page) {
    USAlphaImage& preview = page_preview(page);
    vb::Control& frame = page.controls().Item("Shape1");
    const vb::ScaleMode m = page.ScaleMode();
    const auto w0 = static_cast<std::int32_t>(std::nearbyint(page.ScaleX(frame.Width(), m, vb::ScaleMode::Pixels) - 2));
    const auto h0 = static_cast<std::int32_t>(std::nearbyint(page.ScaleY(frame.Height(), m, vb::ScaleMode::Pixels) - 2));
    std::int32_t iw = 0, ih = 0;
    preview.GetImageScales(iw, ih, 2, w0, h0, false);
    const float w = std::nearbyint(page.ScaleX(static_cast<float>(iw), vb::ScaleMode::Pixels, m));
    const float h = std::nearbyint(page.ScaleY(static_cast<float>(ih), vb::ScaleMode::Pixels, m));
    // The halving is done on integers, so an odd remainder of 1381 also gives 690.
    const auto dx = static_cast<std::int32_t>(std::nearbyint(frame.Width() - w)) / 2;
    const auto dy = static_cast<std::int32_t>(std::nearbyint(frame.Height() - h)) / 2;
    preview.Move(frame.Left() + static_cast<float>(dx), frame.Top() + static_cast<float>(dy), w, h);
}

}  // namespace pelisk
