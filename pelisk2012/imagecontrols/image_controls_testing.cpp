/*
 * Gives each image control test a fresh window manager, registered control classes and a shown
 * form, and clears them away afterwards. Controls are loaded through the form's own collection
 * with their placement in a property bag, then shown and pumped, so they are live when the test
 * gets them. Time passes only as wait moves the headless display's clock. Canvas is separate: a
 * memory bitmap whose pixels are written and read directly.
 */
#include "pelisk2012/imagecontrols/image_controls_testing.h"

#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/imagecontrols/USAnimatedImage.h"
#include "platform/user/user_testing.h"
#include "platform/vb/control.h"

namespace pelisk::testing {

namespace t = win::testing;

namespace {
com::Ref<vb::Form> new_form(bool user_mode) {
    auto f = com::make_ref<vb::Form>();
    f->user_mode(user_mode);
    f->BorderStyle(0);
    f->ScaleMode(vb::ScaleMode::Pixels);
    f->BackColor(0xFFFFFF);
    f->client_size(400, 300);
    f->Show();
    t::pump();
    return f;
}
}  // namespace

void ImageControlTest::SetUp() {
    t::reset_window_manager();
    USAnimatedImage::register_class();
    USAlphaImage::register_class();
    form = new_form(true);
}

void ImageControlTest::TearDown() {
    for (vb::Form* f : vb::Forms()) f->Unload();
    form = nullptr;
    t::reset_window_manager();
}

void ImageControlTest::design_mode() {
    form->Unload();
    form = new_form(false);
}

vb::Control& ImageControlTest::place_control(const char* cls, const char* name, int left, int top, int width,
                                             int height, com::PropertyBag* bag) {
    // As the form loader places a control: its size first, then its stored properties.
    com::PropertyBag own;
    // A caller's bag is written to as well: its Left, Top, Width and Height are replaced by the
    // arguments.
    com::PropertyBag& placed = bag ? *bag : own;
    placed.put("Left", vb::Variant(static_cast<float>(left)));
    placed.put("Top", vb::Variant(static_cast<float>(top)));
    placed.put("Width", vb::Variant(static_cast<float>(width)));
    placed.put("Height", vb::Variant(static_cast<float>(height)));
    vb::Control& c = form->controls().load(cls, name, -1, nullptr, placed);
    // The form shows already: the control is shown with it.
    c.shown();
    c.Visible(true);
    t::pump();
    return c;
}

void ImageControlTest::wait(int ms, int step) {
    // Whole steps only, so 12 ms in steps of 5 moves the clock 15. `step` must be above 0 or the
    // loop would not end.
    for (int done = 0; done < ms; done += step) {
        t::headless_display().advance(static_cast<std::uint32_t>(step));
        t::pump();
    }
}

win::COLORREF ImageControlTest::at(int x, int y) const { return t::frame_pixel(form->hWnd(), x, y); }

Canvas::Canvas(int width, int height, win::COLORREF fill_colour) : w_(width), h_(height) {
    void* bits = nullptr;
    bmp_ = vb::make_dib(width, height, &bits);
    bits_ = static_cast<std::uint32_t*>(bits);
    dc_ = win::CreateCompatibleDC(win::HDC{});
    old_ = win::SelectObject(dc_, bmp_);
    fill(fill_colour);
}

Canvas::~Canvas() {
    // The bitmap has to leave the DC before it can be deleted.
    win::SelectObject(dc_, old_);
    win::DeleteDC(dc_);
    win::DeleteObject(bmp_);
}

void Canvas::fill(win::COLORREF c) {
    // A COLORREF has red in its low byte, the bitmap has blue there, so the two swap: 0x0000FF
    // becomes 0xFF0000. The fourth byte is left 0.
    const std::uint32_t px = (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
    std::fill(bits_, bits_ + std::size_t(w_) * std::size_t(h_), px);
}

win::COLORREF Canvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return win::CLR_INVALID;
    const std::uint32_t px = bits_[std::size_t(y) * std::size_t(w_) + std::size_t(x)];
    return win::RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

}  // namespace pelisk::testing
