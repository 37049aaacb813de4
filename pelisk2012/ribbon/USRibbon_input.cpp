// USRibbon's input: the looks switched by the four resets, the mouse handlers of the hit
// labels and pictures, the events with their positions, the window's subclass, the focus
// and the keys.
#include <cmath>

#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/ribbon/USRibbon.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/vb/form.h"

namespace pelisk {

namespace {

// A step of an event-raising handler: 398 (the site is gone) ends the handler, any other
// failure is skipped.
struct SiteGone {};
template <class F>
void raising_step(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const vb::Error& e) {
        if (e.number() == 398) throw SiteGone{};
    } catch (...) {
    }
}

}  // namespace

void USRibbon::connect_element_events() {
    auto on_label = [&](const char* name) {
        std::string n = name;
        auto a = elements(name);
        a.on(&vb::Label::MouseMove, [this, n](int i, std::int16_t&, std::int16_t&, float&, float&) {
            element_mouse_move(n, i);
        });
        a.on(&vb::Label::MouseDown, [this, n](int i, std::int16_t&, std::int16_t&, float&, float&) {
            element_mouse_down(n, i);
        });
        a.on(&vb::Label::MouseUp, [this, n](int i, std::int16_t&, std::int16_t&, float&, float&) {
            element_mouse_up(n, i);
        });
        a.on(&vb::Label::Click, [this, n](int i) { element_click(n, i); });
    };
    auto on_image = [&](const char* name) {
        std::string n = name;
        auto a = elements(name);
        a.on(&vb::Image::MouseMove, [this, n](int i, std::int16_t&, std::int16_t&, float&, float&) {
            element_mouse_move(n, i);
        });
        a.on(&vb::Image::MouseDown, [this, n](int i, std::int16_t&, std::int16_t&, float&, float&) {
            element_mouse_down(n, i);
        });
        a.on(&vb::Image::MouseUp, [this, n](int i, std::int16_t&, std::int16_t&, float&, float&) {
            element_mouse_up(n, i);
        });
    };
    for (const char* l : {"TabMouse", "CatMouse", "ButMouse", "ButTabMouse"}) step([&] { on_label(l); });
    for (const char* i : {"Cat_Dlg", "Cat_Dlg_on", "Cat_Dlg_over", "TabButon"}) step([&] { on_image(i); });
    for (const char* bar : {"BarraLeft", "BarraCenter", "BarraRight"})
        step([&] {
            std::string n = bar;
            links_.emplace_back(image(bar, -1).MouseMove.connect(
                [this, n](std::int16_t&, std::int16_t&, float&, float&) { element_mouse_move(n, -1); }));
        });
}

// ---- the resets ----------------------------------------------------------------------------

void USRibbon::ResetTabStates(int Index) {
    require_live("ResetTabStates");
    int top = top_element("TabMouse");
    auto off = [&](int k) {
        step([&] {
            if (visible("Tab_center_over", k)) {
                show("Tab_center_over", k, false);
                show("Tab_left_over", k, false);
                show("Tab_right_over", k, false);
            }
        });
    };
    if (Index == -1) {
        for (int k = 0; k <= top; ++k) off(k);
        return;
    }
    for (int k = 0; k < Index; ++k) off(k);
    step([&] {
        if (!visible("Tab_center", Index)) {
            show("Tab_center_over", Index, true);
            show("Tab_left_over", Index, true);
            show("Tab_right_over", Index, true);
        }
    });
    for (int k = Index + 1; k <= top; ++k) off(k);
}

void USRibbon::ResetCatStates(int Index) {
    require_live("ResetCatStates");
    int top = top_element("CatMouse");
    auto off = [&](int k) {
        step([&] {
            if (visible("Cat_Center_on", k)) {
                show("Cat_Center_on", k, false);
                show("Cat_Left_on", k, false);
                show("Cat_Right_on", k, false);
                if (visible("Cat_Dlg", k)) {
                    show("Cat_Dlg_on", k, false);
                    show("Cat_Dlg_over", k, false);
                    show("Cat_Dlg_down", k, false);
                }
            }
        });
    };
    if (Index == -1) {
        for (int k = 0; k <= top; ++k) off(k);
        return;
    }
    for (int k = 0; k < Index; ++k) off(k);
    step([&] {
        show("Cat_Center_on", Index, true);
        show("Cat_Left_on", Index, true);
        show("Cat_Right_on", Index, true);
    });
    step([&] {
        if (visible("Cat_Dlg", Index)) {
            show("Cat_Dlg_on", Index, true);
            show("Cat_Dlg_over", Index, false);
            show("Cat_Dlg_down", Index, false);
        }
    });
    for (int k = Index + 1; k <= top; ++k) off(k);
}

void USRibbon::ResetButtonStates(int Index) {
    require_live("ResetButtonStates");
    int top = top_element("ButMouse");
    if (Index > top) return;
    auto pressed_off = [&](int k) {
        step([&] {
            if (visible("Button_center_over", k)) {
                show("Button_left_over", k, false);
                show("Button_center_over", k, false);
                show("Button_right_over", k, false);
            }
        });
    };
    if (Index == -1) {
        for (int k = 0; k <= top; ++k) {
            step([&] {
                if (visible("Button_center", k)) {
                    show("Button_left", k, false);
                    show("Button_right", k, false);
                    show("Button_center", k, false);
                }
            });
            pressed_off(k);
        }
        for (vb::Control* g : elements("Glip_off").elements()) {
            int k = g->Index();
            step([&] {
                if (g->Visible()) show("Glip_on", k, false);
            });
        }
    } else {
        for (int k = 0; k <= top; ++k) {
            step([&] {
                if (k != Index && visible("Button_center", k)) {
                    show("Button_left", k, false);
                    show("Button_right", k, false);
                    show("Button_center", k, false);
                    if (visible("Glip_off", k)) show("Glip_on", k, false);
                } else if (k == Index && !visible("Button_left", Index)) {
                    show("Button_left", Index, true);
                    show("Button_center", Index, true);
                    show("Button_right", Index, true);
                    if (visible("Glip_off", Index)) show("Glip_on", Index, true);
                }
            });
            pressed_off(k);
        }
    }
    for (vb::Control* c : elements("Cat_Dlg_over").elements()) {
        int k = c->Index();
        step([&] {
            show("Cat_Dlg_over", k, false);
            show("Cat_Dlg_down", k, false);
        });
    }
}

void USRibbon::ResetTabButtonStates(int Index) {
    require_live("ResetTabButtonStates");
    for (int k = 0; k < TabButtonCount_; ++k) {
        step([&] {
            if (Index == -1 || k != Index) {
                if (visible("TabButonOn", k)) show("TabButonOn", k, false);
                if (visible("TabButonOver", k)) show("TabButonOver", k, false);
            } else {
                if (!visible("TabButonOn", k)) show("TabButonOn", k, true);
                if (visible("TabButonOver", k)) show("TabButonOver", k, false);
            }
        });
    }
}

// ---- mouse handlers ------------------------------------------------------------------------

namespace {

bool button_enabled(USRibbon& r, int n) {
    std::int32_t id = 0;
    try {
        id = vb::to_int32(std::stod(r.label("ButMouse", n).Tag));
    } catch (...) {
        return true;
    }
    if (id < 0 || id >= USRibbon::max_records) return true;
    return r.ButtonEnabled(static_cast<std::int16_t>(id));
}

}  // namespace

void USRibbon::element_mouse_move(const std::string& a, int i) {
    int focus_index = HasFocus_ && ShowButtonFocus_ ? FocusButton_ : -1;
    if (a == "BarraLeft" || a == "BarraCenter" || a == "BarraRight") {
        ResetTabStates(-1);
        ResetCatStates(-1);
        ResetButtonStates(focus_index);
        ResetTabButtonStates(-1);
    } else if (a == "TabMouse") {
        ResetTabStates(i);
        ResetCatStates(-1);
        ResetButtonStates(ShowButtonFocus_ ? FocusButton_ : -1);
    } else if (a == "CatMouse") {
        ResetCatStates(i);
    } else if (a == "Cat_Dlg" || a == "Cat_Dlg_on") {
        ResetTabStates(-1);
        ResetCatStates(i);
        ResetButtonStates(-1);
        if (a == "Cat_Dlg_on") step([&] { show("Cat_Dlg_over", i, true); });
    } else if (a == "ButMouse") {
        if (!MouseInside_) {
            ResetTabStates(-1);
            ResetCatStates(-1);
            ResetButtonStates(-1);
            return;
        }
        ResetTabStates(-1);
        step([&] { ResetCatStates(vb::to_int16(std::stod(image("Button_center", i).Tag))); });
        if (button_enabled(*this, i)) {
            if (!ButtonPressed_) ResetButtonStates(i);
        } else {
            ResetButtonStates(-1);
        }
    } else if (a == "ButTabMouse") {
        if (!TabButtonPressed_) ResetTabButtonStates(i);
    } else if (a == "TabButon") {
        ResetTabButtonStates(i);
    }
}

void USRibbon::element_mouse_down(const std::string& a, int i) {
    if (a == "Cat_Dlg_over") {
        try {
            MouseInside_ = false;
            raising_step([&] { show("Cat_Dlg_down", i, true); });
            std::int16_t id = 0;
            raising_step([&] { id = vb::to_int16(std::stod(label("Cat_Caption", i).Tag)); });
            raise_with_position(2, id, image("Cat_Dlg_over", i));
            raising_step([&] { TrackMouseLeave(hWnd()); });
            MouseInside_ = true;
        } catch (SiteGone) {
            UserMode_ = false;
        }
    } else if (a == "ButMouse") {
        if (!button_enabled(*this, i)) return;
        ButtonPressed_ = true;
        step([&] {
            if (!visible("Button_center_over", i)) {
                show("Button_left_over", i, true);
                show("Button_center_over", i, true);
                show("Button_right_over", i, true);
            }
        });
    } else if (a == "ButTabMouse") {
        TabButtonPressed_ = true;
        step([&] {
            if (!visible("TabButonOver", i)) show("TabButonOver", i, true);
        });
    }
}

void USRibbon::element_mouse_up(const std::string& a, int i) {
    if (a == "Cat_Dlg_over") {
        MouseInside_ = true;
        step([&] { show("Cat_Dlg_down", i, false); });
    } else if (a == "ButMouse") {
        if (!button_enabled(*this, i)) return;
        ButtonPressed_ = false;
        MouseInside_ = true;
    } else if (a == "ButTabMouse") {
        MouseInside_ = true;
        TabButtonPressed_ = false;
    }
}

void USRibbon::element_click(const std::string& a, int i) {
    if (a == "TabMouse") {
        step([&] { SelectTab(i); });
        step([&] { TabClick.raise(vb::to_int16(std::stod(tabs_.at(static_cast<std::size_t>(i)).TabId))); });
    } else if (a == "ButMouse") {
        if (!button_enabled(*this, i)) return;
        try {
            MouseInside_ = false;
            int count = 0;
            raising_step([&] { count = elements("Button_center_over").Count(); });
            for (int k = 0; k < count; ++k) {
                if (k == i) continue;
                for (const char* p : {"Button_left", "Button_center", "Button_right", "Button_left_over",
                                      "Button_center_over", "Button_right_over"})
                    raising_step([&] { show(p, k, false); });
            }
            std::int16_t id = 0;
            raising_step([&] { id = vb::to_int16(std::stod(label("ButMouse", i).Tag)); });
            // The host's handler may lay the ribbon out again: the element is looked up anew.
            vb::Control* at = elements("ButMouse").find(i);
            if (at) raise_with_position(3, id, *at);
            for (const char* p : {"Button_left_over", "Button_center_over", "Button_right_over"})
                raising_step([&] { show(p, i, false); });
            raising_step([&] { TrackMouseLeave(hWnd()); });
            MouseInside_ = true;
        } catch (SiteGone) {
            UserMode_ = false;
        }
    } else if (a == "ButTabMouse") {
        try {
            MouseInside_ = false;
            raising_step([&] { ResetTabButtonStates(i); });
            raising_step([&] {
                if (!visible("TabButonOver", i)) show("TabButonOver", i, true);
            });
            std::int16_t id = 0;
            raising_step([&] { id = tab_buttons_.at(static_cast<std::size_t>(i)).TabButtonId; });
            vb::Control* at = elements("TabButon").find(i);
            if (at) raise_with_position(4, id, *at);
            raising_step([&] { TrackMouseLeave(hWnd()); });
            MouseInside_ = true;
        } catch (SiteGone) {
            UserMode_ = false;
        }
    }
}

void USRibbon::raise_with_position(int which, std::int16_t index, vb::Control& at) {
    if (!host() || !alive()) throw SiteGone{};
    vb::Form* parent = Parent();
    bool switched = false;
    vb::ScaleMode saved = vb::ScaleMode::Twips;
    // The host measures in twips while its handler runs (an MDI parent form keeps its own).
    raising_step([&] {
        if (!parent) throw vb::Error(vb::ErrorNumber::ObjectVariableNotSet, "Object variable not set");
        saved = parent->ScaleMode();
        parent->ScaleMode(vb::ScaleMode::Twips);
        switched = true;
    });
    std::int32_t x = 0, y = 0;
    raising_step([&] {
        x = vb::to_int32(at.Left());
        y = vb::to_int32(static_cast<double>(at.Top()) + at.Height());
    });
    raising_step([&] {
        if (which == 2) CatClick.raise(index, x, y);
        else if (which == 3) ButtonClick.raise(index, x, y);
        else TabButtonClick.raise(index, x, y);
    });
    if (switched) raising_step([&] { parent->ScaleMode(saved); });
}

// ---- the window's messages -----------------------------------------------------------------

void USRibbon::SubclassProc(win::UINT msg, win::WPARAM, win::LPARAM) {
    if (!UserMode_) return;
    try {
        if (msg == win::WM_SIZE) {
            LayoutTabButtons();
        } else if (msg == win::WM_MOUSEMOVE) {
            if (MouseInside_) return;
            if (HasFocus_ && ShowButtonFocus_) ResetButtonStates(FocusButton_);
            MouseInside_ = true;
            TrackMouseLeave(hWnd());
        } else if (msg == win::WM_MOUSELEAVE) {
            if (!MouseInside_) return;
            MouseInside_ = false;
            ResetTabStates(-1);
            ResetCatStates(-1);
            ResetButtonStates(HasFocus_ && ShowButtonFocus_ ? FocusButton_ : -1);
            ResetTabButtonStates(-1);
        }
    } catch (const vb::Error& e) {
        if (e.number() == 398) UserMode_ = false;
    } catch (...) {
    }
}

// ---- focus and keys ------------------------------------------------------------------------

void USRibbon::draw_tab_focus() {
    int k = static_cast<int>(std::stod(ActiveTabId_));
    vb::Label& l = label("Tab_caption", k);
    auto px = [&](float twips, bool horizontal) {
        return horizontal ? ScaleX(twips, ScaleMode(), vb::ScaleMode::Pixels)
                          : ScaleY(twips, ScaleMode(), vb::ScaleMode::Pixels);
    };
    float x1 = px(l.Left(), true), y1 = px(l.Top(), false);
    float x2 = px(l.Left() + l.Width(), true), y2 = px(l.Top() + l.Height(), false);
    win::RECT rc{static_cast<int>(vb::round_half_even(x1 - 3)), static_cast<int>(vb::round_half_even(y1 - 1)),
                 static_cast<int>(vb::round_half_even(x2 + 3)), static_cast<int>(vb::round_half_even(y2 + 3))};
    win::HDC dc = win::GetDC(hWnd());
    win::DrawFocusRect(dc, &rc);
    win::ReleaseDC(hWnd(), dc);
}

void USRibbon::UserControl_GotFocus() {
    HasFocus_ = true;
    if (FocusButton_ == 0) FocusButton_ = 1;
    if (ShowButtonFocus_) ResetButtonStates(FocusButton_);
}

void USRibbon::UserControl_LostFocus() {
    if (TabStripFocus_ && ShowButtonFocus_ && TabCount_ > 0) step([&] { draw_tab_focus(); });
    TabStripFocus_ = false;
    HasFocus_ = false;
    ResetTabStates(-1);
    ResetCatStates(-1);
    ResetButtonStates(-1);
}

void USRibbon::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t&) {
    if (!ShowButtonFocus_) return;
    auto active_key = [&] { return static_cast<int>(std::stod(ActiveTabId_)); };
    switch (KeyCode) {
    case 37:  // Left
        if (!TabStripFocus_) {
            if (FocusButton_ > 1) --FocusButton_;
            ResetButtonStates(FocusButton_);
        } else {
            step([&] {
                int key = active_key();
                if (key > 0) {
                    // The old rectangle goes with the old tab's caption.
                    draw_tab_focus();
                    SelectTab(key - 1);
                } else {
                    draw_tab_focus();
                }
            });
            TabStripFocus_ = false;
        }
        break;
    case 39:  // Right
        if (!TabStripFocus_) {
            int count = 0;
            step([&] { count = elements("Button_center_over").Count(); });
            if (FocusButton_ < count - 1) ++FocusButton_;
            ResetButtonStates(FocusButton_);
        } else {
            step([&] {
                int key = active_key();
                draw_tab_focus();
                if (key < TabCount_ - 1) SelectTab(key + 1);
            });
            TabStripFocus_ = false;
        }
        break;
    case 38:  // Up
        if (!TabStripFocus_) {
            if (ShowTabs_ && !ActiveTabId_.empty()) {
                step([&] {
                    draw_tab_focus();
                    TabStripFocus_ = true;
                });
            }
        } else {
            KeyCode = 0;
        }
        break;
    case 40:  // Down
        if (TabStripFocus_) {
            step([&] { draw_tab_focus(); });
            TabStripFocus_ = false;
        }
        break;
    case 13:  // Enter
        if (TabStripFocus_) step([&] { draw_tab_focus(); });
        step([&] {
            if (FocusButton_ <= top_element("ButMouse")) element_click("ButMouse", FocusButton_);
        });
        TabStripFocus_ = false;
        break;
    default:
        break;
    }
}

}  // namespace pelisk
