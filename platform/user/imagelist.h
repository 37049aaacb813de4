#pragma once
// Image lists: a row of equally sized images behind one handle, each with its
// transparency, drawn normally, transparently or blended with the selection colour, and
// handed out as icons. Images of 32 bits with alpha keep their alpha; others are opaque
// except where their mask (or mask colour) leaves them out.

#include "platform/gdi/gdi.h"

namespace win {

struct HIMAGELIST_tag;
using HIMAGELIST = TypedHandle<HIMAGELIST_tag>;

inline constexpr UINT ILC_MASK = 0x0001, ILC_COLOR = 0x0000, ILC_COLOR4 = 0x0004,
                      ILC_COLOR8 = 0x0008, ILC_COLOR16 = 0x0010, ILC_COLOR24 = 0x0018,
                      ILC_COLOR32 = 0x0020;
// ILD_FOCUS blends a quarter and ILD_SELECTED half of the highlight colour over the image.
inline constexpr UINT ILD_NORMAL = 0x0000, ILD_TRANSPARENT = 0x0001, ILD_FOCUS = 0x0002,
                      ILD_BLEND25 = 0x0002, ILD_SELECTED = 0x0004, ILD_BLEND50 = 0x0004,
                      ILD_MASK = 0x0010;

// A list of cx x cy images; `initial` and `grow` only size the first allocation.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// Adds the images of a bitmap cut into cx-wide pieces, left to right; with a mask bitmap
// its white pixels leave the image out. The index of the first image added, -1 on failure.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The same with the pixels of colour `mask_colour` left out.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_colour);
// Adds an icon's image (its alpha or mask kept); with index -1 at the end. The index.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// A new icon of the image (the caller destroys it); null for an index the list lacks.
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_Remove(HIMAGELIST list, int index);

}  // namespace win
