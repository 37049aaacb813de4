#pragma once
// For the image controls' tests: a shown form on a fresh headless display (pixels as its
// scale, white), controls placed on it at run time or in the designer, the virtual clock,
// and a canvas to paint onto and read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/property_bag.h"
#include "platform/gdi/gdi.h"
#include "platform/vb/form.h"

namespace pelisk::testing {

class ImageControlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A control of a registered class on the form at (left, top), width x height pixels,
    // given its stored properties from `bag` (run time unless the form is in design mode).
    template <class T>
    T& place(const char* cls, const char* name, int left, int top, int width, int height,
             com::PropertyBag* bag = nullptr) {
        return static_cast<T&>(place_control(cls, name, left, top, width, height, bag));
    }
    vb::Control& place_control(const char* cls, const char* name, int left, int top, int width, int height,
                               com::PropertyBag* bag);
    // Moves the virtual clock on in steps of `step` milliseconds, handling what falls due.
    void wait(int ms, int step = 5);
    // A pixel of the form's composed frame.
    win::COLORREF at(int x, int y) const;
    // A form in design mode (made anew; controls placed afterwards live their design-time life).
    void design_mode();

    com::Ref<vb::Form> form;
};

// A 32-bpp memory canvas, filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, win::COLORREF fill = 0xFFFFFF);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    win::HDC dc() const { return dc_; }
    win::COLORREF pixel(int x, int y) const;
    void fill(win::COLORREF c);
    int width() const { return w_; }
    int height() const { return h_; }

private:
    int w_, h_;
    win::HDC dc_;
    win::HBITMAP bmp_;
    win::HGDIOBJ old_;
    std::uint32_t* bits_ = nullptr;
};

}  // namespace pelisk::testing
