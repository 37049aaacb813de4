#pragma once
// The small pictures on the pages' graphical buttons (type "PPGICON" in the library's
// resources, made by tools/skins/page_icons.py): "CROSS" (remove, clear), "LEFT" and "RIGHT"
// (move or step), "FOLDER" (browse). 16 x 16 icons with their masks.

#include <string_view>

#include "platform/com/picture.h"
#include "platform/vb/buttons.h"

namespace pelisk {

// The icon as a picture; an empty picture when the library has none of that name.
com::Ref<com::Picture> page_icon(std::string_view name);
// Puts the icon on a graphical button.
void set_button_icon(vb::CommandButton& button, std::string_view name);

}  // namespace pelisk
