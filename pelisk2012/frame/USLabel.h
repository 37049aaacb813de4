#pragma once
// USLabel: a label whose caption carries mark-up (bold, italic, underline, strike-through,
// colours, line breaks; label_markup.h), wrapped at its width and sized to its text on
// request, drawn over an opaque or see-through background. It reports clicks, keys and the
// mouse to its host, with MouseEnter and MouseExit as the pointer comes and goes (labels
// that serve as links underline themselves there).
//
// It measures and draws in twips, into the persistent image of its surface, only when a
// property changes or Refresh is called; repaints show that image.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pelisk2012/foundation/font_members.h"
#include "pelisk2012/foundation/pointer_watch.h"
#include "pelisk2012/frame/label_markup.h"
#include "platform/com/event.h"
#include "platform/com/property_table.h"
#include "platform/vb/user_control.h"

namespace pelisk {

class USLabel : public vb::UserControl, public ISelfSubCallback, public FontMembers<USLabel> {
public:
    USLabel();
    ~USLabel() override;

    std::string class_name() const override { return "USLabel"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USLabel>& properties();
    // Registers the class with the form runtime under "USLabel".
    static void register_class();

    // ---- events --------------------------------------------------------------------------
    com::Event<> Click, DblClick, Change, MouseEnter, MouseExit;
    com::Event<std::int16_t&, std::int16_t&> KeyDown, KeyUp;
    com::Event<std::int16_t&> KeyPress;
    com::Event<std::int16_t&, std::int16_t&, float&, float&> MouseDown, MouseMove, MouseUp;

    // ---- members -------------------------------------------------------------------------
    // Opens a web or mail address (http, https or mailto) with the desktop's program for it;
    // anything else is refused. Nothing is reported either way.
    void OpenUrl(std::int32_t lHwnd, const std::string& Url);
    com::Ref<com::Picture> MouseIcon() const { return vb::UserControl::MouseIcon(); }
    void MouseIcon(com::Ref<com::Picture> p);
    std::int16_t MousePointer() const { return vb::UserControl::MousePointer(); }
    void MousePointer(std::int16_t v) { properties().set(*this, "MousePointer", v); }
    std::int16_t BackStyle() const { return vb::UserControl::BackStyle(); }
    void BackStyle(std::int16_t v) { properties().set(*this, "BackStyle", v); }
    std::uint32_t BackColor() const { return vb::UserControl::BackColor(); }
    void BackColor(std::uint32_t v) { properties().set(*this, "BackColor", v); }
    std::uint32_t ForeColor() const { return vb::UserControl::ForeColor(); }
    void ForeColor(std::uint32_t v) { properties().set(*this, "ForeColor", v); }
    const std::string& Caption() const { return caption_; }
    void Caption(std::string v) { properties().set(*this, caption_, std::move(v)); }
    // The caption's text without tags, lines joined by CR LF.
    const std::string& NoHTMLCaption() const { return no_html_caption_; }
    // The measured width of the caption, twips.
    float CaptionWidth() const { return caption_width_; }
    bool AutoSize() const { return auto_size_; }
    void AutoSize(bool v) { properties().set(*this, auto_size_, v); }
    bool WordWrap() const { return word_wrap_; }
    void WordWrap(bool v) { properties().set(*this, word_wrap_, v); }
    com::Ref<com::Font> Font() const { return vb::UserControl::Font(); }
    void Font(com::Ref<com::Font> f) { properties().set(*this, "Font", std::move(f)); }
    // FontBold, FontItalic, FontSize, FontStrikeThru and FontUnderline: FontMembers.
    using FontMembers::FontBold, FontMembers::FontItalic, FontMembers::FontSize, FontMembers::FontStrikeThru,
        FontMembers::FontUnderline;  // rather than the drawing surface's own
    // Measures, sizes (AutoSize) and draws the caption.
    void Refresh();

    // ---- what tests and benchmarks look at ------------------------------------------------
    float caption_height() const { return caption_height_; }
    bool run_mode() const { return run_mode_; }
    bool hovered() const { return hovered_; }
    // The runs of the last drawing, wrapped as drawn.
    const std::vector<markup::CaptionRun>& runs() const { return runs_; }

    // ---- life cycle -----------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Terminate() override;
    void UserControl_Click() override { Click.raise(); }
    void UserControl_DblClick() override { DblClick.raise(); }
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override { KeyDown.raise(KeyCode, Shift); }
    void UserControl_KeyPress(std::int16_t& KeyAscii) override { KeyPress.raise(KeyAscii); }
    void UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) override { KeyUp.raise(KeyCode, Shift); }
    void UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override {
        MouseDown.raise(Button, Shift, X, Y);
    }
    void UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override {
        MouseUp.raise(Button, Shift, X, Y);
    }

    void zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                  win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) override;

private:
    friend class FontMembers<USLabel>;
    com::Font* member_font() const { return Font().get(); }
    void font_member_changed(const char* name) {
        notify(name);
        redraw();
    }
    class Styler;
    // Refresh, then Change: what the setters that redraw do.
    void redraw();
    void notify(const char* name) { PropertyChanged(name); }
    // Builds (and wraps) the runs against the present width.
    std::vector<markup::CaptionRun> build(Styler& styler);
    void measure_and_size(Styler& styler);

    bool run_mode_ = false;
    std::string caption_;
    std::string no_html_caption_;
    bool auto_size_ = false;
    bool word_wrap_ = false;
    bool hovered_ = false;
    bool resizing_ = false;
    float caption_width_ = 0;
    float caption_height_ = 0;
    std::vector<markup::CaptionRun> runs_;
    LeaveSubclass leave_;
};

}  // namespace pelisk
