/*
 * Turns a live message box into plain values that tests can compare. read_box copies geometry,
 * texts, buttons and focus from the box's controls, and gets the icon through icon_on, which
 * classifies two pixels of the window's surface. The box must therefore be already painted when it
 * is read. Sounds are recognised separately, by resource.
 */
#include "pelisk2012/dialogs/msgbox_testing.h"

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/resources/resources.h"
#include "platform/user/user_testing.h"

namespace msgbox_testing {

namespace {

struct Rgb {
    int r, g, b;
};
// COLORREF keeps red in the lowest byte, so 0x0000FF gives {255, 0, 0}.
Rgb rgb(win::COLORREF c) { return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)}; }
bool blue(Rgb c) { return c.b > c.r + 60; }
bool red(Rgb c) { return c.r > c.b + 60 && c.r > c.g + 60; }
bool yellow(Rgb c) { return c.r > 200 && c.g > 150 && c.b < 120; }
bool white(Rgb c) { return c.r > 230 && c.g > 230 && c.b > 230; }

}  // namespace

int icon_on(pelisk::frmMsg& box) {
    // Points of the 48 x 48 picture at (18, 40) that tell the four apart: the bottom of the
    // disc or triangle, and the middle of the "i" (white) or of the "?"'s hook (blue).
    Rgb low = rgb(win::testing::surface_pixel(box.hWnd(), 18 + 24, 40 + 40));
    Rgb mid = rgb(win::testing::surface_pixel(box.hWnd(), 18 + 24, 40 + 20));
    // Red goes first because the tests overlap: (255, 160, 0) passes both red and yellow, and
    // yields 4.
    if (red(low)) return 4;
    if (yellow(low)) return 2;
    if (blue(low)) return white(mid) ? 1 : blue(mid) ? 3 : 0;
    return 0;
}

ShownBox read_box(pelisk::frmMsg& box) {
    ShownBox s;
    s.width = box.Width();
    s.height = box.Height();
    s.markup = box.markup_box();
    if (s.markup) {
        auto& l = box.markup_label();
        s.label_left = l.Left(), s.label_width = l.Width(), s.label_height = l.Height();
        s.prompt = l.Caption();
    } else {
        auto& l = box.plain_label();
        s.label_left = l.Left(), s.label_width = l.Width(), s.label_height = l.Height();
        s.prompt = l.Caption();
    }
    s.caption = box.frame().Caption();
    for (int i = 0; i < 3; ++i) {
        auto& b = box.button(i);
        s.buttons.push_back({b.Caption(), b.Left(), b.Top(), b.Width(), b.Height(), b.Visible()});
    }
    // Hidden buttons are left out here, though s.buttons keeps all three.
    for (vb::Control* c : box.tab_order()) {
        if (c->Name() == "OButton" && c->Visible()) s.tab_order.push_back(c->Index());
    }
    if (vb::Control* a = box.ActiveControl(); a && a->Name() == "OButton") s.focused = a->Index();
    s.icon = icon_on(box);
    return s;
}

int sound_id(const win::SoundRequest& request) {
    for (int id = 101; id <= 103; ++id) {
        auto bytes = pelisk::resources::find("SOUNDS", id);
        // Compares the address, not the content, so a copy of a resource's bytes yields 0.
        if (bytes.data() == request.data && bytes.size() == request.size) return id;
    }
    return 0;
}

const char* form_with_a_field() {
    // Sizes are in twips, 15 to a pixel: 6000 x 1500 makes 400 x 100.
    return R"(PeliskForm 1
Begin Form Campo
    Caption = "Campo"
    ClientWidth = 6000
    ClientHeight = 1500
    BorderStyle = 0
    BackColor = &HFFFFFF
    Begin TextBox txtNome
        Left = 300
        Top = 300
        Width = 4500
        Height = 330
        TabIndex = 0
    End
End
)";
}

}  // namespace msgbox_testing
