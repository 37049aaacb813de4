#include "pelisk2012/frame/USImageList.h"

#include <gtest/gtest.h>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/frame/image_list_holder_testing.h"
#include "pelisk2012/imaging/image_lists_testing.h"
#include "platform/base/capped_child_testing.h"
#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"

namespace {

namespace t = win::testing;
namespace il = pelisk::image_list_testing;
using pelisk::USImageList;

// The holder beside a button that takes its pictures.
const std::string with_button = image_list_holder_testing::holder_form(
    "USButton USBtn(0)", "        Width = 1500\n        Height = 450\n        Caption = \"Com figura\"\n");

class HolderForm : public form_testing::FormFileTest {
protected:
    void register_classes() override {
        USImageList::register_class();
        pelisk::USButton::register_class();
    }
    com::Ref<vb::Form> load(const std::string& text = with_button) { return FormFileTest::load(text); }
    static USImageList& holder(vb::Form& f) { return static_cast<USImageList&>(f.controls().Item("Imagens")); }
    // A list of `n` 16 x 16 pictures of the given colours.
    static void add_list(pelisk::cImageLists& lists, const std::string& key, std::vector<il::BGRA> colours) {
        auto list = lists.Add(16, 16, key);
        for (const auto& c : colours) il::add(*list->Images(), *il::solid(16, 16, c));
    }
};

TEST_F(HolderForm, ListsRoundTripInOrderWithTheirKeys) {
    auto form = load();
    auto lists = holder(*form).ImageLists();
    EXPECT_EQ(lists->Count(), 0);
    // No lists: no key stored at all.
    com::PropertyBag none;
    holder(*form).UserControl_WriteProperties(none);
    EXPECT_TRUE(none.entries().empty());
    add_list(*lists, "ok", {{0, 255, 0, 255}});
    add_list(*lists, "erro", {{0, 0, 255, 255}, {255, 0, 0, 255}});
    add_list(*lists, "key", {{255, 255, 0, 255}});
    com::PropertyBag bag;
    holder(*form).UserControl_WriteProperties(bag);
    std::vector<std::string> keys;
    for (const auto& e : bag.entries()) keys.push_back(e.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"Img1", "Img2", "Img3", "Count"}));
    auto again = reload(*form);
    auto back = holder(*again).ImageLists();
    ASSERT_EQ(back->Count(), 3);
    EXPECT_EQ(back->Item(vb::Variant(1))->Key(), "ok");
    EXPECT_EQ(back->Item(vb::Variant(2))->Key(), "erro");
    EXPECT_EQ(back->Item(vb::Variant(2))->Images()->Count(), 2);
    EXPECT_EQ(back->Item(vb::Variant(3))->Index(), 3);
    EXPECT_EQ(il::strip_pixel(*back->Item(vb::Variant(2))->Images(), 2, 3, 3), (il::BGRA{255, 0, 0, 255}));
    // By key or index through the late-bound member, as the other controls reach it.
    com::Object& h = holder(*again);
    vb::Variant by_key = com::call(h, "ImageLists", {std::string("erro")});
    EXPECT_EQ(com::call(com::object_of(by_key), "Key").to_string(), "erro");
    vb::Variant by_index = com::call(h, "ImageLists", {3});
    EXPECT_EQ(com::call(com::object_of(by_index), "Key").to_string(), "key");
    EXPECT_EQ(com::call(com::object_of(com::call(h, "ImageLists")), "Count").to_int32(), 3);
    EXPECT_TRUE(com::call(h, "ImageLists", {std::string("nenhuma")}).is_nothing());
    again->Unload();
}

TEST_F(HolderForm, AMissingOrDamagedRecordSkipsOnlyItself) {
    auto form = load();
    auto lists = holder(*form).ImageLists();
    add_list(*lists, "um", {{0, 255, 0, 255}});
    add_list(*lists, "dois", {{0, 0, 255, 255}});
    com::PropertyBag good;
    holder(*form).UserControl_WriteProperties(good);
    // Record 2 damaged inside, record 3 missing, "Count" 4.
    vb::ByteArray first = good.ReadProperty("Img1").to_bytes();
    vb::ByteArray damaged = good.ReadProperty("Img2").to_bytes();
    for (std::size_t i = 40; i < damaged.size(); ++i) damaged[i] = static_cast<std::uint8_t>(i * 7);
    com::PropertyBag bag;
    bag.put("Count", 4);
    bag.put("Img1", first);
    bag.put("Img2", damaged);
    bag.put("Img4", good.ReadProperty("Img2"));
    auto& fresh = static_cast<USImageList&>(form->controls().Add("Pelisk2012.USImageList", "Outras"));
    fresh.UserControl_ReadProperties(bag);
    auto read = fresh.ImageLists();
    ASSERT_EQ(read->Count(), 2);
    EXPECT_EQ(read->Item(vb::Variant(1))->Key(), "um");
    EXPECT_EQ(read->Item(vb::Variant(2))->Key(), "dois");
}

TEST_F(HolderForm, ADamagedCountReadsTheRecordsTheFileHolds) {
    auto form = load();
    auto lists = holder(*form).ImageLists();
    add_list(*lists, "um", {{0, 255, 0, 255}});
    com::PropertyBag good;
    holder(*form).UserControl_WriteProperties(good);
    // Two billion records named, one there (a look-up for each named record took minutes):
    // in a child with a time limit, so the old loop fails the test instead of holding it.
    const auto outcome = vb::testing::run_capped(
        [&] {
            com::PropertyBag bag;
            bag.put("Count", 2000000000);
            bag.put("Img1", good.ReadProperty("Img1"));
            auto& fresh = static_cast<USImageList&>(form->controls().Add("Pelisk2012.USImageList", "Outras"));
            fresh.UserControl_ReadProperties(bag);
            auto read = fresh.ImageLists();
            return read->Count() == 1 && read->Item(vb::Variant(1))->Key() == "um" ? 0 : 3;
        },
        std::size_t(768) << 20, 20);
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
}

TEST_F(HolderForm, AListThatCannotBeWrittenFailsTheSaveByName) {
    auto form = load();
    std::string path = (dir_ / "Kept.form").string();
    vb::save_form_file(*form, path);
    auto before = vb::read_file_bytes(path);
    auto lists = holder(*form).ImageLists();
    add_list(*lists, "cheia", {{0, 255, 0, 255}});
    lists->Add(16, 16, "vazia");  // no pictures: no record can be made of it
    try {
        vb::save_form_file(*form, path);
        ADD_FAILURE() << "saved";
    } catch (const vb::Error& e) {
        EXPECT_NE(e.description().find("\"vazia\""), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("Imagens"), std::string::npos) << e.description();
    }
    EXPECT_EQ(vb::read_file_bytes(path), before);  // the stored form is kept
}

TEST_F(HolderForm, FixedSizeInvisibleAtRunTimeAndMarkedByItsEditor) {
    auto form = load();
    form->Show();
    t::pump();
    USImageList& h = holder(*form);
    EXPECT_FALSE(win::IsWindowVisible(h.hWnd()));
    h.Width(3000);
    h.Height(100);
    EXPECT_FLOAT_EQ(h.Width(), 585);  // 580 twips, in whole pixels
    EXPECT_FLOAT_EQ(h.Height(), 585);
    std::vector<std::string> names;
    h.PropertyChangedNotice.connect([&](const std::string& n) { names.push_back(n); });
    h.UpdateLists();
    EXPECT_EQ(names, (std::vector<std::string>{"UpdateLists"}));
    EXPECT_EQ(h.dispatch_table()->id_of("ImageLists"), 0x68030001);
}

TEST_F(HolderForm, AButtonTakesItsPictureFromAList) {
    auto form = load();
    auto lists = holder(*form).ImageLists();
    add_list(*lists, "key", {{0, 0, 255, 255}, {0, 255, 0, 255}});
    add_list(*lists, "outra", {{255, 0, 0, 255}});
    form->Show();
    t::pump();
    auto& b = static_cast<pelisk::USButton&>(form->controls().Item("USBtn", 0));
    // Without a key the list whose key is "key" is used; the second picture is green.
    EXPECT_TRUE(b.LoadImage_FromUSImageList(&holder(*form), vb::Variant(2)));
    EXPECT_TRUE(b.has_dib());
    std::int32_t alpha = 0;
    EXPECT_EQ(b.picture32().GetPixel(8, 8, alpha), 0x00FF00);
    // Kept as PNG bytes, so the picture is saved with the button.
    vb::ByteArray png = b.Picture32Dib();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    // Another list by key, late bound.
    EXPECT_TRUE(com::call(b, "LoadImage_FromUSImageList",
                          {vb::Variant(com::Ref<com::Object>(&holder(*form))), 1, std::string("outra")})
                    .to_bool());
    EXPECT_EQ(b.picture32().GetPixel(8, 8, alpha), 0xFF0000);  // blue
    // An index that names no picture: no icon, False, the picture kept.
    EXPECT_FALSE(b.LoadImage_FromUSImageList(&holder(*form), vb::Variant(9)));
    EXPECT_EQ(b.picture32().GetPixel(8, 8, alpha), 0xFF0000);
    // A key that names no list reaches the caller as an error.
    EXPECT_THROW(b.LoadImage_FromUSImageList(&holder(*form), vb::Variant(1), vb::Variant(std::string("nada"))), vb::Error);
}

// A holder without lists and one with two: the form (and its side file) byte for byte as kept.
TEST_F(HolderForm, ASavedFormKeepsItsBytes) {
    auto form = load(R"(PeliskForm 1
Begin Form FGuardado
    ClientWidth = 4500
    ClientHeight = 3000
    Begin USImageList Vazias
        Left = 150
        Top = 150
        Width = 580
        Height = 580
    End
    Begin USImageList Imagens
        Left = 900
        Top = 150
        Width = 580
        Height = 580
    End
End
)");
    auto lists = holder(*form).ImageLists();
    add_list(*lists, "ok", {{0, 255, 0, 255}});
    add_list(*lists, "erro", {{0, 0, 255, 255}, {255, 0, 0, 255}});
    expect_saved_as(*form, "pelisk2012/frame/testdata/USImageList_saved.form");
}

TEST_F(HolderForm, EveryStoredKeyRoundTrips) {
    auto form = load();
    auto lists = holder(*form).ImageLists();
    add_list(*lists, "ok", {{0, 255, 0, 255}});
    add_list(*lists, "erro", {{0, 0, 255, 255}});
    auto& other = static_cast<USImageList&>(form->controls().Add("Pelisk2012.USImageList", "Outras"));
    // The count is that of the lists: two, read back as two lists.
    com::testing::expect_round_trip<USImageList>(
        USImageList::properties(), holder(*form), other,
        [](USImageList& h, com::PropertyBag& bag) { h.UserControl_WriteProperties(bag); },
        [](USImageList& h, com::PropertyBag& bag) { h.UserControl_ReadProperties(bag); }, {{"Count", 2}});
    EXPECT_EQ(other.ImageLists()->Item(vb::Variant(2))->Key(), "erro");
}

}  // namespace
