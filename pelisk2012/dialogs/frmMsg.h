#pragma once
// frmMsg: the form of one themed message box, behind QJ.USMsgBox; with a mark-up prompt
// label over its plain one it is frmMsgHTML, behind QJ.USMsgBoxEx. Both are form files
// compiled into the library (resources "FORM" "frmMsg" and "frmMsgHTML").
//
// ShowBox applies the caller's arguments to the frame, the three answer buttons and the
// window, sizes the window around the prompt, lays out the buttons of the Buttons value,
// shows the window modally without an owner and returns the answer: the button pressed
// (its caption decides), or 0 when the box closed otherwise (Esc on a one-button box, the
// automatic close after WaitTimes, the window closed).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pelisk2012/foundation/msgbox_args.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"

namespace pelisk {

class USButton;
class USForm;
class USLabel;

class frmMsg : public vb::Form {
public:
    // `markup`: the form frmMsgHTML.
    explicit frmMsg(bool markup = false);
    ~frmMsg() override;

    // The prompt as the label receives it (the plain label reads "&&" as one "&"; the
    // mark-up label is given the caller's text unchanged). Title is written back when empty.
    std::int32_t ShowBox(std::string_view Prompt, USMsgBoxArgs& Args);

    void LayoutAnswerButtons(std::int32_t Buttons);
    // Buttons named by the caller (USMsgBoxArgs::ButtonCaptions) for the next layout.
    void NameAnswerButtons(std::vector<std::string> captions) { named_ = std::move(captions); }
    void DrawBoxIcon(std::int16_t IconNumber);
    void PlayBoxSound(std::int16_t SoundId);
    // The shown, enabled button whose caption's letter after "&" has this key code; -1.
    int ButtonIndexForKey(std::int16_t KeyCode);
    void OButton_Click(int Index);
    void trmUnload_Timer();

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;

    // Fields of one box.
    bool EscToClose = false;
    bool PlaySound = false;
    std::int32_t Answer = 0;

    bool markup_form() const { return markup_; }
    // Whether this box shows its prompt in the mark-up label.
    bool markup_box() const { return markup_box_; }
    USForm& frame();
    USButton& button(int index);
    vb::Label& plain_label();
    USLabel& markup_label();  // frmMsgHTML only

    // What the caller gave this box (the title once written back), and the shown button
    // that gives an answer (-1: none): for hooks that answer boxes in tests.
    const std::string& prompt() const { return prompt_; }
    std::int32_t buttons() const { return buttons_; }
    const std::string& title() const { return title_; }
    int button_for_answer(std::int32_t answer);

    // Tests: called once a box is shown and active, before it waits for the user.
    using ShownHook = std::function<void(frmMsg&)>;
    static void set_shown_hook(ShownHook hook);

private:
    std::string prompt_;
    std::int32_t buttons_ = 0;
    std::string title_;
    bool markup_ = false;
    bool markup_box_ = false;
    std::int32_t wait_ms_ = 0;
    bool timer_started_ = false;
    bool hook_called_ = false;
    std::vector<std::string> named_;
    // The answer of each shown button, from the left (the set's, whatever the caption).
    std::int32_t answers_[3] = {};
};

// The minimum width of the prompt label for a Buttons value (twips): 4500 for the
// three-button sets, 3500 for the two-button sets and 32, 2500 for the other one-button
// sets, 0 for the values that lay out nothing.
int msgbox_minimum_label_width(std::int32_t Buttons);

// Registers the control classes the message-box forms hold (once).
void register_msgbox_controls();

}  // namespace pelisk
