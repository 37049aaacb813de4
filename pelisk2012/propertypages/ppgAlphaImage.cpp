/*
 * Runs a property page that loads an image into a preview and hands its bytes to the selected
 * control on apply. The image comes from the control itself, a chosen file, the clipboard or a
 * drop; these paths empty the preview, load into it and then call ShowImageFormat. That call
 * either fills the icon list, whose Click does the final load and display, or returns false and
 * leaves fitting and showing to its caller. Selection and apply share m_SelectedControl, and the
 * preview must be told to keep the original bytes before its first load, because the list and the
 * apply step read them back.
 */
#include "pelisk2012/propertypages/ppgAlphaImage.h"

#include <cstdio>

#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imaging/load_save.h"
#include "pelisk2012/propertypages/picture_sources.h"
#include "platform/com/dispatch.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"

namespace pelisk {

namespace {

// The names and types asked for here must match layout_text, as the cast throws std::bad_cast on
// another kind of control.
vb::ComboBox& icon_list(vb::PropertyPage& p) { return dynamic_cast<vb::ComboBox&>(p.controls().Item("cboIcon")); }
vb::Label& format_label(vb::PropertyPage& p) { return dynamic_cast<vb::Label&>(p.controls().Item("lblFormat")); }

// The leading decimal number of a text; 0 when it has none.
std::int32_t leading_number(const std::string& s) {
    // Callers pass at most three characters, so the value stays within 999 and cannot overflow.
    // "032" gives 32, and "8 b" gives 8 because the space ends the number.
    std::int32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The list and the label occupy the same strip at Top 2910, so just one of them may be visible at
// a time; ShowImageFormat does the switching.
std::string layout_text() {
    return std::string("PeliskForm 1\nBegin Form ppgAlphaImage\n    Caption = \"Image Source\"\n"
                       "    ClientWidth = 4755\n    ClientHeight = 3255\n    BorderStyle = 0\n") +
           picture_area_layout + source_button_layout("cmdClipBoard", "From Clipboard", 1230, 0) +
           source_button_layout("Command1", "Clear Image", 1710, 1) +
           source_button_layout("cmdBrowse", "Browse", 750, 2, true) + R"(
    Begin ComboBox cboIcon
        Left = 0
        Top = 2910
        Width = 2895
        Height = 330
        Style = 2
        TabIndex = 3
        Visible = False
        Font = Font(Name="Arial", Size=8.25)
    End
    Begin Label lblFormat
        Left = 45
        Top = 2910
        Width = 4605
        Height = 345
        Caption = ""
    End
End
)";
}

}  // namespace

ppgAlphaImage::ppgAlphaImage() {
    // Built on the first construction and shared by later pages.
    static const std::string text = layout_text();
    form_text("ppgAlphaImage", text);
}

void ppgAlphaImage::Form_Load() {
    // The preview keeps the source's bytes of everything it loads.
    page_preview(*this).KeepOriginalFormat(true);
    auto button = [this](const char* n) -> vb::CommandButton& {
        return dynamic_cast<vb::CommandButton&>(controls().Item(n));
    };
    // The connections are kept in members so that they last as long as the page object.
    browse_ = button("cmdBrowse").Click.connect([this] { cmdBrowse_Click(); });
    clipboard_ = button("cmdClipBoard").Click.connect([this] { cmdClipBoard_Click(); });
    clear_ = button("Command1").Click.connect([this] { Command1_Click(); });
    icon_ = icon_list(*this).Click.connect([this] { cboIcon_Click(); });
}

// GetSelectedIconSize reads this text back by position, so the layout is fixed: width in
// characters 0 to 2, height in 4 to 6, depth right after the brace. The zero padding keeps those
// positions for sizes up to 999.
std::string ppgAlphaImage::entry_text(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t colors) {
    char size[64];
    std::snprintf(size, sizeof size, "%03dx%03d", static_cast<int>(width), static_cast<int>(height));
    std::string s = size;
    s += " {" + std::to_string(depth) + " bit, ";
    // Three values are markers and not counts; other values are printed as a number, such as "256
    // colors".
    if (colors == -16777216) s += "True Color}";
    else if (colors == -1) s += "True Color Alpha}";
    else if (colors == 16776960) s += "High Color}";
    else s += std::to_string(colors) + " colors}";
    return s;
}

// A type without a case leaves the text ending after the dash, as in "10 x 20 - ". The alpha value
// is looked at for type 9 alone.
std::string ppgAlphaImage::format_line(std::int32_t width, std::int32_t height, int image_type, int alpha) {
    std::string s = std::to_string(width) + " x " + std::to_string(height) + " - ";
    switch (image_type) {
    case 1: s += "Bitmap or JPG file"; break;
    case 2:
    case 4: s += "Windows Meta File"; break;
    case 6:
    case 7: s += "Alpha Bitmap"; break;
    case 9: s += alpha != 0 ? "Transparent GIF" : "GIF file"; break;
    case 10: s += "PNG file"; break;
    default: break;
    }
    return s;
}

// Nothing here shows the preview again, so a load that fails afterwards leaves it hidden.
void ppgAlphaImage::ResetPreview() {
    USAlphaImage& preview = page_preview(*this);
    preview.Visible(false);
    preview.ClearImage();
}

// Returns true when the icon list has taken over: choosing an entry has then already run
// cboIcon_Click, which loads, fits and shows the preview. On false the caller must fit and show
// it.
bool ppgAlphaImage::ShowImageFormat() {
    USAlphaImage& preview = page_preview(*this);
    auto dib = preview.dibClass();
    std::vector<std::int32_t> sizes;
    const std::int32_t n = SourceIconSizes(*dib, sizes);
    vb::ComboBox& list = icon_list(*this);
    vb::Label& line = format_label(*this);
    if (n > 0) {
        line.Visible(false);
        list.Clear();
        for (std::int32_t i = 0; i < n; ++i) {
            // Each entry takes four numbers in a row: width, height, depth and colors.
            const std::int32_t* e = &sizes[static_cast<std::size_t>(4 * i)];
            // Area plus depth sorts by size first and depth second for the usual icon sizes: 16 x
            // 16 at 24 bits gives 280, at 32 bits 288, and 32 x 32 at 24 bits 1048.
            const std::int32_t key = e[0] * e[1] + e[2];
            // The search passes equal keys, so entries with the same key keep their order in the
            // source.
            int at = 0;
            while (at < list.ListCount() && list.ItemData(at) <= key) ++at;
            list.AddItem(entry_text(e[0], e[1], e[2], e[3]), at);
            list.ItemData(list.NewIndex(), key);
        }
        // The list must be visible before an entry is chosen below, since GetSelectedIconSize
        // gives zeros for a hidden list and the Click would then load without the chosen entry.
        list.Visible(true);
    } else {
        line.Caption(format_line(dib->Width(), dib->Height(), static_cast<int>(dib->ImageType()),
                                 static_cast<int>(dib->Alpha())));
        list.Visible(false);
        // Emptying the list also makes the function return false for this image.
        list.Clear();
        line.Visible(true);
    }
    if (list.ListCount() > 0) {
        // The keys ascend, so the last entry has the largest one.
        list.ListIndex(list.ListCount() - 1);  // its Click loads that entry
        list.Enabled(list.ListCount() > 1);
    }
    return list.ListCount() > 0;
}

// Takes the numbers out of the chosen entry's text: "032x032 {8 bit, 256 colors}" gives 32, 32 and
// 8. All three stay 0 when the list is hidden, which is the case for an image without icon
// entries.
void ppgAlphaImage::GetSelectedIconSize(std::int32_t& width, std::int32_t& height, std::int32_t& depth) {
    width = height = depth = 0;
    vb::ComboBox& list = icon_list(*this);
    if (!list.Visible()) return;
    const std::string t = list.Text();
    if (t.size() >= 3) width = leading_number(t.substr(0, 3));
    if (t.size() >= 7) height = leading_number(t.substr(4, 3));
    if (auto brace = t.find('{'); brace != std::string::npos) depth = leading_number(t.substr(brace + 1, 3));
}

void ppgAlphaImage::cboIcon_Click() {
    USAlphaImage& preview = page_preview(*this);
    vb::ByteArray bytes;
    // The bytes must be taken out before ResetPreview, which clears the image that holds them.
    preview.GetStream(bytes);
    ResetPreview();
    std::int32_t w = 0, h = 0, b = 0;
    GetSelectedIconSize(w, h, b);
    preview.LoadImage_FromArray(bytes, w, h, b);
    FitPreview(*this);
    preview.Visible(true);
    Changed(true);
}

void ppgAlphaImage::PropertyPage_SelectionChanged() {
    if (SelectedCount() == 0) {
        // With no control remembered, a later apply raises an error instead of writing to the
        // control selected before.
        m_SelectedControl = nullptr;
        Changed(false);
        return;
    }
    ResetPreview();
    // Of several selected controls, just the first is edited.
    m_SelectedControl = com::Ref<vb::Control>(&SelectedControls(0));
    // The empty byte array is the by-reference argument that GetStream fills; the bytes are read
    // back from args[0] when the call returns true.
    com::Args args{vb::Variant(vb::ByteArray{})};
    USAlphaImage& preview = page_preview(*this);
    if (com::invoke(*m_SelectedControl, "GetStream", com::InvokeKind::Method, args).to_bool()) {
        vb::ByteArray bytes = args[0].to_bytes();
        std::int32_t cx = 0, cy = 0, depth = 0;
        preview_icon_size(*this, cx, cy);
        preview.LoadImage_FromArray(bytes, cx, cy, depth);
        if (!ShowImageFormat()) {
            FitPreview(*this);
            preview.Visible(true);
        }
    } else {
        preview.ClearImage();
    }
    // This has to come last: filling the icon list runs cboIcon_Click, which marks the page as
    // changed although the user did nothing.
    Changed(false);
}

void ppgAlphaImage::load_file(const std::string& path) {
    USAlphaImage& preview = page_preview(*this);
    std::int32_t cx = 0, cy = 0, depth = 0;
    preview_icon_size(*this, cx, cy);
    // ShowImageFormat runs only after a successful load; otherwise the preview stays hidden, as
    // the callers left it.
    if (preview.LoadImage_FromFile(path, cx, cy, depth) && !ShowImageFormat()) {
        FitPreview(*this);
        preview.Visible(true);
    }
}

void ppgAlphaImage::cmdBrowse_Click() {
    const std::string path = ShowOpenImageDialog(*this);
    // A cancelled dialog returns before the reset, so the current image is kept.
    if (path.empty()) return;
    ResetPreview();
    Refresh();
    load_file(path);
    // The page counts as changed whether or not the load succeeded, since the earlier image is
    // gone from the preview by then.
    Changed(true);
}

// A picture on the clipboard goes before a file list; the list is read only when no picture format
// is offered.
void ppgAlphaImage::cmdClipBoard_Click() {
    USAlphaImage& preview = page_preview(*this);
    if (clipboard_has_picture()) {
        ResetPreview();
        if (preview.LoadImage_FromClipboard()) {
            if (!ShowImageFormat()) {
                FitPreview(*this);
                preview.Visible(true);
            }
            Changed(true);
        }
        return;
    }
    std::vector<std::string> names;
    if (GetClipboardFileNames(names) == 0) return;
    ResetPreview();
    Refresh();
    // Further names in the list are ignored.
    load_file(names[0]);
    Changed(true);
}

// Nothing reaches the control yet; the next apply finds no bytes in the preview and calls the
// control's ClearImage.
void ppgAlphaImage::Command1_Click() {
    ResetPreview();
    Changed(true);
}

void ppgAlphaImage::PropertyPage_OLEDragDrop(win::DataObject& Data, std::int32_t&, std::int16_t&, std::int16_t&,
                                             float&, float&) {
    // A drop without files, such as text, leaves the page as it is.
    if (Data.Files().empty()) return;
    RestoreDroppedFileNames(Data);
    ResetPreview();
    Refresh();
    load_file(Data.Files()[0]);
    Changed(true);
}

void ppgAlphaImage::PropertyPage_ApplyChanges() {
    // No remembered control (the last selection was empty): the call fails as the member
    // call on nothing does.
    if (!m_SelectedControl) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "ppgAlphaImage");
    vb::ByteArray bytes;
    if (page_preview(*this).GetStream(bytes)) {
        std::int32_t w = 0, h = 0, b = 0;
        // For an image without icon entries this gives three zeros, which go to SetStream along
        // with the bytes.
        GetSelectedIconSize(w, h, b);
        com::call(*m_SelectedControl, "SetStream", {vb::Variant(std::move(bytes)), vb::Variant(w), vb::Variant(h), vb::Variant(b)});
    } else {
        com::call(*m_SelectedControl, "ClearImage");
    }
}

}  // namespace pelisk
