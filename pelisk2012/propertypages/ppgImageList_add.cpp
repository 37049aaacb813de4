// Bringing images into the image-list page's current list: the action buttons, browsing,
// pasting, dropping, the pending image or pending files with their navigator, appending and
// deleting.
#include <algorithm>

#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/imaging/load_save.h"
#include "pelisk2012/propertypages/ppgImageList.h"
#include "platform/base/error.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/clipboard_data_object.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"
#include "platform/vb/hscrollbar.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/textbox.h"

namespace pelisk {

namespace {

// Raised by ShowFileDialog when the chosen names outgrow the record's capacity; it passes through
// BrowseForImage and is reported by cmdAct_Click.
constexpr int too_many_files = 1985;
// File must exist, explorer style, long names, sizing border, not added to the recent
// documents; several files may be chosen.
constexpr std::uint32_t browse_flags = 44569088u;

// SetFocus raises when the control cannot take the focus, for instance while hidden or disabled.
// The error is dropped here so that a refused focus does not undo a finished load, and because
// AppendImages calls this outside its own try block.
void focus(vb::Control& c) {
    try {
        c.SetFocus();
    } catch (const vb::Error&) {
    }
}

}  // namespace

// Also called directly with 5 by the navigator when no pending file is left, so case 5 has to work
// without a real button press.
void ppgImageList::cmdAct_Click(int Index) {
    try {
        // The last row of the combo is not a list (chkDelay_Click excludes it too), so one list
        // gives a count of 2 and a smaller count means there is none.
        const bool no_list = cboKey().ListCount() < 2;
        switch (Index) {
        case 0:
        case 3:
            if (no_list) {
                ShowMessage("You must first create at least one image list.", 0, btn_ok, btn_none, btn_none);
                return;
            }
            if (Index == 0) BrowseForImage();
            else PasteImage();
            break;
        case 1:
            // Deleting and appending exclude each other: while an image waits, the sample shows
            // that image and not the highlighted one, so a delete is ignored.
            if (!PendingImage) DeleteSelectedImage();
            break;
        case 2:
            if (PendingImage) AppendImages();
            break;
        case 4:
            // A list with images is not removed in this branch, which just puts the question. An
            // empty list, or no current list, goes straight to RemoveCurrentList.
            if (CurrentList && CurrentList->Images()->Count() > 0)
                ShowMessage("Are you sure you want to delete the entire image list?", 1, btn_no, btn_yes, btn_none);
            else
                RemoveCurrentList();
            break;
        case 5:
            // Abort. The lists, the index and the image must all be reset together: a PendingIndex
            // left above 0 would send the next LoadSelectedFiles to the navigator with no files to
            // show. The image goes before the redraw, so that the sample and the text boxes return
            // to the highlighted image.
            clear_pending_lists();
            PendingIndex = 0;
            for (int i = 0; i < 3; ++i) lblMultiSelect(i).Visible(false);
            cmdAct(2).Enabled(false);
            cmdAct(5).Visible(false);
            PendingImage = nullptr;
            DrawSelectedSample();
            ShowImageInfo();
            break;
        default:
            break;
        }
    } catch (const vb::Error& e) {
        report(e);
    }
}

// The three vectors run in parallel: entry k - 1 of each belongs to pending file k. PendingIndex
// is not touched, so the caller has to reset it as well.
void ppgImageList::clear_pending_lists() {
    PendingFiles.clear();
    PendingKeyTags.clear();
    PendingMaskColors.clear();
}

void ppgImageList::BrowseForImage() {
    bool gdiplus = false;
    // Whether TIFF can be offered depends on GDI+ being enabled on the current list's strip, or on
    // a fresh image when there is no list.
    if (CurrentList) gdiplus = CurrentList->Images()->ImageStrip()->isGDIplusEnabled();
    else gdiplus = c32bppDIB().isGDIplusEnabled();
    FileDialogRecord record;
    record.filter = "Image Files|*gif;*.bmp;*.jpg;*.jpeg;*.ico;*.cur;*.wmf;*.emf;*.png";
    // This must be added before the next bar: the string still ends inside the first pattern list
    // here, and later the patterns would land in another entry.
    if (gdiplus) record.filter += ";*.tiff;*.tif";
    record.filter +=
        "|Bitmaps|*.bmp|GIFs|*.gif|Icons and Cursors|*.ico;*.cur|JPGs|*.jpg;*.jpeg|Meta Files|*.wmf;*.emf|PNGs|*.png";
    if (gdiplus) record.filter += "|Tiff|*.tiff;*.tif";
    record.filter += "|All Files|*.*";
    // ShowFileDialog sets two characters aside for the closing NULs, so an answer of up to 2560
    // characters passes.
    record.capacity = 2562;
    record.title = "Select Image";
    record.flags = browse_flags;
    // Besides returning a path, this call fills the pending lists and sets PendingIndex when
    // several files are chosen. LoadSelectedFiles then decides by PendingIndex, not by the path.
    const std::string path = ShowFileDialog(record, true);
    if (path.empty()) return;
    // Replaced only after the dialog has answered, so that a cancelled or overfull dialog leaves
    // the earlier pending image in place.
    PendingImage = vb::make_ref<c32bppDIB>();
    set_check_quietly(chkUseMask(), 0);
    for (int i = 0; i < 2; ++i) txtKeyTag(i).Text("");
    LoadSelectedFiles(path);
}

// Returns the chosen path, or an empty string when the dialog is cancelled or fails. With multiple
// selection it also rewrites the pending state: one file sets PendingIndex to 0, several fill the
// lists and set it to 1. That happens after the capacity check, so a raise leaves the old state
// whole.
std::string ppgImageList::ShowFileDialog(const FileDialogRecord& record, bool IsOpen) {
    win::OPENFILENAME ofn;
    ofn.hwndOwner = hWnd();
    ofn.lpstrFilter = record.filter;
    ofn.lpstrTitle = record.title;
    ofn.lpstrInitialDir = record.initial_dir;
    ofn.lpstrDefExt = record.default_ext;
    ofn.Flags = record.flags;
    if (!(IsOpen ? win::GetOpenFileName(&ofn) : win::GetSaveFileName(&ofn))) return {};
    // An answer with several files is the folder followed by the bare names, separated by NULs.
    // The closing NULs are stripped so that the split below yields no empty names at the end.
    std::string answer = ofn.lpstrFile;
    while (!answer.empty() && answer.back() == '\0') answer.pop_back();
    // The answer and the NULs that end it must fit the caller's buffer.
    if (IsOpen && answer.size() + 2 > record.capacity)
        vb::raise(too_many_files, "Too many files were selected", "ImageList");
    // Without multiple selection the pending lists are left alone.
    if (!(record.flags & win::OFN_ALLOWMULTISELECT)) return answer.substr(0, answer.find('\0'));
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The test is <= so that an empty answer still yields one empty part, which keeps parts[0]
    // valid below. A folder and two names yield three parts.
    while (start <= answer.size()) {
        const std::size_t end = answer.find('\0', start);
        parts.push_back(answer.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // A single part is already a full path, with no folder to put before it.
    if (parts.size() == 1) {
        PendingFiles.clear();
        PendingIndex = 0;
        return parts[0];
    }
    std::string folder = parts[0];
    // The root of a drive already ends in a separator, so none is added there.
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    PendingFiles.clear();
    for (std::size_t i = 1; i < parts.size(); ++i) PendingFiles.push_back(folder + parts[i]);
    // -1 means that no mask colour has been chosen for the file; AppendImages and
    // mask_state_for_pending both test for it.
    PendingMaskColors.assign(PendingFiles.size(), -1);
    PendingKeyTags.assign(PendingFiles.size(), {});
    // PendingIndex counts from 1. The value 0 stands for a single pending image or none, so it
    // doubles as the test for several files.
    PendingIndex = 1;
    return PendingFiles[0];
}

// Shows what is pending and sets the Append and Abort buttons to match. With PendingIndex at 0, a
// name is loaded into PendingImage, while an empty name means that PendingImage already holds the
// picture. With PendingIndex above 0 the name just has to be non-empty, since the file shown comes
// from PendingFiles.
void ppgImageList::LoadSelectedFiles(const std::string& FileName) {
    try {
        if (FileName.empty() || PendingIndex == 0) {
            for (int i = 0; i < 3; ++i) lblMultiSelect(i).Visible(false);
            if (!FileName.empty()) {
                if (!PendingImage) PendingImage = vb::make_ref<c32bppDIB>();
                // The size of the current list goes to the loader as the wanted size; 0 by 0 is
                // passed when there is no list.
                const std::int32_t w = CurrentList ? CurrentList->Width() : 0;
                const std::int32_t h = CurrentList ? CurrentList->Height() : 0;
                if (LoadPicture_File(*PendingImage, FileName, w, h, true, 32)) {
                    FillIconSizes();
                    cmdAct(2).Enabled(true);
                    cmdAct(5).Visible(true);
                    focus(txtKeyTag(0));
                    DrawSample();
                } else {
                    ShowMessage("Failed to load the selected file.", 0, btn_ok, btn_none, btn_none);
                    cmdAct(2).Enabled(false);
                    cmdAct(5).Visible(false);
                    PendingImage = nullptr;
                    DrawSelectedSample();
                }
            } else {
                // The icon sizes are not filled on this path; show_pending_file does that itself
                // before it calls here with an empty name.
                cmdAct(2).Enabled(true);
                cmdAct(5).Visible(true);
                DrawSample();
                focus(txtKeyTag(0));
            }
            return;
        }
        // -1 matches no case of the navigator's switch, so the current file is shown without
        // moving.
        lblMultiSelect_Click(-1);
        // Three outcomes are possible. No file loaded: Abort has already run and PendingImage is
        // null. One file survived: PendingIndex is back at 0 and a nested call has set the
        // buttons, so nothing is left to do. Several remain: the navigator is shown.
        if (!PendingImage) {
            ShowMessage("Failed to load the selected file(s).", 0, btn_ok, btn_none, btn_none);
        } else if (PendingIndex >= 1) {
            for (int i = 0; i < 3; ++i) lblMultiSelect(i).Visible(true);
            cmdAct(2).Enabled(true);
            cmdAct(5).Visible(true);
        }
    } catch (const vb::Error& e) {
        PendingImage = nullptr;
        report(e);
    }
}

// Tries a picture first and file names second. A picture replaces several pending files at once;
// names then go the same way as browsed ones, by their count.
void ppgImageList::PasteImage() {
    try {
        if (!PendingImage) PendingImage = vb::make_ref<c32bppDIB>();
        if (LoadPicture_ClipBoard(*PendingImage)) {
            if (PendingIndex != 0) {
                for (int i = 0; i < 3; ++i) lblMultiSelect(i).Visible(false);
                clear_pending_lists();
                PendingIndex = 0;
            }
            set_check_quietly(chkUseMask(), 0);
            for (int i = 0; i < 2; ++i) txtKeyTag(i).Text("");
            // The empty name tells LoadSelectedFiles that the picture is already in PendingImage.
            LoadSelectedFiles("");
            return;
        }
        // Noted before PendingIndex changes, because the navigator and the parallel lists need
        // clearing only if several files were waiting.
        const bool several_before = PendingIndex != 0;
        std::vector<std::string> names;
        const std::int32_t count = GetPastedFileNames(names);
        PendingFiles = names;
        if (count >= 2) {
            PendingKeyTags.assign(PendingFiles.size(), {});
            PendingMaskColors.assign(PendingFiles.size(), -1);
            PendingIndex = 1;
            LoadSelectedFiles(PendingFiles[0]);
            return;
        }
        if (several_before) {
            for (int i = 0; i < 3; ++i) lblMultiSelect(i).Visible(false);
            PendingKeyTags.clear();
            PendingMaskColors.clear();
        }
        // Must be 0 before the single file is loaded, or LoadSelectedFiles would go to the
        // navigator, whose list is empty by then.
        PendingIndex = 0;
        if (count == 1) {
            set_check_quietly(chkUseMask(), 0);
            for (int i = 0; i < 2; ++i) txtKeyTag(i).Text("");
            // Copied because the next line destroys the strings in PendingFiles, and
            // LoadSelectedFiles takes its name by reference.
            const std::string file = PendingFiles[0];
            PendingFiles.clear();
            LoadSelectedFiles(file);
        } else {
            // A paste with nothing usable also gives up whatever was pending before it.
            PendingFiles.clear();
            PendingImage = nullptr;
            cmdAct(2).Enabled(false);
            cmdAct(5).Visible(false);
            ShowMessage("Failed to load the pasted image or file(s).", 0, btn_ok, btn_none, btn_none);
        }
    } catch (const vb::Error& e) {
        report(e);
        DrawThumbnails();
    }
}

// Stores the pending image or files right behind the highlight. Several files first get a block of
// n places in one call; each file that loads then fills the next place, and those left over are
// released. The mode passed to AddImageDIB tells these calls apart: 1 inserts one image, n
// reserves, 0 fills a reserved place and a negative count releases.
void ppgImageList::AppendImages() {
    const bool several = PendingIndex != 0;
    auto images = CurrentList ? CurrentList->Images() : vb::Ref<cListImages>();
    // Places reserved for several files and not filled yet (first place, count).
    std::int32_t reserved_end = 0, InsertAt = 0;
    // InsertAt is the next place to fill and reserved_end the last one reserved. With the
    // highlight at 1 and three files, places 2 to 4 are reserved; if one file is skipped, InsertAt
    // ends at 4 and the mode is -(4 + 1 - 4) = -1. If all are filled, InsertAt is 5 and nothing is
    // released. Setting reserved_end to 0 keeps the catch block from releasing twice.
    auto release_unfilled = [&] {
        if (reserved_end >= InsertAt && reserved_end > 0) {
            std::int32_t mode = -(reserved_end + 1 - InsertAt);
            vb::Ref<cListImage> none;
            images->AddImageDIB(nullptr, reserved_end, {}, {}, false, mode, none);
            reserved_end = 0;
        }
    };
    bool ok = false;
    try {
        if (!images) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "ppgImageList");
        cmdAct(2).Enabled(false);
        cmdAct(5).Visible(false);
        // Without a highlight SelectedIndex is 0, so the image goes to place 1, the front.
        InsertAt = SelectedIndex + 1;
        const bool scaled = chkScale().Value() == 1;
        if (!several) {
            std::int32_t mode = 1;
            vb::Ref<cListImage> added;
            images->AddImageDIB(PendingImage.get(), InsertAt, txtKeyTag(0).Text(), txtKeyTag(1).Text(), scaled, mode, added);
            ok = static_cast<bool>(added);
        } else {
            const std::int32_t W = CurrentList->Width(), H = CurrentList->Height();
            for (int i = 0; i < 3; ++i) lblMultiSelect(i).Visible(false);
            const auto n = static_cast<std::int32_t>(PendingFiles.size());
            {
                std::int32_t mode = n;
                vb::Ref<cListImage> none;
                images->AddImageDIB(nullptr, InsertAt, {}, {}, false, mode, none);
                // Set after the reservation has succeeded, so that a raise from that call leaves
                // nothing to release.
                reserved_end = SelectedIndex + n;
            }
            ok = true;
            for (std::int32_t k = 1; k <= n; ++k) {
                PendingIndex = k;
                lblIndex().Caption("Appending " + std::to_string(k) + " of " + std::to_string(n));
                picBase().Refresh();
                PendingImage = vb::make_ref<c32bppDIB>();
                // A file that no longer loads is skipped without advancing InsertAt. The next file
                // takes its place, so the unfilled places gather at the end of the block; ok stays
                // true, since a skip is not a failure.
                if (!LoadPicture_File(*PendingImage, PendingFiles[static_cast<std::size_t>(k - 1)], W, H, false, 32)) continue;
                const std::int32_t mask = PendingMaskColors[static_cast<std::size_t>(k - 1)];
                // The file has just been loaded afresh, so the mask colour chosen while navigating
                // has to be applied again.
                if (mask != -1) PendingImage->MakeTransparent(mask, false);
                std::int32_t mode = 0;
                vb::Ref<cListImage> added;
                const auto& kt = PendingKeyTags[static_cast<std::size_t>(k - 1)];
                images->AddImageDIB(PendingImage.get(), InsertAt, kt.first, kt.second, scaled, mode, added);
                if (!added) {
                    ok = false;
                    break;
                }
                ++InsertAt;
            }
            // Runs after a full loop and after a break alike, before the count is read for the
            // scroll range.
            release_unfilled();
            PendingFiles.clear();
            PendingKeyTags.clear();
        }
        PendingImage = nullptr;
        if (ok) {
            picImages().Enabled(true);
            // The highlight moves to the first of the new images, not to the last.
            SelectedIndex += 1;
            FocusIndex = 0;
            const std::int32_t count = images->Count();
            if (count > cells) {
                set_scroll_range(count);
                vb::HScrollBar& bar = picScroll();
                // The list changed under the strip: its last position is drawn whole, not
                // scrolled into from what the strip showed before.
                bar.Tag = "0";
                // A changed Value makes the bar redraw the strip. When the bar already stands at
                // its end nothing changes, so the strip is drawn directly.
                if (bar.Value() != bar.Max()) bar.Value(bar.Max());
                else DrawThumbnails();
            } else {
                DrawThumbnails();
            }
            cmdAct(1).Enabled(true);
            mark_changed();
        } else {
            ShowMessage(several ? "Failed to append all of the selected image(s)." : "Failed to append the image.", 0,
                        btn_ok, btn_none, btn_none);
        }
    } catch (const vb::Error& e) {
        // The release may raise too; that second error is dropped so that the cleanup goes on and
        // the first one is reported.
        try {
            release_unfilled();
        } catch (const vb::Error&) {
        }
        PendingImage = nullptr;
        clear_pending_lists();
        // Images stored before the failure stay in the list: the strip shows them, and the
        // page counts them as its unapplied change.
        if (images && several && InsertAt > SelectedIndex + 1) {
            // SelectedIndex has not moved on this path, so InsertAt beyond SelectedIndex + 1 means
            // that something was stored: with the highlight at 1 and two files stored, InsertAt is
            // 4. A failed redraw must not keep the change from being marked.
            try {
                picImages().Enabled(true);
                picScroll().Tag = "0";
                set_scroll_range(images->Count());
                FocusIndex = 0;
                DrawThumbnails();
                cmdAct(1).Enabled(true);
            } catch (const vb::Error&) {
            }
            mark_changed();
        }
        report(e);
    }
    focus(picImages());
    // Reset last and on each path, since the loop above used PendingIndex as its progress counter.
    PendingIndex = 0;
}

void ppgImageList::DeleteSelectedImage() {
    try {
        if (!CurrentList) return;
        auto images = CurrentList->Images();
        if (images->Count() < 1 || SelectedIndex < 1) return;
        // The Variant holds a number, so the image is removed by position and not by key.
        images->Remove(vb::Variant(SelectedIndex));
        const std::int32_t count = images->Count();
        if (count == 0) {
            picImages().Cls();
            picBase().Cls();
            picImages().Enabled(false);
            cmdAct(1).Enabled(false);
            lblIndex().Caption("");
            SelectedIndex = 0;
            FocusIndex = 0;
        } else {
            // The highlight keeps its number and so falls on the image that followed. Deleting the
            // last one, 10 of 10, moves it to 9.
            if (SelectedIndex > count) SelectedIndex = count;
            vb::HScrollBar& bar = picScroll();
            // Read before the range is set again, because the shorter list may now fit the strip
            // and turn the bar off.
            if (bar.Enabled()) {
                // The list changed under the strip: a move of the bar redraws it whole.
                bar.Tag = "0";
                set_scroll_range(count);
            }
            FocusIndex = 0;
            DrawThumbnails();
        }
        mark_changed();
    } catch (const vb::Error& e) {
        report(e);
    }
}

void ppgImageList::chkDelay_Click() {
    vb::CheckBox& box = chkDelay();
    // A non-empty Tag marks a value set by code and not by the user, which must not count as an
    // edit.
    if (!box.Tag.empty()) return;
    vb::ComboBox& combo = cboKey();
    // The last row of the combo is not a list, so there a tick has nothing to act on and is taken
    // back quietly.
    if (CurrentList && combo.ListIndex() >= 0 && combo.ListIndex() != combo.ListCount() - 1) {
        CurrentList->Images()->DelayLoaded(box.Value() == 1);
        mark_changed();
    } else {
        set_check_quietly(box, 0);
    }
}

// ---- drops and the pending files ----------------------------------------------------------------

void ppgImageList::picBase_OLEDragDrop(win::DataObject& Data) {
    try {
        if (cboKey().ListCount() < 2) return;
        // Held apart until the data is known to carry file names, so that a drop without them
        // leaves PendingImage as it was, null included.
        vb::Ref<c32bppDIB> checker = PendingImage ? PendingImage : vb::make_ref<c32bppDIB>();
        if (!GetDroppedFileNames(&Data)) return;
        PendingImage = checker;
        const std::vector<std::string>& files = Data.Files();
        if (files.empty()) return;
        if (files.size() == 1) {
            // A single file replaces several waiting ones. PendingIndex has to drop to 0 so that
            // LoadSelectedFiles loads the name it is given.
            if (PendingIndex != 0) {
                for (int i = 0; i < 3; ++i) lblMultiSelect(i).Visible(false);
                PendingIndex = 0;
                clear_pending_lists();
            }
        } else {
            PendingFiles = files;
            PendingKeyTags.assign(files.size(), {});
            PendingMaskColors.assign(files.size(), -1);
            PendingIndex = 1;
        }
        set_check_quietly(chkUseMask(), 0);
        for (int i = 0; i < 2; ++i) txtKeyTag(i).Text("");
        LoadSelectedFiles(files[0]);
    } catch (const vb::Error& e) {
        report(e);
    }
}

// Needs PendingIndex between 1 and the number of files. The index stays, so the following file
// slides into its place; at the end it steps back, from 3 of 3 to 2 of 2. Both callers treat a
// list of one file separately, so the index does not reach 0 here.
void ppgImageList::remove_pending_entry() {
    const auto at = static_cast<std::size_t>(PendingIndex - 1);
    PendingFiles.erase(PendingFiles.begin() + static_cast<std::ptrdiff_t>(at));
    PendingKeyTags.erase(PendingKeyTags.begin() + static_cast<std::ptrdiff_t>(at));
    PendingMaskColors.erase(PendingMaskColors.begin() + static_cast<std::ptrdiff_t>(at));
    if (PendingIndex > static_cast<std::int32_t>(PendingFiles.size()))
        PendingIndex = static_cast<std::int32_t>(PendingFiles.size());
}

// 0 goes back, 1 goes forward, 2 removes the current file, and other values show the current one
// again. Moving wraps at both ends: with three files, back from 1 gives 3 and forward from 3 gives
// 1.
void ppgImageList::lblMultiSelect_Click(int Index) {
    const auto n = static_cast<std::int32_t>(PendingFiles.size());
    if (n == 0 || PendingIndex < 1) return;
    switch (Index) {
    case 0:
        PendingIndex = PendingIndex == 1 ? n : PendingIndex - 1;
        break;
    case 1:
        PendingIndex = PendingIndex == n ? 1 : PendingIndex + 1;
        break;
    case 2:
        if (n == 1) {
            cmdAct_Click(5);
            return;
        }
        remove_pending_entry();
        break;
    default:
        break;
    }
    show_pending_file();
}

// Loads the current file and fills the page from its entries in the parallel lists. If just one
// file is left, the state changes over to a single pending image, as if that file had been browsed
// alone.
void ppgImageList::show_pending_file() {
    const std::int32_t W = CurrentList ? CurrentList->Width() : 0;
    const std::int32_t H = CurrentList ? CurrentList->Height() : 0;
    // A file that does not load leaves the list and the next one is shown in its place; the
    // last one that fails ends the pending state as Abort does.
    for (;;) {
        // Each try starts with a new image, so nothing of a failed load is carried over. The loop
        // ends because each failure shortens the list by one.
        PendingImage = vb::make_ref<c32bppDIB>();
        // The file's bytes are kept just for the last file left, as the icon size box needs them
        // to list the entries of a single icon.
        const bool keep = PendingFiles.size() == 1;
        if (LoadPicture_File(*PendingImage, PendingFiles[static_cast<std::size_t>(PendingIndex - 1)], W, H, keep, 32))
            break;
        if (PendingFiles.size() == 1) {
            cmdAct_Click(5);
            return;
        }
        remove_pending_entry();
    }
    mask_state_for_pending(PendingMaskColors[static_cast<std::size_t>(PendingIndex - 1)]);
    // A reference into PendingKeyTags: both texts must be read before clear_pending_lists below
    // empties that vector.
    const auto& kt = PendingKeyTags[static_cast<std::size_t>(PendingIndex - 1)];
    txtKeyTag(0).Text(kt.first);
    txtKeyTag(1).Text(kt.second);
    if (PendingFiles.size() == 1) {
        // PendingIndex must be 0 before LoadSelectedFiles is called, or it would come back here
        // through the navigator. The image is already loaded, hence the empty name.
        clear_pending_lists();
        PendingIndex = 0;
        vb::ComboBox& sizes = cboIconSize();
        sizes.Tag = "na";
        FillIconSizes();
        LoadSelectedFiles("");
        sizes.Tag.clear();
    } else {
        FillIconSizes();
        DrawSample();
    }
    // Tested because LoadSelectedFiles drops PendingImage when an error occurs inside it.
    if (PendingImage) PendingImage->Alpha(static_cast<ENUM_ALPHA_TYPE>(-1));
}

// Sets the mask check box and the colour swatch for the image just loaded. PendingImage must not
// be null.
void ppgImageList::mask_state_for_pending(std::int32_t mask_color) {
    vb::CheckBox& box = chkUseMask();
    vb::Label& swatch = lblMaskColor();
    // Marks the changes below as made by code; cleared at the end, so that later clicks count as
    // the user's.
    box.Tag = "na";
    // An image that brings its own transparency takes no mask colour, so the box is disabled and
    // the swatch shows the button colour.
    if (PendingImage->Alpha() != ENUM_ALPHA_TYPE::Alpha_None) {
        box.Enabled(false);
        box.Value(0);
        swatch.BackColor(win::GetSysColor(win::COLOR_BTNFACE));
    } else {
        box.Enabled(true);
        if (mask_color != -1) {
            box.Value(1);
            swatch.ForeColor(static_cast<std::uint32_t>(mask_color));
            swatch.BackColor(static_cast<std::uint32_t>(mask_color));
            // The image was reloaded when the navigator came to it, so the remembered colour has
            // to be made transparent again.
            PendingImage->MakeTransparent(mask_color, false);
        } else {
            std::int32_t alpha = 0;
            // With no colour chosen, the swatch proposes the colour of one pixel but the box stays
            // unticked. A result of -1 leaves the swatch as it is.
            const std::int32_t colour = PendingImage->GetPixel(1, 1, alpha);
            if (colour != -1) swatch.BackColor(static_cast<std::uint32_t>(colour));
            box.Value(0);
        }
    }
    box.Tag.clear();
}

}  // namespace pelisk
