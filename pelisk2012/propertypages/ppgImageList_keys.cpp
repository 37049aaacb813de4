// The image-list page's key and tag boxes, the icon-entry list of a pending icon or cursor,
// and the mask colour of a pending image.
#include <algorithm>

#include "pelisk2012/imaging/load_save.h"
#include "pelisk2012/propertypages/ppgImageList.h"
#include "pelisk2012/propertypages/ppgImageList_colour.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/user/menu.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/textbox.h"

namespace pelisk {

namespace {

// A vb::Error from SetFocus is dropped, so a box that cannot take the focus does not stop the
// caller from showing its message.
void focus(vb::Control& c) {
    try {
        c.SetFocus();
    } catch (const vb::Error&) {
    }
}

// Pads with zeros on the left: 16 becomes "016". Longer numbers such as 1024 and negative ones
// come back as they are.
std::string three_digits(std::int32_t v) {
    std::string s = std::to_string(v);
    if (s.size() < 3 && v >= 0) s.insert(0, 3 - s.size(), '0');
    return s;
}

// A type without a case gives an empty name, so the line built in FillIconSizes then ends after
// its colon.
std::string format_name(ENUM_IMAGE_FORMAT type) {
    switch (static_cast<int>(type)) {
    case 1: return "Bmp JPG";
    case 2:
    case 4: return "WMF";
    case 3: return "Windows Icon";
    case 5: return "Windows Cursor";
    case 6:
    case 7: return "Alpha Bmp";
    case 8: return "WinXP+ Icon";
    case 9: return "GIF";
    case 10:
    case 11: return "PNG";
    case 12: return "WinXP+ Cursor";
    default: return "";
    }
}

// A control's colour may be a system colour index instead of an RGB value. Translating it first
// gives MakeTransparent and the colour dialog a real RGB colour.
std::int32_t rgb_of(std::uint32_t colour) {
    win::COLORREF c = 0;
    win::OleTranslateColor(colour, win::HPALETTE{}, &c);
    return static_cast<std::int32_t>(c);
}

}  // namespace

// ---- keys and tags ------------------------------------------------------------------------------

void ppgImageList::txtKeyTag_GotFocus(int Index) {
    vb::TextBox& box = txtKeyTag(Index);
    box.SelStart(0);
    box.SelLength(static_cast<std::int32_t>(vb::Len(box.Text())));
    // Marks a list image's box as being edited until txtKeyTag_Validate clears the mark. Texts of
    // a pending image are not marked.
    if (!PendingImage) KeyTagPending = true;
}

// Stores the text of the box being left: Index 1 is the tag, otherwise the key. With no pending
// image it goes to the selected list image; otherwise to the pending file's slot in
// PendingKeyTags, if several files were chosen. Keys must be unique without regard to case, tags
// need not be.
void ppgImageList::txtKeyTag_Validate(int Index, bool& Cancel) {
    (void)Cancel;  // the focus always moves on
    // This return comes before KeyTagPending is cleared, so an edit met while a message is showing
    // still counts as pending.
    if (picMsgBox().Visible()) return;
    KeyTagPending = false;
    vb::TextBox& box = txtKeyTag(Index);
    const std::string text = box.Text();
    if (!PendingImage) {
        // Image positions start at 1 and 0 means no selection. There is nothing to hold the text
        // then, so the box is emptied.
        if (!CurrentList || SelectedIndex == 0) {
            box.Text("");
            return;
        }
        auto images = CurrentList->Images();
        vb::Ref<cListImage> image = images->Item(vb::Variant(SelectedIndex));
        if (!image) return;
        if (Index == 1) {
            if (text != image->Tag()) {
                image->Tag(text);
                Changed(true);
            }
        } else {
            if (text.empty() && image->Key().empty()) return;
            // Gives the position of the image holding the key, or 0 when it is free. A holder
            // other than the selected image means a clash, and the image keeps its old key.
            const std::int32_t holder = images->IsKeyAssigned(text);
            if (holder != 0 && holder != SelectedIndex) {
                focus(box);
                ShowMessage("The key for Image #" + std::to_string(SelectedIndex) +
                                " must unique among other images in this image list.",
                            3, btn_ok, btn_none, btn_none);
            } else if (holder == SelectedIndex) {
                // The lookup ignores case, so an image finds itself when "k2" is retyped as "K2".
                // This exact comparison stores the new spelling but does not mark an unchanged key
                // as a change.
                if (text != image->Key()) {
                    image->Key(text);
                    Changed(true);
                }
            } else {
                image->Key(text);
                Changed(true);
                KeyTagPending = false;
            }
        }
        ListChanged = Changed();
        return;
    }
    // PendingIndex counts from 1 when several files were chosen, so file 2 uses slot 1. Outside
    // that range stored stays null, and each later use through it is guarded.
    const bool several = PendingIndex >= 1 && PendingIndex <= static_cast<std::int32_t>(PendingKeyTags.size());
    std::pair<std::string, std::string>* stored =
        several ? &PendingKeyTags[static_cast<std::size_t>(PendingIndex - 1)] : nullptr;
    if (Index == 1) {
        if (stored) stored->second = text;
        return;
    }
    if (text.empty()) {
        if (stored) stored->first.clear();
        return;
    }
    // The other chosen files are checked first, skipping this file's own slot. After a clash the
    // box is empty, so the assignment below the loop stores an empty key.
    if (several) {
        for (std::size_t i = 0; i < PendingKeyTags.size(); ++i) {
            if (static_cast<std::int32_t>(i) == PendingIndex - 1) continue;
            if (vb::LCase(PendingKeyTags[i].first) == vb::LCase(text)) {
                ShowMessage("Key duplicates a key in one of the other multiple images you chose", 3, btn_ok, btn_none,
                            btn_none);
                box.Text("");
                break;
            }
        }
        stored->first = box.Text();
    }
    // The text is read from the box again because the loop above may have emptied it. A clash with
    // the list clears both box and slot, so the refused key is not kept for later.
    if (!box.Text().empty() && CurrentList && CurrentList->Images()->IsKeyAssigned(box.Text()) != 0) {
        ShowMessage("Key duplicates another image key within the image list.", 3, btn_ok, btn_none, btn_none);
        box.Text("");
        if (stored) stored->first.clear();
    }
}

// ---- icon entries ---------------------------------------------------------------------------------

void ppgImageList::FillIconSizes() {
    // Fills the list with the entries of a single pending icon or cursor, smallest first, or with
    // one line describing any other image. It ends by selecting the last entry.
    vb::ComboBox& list = cboIconSize();
    list.Clear();
    if (!PendingImage) return;
    std::vector<std::int32_t> sizes;
    if (PendingIndex == 0) SourceIconSizes(*PendingImage, sizes);
    // SourceIconSizes delivers four numbers for each entry: width, height, depth and colours.
    const std::size_t entries = sizes.size() / 4;
    if (entries > 0) {
        for (std::size_t e = 0; e < entries; ++e) {
            const std::int32_t w = sizes[4 * e], h = sizes[4 * e + 1], depth = sizes[4 * e + 2], colours = sizes[4 * e + 3];
            std::string text = three_digits(w) + "x" + three_digits(h) + " {" + std::to_string(depth) + "bpp, ";
            if (colours == -1) text += "Alpha}";
            else if (colours == -16777216) text += "TrueColor}";
            else if (colours == 16776960) text += "HighColor}";
            else text += std::to_string(colours) + " colors}";
            // The sort key is area plus depth: 16x16 at 4 bits gives 256 + 4 = 260, and 32x32 at
            // 32 bits gives 1024 + 32 = 1056. Each entry goes before the first larger key, so
            // equal keys keep their source order.
            const std::int32_t key = w * h + depth;
            int at = list.ListCount();
            for (int i = 0; i < list.ListCount(); ++i) {
                if (list.ItemData(i) > key) {
                    at = i;
                    break;
                }
            }
            list.AddItem(text, at);
            list.ItemData(at, key);
        }
    } else {
        list.AddItem(std::to_string(PendingImage->Width()) + "x" + std::to_string(PendingImage->Height()) + ": " +
                     format_name(PendingImage->ImageType()));
        list.Enabled(false);
    }
    // One entry leaves nothing to choose, so the list is enabled from two upwards.
    list.Enabled(list.ListCount() > 1);
    // The last entry has the largest key. Setting ListIndex raises the Click event, as in VB, so
    // this goes on into cboIconSize_Click.
    if (list.ListCount() > 0) list.ListIndex(list.ListCount() - 1);
}

void ppgImageList::cboIconSize_Click() {
    if (!cboIconSize().Tag.empty() || PendingIndex != 0 || !PendingImage) return;
    vb::CheckBox& box = chkUseMask();
    // An image that already has transparency cannot take a mask colour: the box is disabled, which
    // lblMaskColor_Click tests, and the swatch turns button grey. Otherwise the top left pixel is
    // offered as the mask colour.
    if (PendingImage->Alpha() != ENUM_ALPHA_TYPE::Alpha_None) {
        box.Enabled(false);
        lblMaskColor().BackColor(win::GetSysColor(win::COLOR_BTNFACE));
    } else {
        box.Enabled(true);
        std::int32_t alpha = 0;
        const std::int32_t colour = PendingImage->GetPixel(0, 0, alpha);
        if (colour != -1) lblMaskColor().BackColor(static_cast<std::uint32_t>(colour));
    }
    set_check_quietly(box, 0);
    DrawSample();
}

// ---- the mask colour -------------------------------------------------------------------------------

void ppgImageList::chkUseMask_Click() {
    vb::CheckBox& box = chkUseMask();
    // A non-empty Tag asks for one click to be ignored. Clearing it here lets the next click work
    // again.
    if (!box.Tag.empty()) {
        box.Tag.clear();
        return;
    }
    // With nothing pending there is no image to mask: the box only keeps its state.
    if (!PendingImage) return;
    vb::Label& swatch = lblMaskColor();
    const bool several = PendingIndex >= 1 && PendingIndex <= static_cast<std::int32_t>(PendingMaskColors.size());
    if (box.Value() == 1) {
        const std::int32_t colour = rgb_of(swatch.BackColor());
        // ForeColor records the colour being masked, because BackColor moves on when another
        // colour is picked.
        swatch.ForeColor(static_cast<std::uint32_t>(colour));
        PendingImage->MakeTransparent(colour, false);
        if (several) PendingMaskColors[static_cast<std::size_t>(PendingIndex - 1)] = colour;
    } else {
        // With true as its second argument MakeTransparent undoes the mask. It needs the colour
        // that was applied, not the one the swatch may show by now. In PendingMaskColors, -1
        // stands for a file without a mask.
        PendingImage->MakeTransparent(applied_mask_color(), true);
        if (several) PendingMaskColors[static_cast<std::size_t>(PendingIndex - 1)] = -1;
    }
    DrawSample();
}

// Shows a menu of colour sources at the cursor. A picked colour goes into the swatch first, then
// chkUseMask_Click applies it. If a mask is already on, it is lifted before the new one is
// applied, so that two masks never add up.
void ppgImageList::lblMaskColor_Click() {
    try {
        vb::CheckBox& box = chkUseMask();
        if (!box.Enabled()) {
            ShowMessage("Only available for non-transparent images.\r\nOption applies to only images that have not yet "
                        "been added to the image list.",
                        3, btn_ok, btn_none, btn_none);
            return;
        }
        if (!PendingImage) return;
        const bool checked = box.Value() == 1;
        win::HMENU menu = win::CreatePopupMenu();
        win::AppendMenu(menu, win::MF_STRING, 100, "Use Top Left Corner Pixel");
        win::AppendMenu(menu, win::MF_STRING, 200, "Use Top Right Corner Pixel");
        win::AppendMenu(menu, win::MF_STRING, 300, "Use Bottom Left Corner Pixel");
        win::AppendMenu(menu, win::MF_STRING, 400, "Use Bottom Right Corner Pixel");
        win::AppendMenu(menu, win::MF_SEPARATOR, 111, nullptr);
        if (checked) {
            win::AppendMenu(menu, win::MF_STRING, 500, "Remove Mask");
            win::AppendMenu(menu, win::MF_SEPARATOR, 112, nullptr);
        }
        win::AppendMenu(menu, win::MF_STRING, 1000, "Show Color Dialog");
        win::POINT pt{};
        win::GetCursorPos(&pt);
        // TPM_RETURNCMD makes the call return the chosen id instead of posting a command. A
        // dismissed menu gives 0, which falls to the default case.
        const int id = static_cast<int>(
            win::TrackPopupMenu(menu, win::TPM_RETURNCMD | win::TPM_NOANIMATION, pt.x, pt.y, 0, hWnd(), nullptr));
        // Destroyed before the switch, since several of its cases return early.
        win::DestroyMenu(menu);
        std::int32_t colour = -1;
        vb::Label& swatch = lblMaskColor();
        switch (id) {
        case 100:
        case 200:
        case 300:
        case 400: {
            const std::int32_t x = (id == 200 || id == 400) ? PendingImage->Width() - 1 : 0;
            const std::int32_t y = (id == 300 || id == 400) ? PendingImage->Height() - 1 : 0;
            // The mask must come off before the pixel is read, or a masked corner would not give
            // its original colour.
            if (checked) PendingImage->MakeTransparent(applied_mask_color(), true);
            std::int32_t alpha = 0;
            colour = PendingImage->GetPixel(x, y, alpha);
            break;
        }
        case 500:
            // Changing the value raises Click, and chkUseMask_Click then removes the mask.
            box.Value(0);
            return;
        case 1000: {
            const std::int32_t chosen = ShowMaskColourDialog(hWnd(), rgb_of(swatch.BackColor()));
            // A cancelled dialog leaves here, before the current mask is touched.
            if (chosen == -1) return;
            if (checked) PendingImage->MakeTransparent(applied_mask_color(), true);
            colour = chosen;
            break;
        }
        default:
            return;
        }
        if (colour == -1) return;
        swatch.BackColor(static_cast<std::uint32_t>(colour));
        // A box already checked raises no Click when set to 1 again, so the handler is called
        // directly. Otherwise setting the value both checks the box and runs it.
        if (checked) chkUseMask_Click();
        else box.Value(1);
    } catch (const vb::Error& e) {
        report(e);
    }
}

}  // namespace pelisk
