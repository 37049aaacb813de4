// What the text boxes show: the looks, the border and the required marker pixel by pixel,
// the layout, the minimum height, the side button and the tooltip.
#include <gtest/gtest.h>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/textinput/textbox_testing.h"
#include "platform/com/dispatch.h"

namespace {

using namespace textbox_testing;
using pelisk::USTextBox;
using pelisk::USTextBoxEx;

win::COLORREF rgb(std::uint32_t bgr) { return bgr; }  // OLE colours without the high bit are COLORREFs

// The fixture of the look tests: px reads what the control has painted on its own surface,
// edit_rect says where the edit box in use lies inside it.
class Looks : public TextBoxForm {
protected:
    // The qualified call names the control's own window. Plain hWnd() gives the edit box in use,
    // as OneLineHighAndCentred checks, and its surface has neither the border nor the marker.
    win::COLORREF px(pelisk::USTextBoxBase& b, int x, int y) { return t::surface_pixel(b.vb::Control::hWnd(), x, y); }
    // The rectangle follows active_box(), so after Multiline(true) the same call measures the
    // multiline box.
    win::RECT edit_rect(pelisk::USTextBoxBase& b) { return b.active_box().bounds(); }
};

TEST_F(Looks, NormalFocusedAndDisabledColours) {
    auto& v = box("txtValor");
    // The box is 200 by 19 pixels, so (0, 0) and (199, 18) are opposite corners of the border. (1,
    // 1) lies just inside the border but outside the edit box, so it shows the control's own
    // background, which must match the edit box's.
    auto check = [&](std::uint32_t border, std::uint32_t back, std::uint32_t fore, int look) {
        EXPECT_EQ(v.look(), look);
        EXPECT_EQ(px(v, 0, 0), rgb(border));
        EXPECT_EQ(px(v, 199, 18), rgb(border));
        EXPECT_EQ(px(v, 1, 1), rgb(back));
        EXPECT_EQ(v.text_n().BackColor(), back);
        EXPECT_EQ(v.text_n().ForeColor(), fore);
    };
    check(0xF2CEB3, 0xFFFFFF, 0x000000, 1);  // the form file gives no theme colour
    // Gaining the focus runs OnEditGotFocus, which applies look 2; look 1 is the one
    // OnEditLostFocus applies.
    focus(v);
    check(0x80C0FF, 0xD7FCFE, 0x000080, 2);
    // Disabling wins over the focused look, and the text takes the same grey as the border.
    // Enabling again gives the normal look 1, not the focused one the box had before.
    v.Enabled(false);
    check(0xC8D0D4, 0xFFFFFF, 0xC8D0D4, -1);
    EXPECT_FALSE(win::IsWindowEnabled(v.text_n().hWnd()));
    v.Enabled(true);
    check(0xF2CEB3, 0xFFFFFF, 0x000000, 1);
}

TEST_F(Looks, ThemeBorders) {
    auto& v = box<USTextBox>("txtArquivo");
    // The border colours are decimal here: 15912627 is 0xF2CEB3, the border
    // NormalFocusedAndDisabledColours finds without a theme colour. Themes 2 and 3 share one
    // border, so the side button's Theme() is what tells them apart.
    struct Row {
        int theme;
        std::uint32_t border;
    } rows[] = {{0, 15912627}, {1, 12500670}, {2, 14404026}, {3, 14404026}};
    for (const Row& r : rows) {
        v.Theme(static_cast<pelisk::ENUM_THEME>(r.theme));
        EXPECT_EQ(v.BorderColor(), r.border);
        EXPECT_EQ(px(v, 0, 5), rgb(r.border));
        EXPECT_EQ(static_cast<int>(v.side_button()->Theme()), r.theme);
    }
}

// The map covers 8 by 8 pixels, one more each way than the marker. The B at the end of the first
// row and the one starting the last row are the control's own border running on; the dots beside
// them prove that the marker stops at 7 pixels.
TEST_F(Looks, RequiredMarkerPixels) {
    auto& n = box("txtNome");
    n.RequiredColor(0x0000FF);
    n.Required(true);
    // The square of 7 by 7 pixels in the border colour with a small triangle inside.
    const char* rows[] = {
        "BBBBBBBB",
        "B.....B.",
        "B...R.B.",
        "B..RR.B.",
        "B.RRR.B.",
        "B.....B.",
        "BBBBBBB.",
        "B.......",
    };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The map is indexed row first, rows[y][x], while px takes x first. Colours are in BGR
            // order, so 0x0000FF is red.
            win::COLORREF want = rows[y][x] == 'B' ? rgb(n.BorderColor()) : rows[y][x] == 'R' ? rgb(0x0000FF) : rgb(0xFFFFFF);
            EXPECT_EQ(px(n, x, y), want) << x << "," << y;
        }
    // The marker moves the left edge of the edit box from 4 to 10 and takes the same 6 pixels off
    // its width. The right edge stays put: 10 + 188 and 4 + 194 both give 198.
    EXPECT_EQ(edit_rect(n).left, 10);
    EXPECT_EQ(edit_rect(n).right - edit_rect(n).left, 200 - 12);
    n.Required(false);
    // (3, 3) was part of the red triangle, so white here shows that the marker has been painted
    // over.
    EXPECT_EQ(px(n, 3, 3), rgb(0xFFFFFF));
    EXPECT_EQ(edit_rect(n).left, 4);
    EXPECT_EQ(edit_rect(n).right - edit_rect(n).left, 200 - 6);
}

TEST_F(Looks, OneLineHighAndCentred) {
    auto& n = box("txtNome");
    int h = n.line_height();
    // Heights are set in twips, 15 to the pixel, so the 75 set below is 5 pixels. A line higher
    // than 5 pixels makes sure that this is too low and the box has to grow.
    ASSERT_GT(h, 5);
    win::RECT r = edit_rect(n);
    EXPECT_EQ(r.bottom - r.top, h);
    EXPECT_EQ(r.top, (19 - h) / 2);
    // Made lower, it grows back to one line and 2 pixels; made higher, it keeps the height.
    n.Height(75);
    t::pump();
    EXPECT_EQ(n.bounds().bottom - n.bounds().top, h + 2);
    n.Height(600);
    t::pump();
    EXPECT_EQ(n.bounds().bottom - n.bounds().top, 40);
    EXPECT_EQ(edit_rect(n).top, (40 - h) / 2);
    auto& a = box<USTextBox>("txtArquivo");
    a.Height(75);
    t::pump();
    EXPECT_EQ(a.bounds().bottom - a.bounds().top, 19);  // 285 twips with the side button
    n.Multiline(true);
    // The multiline box fills the height inside the border: 40 pixels less one at the top and one
    // at the bottom.
    EXPECT_EQ(edit_rect(n).bottom - edit_rect(n).top, 38);
    EXPECT_EQ(edit_rect(n).top, 1);
    EXPECT_EQ(n.hWnd(), n.text_m().hWnd());
    EXPECT_FALSE(win::IsWindowVisible(n.text_n().hWnd()));
}

TEST_F(Looks, SideButtonLayout) {
    auto& a = box<USTextBox>("txtArquivo");
    pelisk::USButton* b = a.side_button();
    ASSERT_NE(b, nullptr);
    win::RECT br = b->bounds();
    int w = br.right - br.left;
    // As wide as its caption in pixels plus room around it (not a fifteenth of that).
    EXPECT_GT(w, 8);
    EXPECT_LT(w, 40);
    EXPECT_EQ(br.right, 200 - 2);
    EXPECT_EQ(br.top, 2);
    EXPECT_EQ(br.bottom - br.top, 19 - 4);
    EXPECT_EQ(b->Caption(), "...");
    // The edit box gives up the button's width and 2 pixels more: with a button 20 wide, 194
    // becomes 172. Hiding the button gives it back the full 194.
    EXPECT_EQ(edit_rect(a).right - edit_rect(a).left, 200 - 6 - (w + 2));
    a.ButtonVisible(false);
    EXPECT_FALSE(b->Visible());
    EXPECT_EQ(edit_rect(a).right - edit_rect(a).left, 200 - 6);
    // Multiline refuses to show a hidden button, but does not hide one already shown. The order of
    // the two calls therefore decides the result, and both orders are tried.
    a.Multiline(true);
    a.ButtonVisible(true);
    EXPECT_FALSE(a.ButtonVisible());
    a.Multiline(false);
    a.ButtonVisible(true);
    a.Multiline(true);
    EXPECT_TRUE(a.ButtonVisible());
    EXPECT_TRUE(b->Visible());
}

TEST_F(Looks, SideButtonTakesTheBorderColoursAndRaisesButtonClick) {
    auto& a = box<USTextBox>("txtArquivo");
    pelisk::USButton* b = a.side_button();
    a.BorderColor(0x112233);
    EXPECT_EQ(b->BorderColor(), 0x112233u);
    EXPECT_EQ(b->BorderColorOver(), 0x112233u);
    a.Enabled(false);
    EXPECT_EQ(b->BorderColorDown(), a.BorderColorDisabled());
    EXPECT_TRUE(b->Enabled());  // the button's own Enabled follows ButtonEnabled only
    a.Enabled(true);
    // The picture is drawn at ButtonPictureSizeX by ButtonPictureSizeY whatever the size says.
    const std::uint32_t pixels[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    auto pic = com::Picture::from_pixels(2, 2, pixels);
    a.ButtonPicture(pic);
    a.ButtonPictureOver(pic);
    // The fixed size comes first on purpose: setting X and Y afterwards must turn it into
    // Picture_Custom, or the button would keep 32 by 32.
    a.ButtonPictureSize(pelisk::ENUM_PICTURE_SIZES::Picture_32x32);
    a.ButtonPictureSizeX(16);
    a.ButtonPictureSizeY(16);
    EXPECT_EQ(b->PictureSize(), pelisk::ENUM_PICTURE_SIZES::Picture_Custom);
    EXPECT_EQ(b->PictureSizeX(), 16);
    EXPECT_EQ(b->Picture().get(), pic.get());
    EXPECT_EQ(b->PictureOver().get(), pic.get());
    int clicks = 0, box_clicks = 0;
    links.emplace_back(a.ButtonClick.connect([&] { ++clicks; }));
    links.emplace_back(a.Click.connect([&] { ++box_clicks; }));
    win::RECT br = b->bounds();
    // The button's bounds are relative to the control, so its centre is converted to screen
    // coordinates through the control's window before the real click.
    win::POINT p = t::screen_point(a.vb::Control::hWnd(), (br.left + br.right) / 2, (br.top + br.bottom) / 2);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(box_clicks, 0);
}

TEST_F(Looks, TheExHasNoSideButton) {
    auto& n = box("txtNome");
    EXPECT_EQ(n.side_button(), nullptr);
    // Without a button the property still keeps its value, so code written for either kind of text
    // box can set it.
    n.ButtonCaption("Abrir");
    EXPECT_EQ(n.ButtonCaption(), "Abrir");
    EXPECT_EQ(n.controls().Count(), 2);
    n.Theme(pelisk::ENUM_THEME::Office_Silver);
    EXPECT_EQ(n.BorderColor(), 12500670u);
}

TEST_F(Looks, TooltipOnTheEditBoxInUse) {
    auto& n = box("txtNome");
    n.CreateToolTip();
    EXPECT_FALSE(n.tooltip()->hwnd());  // no description: nothing
    n.ToolTipTitle("Nome");
    // The description is set once by name and once through the method, and both ways must reach
    // the edit box's ToolTipText.
    com::let_property(n, "ToolTipDescription", vb::Variant(std::string("O nome")));
    EXPECT_EQ(n.text_n().ToolTipText, "O nome");
    n.ToolTipDescription("O nome completo");
    EXPECT_EQ(n.text_n().ToolTipText, "O nome completo");
    n.CreateToolTip();
    ASSERT_TRUE(n.tooltip()->hwnd());
    EXPECT_EQ(n.tooltip()->TipText(), "O nome completo");
    EXPECT_EQ(n.tooltip()->Title(), "Nome");
    // Once the tooltip window carries the description, the edit box's own ToolTipText is emptied,
    // so the same text is not held in both places.
    EXPECT_EQ(n.text_n().ToolTipText, "");
    n.ToolTipTitle("Outro");
    EXPECT_EQ(n.tooltip()->Title(), "Nome");  // until CreateToolTip runs again
    n.DestroyToolTip();
    EXPECT_FALSE(n.tooltip()->hwnd());
}

TEST_F(Looks, NoTooltipInAFormDesigner) {
    auto design = com::make_ref<vb::Form>();
    // Design mode is switched on before the form gets its file and is shown. There CreateToolTip
    // makes no window and the description stays in ToolTipText, unlike at run time.
    design->user_mode(false);
    design->form_file(path_);
    design->Show();
    t::pump();
    auto& n = static_cast<USTextBoxEx&>(design->controls().Item("txtNome"));
    n.ToolTipDescription("Dica");
    n.CreateToolTip();
    EXPECT_FALSE(n.tooltip()->hwnd());
    EXPECT_EQ(n.text_n().ToolTipText, "Dica");
    design->Unload();
}

TEST_F(Looks, TheFramesThemeReachesTheTextBoxes) {
    pelisk::USForm::register_class();
    auto& frame = static_cast<pelisk::USForm&>(form->controls().Add("USForm", "Formulario"));
    // ChangeThemeControls is on before the theme is set, so the change is passed on to the text
    // boxes, which sit beside the frame on the form, and from there to the side button.
    frame.ChangeThemeControls(true);
    frame.Theme(pelisk::ENUM_THEME::Office_Blue);
    EXPECT_EQ(box("txtNome").Theme(), pelisk::ENUM_THEME::Office_Blue);
    EXPECT_EQ(box("txtNome").BorderColor(), 15912627u);
    EXPECT_EQ(box<USTextBox>("txtArquivo").side_button()->Theme(), pelisk::ENUM_THEME::Office_Blue);
}

TEST_F(Looks, ALayoutRefreshShowsTheNormalLookAndTheStoredText) {
    auto& n = box("txtNome");
    focus(n);
    EXPECT_EQ(n.look(), 2);
    // Text() writes the edit box and then copies its content to last_text_, so the shown and the
    // stored text agree before the refresh.
    n.Text("abc");
    // Setting a colour refreshes the layout, which puts the box back to look 1 although nothing
    // has moved the focus away.
    n.BackColorOver(0x00FFFF);
    EXPECT_EQ(n.look(), 1);
    EXPECT_EQ(n.text_n().Text(), "abc");
}

}  // namespace
