#pragma once
// The colour dialog: 48 basic colours, 16 custom colours that the caller keeps between calls,
// and (opened at once with CC_FULLOPEN, or by its "Definir cores personalizadas >>" button) a
// spectrum of hue and saturation, a luminance bar and the red, green and blue entered as
// numbers. No portal offers a colour chooser, so the dialog is always ours; a test's hook
// answers it instead when one is set (with PELISK_DIALOGS=hook and no hook it is cancelled).
//
// Keys: the arrows move in the colour grids (and take the colour moved to), Tab and
// Shift+Tab go round the grids, the number boxes and the buttons, Space presses the focused
// button, Enter accepts, Escape cancels; Alt and an underlined letter reach what it names.
// Clicks take a colour from a grid, the spectrum or the luminance bar.

#include <array>
#include <functional>
#include <optional>

#include "platform/user/user.h"

namespace win {

inline constexpr DWORD CC_RGBINIT = 0x0001, CC_FULLOPEN = 0x0002, CC_PREVENTFULLOPEN = 0x0004,
    CC_SOLIDCOLOR = 0x0080, CC_ANYCOLOR = 0x0100;

struct CHOOSECOLOR {
    DWORD lStructSize = 36;
    HWND hwndOwner;
    HINSTANCE hInstance;
    // In, with CC_RGBINIT: the colour selected first (else black). Out: the chosen colour.
    COLORREF rgbResult = 0;
    // 16 custom colours: shown, and written back when the user accepts. Required.
    COLORREF* lpCustColors = nullptr;
    DWORD Flags = 0;
    LPARAM lCustData = 0;
};

// TRUE with the colour (and the custom colours) written; FALSE when the user cancelled or
// the record has no custom colours (nothing is written then).
BOOL ChooseColor(CHOOSECOLOR* cc);

// ---- the test hook --------------------------------------------------------------------------

struct ColorDialogRequest {
    HWND owner;
    COLORREF initial = 0;  // black without CC_RGBINIT
    DWORD flags = 0;
    bool full_open = false;  // the custom part is shown from the start
    std::array<COLORREF, 16> custom{};
};

struct ColorDialogAnswer {
    bool accepted = false;
    COLORREF color = 0;
    // The custom colours as the user left them; nullopt: unchanged.
    std::optional<std::array<COLORREF, 16>> custom;
};

using ColorDialogHook = std::function<ColorDialogAnswer(const ColorDialogRequest&)>;
// While a hook is set every colour dialog asks it; an empty function removes it.
void set_color_dialog_hook(ColorDialogHook hook);

// ---- what tests see of our dialog ---------------------------------------------------------------

inline constexpr const char* color_dialog_class = "PeliskColorDialog";

struct ColorDialogState {
    COLORREF color = 0;             // the colour chosen so far
    int hue = 0, sat = 0, lum = 0;  // 0-239, 0-240, 0-240
    int basic_selected = -1;        // the basic box that holds the selection (-1: none)
    int custom_selected = -1;       // the custom box that does
    bool full_open = false;
    bool can_open_full = false;     // the "Definir" button is offered
    std::array<COLORREF, 16> custom{};
    std::array<RECT, 48> basic_boxes{};
    std::array<RECT, 16> custom_boxes{};
    RECT spectrum{}, luminance{}, sample{};
    RECT ok_button{}, cancel_button{}, define_button{}, add_button{};
    HWND red_box, green_box, blue_box;  // the number boxes (null while the part is closed)
    int focus_part = 0;                 // see ColorDialogFocus
};
enum class ColorDialogFocus : int { Basic = 1, Custom, Red, Green, Blue, Add, Define, Ok, Cancel };

std::optional<ColorDialogState> color_dialog_state(HWND dialog);
// The dialog's 48 basic colours, rows of 8, top row first.
const std::array<COLORREF, 48>& basic_colors();

}  // namespace win
