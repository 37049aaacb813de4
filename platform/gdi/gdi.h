#pragma once
// The software GDI: bitmaps and DIB sections, device contexts, pens, brushes, regions,
// lines, shapes, fills, gradients, blits with raster operations, AlphaBlend, icons and
// system colours. The names, structures, constants and argument orders are the Windows
// ones so that drawing code reads the same as on that system; text is UTF-8.
//
// Rules kept to the pixel: right and bottom edges are exclusive; LineTo leaves out its end
// pixel; drawing (pens, brushes, SetPixel, gradients of colour) writes the colour bytes of a
// 32-bpp pixel and leaves its alpha byte 0, while BitBlt/StretchBlt carry all four bytes;
// raster operations work on the whole pixel value.
//
// Handles are distinct types over a 32-bit id; 0 is null and ids are never reused, so a
// stale handle is simply unknown: every call given a null, stale or wrong-kind handle fails
// the way Windows does (0, FALSE, CLR_INVALID, GDI_ERROR) and never touches freed memory.

#include <cstddef>
#include <cstdint>

namespace win {

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using COLOR16 = std::uint16_t;
using COLORREF = DWORD;
using HRESULT = std::int32_t;

// Some C libraries (libjpeg) define TRUE and FALSE as macros of the same values.
#ifndef TRUE
inline constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
inline constexpr BOOL FALSE = 0;
#endif
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
inline constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;

// ---- handles --------------------------------------------------------------------------

// Any GDI object (what SelectObject, DeleteObject and GetObject take).
struct HGDIOBJ {
    std::uint32_t id = 0;
    constexpr HGDIOBJ() = default;
    constexpr explicit HGDIOBJ(std::uint32_t i) : id(i) {}
    constexpr HGDIOBJ(std::nullptr_t) {}
    constexpr explicit operator bool() const { return id != 0; }
    friend constexpr bool operator==(HGDIOBJ, HGDIOBJ) = default;
};

// A handle of one kind. It widens to HGDIOBJ implicitly and narrows from it only
// explicitly, as a cast would on Windows.
template <class Tag>
struct TypedHandle {
    std::uint32_t id = 0;
    constexpr TypedHandle() = default;
    constexpr explicit TypedHandle(std::uint32_t i) : id(i) {}
    constexpr explicit TypedHandle(HGDIOBJ h) : id(h.id) {}
    constexpr TypedHandle(std::nullptr_t) {}
    constexpr operator HGDIOBJ() const { return HGDIOBJ{id}; }
    constexpr explicit operator bool() const { return id != 0; }
    friend constexpr bool operator==(TypedHandle, TypedHandle) = default;
};

struct HDC_tag;
struct HBITMAP_tag;
struct HPEN_tag;
struct HBRUSH_tag;
struct HFONT_tag;
struct HRGN_tag;
struct HICON_tag;
struct HPALETTE_tag;
struct HWND_tag;
using HDC = TypedHandle<HDC_tag>;
using HBITMAP = TypedHandle<HBITMAP_tag>;
using HPEN = TypedHandle<HPEN_tag>;
using HBRUSH = TypedHandle<HBRUSH_tag>;
using HFONT = TypedHandle<HFONT_tag>;
using HRGN = TypedHandle<HRGN_tag>;
using HICON = TypedHandle<HICON_tag>;
using HCURSOR = HICON;
using HPALETTE = TypedHandle<HPALETTE_tag>;

// ---- records --------------------------------------------------------------------------

struct POINT {
    LONG x = 0, y = 0;
    friend constexpr bool operator==(const POINT&, const POINT&) = default;
};
struct SIZE {
    LONG cx = 0, cy = 0;
    friend constexpr bool operator==(const SIZE&, const SIZE&) = default;
};
struct RECT {
    LONG left = 0, top = 0, right = 0, bottom = 0;
    friend constexpr bool operator==(const RECT&, const RECT&) = default;
};

struct RGBQUAD {
    BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0;  // negative: top-down rows
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The colour table follows the header in memory; callers with palettes allocate a larger
// block and index bmiColors past 0, as on Windows.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;  // null for a device-dependent bitmap
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3] = {0, 0, 0};
    void* dshSection = nullptr;
    DWORD dsOffset = 0;
};

struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};

struct EXTLOGPEN {
    DWORD elpPenStyle = 0;
    DWORD elpWidth = 0;
    UINT elpBrushStyle = 0;
    COLORREF elpColor = 0;
    std::uintptr_t elpHatch = 0;
    DWORD elpNumEntries = 0;
    DWORD elpStyleEntry[1] = {0};
};

struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    std::uintptr_t lbHatch = 0;
};

inline constexpr int LF_FACESIZE = 32;
// lfFaceName holds UTF-8.
struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    char32_t tmFirstChar = 0;
    char32_t tmLastChar = 0;
    char32_t tmDefaultChar = 0;
    char32_t tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

struct BLENDFUNCTION {
    BYTE BlendOp = 0;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0;
};

struct TRIVERTEX {
    LONG x = 0;
    LONG y = 0;
    COLOR16 Red = 0;
    COLOR16 Green = 0;
    COLOR16 Blue = 0;
    COLOR16 Alpha = 0;
};
struct GRADIENT_RECT {
    ULONG UpperLeft = 0;
    ULONG LowerRight = 0;
};
struct GRADIENT_TRIANGLE {
    ULONG Vertex1 = 0;
    ULONG Vertex2 = 0;
    ULONG Vertex3 = 0;
};

struct RGNDATAHEADER {
    DWORD dwSize = 32;
    DWORD iType = 1;  // RDH_RECTANGLES
    DWORD nCount = 0;
    DWORD nRgnSize = 0;
    RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32);
// The rectangles follow the header in memory (Buffer), as on Windows.
struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
};

struct ICONINFO {
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};

struct PALETTEENTRY {
    BYTE peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};
struct LOGPALETTE {
    WORD palVersion = 0x300;
    WORD palNumEntries = 0;
    PALETTEENTRY palPalEntry[1];
};

struct XFORM {
    float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

// ---- constants ------------------------------------------------------------------------

// Object types (GetObjectType).
inline constexpr DWORD OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_METADC = 4, OBJ_PAL = 5,
                       OBJ_FONT = 6, OBJ_BITMAP = 7, OBJ_REGION = 8, OBJ_METAFILE = 9,
                       OBJ_MEMDC = 10, OBJ_EXTPEN = 11, OBJ_ENHMETADC = 12,
                       OBJ_ENHMETAFILE = 13;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3,
                     BLACK_BRUSH = 4, NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6,
                     BLACK_PEN = 7, NULL_PEN = 8, OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11,
                     ANSI_VAR_FONT = 12, SYSTEM_FONT = 13, DEVICE_DEFAULT_FONT = 14,
                     DEFAULT_PALETTE = 15, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17,
                     DC_BRUSH = 18, DC_PEN = 19;

// Bitmap compression and colour usage.
inline constexpr DWORD BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;
inline constexpr DWORD CBM_INIT = 4;

// Raster operations (ternary: pattern, source, destination).
inline constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                       SRCINVERT = 0x00660046, SRCERASE = 0x00440328,
                       NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6,
                       MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226,
                       PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
                       DSTINVERT = 0x00550009, BLACKNESS = 0x00000042,
                       WHITENESS = 0x00FF0062, NOMIRRORBITMAP = 0x80000000,
                       CAPTUREBLT = 0x40000000;

// Binary raster operations of pens and brushes (SetROP2).
inline constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4,
                     R2_MASKPENNOT = 5, R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8,
                     R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12,
                     R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;

// Stretch modes.
inline constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4,
                     STRETCH_ANDSCANS = 1, STRETCH_ORSCANS = 2, STRETCH_DELETESCANS = 3,
                     STRETCH_HALFTONE = 4;

// Background modes.
inline constexpr int TRANSPARENT = 1, OPAQUE = 2, NEWTRANSPARENT = 3;

// Polygon fill modes.
inline constexpr int ALTERNATE = 1, WINDING = 2;

// Pen styles.
inline constexpr DWORD PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3,
                       PS_DASHDOTDOT = 4, PS_NULL = 5, PS_INSIDEFRAME = 6,
                       PS_USERSTYLE = 7, PS_ALTERNATE = 8, PS_STYLE_MASK = 0x0000000F,
                       PS_ENDCAP_ROUND = 0x00000000, PS_ENDCAP_SQUARE = 0x00000100,
                       PS_ENDCAP_FLAT = 0x00000200, PS_ENDCAP_MASK = 0x00000F00,
                       PS_JOIN_ROUND = 0x00000000, PS_JOIN_BEVEL = 0x00001000,
                       PS_JOIN_MITER = 0x00002000, PS_JOIN_MASK = 0x0000F000,
                       PS_COSMETIC = 0x00000000, PS_GEOMETRIC = 0x00010000,
                       PS_TYPE_MASK = 0x000F0000;

// Brush styles.
inline constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2,
                      BS_PATTERN = 3, BS_DIBPATTERN = 5;

// Region results and CombineRgn modes.
inline constexpr int ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3,
                     RGN_ERROR = 0;
inline constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
inline constexpr DWORD RDH_RECTANGLES = 1;

// AlphaBlend and GradientFill.
inline constexpr BYTE AC_SRC_OVER = 0x00, AC_SRC_ALPHA = 0x01;
inline constexpr ULONG GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1,
                       GRADIENT_FILL_TRIANGLE = 2;

// Device capabilities.
inline constexpr int DRIVERVERSION = 0, TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6,
                     HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14,
                     NUMBRUSHES = 16, NUMPENS = 18, NUMFONTS = 22, NUMCOLORS = 24,
                     RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90, CAPS1 = 94,
                     SIZEPALETTE = 104, NUMRESERVED = 106, COLORRES = 108,
                     DESKTOPVERTRES = 117, DESKTOPHORZRES = 118, SHADEBLENDCAPS = 120;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int RC_BITBLT = 0x0001, RC_BITMAP64 = 0x0008, RC_DI_BITMAP = 0x0080,
                     RC_PALETTE = 0x0100, RC_DIBTODEV = 0x0200, RC_STRETCHBLT = 0x0800,
                     RC_STRETCHDIB = 0x2000;
inline constexpr int C1_TRANSPARENT = 0x0001;
inline constexpr int SB_CONST_ALPHA = 0x01, SB_PIXEL_ALPHA = 0x02,
                     SB_PREMULT_ALPHA = 0x04, SB_GRAD_RECT = 0x10, SB_GRAD_TRI = 0x20;

// Icons.
inline constexpr UINT DI_MASK = 0x0001, DI_IMAGE = 0x0002, DI_NORMAL = 0x0003,
                      DI_COMPAT = 0x0004, DI_DEFAULTSIZE = 0x0008, DI_NOMIRROR = 0x0010;

// Palettes.
inline constexpr BYTE PC_RESERVED = 0x01, PC_EXPLICIT = 0x02, PC_NOCOLLAPSE = 0x04;

// System colours (GetSysColor indexes; OLE colours 0x800000nn name the same ones).
inline constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_DESKTOP = 1,
                     COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4,
                     COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7,
                     COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10,
                     COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12,
                     COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15,
                     COLOR_3DFACE = 15, COLOR_BTNSHADOW = 16, COLOR_3DSHADOW = 16,
                     COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19,
                     COLOR_BTNHIGHLIGHT = 20, COLOR_3DHIGHLIGHT = 20, COLOR_3DDKSHADOW = 21,
                     COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
                     COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27,
                     COLOR_GRADIENTINACTIVECAPTION = 28, COLOR_MENUHILIGHT = 29,
                     COLOR_MENUBAR = 30;

// ---- rectangles (the USER helpers every drawing routine uses) -------------------------

BOOL SetRect(RECT* rc, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rc);
BOOL CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rc);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rc, POINT pt);
BOOL OffsetRect(RECT* rc, int dx, int dy);
BOOL InflateRect(RECT* rc, int dx, int dy);
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b);

// ---- objects --------------------------------------------------------------------------

HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);  // a region: returns the region kind as a handle id
BOOL DeleteObject(HGDIOBJ obj);
// Copies the object's record (BITMAP/DIBSECTION, LOGPEN/EXTLOGPEN, LOGBRUSH, LOGFONT, the
// palette's entry count as a WORD) into `out`; with `out` null returns the size needed.
int GetObject(HGDIOBJ obj, int size, void* out);
DWORD GetObjectType(HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

// ---- device contexts ------------------------------------------------------------------

HDC CreateCompatibleDC(HDC dc);  // dc 0: compatible with the screen
// "DISPLAY" gives a DC over the virtual screen (1920 x 1080, 32 bpp); other drivers fail.
HDC CreateDC(const char* driver, const char* device, const char* output, const void* init);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);

COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
COLORREF SetDCPenColor(HDC dc, COLORREF color);

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetBrushOrgEx(HDC dc, POINT* origin);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC dc, POINT* pos);

// ---- bitmaps --------------------------------------------------------------------------

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                         void* section, DWORD offset);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel,
                     const void* bits);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
int SetDIBitsToDevice(HDC dc, int x_dest, int y_dest, DWORD width, DWORD height, int x_src,
                      int y_src, UINT start_scan, UINT lines, const void* bits,
                      const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x_dest, int y_dest, int dest_width, int dest_height, int x_src,
                  int y_src, int src_width, int src_height, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
BOOL GdiFlush();

// ---- pens and brushes -----------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD style_count,
                  const DWORD* style_entries);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HBRUSH CreatePatternBrush(HBITMAP bitmap);

// ---- drawing --------------------------------------------------------------------------

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF GetNearestColor(HDC dc, COLORREF color);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipse_width,
               int ellipse_height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
int FillRect(HDC dc, const RECT* rc, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rc, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rc);
BOOL DrawFocusRect(HDC dc, const RECT* rc);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
BOOL PaintRgn(HDC dc, HRGN rgn);
BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN rgn);

// ---- blits ----------------------------------------------------------------------------

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int x_src, int y_src,
            DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int x_src, int y_src,
                int src_width, int src_height, DWORD rop);
BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int x_src, int y_src,
                int src_width, int src_height, BLENDFUNCTION blend);
BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertex_count, const void* mesh,
                  ULONG mesh_count, ULONG mode);
// Copies with stretching (nearest pixel, whatever the stretch mode), leaving out the
// source pixels whose colour is `transparent` (alpha ignored). Sizes must be positive.
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int x_src,
                    int y_src, int src_width, int src_height, UINT transparent);

// ---- regions --------------------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rc);
// The round and elliptic regions leave out the right column and bottom row of the
// rectangle given, as Windows does: (0, 0, W + 1, H + 1) covers W x H pixels.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipse_width,
                        int ellipse_height);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rc);
HRGN CreatePolygonRgn(const POINT* points, int count, int fill_mode);
HRGN ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* rc);
BOOL EqualRgn(HRGN a, HRGN b);
int GetRgnBox(HRGN rgn, RECT* box);
// Rectangles in y-x banded order: sorted by top, then left; rectangles of one band share
// top and bottom; touching rectangles of a band are merged. With data null returns the
// size needed; with a block too small, or a bad handle, 0; otherwise `size`.
DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA* data);

int SelectClipRgn(HDC dc, HRGN rgn);
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
int GetClipBox(HDC dc, RECT* box);
int GetClipRgn(HDC dc, HRGN rgn);  // 1 with a clip region copied, 0 without one, -1 error
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rc);

// ---- palettes -------------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE CreateHalftonePalette(HDC dc);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL force_background);
UINT RealizePalette(HDC dc);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// ---- colours --------------------------------------------------------------------------

// Windows' default ("Windows Standard"/classic) system colours, fixed.
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
// OLE_COLOR to COLORREF: 0x800000nn is system colour nn; 0x01nnnnnn a palette index
// (answered from `palette`, or the default palette); 0x02bbggrr and 0x00bbggrr RGB.
// Anything else, or an unknown system colour, is E_INVALIDARG with the result untouched.
HRESULT OleTranslateColor(DWORD ole_color, HPALETTE palette, COLORREF* result);

// ---- icons and cursors ----------------------------------------------------------------

// The icon keeps its own copies of the bitmaps; GetIconInfo hands out new copies that the
// caller deletes.
HICON CreateIconIndirect(const ICONINFO* info);
BOOL GetIconInfo(HICON icon, ICONINFO* info);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
HICON CopyIcon(HICON icon);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step,
                HBRUSH flicker_free_brush, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// An icon (or, with icon FALSE, a cursor: hotspot words first) from the bytes of an icon
// resource: BITMAPINFOHEADER of double height, colour table, XOR image, AND mask, rows
// bottom-up. cx/cy 0 keep the resource's size (SM_CXICON with LR_DEFAULTSIZE); other sizes
// scale it. Only version 0x00030000 is read; LR_MONOCHROME is not honoured (colour kept).
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000, LR_MONOCHROME = 0x0001, LR_DEFAULTSIZE = 0x0040;
HICON CreateIconFromResourceEx(const BYTE* resource, DWORD size, BOOL icon, DWORD version,
                               int cx, int cy, UINT flags);
// The default icon size (SM_CXICON/SM_CYICON).
inline constexpr int default_icon_size = 32;

}  // namespace win

#if __has_include("platform/gdi/text.h")
#include "platform/gdi/text.h"
#endif
#include "platform/gdi/user_drawing.h"

