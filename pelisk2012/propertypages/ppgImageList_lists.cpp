// The image-list page's work on whole lists: the new-list panel (create, or change the key of
// the current list), the Miscellaneous menu with the removal of lists, and the Import Export
// menu.
#include <cctype>
#include <cmath>
#include <limits>

#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/propertypages/imagelist_io.h"
#include "pelisk2012/propertypages/ppgImageList.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/menu.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/textbox.h"

namespace pelisk {

namespace {

// A whole text that reads as a number: blanks around it, an optional sign, digits with at
// most one "." among them.
bool numeric_text(const std::string& text, double& value) {
    // The index i and the length n close in on the text from both ends, so that "  12.5 " is
    // judged as "12.5". On a false return value stays as the caller set it.
    std::size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (n > i && text[n - 1] == ' ') --n;
    // Empty text and text of blanks alone end here.
    if (i == n) return false;
    // The start is kept before the sign is skipped, so that the conversion below still sees the
    // sign.
    std::size_t start = i;
    if (text[i] == '+' || text[i] == '-') ++i;
    bool digits = false, point = false;
    // A second point, a blank between digits or an exponent such as "1e3" makes the whole text
    // non-numeric, although strtod alone would accept the start of it.
    for (; i < n; ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    // A lone "+" or "." gets this far without a digit and is refused; "5." and ".5" pass.
    if (!digits) return false;
    value = std::strtod(text.substr(start, n - start).c_str(), nullptr);
    return true;
}

// Rounds half to even into a 32-bit whole number; overflow (6) beyond its range.
std::int32_t to_long(double v) {
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(v);
    // The range is tested while the value is still a double, because converting an out-of-range
    // double to an integer is undefined in C++.
    if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        vb::raise(vb::ErrorNumber::Overflow, "ppgImageList");
    return static_cast<std::int32_t>(r);
}

bool equal_ignoring_case(const std::string& a, const std::string& b) { return vb::LCase(a) == vb::LCase(b); }

// Shows a popup menu at the pointer, owned by `owner`; the chosen id, 0 when dismissed.
int track_menu(win::HMENU menu, win::HWND owner) {
    win::POINT pt{};
    win::GetCursorPos(&pt);
    // TPM_RETURNCMD hands the chosen id back as the result instead of sending a command message to
    // the owner, so the callers can switch on it directly.
    const int id = static_cast<int>(win::TrackPopupMenu(menu, win::TPM_RETURNCMD | win::TPM_NOANIMATION, pt.x, pt.y, 0,
                                                        owner, nullptr));
    // The menu is used up here: a caller builds a new one for each call and must not touch the
    // handle afterwards.
    win::DestroyMenu(menu);
    return id;
}

}  // namespace

// ---- the new-list panel ----------------------------------------------------------------------

void ppgImageList::cmdCreateIL_Click(int Index) {
    // One panel serves two jobs, and the disabled width box is what tells them apart:
    // cmdMisc_Click disables it for a key change. This must be read before close_panel, which
    // enables the box again.
    const bool key_change = !txtILID(1).Enabled();
    // Enabling both size boxes also puts the panel back into its create mode for the next use.
    auto close_panel = [this] {
        picNewList().Visible(false);
        txtILID(0).Text("Key");
        for (int i = 1; i <= 2; ++i) {
            txtILID(i).Text("");
            txtILID(i).Enabled(true);
        }
    };
    auto create_caption = [this] {
        cmdCreateIL(0).Caption("Create");
        cmdCreateIL(0).ToolTipText = "Create new Image List";
    };
    // A refusal leaves the panel open with its texts, so that the entry can be corrected. The id
    // passed on is 4 for the key, 5 for the width, 6 for the height and 0 where no single box is
    // to blame.
    auto refuse = [this](const char* text, int id) { ShowMessage(text, id, btn_ok, btn_none, btn_none); };

    try {
        // Button 1 cancels. Leaving the create mode selects the first list, if there is one; the
        // closing "[New Image List]" entry accounts for one item, hence the test for more than
        // one.
        if (Index == 1) {
            if (!key_change) {
                if (cboKey().ListCount() > 1) cboKey().ListIndex(0);
            } else {
                create_caption();
            }
            picBase().Enabled(true);
            // cmdMisc_Click hides this button when it opens the panel for a key change; its
            // visibility is derived again from cmdAct(2) rather than remembered.
            cmdAct(5).Visible(cmdAct(2).Enabled());
            close_panel();
            return;
        }

        auto lists = EditedControl->ImageLists();
        const std::string key = txtILID(0).Text();
        if (key.empty()) return refuse("The key for the new image list cannot be blank.", 4);
        // On a key change the list's own key does not count as a duplicate, so "Lista" can become
        // "LISTA" although the two are equal when case is ignored.
        if (lists->IsKeyAssigned(key) > 0 && (!key_change || !equal_ignoring_case(key, cboKey().Text())))
            return refuse("That key is not unique among the other image lists.", 4);

        if (key_change) {
            vb::ComboBox& combo = cboKey();
            create_caption();
            // This comparison is exact, unlike the one above: an untouched key closes the panel
            // without marking anything as changed, while a change of case alone goes on as a real
            // change.
            if (key == combo.Text()) {
                picBase().Enabled(true);
                close_panel();
                return;
            }
            // The old key has to be saved before its entry is removed, since the list is still
            // filed under it and is looked up by it further down.
            const std::string old_key = combo.Text();
            // The list's entry and the closing entry both come out, and the closing entry is added
            // again after the new key. With A, B and the closing entry, renaming A removes item 0,
            // then item 1 of the two left, and adds the new key and the closing entry behind B.
            combo.RemoveItem(combo.ListIndex());
            combo.RemoveItem(combo.ListCount() - 1);
            combo.AddItem(key);
            combo.ItemData(combo.NewIndex(), entry_token(CurrentList));
            // Windows sends no selection-change notification for CB_SETCURSEL. The current list is
            // the same one as before, so nothing has to be loaded again.
            win::SendMessage(combo.hWnd(), win::CB_SETCURSEL, static_cast<win::WPARAM>(combo.NewIndex()), 0);
            combo.AddItem("[New Image List]");
            lists->Item(vb::Variant(old_key))->Key(key);
            EditedControl->UpdateLists();
            ImmediateChange();
            picBase().Enabled(true);
            close_panel();
            return;
        }

        std::int32_t size[2] = {0, 0};
        // Both boxes are checked before either is converted. The limit applies to the unrounded
        // value: "0.6" is refused although it would round to 1.
        for (int i = 1; i <= 2; ++i) {
            double v = 0;
            if (!numeric_text(txtILID(i).Text(), v))
                return refuse("The width and height must be numeric and cannot be less than one pixel.", 4 + i);
            if (v < 1) return refuse("The width and height cannot be less than one pixel.", 4 + i);
        }
        for (int i = 1; i <= 2; ++i) {
            double v = 0;
            numeric_text(txtILID(i).Text(), v);
            // A fraction is accepted and rounded, so "2.5" makes 2 pixels. A number beyond 32 bits
            // raises overflow, which the handler at the end reports with the panel still open.
            size[i - 1] = to_long(v);
        }
        // A maximum of zero images means that the size itself is unusable, so nothing is added.
        if (lists->MaxImages(size[0], size[1]) == 0) return refuse("This control cannot support images of that size.", 0);
        vb::Ref<cImageList> list = lists->Add(size[0], size[1], txtILID(0).Text(), 1);
        // Here the panel closes after the message, unlike the refusals above: no box holds a value
        // that could be corrected.
        if (!list) {
            refuse("System resources are preventing creation of the new image list.", 0);
            close_panel();
            return;
        }
        picBase().Enabled(true);
        // The page keeps its own reference to the list whose token goes into the combo entry
        // below.
        ListObjects.push_back(list);
        vb::ComboBox& combo = cboKey();
        // The closing entry is taken out and added again so that it stays behind the new key;
        // other code counts on that when it subtracts it from ListCount.
        combo.RemoveItem(combo.ListCount() - 1);
        combo.AddItem(key);
        const int entry = combo.NewIndex();
        combo.ItemData(entry, entry_token(list));
        combo.AddItem("[New Image List]");
        // The entry is selected after its ItemData and the closing entry are in place, so that
        // whatever answers the selection finds the combo complete.
        combo.ListIndex(entry);
        mark_changed();
        close_panel();
    } catch (const vb::Error& e) {
        report(e);
    }
}

// ---- the Miscellaneous menu ---------------------------------------------------------------------

void ppgImageList::cmdMisc_Click() {
    // The combo holds the closing "[New Image List]" entry besides the lists, so one item means no
    // list at all. Greyed items cannot be chosen, which keeps 500 and 600 from being returned
    // then.
    const bool lists = cboKey().ListCount() > 1;
    const win::UINT grey = lists ? win::MF_STRING : win::MF_STRING | win::MF_GRAYED | win::MF_DISABLED;
    win::HMENU menu = win::CreatePopupMenu();
    win::AppendMenu(menu, grey, 500, "Change ImageList Key");
    win::AppendMenu(menu, grey, 600, "Delete ALL Image Lists");
    win::AppendMenu(menu, win::MF_SEPARATOR, 111, nullptr);
    win::AppendMenu(menu, win::MF_STRING | (ShowCheckerBoard ? win::MF_CHECKED : 0), 300, "Use checker board");
    win::AppendMenu(menu, win::MF_STRING | (BeepOnMessage ? win::MF_CHECKED : 0), 50, "Message Box Beeps");
    switch (track_menu(menu, hWnd())) {
    case 500: {
        // The item needs a current list; the page offers it only while one is.
        if (!CurrentList) return;
        // Prepares the new-list panel for a key change. The two size boxes show the current size
        // but are disabled, and cmdCreateIL_Click recognises the mode by that.
        cmdCreateIL(0).Caption("&Update");
        cmdCreateIL(0).ToolTipText = "Change the Key";
        txtILID(1).Enabled(false);
        txtILID(2).Enabled(false);
        txtILID(0).Text(cboKey().Text());
        txtILID(1).Text(std::to_string(CurrentList->Width()));
        txtILID(2).Text(std::to_string(CurrentList->Height()));
        // The page behind the panel stays disabled until cmdCreateIL_Click cancels or finishes;
        // each of its ways out that closes a key change enables picBase again.
        picBase().Enabled(false);
        cmdAct(5).Visible(false);
        picNewList().Enabled(true);
        picNewList().Visible(true);
        picNewList().ZOrder(0);
        // SetFocus raises an error when the box cannot take the focus; the panel is usable without
        // it.
        try {
            txtILID(0).SetFocus();
        } catch (const vb::Error&) {
        }
        break;
    }
    case 600:
        // Nothing is deleted at this point. The question is shown under id 8 and the method ends.
        ShowMessage("Are you sure you want all image lists deleted. There is no undo", 8, btn_no, btn_yes, btn_none);
        break;
    case 300:
        ShowCheckerBoard = !ShowCheckerBoard;
        // The cached board is dropped, and DrawSampleBackground builds a new one when it next
        // needs it.
        CheckerBoardDib = nullptr;
        // Redraws what the sample area is showing: the pending image, the bare background without
        // a list, or the highlighted image. With no highlight yet, DrawThumbnails picks the first
        // image and draws its sample as well.
        if (cmdAct(2).Enabled()) {
            if (PendingImage) DrawSample();
        } else if (!CurrentList) {
            DrawSampleBackground();
        } else if (SelectedIndex != 0) {
            DrawSelectedSample();
        } else {
            DrawThumbnails();
        }
        break;
    case 50:
        BeepOnMessage = !BeepOnMessage;
        break;
    default:
        break;
    }
}

// Needs a current list and its key still showing in the combo, because the removal goes by that
// text.
void ppgImageList::RemoveCurrentList() {
    try {
        // Two items are the last list and the closing entry, so this applies to a pending image
        // when no other list will remain.
        if (PendingImage && cboKey().ListCount() <= 2) cmdAct_Click(5);
        Changed(false);
        CurrentList->Images()->BackupImages(3);
        // The page lets go of its current list before the collection removes it, so CurrentList
        // does not go on pointing at a removed list.
        CurrentList = nullptr;
        EditedControl->ImageLists()->Remove(vb::Variant(cboKey().Text()));
        EditedControl->UpdateLists();
        ImmediateChange();
        picImages().Cls();
        picImages().Enabled(false);
        // Runs after Remove, which still needed the old combo text.
        LoadListKeys();
        // Taken from Changed() at the very end, so that it reflects whatever the steps above left
        // there.
        ListChanged = Changed();
    } catch (const vb::Error& e) {
        report(e);
    }
}

// ---- the Import Export menu ------------------------------------------------------------------------

void ppgImageList::cmdImportExport_Click() {
    // Unsaved changes are settled first: the question goes out under id 2 and the menu is not
    // opened in this call.
    if (Changed()) {
        ShowMessage("You have made changes to this image list. Save those changes?", 2, btn_cancel, btn_no, btn_yes);
        return;
    }
    auto lists = EditedControl->ImageLists();
    const bool any = cboKey().ListCount() >= 2;
    const win::UINT grey = any ? win::MF_STRING : win::MF_STRING | win::MF_GRAYED | win::MF_DISABLED;
    win::HMENU menu = win::CreatePopupMenu();
    win::AppendMenu(menu, grey, 100, "Export Current List");
    win::AppendMenu(menu, grey, 110, "Export All Lists");
    win::AppendMenu(menu, win::MF_SEPARATOR, 1962, nullptr);
    win::AppendMenu(menu, win::MF_STRING, 200, "Import From an Exported List");
    win::AppendMenu(menu, win::MF_STRING, 210, "Import From a VB Image Control");
    win::AppendMenu(menu, win::MF_SEPARATOR, 1962, nullptr);
    // While compression is on, the item stays enabled even without lists, so that it can be
    // switched off; switching it on requires at least one list.
    win::AppendMenu(menu, lists->Compression() ? win::MF_STRING | win::MF_CHECKED : grey, 50, "Compress Image Data");
    const int id = track_menu(menu, hWnd());
    if (id == 0) return;
    if (id == 50) {
        lists->Compression(!lists->Compression());
        return;
    }
    if (id == 100 || id == 110) {
        win::BROWSEINFO bi;
        bi.hwndOwner = hWnd();
        bi.lpszTitle = "Select Target Folder";
        bi.ulFlags = win::BIF_RETURNONLYFSDIRS;
        // A null result means that the dialog was cancelled. Otherwise the caller owns the
        // returned item list and has to free it with CoTaskMemFree, after the path has been read
        // from it.
        win::PIDLIST_ABSOLUTE chosen = win::SHBrowseForFolder(&bi);
        Refresh();
        if (!chosen) return;
        std::string folder;
        const bool read = win::SHGetPathFromIDList(chosen, &folder);
        win::CoTaskMemFree(chosen);
        if (!read) {
            ShowMessage(ppg::text_folder_failed, 0, btn_ok, btn_none, btn_none);
            return;
        }
        std::vector<std::string> keys;
        vb::ComboBox& combo = cboKey();
        if (id == 100) keys.push_back(combo.Text());
        else
            for (int i = 0; i <= combo.ListCount() - 2; ++i) keys.push_back(combo.List(i));
        const ppg::ImageListIoResult r = ppg::ExportImageLists(*lists, keys, folder);
        ShowMessage(r.message, 0, btn_ok, btn_none, btn_none);
        return;
    }
    if (id != 200 && id != 210) return;
    FileDialogRecord record;
    record.filter = id == 200 ? "Image List Exports|*.tIQ|All Files|*.*"
                              : "VB Forms|*.frm|VB User Controls|*.ctl|Forms|*.form|All Files|*.*";
    record.title = "Select ImageList Source";
    record.capacity = 256;
    // File must exist, explorer style, long names, sizing border, not added to the recent
    // documents.
    record.flags = 0x02A81000u;
    std::string path;
    try {
        path = ShowFileDialog(record, true);
    } catch (const vb::Error& e) {
        report(e);
        return;
    }
    // An empty path ends the import without a message.
    if (path.empty()) return;
    const ppg::ImageListIoResult r =
        id == 200 ? ppg::ImportImageListFile(*lists, path) : ppg::ImportFormSource(*lists, path);
    // Both the flag and the list are required, since the list becomes the current one below.
    if (!r.ok || !r.list) {
        ShowMessage(r.message, 0, btn_ok, btn_none, btn_none);
        return;
    }
    // The outgoing list gets the same call with 3 as in RemoveCurrentList, and gets it before
    // CurrentList is replaced; the call with 1 must reach the imported list, so it follows the
    // assignment.
    if (CurrentList) CurrentList->Images()->BackupImages(3);
    CurrentList = r.list;
    CurrentList->Images()->BackupImages(1);
    EditedControl->UpdateLists();
    ImmediateChange();
    ShowMessage(r.message, 7, btn_ok, btn_none, btn_none);
}

}  // namespace pelisk
