#include "pelisk2012/propertypages/picture_page.h"

#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/propertypages/picture_sources.h"
#include "platform/com/dispatch.h"
#include "platform/vb/buttons.h"

namespace pelisk {

PicturePage::PicturePage(std::string name, std::string caption, int index) : index_(index) {
    text_ = "PeliskForm 1\nBegin Form " + name + "\n    Caption = \"" + caption +
            "\"\n    ClientWidth = 4755\n    ClientHeight = 2880\n    BorderStyle = 0\n" + picture_area_layout +
            source_button_layout("cmdBrowse", "Browse", 720, 0, true) +
            source_button_layout("cmdClipBoard", "From Clipboard", 1200, 1) +
            source_button_layout("Command1", "Clear Image", 1680, 2) + "End\n";
    form_text(name, text_);
}

void PicturePage::Form_Load() {
    auto button = [this](const char* n) -> vb::CommandButton& {
        return dynamic_cast<vb::CommandButton&>(controls().Item(n));
    };
    browse_ = button("cmdBrowse").Click.connect([this] { cmdBrowse_Click(); });
    clipboard_ = button("cmdClipBoard").Click.connect([this] { cmdClipBoard_Click(); });
    clear_ = button("Command1").Click.connect([this] { Command1_Click(); });
}

com::Args PicturePage::index_args() const {
    if (index_ < 0) return {};
    return {vb::Variant(static_cast<std::int16_t>(index_))};
}

void PicturePage::PropertyPage_SelectionChanged() {
    vb::ByteArray bytes;
    ignore_errors([&] { bytes = com::call(SelectedControls(0), "Picture32Dib", index_args()).to_bytes(); });
    // A control without a picture leaves the preview as it is.
    if (bytes.empty()) return;
    ignore_errors([&] { page_preview(*this).LoadImage_FromArray(bytes); });
    ignore_errors([&] { FitPreview(*this); });
}

void PicturePage::cmdBrowse_Click() {
    std::string path;
    ignore_errors([&] { path = ShowOpenImageDialog(*this); });
    if (path.empty()) return;
    bool ok = false;
    ignore_errors([&] { ok = page_preview(*this).LoadImage_FromFile(path); });
    if (!ok) return;
    m_bPictureCleared = false;
    ignore_errors([&] { FitPreview(*this); });
    Changed(true);
}

void PicturePage::cmdClipBoard_Click() {
    USAlphaImage& preview = page_preview(*this);
    if (clipboard_has_picture()) {
        ignore_errors([&] { preview.ClearImage(); });
        bool ok = false;
        ignore_errors([&] { ok = preview.LoadImage_FromClipboard(); });
        if (ok) {
            m_bPictureCleared = false;
            ignore_errors([&] { FitPreview(*this); });
            Changed(true);
        }
        return;
    }
    std::vector<std::string> names;
    int n = 0;
    ignore_errors([&] { n = GetClipboardFileNames(names); });
    if (n == 0) return;
    ignore_errors([&] { preview.ClearImage(); });
    ignore_errors([&] { Refresh(); });
    std::int32_t cx = 0, cy = 0, depth = 0;
    bool ok = false;
    ignore_errors([&] {
        preview_icon_size(*this, cx, cy);
        ok = preview.LoadImage_FromFile(names[0], cx, cy, depth);
    });
    if (ok) {
        m_bPictureCleared = false;
        ignore_errors([&] { FitPreview(*this); });
    }
    Changed(true);
}

void PicturePage::Command1_Click() {
    m_bPictureCleared = true;
    ignore_errors([&] { page_preview(*this).ClearImage(); });
    Changed(true);
}

void PicturePage::PropertyPage_OLEDragDrop(win::DataObject& Data, std::int32_t&, std::int16_t&, std::int16_t&,
                                           float&, float&) {
    if (Data.Files().empty()) return;
    RestoreDroppedFileNames(Data);
    USAlphaImage& preview = page_preview(*this);
    preview.ClearImage();
    Refresh();
    std::int32_t cx = 0, cy = 0, depth = 0;
    preview_icon_size(*this, cx, cy);
    if (preview.LoadImage_FromFile(Data.Files()[0], cx, cy, depth)) {
        m_bPictureCleared = false;
        FitPreview(*this);
    }
    Changed(true);
}

void PicturePage::PropertyPage_ApplyChanges() { ApplyPicture(); }

void PicturePage::ApplyPicture() {
    vb::Control* control = nullptr;
    ignore_errors([&] { control = &SelectedControls(0); });
    if (!control) return;
    if (m_bPictureCleared) {
        ignore_errors([&] { com::call(*control, "ClearPicture32Dib", index_args()); });
        return;
    }
    vb::ByteArray bytes;
    ignore_errors([&] { page_preview(*this).SaveToPNGStream(bytes); });
    ignore_errors([&] {
        com::Args args = index_args();
        args.emplace_back(std::move(bytes));
        com::invoke(*control, "Picture32Dib", com::InvokeKind::PropertyLet, args);
    });
}

}  // namespace pelisk
