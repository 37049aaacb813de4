#pragma once
// For the message boxes' tests and benchmark: a fresh headless display, the sounds the
// boxes ask for, and what a box looks like once it is shown (read by the hook that frmMsg
// calls then), answered by whatever the test does in that hook.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pelisk2012/dialogs/frmMsg.h"
#include "platform/system/sound.h"

namespace msgbox_testing {

// One button as the box showed it.
struct ShownButton {
    std::string caption;
    float left = 0, top = 0, width = 0, height = 0;
    bool visible = false;
};

struct ShownBox {
    float width = 0, height = 0;           // the window, twips
    float label_left = 0, label_width = 0, label_height = 0;
    std::string prompt;                    // as the label that shows it holds it
    bool markup = false;
    std::string caption;                   // the frame's
    std::vector<ShownButton> buttons;      // elements 0, 1, 2
    std::vector<int> tab_order;            // indexes of the shown buttons, in tab order
    int focused = -1;                      // index of the button with the focus
    int icon = 0;                          // 1 information ... 4 critical, 0 none (from pixels)
};

// Reads a shown box.
ShownBox read_box(pelisk::frmMsg& box);

// The icon drawn at its place on the box (see ShownBox::icon).
int icon_on(pelisk::frmMsg& box);

// The resource id of a sound the boxes asked for; 0 for bytes that are no SOUNDS resource.
int sound_id(const win::SoundRequest& request);

// The text of a form "Campo" (400x100 pixels) with one text box, txtNome: the window a box
// comes over, whose field has the keyboard before and after it.
const char* form_with_a_field();

}  // namespace msgbox_testing
