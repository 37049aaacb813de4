#pragma once
// What the input routines need of an edit box: its text and its selection, in characters.
// The text boxes hand their hosted TextN or TextM through it; setting the text raises the
// box's change handling at once, nested, as the edit box does.

#include <cstdint>
#include <algorithm>
#include <string>

#include "platform/vb/textbox.h"

namespace pelisk::textinput {

class EditTarget {
public:
    virtual ~EditTarget() = default;
    virtual std::string text() const = 0;
    virtual void set_text(const std::string& text) = 0;
    virtual std::int32_t sel_start() const = 0;
    // Puts the caret there with nothing selected.
    virtual void set_sel_start(std::int32_t start) = 0;
    virtual std::int32_t sel_length() const = 0;
    // Selects from the caret on (cut at the text's end).
    virtual void set_sel_length(std::int32_t length) = 0;
};

// The runtime's text box as an edit target.
class TextBoxTarget : public EditTarget {
public:
    explicit TextBoxTarget(vb::TextBox& b) : b_(b) {}
    std::string text() const override { return b_.Text(); }
    void set_text(const std::string& t) override { b_.Text(t); }
    std::int32_t sel_start() const override { return b_.SelStart(); }
    void set_sel_start(std::int32_t v) override { b_.SelStart(std::max(v, 0)); }
    std::int32_t sel_length() const override { return b_.SelLength(); }
    void set_sel_length(std::int32_t v) override { b_.SelLength(std::max(v, 0)); }

private:
    vb::TextBox& b_;
};

}  // namespace pelisk::textinput
