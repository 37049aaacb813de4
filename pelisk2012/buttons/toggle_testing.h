#pragma once
// For the tests of the check box and the option button: a form loaded from a form file of
// the test's own and shown on the headless display, and the glyph pictures to compare with.

#include <string>
#include <vector>

#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/buttons/form_testing.h"

namespace toggle_test {

namespace t = win::testing;
using Log = std::vector<std::string>;

class ToggleForm : public form_testing::FormFileTest {
protected:
    void register_classes() override {
        pelisk::USCheckBox::register_class();
        pelisk::USOptionButton::register_class();
    }
    template <class C>
    static void record(C& c, Log& log) {
        c.Click.connect([&log] { log.push_back("Click"); });
        c.MouseEnter.connect([&log] { log.push_back("MouseEnter"); });
        c.MouseExit.connect([&log] { log.push_back("MouseExit"); });
        c.MouseDown.connect([&log](std::int16_t& b, std::int16_t&, float& x, float& y) {
            log.push_back("MouseDown " + std::to_string(b) + " " + std::to_string(static_cast<int>(x)) + "," +
                          std::to_string(static_cast<int>(y)));
        });
        c.MouseUp.connect([&log](std::int16_t& b, std::int16_t&, float&, float&) { log.push_back("MouseUp " + std::to_string(b)); });
        c.MouseMove.connect([&log](std::int16_t&, std::int16_t&, float&, float&) {
            if (log.empty() || log.back() != "MouseMove") log.push_back("MouseMove");
        });
        c.KeyDown.connect([&log](std::int16_t& k, std::int16_t&) { log.push_back("KeyDown " + std::to_string(k)); });
        c.KeyUp.connect([&log](std::int16_t& k, std::int16_t&) { log.push_back("KeyUp " + std::to_string(k)); });
    }
    static void key(int vk) {
        t::key_down(vk);
        t::key_up(vk);
        t::pump();
    }
    static std::string focused_name() {
        vb::Control* c = vb::control_from_window(win::GetFocus());
        return c ? c->display_name() : "";
    }
};

// The pixels of a window's surface block, rows top-down.
inline std::vector<win::COLORREF> surface_block(win::HWND h, int x, int y, int w, int hgt) {
    std::vector<win::COLORREF> out;
    for (int j = 0; j < hgt; ++j)
        for (int i = 0; i < w; ++i) out.push_back(t::surface_pixel(h, x + i, y + j));
    return out;
}

}  // namespace toggle_test
