#pragma once
// The font dialog: the font families fontconfig offers under the program's configuration
// (with the Windows names that configuration maps to an installed font), each family's
// styles (its own faces, and regular, italic, bold and bold italic, which the text drawing
// makes from the regular face where the family lacks them), the usual sizes inside the
// caller's limits or any size typed, the effects (strike-out, underline, colour) and a
// sample. Only screen fonts exist here: a request for printer fonts lists the same families.
// No portal offers a font chooser, so the dialog is always ours; a test's hook answers it
// instead when one is set (with PELISK_DIALOGS=hook and no hook it is cancelled).
//
// With CF_FORCEFONTEXIST a family name typed that is not listed is refused; with
// CF_LIMITSIZE a size outside nSizeMin-nSizeMax is refused (the dialog stays open and says
// why; a hook's answer that fails either check is taken as a cancel).
//
// Keys: Tab and Shift+Tab go round the family name, the styles, the size, the effects and
// the buttons; in the family name and the size the arrows, Page Up/Down move in their list
// and typing selects the first entry that starts with what was typed; Space toggles an
// effect; Enter accepts, Escape cancels; Alt and an underlined letter reach what it names.

#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/user.h"

namespace win {

inline constexpr DWORD CF_SCREENFONTS = 0x00000001, CF_PRINTERFONTS = 0x00000002, CF_BOTH = 0x00000003,
    CF_INITTOLOGFONTSTRUCT = 0x00000040, CF_EFFECTS = 0x00000100, CF_LIMITSIZE = 0x00002000,
    CF_FORCEFONTEXIST = 0x00010000;
inline constexpr WORD BOLD_FONTTYPE = 0x0100, ITALIC_FONTTYPE = 0x0200, REGULAR_FONTTYPE = 0x0400,
    SCREEN_FONTTYPE = 0x2000, PRINTER_FONTTYPE = 0x4000;

struct CHOOSEFONT {
    DWORD lStructSize = 60;
    HWND hwndOwner;
    HDC hDC;  // a printer's: accepted, and changes nothing (only screen fonts exist)
    // In, with CF_INITTOLOGFONTSTRUCT: the face, weight, italic, underline and strike-out
    // selected first (the size too, when lfHeight is not 0). Out: the chosen font, the
    // height for the screen's 96 dots per inch; italic, underline and strike-out 255 when on.
    LOGFONT* lpLogFont = nullptr;
    // Out: the size in tenths of a point. In: the size selected first when lfHeight is 0.
    INT iPointSize = 0;
    DWORD Flags = 0;
    COLORREF rgbColors = 0;  // in and out, with CF_EFFECTS (without, the effects come back as given)
    LPARAM lCustData = 0;
    WORD nFontType = 0;      // out: SCREEN_FONTTYPE with BOLD_ or REGULAR_ and ITALIC_FONTTYPE
    INT nSizeMin = 0, nSizeMax = 0;  // points, with CF_LIMITSIZE
};

// TRUE with the font written into the record; FALSE when the user cancelled or the record
// has no LOGFONT (nothing is written then).
BOOL ChooseFont(CHOOSEFONT* cf);

// ---- the test hook ----------------------------------------------------------------------------

struct FontDialogRequest {
    HWND owner;
    std::string face;        // empty: nothing selected
    int point_size = 0;      // tenths; 0: nothing selected
    int weight = 400;
    bool italic = false, underline = false, strikeout = false;
    COLORREF color = 0;
    DWORD flags = 0;
    int size_min = 0, size_max = 0;     // points; both 0 without CF_LIMITSIZE
    std::vector<std::string> families;  // what the dialog lists
};

struct FontDialogAnswer {
    bool accepted = false;
    std::string face;
    int point_size = 0;  // tenths
    int weight = 400;
    bool italic = false, underline = false, strikeout = false;
    COLORREF color = 0;
};

using FontDialogHook = std::function<FontDialogAnswer(const FontDialogRequest&)>;
// While a hook is set every font dialog asks it; an empty function removes it.
void set_font_dialog_hook(FontDialogHook hook);

// The families the dialog lists.
std::vector<std::string> font_dialog_families();
// The colours the effects offer.
const std::vector<COLORREF>& font_dialog_colors();

// ---- what tests see of our dialog ---------------------------------------------------------------

inline constexpr const char* font_dialog_class = "PeliskFontDialog";

enum class FontDialogFocus : int { Face = 1, Style, Size, Strikeout, Underline, Color, Ok, Cancel };

struct FontDialogState {
    std::string face_text, size_text;  // what the boxes hold
    int family_selected = -1;          // in `families`
    std::vector<std::string> styles;   // the style list, as shown
    int style_selected = -1;
    std::vector<std::string> sizes;    // the size list, as shown
    int size_selected = -1;
    int weight = 400;
    bool italic = false, underline = false, strikeout = false;
    COLORREF color = 0;
    bool effects = false;
    std::string message;  // why it stayed open
    int focus_part = 0;   // a FontDialogFocus
    HWND face_box, size_box, family_list, style_list, size_list;
    int row_height = 0;
    RECT strikeout_box{}, underline_box{}, sample{}, ok_button{}, cancel_button{};
    std::vector<RECT> color_boxes;
};
std::optional<FontDialogState> font_dialog_state(HWND dialog);

}  // namespace win
