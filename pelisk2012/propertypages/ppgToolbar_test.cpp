// The toolbar page on a real toolbar of a form in design mode, driven through the page site
// as the designer drives it; the open dialog and the beep answered by their hooks.
#include "pelisk2012/propertypages/ppgToolbar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pelisk2012/propertypages/property_pages.h"
#include "pelisk2012/toolbartree/USToolBar.h"
#include "platform/system/color_dialog.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/font_dialog.h"
#include "platform/system/sound.h"
#include "platform/user/user_testing.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"
#include "platform/vb/form.h"
#include "platform/vb/hscrollbar.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/lightweight_controls.h"
#include "platform/vb/textbox.h"

namespace {

using pelisk::USToolBar;

// Two empty toolbars on one form, so that a test can fill them as it likes and turn the page from
// one to the other. The form's Tahoma is what a newly inserted button's font field is expected to
// name.
const char* bars = R"(PeliskForm 1
Begin Form FBarras
    ClientWidth = 9000
    ClientHeight = 3000
    Font = Font(Name="Tahoma", Size=8.25)
    Begin USToolBar tbA
        Left = 0
        Top = 0
        Width = 6000
        Height = 435
    End
    Begin USToolBar tbB
        Left = 0
        Top = 1000
        Width = 6000
        Height = 435
    End
End
)";

// Tests act through the page's controls or the site and then read the toolbar back, so a field's
// text and the stored button value are checked separately. Between the two lies the moment the
// page writes its fields.
class ToolbarPage : public ::testing::Test {
protected:
    // The order matters: the form text names USToolBar and the site asks for "ppgToolbar" by name,
    // so both are registered before either is used. Design mode is set before the form loads.
    void SetUp() override {
        win::testing::reset_window_manager();
        USToolBar::register_class();
        pelisk::register_property_pages();
        form_ = com::make_ref<vb::Form>();
        form_->user_mode(false);
        form_->form_text("FBarras", bars);
        form_->Load();
        a_ = &dynamic_cast<USToolBar&>(form_->controls().Item("tbA"));
        b_ = &dynamic_cast<USToolBar&>(form_->controls().Item("tbB"));
        site_ = std::make_unique<vb::PropertyPageSite>(std::vector<std::string>{"ppgToolbar"});
        // The site was given one page name, so page 0 is the toolbar page. The site owns it; this
        // plain pointer is good until TearDown resets the site.
        page_ = &dynamic_cast<pelisk::ppgToolbar&>(site_->page(0));
    }
    // The hooks go first because those set in the tests capture locals of the test body by
    // reference. The site is released before the form unloads, since its page holds a counted
    // reference to the toolbar it edits.
    void TearDown() override {
        win::set_dialog_hook({});
        win::set_sound_hook({});
        win::set_color_dialog_hook({});
        win::set_font_dialog_hook({});
        site_.reset();
        form_->Unload();
        form_ = nullptr;
        win::testing::reset_window_manager();
    }
    // Buttons captioned "B1", "B2" … with keys "k1" …
    void add_buttons(USToolBar& bar, int n) {
        // Counted from 1 so that caption, key and the toolbar's own 1-based button index agree:
        // button 2 is "B2" with key "k2".
        for (int i = 1; i <= n; ++i) {
            pelisk::AddButtonArgs a;
            a.CaptionAdd = "B" + std::to_string(i);
            a.KeyAdd = "k" + std::to_string(i);
            bar.AddButton(a);
        }
    }
    void select(USToolBar& bar) { site_->select({com::Ref<vb::Control>(&bar)}); }
    // The txtField indexes used below: 0 shows the button's position, 1 the key, 2 the caption, 3
    // the tooltip and 4 the font's name.
    vb::TextBox& field(int i) { return dynamic_cast<vb::TextBox&>(page_->controls().Item("txtField", i)); }
    vb::ComboBox& list(const char* n) { return dynamic_cast<vb::ComboBox&>(page_->controls().Item(n)); }
    vb::CheckBox& box(const char* n) { return dynamic_cast<vb::CheckBox&>(page_->controls().Item(n)); }
    vb::HScrollBar& bar() { return dynamic_cast<vb::HScrollBar&>(page_->controls().Item("hsbIDX")); }
    // The index is for members of control arrays such as ButtonAction; the default -1 stands for a
    // control that has no index.
    vb::Control& ctl(const char* n, int i = -1) { return page_->controls().Item(n, i); }
    // Setting a command button's Value to True raises its Click, so the page's handler runs as for
    // a mouse press.
    void press(const char* n, int i = -1) { dynamic_cast<vb::CommandButton&>(ctl(n, i)).Value(true); }
    // Read from the toolbar and not from the page, so an edit still waiting in the fields does not
    // show up here.
    std::vector<std::string> captions(USToolBar& bar) {
        std::vector<std::string> out;
        for (std::int16_t i = 1; i <= bar.ButtonCount(); ++i) out.push_back(bar.ButtonCaption(i));
        return out;
    }

    com::Ref<vb::Form> form_;
    USToolBar* a_ = nullptr;
    USToolBar* b_ = nullptr;
    std::unique_ptr<vb::PropertyPageSite> site_;
    pelisk::ppgToolbar* page_ = nullptr;
};

TEST_F(ToolbarPage, LayoutAndLists) {
    EXPECT_EQ(page_->Caption(), "Toolbar buttons");
    EXPECT_EQ(list("cboType").ListCount(), 2);
    // The size itself is in ItemData, so list position and size stay separate: position 3 is 48,
    // and position 2, chosen at the start, is 32.
    EXPECT_EQ(list("CboIconSize").ItemData(3), 48);
    EXPECT_EQ(list("CboState").List(5), "Disabled");
    EXPECT_EQ(list("cboStyle").List(2), "Dropdown button");
    // Initialize: icon size 32 and IconTopTextBottom.
    EXPECT_EQ(list("CboIconSize").ListIndex(), 2);
    EXPECT_EQ(list("CboButtonAlign").ListIndex(), 2);
    // The graphical buttons carry their icons.
    for (auto [n, i] : {std::pair{"ButtonAction", 1}, {"ButtonAction", 2}, {"ButtonAction", 3}, {"ButtonBrowse", 0}}) {
        auto& b = dynamic_cast<vb::CommandButton&>(ctl(n, i));
        ASSERT_TRUE(b.Picture()) << n << i;
        EXPECT_EQ(b.Picture()->pixel_width(), 16) << n << i;
        // A command button draws its Picture only in the graphical style, 1; with the standard
        // style the icon would be set but not seen.
        EXPECT_EQ(b.Style(), 1);
    }
}

TEST_F(ToolbarPage, BindingShowsTheFirstButton) {
    add_buttons(*a_, 3);
    select(*a_);
    EXPECT_EQ(page_->ShownIndex(), 1);
    EXPECT_EQ(field(0).Text(), "1");
    EXPECT_EQ(field(2).Text(), "B1");
    EXPECT_EQ(field(1).Text(), "k1");
    EXPECT_EQ(bar().Max(), 3);
    // Button 1 of 3 has nothing to its left, so Move Left is off while Move Right stays on.
    EXPECT_FALSE(ctl("ButtonAction", 2).Enabled());
    EXPECT_TRUE(ctl("ButtonAction", 3).Enabled());
    // Filling the fields from the toolbar is not an edit, although it changes the same controls
    // that the user types into.
    EXPECT_FALSE(page_->Changed());
    // The same toolbar again: nothing reloads, Changed stays.
    field(2).Text("Editado");
    EXPECT_TRUE(page_->Changed());
    select(*a_);
    EXPECT_EQ(field(2).Text(), "Editado");
    EXPECT_TRUE(page_->Changed());
}

TEST_F(ToolbarPage, EmptyToolbarThenInsert) {
    select(*a_);
    // With no button to show, Remove, the scroll bar and the type list are off; Insert, index 0,
    // is the way out of this state.
    EXPECT_FALSE(ctl("ButtonAction", 1).Enabled());
    EXPECT_FALSE(ctl("hsbIDX").Enabled());
    EXPECT_FALSE(ctl("cboType").Enabled());
    EXPECT_TRUE(ctl("ButtonAction", 0).Enabled());
    press("ButtonAction", 0);
    ASSERT_EQ(a_->ButtonCount(), 1);
    EXPECT_EQ(page_->ShownIndex(), 1);
    EXPECT_TRUE(ctl("cboType").Enabled());
    EXPECT_EQ(field(2).Text(), "");
    EXPECT_EQ(field(1).Text(), "");
    // These are the new button's own values. They differ from the 32 and IconTopTextBottom the
    // page starts with, so they prove that the fields were loaded after the insert.
    EXPECT_EQ(list("CboIconSize").Text(), "16");
    EXPECT_EQ(list("CboButtonAlign").Text(), "IconLeftTextRight");
    EXPECT_EQ(list("CboState").Text(), "Normal");
    EXPECT_EQ(list("cboStyle").Text(), "Normal button");
    EXPECT_EQ(box("chkUseMask").Value(), 1);
    EXPECT_EQ(dynamic_cast<vb::Shape&>(ctl("shpCol")).FillColor(), 0xFF00FFu);
    EXPECT_EQ(field(4).Text(), "Tahoma");  // the ambient font
    // A normal button cannot be checked.
    EXPECT_FALSE(ctl("chkCheck").Enabled());
    // The toolbar already has the button, yet the page still reports a change.
    EXPECT_TRUE(page_->Changed());
}

TEST_F(ToolbarPage, InsertKeepsTheShownButtonAndItsEdits) {
    add_buttons(*a_, 3);
    select(*a_);
    bar().Value(2);
    // Left unapplied on purpose: the insert that follows has to save it before it reloads the
    // fields.
    field(2).Text("Segundo");
    press("ButtonAction", 0);
    EXPECT_EQ(a_->ButtonCount(), 4);
    EXPECT_EQ(bar().Max(), 4);
    EXPECT_EQ(page_->ShownIndex(), 2);
    // The edit of button 2 went to it before the fields were loaded again.
    EXPECT_EQ(a_->ButtonCaption(2), "Segundo");
    EXPECT_EQ(field(2).Text(), "Segundo");
    EXPECT_TRUE(page_->Changed());
}

TEST_F(ToolbarPage, Remove) {
    add_buttons(*a_, 3);
    select(*a_);
    // Removing the last of three leaves no button 3, so the shown index must fall back to 2, the
    // new last one.
    bar().Value(3);
    press("ButtonAction", 1);
    EXPECT_EQ(captions(*a_), (std::vector<std::string>{"B1", "B2"}));
    EXPECT_EQ(bar().Value(), 2);
    EXPECT_EQ(page_->ShownIndex(), 2);
    EXPECT_EQ(field(2).Text(), "B2");
    EXPECT_TRUE(page_->Changed());
    // The middle one of the rest: the next takes its place.
    bar().Value(1);
    press("ButtonAction", 1);
    EXPECT_EQ(captions(*a_), std::vector<std::string>{"B2"});
    EXPECT_EQ(field(2).Text(), "B2");
    // The last one: the group goes off, the values stay in sight.
    press("ButtonAction", 1);
    EXPECT_EQ(a_->ButtonCount(), 0);
    EXPECT_FALSE(ctl("ButtonAction", 1).Enabled());
    EXPECT_EQ(field(2).Text(), "B2");
    // Apply has nothing to write to.
    site_->apply();
    EXPECT_EQ(a_->ButtonCount(), 0);
}

TEST_F(ToolbarPage, ScrollingAppliesTheShownButtonFirst) {
    add_buttons(*a_, 3);
    select(*a_);
    bar().Value(2);
    field(2).Text("Dois");
    field(3).Text("Dica");
    // The scroll writes the fields to button 2 before it loads button 3. In the opposite order the
    // two edits would be lost, or would land on button 3.
    bar().Value(3);
    EXPECT_EQ(a_->ButtonCaption(2), "Dois");
    EXPECT_EQ(a_->ButtonToolTipText(2), "Dica");
    EXPECT_EQ(field(2).Text(), "B3");
    // The pending edits were written on the way, so nothing is left for Apply.
    EXPECT_FALSE(page_->Changed());
}

TEST_F(ToolbarPage, Move) {
    add_buttons(*a_, 3);
    select(*a_);
    press("ButtonAction", 2);  // button 1 cannot go left
    EXPECT_EQ(captions(*a_), (std::vector<std::string>{"B1", "B2", "B3"}));
    bar().Value(3);
    press("ButtonAction", 3);  // nor the last right
    EXPECT_EQ(captions(*a_), (std::vector<std::string>{"B1", "B2", "B3"}));
    bar().Value(2);
    // The edit is made before the move, so it must be written to button 2 first and then travel
    // with that button to position 1. Otherwise "B2" would arrive there instead.
    field(2).Text("Meio");
    press("ButtonAction", 2);
    EXPECT_EQ(captions(*a_), (std::vector<std::string>{"Meio", "B1", "B3"}));
    EXPECT_EQ(bar().Value(), 1);
    EXPECT_EQ(page_->ShownIndex(), 1);
    EXPECT_EQ(field(2).Text(), "Meio");
    EXPECT_FALSE(ctl("ButtonAction", 2).Enabled());
    EXPECT_TRUE(page_->Changed());
}

TEST_F(ToolbarPage, SeparatorGetsValidStateAndStyle) {
    add_buttons(*a_, 2);
    // State 3 and the check style are values a separator may not keep, so the later checks show a
    // real reset and not values that were normal from the start.
    a_->ButtonState(1, 3);
    a_->ButtonStyle(1, pelisk::ButtonStyle::Check_button);
    select(*a_);
    list("cboType").ListIndex(1);
    EXPECT_EQ(field(2).Text(), "");
    EXPECT_FALSE(ctl("txtField", 2).Enabled());
    EXPECT_FALSE(ctl("CboState").Enabled());
    // An index of -1 means that no entry is chosen. Apply has to turn that into state 0 and the
    // normal style, as checked further down.
    EXPECT_EQ(list("CboState").ListIndex(), -1);
    EXPECT_EQ(list("cboStyle").ListIndex(), -1);
    site_->apply();
    EXPECT_EQ(a_->ButtonType(1), pelisk::ENUM_BUTTON_TYPE::Separator);
    EXPECT_EQ(a_->ButtonCaption(1), "");
    EXPECT_EQ(a_->ButtonKey(1), "");
    EXPECT_EQ(a_->ButtonIconSize(1), 32);
    EXPECT_EQ(a_->ButtonAlignment(1), pelisk::ENUM_ICON_ALIGNMENT::IconTopTextBottom);
    EXPECT_EQ(a_->ButtonState(1), 0);
    EXPECT_EQ(a_->ButtonStyle(1), pelisk::ButtonStyle::Normal_button);
    EXPECT_FALSE(a_->ButtonValue(1));
    EXPECT_FALSE(a_->ButtonIcon(1));
    // Shown again: the stored values in a disabled field group.
    bar().Value(2);
    bar().Value(1);
    EXPECT_EQ(list("cboType").ListIndex(), 1);
    EXPECT_FALSE(ctl("CboIconSize").Enabled());
    EXPECT_EQ(list("CboIconSize").Text(), "32");
    // The type list stays usable for a separator, or it could not be turned back into a button.
    EXPECT_TRUE(ctl("cboType").Enabled());
}

TEST_F(ToolbarPage, FontFieldTakesNoLetters) {
    add_buttons(*a_, 1);
    select(*a_);
    int beeps = 0;
    win::set_sound_hook([&](const win::SoundRequest&) { ++beeps; });
    const std::string before = field(4).Text();
    // Pairs of key and expected beeps: a letter and a space are refused, a digit and Backspace (8)
    // pass.
    for (auto [key, beep] : {std::pair<std::int16_t, int>{'a', 1}, {'5', 0}, {8, 0}, {' ', 1}}) {
        beeps = 0;
        std::int16_t k = key;
        page_->txtField_KeyPress(4, k);
        EXPECT_EQ(beeps, beep) << key;
        // KeyAscii is passed by reference, and setting it to 0 is how a KeyPress handler swallows
        // the key; a key that passes must come back unchanged.
        EXPECT_EQ(k, beep ? 0 : key);
    }
    // The field is read-only: typing changes nothing, beep or not.
    win::SetFocus(ctl("txtField", 4).hWnd());
    win::testing::type_text("x7");
    EXPECT_EQ(field(4).Text(), before);
}

TEST_F(ToolbarPage, StyleRule) {
    add_buttons(*a_, 1);
    select(*a_);
    list("cboStyle").ListIndex(1);
    EXPECT_TRUE(ctl("chkCheck").Enabled());
    box("chkCheck").Value(1);
    // Going back to the normal style must both disable the box and clear it, or a hidden check
    // would reach the button on the next apply.
    list("cboStyle").ListIndex(0);
    EXPECT_FALSE(ctl("chkCheck").Enabled());
    EXPECT_EQ(box("chkCheck").Value(), 0);
    list("cboStyle").ListIndex(2);
    box("chkCheck").Value(1);
    site_->apply();
    EXPECT_EQ(a_->ButtonStyle(1), pelisk::ButtonStyle::Dropdown_button);
    EXPECT_TRUE(a_->ButtonValue(1));
}

TEST_F(ToolbarPage, PictureOnTheMaskColour) {
    add_buttons(*a_, 1);
    select(*a_);
    // A 4 x 4 green bitmap.
    const auto dir = std::filesystem::temp_directory_path() / ("pelisk_ppgtb_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // 14 bytes of file header, 40 of info header and 48 of pixels make 102. A row of 4 pixels
    // takes 12 bytes, already a multiple of 4, so the rows need no padding.
    std::string bmp(54 + 4 * 4 * 3, '\0');
    // Bitmap headers are little-endian, low byte first: 54 is stored as 36 00 00 00 in hex.
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[static_cast<std::size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B', bmp[1] = 'M';
    // The fields in turn: file size, offset of the pixels, size of the info header, width and
    // height.
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 4);
    put32(22, 4);
    // One plane and 24 bits per pixel. Both are 16-bit fields whose high bytes are already zero.
    bmp[26] = 1, bmp[28] = 24;
    // A pixel is stored blue, green, red from byte 54 on, so 55 + 3i is the green byte of pixel i.
    for (int i = 0; i < 16; ++i) bmp[static_cast<std::size_t>(55 + i * 3)] = static_cast<char>(0xFF);
    const std::string good = (dir / "verde.bmp").string(), bad = (dir / "ruim.bmp").string();
    std::ofstream(good, std::ios::binary) << bmp;
    // It starts with the right "BM" signature, so the refusal has to come from reading the rest.
    std::ofstream(bad, std::ios::binary) << "BM not a picture at all, but long enough to be tried";
    std::string answer;
    win::DialogRequest seen;
    // The hook reads answer at the time of the call, so the test steers each dialog by assigning
    // it: empty cancels, a path accepts.
    win::set_dialog_hook([&](const win::DialogRequest& r) {
        seen = r;
        win::DialogAnswer a;
        a.accepted = !answer.empty();
        if (a.accepted) a.paths = {answer};
        return a;
    });
    answer = "";
    press("ButtonBrowse", 0);  // cancelled: nothing changes
    EXPECT_FALSE(page_->Changed());
    EXPECT_EQ(seen.title, "Open File");
    ASSERT_EQ(seen.filters.size(), 1u);
    EXPECT_EQ(seen.filters[0].description, "Supported files");
    answer = good;
    press("ButtonBrowse", 0);
    EXPECT_TRUE(page_->Changed());
    auto& pic = dynamic_cast<vb::PictureBox&>(ctl("picImg"));
    ASSERT_TRUE(pic.Picture() && !pic.Picture()->empty());
    // Centred: (945 - 480) / 2 and (1050 - 480 + 150) / 2.
    EXPECT_NEAR(pic.Left(), 232.5f, 15.0f);
    EXPECT_NEAR(pic.Top(), 360.0f, 15.0f);
    // A file the loader refuses keeps what the preview had.
    answer = bad;
    const auto before = pic.Picture();
    press("ButtonBrowse", 0);
    // The pointers are compared, so even an equal picture loaded anew would fail.
    EXPECT_EQ(pic.Picture().get(), before.get());
    site_->apply();
    com::Ref<com::Picture> icon = a_->ButtonIcon(1);
    ASSERT_TRUE(icon);
    std::vector<std::uint32_t> px = icon->pixels();
    ASSERT_EQ(icon->pixel_width(), 32);
    // The picture at the top-left corner, the rest the mask colour.
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(px[3] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(px[10 * 32 + 10] & 0xFFFFFF, 0xFF00FFu);
    // Clear: applying writes no icon.
    press("ButtonClear");
    site_->apply();
    EXPECT_FALSE(a_->ButtonIcon(1));
    std::filesystem::remove_all(dir);
}

TEST_F(ToolbarPage, AnotherToolbarGetsTheEditsOfTheFirstFirst) {
    add_buttons(*a_, 2);
    add_buttons(*b_, 3);
    select(*a_);
    field(2).Text("Alterado");
    // Both toolbars show button 1, so fields written after the switch would rename B1 of the
    // second toolbar; the captions check rules that out.
    select(*b_);
    EXPECT_EQ(a_->ButtonCaption(1), "Alterado");
    EXPECT_EQ(captions(*b_), (std::vector<std::string>{"B1", "B2", "B3"}));
    EXPECT_EQ(page_->EditedToolBar(), b_);
    EXPECT_EQ(bar().Max(), 3);
    EXPECT_FALSE(page_->Changed());
}

TEST_F(ToolbarPage, NothingSelectedOrAnotherControl) {
    site_->select({});
    EXPECT_EQ(page_->EditedToolBar(), nullptr);
    // The handlers run with no edited toolbar and have to do nothing.
    press("ButtonAction", 0);
    press("ButtonBrowse", 0);
    EXPECT_EQ(a_->ButtonCount(), 0);
}

TEST_F(ToolbarPage, MaskColour) {
    add_buttons(*a_, 1);
    select(*a_);
    bool accept = false;
    win::ColorDialogRequest seen;
    win::set_color_dialog_hook([&](const win::ColorDialogRequest& r) {
        seen = r;
        win::ColorDialogAnswer a;
        a.accepted = accept;
        // The low byte is red, so this is full red and green: yellow.
        a.color = 0x00FFFF;
        return a;
    });
    press("cmdBrowse");  // cancelled
    EXPECT_EQ(seen.owner, page_->hWnd());
    EXPECT_FALSE(page_->Changed());
    accept = true;
    press("cmdBrowse");
    EXPECT_EQ(dynamic_cast<vb::Shape&>(ctl("shpCol")).FillColor(), 0x00FFFFu);
    // The preview stands on the mask colour, so it must follow the choice before anything is
    // applied.
    EXPECT_EQ(dynamic_cast<vb::PictureBox&>(ctl("picImg")).BackColor(), 0x00FFFFu);
    EXPECT_TRUE(page_->Changed());
    site_->apply();
    EXPECT_EQ(a_->ButtonMaskColor(1), 0x00FFFFu);
}

TEST_F(ToolbarPage, FontGoesToTheButtonOnApplyOnly) {
    add_buttons(*a_, 2);
    select(*a_);
    // Holding on to the very object lets the test see whether the page changes it in place or
    // gives the button a new one.
    com::Ref<com::Font> shared = a_->ButtonFont(1);
    ASSERT_TRUE(shared);
    const std::string before = shared->Name();
    bool accept = false;
    win::set_font_dialog_hook([&](const win::FontDialogRequest& r) {
        EXPECT_EQ(r.face, before);
        win::FontDialogAnswer a;
        a.accepted = accept;
        a.face = "Verdana";
        // In tenths of a point: 120 is expected to become a Size of 12. Weight 700 is bold.
        a.point_size = 120;
        a.weight = 700;
        return a;
    });
    press("cmdBrowseFont");  // cancelled
    EXPECT_FALSE(page_->Changed());
    accept = true;
    press("cmdBrowseFont");
    EXPECT_EQ(field(4).Text(), "Verdana");
    EXPECT_TRUE(page_->Changed());
    // The font object the button holds (which others may hold too) has not changed.
    EXPECT_EQ(shared->Name(), before);
    EXPECT_EQ(a_->ButtonFont(1)->Name(), before);
    site_->apply();
    EXPECT_EQ(a_->ButtonFont(1)->Name(), "Verdana");
    EXPECT_TRUE(a_->ButtonFont(1)->Bold());
    EXPECT_EQ(a_->ButtonFont(1)->Size(), 12.0f);
    // Just the shown button gets the new font, and the old object is still unchanged after the
    // apply, so the button now holds a different one.
    EXPECT_EQ(a_->ButtonFont(2)->Name(), before);
    EXPECT_EQ(shared->Name(), before);
}

}  // namespace
