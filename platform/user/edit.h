#pragma once
// The edit control ("EDIT"): single-line and multi-line text entry with the platform's
// messages, styles and notifications. Text is UTF-8 at the messages; every position
// (selection, line index, caret) counts characters, and a multi-line box breaks its lines
// at CR LF (a lone CR or LF breaks too, so a text read from a Unix file still shows its
// lines). Typing arrives as WM_CHAR with the character's code point.
//
// The key contract the runtime's text boxes rely on: keydown actions (navigation, Delete,
// Shift+Insert, Ctrl+Insert, Shift+Delete) run only when WM_KEYDOWN reaches this class's
// procedure, character actions (typing, Backspace, Enter, Ctrl+C/X/V/Z as the characters
// 3, 24, 22 and 26) only when WM_CHAR does. So a subclass that swallows one of them stops
// exactly that action.
//
// A password box (ES_PASSWORD or a password character) never puts its text on the
// clipboard: copy and cut do nothing there.
//
// Colours come from the parent as on the platform: WM_CTLCOLOREDIT (WM_CTLCOLORSTATIC for a
// read-only or disabled box) with the paint DC; the parent's default procedure hands the
// question to the box's own procedure as OCM_CTLCOLOREDIT/OCM_CTLCOLORSTATIC first, as the
// form runtime's hosts do, so a subclassed box can answer for itself.

#include "platform/user/user.h"

namespace win {

inline constexpr const char* WC_EDIT = "EDIT";

inline constexpr DWORD ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002,
    ES_MULTILINE = 0x0004, ES_UPPERCASE = 0x0008, ES_LOWERCASE = 0x0010, ES_PASSWORD = 0x0020,
    ES_AUTOVSCROLL = 0x0040, ES_AUTOHSCROLL = 0x0080, ES_NOHIDESEL = 0x0100,
    ES_READONLY = 0x0800, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;

inline constexpr UINT EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_SCROLLCARET = 0x00B7,
    EM_GETMODIFY = 0x00B8, EM_SETMODIFY = 0x00B9, EM_GETLINECOUNT = 0x00BA,
    EM_LINEINDEX = 0x00BB, EM_LINELENGTH = 0x00C1, EM_REPLACESEL = 0x00C2,
    EM_LIMITTEXT = 0x00C5, EM_SETLIMITTEXT = 0x00C5, EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7,
    EM_LINEFROMCHAR = 0x00C9, EM_SETPASSWORDCHAR = 0x00CC, EM_EMPTYUNDOBUFFER = 0x00CD,
    EM_GETFIRSTVISIBLELINE = 0x00CE, EM_SETREADONLY = 0x00CF, EM_GETPASSWORDCHAR = 0x00D2,
    EM_GETLIMITTEXT = 0x00D5, EM_POSFROMCHAR = 0x00D6, EM_CHARFROMPOS = 0x00D7;

// Notifications, in the high word of WM_COMMAND's wParam (the low word is the box's id,
// lParam its handle).
inline constexpr WORD EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300,
    EN_MAXTEXT = 0x0501;

inline constexpr UINT WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORSTATIC = 0x0138;
// Notifications and colour questions that a parent hands back to the child that sent them.
inline constexpr UINT OCM__BASE = WM_USER + 0x1C00, OCM_COMMAND = OCM__BASE + WM_COMMAND,
    OCM_CTLCOLOREDIT = OCM__BASE + WM_CTLCOLOREDIT, OCM_CTLCOLORSTATIC = OCM__BASE + WM_CTLCOLORSTATIC;

// The limit a new box starts with, in characters; EM_LIMITTEXT 0 lifts it.
inline constexpr std::size_t EDIT_DEFAULT_LIMIT = 32767;

}  // namespace win
