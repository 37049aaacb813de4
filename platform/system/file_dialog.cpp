// Our own file and folder dialog: the dialog window (path, buttons, filter choice, name box,
// message line, overwrite question), its list child (the folder's entries, with the
// window's standard scroll bar) and the filter's drop-down list.
#include "platform/system/file_dialog.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/gdi/user_drawing.h"
#include "platform/system/dialog_modal.h"
#include "platform/system/dialog_parts.h"
#include "platform/system/dialog_paths.h"
#include "platform/user/edit.h"
#include "platform/user/scrollbar.h"

namespace win {

namespace {

namespace fs = std::filesystem;

constexpr const char* list_class = "PeliskFileDialogList";
constexpr const char* drop_class = "PeliskFileDialogDrop";

constexpr int client_width = 560, file_client_height = 400, folder_client_height = 380;
constexpr int margin = 10, gap = 8, row_height = 24, label_width = 50, button_width = 88;
constexpr int message_height = 18;
constexpr int edge = 2;  // the sunken edge round the list, the name box and the boxes
constexpr DWORD type_select_ms = 1000;
// The child id by which the dialog knows that an EN_CHANGE comes from the name box.
constexpr UINT_PTR name_box_id = 100;

constexpr COLORREF message_color = RGB(160, 0, 0);
constexpr COLORREF folder_fill = RGB(240, 200, 80), folder_rim = RGB(170, 130, 30);
constexpr COLORREF file_rim = RGB(120, 120, 120);

// The values index Layout::buttons, so button_count must stay last. The filter box is no push
// button but has an id here so that the same hit test finds it.
enum Button { ok_id, cancel_id, up_id, new_folder_id, yes_id, no_id, filter_id, button_count };

struct Item {
    std::string name;
    std::string key;  // folded for sorting and for typing to select
    bool folder = false;
};

// All rectangles are in the dialog's client coordinates. Parts that a kind of dialog does not have
// keep their empty rectangle, which no point can hit.
struct Layout {
    RECT instruction{}, status{}, path_label{}, path_box{}, list{}, name_label{}, name_box{}, filter_label{},
        filter_box{}, message{}, question{}, question_text{};
    RECT buttons[button_count]{};
};

// The state shared by the dialog window, its list and the drop-down, which reach it through their
// user data, and by the two subclassed edit boxes, which hold a pointer to it. It lives on the
// stack of the function that runs the dialog, so destroy() has to detach the windows before that
// function returns.
struct Dialog {
    DialogRequest req;
    BFFCALLBACK callback = nullptr;
    LPARAM data = 0;
    HWND hwnd, list, edit, drop;
    // The edit's own procedure and the one put in its place. destroy() restores the first before
    // it frees the second.
    WNDPROC edit_proc = nullptr, edit_sub = nullptr;
    // The box over a new folder's row in which the user names it (made once, hidden when
    // not in use).
    HWND rename;
    WNDPROC rename_proc = nullptr, rename_sub = nullptr;
    // True while the rename box is open. It is cleared before the box is hidden, so that the loss
    // of focus this causes does not end the renaming a second time.
    bool renaming = false;
    std::string renamed;  // the folder being named
    HFONT font;
    int row_h = 18;
    Layout l;

    std::string folder;
    std::vector<Item> items;
    // One flag for each entry of `items`, at the same index; read_folder resets both together.
    std::vector<char> selected;
    // The entry the keyboard is on, the fixed end of a Shift range and the first row shown. The
    // first two are -1 in an empty folder.
    int focus = -1, anchor = -1, top = 0;
    int filter = 0;  // from 1; 0 without filters
    // The highlighted row of the drop-down, counted from 0 while `filter` counts from 1: filter 2
    // is row 1.
    int drop_hot = -1;
    std::string message, status;
    bool ok_enabled = true;
    bool question = false;
    int question_focus = no_id;
    std::vector<std::string> pending;  // the names the question is about
    // mouse_button is where the press began and holds until release; pressed equals it while the
    // pointer is over that button and is -1 otherwise. Both are -1 when no press is under way.
    int pressed = -1, mouse_button = -1;
    std::string typed;
    DWORD typed_time = 0;
    ITEMIDLIST selection;  // what BFFM_SELCHANGED hands the callback
    // Ends the modal loop. finish() and cancel() set it, and whichever comes first decides the
    // answer.
    bool done = false;
    DialogAnswer answer;

    bool is_folder_picker() const { return req.kind == DialogKind::Folder; }
    bool multiple() const { return req.multiple && req.kind == DialogKind::Open; }
};

// ---- small helpers ------------------------------------------------------------------------

std::string fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

using detail::has_extension;
using detail::is_folder;
using detail::is_plain_file;

// The check for a trailing slash keeps an entry of the root at "/a" rather than "//a".
std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}
// "/a/b" gives "/a", and both "/a" and "/" give "/", so climbing ends at the root.
std::string parent_of(const std::string& folder) {
    const auto slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return folder.substr(0, slash);
}
std::string name_of(const std::string& path) { return detail::name_part(path); }
// Works on the text alone, without following links: "/a/b/../c/" becomes "/a/c". The size check
// keeps the root's own slash.
std::string normal(const std::string& p) {
    std::string s = fs::path(p).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
Dialog* dialog_of(HWND h) { return detail::window_state<Dialog>(h); }

// A letter typed with Alt (and without Ctrl, so not AltGr) names a button; the sdl display
// still hands it over as text, which no box or list of ours takes.
bool alt_letter(WPARAM ch) {
    return ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) && GetKeyState(VK_MENU) < 0 &&
           GetKeyState(VK_CONTROL) >= 0;
}

// BF_ADJUST shrinks the rectangle to the inside of the edge, so the fill leaves the edge standing.
// A negative index draws the edge alone, as for the list, whose child window paints its own
// inside.
void sunken_box(HDC dc, RECT r, int fill_index) {
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (fill_index >= 0) FillRect(dc, &r, GetSysColorBrush(fill_index));
}

RECT inset(RECT r, int by) {
    InflateRect(&r, -by, -by);
    return r;
}

// ---- layout -------------------------------------------------------------------------------

Layout layout_of(const Dialog& d) {
    Layout l;
    const int w = client_width;
    const int h = d.is_folder_picker() ? folder_client_height : file_client_height;
    int y = margin;
    if (d.is_folder_picker()) {
        if (!d.req.title.empty()) {
            l.instruction = RECT{margin, y, w - margin, y + message_height};
            y += message_height + 4;
        }
        if (d.req.flags & BIF_STATUSTEXT) {
            l.status = RECT{margin, y, w - margin, y + message_height};
            y += message_height + 4;
        }
    }
    // The path row is filled from the right. "Subir" takes 490 to 550, the new-folder button, if
    // wanted, 394 to 482, and the path box runs from 64 to 386, or to 482 without that button.
    int right = w - margin;
    l.buttons[up_id] = RECT{right - 60, y, right, y + row_height};
    right -= 60 + gap;
    if (d.req.new_folder) {
        l.buttons[new_folder_id] = RECT{right - button_width, y, right, y + row_height};
        right -= button_width + gap;
    }
    l.path_label = RECT{margin, y, margin + label_width, y + row_height};
    l.path_box = RECT{margin + label_width + 4, y, right, y + row_height};
    y += row_height + gap;

    int list_bottom;
    if (d.is_folder_picker()) {
        // The picker has no name or filter row, so its message shares the bottom row with the
        // buttons: message 10 to 358, OK 366 to 454, cancel 462 to 550.
        const int yb = h - margin - row_height;
        l.buttons[cancel_id] = RECT{w - margin - button_width, yb, w - margin, yb + row_height};
        l.buttons[ok_id] = RECT{w - margin - 2 * button_width - gap, yb, w - margin - button_width - gap, yb + row_height};
        l.message = RECT{margin, yb, l.buttons[ok_id].left - gap, yb + row_height};
        list_bottom = yb - gap;
    } else {
        l.message = RECT{margin, h - margin - message_height, w - margin, h - margin};
        const int y2 = l.message.top - 6 - row_height;
        const int y1 = y2 - gap - row_height;
        const int box_left = margin + label_width + 4, box_right = w - margin - button_width - gap;
        l.name_label = RECT{margin, y1, margin + label_width, y1 + row_height};
        l.name_box = RECT{box_left, y1, box_right, y1 + row_height};
        l.buttons[ok_id] = RECT{w - margin - button_width, y1, w - margin, y1 + row_height};
        l.filter_label = RECT{margin, y2, margin + label_width, y2 + row_height};
        l.filter_box = RECT{box_left, y2, box_right, y2 + row_height};
        // The whole box acts as the button that opens the drop-down.
        l.buttons[filter_id] = l.filter_box;
        l.buttons[cancel_id] = RECT{w - margin - button_width, y2, w - margin, y2 + row_height};
        list_bottom = y1 - gap;
        // The question covers the name, the filter and the message while it is open.
        l.question = RECT{margin, y1, w - margin, h - margin};
        const int by = l.question.bottom - 6 - row_height;
        l.buttons[no_id] = RECT{w - margin - 6 - 80, by, w - margin - 6, by + row_height};
        l.buttons[yes_id] = RECT{l.buttons[no_id].left - gap - 80, by, l.buttons[no_id].left - gap, by + row_height};
        l.question_text = RECT{l.question.left + 10, l.question.top + 6, l.question.right - 10, by - 4};
    }
    l.list = RECT{margin, y, w - margin, list_bottom};
    return l;
}

// Tells whether a button is there at the moment. The yes and no rectangles are filled in for a
// file dialog from the start, so this check is what keeps them from answering before the question
// is open.
bool has_button(const Dialog& d, int id) {
    switch (id) {
    case new_folder_id: return d.req.new_folder;
    case yes_id:
    case no_id: return d.question;
    case filter_id: return !d.is_folder_picker() && !d.req.filters.empty();
    default: return true;
    }
}

// ---- the folder's entries -----------------------------------------------------------------

std::vector<std::string> current_patterns(const Dialog& d) {
    if (d.filter < 1 || d.filter > int(d.req.filters.size())) return {"*"};
    return d.req.filters[std::size_t(d.filter - 1)].patterns;
}

bool matches(const std::vector<std::string>& patterns, const std::string& name) {
    for (const std::string& p : patterns) {
        // "*.*" takes every file, names without a dot too, as on the original platform.
        if (p == "*" || p == "*.*") return true;
        // Case is ignored, so "*.txt" also takes "NOTES.TXT".
        if (::fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    }
    return false;
}

// Counts whole rows: a list 256 pixels high with rows of 18 shows 14. The minimum of 1 keeps
// paging and scrolling sensible in a very low window.
int visible_rows(const Dialog& d) {
    RECT rc;
    GetClientRect(d.list, &rc);
    return std::max(1, int(rc.bottom) / d.row_h);
}

// Brings `top` into range and hands the range to the scroll bar. It has to follow whatever moves
// `top` or changes the number of entries. With 20 entries and 14 rows, top is at most 6, and nMax
// is 19 because it names the last row, not the count.
void update_scroll(Dialog& d) {
    const int rows = visible_rows(d);
    const int count = int(d.items.size());
    d.top = std::clamp(d.top, 0, std::max(0, count - rows));
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, count - 1);
    si.nPage = UINT(rows);
    si.nPos = d.top;
    SetScrollInfo(d.list, SB_VERT, &si, TRUE);
}

// Lists the current folder afresh and forgets selection, focus and scroll position. A folder that
// cannot be opened shows as empty. The filter has to be set before the call, since it decides
// which files are kept.
void read_folder(Dialog& d) {
    d.items.clear();
    const std::vector<std::string> patterns = current_patterns(d);
    if (DIR* dir = ::opendir(d.folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const char* n = e->d_name;
            // Hidden entries are left out, as the desktop's dialogs do.
            if (n[0] == '.') continue;
            // The entry type comes with the listing and spares a stat for ordinary entries. Links,
            // and file systems that give no type, need one; as it follows links, a link to a
            // folder counts as a folder.
            bool folder = e->d_type == DT_DIR;
            if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) folder = is_folder(join(d.folder, n));
            // Folders escape the filter, so the user can still walk through them; the picker drops
            // all files.
            if (!folder && (d.is_folder_picker() || !matches(patterns, n))) continue;
            d.items.push_back(Item{n, fold(n), folder});
        }
        ::closedir(dir);
    }
    // Folders come first, then names without regard to case. The exact name settles ties such as
    // "a" and "A", which keeps the order the same from one listing to the next.
    std::sort(d.items.begin(), d.items.end(), [](const Item& a, const Item& b) {
        if (a.folder != b.folder) return a.folder;
        if (a.key != b.key) return a.key < b.key;
        return a.name < b.name;
    });
    d.selected.assign(d.items.size(), 0);
    // The first entry gets the focus but is not selected. list_key relies on this to let the first
    // arrow key take that entry.
    d.focus = d.items.empty() ? -1 : 0;
    d.anchor = d.focus;
    d.top = 0;
    if (d.list) {
        update_scroll(d);
        InvalidateRect(d.list, nullptr, FALSE);
    }
}

// Compares the exact bytes, case included. Callers pass the -1 for a missing name on to functions
// that ignore it.
int find_item(const Dialog& d, const std::string& name) {
    for (std::size_t i = 0; i < d.items.size(); ++i)
        if (d.items[i].name == name) return int(i);
    return -1;
}

// ---- what changes with the selection --------------------------------------------------------

void notify_selection(Dialog& d) {
    if (!d.is_folder_picker() || !d.callback) return;
    int only = -1, count = 0;
    for (std::size_t i = 0; i < d.selected.size(); ++i)
        if (d.selected[i]) only = int(i), ++count;
    d.selection.path = count == 1 && d.items[std::size_t(only)].folder ? join(d.folder, d.items[std::size_t(only)].name)
                                                                       : d.folder;
    d.callback(d.hwnd, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(&d.selection), d.data);
}

void set_name(Dialog& d, const std::string& text) {
    if (!d.edit) return;
    SetWindowText(d.edit, text.c_str());
    // Selects the whole text, so that typing replaces it.
    SendMessage(d.edit, EM_SETSEL, 0, -1);
}

// Carries the selection over to the name box and the callback. One file is written plainly,
// several as "a.txt" "b.txt" with the quotes, the form typed_names takes apart again. With no file
// among the selected entries the box keeps its text, so selecting a folder does not lose a typed
// name.
void selection_changed(Dialog& d) {
    if (d.edit) {
        std::vector<std::string> files;
        for (std::size_t i = 0; i < d.items.size(); ++i)
            if (d.selected[i] && !d.items[i].folder) files.push_back(d.items[i].name);
        if (files.size() == 1) {
            set_name(d, files.front());
        } else if (files.size() > 1) {
            std::string text;
            for (const std::string& f : files) text += (text.empty() ? "\"" : " \"") + f + "\"";
            set_name(d, text);
        }
    }
    notify_selection(d);
    InvalidateRect(d.list, nullptr, FALSE);
}

// Scrolls no further than needed. With 14 rows from top 0, entry 20 moves top to 7, which makes it
// the last row shown.
void ensure_visible(Dialog& d, int i) {
    if (i < 0) return;
    const int rows = visible_rows(d);
    if (i < d.top) d.top = i;
    else if (i >= d.top + rows) d.top = i - rows + 1;
    update_scroll(d);
}

// The plain selection of one entry, which also starts any later Shift range there. An index out of
// range, such as the -1 of find_item, changes nothing.
void select_only(Dialog& d, int i) {
    if (i < 0 || i >= int(d.items.size())) return;
    std::fill(d.selected.begin(), d.selected.end(), 0);
    d.selected[std::size_t(i)] = 1;
    d.focus = d.anchor = i;
    ensure_visible(d, i);
    selection_changed(d);
}

// Selects from the anchor to `to` and leaves the anchor where it is, so repeated Shift steps grow
// or shrink the same range: from anchor 3, going to 6 and then to 4 leaves 3 and 4 selected.
void select_range(Dialog& d, int to) {
    if (to < 0 || to >= int(d.items.size())) return;
    if (d.anchor < 0) d.anchor = to;
    std::fill(d.selected.begin(), d.selected.end(), 0);
    for (int i = std::min(d.anchor, to); i <= std::max(d.anchor, to); ++i) d.selected[std::size_t(i)] = 1;
    d.focus = to;
    ensure_visible(d, to);
    selection_changed(d);
}

void toggle(Dialog& d, int i) {
    if (i < 0 || i >= int(d.items.size())) return;
    d.selected[std::size_t(i)] = !d.selected[std::size_t(i)];
    d.focus = d.anchor = i;
    ensure_visible(d, i);
    selection_changed(d);
}

// Shows a text in the message line, where it stays until go_to opens a folder or the name box
// changes. An empty text clears it.
void say(Dialog& d, std::string text) {
    d.message = std::move(text);
    InvalidateRect(d.hwnd, &d.l.message, FALSE);
}

void hide_rename(Dialog& d);
bool end_rename(Dialog& d, bool keep_typed);

// Opens a folder and, if `select` names an entry in it, selects that one. A folder that does not
// exist leaves the dialog where it is, with a message.
void go_to(Dialog& d, const std::string& folder, const std::string& select = {}) {
    // A renaming under way is finished first, because end_rename builds its paths from the folder
    // still open. A name that is refused is dropped here instead of blocking the move.
    if (d.renaming && !end_rename(d, true)) hide_rename(d);
    const std::string target = normal(folder);
    if (!is_folder(target)) {
        say(d, "A pasta \"" + target + "\" não existe.");
        return;
    }
    d.folder = target;
    read_folder(d);
    d.message.clear();
    InvalidateRect(d.hwnd, nullptr, FALSE);
    if (!select.empty()) {
        if (const int i = find_item(d, select); i >= 0) {
            // select_only reports the selection itself, so returning here keeps the callback from
            // being told twice.
            select_only(d, i);
            return;
        }
    }
    notify_selection(d);
}

// The folder just left is selected in its parent: from "/a/b" the dialog goes to "/a" with "b"
// selected.
void go_up(Dialog& d) {
    if (d.folder == "/") return;
    go_to(d, parent_of(d.folder), name_of(d.folder));
}

// ---- a new folder and its name --------------------------------------------------------------

void hide_rename(Dialog& d) {
    d.renaming = false;
    if (!d.rename) return;
    const bool had_focus = GetFocus() == d.rename;
    ShowWindow(d.rename, SW_HIDE);
    if (had_focus) SetFocus(d.list);
}

// Takes the name in the box. False (the box stays, and the dialog says why) when the name
// cannot be given.
bool end_rename(Dialog& d, bool keep_typed) {
    if (!d.renaming) return true;
    std::string text = GetWindowText(d.rename);
    // Blanks at the ends are cut off and those inside stay: "  my folder " becomes "my folder". A
    // text of blanks alone counts as empty.
    const auto b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    if (!keep_typed || text.empty() || text == d.renamed) {
        hide_rename(d);
        return true;
    }
    if (text == "." || text == ".." || text.find('/') != std::string::npos) {
        say(d, "O nome \"" + text + "\" não é válido para uma pasta.");
        return false;
    }
    const std::string from = join(d.folder, d.renamed), to = join(d.folder, text);
    // Looks at the entry itself without following it, so a dangling link also counts as taken. The
    // check matters because rename() would replace an existing empty folder without complaint.
    if (fs::exists(fs::symlink_status(to))) {
        say(d, "Já existe \"" + text + "\" nesta pasta.");
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        say(d, "Não foi possível renomear a pasta: " + std::string(std::strerror(errno)) + ".");
        return false;
    }
    // The box must be closed before go_to, which would otherwise find the renaming still open and
    // call this function again.
    hide_rename(d);
    go_to(d, d.folder, text);
    return true;
}

// The box over the selected row, holding its name, all of it selected.
void start_rename(Dialog& d, int i) {
    if (i < 0 || i >= int(d.items.size())) return;
    // The box is made on first use as a child of the list and then kept hidden between uses. Its
    // procedure is replaced so that Enter, Escape, the Alt keys and the loss of focus can be
    // handled here.
    if (!d.rename) {
        d.rename = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 10, 10, d.list, HMENU(),
                                  HINSTANCE(), nullptr);
        if (!d.rename) return;
        SendMessage(d.rename, EM_LIMITTEXT, 0, 0);
        SendMessage(d.rename, WM_SETFONT, WPARAM(d.font.id), FALSE);
        Dialog* dp = &d;
        d.rename_proc = reinterpret_cast<WNDPROC>(GetWindowLong(d.rename, GWL_WNDPROC));
        d.rename_sub = MakeWindowProc([dp](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == WM_KEYDOWN && (w == VK_RETURN || w == VK_ESCAPE)) {
                end_rename(*dp, w == VK_RETURN);
                return 0;
            }
            // The characters that belong to keys already handled must not end up in the box as
            // text.
            if (msg == WM_CHAR && (w == '\r' || w == 27 || alt_letter(w))) return 0;
            if (msg == WM_SYSKEYDOWN && (int(w) == VK_UP || (w >= 'A' && w <= 'Z'))) return SendMessage(dp->hwnd, msg, w, l);
            if (msg == WM_KILLFOCUS && dp->renaming) {
                // The edit's own procedure deals with the loss of focus first, since ending the
                // renaming hides the box.
                const LRESULT r = CallWindowProc(dp->rename_proc, h, msg, w, l);
                // Elsewhere the name is taken as typed; one that cannot be given is let go.
                if (!end_rename(*dp, true)) hide_rename(*dp);
                return r;
            }
            return CallWindowProc(dp->rename_proc, h, msg, w, l);
        });
        SetWindowLong(d.rename, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(d.rename_sub));
    }
    // This may change `top`, so it has to come before the box's position is worked out: entry 9
    // with top 4 and rows of 18 lies at 90.
    ensure_visible(d, i);
    InvalidateRect(d.list, nullptr, FALSE);
    RECT rc;
    GetClientRect(d.list, &rc);
    const int y = (i - d.top) * d.row_h;
    // end_rename needs the old name as the source of the rename, and compares the typed text with
    // it to see whether anything changed.
    d.renamed = d.items[std::size_t(i)].name;
    d.renaming = true;
    SetWindowText(d.rename, d.renamed.c_str());
    // Starts just left of the row's text, which is drawn from 24, and ends 2 pixels before the
    // right edge, but is at least 40 wide.
    MoveWindow(d.rename, 22, y, std::max(40, int(rc.right) - 24), d.row_h, TRUE);
    ShowWindow(d.rename, SW_SHOW);
    SetFocus(d.rename);
    SendMessage(d.rename, EM_SETSEL, 0, -1);
}

// Creates a folder under the first free name and opens the rename box on it at once. If an open
// renaming is refused, nothing is created.
void new_folder(Dialog& d) {
    if (!end_rename(d, true)) return;
    std::string name = "Nova pasta";
    // Tries "Nova pasta", then "Nova pasta (2)" and so on up to 999. If all are taken, mkdir fails
    // on the last one and the message says why.
    for (int n = 2; n < 1000 && fs::exists(join(d.folder, name)); ++n) name = "Nova pasta (" + std::to_string(n) + ")";
    if (::mkdir(join(d.folder, name).c_str(), 0777) != 0) {
        say(d, "Não foi possível criar a pasta: " + std::string(std::strerror(errno)) + ".");
        return;
    }
    go_to(d, d.folder, name);
    start_rename(d, find_item(d, name));
}

// ---- answering ------------------------------------------------------------------------------

void finish(Dialog& d, std::vector<std::string> paths) {
    if (d.done) return;
    d.done = true;
    d.answer.accepted = !paths.empty();
    d.answer.paths = std::move(paths);
    d.answer.filter_index = d.filter;
}

void cancel(Dialog& d) {
    if (d.done) return;
    d.done = true;
    d.answer = DialogAnswer{};
}

// Holds back the paths until the user has answered. The name box is a child window lying where the
// question is drawn, so it is hidden, and the focus moves to the dialog window, whose procedure
// then gets the keys. The choice starts on no, so a hasty Enter overwrites nothing.
void open_question(Dialog& d, std::vector<std::string> paths) {
    d.pending = std::move(paths);
    d.question = true;
    d.question_focus = no_id;
    if (d.edit) ShowWindow(d.edit, SW_HIDE);
    SetFocus(d.hwnd);
    InvalidateRect(d.hwnd, nullptr, FALSE);
}

// Yes finishes with the paths held back. No brings back the name box with its text, so the user
// can type another name.
void answer_question(Dialog& d, bool yes) {
    d.question = false;
    if (d.edit) {
        ShowWindow(d.edit, SW_SHOW);
        SetFocus(d.edit);
    }
    InvalidateRect(d.hwnd, nullptr, FALSE);
    if (yes) finish(d, std::move(d.pending));
    d.pending.clear();
}

// The names typed in the name box: one, or with several files allowed, each in quotes.
std::vector<std::string> typed_names(const Dialog& d, const std::string& text) {
    std::vector<std::string> names;
    if (d.multiple() && text.find('"') != std::string::npos) {
        std::size_t i = 0;
        while ((i = text.find('"', i)) != std::string::npos) {
            const std::size_t end = text.find('"', i + 1);
            if (end == std::string::npos) break;
            if (end > i + 1) names.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
        }
        return names;
    }
    names.push_back(text);
    return names;
}

// The OK button, Enter and a double click on a file all end here. It either opens a folder, shows
// a message, asks about overwriting or finishes. `from_list` says that the list had the keyboard,
// in which case a selected folder is opened before the name box is looked at.
void accept(Dialog& d, bool from_list) {
    if (d.question || d.done) return;
    if (!end_rename(d, true)) return;
    if (d.is_folder_picker()) {
        // The callback can switch OK off with BFFM_ENABLEOK; this check makes that hold for Enter
        // as well.
        if (!d.ok_enabled) return;
        notify_selection(d);  // refreshes d.selection
        // Read after the callback has run, because the callback may have moved the picker to
        // another folder.
        std::string chosen = d.folder;
        int count = 0, only = -1;
        for (std::size_t i = 0; i < d.selected.size(); ++i)
            if (d.selected[i]) ++count, only = int(i);
        if (count == 1 && d.items[std::size_t(only)].folder) chosen = join(d.folder, d.items[std::size_t(only)].name);
        finish(d, {chosen});
        return;
    }
    std::vector<int> sel;
    for (std::size_t i = 0; i < d.selected.size(); ++i)
        if (d.selected[i]) sel.push_back(int(i));
    // Enter in the list on one folder opens it.
    if (from_list && sel.size() == 1 && d.items[std::size_t(sel[0])].folder) {
        go_to(d, join(d.folder, d.items[std::size_t(sel[0])].name));
        return;
    }
    std::string text = GetWindowText(d.edit);
    const auto b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    // With no name typed, OK opens the selected folder, if there is exactly one, and otherwise
    // leaves the dialog as it is.
    if (text.empty()) {
        if (sel.size() == 1 && d.items[std::size_t(sel[0])].folder) go_to(d, join(d.folder, d.items[std::size_t(sel[0])].name));
        return;
    }
    const std::vector<std::string> names = typed_names(d, text);
    if (names.empty()) return;
    std::vector<std::string> paths;
    // A name starting with "/" is taken as a full path, and others are looked for in the open
    // folder. Normalising settles "..": with "/a/b" open, "../c.txt" becomes "/a/c.txt". The names
    // are never empty here, so front() has a character to read.
    for (const std::string& n : names) {
        if (n.find_first_of("*?") != std::string::npos) {
            say(d, "O nome \"" + n + "\" não é válido.");
            return;
        }
        paths.push_back(normal(n.front() == '/' ? n : join(d.folder, n)));
    }
    // A folder's name opens the folder.
    if (paths.size() == 1 && is_folder(paths.front())) {
        go_to(d, paths.front());
        set_name(d, "");
        return;
    }
    const bool save = d.req.kind == DialogKind::Save;
    bool exists = false;
    // The first path that fails a check ends the attempt with its message, and none of the others
    // is accepted.
    for (std::string& p : paths) {
        if (is_folder(p)) {
            say(d, "\"" + name_of(p) + "\" é uma pasta.");
            return;
        }
        // When saving, "carta" with the default extension "txt" or ".txt" becomes "carta.txt".
        // When opening, a file that exists under the typed name keeps it. The checks below have to
        // come after this, so that they test the final name.
        if (!d.req.default_extension.empty() && !has_extension(p) && (save || !is_plain_file(p))) {
            std::string ext = d.req.default_extension;
            if (ext.front() == '.') ext.erase(0, 1);
            p += "." + ext;
        }
        const std::string folder = parent_of(p);
        if ((d.req.flags & OFN_PATHMUSTEXIST) && !is_folder(folder)) {
            say(d, "A pasta \"" + folder + "\" não existe.");
            return;
        }
        if (!save && (d.req.flags & OFN_FILEMUSTEXIST) && !is_plain_file(p)) {
            say(d, "O arquivo \"" + name_of(p) + "\" não existe.");
            return;
        }
        // Remembers whether any of the paths is taken; one is enough for the question.
        exists = exists || is_plain_file(p);
    }
    if (save && exists && (d.req.flags & OFN_OVERWRITEPROMPT)) {
        open_question(d, std::move(paths));
        return;
    }
    finish(d, std::move(paths));
}

// ---- the filter's drop-down -----------------------------------------------------------------

void close_drop(Dialog& d) {
    if (!d.drop) return;
    const HWND drop = d.drop;
    d.drop = HWND();
    if (GetCapture() == drop) ReleaseCapture();
    detail::attach_window_state(drop, nullptr);
    DestroyWindow(drop);
    InvalidateRect(d.hwnd, &d.l.filter_box, FALSE);
}

// Takes a filter number counted from 1. The drop-down closes in any case, but the folder is read
// again, and the selection lost, only when the filter really changes.
void pick_filter(Dialog& d, int index) {
    close_drop(d);
    if (index < 1 || index > int(d.req.filters.size()) || index == d.filter) return;
    d.filter = index;
    read_folder(d);
    InvalidateRect(d.hwnd, nullptr, FALSE);
}

// Opens the list of filters below the filter box, in screen coordinates because it is a popup
// window.
void open_drop(Dialog& d) {
    if (d.drop || d.req.filters.empty()) return;
    POINT p{d.l.filter_box.left, d.l.filter_box.bottom};
    ClientToScreen(d.hwnd, &p);
    const int w = d.l.filter_box.right - d.l.filter_box.left;
    // The 2 extra pixels are for the border above and below: three filters with rows of 18 make
    // 56.
    const int h = int(d.req.filters.size()) * d.row_h + 2;
    d.drop_hot = d.filter - 1;
    d.drop = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, drop_class, "", WS_POPUP | WS_BORDER, p.x, p.y, w, h, d.hwnd,
                            HMENU(), HINSTANCE(), nullptr);
    if (!d.drop) return;
    detail::attach_window_state(d.drop, &d);
    // Shown without being activated, so the keyboard stays where it was and dialog_key can steer
    // the list. The capture brings it the mouse presses outside its own area, which close it.
    ShowWindow(d.drop, SW_SHOWNOACTIVATE);
    SetCapture(d.drop);
}

// With the mouse captured, the point may lie outside the window and even be negative, so the
// bounds are checked before dividing. With rows of 18, y 40 is row 2.
int drop_row_at(const Dialog& d, LPARAM l) {
    const int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
    RECT rc;
    GetClientRect(d.drop, &rc);
    if (x < 0 || x >= rc.right || y < 0 || y >= rc.bottom) return -1;
    const int i = y / d.row_h;
    return i < int(d.req.filters.size()) ? i : -1;
}

void paint_drop(HWND h, Dialog& d) {
    const detail::DialogPaint painting(h, d.font, COLOR_WINDOW, -1);
    const HDC dc = painting.dc;
    for (int i = 0; i < int(d.req.filters.size()); ++i) {
        RECT r{0, i * d.row_h, painting.client.right, (i + 1) * d.row_h};
        const bool hot = i == d.drop_hot;
        if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        r.left += 4;
        DrawText(dc, d.req.filters[std::size_t(i)].description, -1, &r,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
}

LRESULT drop_message(HWND h, Dialog& d, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_MOUSEMOVE:
        // Off the rows the last highlight stays, so Enter still has a row to take.
        if (const int i = drop_row_at(d, l); i >= 0 && i != d.drop_hot) {
            d.drop_hot = i;
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONDOWN:
        // A press outside the list closes it without a choice.
        if (drop_row_at(d, l) < 0) close_drop(d);
        return 0;
    case WM_LBUTTONUP:
        // The choice falls on release, so the user may press on the filter box, drag down and let
        // go on a row. A release elsewhere does nothing, which keeps the list open after a simple
        // click on the box.
        if (const int i = drop_row_at(d, l); i >= 0) pick_filter(d, i + 1);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so the list closes. Once close_drop has begun, d.drop no
        // longer equals h and this does nothing.
        if (HWND(static_cast<std::uint32_t>(l)) != h && d.drop == h) close_drop(d);
        return 0;
    default:
        return DefWindowProc(h, msg, w, l);
    }
}

LRESULT drop_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    static constexpr detail::DialogWindow<Dialog> window{paint_drop, false, drop_message};
    return window(h, msg, w, l);
}

// ---- keys -----------------------------------------------------------------------------------

void list_key(Dialog& d, int vk) {
    const int count = int(d.items.size());
    if (!count) return;
    const int rows = visible_rows(d);
    int to = d.focus < 0 ? 0 : d.focus;
    // With nothing selected yet, the first arrow takes the entry that has the focus (the
    // first, in a folder just opened) rather than skipping it.
    const bool none = std::find(d.selected.begin(), d.selected.end(), 1) == d.selected.end();
    switch (vk) {
    case VK_UP: to = none ? to : std::max(0, to - 1); break;
    case VK_DOWN: to = none ? to : std::min(count - 1, to + 1); break;
    case VK_PRIOR: to = std::max(0, to - rows + 1); break;
    case VK_NEXT: to = std::min(count - 1, to + rows - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    default: return;
    }
    if (d.multiple() && GetKeyState(VK_SHIFT) < 0)
        select_range(d, to);
    else
        select_only(d, to);
}

// True when the key was the dialog's.
bool dialog_key(Dialog& d, int vk, HWND from) {
    if (d.question) {
        switch (vk) {
        case VK_ESCAPE: answer_question(d, false); return true;
        // Enter confirms the button that is marked, which is no until the user moves it.
        case VK_RETURN: answer_question(d, d.question_focus == yes_id); return true;
        case VK_LEFT: case VK_RIGHT: case VK_TAB:
            d.question_focus = d.question_focus == yes_id ? no_id : yes_id;
            InvalidateRect(d.hwnd, &d.l.question, FALSE);
            return true;
        default: return false;
        }
    }
    if (d.drop) {
        const int n = int(d.req.filters.size());
        switch (vk) {
        case VK_ESCAPE: close_drop(d); return true;
        case VK_RETURN: pick_filter(d, d.drop_hot + 1); return true;
        case VK_UP: case VK_DOWN:
            d.drop_hot = std::clamp(d.drop_hot + (vk == VK_UP ? -1 : 1), 0, n - 1);
            InvalidateRect(d.drop, nullptr, FALSE);
            return true;
        // While the drop-down is open, other keys are swallowed so that they do not change the
        // name or the list behind it.
        default: return true;
        }
    }
    switch (vk) {
    case VK_ESCAPE: cancel(d); return true;
    case VK_RETURN: accept(d, from == d.list); return true;
    case VK_TAB:
        // The picker has no name box, so Tab leaves the focus on its list.
        if (d.edit) SetFocus(from == d.list ? d.edit : d.list);
        return true;
    case VK_BACK:
        // Backspace goes up a folder from the list alone; in the name box it has to erase.
        if (from == d.list) go_up(d);
        return from == d.list;
    case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT:
        // From the name box the keyboard goes over to the list, so that Enter then acts on
        // what the arrows chose (opens a folder) rather than on the name typed before.
        if (from != d.list) SetFocus(d.list);
        list_key(d, vk);
        return true;
    case VK_HOME: case VK_END:
        // In the name box Home and End belong to the text cursor.
        if (from != d.list) return false;
        list_key(d, vk);
        return true;
    default: return false;
    }
}

// Selects the first entry that starts with the letters typed so far: "d" and "o" in quick
// succession find "Documentos". With no match the selection stays, but the letters are kept.
void type_to_select(Dialog& d, unsigned ch) {
    if (ch < 32 || ch == 127) return;
    const DWORD now = GetMessageTime();
    // A pause of more than a second starts a new word. The unsigned difference stays right when
    // the message time wraps round to zero.
    if (now - d.typed_time > type_select_ms) d.typed.clear();
    d.typed_time = now;
    // The zeros left in the buffer end the string. For example "ç", 0xE7, becomes the two bytes
    // 0xC3 0xA7.
    char buf[5] = {};
    // The typed character as UTF-8.
    if (ch < 0x80) buf[0] = char(ch);
    else if (ch < 0x800) buf[0] = char(0xC0 | (ch >> 6)), buf[1] = char(0x80 | (ch & 0x3F));
    else buf[0] = char(0xE0 | (ch >> 12)), buf[1] = char(0x80 | ((ch >> 6) & 0x3F)), buf[2] = char(0x80 | (ch & 0x3F));
    d.typed += fold(buf);
    for (std::size_t i = 0; i < d.items.size(); ++i)
        if (d.items[i].key.starts_with(d.typed)) {
            select_only(d, int(i));
            return;
        }
}

// ---- painting -------------------------------------------------------------------------------

void draw_glyph(HDC dc, int x, int y, bool folder) {
    HPEN pen = CreatePen(PS_SOLID, 1, folder ? folder_rim : file_rim);
    HBRUSH brush = CreateSolidBrush(folder ? folder_fill : RGB(255, 255, 255));
    HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, brush);
    if (folder) {
        Rectangle(dc, x + 1, y + 2, x + 7, y + 5);    // the tab
        Rectangle(dc, x + 1, y + 4, x + 16, y + 14);  // the body
    } else {
        Rectangle(dc, x + 3, y + 1, x + 14, y + 15);
        MoveToEx(dc, x + 5, y + 5, nullptr);
        LineTo(dc, x + 12, y + 5);
        MoveToEx(dc, x + 5, y + 8, nullptr);
        LineTo(dc, x + 12, y + 8);
        MoveToEx(dc, x + 5, y + 11, nullptr);
        LineTo(dc, x + 10, y + 11);
    }
    // The old pen and brush go back first, because GDI objects must not be deleted while selected.
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(pen);
    DeleteObject(brush);
}

void paint_list(HWND h, Dialog& d) {
    const detail::DialogPaint painting(h, d.font, COLOR_WINDOW, -1);
    const HDC dc = painting.dc;
    const RECT& rc = painting.client;
    const bool focused = GetFocus() == h;
    // One row more than fits whole, so that the cut-off row at the bottom is drawn too.
    const int rows = int(rc.bottom) / d.row_h + 1;
    for (int r = 0; r < rows; ++r) {
        const int i = d.top + r;
        if (i >= int(d.items.size())) break;
        const Item& it = d.items[std::size_t(i)];
        RECT row{0, r * d.row_h, rc.right, (r + 1) * d.row_h};
        const bool sel = d.selected[std::size_t(i)] != 0;
        // Without the focus the selection turns grey instead of vanishing, so the user still sees
        // it while typing in the name box.
        if (sel) FillRect(dc, &row, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_3DFACE));
        draw_glyph(dc, 3, row.top + (d.row_h - 16) / 2, it.folder);
        SetTextColor(dc, GetSysColor(sel && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text{24, row.top, row.right - 2, row.bottom};
        DrawText(dc, it.name, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (focused && i == d.focus) detail::draw_focus_rect(dc, row);
    }
    if (d.items.empty()) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        RECT text{24, 0, rc.right, d.row_h};
        DrawText(dc, "(pasta vazia)", -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

// The letter after "&" is not just underlined: mnemonic_button reads it from here to find the
// button for an Alt key, so two buttons usable at the same time must not share one.
const char* caption_of(const Dialog& d, int id) {
    switch (id) {
    case ok_id:
        return d.req.kind == DialogKind::Open ? "&Abrir" : d.req.kind == DialogKind::Save ? "&Salvar" : "OK";
    case cancel_id: return "Cancelar";
    case up_id: return "Subir";
    case new_folder_id: return "&Nova pasta";
    case yes_id: return "&Sim";
    case no_id: return "&Não";
    default: return "";
    }
}

void draw_button(HDC dc, const Dialog& d, int id, bool is_default, bool enabled) {
    detail::PushButtonLook look;
    look.is_default = is_default;
    look.pressed = d.pressed == id;
    look.enabled = enabled;
    detail::draw_push_button(dc, d.l.buttons[id], caption_of(d, id), look);
}

void label(HDC dc, const RECT& r, const std::string& text, UINT extra = 0) {
    RECT t = r;
    DrawText(dc, text, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | extra);
}

// A label whose letter after "&" is underlined: Alt and that letter reach what it names.
void mnemonic_label(HDC dc, const RECT& r, const std::string& text) {
    RECT t = r;
    DrawText(dc, text, -1, &t, DT_SINGLELINE | DT_VCENTER);
}

// Draws all that is not a child window. The list gets just its sunken edge, and the name box its
// edge and background, with the edit control lying on top.
void paint_dialog(HWND h, Dialog& d) {
    const detail::DialogPaint painting(h, d.font, COLOR_3DFACE, COLOR_BTNTEXT);
    const HDC dc = painting.dc;
    const Layout& l = d.l;
    if (d.is_folder_picker()) {
        if (!d.req.title.empty()) label(dc, l.instruction, d.req.title, DT_END_ELLIPSIS);
        if (d.req.flags & BIF_STATUSTEXT) label(dc, l.status, d.status, DT_PATH_ELLIPSIS);
    }
    label(dc, l.path_label, "Pasta:");
    sunken_box(dc, l.path_box, COLOR_WINDOW);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    label(dc, inset(inset(l.path_box, edge), 2), d.folder, DT_PATH_ELLIPSIS);
    sunken_box(dc, l.list, -1);
    draw_button(dc, d, up_id, false, d.folder != "/");
    if (d.req.new_folder) draw_button(dc, d, new_folder_id, false, true);

    // The question takes the place of the name and filter rows, whose area it covers; that is why
    // their labels and buttons are left out meanwhile.
    if (!d.is_folder_picker() && d.question) {
        RECT q = l.question;
        DrawEdge(dc, &q, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FillRect(dc, &q, GetSysColorBrush(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        const std::string name = d.pending.empty() ? std::string() : name_of(d.pending.front());
        RECT t = l.question_text;
        DrawText(dc, "O arquivo \"" + name + "\" já existe.\nDeseja substituí-lo?", -1, &t, DT_WORDBREAK | DT_NOPREFIX);
        draw_button(dc, d, yes_id, d.question_focus == yes_id, true);
        draw_button(dc, d, no_id, d.question_focus == no_id, true);
    } else if (!d.is_folder_picker()) {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        label(dc, l.name_label, "Nome:");
        sunken_box(dc, l.name_box, COLOR_WINDOW);
        if (d.req.filters.empty())
            label(dc, l.filter_label, "Tipo:");
        else
            mnemonic_label(dc, l.filter_label, "&Tipo:");
        // Without filters the box stays but is drawn grey with an inactive arrow.
        sunken_box(dc, l.filter_box, d.req.filters.empty() ? COLOR_3DFACE : COLOR_WINDOW);
        RECT fb = inset(l.filter_box, edge);
        RECT arrow{fb.right - 17, fb.top, fb.right, fb.bottom};
        DrawFrameControl(dc, &arrow, DFC_SCROLL, DFCS_SCROLLDOWN | (d.req.filters.empty() ? DFCS_INACTIVE : 0));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT ft{fb.left + 2, fb.top, arrow.left - 2, fb.bottom};
        if (d.filter >= 1) label(dc, ft, d.req.filters[std::size_t(d.filter - 1)].description, DT_END_ELLIPSIS);
        draw_button(dc, d, ok_id, true, true);
        draw_button(dc, d, cancel_id, false, true);
    } else {
        draw_button(dc, d, ok_id, true, d.ok_enabled);
        draw_button(dc, d, cancel_id, false, true);
    }
    // The message line lies inside the question's rectangle, so it waits until the question is
    // answered.
    if (!d.message.empty() && !d.question) {
        SetTextColor(dc, message_color);
        label(dc, l.message, d.message, DT_END_ELLIPSIS);
    }
}

// ---- window procedures ----------------------------------------------------------------------

int button_at(const Dialog& d, LPARAM l) {
    const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    for (int id = 0; id < button_count; ++id)
        if (has_button(d, id) && PtInRect(&d.l.buttons[id], p)) {
            if (d.question && id != yes_id && id != no_id) continue;
            if (!d.question && (id == yes_id || id == no_id)) continue;
            return id;
        }
    return -1;
}

// The button whose caption marks `vk` (Alt and the underlined letter), or -1.
int mnemonic_button(const Dialog& d, int vk) {
    if (vk < 'A' || vk > 'Z') return -1;
    for (int id = 0; id < button_count; ++id) {
        if (!has_button(d, id) || d.question != (id == yes_id || id == no_id)) continue;
        const std::string_view caption = caption_of(d, id);
        const auto amp = caption.find('&');
        if (amp != std::string_view::npos && amp + 1 < caption.size() &&
            (caption[amp + 1] == char(vk) || caption[amp + 1] == char(vk - 'A' + 'a')))
            return id;
    }
    return -1;
}

// Carries out a button by its id, for the mouse and for Alt letters. The filter box is not handled
// here since it opens its list as soon as the mouse goes down.
void press(Dialog& d, int id) {
    switch (id) {
    // A click on a button does not move the focus, so it still tells whether the user was working
    // in the list.
    case ok_id: accept(d, GetFocus() == d.list); break;
    case cancel_id: cancel(d); break;
    case up_id: go_up(d); break;
    case new_folder_id: new_folder(d); break;
    case yes_id: answer_question(d, true); break;
    case no_id: answer_question(d, false); break;
    default: break;
    }
}

LRESULT dialog_message(HWND h, Dialog& d, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_KEYDOWN:
        dialog_key(d, int(w), h);
        return 0;
    case WM_CHAR:
        // While the question is open, plain S and N answer it without Alt. Letters with Alt are
        // left out because WM_SYSKEYDOWN has dealt with them.
        if (d.question && !alt_letter(w)) {
            const unsigned c = unsigned(w);
            if (c == 's' || c == 'S') answer_question(d, true);
            else if (c == 'n' || c == 'N') answer_question(d, false);
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (int(w) == VK_UP && !d.question) {
            go_up(d);
            return 0;
        }
        if (const int id = mnemonic_button(d, int(w)); id >= 0) {
            press(d, id);
            return 0;
        }
        // Alt+T opens the filter's list, whose rows the arrows and Enter then choose.
        if (int(w) == 'T' && !d.question && has_button(d, filter_id)) {
            // A name that is refused keeps its box and message, and the filter list stays closed.
            if (d.renaming && !end_rename(d, true)) return 0;
            open_drop(d);
            return 0;
        }
        return DefWindowProc(h, msg, w, l);
    case WM_COMMAND:
        // Typing in the name box removes a message about the earlier name.
        if (HIWORD(w) == EN_CHANGE && LOWORD(w) == name_box_id && !d.message.empty()) say(d, "");
        return 0;
    case WM_LBUTTONDOWN: {
        if (d.drop) close_drop(d);
        const int id = button_at(d, l);
        if (id == filter_id) {
            open_drop(d);
            return 0;
        }
        if (id < 0) return 0;
        // The button acts on release, not here. The capture makes sure that the release arrives
        // even if the pointer has left the window.
        d.pressed = d.mouse_button = id;
        SetCapture(h);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (d.mouse_button >= 0) {
            // Dragging off the button lets it spring up, and dragging back presses it again; other
            // buttons do not react meanwhile.
            const int now = button_at(d, l) == d.mouse_button ? d.mouse_button : -1;
            if (now != d.pressed) {
                d.pressed = now;
                InvalidateRect(h, nullptr, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (d.mouse_button >= 0) {
            const int down_on = d.mouse_button;
            // Cleared before the capture is released, so the WM_CAPTURECHANGED this causes finds
            // no press to cancel. The button's action comes last, after the mouse state is
            // settled.
            d.mouse_button = d.pressed = -1;
            ReleaseCapture();
            InvalidateRect(h, nullptr, FALSE);
            if (button_at(d, l) == down_on) press(d, down_on);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // The capture was lost in the middle of a press, so the press is given up without any
        // action.
        if (d.mouse_button >= 0) {
            d.mouse_button = d.pressed = -1;
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_CLOSE:
        // Does not destroy the window: the answer is set, the modal loop ends and destroy() does
        // the rest.
        cancel(d);
        return 0;
    case BFFM_SETSELECTION:
        // A start folder that is not there leaves the picker where it is, without a word.
        if (w && l && is_folder(reinterpret_cast<const char*>(l))) go_to(d, reinterpret_cast<const char*>(l));
        return 0;
    case BFFM_SETSTATUSTEXT:
        // A null pointer clears the status line.
        d.status = l ? reinterpret_cast<const char*>(l) : "";
        InvalidateRect(h, &d.l.status, FALSE);
        return 0;
    case BFFM_ENABLEOK:
        d.ok_enabled = l != 0;
        InvalidateRect(h, &d.l.buttons[ok_id], FALSE);
        return 0;
    default:
        return DefWindowProc(h, msg, w, l);
    }
}

LRESULT dialog_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    static constexpr detail::DialogWindow<Dialog> window{paint_dialog, false, dialog_message};
    return window(h, msg, w, l);
}

// Adds the scroll position: y 40 with rows of 18 and top 5 is entry 7. The space below the last
// entry gives -1.
int row_at(const Dialog& d, LPARAM l) {
    const int y = GET_Y_LPARAM(l);
    if (y < 0) return -1;
    const int i = d.top + y / d.row_h;
    return i < int(d.items.size()) ? i : -1;
}

LRESULT list_message(HWND h, Dialog& d, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_KEYDOWN:
        if (!dialog_key(d, int(w), h)) return 0;
        return 0;
    case WM_SYSKEYDOWN:
        // Alt keys are handled in one place, the dialog window.
        return SendMessage(d.hwnd, msg, w, l);
    case WM_CHAR:
        if (!d.question && !d.drop && GetKeyState(VK_CONTROL) >= 0 && !alt_letter(w)) type_to_select(d, unsigned(w));
        return 0;
    case WM_LBUTTONDOWN: {
        if (d.question) return 0;
        if (d.drop) close_drop(d);
        SetFocus(h);
        const int i = row_at(d, l);
        if (i < 0) return 0;
        // Where several files are allowed, Ctrl adds or removes one entry and Shift selects a
        // range. Otherwise both act as a plain click.
        if (d.multiple() && (w & MK_CONTROL)) toggle(d, i);
        else if (d.multiple() && (w & MK_SHIFT)) select_range(d, i);
        else select_only(d, i);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        if (d.question) return 0;
        const int i = row_at(d, l);
        if (i < 0) return 0;
        if (d.items[std::size_t(i)].folder) {
            go_to(d, join(d.folder, d.items[std::size_t(i)].name));
        } else {
            // Selecting the file writes its name into the name box, which is where accept() reads
            // it.
            select_only(d, i);
            accept(d, false);
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_VSCROLL:
        // The rename box lies at a fixed place over its row and would stay behind when the rows
        // move, so the renaming ends first.
        if (d.renaming && !end_rename(d, true)) hide_rename(d);
        if (detail::scroll_rows(h, msg, w, int(d.items.size()), visible_rows(d), d.top)) {
            // scroll_rows may have set `top` out of range, so it is clamped here before the
            // repaint.
            update_scroll(d);
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_SIZE:
        update_scroll(d);
        return DefWindowProc(h, msg, w, l);
    default:
        return DefWindowProc(h, msg, w, l);
    }
}

LRESULT list_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // Unlike the other two windows, the list repaints on focus changes, since its selection colour
    // and focus mark depend on them.
    static constexpr detail::DialogWindow<Dialog> window{paint_list, true, list_message};
    return window(h, msg, w, l);
}

void register_classes() {
    detail::register_dialog_class(file_dialog_class, dialog_proc);
    // Without CS_DBLCLKS the list would get no WM_LBUTTONDBLCLK and a double click could not open
    // a folder.
    detail::register_dialog_class(list_class, list_proc, CS_DBLCLKS);
    detail::register_dialog_class(drop_class, drop_proc);
}

constexpr DWORD dialog_style = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// The window (hidden), its children and its first listing.
bool create(Dialog& d) {
    register_classes();
    d.font = detail::make_dialog_font();
    d.row_h = detail::dialog_row_height(d.font, 18);
    d.l = layout_of(d);
    // A number out of range is brought to the nearest filter: with three filters, 0 becomes 1 and
    // 9 becomes 3.
    d.filter = d.req.filters.empty() ? 0 : std::clamp(d.req.filter_index, 1, int(d.req.filters.size()));

    const int ch = d.is_folder_picker() ? folder_client_height : file_client_height;
    const RECT place = detail::dialog_place(d.req.owner, client_width, ch, dialog_style);

    const std::string caption = d.is_folder_picker() ? "Procurar pasta" : d.req.title;
    d.hwnd = CreateWindowEx(0, file_dialog_class, caption.c_str(), dialog_style, place.left, place.top,
                            place.right - place.left, place.bottom - place.top, detail::dialog_parent(d.req.owner),
                            HMENU(), HINSTANCE(), nullptr);
    if (!d.hwnd) return false;
    // Until the state is attached, messages go to the default procedure, so those sent during
    // creation never see a half-built Dialog.
    detail::attach_window_state(d.hwnd, &d);
    const RECT lr = inset(d.l.list, edge);
    d.list = CreateWindowEx(0, list_class, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, lr.left, lr.top,
                            lr.right - lr.left, lr.bottom - lr.top, d.hwnd, HMENU(), HINSTANCE(), nullptr);
    detail::attach_window_state(d.list, &d);
    if (!d.is_folder_picker()) {
        const RECT er = inset(d.l.name_box, edge + 1);
        d.edit = CreateWindowEx(0, WC_EDIT, d.req.file_name.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                                er.left, er.top, er.right - er.left, er.bottom - er.top, d.hwnd,
                                HMENU(static_cast<std::uint32_t>(name_box_id)), HINSTANCE(), nullptr);
        // A limit of 0 lifts the edit's limit to the largest it allows, since several quoted names
        // can make a long text.
        SendMessage(d.edit, EM_LIMITTEXT, 0, 0);
        SendMessage(d.edit, WM_SETFONT, WPARAM(d.font.id), FALSE);
        // The dialog's keys reach it from the name box too.
        Dialog* dp = &d;
        d.edit_proc = reinterpret_cast<WNDPROC>(GetWindowLong(d.edit, GWL_WNDPROC));
        // Keys the dialog does not want, such as Left or Home, go on to the edit's own procedure.
        // The captured pointer stays valid because destroy() takes this procedure off again.
        d.edit_sub = MakeWindowProc([dp](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == WM_KEYDOWN && dialog_key(*dp, int(w), h)) return 0;
            // Alt+Up and the buttons' Alt letters are the dialog's.
            if (msg == WM_SYSKEYDOWN && (int(w) == VK_UP || (w >= 'A' && w <= 'Z'))) return SendMessage(dp->hwnd, msg, w, l);
            // Enter, Escape and Tab have done their work as keys; their characters must not reach
            // the text.
            if (msg == WM_CHAR && (w == '\r' || w == 27 || w == '\t' || alt_letter(w))) return 0;
            return CallWindowProc(dp->edit_proc, h, msg, w, l);
        });
        SetWindowLong(d.edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(d.edit_sub));
    }
    // No folder given means the current one, and one that does not exist gives way to the root.
    d.folder = normal(d.req.folder.empty() ? fs::current_path().string() : d.req.folder);
    if (!is_folder(d.folder)) d.folder = "/";
    read_folder(d);
    return true;
}

// Undoes create(), also after it has failed halfway, so each handle is checked. The edits get
// their own procedures back before the replacements are freed, since a message could otherwise
// call a freed one. The windows lose their state before DestroyWindow, and the font goes last
// because the children draw with it.
void destroy(Dialog& d) {
    close_drop(d);
    if (d.edit && d.edit_proc) SetWindowLong(d.edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(d.edit_proc));
    if (d.edit_sub) FreeWindowProc(d.edit_sub);
    d.renaming = false;
    if (d.rename && d.rename_proc) SetWindowLong(d.rename, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(d.rename_proc));
    if (d.rename_sub) FreeWindowProc(d.rename_sub);
    // The window may have gone already, which also ends the modal loop.
    if (d.hwnd && IsWindow(d.hwnd)) {
        if (d.list) detail::attach_window_state(d.list, nullptr);
        detail::attach_window_state(d.hwnd, nullptr);
        DestroyWindow(d.hwnd);
    }
    if (d.font) DeleteObject(d.font);
}

// The picker's callback learns of the window, then of the selection.
void start_callback(Dialog& d) {
    if (!d.callback) return;
    const std::string before = d.folder;
    d.callback(d.hwnd, BFFM_INITIALIZED, 0, d.data);
    // If the callback moved the picker, go_to has reported the selection already, so it is not
    // reported again.
    if (d.folder == before) notify_selection(d);
}

}  // namespace

// Copies the dialog's state for a caller outside, as plain values and rectangles in client
// coordinates. Nothing is returned for a dead window, one of another class or a dialog already
// detached. The class is checked first because the user data of a foreign window must not be read
// as a Dialog.
std::optional<FileDialogState> file_dialog_state(HWND dialog) {
    char cls[64] = {};
    if (!IsWindow(dialog) || GetClassName(dialog, cls, sizeof cls) == 0 || std::string_view(cls) != file_dialog_class)
        return std::nullopt;
    const Dialog* dp = dialog_of(dialog);
    if (!dp) return std::nullopt;
    const Dialog& d = *dp;
    FileDialogState s;
    s.folder = d.folder;
    for (const Item& it : d.items) {
        s.items.push_back(it.name);
        s.item_is_folder.push_back(it.folder);
    }
    for (std::size_t i = 0; i < d.selected.size(); ++i)
        if (d.selected[i]) s.selected.push_back(int(i));
    s.focus_item = d.focus;
    s.top_item = d.top;
    s.visible_rows = d.list ? visible_rows(d) : 0;
    s.name = d.edit ? GetWindowText(d.edit) : std::string();
    s.filter_index = d.filter;
    s.message = d.message;
    s.status = d.status;
    s.question_open = d.question;
    s.renaming = d.renaming;
    s.rename_box = d.renaming ? d.rename : HWND();
    s.filter_list_open = bool(d.drop);
    s.has_new_folder = d.req.new_folder;
    s.list = d.list;
    s.name_box = d.edit;
    s.list_rect = inset(d.l.list, edge);
    s.row_height = d.row_h;
    s.ok_button = d.l.buttons[ok_id];
    s.cancel_button = d.l.buttons[cancel_id];
    s.up_button = d.l.buttons[up_id];
    s.new_folder_button = d.l.buttons[new_folder_id];
    s.filter_box = d.l.filter_box;
    s.yes_button = d.l.buttons[yes_id];
    s.no_button = d.l.buttons[no_id];
    return s;
}

// The screen rectangle of a drop-down row, counted from 0, or nothing while the list is closed.
// file_dialog_state serves here to check the window before its state is used.
std::optional<RECT> file_dialog_filter_row(HWND dialog, int index) {
    if (!file_dialog_state(dialog)) return std::nullopt;
    const Dialog& d = *dialog_of(dialog);
    if (!d.drop || index < 0 || index >= int(d.req.filters.size())) return std::nullopt;
    POINT p{0, index * d.row_h};
    ClientToScreen(d.drop, &p);
    RECT rc;
    GetClientRect(d.drop, &rc);
    return RECT{p.x, p.y, p.x + rc.right, p.y + d.row_h};
}

namespace detail {

// Shows the dialog and waits for the answer. `d` lives here for the whole time, and the windows
// point to it, so destroy() runs on both ways out.
DialogAnswer run_own_dialog(const DialogRequest& request, BFFCALLBACK callback, LPARAM data) {
    Dialog d;
    d.req = request;
    d.callback = callback;
    d.data = data;
    if (!create(d)) {
        destroy(d);
        return {};
    }
    ShowWindow(d.hwnd, SW_SHOW);
    SetActiveWindow(d.hwnd);
    if (d.edit) {
        // The name box starts with its text selected, ready to be typed over; a picker has none,
        // so its list gets the keyboard.
        SetFocus(d.edit);
        SendMessage(d.edit, EM_SETSEL, 0, -1);
    } else {
        SetFocus(d.list);
    }
    start_callback(d);
    UpdateWindow(d.hwnd);
    detail::run_modal(d.hwnd, [&d] { return d.done; });
    // If the window went away without an answer, the result is that of a cancelled dialog.
    DialogAnswer a = d.done ? d.answer : DialogAnswer{};
    destroy(d);
    return a;
}

// Builds a picker without showing it, lets the callback set it up, and writes the folder and
// status text it ends with back into the request. The extra flag goes into the copy, so the
// caller's flags stay as they were. If the window cannot be made, the request is left unchanged.
void picker_start(DialogRequest& request, BFFCALLBACK callback, LPARAM data) {
    Dialog d;
    d.req = request;
    d.req.flags |= BIF_STATUSTEXT;
    d.callback = callback;
    d.data = data;
    if (create(d)) {
        start_callback(d);
        request.folder = d.folder;
        request.status = d.status;
    }
    destroy(d);
}

}  // namespace detail

}  // namespace win
