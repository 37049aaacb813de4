#pragma once
// Popup menus of the main window made from lists of "caption|KIND" texts: "TEXTO" an item,
// "DESABILITADO" a greyed item that cannot be chosen, "SEPARADOR" a line. Every element is
// numbered by its position from 1, separators and unknown kinds included, so callers count
// them; the result is the chosen number, 0 when the menu was dismissed.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/user.h"

namespace fintaro {

// Opens the menu at the mouse cursor.
std::int32_t CriarMenu(win::HWND hWnd, const std::vector<std::string>& itens);
// Opens the menu with its top-left corner at the screen point (X, Y), in pixels.
std::int32_t CriarMenuEx(win::HWND hWnd, std::int32_t X, std::int32_t Y, const std::vector<std::string>& itens);

}  // namespace fintaro
