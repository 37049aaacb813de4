#pragma once
// Test helpers for code that opens popup menus: where the tracked menu's levels and items
// are on the screen, and steps to run while a modal loop (a menu's) is waiting.

#include <functional>
#include <string>
#include <vector>

#include "platform/user/user.h"

namespace win::testing {

// The windows of the open levels of the tracked menu, the root first.
std::vector<HWND> menu_levels();
// An item's rectangle on the screen, and its centre; empty when that level or item is not
// open.
RECT menu_item_rect(int level, int item);
POINT menu_item_centre(int level, int item);
// The highlighted item of an open level, -1 for none.
int menu_hot_item(int level);

// The items an open level shows, each as its text with "[-]" for a separator, "[grey]",
// "[check]" and "[>]" (a submenu) after it.
std::vector<std::string> menu_level_items(int level);

// A small menu of each kind of item: "&Abrir" (11), "&Salvar" (12, checked), a separator,
// "Sai&r" (13, greyed and disabled) and "&Exportar" opening "&PDF" (21) and "Pl&anilha" (22).
HMENU sample_menu();

// Runs the steps one after the other from a timer, `interval_ms` apart (on the headless
// display's clock that costs no real time), starting `interval_ms` after the call: each
// step typically injects input that the modal loop then handles. The default interval is
// longer than the menu's submenu delay, so that a step finds the menu settled.
void run_steps(std::vector<std::function<void()>> steps, UINT interval_ms = 500);
// The same, where a step may wait for the screen: a step that returns false runs again at
// the next tick instead of handing over to the next one (it bounds its own tries).
void run_steps_until(std::vector<std::function<bool()>> steps, UINT interval_ms = 500);

}  // namespace win::testing
