#pragma once
// MsgBox: the runtime's plain message box. A prompt with an icon (information, exclamation,
// question, critical) and the buttons OK, OK/Cancel, Yes/No or Yes/No/Cancel, drawn by the
// runtime itself in the system colours. It is application-modal: every other top-level
// window is disabled while it waits in a message loop of its own, and it answers VB's codes
// (vbOK 1 ... vbNo 7).
//
// Keys: Enter presses the button with the focus (the default button at first), Space too;
// Tab, Shift+Tab and the arrow keys move the focus between the buttons; Esc and the close
// box answer Cancel, or OK in a box with OK alone (a Yes/No box has no close box and
// ignores Esc); a button's letter (S for "Sim", N for "Não"), with or without Alt, presses
// it. A click presses a button where the mouse button goes up on the button it went down
// on.
//
// Tests answer boxes through `set_msgbox_hook`: the hook receives the request and returns
// the answer, and nothing is shown.

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace vb {

// The Buttons argument: one button set, one icon and one default button, added together.
inline constexpr int vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4,
                     vbRetryCancel = 5;
inline constexpr int vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64;
inline constexpr int vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512;
inline constexpr int vbApplicationModal = 0;

// The answers.
inline constexpr int vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7;

struct MsgBoxRequest {
    std::string prompt;
    int buttons = vbOKOnly;
    std::string title;  // as shown: the caller's title, or App.Title when it gave none
    // Buttons named after what they do, from the left, where a themed box shows them in place
    // of the set's captions (each answers as the set's button in its place); empty: the set's.
    std::vector<std::string> captions;
};

// Shows the box and returns the answer. Lines of the prompt break at CR LF (or LF) and wrap
// at words. Error 5 for a Buttons value with a button set other than the four above, an
// icon other than the four, or a default button beyond the set. A title left empty shows
// App.Title (the executable's name when App.Title is empty too).
int MsgBox(const std::string& prompt, int buttons = vbOKOnly, const std::string& title = {});

// The test hook: while one is set, every MsgBox asks it instead of showing a box. Its answer
// must be one of the box's buttons (else error 5). An empty function removes the hook.
using MsgBoxHook = std::function<int(const MsgBoxRequest&)>;
void set_msgbox_hook(MsgBoxHook hook);
// The hook set now (empty: none), for other boxes that tests answer the same way.
const MsgBoxHook& msgbox_hook();

// Where everything of a box lies, in client pixels (tests read it to aim clicks).
struct MsgBoxLayout {
    win::RECT window;              // outer rectangle on the screen, centred on the work area
    win::SIZE client;
    win::RECT icon;                // empty without an icon
    win::RECT text;
    int band_top = 0;              // the button band below the white message area
    std::vector<win::RECT> buttons;
    std::vector<int> answers;      // the answer of each button, left to right
    std::vector<std::string> captions;
    int default_button = 0;        // index into buttons
    int escape_answer = 0;         // what Esc and the close box answer; 0: they do nothing
};
// The layout of a request's box (error 5 as MsgBox for a bad Buttons value).
MsgBoxLayout msgbox_layout(const MsgBoxRequest& request);

// The box's window class; its caption is the title.
inline constexpr const char* msgbox_class = "PeliskMsgBox";

}  // namespace vb
