#pragma once
// The platform's numbers for text: DrawText formats, text alignment, ExtTextOut options and
// the logical-font values. Kept apart from text.h so that the line layout can use them
// without the rest of the GDI.

namespace win {

// DrawText formats.
inline constexpr unsigned DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2,
                          DT_VCENTER = 0x4, DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10,
                          DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_TABSTOP = 0x80,
                          DT_NOCLIP = 0x100, DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400,
                          DT_NOPREFIX = 0x800, DT_INTERNAL = 0x1000, DT_EDITCONTROL = 0x2000,
                          DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000,
                          DT_MODIFYSTRING = 0x10000, DT_RTLREADING = 0x20000,
                          DT_WORD_ELLIPSIS = 0x40000, DT_NOFULLWIDTHCHARBREAK = 0x80000,
                          DT_HIDEPREFIX = 0x100000, DT_PREFIXONLY = 0x200000;

// Text alignment (SetTextAlign).
inline constexpr unsigned TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2,
                          TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24,
                          TA_RTLREADING = 256, TA_MASK = TA_BASELINE | TA_CENTER | TA_UPDATECP | TA_RTLREADING;

// ExtTextOut options.
inline constexpr unsigned ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_GLYPH_INDEX = 0x10,
                          ETO_RTLREADING = 0x80, ETO_IGNORELANGUAGE = 0x1000;

// Font weights.
inline constexpr int FW_DONTCARE = 0, FW_THIN = 100, FW_EXTRALIGHT = 200, FW_LIGHT = 300,
                     FW_NORMAL = 400, FW_REGULAR = 400, FW_MEDIUM = 500, FW_SEMIBOLD = 600,
                     FW_DEMIBOLD = 600, FW_BOLD = 700, FW_EXTRABOLD = 800, FW_HEAVY = 900,
                     FW_BLACK = 900;

// Character sets.
inline constexpr int ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2,
                     OEM_CHARSET = 255;

// Output and clip precision, quality, pitch and family.
inline constexpr int OUT_DEFAULT_PRECIS = 0, OUT_TT_PRECIS = 4, OUT_TT_ONLY_PRECIS = 7,
                     CLIP_DEFAULT_PRECIS = 0;
inline constexpr int DEFAULT_QUALITY = 0, DRAFT_QUALITY = 1, PROOF_QUALITY = 2,
                     NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4,
                     CLEARTYPE_QUALITY = 5, CLEARTYPE_NATURAL_QUALITY = 6;
inline constexpr int DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2;
inline constexpr int FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30,
                     FF_SCRIPT = 0x40, FF_DECORATIVE = 0x50;

// TEXTMETRIC.tmPitchAndFamily bits (TMPF_FIXED_PITCH set means *variable* pitch).
inline constexpr int TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_TRUETYPE = 0x04,
                     TMPF_DEVICE = 0x08;

}  // namespace win
