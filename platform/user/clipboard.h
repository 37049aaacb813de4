#pragma once
// The clipboard with formats, the movable memory blocks its data lives in, the file lists
// of a drop (CF_HDROP with its DROPFILES record) and the data object a drop hands over.
//
// The store is process-local. Text (CF_TEXT, CF_UNICODETEXT) goes through the display, so
// the desktop sees it; every other format stays in this process. CF_BITMAP and CF_DIB are
// each made from the other when only one was put, as programs expect. Metafile formats are
// known but hold nothing here: nothing on this platform draws them.
//
// Ownership is the Windows one: SetClipboardData takes the handle (the clipboard frees it
// on EmptyClipboard); GetClipboardData lends one that stays the clipboard's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/display.h"
#include "platform/user/user.h"

namespace win {

struct HGLOBAL_tag;
using HGLOBAL = TypedHandle<HGLOBAL_tag>;
struct HDROP_tag;
using HDROP = TypedHandle<HDROP_tag>;
// What SetClipboardData and GetClipboardData pass: a bitmap for CF_BITMAP, a memory block
// for every other format.
struct HANDLE_tag;
using HANDLE = TypedHandle<HANDLE_tag>;

inline constexpr UINT CF_BITMAP = 2, CF_METAFILEPICT = 3, CF_DIB = 8, CF_ENHMETAFILE = 14,
    CF_HDROP = 15;

inline constexpr UINT GMEM_FIXED = 0x0000, GMEM_MOVEABLE = 0x0002, GMEM_ZEROINIT = 0x0040,
    GHND = GMEM_MOVEABLE | GMEM_ZEROINIT, GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// ---- memory blocks ----------------------------------------------------------------------
// Blocks are always zero-filled. GlobalLock gives null for a handle that is not a live block.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// Null on success, the handle back when it was not a live block.
HGLOBAL GlobalFree(HGLOBAL block);

// ---- the clipboard ----------------------------------------------------------------------
// (OpenClipboard, CloseClipboard, EmptyClipboard and IsClipboardFormatAvailable are in
// user.h.) Both need the clipboard open; a format that holds nothing gives null. Text
// blocks are UTF-8 for CF_TEXT and UTF-16 for CF_UNICODETEXT, zero-terminated.
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
// The format after `format` (0 = the first); 0 at the end or when the clipboard is closed.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();

// The desktop's clipboard picture (a screenshot copied, an image copied in a browser) as the
// program holding it hands it over: PNG first, else JPEG, else BMP, of at most `max_bytes`,
// within `timeout_ms`. It does not pass through the store above (which holds this process's
// own formats); without a desktop clipboard of pictures (headless), none.
display::ClipboardImage GetClipboardImage(std::size_t max_bytes, int timeout_ms);

// ---- file lists of a drop ---------------------------------------------------------------
// The record at the start of a CF_HDROP block; the zero-terminated names follow at
// `pFiles`, ended by an empty name, in UTF-16 when `fWide` is set, else in bytes.
struct DROPFILES {
    DWORD pFiles = 20;
    POINT pt;
    BOOL fNC = FALSE;
    BOOL fWide = FALSE;
};
static_assert(sizeof(DROPFILES) == 20);

// A new CF_HDROP block listing the names (UTF-8 in); wide or narrow (narrow keeps UTF-8).
HGLOBAL make_drop_files(const std::vector<std::string>& names, bool wide, POINT pt = {});

// index 0xFFFFFFFF: the number of names. Otherwise copies name `index` into `buffer`
// (at most `size` units with the terminator, cut short when longer) and returns its length
// without the terminator; a null buffer gives the length needed. 0 for no such name.
// The narrow form gives UTF-8.
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);
UINT DragQueryFileW(HDROP drop, UINT index, char16_t* buffer, UINT size);
BOOL DragQueryPoint(HDROP drop, POINT* pt);
void DragFinish(HDROP drop);

// A window that accepts files gets WM_DROPFILES (wParam the HDROP, which its procedure
// ends with DragFinish) for files dropped on it or on a child that does not accept them.
void DragAcceptFiles(HWND hwnd, BOOL accept);

std::string wide_to_utf8(std::u16string_view wide);
std::u16string utf8_to_wide(std::string_view utf8);

}  // namespace win
