// Keys and tags of list images and pending files, the icon-entry list, and the mask colour of
// a pending image (on and off, exact to the pixel).
#include "pelisk2012/imaging/load_save.h"
#include "pelisk2012/propertypages/ppgImageList_testing.h"

namespace {

using namespace ppg_image_list_testing;

// Drives the page as a user would, through its boxes, buttons and menus, then looks at the list,
// the pending image and the question on show.
class KeysTest : public ImageListPage {
protected:
    // Stands in for leaving the box: sets the text and calls the handler directly, without moving
    // the focus. Every call also checks that the handler does not hold the focus back.
    void validate(int index, const std::string& text) {
        page().txtKeyTag(index).Text(text);
        bool cancel = false;
        page().txtKeyTag_Validate(index, cancel);
        EXPECT_FALSE(cancel);
    }
    // The dialog's answer must be in place before the button is pressed, because the press opens
    // the dialog.
    void browse(const std::vector<std::string>& paths) {
        dialog_answers(paths);
        page().cmdAct(0).Value(true);
    }
    // Copies all rows of the image, scanWidth bytes each, so two states can be compared byte for
    // byte, alpha included.
    static std::vector<std::uint8_t> pixels(const pelisk::c32bppDIB& image) {
        const std::uint8_t* b = image.BitsPointer();
        return {b, b + static_cast<std::size_t>(image.scanWidth()) * static_cast<std::size_t>(image.Height())};
    }
};

TEST_F(KeysTest, KeysOfListImages) {
    auto& list = add_list("A", 6);
    // An upper case key on image 5 lets "Open" on image 2 clash by letters alone, which shows that
    // the lookup ignores case.
    list.Images()->Item(vb::Variant(5))->Key("OPEN");
    list.Images()->Item(vb::Variant(6))->Key("");
    auto& p = open();
    // Cells are 32 pixels wide, so x = 40 falls in the second. Further down, 5 * 32 + 5 = 165
    // falls in the sixth.
    p.picImages_MouseDown(1, 0, 40, 5);  // image 2
    validate(0, "Open");
    EXPECT_EQ(question(), "The key for Image #2 must unique among other images in this image list.");
    EXPECT_EQ(list.Images()->Item(vb::Variant(2))->Key(), "k2");
    EXPECT_FALSE(site_->changed());
    answer("&Ok");  // the reply marks the page changed and puts the focus back
    EXPECT_TRUE(site_->changed());
    // Only the case of its own key changing is stored.
    validate(0, "K2");
    EXPECT_FALSE(p.pending_question());
    EXPECT_EQ(list.Images()->Item(vb::Variant(2))->Key(), "K2");
    EXPECT_TRUE(site_->changed());
    EXPECT_TRUE(p.list_changed());
    // Applying resets the changed state, so the checks that follow see only what the next edit
    // does.
    site_->apply();
    EXPECT_FALSE(p.pending_question());
    // An emptied key is stored; an empty box on a keyless image changes nothing.
    validate(0, "");
    EXPECT_EQ(list.Images()->Item(vb::Variant(2))->Key(), "");
    EXPECT_TRUE(site_->changed());
    site_->apply();
    p.picImages_MouseDown(1, 0, 5 * 32 + 5, 5);  // image 6, no key
    validate(0, "");
    EXPECT_FALSE(site_->changed());
    EXPECT_FALSE(p.list_changed());
    // A tag is stored when any character differs.
    validate(1, "Tag");
    // Differs from the stored tag by case alone. Tags are compared exactly and have no uniqueness
    // check, so it replaces "Tag".
    validate(1, "tag");
    EXPECT_EQ(list.Images()->Item(vb::Variant(6))->Tag(), "tag");
    EXPECT_TRUE(p.list_changed());
}

TEST_F(KeysTest, ValidationWaitsWhileTheMessageBoxShows) {
    auto& list = add_list("A", 2);
    auto& p = open();
    p.ShowMessage("Aviso", 0, 1, 0, 0);
    // The handler returns at its first test while the message is up, so the image keeps "k1" and
    // the message stays.
    validate(0, "novo");
    EXPECT_EQ(list.Images()->Item(vb::Variant(1))->Key(), "k1");
    EXPECT_EQ(question(), "Aviso");
}

TEST_F(KeysTest, BoxesTakeAtMost256Characters) {
    add_list("A", 1);
    auto& p = open();
    // The limit also holds for text set from code, not just for typing: 300 characters are cut to
    // 256.
    p.txtKeyTag(0).Text(std::string(300, 'a'));
    EXPECT_EQ(p.txtKeyTag(0).Text().size(), 256u);
}

TEST_F(KeysTest, ApplyValidatesAPendingEdit) {
    auto& list = add_list("A", 2);
    auto& p = open();
    // The page has to be shown and its messages pumped before the focus really arrives. Only then
    // does GotFocus mark the edit as pending.
    p.Show();
    t::pump();
    p.txtKeyTag(1).SetFocus();
    t::pump();
    // The focus stays in the box, so nothing has validated this text when the page applies.
    p.txtKeyTag(1).Text("depois");
    site_->apply();  // not Changed yet: the page's own apply runs through the site's OK
    p.PropertyPage_ApplyChanges();
    EXPECT_EQ(list.Images()->Item(vb::Variant(1))->Tag(), "depois");
}

// Takes three pending files through both key checks, first against each other and then against the
// list. A refused key must leave its file without one, not with an earlier text.
TEST_F(KeysTest, KeysOfPendingFiles) {
    auto& list = add_list("A", 1);
    auto& p = open();
    std::vector<std::string> files;
    for (int i = 1; i <= 3; ++i) files.push_back(file("f" + std::to_string(i) + ".bmp", bmp_file(8, 8, 0x102030u * i)));
    browse(files);
    validate(0, "A");
    p.lblMultiSelect_Click(1);
    // File 1 holds "A", so "a" on file 2 clashes without regard to case.
    validate(0, "a");
    EXPECT_EQ(question(), "Key duplicates a key in one of the other multiple images you chose");
    answer("&Ok");
    EXPECT_EQ(p.txtKeyTag(0).Text(), "");
    p.lblMultiSelect_Click(1);
    validate(0, "K1");  // a key of the list
    EXPECT_EQ(question(), "Key duplicates another image key within the image list.");
    answer("&Ok");
    p.cmdAct(2).Value(true);
    // One image was there and three were appended, in the order chosen: positions 2 to 4 are files
    // 1 to 3, and only file 1 kept its key.
    ASSERT_EQ(list.Images()->Count(), 4);
    EXPECT_EQ(list.Images()->Item(vb::Variant(2))->Key(), "A");
    EXPECT_EQ(list.Images()->Item(vb::Variant(3))->Key(), "");
    EXPECT_EQ(list.Images()->Item(vb::Variant(4))->Key(), "");
    // A single pending image is refused a list key too.
    browse({files[0]});
    // The "A" appended above now belongs to the list, so the same file is refused it through the
    // list check alone.
    validate(0, "a");
    EXPECT_EQ(question(), "Key duplicates another image key within the image list.");
    answer("&Ok");
    EXPECT_EQ(p.txtKeyTag(0).Text(), "");
}

// ---- icon entries ---------------------------------------------------------------------------------

TEST_F(KeysTest, IconEntriesAreListedBySizeAndDepth) {
    add_list("A", 1, 16, 16);
    auto& p = open();
    // The entries are out of order in the file, so the order seen below can only come from the
    // sorting in FillIconSizes.
    browse({file("tres.ico", icon_file({{16, 4}, {32, 32}, {16, 8}}))});
    auto& sizes = p.cboIconSize();
    ASSERT_EQ(sizes.ListCount(), 3);
    EXPECT_EQ(sizes.List(0), "016x016 {4bpp, 16 colors}");
    // 16 * 16 + 4 = 260. The 8-bit entry gives 264, so at equal size the depth decides.
    EXPECT_EQ(sizes.ItemData(0), 260);
    EXPECT_EQ(sizes.List(1), "016x016 {8bpp, 256 colors}");
    EXPECT_EQ(sizes.ItemData(1), 264);
    EXPECT_EQ(sizes.List(2), "032x032 {32bpp, Alpha}");
    EXPECT_EQ(sizes.ItemData(2), 1056);
    EXPECT_EQ(sizes.ListIndex(), 2);
    EXPECT_TRUE(sizes.Enabled());
    // The chosen entry is loaded.
    EXPECT_EQ(p.pending_image()->Width(), 32);
    // Selecting by code raises the same event as a user's choice, and the pending image changes to
    // the 16-pixel entry.
    sizes.ListIndex(0);
    EXPECT_EQ(p.pending_image()->Width(), 16);
}

// A single-entry icon still gets the padded form with its depth, while other formats get plain
// width, height and format name. Either way there is one line and nothing to choose, so the list
// is disabled.
TEST_F(KeysTest, OtherImagesGiveOneDisabledEntry) {
    add_list("A", 1, 16, 16);
    auto& p = open();
    struct Case {
        std::string name;
        std::string bytes;
        const char* entry;
    };
    pelisk::c32bppDIB png;
    png.InitializeDIB(48, 48);
    std::vector<std::uint8_t> png_bytes, tga_bytes;
    ASSERT_TRUE(SaveToStream_PNG(png, png_bytes));
    ASSERT_TRUE(SaveToStream_TGA(png, tga_bytes));
    for (const Case& c : {Case{"um.ico", icon_file({{24, 24}}), "024x024 {24bpp, TrueColor}"},
                          Case{"x.png", std::string(png_bytes.begin(), png_bytes.end()), "48x48: PNG"},
                          Case{"x.tga", std::string(tga_bytes.begin(), tga_bytes.end()), "48x48: "},
                          Case{"x.bmp", bmp_file(20, 10), "20x10: Bmp JPG"}}) {
        SCOPED_TRACE(c.name);
        browse({file(c.name, c.bytes)});
        ASSERT_EQ(p.cboIconSize().ListCount(), 1);
        EXPECT_EQ(p.cboIconSize().List(0), c.entry);
        EXPECT_FALSE(p.cboIconSize().Enabled());
    }
}

// ---- the mask colour --------------------------------------------------------------------------------

TEST_F(KeysTest, MaskOnAndOffIsExactToThePixel) {
    add_list("A", 1, 16, 16);
    auto& p = open();
    // Blue-grey with a red top-left corner.
    browse({file("m.bmp", bmp_file(6, 4, 0x806040u, 0xFF0000))});
    ASSERT_TRUE(p.pending_image());
    EXPECT_TRUE(p.chkUseMask().Enabled());
    // The file colour has red in the high byte and a COLORREF has it in the low byte, so 0xFF0000
    // is read back as 0x0000FF.
    EXPECT_EQ(p.lblMaskColor().BackColor(), 0x0000FFu);  // the corner's colour, red
    // Kept from before the first mask, so that switching it off can be checked against every byte
    // and not just the corner.
    const auto before = pixels(*p.pending_image());
    p.chkUseMask().Value(1);
    EXPECT_EQ(p.applied_mask_color(), 0x0000FF);
    std::int32_t alpha = -1;
    p.pending_image()->GetPixel(0, 0, alpha);
    EXPECT_EQ(alpha, 0);
    p.pending_image()->GetPixel(1, 0, alpha);
    EXPECT_EQ(alpha, 255);
    p.chkUseMask().Value(0);
    EXPECT_EQ(pixels(*p.pending_image()), before);
    // Appended masked: the list holds the transparent pixel.
    p.chkUseMask().Value(1);
    p.chkScale().Value(0);
    p.cmdAct(2).Value(true);
    auto& list = *p.current_list();
    EXPECT_EQ(il::strip_pixel(*list.Images(), 2, 0, 0)[3], 0);
}

TEST_F(KeysTest, CornerColoursFromTheSwatchMenu) {
    add_list("A", 1, 16, 16);
    auto& p = open();
    // Top-left red; every other pixel blue-grey except the bottom-right green.
    std::string bmp = bmp_file(4, 4, 0x806040u, 0xFF0000);
    // The bottom-right pixel is the first row's last pixel in the file (bottom-up).
    bmp[54 + 3 * 3] = 0x00, bmp[54 + 3 * 3 + 1] = static_cast<char>(0xFF), bmp[54 + 3 * 3 + 2] = 0x00;
    // The patched bytes are at 63 to 65: 54 bytes of headers, then three pixels of three bytes.
    // They are stored as blue, green, red, which makes the pixel pure green.
    browse({file("c.bmp", bmp)});
    p.chkUseMask().Value(1);  // red masked
    // Positions count from 0 and include separators, so 3 is the fourth corner and, in the next
    // call, 5 is "Remove Mask".
    const auto items = choose([&] { p.lblMaskColor_Click(); }, 3);  // bottom right
    EXPECT_EQ(items, (std::vector<std::string>{"Use Top Left Corner Pixel", "Use Top Right Corner Pixel",
                                               "Use Bottom Left Corner Pixel", "Use Bottom Right Corner Pixel", "[-]",
                                               "Remove Mask", "[-]", "Show Color Dialog"}));
    EXPECT_EQ(p.applied_mask_color(), 0x00FF00);
    std::int32_t alpha = -1;
    // The old mask was lifted before the new corner was read, so red is opaque again and only
    // green is masked.
    EXPECT_EQ(p.pending_image()->GetPixel(0, 0, alpha), 0x0000FF);  // red is back
    EXPECT_EQ(alpha, 255);
    p.pending_image()->GetPixel(3, 3, alpha);
    EXPECT_EQ(alpha, 0);
    // "Remove Mask" unchecks and restores; without a mask it is not offered.
    choose([&] { p.lblMaskColor_Click(); }, 5);
    EXPECT_EQ(p.chkUseMask().Value(), 0);
    p.pending_image()->GetPixel(3, 3, alpha);
    EXPECT_EQ(alpha, 255);
    const auto plain = choose([&] { p.lblMaskColor_Click(); }, -1);
    // The masked menu has eight items. Without a mask, "Remove Mask" and its separator drop out,
    // leaving six.
    EXPECT_EQ(plain.size(), 6u);
}

TEST_F(KeysTest, TransparentImagesCannotBeMasked) {
    add_list("A", 1, 16, 16);
    auto& p = open();
    pelisk::c32bppDIB half;
    half.InitializeDIB(8, 8);  // all transparent
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(SaveToStream_PNG(half, png));
    browse({file("t.png", std::string(png.begin(), png.end()))});
    ASSERT_TRUE(p.pending_image());
    EXPECT_FALSE(p.chkUseMask().Enabled());
    // The disabled box does not disable the swatch: clicking it explains why no mask can be set,
    // and no menu opens.
    p.lblMaskColor_Click();
    EXPECT_EQ(question(),
              "Only available for non-transparent images.\r\nOption applies to only images that have not yet been "
              "added to the image list.");
    // The id is the second argument lblMaskColor_Click passes to ShowMessage.
    EXPECT_EQ(p.pending_question()->id, 3);
}

// Moves between two pending files to show that a mask belongs to its file: it is off on the
// second, comes back on the first, and reaches the list for the first alone.
TEST_F(KeysTest, EachPendingFileKeepsItsMask) {
    auto& list = add_list("A", 1, 16, 16);
    auto& p = open();
    const std::string a = file("a.bmp", bmp_file(4, 4, 0x806040u, 0xFF0000));
    const std::string b = file("b.bmp", bmp_file(4, 4, 0x406080u));
    browse({a, b});
    p.chkUseMask().Value(1);
    // The navigator offers the colour of pixel (1, 1): the body, not the red corner.
    EXPECT_EQ(p.pending_mask_colors()[0], 0x406080);
    p.lblMultiSelect_Click(1);
    EXPECT_EQ(p.chkUseMask().Value(), 0);
    // There are two files, so a second step forward wraps round to the first, whose stored colour
    // brings its mask back.
    p.lblMultiSelect_Click(1);
    EXPECT_EQ(p.chkUseMask().Value(), 1);
    EXPECT_EQ(p.lblMaskColor().BackColor(), 0x406080u);
    std::int32_t alpha = -1;
    p.pending_image()->GetPixel(1, 1, alpha);
    EXPECT_EQ(alpha, 0);
    p.pending_image()->GetPixel(0, 0, alpha);
    EXPECT_EQ(alpha, 255);
    p.chkScale().Value(0);
    p.cmdAct(2).Value(true);
    ASSERT_EQ(list.Images()->Count(), 3);
    // Image 3 is opaque at (8, 8), so an unscaled 4x4 picture covers that spot of the cell. The 0
    // in image 2 therefore comes from its mask.
    EXPECT_EQ(il::strip_pixel(*list.Images(), 2, 8, 8)[3], 0);
    EXPECT_EQ(il::strip_pixel(*list.Images(), 3, 8, 8)[3], 255);
}

}  // namespace

#include "platform/system/color_dialog.h"

namespace {

using namespace ppg_image_list_testing;

// Follows one accepted and one cancelled run of the colour dialog, checking what the page asks for
// as well as what it does with the answer.
TEST_F(KeysTest, TheColourDialogChoosesTheMaskColour) {
    add_list("A", 1, 16, 16);
    auto& p = open();
    browse({file("d.bmp", bmp_file(4, 4, 0x806040u, 0xFF0000))});
    win::ColorDialogRequest seen;
    bool accept = true;
    // The hook holds references to locals of this test, so it is taken out again right after the
    // menu call.
    win::set_color_dialog_hook([&](const win::ColorDialogRequest& r) {
        seen = r;
        win::ColorDialogAnswer a;
        a.accepted = accept;
        a.color = 0x406080;  // the image's own colour
        return a;
    });
    // No mask is on yet, so the dialog's item is at position 5: four corners and a separator come
    // first.
    choose([&] { p.lblMaskColor_Click(); }, 5);
    win::set_color_dialog_hook({});
    EXPECT_EQ(seen.initial, 0x0000FFu);
    EXPECT_TRUE(seen.full_open);
    // 259 is 1 + 2 + 256: CC_RGBINIT, CC_FULLOPEN and CC_ANYCOLOR.
    EXPECT_EQ(seen.flags, 259u);
    EXPECT_EQ(seen.custom[0], 0x0F0F0Fu);
    // The last grey is 15 * 16 = 240, or 0xF0 in each channel.
    EXPECT_EQ(seen.custom[15], 0xF0F0F0u);
    EXPECT_EQ(p.chkUseMask().Value(), 1);
    EXPECT_EQ(p.applied_mask_color(), 0x406080);
    std::int32_t alpha = -1;
    p.pending_image()->GetPixel(2, 2, alpha);
    EXPECT_EQ(alpha, 0);
    p.pending_image()->GetPixel(0, 0, alpha);
    EXPECT_EQ(alpha, 255);
    // Cancelled: nothing changes.
    accept = false;
    win::set_color_dialog_hook([&](const win::ColorDialogRequest&) { return win::ColorDialogAnswer{}; });
    // With the mask on, "Remove Mask" and its separator push the dialog's item from position 5 to
    // 7.
    choose([&] { p.lblMaskColor_Click(); }, 7);
    win::set_color_dialog_hook({});
    // The handler returns on -1 before it lifts the mask, so the earlier colour still applies.
    EXPECT_EQ(p.applied_mask_color(), 0x406080);
}

}  // namespace
