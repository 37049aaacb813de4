#pragma once
// The menu module's own state, for the window manager and for tests: the items of a menu
// and what the tracked menu shows.

#include <string>
#include <vector>

#include "platform/user/menu.h"

namespace win::wm {

struct MenuItem {
    UINT flags = 0;          // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
    UINT_PTR id = 0;         // the command identifier of a string item
    std::uint32_t sub = 0;   // the submenu of an MF_POPUP item (0 once it was destroyed)
    std::string text;
};

// The program lost the keyboard focus to another: a tracked menu closes.
void menu_focus_lost();

// The windows of the open levels of the tracked menu, the root first (none when no menu is
// tracked), an item's rectangle on the screen, and the highlighted item of a level (-1).
std::vector<HWND> menu_windows();
RECT menu_item_rect(int level, int item);
int menu_hot_item(int level);
HMENU menu_of_level(int level);
std::vector<MenuItem> menu_items(HMENU menu);

}  // namespace win::wm
