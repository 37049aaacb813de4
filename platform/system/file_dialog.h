#pragma once
// Our own file and folder dialog: one top-level window of its own class that draws the
// folder path, a scrolling list of the folder (folders first, then the files that match the
// current filter; hidden entries left out), the filter choice, its buttons and its own
// questions, with an EDIT child for the name.
//
// Keys: Enter accepts (or, in the list on a folder, opens it), Escape cancels, Backspace in
// the list (or Alt+Up anywhere) goes one folder up, the arrows, Page Up/Down, Home and End
// move in the list (with Shift they extend a selection of several files, where allowed;
// Ctrl+click adds or takes one), typing in the list selects the first entry that starts with
// what was typed, Tab moves between the list and the name. The arrows and Page Up/Down work
// from the name box too, and hand the list the keyboard; while nothing is selected the first
// arrow takes the focused entry. Alt and a button's underlined letter press the button;
// Alt+T opens the filter's list (arrows and Enter choose, Escape closes it). A double click
// opens a folder or accepts a file.
//
// The new-folder button makes "Nova pasta" (or "Nova pasta (2)" ...) and puts a box over its
// row for its name: Enter or a click elsewhere gives the name typed, Escape keeps the first.
//
// It stays open and says why when a name cannot be taken (a missing file under
// OFN_FILEMUSTEXIST, a missing folder under OFN_PATHMUSTEXIST), and asks before replacing an
// existing file under OFN_OVERWRITEPROMPT (Não is the default answer).

#include <optional>
#include <string>
#include <vector>

#include "platform/system/common_dialogs.h"

namespace win {

inline constexpr const char* file_dialog_class = "PeliskFileDialog";

// Where things are and what the dialog shows, in client pixels (tests aim clicks with it and
// check what it shows).
struct FileDialogState {
    std::string folder;                  // the folder listed
    std::vector<std::string> items;      // the names listed, in order
    std::vector<bool> item_is_folder;
    std::vector<int> selected;           // indexes of the selected entries
    int focus_item = -1;
    int top_item = 0;                    // the first row shown
    int visible_rows = 0;
    std::string name;                    // the name box's text
    int filter_index = 0;                // from 1; 0 without filters
    std::string message;                 // why it stayed open; empty when nothing is wrong
    std::string status;                  // a folder picker's status text
    bool question_open = false;          // the overwrite question is shown
    bool renaming = false;               // a new folder's name is being typed
    HWND rename_box;                     // the EDIT over its row, while so
    bool filter_list_open = false;
    bool has_new_folder = false;
    HWND list, name_box;                 // the list and the EDIT child (null in a folder picker)
    RECT list_rect;                      // the list child's place in the client area
    int row_height = 0;
    RECT ok_button, cancel_button, up_button, new_folder_button, filter_box;
    RECT yes_button, no_button;          // the question's, when open
};
// The state of a dialog window of our class; nothing for another window.
std::optional<FileDialogState> file_dialog_state(HWND dialog);
// The screen rectangle of the open filter list's row `index` (tests click it).
std::optional<RECT> file_dialog_filter_row(HWND dialog, int index);

namespace detail {

// Shows our dialog for the request and waits for the answer (the owner is disabled by the
// caller). A folder picker's callback is called with the dialog's window.
DialogAnswer run_own_dialog(const DialogRequest& request, BFFCALLBACK callback = nullptr, LPARAM data = 0);

// The folder a picker's callback selects when it starts (and the status text it sets), got
// from a hidden picker window: what the ways without our dialog open on.
void picker_start(DialogRequest& request, BFFCALLBACK callback, LPARAM data);

}  // namespace detail

}  // namespace win
