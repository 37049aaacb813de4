#pragma once
// USMenu: a themed menu bar for the top of a form. The program adds titles one by one, each
// bound to one of the form's menus; a click on a title (or its access key) highlights it and
// pops the menu up right under it through the form's own PopupMenu, so the items and their
// Click stay the form's. The bar paints a theme strip and a gripper; a title under the mouse
// shows a framed highlight.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/foundation/self_sub.h"
#include "platform/com/event.h"
#include "platform/com/property_table.h"
#include "platform/vb/user_control.h"

namespace vb {
class Label;
class Menu;
class PictureBox;
}  // namespace vb

namespace pelisk {

class USMenu : public vb::UserControl, public ISelfSubCallback {
public:
    USMenu();
    ~USMenu() override;

    std::string class_name() const override { return "USMenu"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USMenu>& properties();
    static void register_class();

    // Raised with the one-character text of an access key the form passed on (dispatch id 1),
    // before the title of that key is looked for.
    com::Event<const std::string&> AcessKeyPressed;
    // Binds a handler to an event by its dispatch id, as a late-bound container does (the
    // letter comes as a Variant). Error 438 for an id the class does not raise.
    com::Connection connect_event(com::DispId dispid, std::function<void(com::Args&)> handler);

    std::int32_t hWnd() const { return static_cast<std::int32_t>(vb::Control::hWnd().id); }
    ENUM_THEME Theme() const { return static_cast<ENUM_THEME>(theme_); }
    void Theme(std::int32_t v) { properties().set(*this, theme_, v); }
    bool ShowButtonLine() const { return show_button_line_; }
    void ShowButtonLine(bool v) { properties().set(*this, show_button_line_, v); }
    // Adds a title after the others. `mnuControl` is the form's menu the title opens; anything
    // else leaves the title without a menu (it shows, but its click does nothing).
    void AddMenuObj(const std::string& mnuCaption, com::Object* mnuControl, bool mnuEnabled = true,
                    std::uint32_t mnuForeColor = 0x00B75F31);
    // Highlights title Index and opens its menu (enabled or not).
    void MenuClick(std::int16_t Index);

    // The access key of a caption: the character after its last single "&", lower case;
    // empty when it has none ("&&" is a plain ampersand).
    static std::string GetAccessKey(const std::string& caption);

    // ---- what tests look at ----------------------------------------------------------------
    int title_count() const { return count_; }
    vb::PictureBox& title(int index) const;
    const std::string& title_caption(int index) const { return captions_.at(static_cast<std::size_t>(index)); }
    vb::PictureBox& bar() const { return *bar_; }
    vb::PictureBox& gripper() const { return *gripper_; }
    int hovered_title() const { return hovered_; }
    bool menu_open() const { return menu_open_; }

    // ---- life cycle ------------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Terminate() override;
    void UserControl_AccessKeyPress(std::int16_t& KeyAscii) override;

    void zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                  win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) override;

private:
    void Layout();
    void PaintTitleBack(vb::PictureBox& t);
    void DrawCaption(vb::PictureBox& t, int index, int raise);
    void PaintNormal(int index);
    void PaintHighlighted(int index);
    void SetRoundRegion(vb::PictureBox& t, int corner_w, int corner_h);
    void ResetTitle(int index);
    void TitleMouseMove(int index);
    void TitleClick(int index);
    const com::Picture* strip() const;

    std::int32_t theme_ = 2;
    bool show_button_line_ = false;
    bool user_mode_ = true;
    bool titles_added_ = false;
    bool form_subclassed_ = false;
    std::int16_t count_ = 0;
    int hovered_ = 0;
    bool menu_open_ = false;
    bool tracking_ = false;
    bool laying_out_ = false;
    std::vector<com::Ref<vb::Menu>> menus_{1};
    std::vector<std::string> captions_{1};
    com::Ref<cSelfSub> sub_;
    win::HWND form_window_;
    com::Ref<com::Picture> strips_[3];
    com::Ref<com::Picture> grippers_[3];

    vb::PictureBox* bar_ = nullptr;
    vb::PictureBox* gripper_ = nullptr;
    vb::Label* measure_ = nullptr;
};

}  // namespace pelisk
