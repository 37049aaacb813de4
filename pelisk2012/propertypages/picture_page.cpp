/*
 * Runs a page that edits one picture of the first selected control. A selection change copies the
 * control's picture into the preview; browse, clipboard and drop replace the preview through
 * load_keeping. The control itself is touched only by ApplyPicture, which either removes its
 * picture or writes the preview as PNG. m_bPictureCleared decides which: Command1_Click sets it
 * and a successful load resets it.
 */
#include "pelisk2012/propertypages/picture_page.h"

#include <functional>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/propertypages/picture_sources.h"
#include "platform/com/dispatch.h"
#include "platform/vb/buttons.h"

namespace pelisk {

PicturePage::PicturePage(std::string name, std::string caption, int index) : index_(index) {
    // The button names written here must match those Form_Load looks up.
    text_ = "PeliskForm 1\nBegin Form " + name + "\n    Caption = \"" + caption +
            "\"\n    ClientWidth = 4755\n    ClientHeight = 2880\n    BorderStyle = 0\n" + picture_area_layout +
            source_button_layout("cmdBrowse", "Browse", 720, 0, true) +
            source_button_layout("cmdClipBoard", "From Clipboard", 1200, 1) +
            source_button_layout("Command1", "Clear Image", 1680, 2) + "End\n";
    form_text(name, text_);
}

// The handlers capture this, so their connections are held in members of the page. A control of
// another type under one of these names makes the reference cast throw std::bad_cast.
void PicturePage::Form_Load() {
    auto button = [this](const char* n) -> vb::CommandButton& {
        return dynamic_cast<vb::CommandButton&>(controls().Item(n));
    };
    browse_ = button("cmdBrowse").Click.connect([this] { cmdBrowse_Click(); });
    clipboard_ = button("cmdClipBoard").Click.connect([this] { cmdClipBoard_Click(); });
    clear_ = button("Command1").Click.connect([this] { Command1_Click(); });
}

// A negative index gives an empty list, for controls whose members take none; ppgPictureLCD2
// passes 1 as a 16-bit integer.
com::Args PicturePage::index_args() const {
    if (index_ < 0) return {};
    return {vb::Variant(static_cast<std::int16_t>(index_))};
}

void PicturePage::PropertyPage_SelectionChanged() {
    vb::ByteArray bytes;
    step([&] { bytes = com::call(SelectedControls(0), "Picture32Dib", index_args()).to_bytes(); });
    // A control without a picture leaves the preview as it is.
    if (bytes.empty()) return;
    step([&] { page_preview(*this).LoadImage_FromArray(bytes); });
    step([&] { FitPreview(*this); });
}

namespace {

// Runs a load into the preview; when it fails, the preview gets back the picture it showed
// before (a failed load must not lose what the developer had).
bool load_keeping(USAlphaImage& preview, const std::function<bool()>& load) {
    // The copy must be taken before the load runs. It stays empty when there was nothing to save,
    // and then nothing is put back.
    vb::ByteArray before;
    step([&] { preview.SaveToPNGStream(before); });
    bool ok = false;
    step([&] { ok = load(); });
    if (!ok && !before.empty()) step([&] { preview.LoadImage_FromArray(before); });
    return ok;
}

}  // namespace

void PicturePage::cmdBrowse_Click() {
    std::string path;
    step([&] { path = ShowOpenImageDialog(*this); });
    if (path.empty()) return;
    USAlphaImage& preview = page_preview(*this);
    // A failed load returns before the flag changes, so a clear made earlier still stands.
    if (!load_keeping(preview, [&] { return preview.LoadImage_FromFile(path); })) return;
    m_bPictureCleared = false;
    step([&] { FitPreview(*this); });
    Changed(true);
}

void PicturePage::cmdClipBoard_Click() {
    USAlphaImage& preview = page_preview(*this);
    // A picture on the clipboard takes precedence over copied file names; if loading it fails, the
    // names are not tried.
    if (clipboard_has_picture()) {
        if (load_keeping(preview, [&] { return preview.LoadImage_FromClipboard(); })) {
            m_bPictureCleared = false;
            step([&] { FitPreview(*this); });
            Changed(true);
        }
        return;
    }
    std::vector<std::string> names;
    int n = 0;
    step([&] { n = GetClipboardFileNames(names); });
    if (n == 0) return;
    std::int32_t cx = 0, cy = 0, depth = 0;
    step([&] { preview_icon_size(*this, cx, cy); });
    // Only the first name is loaded, at the icon size asked for the preview; the check for n == 0
    // above guards names[0].
    if (load_keeping(preview, [&] { return preview.LoadImage_FromFile(names[0], cx, cy, depth); })) {
        m_bPictureCleared = false;
        step([&] { FitPreview(*this); });
    }
    Changed(true);
}

void PicturePage::Command1_Click() {
    // Only the preview is emptied here; the flag carries the removal to the control when the page
    // is applied.
    m_bPictureCleared = true;
    step([&] { page_preview(*this).ClearImage(); });
    Changed(true);
}

void PicturePage::PropertyPage_OLEDragDrop(win::DataObject& Data, std::int32_t&, std::int16_t&, std::int16_t&,
                                           float&, float&) {
    if (Data.Files().empty()) return;
    RestoreDroppedFileNames(Data);
    USAlphaImage& preview = page_preview(*this);
    std::int32_t cx = 0, cy = 0, depth = 0;
    preview_icon_size(*this, cx, cy);
    if (load_keeping(preview, [&] { return preview.LoadImage_FromFile(Data.Files()[0], cx, cy, depth); })) {
        m_bPictureCleared = false;
        FitPreview(*this);
    }
    Changed(true);
}

void PicturePage::PropertyPage_ApplyChanges() { ApplyPicture(); }

void PicturePage::ApplyPicture() {
    // Stays null when no control could be fetched, and then there is nothing to apply to.
    vb::Control* control = nullptr;
    step([&] { control = &SelectedControls(0); });
    if (!control) return;
    if (m_bPictureCleared) {
        step([&] { com::call(*control, "ClearPicture32Dib", index_args()); });
        return;
    }
    vb::ByteArray bytes;
    step([&] { page_preview(*this).SaveToPNGStream(bytes); });
    // An empty preview (nothing loaded) writes nothing: only "Clear Image" removes a picture.
    if (bytes.empty()) return;
    step([&] {
        // The new value goes after the index: the second LCD picture sends {1, bytes}, a button
        // just {bytes}.
        com::Args args = index_args();
        args.emplace_back(std::move(bytes));
        com::invoke(*control, "Picture32Dib", com::InvokeKind::PropertyLet, args);
    });
}

}  // namespace pelisk
