#pragma once
// The common dialogs: choosing a file to open, a name to save under, and a folder. Each call
// is modal: the owner's top-level window is disabled and messages are pumped until the
// answer. Records take UTF-8 and have no length limits.
//
// Three ways stand behind the calls, chosen once per process (PELISK_DIALOGS=portal|own|hook
// overrides the choice):
// - portal: the desktop portal's file chooser over the session bus, when a portal is there
//   and the display is a real one;
// - own: a dialog of this platform's own (always on the headless display, and whenever the
//   portal cannot be asked);
// - hook: a test's callback answers every request and nothing is shown (a set hook is
//   always asked, whatever the way; with PELISK_DIALOGS=hook and no hook, every dialog is
//   cancelled).
//
// The flags hold on every way, checked here after the answer: OFN_FILEMUSTEXIST (open
// dialogs only; a save dialog ignores it), OFN_PATHMUSTEXIST, OFN_OVERWRITEPROMPT (our own
// dialog asks; the portal asks itself; a hook's answer stands for a user who was asked),
// and the default extension added to a name that has none. OFN_HIDEREADONLY, OFN_EXPLORER
// and OFN_LONGNAMES are accepted and change nothing. A hook's or the portal's answer that
// fails a check is taken as a cancel.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/user/user.h"

namespace win {

// ---- files ------------------------------------------------------------------------------

inline constexpr DWORD OFN_READONLY = 0x00000001, OFN_OVERWRITEPROMPT = 0x00000002,
    OFN_HIDEREADONLY = 0x00000004, OFN_NOCHANGEDIR = 0x00000008, OFN_ALLOWMULTISELECT = 0x00000200,
    OFN_PATHMUSTEXIST = 0x00000800, OFN_FILEMUSTEXIST = 0x00001000, OFN_EXPLORER = 0x00080000,
    OFN_LONGNAMES = 0x00200000;

struct OPENFILENAME {
    HWND hwndOwner;
    // Descriptions and patterns, all separated by "|": "PDF|*.pdf|Imagens|*.png;*.jpg".
    // ";" separates a pair's patterns; "*.*" takes every file.
    std::string lpstrFilter;
    // In: the pair shown first, from 1 (0 or one past the pairs: the first). Out: the pair
    // in use when the user answered.
    DWORD nFilterIndex = 0;
    // In: the name offered first (save). Out: the chosen file's full path; with
    // OFN_ALLOWMULTISELECT and several files, the folder and then each name, each after one
    // NUL character ("/home/a\0x.pdf\0y.pdf").
    std::string lpstrFile;
    // Out: the chosen file's name without its folder (the first file's, of several).
    std::string lpstrFileTitle;
    std::string lpstrInitialDir;  // empty: the current folder
    std::string lpstrTitle;       // empty: "Abrir" or "Salvar como"
    std::string lpstrDefExt;      // without the dot
    DWORD Flags = 0;
};

// TRUE with the answer in the record; FALSE when the user cancelled (the record's outputs
// are left as they were).
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);

// ---- folders ----------------------------------------------------------------------------

inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001, BIF_DONTGOBELOWDOMAIN = 0x0002,
    BIF_STATUSTEXT = 0x0004, BIF_EDITBOX = 0x0010, BIF_NEWDIALOGSTYLE = 0x0040,
    BIF_NONEWFOLDERBUTTON = 0x0200;

// What the picker tells its callback, and what the callback may send the picker.
inline constexpr UINT BFFM_INITIALIZED = 1, BFFM_SELCHANGED = 2;
inline constexpr UINT BFFM_SETSTATUSTEXT = WM_USER + 100,  // lParam: const char* text
    BFFM_ENABLEOK = WM_USER + 101,                          // lParam: non-zero enables OK
    BFFM_SETSELECTION = WM_USER + 102;                      // wParam TRUE, lParam: const char* path

// An item of the picker: here, a folder's path.
struct ITEMIDLIST {
    std::string path;
};
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;

// Called with BFFM_INITIALIZED once the picker is there (lParam 0) and BFFM_SELCHANGED
// whenever its selection changes (lParam: the PCIDLIST_ABSOLUTE of the new selection).
using BFFCALLBACK = int (*)(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data);

struct BROWSEINFO {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot = nullptr;    // only the whole file system is offered
    std::string* pszDisplayName = nullptr;   // out, when given: the chosen folder's name
    std::string lpszTitle;                   // the line above the folders
    UINT ulFlags = 0;  // BIF_NEWDIALOGSTYLE offers a new-folder button (not with BIF_NONEWFOLDERBUTTON)
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;
    int iImage = 0;
};

// The chosen folder (free it with CoTaskMemFree), or null when the user cancelled.
PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFO* bi);
BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, std::string* path);
void CoTaskMemFree(PIDLIST_ABSOLUTE pidl);

// ---- the ways and the test hook -----------------------------------------------------------

enum class DialogWay : int { Portal = 1, Own = 2, Hook = 3 };
enum class DialogKind : int { Open = 1, Save = 2, Folder = 3 };

struct DialogFilter {
    std::string description;
    std::vector<std::string> patterns;
};

// One request, as every way receives it.
struct DialogRequest {
    DialogKind kind = DialogKind::Open;
    HWND owner;
    std::string title;                  // as shown (defaults applied)
    std::vector<DialogFilter> filters;
    int filter_index = 1;               // from 1; 0 without filters
    std::string folder;                 // where it opens (absolute)
    std::string file_name;              // the name offered first (save)
    std::string default_extension;
    DWORD flags = 0;                    // OFN_ flags (BIF_ flags for a folder)
    bool multiple = false;
    bool new_folder = false;            // a new-folder button is offered
    std::string status;                 // a folder picker's status text, as the callback left it
};

struct DialogAnswer {
    bool accepted = false;
    std::vector<std::string> paths;     // absolute; a relative one is taken in the request's folder
    int filter_index = 0;               // 0: unchanged
};

using DialogHook = std::function<DialogAnswer(const DialogRequest&)>;
// While a hook is set every dialog asks it; an empty function removes it.
void set_dialog_hook(DialogHook hook);

// The way in use (chosen on first use).
DialogWay dialog_way();
// Tests: forces a way, or (nullopt) has the next dialog choose again.
void set_dialog_way_for_testing(std::optional<DialogWay> way);

// The pairs of a "|"-separated filter text (a description without its pattern is dropped).
std::vector<DialogFilter> parse_dialog_filter(const std::string& filter);

}  // namespace win
