// The tab page over a real USTab in design mode: loading without marking changed, the lists'
// picks written at once, the apply's checks and messages, the order of its writes (the caption
// before the count), tab navigation applying pending edits, the inserted pictures with and
// without the mask colour, and the preview's placing in its 32 x 32 frame.
#include "pelisk2012/propertypages/ppgTab.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pelisk2012/propertypages/page_files_testing.h"
#include "pelisk2012/propertypages/property_pages.h"
#include "pelisk2012/tabstrip/USTab.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/user_testing.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"
#include "platform/vb/form.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/textbox.h"

namespace {

namespace fs = std::filesystem;

// A form with values the tests can tell apart: tab 2 is disabled, and the style, the alignment and
// the active height are given. The inactive height is left out, so the 18 the tests expect is the
// control's default.
const char* edited = R"(PeliskForm 1
Begin Form FAbas
    ClientWidth = 7000
    ClientHeight = 5000
    Begin USTab tabs
        Left = 100
        Top = 100
        Width = 5000
        Height = 3500
        TabCount = 4
        TabCaption(0) = "&Geral"
        TabCaption(1) = "Contas"
        TabCaption(2) = "Datas"
        TabCaption(3) = "Fim"
        TabEnabled(2) = False
        ActiveTabHeight = 22
        TabStyle = 1
        PictureAlignment = 2
    End
End
)";

using page_files_testing::bmp_file;
using page_files_testing::put16;
using page_files_testing::put32;

// A 16 x 16 icon of 32 bits: the left half opaque red, the right half transparent.
std::string half_icon() {
    // Collects the image part first, because the icon's directory entry needs its length.
    std::string img;
    // The height is 32 for an icon 16 high, because an icon's bitmap header counts the colour rows
    // and the mask rows together.
    put32(img, 40), put32(img, 16), put32(img, 32), put16(img, 1), put16(img, 32);
    // Six zero fields of 4 bytes follow the 16 bytes already written and complete the 40-byte
    // header.
    for (int i = 0; i < 6; ++i) put32(img, 0);
    // Pixels are stored as blue, green, red and alpha. The strings get an explicit length of 4
    // because their zero bytes would otherwise end them early.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) img += x < 8 ? std::string("\x00\x00\xFF\xFF", 4) : std::string(4, '\0');
    // One bit per pixel makes 2 bytes for a row of 16, padded to 4. The clear first byte covers
    // the left half and the set second byte the right half.
    for (int y = 0; y < 16; ++y) img += std::string("\x00\xFF\x00\x00", 4);  // mask: right half set
    std::string f;
    put16(f, 0), put16(f, 1), put16(f, 1);
    f += '\x10', f += '\x10', f += '\0', f += '\0';
    // The image is 40 + 1024 + 64 = 1128 bytes long and starts at offset 22, after the 6-byte file
    // header and one 16-byte entry.
    put16(f, 1), put16(f, 32), put32(f, static_cast<std::uint32_t>(img.size())), put32(f, 22);
    return f + img;
}

// The colour (COLORREF) at (x, y) of the picture drawn on white.
win::COLORREF drawn_on_white(const com::Picture& picture, int x, int y) {
    // Draws as Flatten does but on white, so a transparent pixel reads back as 0xFFFFFF. A
    // COLORREF has red in its lowest byte, which makes pure red 0x0000FF here.
    win::HDC screen = win::GetDC(win::HWND{});
    win::HDC dc = win::CreateCompatibleDC(screen);
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, picture.pixel_width(), picture.pixel_height());
    win::ReleaseDC(win::HWND{}, screen);
    win::HGDIOBJ old = win::SelectObject(dc, bitmap);
    win::RECT all{0, 0, picture.pixel_width(), picture.pixel_height()};
    win::HBRUSH white = win::CreateSolidBrush(0xFFFFFF);
    win::FillRect(dc, &all, white);
    win::DeleteObject(white);
    picture.draw(dc, 0, 0);
    // Has to be read while the bitmap is still selected into the DC.
    const win::COLORREF c = win::GetPixel(dc, x, y);
    // The bitmap is taken out of the DC first, because GDI does not delete one that is still
    // selected.
    win::SelectObject(dc, old);
    win::DeleteObject(bitmap);
    win::DeleteDC(dc);
    return c;
}

// Gives each test a fresh form in design mode with one tab control, and a site that shows the page
// for it. Message boxes are recorded instead of shown, and a test that opens a file sets the
// dialog's answer first.
class TabPage : public ::testing::Test {
protected:
    void SetUp() override {
        win::testing::reset_window_manager();
        // The control class and the pages are registered first, because the form text and the site
        // refer to them by name.
        pelisk::USTab::register_class();
        pelisk::register_property_pages();
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's files.
        dir_ = fs::temp_directory_path() / ("pelisk_ppgtab_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        form_ = com::make_ref<vb::Form>();
        form_->user_mode(false);
        form_->form_text("FAbas", edited);
        form_->Load();
        tab_ = dynamic_cast<pelisk::USTab*>(&form_->controls().Item("tabs"));
        site_ = std::make_unique<vb::PropertyPageSite>(std::vector<std::string>{"ppgTab"});
        // Set before the selection is made, so that a change reported while the page loads would
        // be counted as well.
        site_->on_form_changed = [this] { ++form_changes_; };
        site_->select({com::Ref<vb::Control>(tab_)});
        // Answers OK straight away, so no test waits for a user.
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            boxes_.push_back(r);
            return vb::vbOK;
        });
    }
    void TearDown() override {
        // The hooks are global and this one captures the fixture, so it must be gone before the
        // fixture is destroyed.
        vb::set_msgbox_hook({});
        win::set_dialog_hook({});
        // The page works on the form's control, so the site is closed while the form is still
        // loaded.
        site_->close();
        site_.reset();
        form_->Unload();
        form_ = nullptr;
        win::testing::reset_window_manager();
        fs::remove_all(dir_);
    }
    // The site was made with a single page name, so index 0 is the page under test.
    vb::PropertyPage& page() { return site_->page(0); }
    pelisk::ppgTab& tab_page() { return dynamic_cast<pelisk::ppgTab&>(page()); }
    vb::TextBox& text(const char* n) { return dynamic_cast<vb::TextBox&>(page().controls().Item(n)); }
    vb::CheckBox& check(const char* n) { return dynamic_cast<vb::CheckBox&>(page().controls().Item(n)); }
    vb::ComboBox& combo(const char* n) { return dynamic_cast<vb::ComboBox&>(page().controls().Item(n)); }
    vb::CommandButton& button(const char* n) { return dynamic_cast<vb::CommandButton&>(page().controls().Item(n)); }
    vb::Image& preview() { return dynamic_cast<vb::Image&>(page().controls().Item("imgPreview")); }
    // Writes the bytes to a file in the test's folder and makes the open dialog accept that file.
    // The answer stays in force until another hook replaces it, and the path is captured by value
    // to last that long.
    void answer_open(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        win::set_dialog_hook([path](const win::DialogRequest&) {
            win::DialogAnswer a;
            a.accepted = true;
            a.paths = {path};
            return a;
        });
    }

    fs::path dir_;
    com::Ref<vb::Form> form_;
    // Points into the form's controls and is usable only while form_ is alive.
    pelisk::USTab* tab_ = nullptr;
    std::unique_ptr<vb::PropertyPageSite> site_;
    // Message boxes in the order they were asked for. Tests that count them either start from an
    // empty list or clear it.
    std::vector<vb::MsgBoxRequest> boxes_;
    // Goes up each time the site reports that the form changed.
    int form_changes_ = 0;
};

// Compares each box with the form text or the control's default. The last check makes sure that
// filling the lists wrote nothing back, which would have been reported as a change.
TEST_F(TabPage, LoadsFromTheActiveTabWithoutMarkingChanged) {
    EXPECT_EQ(page().Caption(), "General");
    EXPECT_FALSE(site_->changed());
    EXPECT_EQ(text("txtTabCount").Text(), "4");
    EXPECT_EQ(text("txtActiveTab").Text(), "0");
    EXPECT_EQ(text("txtTabCaption").Text(), "&Geral");
    EXPECT_EQ(text("txtActiveTabHeight").Text(), "22");
    EXPECT_EQ(text("txtInActiveTabHeight").Text(), "18");
    EXPECT_EQ(check("chkTabEnabled").Value(), 1);
    EXPECT_EQ(check("chkShowFocusRect").Value(), 1);
    EXPECT_EQ(combo("cboTabStyle").List(combo("cboTabStyle").ListIndex()), "PropertyPages");
    EXPECT_EQ(combo("cboPictureSize").ListIndex(), 0);
    EXPECT_EQ(combo("cboPictureAlignment").List(combo("cboPictureAlignment").ListIndex()), "Left of Caption");
    EXPECT_FALSE(button("cmdRemovePic").Enabled());
    EXPECT_EQ(form_changes_, 0);
}

TEST_F(TabPage, ListsWriteAtOnceOtherFieldsOnApply) {
    // Setting the index in code raises Click just as a pick does, so picked runs here.
    combo("cboTabStyle").ListIndex(0);
    combo("cboPictureSize").ListIndex(1);
    EXPECT_EQ(tab_->TabStyle(), pelisk::ENUM_TAB_STYLE{0});
    EXPECT_EQ(tab_->PictureSize(), pelisk::ENUM_PICTURE_SIZE{1});
    EXPECT_FALSE(site_->changed());
    EXPECT_GT(form_changes_, 0);

    // The number and the caption both carry spaces, to show that only the number is trimmed on
    // apply.
    text("txtInActiveTabHeight").Text(" 25 ");
    text("txtTabCaption").Text(" Início ");
    check("chkShowFocusRect").Value(0);
    EXPECT_TRUE(site_->changed());
    // Still the old value, since a typed height waits for the apply.
    EXPECT_EQ(tab_->InActiveTabHeight(), 18);
    site_->apply();
    EXPECT_FALSE(site_->changed());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(text("txtInActiveTabHeight").Text(), "25");
    EXPECT_EQ(tab_->InActiveTabHeight(), 25);
    EXPECT_EQ(tab_->TabCaption(0), " Início ");  // the caption is neither trimmed nor checked
    EXPECT_FALSE(tab_->ShowFocusRect());
}

// Types one bad value per case and expects exactly one message and no write to the count.
TEST_F(TabPage, ApplyRefusedWithAMessageForBadNumbers) {
    struct Case {
        const char* box;
        const char* value;
        std::string prompt;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"txtTabCount", "", "Enter a value between 1 and 32767 in active text box.", ""},
        {"txtActiveTabHeight", "abc", "Enter a value between 1 and 32767 in active text box.", ""},
        {"txtInActiveTabHeight", "-1", "Enter a value between 1 and 32767 in 'InActiveTabHeight' text box.", ""},
        {"txtTabCount", "40000", "Enter a value between 1 and 32767 in 'TabCount' text box.", ""},
        // The control's count, not the one typed, bounds the active tab.
        {"txtActiveTab", "4", "Active tab should be a number between 1 to TabCount -1", "Tab Count"},
    };
    for (const Case& c : cases) {
        // Selecting again reloads each box from the control, so the bad value of the case before
        // cannot trigger the message.
        site_->select({com::Ref<vb::Control>(tab_)});
        boxes_.clear();
        text(c.box).Text(c.value);
        // A typed count of 9 would allow tab 4. The refusal therefore shows that the control's own
        // count of 4 is the limit.
        if (std::string(c.box) == "txtActiveTab") text("txtTabCount").Text("9");
        page().raise_apply();
        ASSERT_EQ(boxes_.size(), 1u) << c.box << " " << c.value;
        EXPECT_EQ(boxes_[0].prompt, c.prompt);
        EXPECT_EQ(boxes_[0].buttons, vb::vbInformation);
        if (!c.title.empty()) {
            EXPECT_EQ(boxes_[0].title, c.title);
        }
        EXPECT_TRUE(page().Changed());
        EXPECT_EQ(tab_->TabCount(), 4) << "nothing written";
    }
}

// A count of 0 gets through the page's check, the control keeps its 4 tabs, and the height stored
// after the count still arrives.
TEST_F(TabPage, ZeroCountPassesAndTheRestIsWritten) {
    text("txtTabCount").Text("0");
    text("txtActiveTabHeight").Text("30");
    site_->apply();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(site_->changed());
    EXPECT_EQ(tab_->TabCount(), 4);
    EXPECT_EQ(tab_->ActiveTabHeight(), 30);
}

TEST_F(TabPage, CaptionGoesToItsTabBeforeTheCountShrinks) {
    // The tab is switched behind the page's back, so the page has to be selected again to show tab
    // 3.
    tab_->ActiveTab(3);
    site_->select({com::Ref<vb::Control>(tab_)});
    EXPECT_EQ(text("txtTabCaption").Text(), "Fim");
    text("txtTabCaption").Text("Último");
    check("chkTabEnabled").Value(0);
    // Shrinking from 4 tabs to 2 removes tab 3 and makes tab 1 active. If the count were written
    // first, "Último" and the disabled state would land on tab 1.
    text("txtTabCount").Text("2");
    site_->apply();
    EXPECT_TRUE(boxes_.empty());
    ASSERT_EQ(tab_->TabCount(), 2);
    // The tab that became active keeps what it had.
    EXPECT_EQ(tab_->ActiveTab(), 1);
    EXPECT_EQ(tab_->TabCaption(1), "Contas");
    EXPECT_TRUE(tab_->TabEnabled(1));
}

TEST_F(TabPage, NavigationAppliesPendingEditsFirst) {
    // At the ends nothing happens, not even a save.
    text("txtTabCaption").Text("changed");
    // Setting Value to true presses the button and raises its Click.
    button("cmdPrevious").Value(true);
    EXPECT_EQ(tab_->ActiveTab(), 0);
    EXPECT_EQ(tab_->TabCaption(0), "&Geral");
    EXPECT_TRUE(site_->changed());

    text("txtActiveTabHeight").Text("26");
    // One press does three things here: it applies the caption and the height to tab 0, moves to
    // tab 1 and reloads the page from there.
    button("cmdNext").Value(true);
    EXPECT_EQ(tab_->ActiveTab(), 1);
    EXPECT_EQ(tab_->TabCaption(0), "changed");
    EXPECT_EQ(tab_->ActiveTabHeight(), 26);
    EXPECT_EQ(text("txtActiveTabHeight").Text(), "26");
    EXPECT_EQ(text("txtTabCaption").Text(), "Contas");
    EXPECT_EQ(text("txtActiveTab").Text(), "1");
    EXPECT_FALSE(site_->changed());

    // Unchanged: a plain step, which disabled tab 2 shows as such.
    button("cmdNext").Value(true);
    EXPECT_EQ(tab_->ActiveTab(), 2);
    EXPECT_EQ(check("chkTabEnabled").Value(), 0);

    // A pending edit the apply refuses keeps the page on its tab.
    text("txtInActiveTabHeight").Text("x");
    button("cmdNext").Value(true);
    EXPECT_EQ(tab_->ActiveTab(), 2);
    // The list was never cleared in this test, so a count of one also shows that the earlier
    // presses brought up no message.
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(site_->changed());

    // A count applied on the way that leaves no tab after this one: no step.
    text("txtInActiveTabHeight").Text("18");
    // Tab 2 is active. Before the apply a step is possible (2 < 3), but with 3 tabs it no longer
    // is (2 < 2), so the edits are saved and the tab stays.
    text("txtTabCount").Text("3");
    button("cmdNext").Value(true);
    EXPECT_EQ(tab_->TabCount(), 3);
    EXPECT_EQ(tab_->ActiveTab(), 2);
    EXPECT_EQ(text("txtTabCount").Text(), "3");
    EXPECT_FALSE(site_->changed());
    // With nothing pending, this press ends at the first check in Navigate.
    button("cmdNext").Value(true);
    EXPECT_EQ(tab_->ActiveTab(), 2);
}

TEST_F(TabPage, InsertedPictureWithAndWithoutMaskColour) {
    // The mask colour on (the control's default): an opaque bitmap of the icon's size with
    // the mask colour where the icon is transparent.
    answer_open("half.ico", half_icon());
    button("cmdAssignPic").Value(true);
    com::Ref<com::Picture> p = tab_->TabPicture(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind(), com::PictureKind::Bitmap);
    EXPECT_EQ(p->pixel_width(), 16);
    const auto px = p->pixels();
    // The index is row * width + column, so these are columns 2 and 12 of row 3, one in each half
    // of the icon. These pixels have red in the high byte, unlike a COLORREF, and the mask drops
    // the top byte.
    EXPECT_EQ(px[3 * 16 + 2] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[3 * 16 + 12] & 0xFFFFFF, 0xFF00FFu);
    // With the mask colour on, tab and preview hold the same picture object.
    EXPECT_EQ(preview().Picture(), p);
    EXPECT_FALSE(site_->changed());
    EXPECT_FALSE(button("cmdRemovePic").Enabled()) << "the remove button keeps its state";

    // A file that is no picture keeps the tab's picture and the preview.
    answer_open("bad.ico", std::string(100, 'z'));
    button("cmdAssignPic").Value(true);
    EXPECT_EQ(tab_->TabPicture(0), p);
    EXPECT_EQ(preview().Picture(), p);

    // The mask colour off: the icon itself, which stays transparent where it was.
    tab_->UseMaskColor(false);
    answer_open("half.ico", half_icon());
    button("cmdAssignPic").Value(true);
    com::Ref<com::Picture> own = tab_->TabPicture(0);
    ASSERT_TRUE(own);
    EXPECT_NE(own, p);
    EXPECT_NE(preview().Picture(), own) << "the preview loads the file again";
    EXPECT_EQ(drawn_on_white(*own, 2, 3), 0x0000FFu);
    // White shows through at column 12, so the tab got the icon with its transparency and not a
    // flattened copy.
    EXPECT_EQ(drawn_on_white(*own, 12, 3), 0xFFFFFFu);
    // Repeated with the mask colour off, because the load check has to hold on both paths.
    answer_open("bad.ico", std::string(100, 'z'));
    button("cmdAssignPic").Value(true);
    EXPECT_EQ(tab_->TabPicture(0), own);

    // Reloaded, the page offers to remove it; removing clears tab and preview.
    site_->select({com::Ref<vb::Control>(tab_)});
    // The button's state is set when the page loads, so it takes the new selection to enable it.
    EXPECT_TRUE(button("cmdRemovePic").Enabled());
    button("cmdRemovePic").Value(true);
    EXPECT_FALSE(tab_->TabPicture(0));
    EXPECT_FALSE(preview().Picture());

    // Cancelled: nothing.
    win::set_dialog_hook([](const win::DialogRequest&) { return win::DialogAnswer{}; });
    // A default answer is not accepted and yields an empty path, at which the handler returns.
    button("cmdAssignPic").Value(true);
    EXPECT_FALSE(tab_->TabPicture(0));
}

TEST_F(TabPage, PreviewPlacedInItsFrame) {
    // Without the mask colour the preview shows the file's picture directly, so the sizes below
    // are those of the files.
    tab_->UseMaskColor(false);
    struct Case {
        int w, h;
        bool stretched;
        float left, top, width, height;
    };
    // Each from an unstretched preview, which takes the new picture's own size first.
    const std::vector<Case> cases = {
        {16, 16, false, 8, 8, 16, 16},
        {48, 48, true, 0, 0, 32, 32},
        {48, 16, false, 0, 8, 48, 16},
        {16, 48, true, 8, 0, 16, 32},
    };
    for (const Case& c : cases) {
        // Undoes the stretching the case before may have left, so that the image takes the size of
        // the next picture.
        preview().Stretch(false);
        answer_open("p.bmp", bmp_file(c.w, c.h));
        // Calls the handler itself, which covers both setting the picture and placing it.
        tab_page().cmdAssignPic_Click();
        vb::Image& img = preview();
        EXPECT_EQ(img.Stretch(), c.stretched) << c.w << "x" << c.h;
        EXPECT_EQ(img.Left(), c.left) << c.w << "x" << c.h;
        EXPECT_EQ(img.Top(), c.top) << c.w << "x" << c.h;
        EXPECT_EQ(img.Width(), c.width) << c.w << "x" << c.h;
        EXPECT_EQ(img.Height(), c.height) << c.w << "x" << c.h;
    }
    // After a picture of 32 or more each way, a small one is measured at 32 x 32.
    answer_open("big.bmp", bmp_file(48, 48));
    // Leaves the image stretched at 32 x 32. The small picture then does not resize it, and since
    // 32 is not below 32 both axes take the stretching branch again.
    tab_page().cmdAssignPic_Click();
    answer_open("small.bmp", bmp_file(16, 16));
    tab_page().cmdAssignPic_Click();
    EXPECT_TRUE(preview().Stretch());
    EXPECT_EQ(preview().Width(), 32);
    EXPECT_EQ(preview().Height(), 32);
}

}  // namespace
