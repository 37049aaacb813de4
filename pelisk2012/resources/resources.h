#pragma once
// The library's own resources, looked up by type and id, or by type and name, as a
// module's resources are: the skin bitmaps of the form frame (type "BITMAP", ids 110 to
// 377), the push button's hand cursor (type "CURSOR", id 101), the scroll bar's twelve
// strips (type "BITMAP", named "SCRBACKH" ... "SCRARROWVB") and the combo box's arrow
// glyphs ("COMBOARROW", "COMBOARROWDISABLED": 32-bit with alpha), the check box's glyph
// strip and the image-list holder's face (type "BITMAP", ids 501 and 502), the option
// button's sprite (type "OPTIONBUTTON", id 101) and two check glyphs (type "CHECKBUTTON",
// ids 101 and 102), those three PNG files with alpha; the message box's four 48 x 48 PNG
// icons with alpha (type "USMSGBOX", ids 101 to 104) and its three PCM waves (type "SOUNDS",
// ids 101 to 103), which tools/skins/msgbox_resources.py makes; the tray icon control's designer face (type
// "BITMAP", id 503). Types and names are matched
// without regard to letter case.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/gdi/gdi.h"

namespace pelisk::resources {

inline constexpr std::string_view bitmap_type = "BITMAP";
inline constexpr std::string_view cursor_type = "CURSOR";
inline constexpr int hand_cursor_id = 101;

// The bytes of a resource; empty when there is none of that type and id.
std::span<const std::uint8_t> find(std::string_view type, int id);

// A new 24-bpp DIB section of a bitmap resource (the caller deletes it); null when the
// resource does not exist or is not a bitmap this reader takes.
win::HBITMAP load_bitmap(int id);
// Width and height of a bitmap resource without making a bitmap; false when there is none.
bool bitmap_size(int id, int& width, int& height);

// The same by name.
std::span<const std::uint8_t> find(std::string_view type, std::string_view name);
win::HBITMAP load_bitmap(std::string_view name);
bool bitmap_size(std::string_view name, int& width, int& height);

// Draws a bitmap resource at its own size with its top-left corner at (x, y); false when
// there is none.
bool draw_bitmap(win::HDC dc, int id, int x, int y);

// A new cursor made from a cursor resource (the caller destroys it); null when none.
win::HCURSOR load_cursor(int id);

}  // namespace pelisk::resources
