// The image-source page: icon entries listed by size and depth with the largest chosen and
// passed to SetStream; the format line of other images; Clear then Apply clears the control;
// a selection change leaves the page unchanged.
#include "pelisk2012/propertypages/ppgAlphaImage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/propertypages/page_files_testing.h"
#include "pelisk2012/propertypages/picture_sources.h"
#include "pelisk2012/propertypages/property_pages.h"
#include "platform/com/dispatch.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/user_testing.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"
#include "platform/vb/form.h"

namespace {

// SetUp finds the control by the name imgLogo, so the two must stay in step.
const char* edited = R"(PeliskForm 1
Begin Form FImagem
    ClientWidth = 6000
    ClientHeight = 4000
    Begin USAlphaImage imgLogo
        Left = 100
        Top = 100
        Width = 1500
        Height = 1500
    End
End
)";

using page_files_testing::bmp_file;
using page_files_testing::icon_file;

// Gives each test a form with one image control that has no image yet, and a folder for picture
// files. Tests drive the page through a PropertyPageSite and answer its open dialog with
// answer_open, so no real dialog appears.
class ImageSourcePage : public ::testing::Test {
protected:
    void SetUp() override {
        win::testing::reset_window_manager();
        // The pages must be registered before a PropertyPageSite can make one by its name.
        pelisk::register_property_pages();
        // The process number keeps test programs that run at the same time out of each other's
        // folder.
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_ppgimg_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        form_ = com::make_ref<vb::Form>();
        // Turned off before the form text is read and the form loaded, so that the control starts
        // its life in design mode, where property pages are used.
        form_->user_mode(false);
        form_->form_text("FImagem", edited);
        form_->Load();
        control_ = com::Ref<vb::Control>(&form_->controls().Item("imgLogo"));
    }
    // The form is unloaded while references to it and its control still exist, and the window
    // manager is reset only after both are released.
    void TearDown() override {
        win::set_dialog_hook({});
        form_->Unload();
        form_ = nullptr;
        control_ = nullptr;
        win::testing::reset_window_manager();
        std::filesystem::remove_all(dir_);
    }
    // The answer stays in force until the next call or TearDown, so a test can call this again to
    // have the following Browse pick another file.
    void answer_open(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the page opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        // The path is captured by value because the hook is called after this function has
        // returned.
        win::set_dialog_hook([path](const win::DialogRequest&) {
            win::DialogAnswer a;
            a.accepted = true;
            a.paths = {path};
            return a;
        });
    }
    // Setting Value to true on a command button raises its Click, just as a press by the user
    // would.
    static void click(vb::PropertyPage& p, const char* n) { dynamic_cast<vb::CommandButton&>(p.controls().Item(n)).Value(true); }
    static vb::ComboBox& list(vb::PropertyPage& p) { return dynamic_cast<vb::ComboBox&>(p.controls().Item("cboIcon")); }
    static vb::Label& line(vb::PropertyPage& p) { return dynamic_cast<vb::Label&>(p.controls().Item("lblFormat")); }
    std::filesystem::path dir_;
    com::Ref<vb::Form> form_;
    com::Ref<vb::Control> control_;
};

// Fixes the exact texts, because the page parses its entry text by position: a change to the
// padding or the brace would also break the reading of the chosen size.
TEST(ImageSourceTexts, EntriesAndFormatLines) {
    using P = pelisk::ppgAlphaImage;
    EXPECT_EQ(P::entry_text(32, 32, 8, 256), "032x032 {8 bit, 256 colors}");
    EXPECT_EQ(P::entry_text(16, 16, 32, -1), "016x016 {32 bit, True Color Alpha}");
    EXPECT_EQ(P::entry_text(48, 48, 24, -16777216), "048x048 {24 bit, True Color}");
    EXPECT_EQ(P::entry_text(16, 16, 16, 16776960), "016x016 {16 bit, High Color}");
    EXPECT_EQ(P::format_line(640, 480, 10, 0), "640 x 480 - PNG file");
    EXPECT_EQ(P::format_line(10, 20, 9, 1), "10 x 20 - Transparent GIF");
    EXPECT_EQ(P::format_line(10, 20, 9, 0), "10 x 20 - GIF file");
    // Type 128 has no description, so the line ends after the dash.
    EXPECT_EQ(P::format_line(10, 20, 128, 0), "10 x 20 - ");
}

TEST_F(ImageSourcePage, IconEntriesListedLargestChosenAndApplied) {
    vb::PropertyPageSite site({"ppgAlphaImage"});
    auto& page = site.page(0);
    EXPECT_EQ(page.Caption(), "Image Source");
    site.select({control_});
    EXPECT_FALSE(site.changed());  // a control without an image
    // The entries are given out of order, with keys 1048, 288, 1056 and 280, so the expected list
    // below shows the sorting and not the order in the file.
    answer_open("app.ico", icon_file({{32, 24}, {16, 32}, {32, 32}, {16, 24}}));
    click(page, "cmdBrowse");
    EXPECT_TRUE(site.changed());
    auto& l = list(page);
    ASSERT_TRUE(l.Visible());
    EXPECT_FALSE(line(page).Visible());
    ASSERT_EQ(l.ListCount(), 4);
    EXPECT_EQ(l.List(0), "016x016 {24 bit, True Color}");
    EXPECT_EQ(l.List(1), "016x016 {32 bit, True Color Alpha}");
    EXPECT_EQ(l.List(2), "032x032 {24 bit, True Color}");
    EXPECT_EQ(l.List(3), "032x032 {32 bit, True Color Alpha}");
    // The last entry has the largest key and is chosen without a click by the user.
    EXPECT_EQ(l.ListIndex(), 3);
    EXPECT_TRUE(l.Enabled());
    site.apply();
    // The control got the icon's own bytes at the chosen entry and shows 32 x 32.
    auto& img = dynamic_cast<pelisk::USAlphaImage&>(*control_);
    // A width of 32 shows that the chosen entry reached the control, as the file also holds 16
    // pixel entries.
    EXPECT_EQ(img.imageWidth(), 32);
    vb::ByteArray kept;
    ASSERT_TRUE(img.GetStream(kept));
    // The full size of the file shows that all four entries were handed over, not just the one on
    // display.
    EXPECT_EQ(kept.size(), icon_file({{32, 24}, {16, 32}, {32, 32}, {16, 24}}).size());

    // A fresh page reads the control's image back, unchanged.
    vb::PropertyPageSite again({"ppgAlphaImage"});
    again.select({control_});
    EXPECT_EQ(list(again.page(0)).ListCount(), 4);
    // Filling the list chooses an entry and marks the page as changed for a moment; the mark must
    // be gone once the selection is done.
    EXPECT_FALSE(again.changed());
}

// Covers both outcomes of ShowImageFormat on one page: an icon with a single entry, where there is
// nothing to choose, and then a bitmap, which must replace the list with the format line.
TEST_F(ImageSourcePage, SingleEntryIconListDisabledBitmapShowsItsLine) {
    vb::PropertyPageSite site({"ppgAlphaImage"});
    auto& page = site.page(0);
    site.select({control_});
    answer_open("one.ico", icon_file({{16, 32}}));
    click(page, "cmdBrowse");
    EXPECT_EQ(list(page).ListCount(), 1);
    EXPECT_FALSE(list(page).Enabled());
    answer_open("pic.bmp", bmp_file(40, 30));
    click(page, "cmdBrowse");
    EXPECT_FALSE(list(page).Visible());
    EXPECT_TRUE(line(page).Visible());
    EXPECT_EQ(line(page).Caption(), "40 x 30 - Bitmap or JPG file");
    // With no list to load an entry, load_file itself has to show the preview.
    EXPECT_TRUE(pelisk::page_preview(page).Visible());
}

// The control is given an image first, so that the empty stream at the end can only come from the
// clearing.
TEST_F(ImageSourcePage, ClearThenApplyClearsTheControl) {
    vb::PropertyPageSite site({"ppgAlphaImage"});
    auto& page = site.page(0);
    site.select({control_});
    answer_open("pic.bmp", bmp_file(8, 8));
    click(page, "cmdBrowse");
    site.apply();
    vb::ByteArray kept;
    auto& img = dynamic_cast<pelisk::USAlphaImage&>(*control_);
    ASSERT_TRUE(img.GetStream(kept));
    // Clearing changes just the page; the control loses its image at the apply that follows.
    click(page, "Command1");
    EXPECT_TRUE(site.changed());
    EXPECT_FALSE(pelisk::page_preview(page).Visible());
    site.apply();
    EXPECT_FALSE(img.GetStream(kept));
    // An empty selection forgets the control; an apply then fails.
    site.select({});
    // Dropping the control also drops the change mark, so nothing is left to save.
    EXPECT_FALSE(site.changed());
    EXPECT_THROW(page.raise_apply(), vb::Error);
}

}  // namespace
