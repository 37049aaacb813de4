// The label and picture pages on real controls of a form in design mode, driven through the
// page site as the designer drives them; dialogs and the clipboard answered by their hooks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/frame/USGroupBox.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/propertypages/picture_page.h"
#include "pelisk2012/propertypages/picture_sources.h"
#include "pelisk2012/propertypages/property_pages.h"
#include "pelisk2012/smallcontrols/USPictureLCD.h"
#include "platform/com/dispatch.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/clipboard.h"
#include "platform/user/user_testing.h"
#include "platform/vb/buttons.h"
#include "platform/vb/form.h"
#include "platform/vb/property_page.h"
#include "platform/vb/textbox.h"

namespace {

// Holds a control for each kind of page test: two labels with different captions to tell the first
// of a selection from the second, a label with an empty caption for loading without a change, a
// button with one picture and an LCD with two.
const char* edited_form = R"(PeliskForm 1
Begin Form FEdit
    ClientWidth = 6000
    ClientHeight = 4000
    Begin USLabel lblA
        Left = 100
        Top = 100
        Width = 2000
        Height = 400
        Caption = "Primeiro"
    End
    Begin USLabel lblB
        Left = 100
        Top = 600
        Width = 2000
        Height = 400
        Caption = "Segundo"
    End
    Begin USLabel lblEmpty
        Left = 100
        Top = 1100
        Width = 2000
        Height = 400
        Caption = ""
    End
    Begin USButton btn
        Left = 2500
        Top = 100
        Width = 1500
        Height = 500
    End
    Begin USPictureLCD lcd
        Left = 2500
        Top = 800
        Width = 3000
        Height = 800
    End
End
)";

// An 8 x 8 24-bit bitmap of one colour.
std::string bmp_file(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // A row of 8 pixels takes 24 bytes, already a multiple of four, so no padding is needed;
    // another width might need it. The size is 54 header bytes plus 8 rows of 24, which is 246.
    const int w = 8, h = 8, row = w * 3, size = 54 + row * h;
    std::string s(static_cast<std::size_t>(size), '\0');
    // Writes a value with its lowest byte first, as the format wants, whatever the byte order of
    // the machine: 246 becomes F6 00 00 00.
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    s[0] = 'B', s[1] = 'M';
    put32(2, static_cast<std::uint32_t>(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    // One plane and 24 bits per pixel. These are two-byte fields whose upper byte is already zero,
    // like the other header fields not set here.
    s[26] = 1, s[28] = 24;
    for (int i = 0; i < w * h; ++i) {
        // Pixels are stored as blue, green, red, the reverse of the parameter order.
        s[static_cast<std::size_t>(54 + i * 3)] = static_cast<char>(b);
        s[static_cast<std::size_t>(55 + i * 3)] = static_cast<char>(g);
        s[static_cast<std::size_t>(56 + i * 3)] = static_cast<char>(r);
    }
    return s;
}

// Puts a form in design mode before each test and a scratch directory beside it for picture files.
// The control classes are registered before the form text that names them is loaded.
class PropertyPages : public ::testing::Test {
protected:
    void SetUp() override {
        win::testing::reset_window_manager();
        pelisk::USLabel::register_class();
        pelisk::USButton::register_class();
        pelisk::USGroupBox::register_class();
        pelisk::USPictureLCD::register_class();
        pelisk::register_property_pages();
        // The process number keeps test runs that go on at the same time out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_ppg_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        form_ = com::make_ref<vb::Form>();
        form_->user_mode(false);
        form_->form_text("FEdit", edited_form);
        form_->Load();
    }
    void TearDown() override {
        // The hook outlives the test that set it unless it is cleared, and would then answer the
        // dialogs of a later one.
        win::set_dialog_hook({});
        form_->Unload();
        form_ = nullptr;
        win::testing::reset_window_manager();
        std::filesystem::remove_all(dir_);
    }
    com::Ref<vb::Control> ctl(const char* name) { return com::Ref<vb::Control>(&form_->controls().Item(name)); }
    std::string write(const std::string& name, const std::string& bytes) {
        auto p = (dir_ / name).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the path is handed to a page.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Sets the answer for the open dialogs that follow, until another call replaces it. An empty
    // path leaves the answer unaccepted, which stands for Cancel. The path is captured by value
    // because the hook runs after this function has returned.
    void answer_open(const std::string& path) {
        win::set_dialog_hook([path](const win::DialogRequest& r) {
            win::DialogAnswer a;
            EXPECT_EQ(r.title, "Select Image");
            if (!path.empty()) {
                a.accepted = true;
                a.paths = {path};
            }
            return a;
        });
    }
    static void click(vb::PropertyPage& p, const char* name) {
        dynamic_cast<vb::CommandButton&>(p.controls().Item(name)).Value(true);
    }
    std::filesystem::path dir_;
    com::Ref<vb::Form> form_;
};

// Asking for the pages of an unknown control gives an empty list, while building a site with an
// unknown page name throws.
TEST_F(PropertyPages, ControlsListTheirPages) {
    EXPECT_EQ(vb::property_pages_of("USPictureLCD"), (std::vector<std::string>{"ppgPictureLCD1", "ppgPictureLCD2"}));
    EXPECT_EQ(vb::property_pages_of("USLabel"), std::vector<std::string>{"ppgLabel"});
    EXPECT_TRUE(vb::property_pages_of("Nada").empty());
    EXPECT_THROW(vb::PropertyPageSite({"ppgNada"}), vb::Error);
}

TEST_F(PropertyPages, LabelPageLoadsMarksChangedAndApplies) {
    vb::PropertyPageSite site({"ppgLabel"});
    int state_notices = 0, form_changes = 0;
    // Both callbacks are set before the first selection, so that notices raised while loading are
    // counted too.
    site.on_changed_state = [&] { ++state_notices; };
    site.on_form_changed = [&] { ++form_changes; };
    auto& page = site.page(0);
    EXPECT_EQ(page.Caption(), "Caption");
    auto& box = dynamic_cast<vb::TextBox&>(page.controls().Item("txtCaption"));

    // An empty caption into the empty box is no change.
    site.select({ctl("lblEmpty")});
    EXPECT_FALSE(site.changed());

    // Filling the box with another caption counts as a change (no loading guard).
    site.select({ctl("lblA"), ctl("lblB")});
    EXPECT_EQ(box.Text(), "Primeiro");
    EXPECT_TRUE(site.changed());
    // The page went from unchanged to changed once, in the second selection, and that gave one
    // notice.
    EXPECT_EQ(state_notices, 1);

    box.Text("<b>Um</b>\r\nDois");
    site.apply();
    EXPECT_FALSE(site.changed());
    EXPECT_EQ(form_changes, 1);
    EXPECT_EQ(com::call(*ctl("lblA"), "Caption").to_string(), "<b>Um</b>\r\nDois");
    EXPECT_EQ(com::call(*ctl("lblB"), "Caption").to_string(), "Segundo");  // only the first
    site.close();
    EXPECT_EQ(site.page_count(), 0);
}

TEST_F(PropertyPages, ButtonPageBrowseApplyClear) {
    vb::PropertyPageSite site({"ppgButton"});
    auto& page = dynamic_cast<pelisk::PicturePage&>(site.page(0));
    EXPECT_EQ(page.Caption(), "Picture");
    site.select({ctl("btn")});
    EXPECT_FALSE(site.changed());

    // Cancelled: nothing changes.
    answer_open("");
    click(page, "cmdBrowse");
    EXPECT_FALSE(site.changed());

    answer_open(write("red.bmp", bmp_file(255, 0, 0)));
    click(page, "cmdBrowse");
    EXPECT_TRUE(site.changed());
    site.apply();
    vb::ByteArray stored = com::call(*ctl("btn"), "Picture32Dib").to_bytes();
    // Stops the test here if too little was stored, since the next lines index into the bytes.
    ASSERT_GT(stored.size(), 8u);
    EXPECT_EQ(stored[1], 'P');  // a PNG of the preview, not the bitmap file's bytes
    EXPECT_EQ(stored[2], 'N');

    // Clear, then apply: the control's picture goes.
    click(page, "Command1");
    // The page remembers the clearing, and the apply that follows is what has to empty the
    // control's picture.
    EXPECT_TRUE(page.picture_cleared());
    site.apply();
    EXPECT_TRUE(com::call(*ctl("btn"), "Picture32Dib").to_bytes().empty());

    // Clear, then a successful load: apply writes the new picture.
    click(page, "Command1");
    answer_open(write("blue.bmp", bmp_file(0, 0, 255)));
    click(page, "cmdBrowse");
    // A successful load takes back the pending clear; otherwise the two would compete at the next
    // apply.
    EXPECT_FALSE(page.picture_cleared());
    site.apply();
    EXPECT_FALSE(com::call(*ctl("btn"), "Picture32Dib").to_bytes().empty());
}

TEST_F(PropertyPages, ButtonPageReadsTheControlsPictureAndFitsIt) {
    vb::PropertyPageSite site({"ppgButton"});
    auto& page = site.page(0);
    site.select({ctl("btn")});
    answer_open(write("red.bmp", bmp_file(255, 0, 0)));
    click(page, "cmdBrowse");
    site.apply();
    // A fresh page loads the picture from the control and centres it in its frame.
    vb::PropertyPageSite again({"ppgButton"});
    again.select({ctl("btn")});
    auto& preview = pelisk::page_preview(again.page(0));
    // The preview measures in twips, 15 to a pixel, so 8 pixels are 120 wide. In a frame of 2880
    // that leaves (2880 - 120) / 2 = 1380 on the left.
    EXPECT_FLOAT_EQ(preview.Width(), 8 * 15);
    EXPECT_FLOAT_EQ(preview.Left(), (2880 - 120) / 2);
    // Reading the picture from the control is no edit here, unlike on the label page, where
    // filling the caption box marks the page changed.
    EXPECT_FALSE(again.changed());
}

TEST_F(PropertyPages, AFailedLoadKeepsThePreviewAndAnEmptyPreviewWritesNothing) {
    vb::PropertyPageSite site({"ppgButton"});
    auto& page = site.page(0);
    site.select({ctl("btn")});
    auto& button = dynamic_cast<pelisk::USButton&>(*ctl("btn"));
    // Nothing loaded: applying writes no picture (the control hears of no change).
    int notices = 0;
    // The comparison yields 0 or 1, so notices about other properties are not counted. The
    // connection is held in a local variable for the rest of the test.
    auto watch = button.PropertyChangedNotice.connect([&](const std::string& n) { notices += n == "DibPicture"; });
    // Marks the page changed by hand, so that the apply runs while the preview is still empty.
    page.Changed(true);
    site.apply();
    EXPECT_EQ(notices, 0);
    answer_open(write("red.bmp", bmp_file(255, 0, 0)));
    click(page, "cmdBrowse");
    // The file has the right two signature letters but senseless header fields, so it fails in the
    // decoding and not merely for its type.
    answer_open(write("broken.bmp", "BM" + std::string(98, '\x01')));
    click(page, "cmdBrowse");
    // The red picture loaded before is still in the preview, and the apply below writes it.
    EXPECT_GT(static_cast<int>(pelisk::page_preview(page).ImageType()), 0);
    site.apply();
    EXPECT_FALSE(com::call(*ctl("btn"), "Picture32Dib").to_bytes().empty());
}

TEST_F(PropertyPages, LcdPagesWriteTheirOwnPicture) {
    vb::PropertyPageSite site({"ppgPictureLCD1", "ppgPictureLCD2"});
    EXPECT_EQ(site.page(0).Caption(), "First Picture");
    EXPECT_EQ(site.page(1).Caption(), "Second Picture");
    site.select({ctl("lcd")});
    answer_open(write("green.bmp", bmp_file(0, 255, 0)));
    click(site.page(1), "cmdBrowse");
    site.apply();
    // The LCD's Picture32Dib takes the number of the picture, 0 for the first page and 1 for the
    // second, passed as a 16-bit integer.
    auto pic = [&](int i) {
        return com::call(*ctl("lcd"), "Picture32Dib", {vb::Variant(static_cast<std::int16_t>(i))}).to_bytes();
    };
    // The first picture is kept for comparison: neither applying nor clearing on the second page
    // may alter it.
    const vb::ByteArray green = pic(1), first = pic(0);
    EXPECT_FALSE(green.empty());
    EXPECT_NE(green, first);
    click(site.page(1), "Command1");
    site.apply();
    EXPECT_NE(pic(1), green);
    EXPECT_EQ(pic(0), first);
}

TEST_F(PropertyPages, ClipboardAndDrops) {
    vb::PropertyPageSite site({"ppgGroupBox"});
    auto& page = dynamic_cast<pelisk::PicturePage&>(site.page(0));
    // The group box page is given the button, as the form holds no group box. The checks look at
    // the page and its preview, not at what reaches the control.
    site.select({ctl("btn")});
    // Neither a picture nor files: nothing.
    ASSERT_TRUE(win::OpenClipboard(win::HWND{}));
    win::EmptyClipboard();
    win::CloseClipboard();
    click(page, "cmdClipBoard");
    EXPECT_FALSE(site.changed());

    // Only files: the first one loads.
    const std::string a = write("a.bmp", bmp_file(1, 2, 3)), b = write("b.bmp", bmp_file(4, 5, 6));
    ASSERT_TRUE(win::OpenClipboard(win::HWND{}));
    win::EmptyClipboard();
    // A list of two file paths is all the clipboard offers, so the page finds no picture there and
    // has to turn to the files.
    win::SetClipboardData(win::CF_HDROP, win::HANDLE{win::make_drop_files({a, b}, true).id});
    win::CloseClipboard();
    click(page, "cmdClipBoard");
    EXPECT_TRUE(site.changed());
    std::int32_t w = 0, h = 0;
    pelisk::page_preview(page).GetImageScales(w, h, 2, 190, 190);
    EXPECT_EQ(w, 8);

    // A drop of an unreadable file still marks the page changed; the preview keeps its picture.
    site.apply();
    // A hundred letters without a bitmap signature. The file stands first in the drop below, ahead
    // of a readable one.
    const std::string bad = write("bad.bmp", std::string(100, 'x'));
    auto data = win::DataObject::from_files({bad, a}, true, {});
    page.drop_files(*data);
    // The apply before had settled the page, so this change can come only from the drop, even
    // though its file could not be read.
    EXPECT_TRUE(site.changed());
    pelisk::page_preview(page).GetImageScales(w, h, 2, 190, 190);
    EXPECT_EQ(w, 8);
    EXPECT_GT(static_cast<int>(pelisk::page_preview(page).ImageType()), 0);
}

}  // namespace
