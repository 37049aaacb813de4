#pragma once
// Popup menus: CreatePopupMenu, AppendMenu, DestroyMenu, TrackPopupMenu(Ex) and EndMenu.
//
// A tracked menu shows each open level as a popup window of its own (never activated, kept
// inside the work area) and runs a modal loop until an item is chosen or the menu is
// dismissed: the mouse is captured, the pointer highlights items and opens submenus after
// a short delay, the arrows, Home, End, Enter, Esc and the items' mnemonics work from the
// keyboard. A click outside every level (the click goes no further), Alt, the program
// losing the focus, the owner window going away, or EndMenu dismiss it. Timers, painting
// and posted messages of every window go on while it runs. docs/menus.md gives the looks
// and the geometry.
//
// Items are strings (UTF-8; "&" marks the mnemonic, "&&" is one "&"), separators and
// submenus. Owner-drawn and bitmap items are not built: AppendMenu refuses them.

#include "platform/user/user.h"

namespace win {

// AppendMenu flags.
inline constexpr UINT MF_STRING = 0x0000, MF_ENABLED = 0x0000, MF_UNCHECKED = 0x0000,
                      MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_BITMAP = 0x0004,
                      MF_CHECKED = 0x0008, MF_POPUP = 0x0010, MF_MENUBARBREAK = 0x0020,
                      MF_MENUBREAK = 0x0040, MF_HILITE = 0x0080, MF_OWNERDRAW = 0x0100,
                      MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800,
                      MF_MOUSESELECT = 0x8000;

// TrackPopupMenu flags.
inline constexpr UINT TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_LEFTALIGN = 0x0000,
                      TPM_CENTERALIGN = 0x0004, TPM_RIGHTALIGN = 0x0008, TPM_TOPALIGN = 0x0000,
                      TPM_VCENTERALIGN = 0x0010, TPM_BOTTOMALIGN = 0x0020, TPM_HORIZONTAL = 0x0000,
                      TPM_VERTICAL = 0x0040, TPM_NONOTIFY = 0x0080, TPM_RETURNCMD = 0x0100,
                      TPM_NOANIMATION = 0x4000;

// The menu window's class.
inline constexpr const char* MENU_CLASS = "#32768";

struct TPMPARAMS {
    UINT cbSize = sizeof(TPMPARAMS);
    RECT rcExclude;
};

HMENU CreatePopupMenu();
// Appends a string item (`id` its command identifier), a separator (MF_SEPARATOR, no text
// needed) or a submenu (MF_POPUP, `id` the submenu's handle, which the menu then owns).
// MF_GRAYED and MF_DISABLED make an item that cannot be chosen (MF_GRAYED also greys it);
// MF_CHECKED puts the check mark in front. FALSE for a stale menu, a submenu that is
// stale, the menu itself or one of its ancestors, or an item kind not built here.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id_or_submenu, const char* text);
// Destroys the menu and every submenu it owns. FALSE for a stale handle.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
int GetMenuItemCount(HMENU menu);  // -1 for a stale handle

// Shows the menu at the screen point (aligned by TPM_*ALIGN), runs the menu loop and
// returns: with TPM_RETURNCMD the chosen item's identifier, or 0 when the menu was
// dismissed; without it TRUE, the choice being posted to the owner as WM_COMMAND (unless
// TPM_NONOTIFY). The owner receives WM_ENTERMENULOOP, WM_INITMENUPOPUP for each level as it
// opens (before it is measured, so items may still be added), WM_MENUSELECT as the
// highlight moves (not with TPM_NONOTIFY) and when the menu closes, and WM_EXITMENULOOP.
// Only one menu is tracked at a time: FALSE (0) while another runs, for a stale menu, an
// empty one, or an owner that is not a window.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);
// The same; `params` may name a screen rectangle the menu must not cover.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
// Dismisses the menu being tracked (its call returns 0). FALSE when none is.
BOOL EndMenu();

}  // namespace win
