#pragma once
// The runtime's global objects: Screen, App, DoEvents and SendKeys.

#include <cstdint>
#include <string>

namespace vb {

class Control;
class Form;

struct ScreenObject {
    // Screen size in twips.
    float Width() const;
    float Height() const;
    float TwipsPerPixelX() const { return 15.0f; }
    float TwipsPerPixelY() const { return 15.0f; }
    Form* ActiveForm() const;
    Control* ActiveControl() const;
    std::int16_t MousePointer = 0;
};
ScreenObject& Screen();

struct AppObject {
    // The program folder: $FINTARO_HOME when set, else the executable's folder.
    std::string Path() const;
    std::string EXEName() const;
    std::string Title;
    std::int16_t Major = 1, Minor = 0, Revision = 0;
    bool PrevInstance = false;
    bool TaskVisible = true;
};
AppObject& App();

// Handles every pending message; returns the number of loaded forms.
int DoEvents();

// Queues keystrokes as if typed: "{TAB}" and "+{TAB}" (Shift+Tab), also "{ENTER}",
// "{ESC}" and plain characters. They are handled at the next pump. Error 5 for a text it
// cannot read.
void SendKeys(const std::string& keys, bool wait = false);

}  // namespace vb
