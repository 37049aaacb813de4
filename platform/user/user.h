/*
 * Declares a Windows-style windowing interface over a replaceable display, so that code written
 * for Windows messages and handles can run on it. A program registers a class with a window
 * procedure, creates windows of it, then loops over GetMessage, TranslateMessage and
 * DispatchMessage, which bring input, timers and paint requests to the procedures. Handles of
 * different kinds are separate types, while messages still carry pointers and packed coordinates
 * through the integer WPARAM and LPARAM. Records start out with defaults in most fields, including
 * the size fields that callers would otherwise have to fill in.
 */
#pragma once
// The window manager: windows, classes and window procedures, messages and the queue,
// timers, input, focus and capture, painting, window regions and translucency, the
// clipboard and the message pump. Names, values and argument orders are the Windows ones;
// text is UTF-8.
//
// Every top-level window is one backend window (platform/display); child windows are ours.
// Each window keeps its own pixel surface that GetDC/BeginPaint draw on; the top-level
// window's frame is composed from them (in z-order, clipped by window regions) and shown.
//
// Window procedures: a WNDPROC is a plain function, or a bound procedure made with
// `MakeWindowProc` (an ordinary C++ callable standing where generated code would stand).
// Always call a procedure value read from GetWindowLong(GWL_WNDPROC) through
// CallWindowProc, never directly.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gdi/gdi.h"

namespace win {

// The tag structs are declared but not defined here; they serve to make each handle kind a type of
// its own, so a menu handle and a window handle cannot be mixed up unnoticed.
struct HWND_tag;
using HWND = TypedHandle<HWND_tag>;
struct HMENU_tag;
using HMENU = TypedHandle<HMENU_tag>;
struct HINSTANCE_tag;
using HINSTANCE = TypedHandle<HINSTANCE_tag>;
using HMODULE = HINSTANCE;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ATOM = WORD;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
// Timer callbacks are ordinary callables (what the library's timer thunks stand for).
using TIMERPROC = std::function<void(HWND, UINT, UINT_PTR, DWORD)>;

// The mask keeps the low 16 bits: 0x0014FFF6 gives 0xFFF6, and HIWORD gives 0x0014. Both are
// unsigned, so coordinates that may be negative need the GET_X and GET_Y forms.
constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// Passing through SHORT brings the sign back: a low word of 0xFFF6 reads as -10, not 65526. Points
// left of or above a window's origin, as seen during mouse capture, depend on this.
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(l))); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(l))); }
// Both halves are masked, or a negative `lo` would spill its sign bits over `hi`: (-10, 20) packs
// to 0x0014FFF6. The step through a 32-bit signed integer then extends the sign on 64-bit builds,
// so (0, -1) becomes -65536 rather than 0xFFFF0000.
constexpr LPARAM MAKELPARAM(int lo, int hi) {
    return static_cast<LPARAM>(static_cast<std::int32_t>((static_cast<DWORD>(lo) & 0xFFFF) |
                                                         ((static_cast<DWORD>(hi) & 0xFFFF) << 16)));
}
// Same packing as MAKELPARAM but without the sign extension: (0, -120) stays 0xFF880000, with the
// upper half of a 64-bit WPARAM zero.
constexpr WPARAM MAKEWPARAM(int lo, int hi) {
    return static_cast<WPARAM>((static_cast<DWORD>(lo) & 0xFFFF) | ((static_cast<DWORD>(hi) & 0xFFFF) << 16));
}
// Signed on purpose: a high word of 0xFF88 is -120, one notch towards the user.
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<short>(HIWORD(w)); }
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM w) { return LOWORD(w); }

// ---- special window handles -------------------------------------------------------------
inline constexpr HWND HWND_TOP{0u};
// This and the two values below are places in the z-order for SetWindowPos's `insert_after`, not
// windows that can be sent messages.
inline constexpr HWND HWND_BOTTOM{1u};
inline constexpr HWND HWND_TOPMOST{0xFFFFFFFFu};
inline constexpr HWND HWND_NOTOPMOST{0xFFFFFFFEu};
// Stands in for a parent when creating a window that only receives messages. 0xFFFFFFFD is the
// 32-bit pattern of -3.
inline constexpr HWND HWND_MESSAGE{0xFFFFFFFDu};
inline constexpr HWND HWND_BROADCAST{0xFFFFu};
// The smallest int, a marker and not a coordinate. It has to be tested for before any arithmetic,
// since subtracting from it or adding two of them overflows.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// ---- messages ---------------------------------------------------------------------------
inline constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
    WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
    WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUERYENDSESSION = 0x0011,
    WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014, WM_SYSCOLORCHANGE = 0x0015, WM_ENDSESSION = 0x0016,
    WM_SHOWWINDOW = 0x0018, WM_SETTINGCHANGE = 0x001A, WM_ACTIVATEAPP = 0x001C,
    WM_CANCELMODE = 0x001F, WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021,
    WM_CHILDACTIVATE = 0x0022, WM_GETMINMAXINFO = 0x0024, WM_SETFONT = 0x0030,
    WM_GETFONT = 0x0031, WM_WINDOWPOSCHANGING = 0x0046, WM_WINDOWPOSCHANGED = 0x0047,
    WM_NOTIFY = 0x004E, WM_CONTEXTMENU = 0x007B, WM_STYLECHANGING = 0x007C,
    WM_STYLECHANGED = 0x007D, WM_GETICON = 0x007F, WM_SETICON = 0x0080, WM_NCCREATE = 0x0081,
    WM_NCDESTROY = 0x0082, WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085,
    WM_NCACTIVATE = 0x0086, WM_GETDLGCODE = 0x0087, WM_NCMOUSEMOVE = 0x00A0,
    WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONUP = 0x00A2, WM_NCLBUTTONDBLCLK = 0x00A3,
    WM_NCRBUTTONDOWN = 0x00A4, WM_NCRBUTTONUP = 0x00A5, WM_NCRBUTTONDBLCLK = 0x00A6,
    WM_NCMBUTTONDOWN = 0x00A7, WM_NCMBUTTONUP = 0x00A8, WM_NCMBUTTONDBLCLK = 0x00A9,
    WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_DEADCHAR = 0x0103,
    WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
    WM_INITMENU = 0x0116, WM_INITMENUPOPUP = 0x0117, WM_MENUSELECT = 0x011F,
    WM_ENTERIDLE = 0x0121, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A,
    WM_PARENTNOTIFY = 0x0210, WM_ENTERMENULOOP = 0x0211, WM_EXITMENULOOP = 0x0212,
    WM_SIZING = 0x0214, WM_CAPTURECHANGED = 0x0215, WM_MOVING = 0x0216,
    WM_ENTERSIZEMOVE = 0x0231, WM_EXITSIZEMOVE = 0x0232, WM_DROPFILES = 0x0233,
    WM_NCMOUSEHOVER = 0x02A0, WM_MOUSEHOVER = 0x02A1, WM_NCMOUSELEAVE = 0x02A2,
    WM_MOUSELEAVE = 0x02A3, WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302,
    WM_CLEAR = 0x0303, WM_UNDO = 0x0304, WM_PRINT = 0x0317, WM_PRINTCLIENT = 0x0318,
    WM_THEMECHANGED = 0x031A, WM_USER = 0x0400, WM_APP = 0x8000;

// ---- styles -----------------------------------------------------------------------------
inline constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
    WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
    WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000,
    WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000,
    WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
    WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
    WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
    WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                          WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
    WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
// Extended styles reuse the bit values of the plain styles, so the two sets must not be mixed:
// 0x00010000 is WS_EX_CONTROLPARENT here but WS_TABSTOP and WS_MAXIMIZEBOX above. They go into
// `ex_style` or GWL_EXSTYLE.
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001, WS_EX_NOPARENTNOTIFY = 0x00000004,
    WS_EX_TOPMOST = 0x00000008, WS_EX_ACCEPTFILES = 0x00000010, WS_EX_TRANSPARENT = 0x00000020,
    WS_EX_MDICHILD = 0x00000040, WS_EX_TOOLWINDOW = 0x00000080, WS_EX_WINDOWEDGE = 0x00000100,
    WS_EX_CLIENTEDGE = 0x00000200, WS_EX_CONTEXTHELP = 0x00000400,
    WS_EX_CONTROLPARENT = 0x00010000, WS_EX_STATICEDGE = 0x00020000,
    WS_EX_APPWINDOW = 0x00040000, WS_EX_LAYERED = 0x00080000, WS_EX_NOACTIVATE = 0x08000000;
inline constexpr UINT CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008,
    CS_OWNDC = 0x0020, CS_CLASSDC = 0x0040, CS_PARENTDC = 0x0080, CS_NOCLOSE = 0x0200,
    CS_SAVEBITS = 0x0800, CS_GLOBALCLASS = 0x4000, CS_DROPSHADOW = 0x00020000;

// Negative, which keeps them apart from the offsets into a window's extra bytes that count up from
// 0.
inline constexpr int GWL_WNDPROC = -4, GWL_HINSTANCE = -6, GWL_HWNDPARENT = -8, GWL_ID = -12,
    GWL_STYLE = -16, GWL_EXSTYLE = -20, GWL_USERDATA = -21;

// These are commands, not flags, and must not be combined: 1 | 2 would be SW_SHOWMAXIMIZED.
// SW_SHOWNORMAL and SW_NORMAL share a value, as do SW_SHOWMAXIMIZED and SW_MAXIMIZE, so a switch
// can name just one of each pair.
inline constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6,
    SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8, SW_RESTORE = 9, SW_SHOWDEFAULT = 10;

// The SWP_NO flags switch things off, so passing 0 moves, resizes and restacks at once. To refresh
// the frame alone, pass NOSIZE | NOMOVE | NOZORDER | FRAMECHANGED, which is 0x0027.
inline constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004,
    SWP_NOREDRAW = 0x0008, SWP_NOACTIVATE = 0x0010, SWP_FRAMECHANGED = 0x0020,
    SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080, SWP_NOCOPYBITS = 0x0100,
    SWP_NOOWNERZORDER = 0x0200, SWP_NOSENDCHANGING = 0x0400;

// The sizing edges and corners run without a gap from HTLEFT (10) to HTBOTTOMRIGHT (17), so a
// range test finds them. HTTRANSPARENT and HTERROR are negative, so the hit code must be kept in a
// signed type.
inline constexpr int HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1,
    HTCAPTION = 2, HTSYSMENU = 3, HTGROWBOX = 4, HTSIZE = 4, HTMENU = 5, HTHSCROLL = 6,
    HTVSCROLL = 7, HTMINBUTTON = 8, HTMAXBUTTON = 9, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12,
    HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17,
    HTBORDER = 18, HTCLOSE = 20, HTHELP = 21;
// In WM_SYSCOMMAND the low four bits of wParam are used by the system, so mask with 0xFFF0 before
// comparing: 0xF012 becomes 0xF010, SC_MOVE.
inline constexpr UINT SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120;

inline constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010;
// One notch of a plain wheel. Finer wheels send smaller steps, so handlers should add them up:
// three steps of 40 make one notch.
inline constexpr int WHEEL_DELTA = 120;
inline constexpr WPARAM WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
// The two EAT answers also drop the click that caused the activation, so the window sees no button
// message for it.
inline constexpr LRESULT MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3,
    MA_NOACTIVATEANDEAT = 4;
inline constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
inline constexpr UINT PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001, PM_NOYIELD = 0x0002;

// Digits and letters have no names here because their key codes are their ASCII codes, such as 'A'
// for 0x41. The other number pad digits follow VK_NUMPAD0, so 5 is 0x65.
inline constexpr int VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04,
    VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
    VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C,
    VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71,
    VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77,
    VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B, VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5;

// A request made with these is used up when its message arrives, so a window that wants the next
// leave or hover must ask again.
inline constexpr DWORD TME_HOVER = 0x00000001, TME_LEAVE = 0x00000002,
    TME_NONCLIENT = 0x00000010, TME_QUERY = 0x40000000, TME_CANCEL = 0x80000000,
    HOVER_DEFAULT = 0xFFFFFFFF;

inline constexpr UINT RDW_INVALIDATE = 0x0001, RDW_INTERNALPAINT = 0x0002, RDW_ERASE = 0x0004,
    RDW_VALIDATE = 0x0008, RDW_NOINTERNALPAINT = 0x0010, RDW_NOERASE = 0x0020,
    RDW_NOCHILDREN = 0x0040, RDW_ALLCHILDREN = 0x0080, RDW_UPDATENOW = 0x0100,
    RDW_ERASENOW = 0x0200, RDW_FRAME = 0x0400, RDW_NOFRAME = 0x0800;

// These are single choices, not bits: GW_OWNER (4) and GW_CHILD (5) differ in the lowest bit
// without being related.
inline constexpr UINT GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3,
    GW_OWNER = 4, GW_CHILD = 5;
// GA_ROOT climbs the parent chain alone, whereas GA_ROOTOWNER goes on through owners, so for an
// owned dialog the two give different windows.
inline constexpr UINT GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3;

// Several names share an index, such as SM_CXDLGFRAME and SM_CXFIXEDFRAME (7) or SM_CXFRAME and
// SM_CXSIZEFRAME (32); a switch over the index may list one of each pair or it will not compile.
inline constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3,
    SM_CYCAPTION = 4, SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CXFIXEDFRAME = 7,
    SM_CYDLGFRAME = 8, SM_CYFIXEDFRAME = 8, SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CXICON = 11,
    SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CXFULLSCREEN = 16,
    SM_CYFULLSCREEN = 17, SM_CYVSCROLL = 20, SM_CXHSCROLL = 21, SM_SWAPBUTTON = 23,
    SM_CXMIN = 28, SM_CYMIN = 29, SM_CXSIZE = 30, SM_CYSIZE = 31, SM_CXFRAME = 32,
    SM_CXSIZEFRAME = 32, SM_CYFRAME = 33, SM_CYSIZEFRAME = 33, SM_CXMINTRACK = 34,
    SM_CYMINTRACK = 35, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37, SM_CMOUSEBUTTONS = 43,
    SM_CXEDGE = 45, SM_CYEDGE = 46, SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CYSMCAPTION = 51,
    SM_CXMAXTRACK = 59, SM_CYMAXTRACK = 60, SM_CXMAXIMIZED = 61, SM_CYMAXIMIZED = 62,
    SM_CXDRAG = 68, SM_CYDRAG = 69, SM_MOUSEWHEELPRESENT = 75, SM_CXVIRTUALSCREEN = 78,
    SM_CYVIRTUALSCREEN = 79, SM_CMONITORS = 80, SM_CXFOCUSBORDER = 83, SM_CYFOCUSBORDER = 84;

inline constexpr UINT SPI_GETWORKAREA = 0x0030, SPI_GETMOUSEHOVERWIDTH = 0x0062,
    SPI_GETMOUSEHOVERHEIGHT = 0x0064, SPI_GETMOUSEHOVERTIME = 0x0066,
    SPI_GETWHEELSCROLLLINES = 0x0068;

// Says which of the two values handed to SetLayeredWindowAttributes counts; both bits may be set
// together.
inline constexpr DWORD LWA_COLORKEY = 0x00000001, LWA_ALPHA = 0x00000002;

// Plain integers, matching LoadCursor's `id` parameter here, so no cast to a resource name is
// needed.
inline constexpr int IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515,
    IDC_UPARROW = 32516, IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644,
    IDC_SIZENS = 32645, IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649,
    IDC_APPSTARTING = 32650;

inline constexpr UINT CF_TEXT = 1, CF_UNICODETEXT = 13;

// ---- records ----------------------------------------------------------------------------
struct MSG {
    HWND hwnd;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    // In screen coordinates, unlike the mouse position packed into lParam of client mouse
    // messages.
    POINT pt;
};

struct WNDCLASS {
    UINT style = 0;
    // May be a plain function or a bound procedure. It starts as null, so it has to be set before
    // the record goes to RegisterClass.
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

struct CREATESTRUCT {
    // Carries the last argument of CreateWindowEx, the usual way to hand an object pointer to the
    // window procedure during WM_NCCREATE and WM_CREATE.
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Declared as height, width, y, x, the reverse of CreateWindowEx's arguments. Filling the
    // record by position in argument order would swap them silently, as they are all ints.
    int cy = 0, cx = 0, y = 0, x = 0;
    LONG style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

// Comes with WM_WINDOWPOSCHANGING, where a handler may change the fields to adjust the move, and
// with WM_WINDOWPOSCHANGED, where the move is done. Check `flags` first: with SWP_NOSIZE set, cx
// and cy carry no new size.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x = 0, y = 0, cx = 0, cy = 0;
    UINT flags = 0;
};

struct NCCALCSIZE_PARAMS {
    // On entry the first rectangle is the proposed window; the handler shrinks it to the client
    // area. The other two describe the old window and its old client area.
    RECT rgrc[3];
    WINDOWPOS* lppos = nullptr;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct PAINTSTRUCT {
    HDC hdc;
    // Nonzero tells the painter that the background has not been erased and is still its job.
    BOOL fErase = FALSE;
    RECT rcPaint;
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[32] = {};
};

struct TRACKMOUSEEVENT {
    // Four fields of 4 bytes each make 16, given a 4-byte handle. The default spares callers from
    // setting it, but a new field would mean changing the number too.
    DWORD cbSize = 16;
    DWORD dwFlags = 0;
    HWND hwndTrack;
    DWORD dwHoverTime = 0;
};

struct WINDOWPLACEMENT {
    // Three 4-byte integers, two points of 8 bytes and a rectangle of 16 add up to 44.
    UINT length = 44;
    UINT flags = 0;
    UINT showCmd = 0;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// ---- procedures -------------------------------------------------------------------------

// A window procedure bound to a callable; the value lives until FreeWindowProc. Calling a
// freed one through CallWindowProc answers 0.
WNDPROC MakeWindowProc(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> fn);
// Put the previous procedure back with SetWindowLong before freeing a bound one. A window still
// pointing at it would get 0 for its messages, WM_NCCREATE and WM_PAINT included.
void FreeWindowProc(WNDPROC proc);
// Accepts both kinds of procedure value. A subclass passes what it does not handle to the saved
// procedure through here, because a bound value may not be code that can be called directly.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- classes and windows ----------------------------------------------------------------
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* class_name, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, const char* class_name, WNDCLASS* wc);
// The buffer form counts in chars, which for UTF-8 are bytes, not letters: "Atenção" needs 9 bytes
// plus the NUL. The overload returning a string avoids choosing a size.
int GetClassName(HWND hwnd, char* buffer, int size);
std::string GetClassName(HWND hwnd);

// For a child window `menu` holds the control's id instead of a menu, and x and y count from the
// parent's client area; for a top-level window they are screen positions.
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* param);
HWND CreateWindow(const char* class_name, const char* window_name, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// Every window here takes Unicode (UTF-8) text; TRUE for any live window and the desktop.
BOOL IsWindowUnicode(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);

// The result is pointer-sized because GWL_WNDPROC yields a procedure, which would be cut on 64-bit
// builds if it were kept in a 32-bit LONG.
LONG_PTR GetWindowLong(HWND hwnd, int index);
// Replaces the whole value, so to change one style bit read it with GetWindowLong, alter the bit
// and write it back; writing TTS_BALLOON alone would wipe WS_POPUP and the rest.
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND new_parent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
HWND GetDesktopWindow();
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND parent, int id);
using WNDENUMPROC = std::function<BOOL(HWND, LPARAM)>;
// The callback answers TRUE to go on and FALSE to stop. As it is a std::function it can capture
// what it needs, and lParam may then be 0.
BOOL EnumChildWindows(HWND parent, const WNDENUMPROC& fn, LPARAM lParam);
BOOL EnumWindows(const WNDENUMPROC& fn, LPARAM lParam);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);

HWND FindWindow(const char* class_name, const char* window_name);
HWND FindWindowEx(HWND parent, HWND child_after, const char* class_name, const char* window_name);

BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* buffer, int size);
std::string GetWindowText(HWND hwnd);
// Does not count the closing NUL, so a buffer for GetWindowText needs one more char than this.
int GetWindowTextLength(HWND hwnd);

// ---- position and size ------------------------------------------------------------------
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
// Takes a width and a height, not a right and bottom edge: a rectangle from 100 to 400 is passed
// as 300.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL BringWindowToTop(HWND hwnd);
// Right and bottom are exclusive and in screen coordinates: a window made at x = 100 with width
// 300 gives 100 and 400, and its last column is 399.
BOOL GetWindowRect(HWND hwnd, RECT* rc);
BOOL GetClientRect(HWND hwnd, RECT* rc);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp);
// Works from the inside out: `rc` comes in as the wanted client area and leaves as the window
// around it, so left and top may turn negative.
BOOL AdjustWindowRectEx(RECT* rc, DWORD style, BOOL menu, DWORD ex_style);
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
// A RECT can be mapped as two points with a count of 2, since it is laid out as its top left and
// bottom right corners.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
HWND WindowFromPoint(POINT pt);
HWND ChildWindowFromPoint(HWND parent, POINT pt);

// ---- regions and translucency -----------------------------------------------------------
// The window takes ownership of the region (it deletes it when replaced or destroyed).
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw);
int GetWindowRgn(HWND hwnd, HRGN rgn);
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);

// ---- messages ---------------------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so lParam must not point at a local record as it may with
// SendMessage: the record would be gone when the window reads it.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Makes GetMessage return 0 later on. Loops must test for a result above 0, because -1 is also
// nonzero and would keep a plain truth test running.
void PostQuitMessage(int exit_code);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
// Returns -1 instead of waiting for ever when nothing can ever arrive (the headless
// display with no timer and no input pending), so a test's message loop ends.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);
LRESULT DispatchMessage(const MSG* msg);
// Belongs before DispatchMessage in the loop: it turns key messages into character messages,
// without which text input would get no WM_CHAR.
BOOL TranslateMessage(const MSG* msg);
BOOL WaitMessage();
DWORD GetMessageTime();
DWORD GetMessagePos();
BOOL InSendMessage();
// Milliseconds on the display's clock, which timers and message times use (virtual when
// headless: waiting for a timer moves it on at once).
DWORD message_clock();

// The window and id together name the timer, so KillTimer needs the same pair. `elapse` is in
// milliseconds.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC fn = nullptr);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- painting ---------------------------------------------------------------------------
BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rc);
BOOL GetUpdateRect(HWND hwnd, RECT* rc, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN rgn, UINT flags);
// Pairs with EndPaint within WM_PAINT. It also clears the update region; a handler that skips it
// leaves the window marked dirty and is asked to paint again and again.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
BOOL LockWindowUpdate(HWND hwnd);

// ---- input ------------------------------------------------------------------------------
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
// The top bit means down, so the SHORT is negative while the key is held; the lowest bit is the
// toggle state, as for VK_CAPITAL. Test for < 0 rather than nonzero, or a caps lock that is merely
// on looks pressed.
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
BOOL GetCursorPos(POINT* pt);
BOOL SetCursorPos(int x, int y);
HCURSOR LoadCursor(HINSTANCE instance, int id);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
int ShowCursor(BOOL show);
// Takes a non-const pointer because TME_QUERY writes the current request back into the record.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
UINT GetDoubleClickTime();

// ---- system -----------------------------------------------------------------------------
int GetSystemMetrics(int index);
// What `out` must point at depends on `action`: a RECT for SPI_GETWORKAREA, but a UINT for
// SPI_GETMOUSEHOVERTIME. The compiler cannot check this through void*.
BOOL SystemParametersInfo(UINT action, UINT param, void* out, UINT win_ini);

// ---- clipboard (the formats, memory blocks and drop file lists are in clipboard.h) -------
BOOL OpenClipboard(HWND owner);
// Has to follow a successful OpenClipboard on each way out, error paths included, or others cannot
// open the clipboard.
BOOL CloseClipboard();
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
// Text in UTF-8 for CF_TEXT and CF_UNICODETEXT alike.
BOOL SetClipboardText(const std::string& text);
std::string GetClipboardText();

// ---- the pump ---------------------------------------------------------------------------
// Handles every pending message (input, posted, paint, due timers) and returns; re-entrant,
// so a handler may call it (VB's DoEvents) and modal loops may nest.
int DoEvents();

}  // namespace win
