// Adding images on the image-list page: browsing one or several files, the pending files'
// navigator, drops (unreadable ones included), pasting, appending behind the highlight,
// deleting, and what a failure leaves behind.
#include "pelisk2012/imaging/load_save.h"
#include "pelisk2012/propertypages/ppgImageList_testing.h"
#include "platform/user/clipboard.h"
#include "platform/user/clipboard_data_object.h"

namespace {

using namespace ppg_image_list_testing;

class AddTest : public ImageListPage {
protected:
    // The clipboard outlives a single test, so it is emptied before the page is torn down and no
    // later test can paste what this one left.
    void TearDown() override {
        clipboard_holds();
        ImageListPage::TearDown();
    }
    // Without arguments the clipboard is just emptied. After SetClipboardData the clipboard owns
    // the handle, so tests do not free what they pass here.
    static void clipboard_holds(win::UINT format = 0, win::HANDLE data = {}) {
        ASSERT_TRUE(win::OpenClipboard(win::HWND{}));
        win::EmptyClipboard();
        if (format) ASSERT_TRUE(win::SetClipboardData(format, data));
        win::CloseClipboard();
    }
    // Files of one colour each: red, green, blue ... (BGR values).
    std::vector<std::string> colour_files(int n, int size = 16) {
        std::vector<std::string> paths;
        for (int i = 1; i <= n; ++i) {
            // Numbers from 101 on keep these files apart from the images that add_list puts in,
            // which the tests expect under low numbers such as 2.
            const auto c = colour_of(100 + i);
            // The first component goes into the lowest byte, so {255, 0, 0} becomes 255.
            const std::uint32_t bgr = static_cast<std::uint32_t>(c[0]) | (static_cast<std::uint32_t>(c[1]) << 8) |
                                      (static_cast<std::uint32_t>(c[2]) << 16);
            paths.push_back(file("f" + std::to_string(i) + ".bmp", bmp_file(size, size, bgr)));
        }
        return paths;
    }
    // Calls the drop handler directly with a data object built from the paths, without a real
    // drag.
    void drop(const std::vector<std::string>& paths) {
        auto data = win::DataObject::from_files(paths);
        page().picBase_OLEDragDrop(*data);
    }
    // Tells which image lies at a position by the colour at pixel 8, 8, the middle of a 16 by 16
    // image. A result of 101 is the first file of colour_files, a low number is an image the list
    // had from the start, and 0 means that no known colour matched.
    int image_number(pelisk::cImageList& list, int position) {
        const auto c = il::strip_pixel(*list.Images(), position, 8, 8);
        for (int n = 1; n <= 200; ++n)
            if (c == colour_of(n)) return n;
        return 0;
    }
};

TEST_F(AddTest, BrowseOneFileAndAppendBehindTheHighlight) {
    auto& list = add_list("A", 4);
    auto& p = open();
    p.picImages_MouseDown(1, 0, 70, 5);  // image 3
    const auto files = colour_files(1);
    dialog_answers({files[0]});
    // Setting a button's Value to true raises its Click, so this takes the same way as a user's
    // press.
    p.cmdAct(0).Value(true);
    ASSERT_TRUE(p.pending_image());
    // 0 although an image waits: the index counts just when several files are pending.
    EXPECT_EQ(p.pending_index(), 0);
    EXPECT_TRUE(p.cmdAct(2).Enabled());
    EXPECT_TRUE(p.cmdAct(5).Visible());
    EXPECT_FALSE(p.lblMultiSelect(0).Visible());
    // Deleting does nothing while an image waits.
    p.cmdAct(1).Value(true);
    EXPECT_EQ(list.Images()->Count(), 4);
    p.txtKeyTag(0).Text("novo");
    p.txtKeyTag(1).Text("etiqueta");
    p.cmdAct(2).Value(true);
    EXPECT_FALSE(p.pending_image());
    ASSERT_EQ(list.Images()->Count(), 5);
    // The highlight was on 3, so the new image lands at 3 + 1 = 4 and the former image 4 moves to
    // 5.
    EXPECT_EQ(image_number(list, 4), 101);
    EXPECT_EQ(list.Images()->Item(vb::Variant(4))->Key(), "novo");
    EXPECT_EQ(list.Images()->Item(vb::Variant(4))->Tag(), "etiqueta");
    EXPECT_EQ(p.selected_index(), 4);
    EXPECT_TRUE(site_->changed());
    EXPECT_FALSE(p.cmdAct(2).Enabled());
    // Append with nothing pending does nothing.
    p.cmdAct(2).Value(true);
    EXPECT_EQ(list.Images()->Count(), 5);
}

TEST_F(AddTest, AppendingWithoutAHighlightGoesToTheFront) {
    auto& list = add_list("A", 0);
    add_list("B", 0);
    auto& p = open();
    dialog_answers({colour_files(1)[0]});
    p.cmdAct(0).Value(true);
    p.cmdAct(2).Value(true);
    ASSERT_EQ(list.Images()->Count(), 1);
    // With nothing highlighted SelectedIndex is 0, so the image goes in at 1 and the highlight
    // follows it there.
    EXPECT_EQ(p.selected_index(), 1);
    EXPECT_TRUE(p.cmdAct(1).Enabled());
}

TEST_F(AddTest, TheTenthImageEnablesTheScrollBarAndScrollsToTheEnd) {
    auto& list = add_list("A", 9);
    auto& p = open();
    EXPECT_FALSE(p.picScroll().Enabled());
    // Key 39 is the right arrow; eight presses take the highlight from 1 to 9, so that the new
    // image becomes the tenth.
    for (int i = 0; i < 8; ++i) p.picImages_KeyDown(39, 0);
    ASSERT_EQ(p.selected_index(), 9);
    dialog_answers({colour_files(1)[0]});
    p.cmdAct(0).Value(true);
    p.cmdAct(2).Value(true);
    ASSERT_EQ(list.Images()->Count(), 10);
    EXPECT_TRUE(p.picScroll().Enabled());
    // The strip shows nine images, so ten need two positions: 1 to 9 and 2 to 10.
    EXPECT_EQ(p.picScroll().Max(), 2);
    EXPECT_EQ(p.picScroll().Value(), 2);
    EXPECT_EQ(p.selected_index(), 10);
    // The strip shows the list as it is now.
    const auto shown = strip_pixels();
    p.DrawThumbnails();
    EXPECT_EQ(strip_pixels(), shown);
    // Deleting back to nine disables the bar again.
    p.cmdAct(1).Value(true);
    EXPECT_EQ(list.Images()->Count(), 9);
    EXPECT_FALSE(p.picScroll().Enabled());
    EXPECT_EQ(p.picScroll().Max(), 1);
    EXPECT_EQ(p.selected_index(), 9);
    const auto after = strip_pixels();
    p.DrawThumbnails();
    EXPECT_EQ(strip_pixels(), after);
}

TEST_F(AddTest, DeletingTheOnlyImageEmptiesTheStrip) {
    auto& list = add_list("A", 1);
    auto& p = open();
    // The highlight stands on the only image, and the delete takes the branch for an empty list:
    // strip and button off, caption cleared, both indexes at 0.
    p.cmdAct(1).Value(true);
    EXPECT_EQ(list.Images()->Count(), 0);
    EXPECT_FALSE(p.picImages().Enabled());
    EXPECT_FALSE(p.cmdAct(1).Enabled());
    EXPECT_EQ(p.lblIndex().Caption(), "");
    EXPECT_EQ(p.selected_index(), 0);
    EXPECT_TRUE(site_->changed());
}

TEST_F(AddTest, WithoutAListBrowseAndPasteOnlyTell) {
    auto& p = open();
    // Browse and Paste share one check. Each message is answered before the next button is
    // pressed.
    for (int i : {0, 3}) {
        p.cmdAct(i).Value(true);
        EXPECT_EQ(question(), "You must first create at least one image list.");
        answer("&Ok");
    }
    EXPECT_FALSE(p.pending_image());
}

TEST_F(AddTest, SeveralFilesAreNavigatedOneByOne) {
    auto& list = add_list("A", 2);
    auto& p = open();
    const auto files = colour_files(3);
    dialog_answers(files);
    p.cmdAct(0).Value(true);
    ASSERT_EQ(p.pending_files().size(), 3u);
    EXPECT_EQ(p.pending_files()[1], files[1]);
    EXPECT_EQ(p.pending_index(), 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(p.lblMultiSelect(i).Visible());
    // While several files wait, the size box describes the file shown and offers no choice.
    EXPECT_FALSE(p.cboIconSize().Enabled());
    EXPECT_EQ(p.cboIconSize().List(0), "16x16: Bmp JPG");
    // Keys typed per file follow the navigation.
    p.txtKeyTag(0).Text("um");
    bool cancel = false;
    // The text reaches the pending entry through Validate, which moving the focus would raise; a
    // test that just sets the text has to call it.
    p.txtKeyTag_Validate(0, cancel);
    p.lblMultiSelect_Click(0);  // from 1 back to 3
    EXPECT_EQ(p.pending_index(), 3);
    EXPECT_EQ(p.txtKeyTag(0).Text(), "");
    p.lblMultiSelect_Click(1);  // from 3 on to 1
    EXPECT_EQ(p.pending_index(), 1);
    EXPECT_EQ(p.txtKeyTag(0).Text(), "um");
    // Removing file 2 shows the former file 3 as file 2; removing the last shows file 2.
    p.lblMultiSelect_Click(1);
    // The current file is 2 of 3. After the removal the index stays at 2, which is now the former
    // file 3.
    p.lblMultiSelect_Click(2);
    ASSERT_EQ(p.pending_files().size(), 2u);
    EXPECT_EQ(p.pending_files()[1], files[2]);
    EXPECT_EQ(p.pending_index(), 2);
    p.txtKeyTag(1).Text("três");
    p.txtKeyTag_Validate(1, cancel);
    p.cmdAct(2).Value(true);
    ASSERT_EQ(list.Images()->Count(), 4);
    // The highlight was on 1, so the two files take places 2 and 3 and the list's own second image
    // is pushed to 4.
    EXPECT_EQ(image_number(list, 2), 101);
    EXPECT_EQ(image_number(list, 3), 103);
    EXPECT_EQ(list.Images()->Item(vb::Variant(2))->Key(), "um");
    EXPECT_EQ(list.Images()->Item(vb::Variant(3))->Tag(), "três");
    EXPECT_EQ(image_number(list, 4), 2);
    // The highlight stands on the first of the appended images, not on the last.
    EXPECT_EQ(p.selected_index(), 2);
    EXPECT_FALSE(p.lblMultiSelect(0).Visible());
    EXPECT_EQ(p.pending_index(), 0);
}

TEST_F(AddTest, RemovingDownToOneFileLeavesASinglePendingImage) {
    add_list("A", 1, 16, 16);
    auto& p = open();
    const std::string ico = file("app.ico", icon_file({{16, 32}, {32, 32}}));
    const std::string bmp = colour_files(1)[0];
    // The bitmap comes first, so the icon is not loaded until the bitmap has been removed and the
    // icon is the last file left.
    dialog_answers({bmp, ico});
    p.cmdAct(0).Value(true);
    p.lblMultiSelect_Click(2);  // the bitmap goes
    EXPECT_EQ(p.pending_index(), 0);
    EXPECT_TRUE(p.pending_files().empty());
    EXPECT_FALSE(p.lblMultiSelect(0).Visible());
    ASSERT_TRUE(p.pending_image());
    // The icon's entries are listed: its bytes were kept.
    EXPECT_EQ(p.cboIconSize().ListCount(), 2);
    EXPECT_TRUE(p.cboIconSize().Enabled());
    EXPECT_TRUE(p.cmdAct(2).Enabled());
    EXPECT_TRUE(p.cmdAct(5).Visible());
}

TEST_F(AddTest, FilesThatNoLongerLoadLeaveTheListOneByOne) {
    add_list("A", 1);
    auto& p = open();
    const auto files = colour_files(3);
    dialog_answers(files);
    p.cmdAct(0).Value(true);
    std::filesystem::remove(files[1]);
    // The index goes from 1 to 2, the load fails, and the entry is erased while the index stays,
    // so it now points at the third file.
    p.lblMultiSelect_Click(1);  // file 2 fails and leaves; file 3 shows in its place
    EXPECT_EQ(p.pending_index(), 2);
    EXPECT_EQ(p.pending_files().size(), 2u);
    // When none loads any more, the pending state ends as Abort does.
    std::filesystem::remove(files[0]);
    std::filesystem::remove(files[2]);
    // Back from 2 to 1: the first file fails and leaves, then the third, now alone, fails as well
    // and ends the pending state.
    p.lblMultiSelect_Click(0);
    EXPECT_FALSE(p.pending_image());
    EXPECT_TRUE(p.pending_files().empty());
    EXPECT_FALSE(p.cmdAct(2).Enabled());
    EXPECT_FALSE(p.lblMultiSelect(0).Visible());
}

TEST_F(AddTest, CancelledOrOverfullDialogsKeepWhatWasPending) {
    add_list("A", 1);
    auto& p = open();
    const auto files = colour_files(2);
    dialog_answers(files);
    p.cmdAct(0).Value(true);
    ASSERT_EQ(p.pending_files().size(), 2u);
    // An empty answer stands for a cancelled dialog, which returns before anything pending is
    // touched and shows no message.
    dialog_answers({});
    p.cmdAct(0).Value(true);
    EXPECT_EQ(p.pending_files().size(), 2u);
    EXPECT_FALSE(p.pending_question());
    // A choice that does not fit the dialog's buffer.
    std::vector<std::string> many;
    // Each name has at least 33 characters, so 120 of them need 3960 or more, well over the 2560
    // that the dialog's record allows.
    for (int i = 0; i < 120; ++i) many.push_back(file("um_nome_de_arquivo_comprido_" + std::to_string(i) + ".bmp", bmp_file(4, 4)));
    dialog_answers(many);
    p.cmdAct(0).Value(true);
    EXPECT_EQ(question(), "Too many files were selected");
    answer("&Ok");
    // The size is checked before the pending lists are rewritten, so the two earlier files are
    // still there.
    EXPECT_EQ(p.pending_files().size(), 2u);
}

TEST_F(AddTest, ASkippedFileLeavesNoEmptyPlace) {
    auto& list = add_list("A", 2);
    auto& p = open();
    const auto files = colour_files(3);
    dialog_answers(files);
    p.cmdAct(0).Value(true);
    // Places 2 to 4 are reserved. File 1 goes to 2, file 2 is skipped, file 3 goes to 3, and place
    // 4 is released, which leaves 2 + 3 - 1 = 4 images.
    std::filesystem::remove(files[1]);  // gone before the append
    p.cmdAct(2).Value(true);
    // A skipped file is not reported as a failed append.
    EXPECT_FALSE(p.pending_question());
    ASSERT_EQ(list.Images()->Count(), 4);
    EXPECT_EQ(image_number(list, 2), 101);
    EXPECT_EQ(image_number(list, 3), 103);
    EXPECT_EQ(image_number(list, 4), 2);
    EXPECT_TRUE(site_->changed());
}

TEST_F(AddTest, AFailedAppendReleasesItsPlacesAndKeepsWhatWasStored) {
    auto& list = add_list("A", 2);
    auto& p = open();
    const auto files = colour_files(3);
    dialog_answers(files);
    p.cmdAct(0).Value(true);
    // File 3's key was taken by the list after it was checked.
    p.lblMultiSelect_Click(1);
    p.lblMultiSelect_Click(1);
    p.txtKeyTag(0).Text("dup");
    bool cancel = false;
    p.txtKeyTag_Validate(0, cancel);
    // The key is given to a stored image after Validate has accepted it for file 3, so the clash
    // comes up during the append itself, with two files already stored.
    list.Images()->Item(vb::Variant(2))->Key("dup");
    p.cmdAct(2).Value(true);
    EXPECT_EQ(question(), "Duplicated Key. Key already exists in this collection");
    answer("&Ok");
    ASSERT_EQ(list.Images()->Count(), 4);  // files 1 and 2 stay, no empty place
    EXPECT_EQ(image_number(list, 2), 101);
    EXPECT_EQ(image_number(list, 3), 102);
    EXPECT_EQ(image_number(list, 4), 2);
    EXPECT_FALSE(p.pending_image());
    EXPECT_TRUE(p.pending_files().empty());
    // The two stored images count as a change of the page even though the append ended in an
    // error.
    EXPECT_TRUE(site_->changed());
    const auto shown = strip_pixels();
    p.DrawThumbnails();
    EXPECT_EQ(strip_pixels(), shown);
    // The highlight stays on 1, since it moves to the new images only after a successful append,
    // while the count already includes the two that were stored.
    EXPECT_EQ(p.lblIndex().Caption(), "Image Index: 1 of 4 {Maximum: ~4000}");
    // An undo of the page takes it all back.
    site_->close();
    EXPECT_EQ(list.Images()->Count(), 2);
}

TEST_F(AddTest, DropsBecomePendingAndUnreadableOnesAddNothing) {
    auto& list = add_list("A", 2);
    auto& p = open();
    const auto files = colour_files(3);
    const std::string bad = file("estragado.bmp", std::string(200, 'x'));
    // Several, the second unreadable: it leaves the list when reached.
    drop({files[0], bad, files[2]});
    ASSERT_EQ(p.pending_files().size(), 3u);
    // Moving to 2 meets the unreadable file, which is erased; the third file then shows under the
    // same number.
    p.lblMultiSelect_Click(1);
    EXPECT_EQ(p.pending_files().size(), 2u);
    EXPECT_EQ(p.pending_index(), 2);
    EXPECT_EQ(p.pending_files()[1], files[2]);
    // One file dropped while several wait: only it stays.
    drop({files[1]});
    EXPECT_EQ(p.pending_index(), 0);
    EXPECT_TRUE(p.pending_files().empty());
    EXPECT_FALSE(p.lblMultiSelect(0).Visible());
    ASSERT_TRUE(p.pending_image());
    // An unreadable single file: a message, nothing pending, nothing added.
    drop({bad});
    EXPECT_EQ(question(), "Failed to load the selected file.");
    answer("&Ok");
    EXPECT_FALSE(p.pending_image());
    EXPECT_FALSE(p.cmdAct(2).Enabled());
    // Several that are all unreadable end as Abort, with a message.
    drop({bad, file("vazio.png", ""), bad});
    EXPECT_EQ(question(), "Failed to load the selected file(s).");
    answer("&Ok");
    EXPECT_FALSE(p.pending_image());
    EXPECT_TRUE(p.pending_files().empty());
    EXPECT_EQ(list.Images()->Count(), 2);
    // Waiting images are not yet an edit: the page counts as changed only once something is stored
    // or deleted.
    EXPECT_FALSE(site_->changed());
    // A drop without files changes nothing.
    drop({files[0]});
    win::DataObject nothing;
    // The data object holds no file names, so the handler returns before it replaces the image
    // that is waiting.
    p.picBase_OLEDragDrop(nothing);
    EXPECT_TRUE(p.pending_image());
}

TEST_F(AddTest, DropsBeforeAnyListAreIgnored) {
    auto& p = open();
    // With no list on the page the handler returns at once, and unlike Browse and Paste it shows
    // no message.
    drop(colour_files(1));
    EXPECT_FALSE(p.pending_image());
    EXPECT_FALSE(p.pending_question());
}

TEST_F(AddTest, PastingPicturesAndFileNames) {
    auto& list = add_list("A", 1);
    auto& p = open();
    // Nothing usable on the clipboard.
    clipboard_holds();
    // Neither a picture nor file names can be read, so the paste ends in the message and drops
    // what it had prepared.
    p.cmdAct(3).Value(true);
    EXPECT_EQ(question(), "Failed to load the pasted image or file(s).");
    answer("&Ok");
    EXPECT_FALSE(p.pending_image());
    // One file name: as if browsed.
    const auto files = colour_files(2);
    clipboard_holds(win::CF_HDROP, win::HANDLE{win::make_drop_files({files[0]}, true).id});
    p.cmdAct(3).Value(true);
    ASSERT_TRUE(p.pending_image());
    EXPECT_EQ(p.pending_index(), 0);
    // Two names: several.
    clipboard_holds(win::CF_HDROP, win::HANDLE{win::make_drop_files(files, true).id});
    p.cmdAct(3).Value(true);
    EXPECT_EQ(p.pending_index(), 1);
    EXPECT_EQ(p.pending_files().size(), 2u);
    // A picture replaces them.
    auto picture = il::solid(5, 5, {0, 0, 255, 255});
    std::vector<std::uint8_t> bmp;
    SaveToStream_Bitmap(*picture, bmp);
    // A bitmap on the clipboard has no file header, so the first 14 bytes of the saved file are
    // left out.
    win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, bmp.size() - 14);
    std::memcpy(win::GlobalLock(block), bmp.data() + 14, bmp.size() - 14);
    win::GlobalUnlock(block);
    // From here on the block belongs to the clipboard, so the test does not free it.
    clipboard_holds(win::CF_DIB, win::HANDLE{block.id});
    p.cmdAct(3).Value(true);
    EXPECT_EQ(p.pending_index(), 0);
    EXPECT_TRUE(p.pending_files().empty());
    ASSERT_TRUE(p.pending_image());
    // The width of 5 shows that the pending image is the pasted picture and not one of the 16
    // pixel files that waited before.
    EXPECT_EQ(p.pending_image()->Width(), 5);
    p.cmdAct(2).Value(true);
    EXPECT_EQ(list.Images()->Count(), 2);
}

TEST_F(AddTest, AbortDropsEverythingPending) {
    add_list("A", 2);
    auto& p = open();
    dialog_answers(colour_files(3));
    p.cmdAct(0).Value(true);
    // Case 5 of cmdAct_Click, the same path the navigator takes when its last file fails.
    p.cmdAct(5).Value(true);
    EXPECT_FALSE(p.pending_image());
    EXPECT_TRUE(p.pending_files().empty());
    EXPECT_EQ(p.pending_index(), 0);
    EXPECT_FALSE(p.lblMultiSelect(1).Visible());
    EXPECT_FALSE(p.cmdAct(2).Enabled());
    EXPECT_EQ(p.txtKeyTag(0).Text(), "k1");  // the highlighted image's information again
}

TEST_F(AddTest, DelayLoadedIsAnEditOfTheList) {
    auto& list = add_list("A", 1);
    auto& p = open();
    EXPECT_EQ(p.chkDelay().Value(), 0);
    // Filling the box while the page opens must not count as an edit; only the click below does.
    EXPECT_FALSE(site_->changed());
    p.chkDelay().Value(1);
    EXPECT_TRUE(list.Images()->DelayLoaded());
    EXPECT_TRUE(site_->changed());
}

}  // namespace
