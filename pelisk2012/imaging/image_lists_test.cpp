// The collection, the proxies and the image store: positions, keys, tags, moves, removals,
// enumeration, the strip's cells, drawing, icons and the property page's editing support.

#include <gtest/gtest.h>

#include <cstring>

#include "pelisk2012/imaging/image_lists.h"
#include "pelisk2012/imaging/image_lists_testing.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/user/clipboard.h"

namespace pelisk {
namespace {

using namespace image_list_testing;

// Runs the callable and returns a copy of the vb::Error it raises, so a test can check number,
// source and description afterwards. Other exception types pass through. If nothing is raised, a
// non-fatal failure is recorded and an error numbered 0 comes back, so the caller's own number
// checks fail as well.
template <class F>
vb::Error error_of(F&& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return vb::Error(0, "");
}

// One step of an enumeration.
bool next(EnumVariant& walk, vb::Variant& item) {
    // A step counts when the call succeeds and also reports one item fetched. At the end of the
    // walk this turns false, which ends the callers' while loops.
    std::uint32_t fetched = 0;
    return walk.Next(1, &item, &fetched) == kS_OK && fetched == 1;
}

// Reads the keys through the 1-based Item lookup rather than through an enumerator, so a
// comparison with the result checks the positions that Item answers for.
std::vector<std::string> keys_in_order(cImageLists& lists) {
    std::vector<std::string> keys;
    for (int i = 1; i <= lists.Count(); ++i) keys.push_back(lists.Item(i)->Key());
    return keys;
}

// --- The collection ------------------------------------------------------------------------------

TEST(ImageListsCollection, AddRefusesEmptyAndDuplicateKeysAndSizesBeyondCapacity) {
    auto lists = vb::make_ref<cImageLists>();
    auto icons = lists->Add(32, 32, "Icons", 0);
    // The limits in these tests agree with 1,024,000 divided by the cell's area, rounded down: 32
    // x 32 gives 1000, 16 x 16 gives 4000, 48 x 48 gives 444 and 100 x 100 gives 102.
    EXPECT_EQ(icons->MaxImages(), 1000);
    // The first two rows fail on the key, one being a duplicate apart from case and the other
    // empty. The last three use unused keys, so what fails there is the size: 103 images where 102
    // fit, then a zero width and a negative height.
    struct Case {
        int w, h;
        std::string key;
        int init;
        int number;
    } cases[] = {
        {32, 32, "icons", 1, 1963}, {32, 32, "", 1, 1963}, {100, 100, "big", 103, 1973},
        {0, 16, "zero", 1, 1973},   {16, -1, "neg", 1, 1973},
    };
    for (const auto& c : cases) {
        auto e = error_of([&] { lists->Add(c.w, c.h, c.key, c.init); });
        EXPECT_EQ(e.number(), c.number) << c.key;
        EXPECT_EQ(e.source(), "ImageLists.Add") << c.key;
    }
    // None of the refused calls left a list behind. The next line reuses the key "big" with 102
    // images, which shows that a refused Add does not reserve its key either.
    EXPECT_EQ(lists->Count(), 1);
    EXPECT_TRUE(lists->Add(100, 100, "big", 102));
    EXPECT_EQ(lists->MaxImages(16, 16), 4000);
    EXPECT_EQ(lists->MaxImages(48, 48), 444);
    // A zero dimension yields a capacity of 0 instead of an error, unlike Add, which raises 1973
    // for it.
    EXPECT_EQ(lists->MaxImages(0, 48), 0);
    lists->Clear();
}

TEST(ImageListsCollection, ItemResolvesPositionsAndKeys) {
    auto lists = vb::make_ref<cImageLists>();
    lists->Add(16, 16, "b");
    lists->Add(16, 16, "A");
    lists->Add(16, 16, "2");
    // A fractional position is cut, not rounded: 2.9 means 2, which is "A". Rounding would have
    // given the third list.
    EXPECT_EQ(lists->Item(2.9)->Key(), "A");
    EXPECT_EQ(lists->Item(vb::Variant(std::string("2")))->Index(), 3);  // a key, not a position
    EXPECT_EQ(lists->Item(vb::Variant(std::string("B")))->Index(), 1);
    // Lookups that find nothing return an empty reference and raise no error. Positions run from 1
    // to 3 here, so 0 and 4 miss. A boolean is not taken as a number, and 1e300, far outside the
    // integer range, must not overflow into some valid position.
    for (const vb::Variant& none : {vb::Variant(0), vb::Variant(4), vb::Variant(std::string()),
                                    vb::Variant(std::string("zz")), vb::Variant(true), vb::Variant(),
                                    vb::Variant(1e300)}) {
        EXPECT_FALSE(lists->Item(none)) << none.type_name();
    }
    EXPECT_EQ(lists->IsKeyAssigned("a"), 2);
    EXPECT_EQ(lists->IsKeyAssigned("x"), 0);
    lists->Clear();
}

TEST(ImageListsCollection, KeysChangeThroughAnyReferenceAndStayUnique) {
    auto lists = vb::make_ref<cImageLists>();
    auto icons = lists->Add(16, 16, "Icons");
    lists->Add(16, 16, "Other");
    // A second reference to the same list. The rename made through it has to show through the
    // first one. "ICONS" differs from the current key by case alone, so the uniqueness check must
    // not count the list as its own duplicate.
    auto again = lists->Item(1);
    again->Key("ICONS");
    EXPECT_EQ(icons->Key(), "ICONS");
    EXPECT_EQ(icons->Index(), 1);
    // A rename has to update the lookup in both directions: the new key leads to position 1 and
    // the old one leads nowhere.
    icons->Key("Zeta");
    EXPECT_EQ(lists->IsKeyAssigned("zeta"), 1);
    EXPECT_EQ(lists->IsKeyAssigned("icons"), 0);

    auto dup = error_of([&] { icons->Key("other"); });
    EXPECT_EQ(dup.number(), 1963);
    EXPECT_EQ(dup.source(), "ImageLists.Key");
    // A list must have a key, so clearing it raises 1962. Images differ: their keys may be
    // emptied. After both refused renames the keys stand as they were.
    auto empty = error_of([&] { icons->Key(""); });
    EXPECT_EQ(empty.number(), 1962);
    EXPECT_EQ(empty.description(), "Invalid Key");
    EXPECT_EQ(keys_in_order(*lists), (std::vector<std::string>{"Zeta", "Other"}));
    lists->Clear();
}

TEST(ImageListsCollection, MovingAndRemovingKeepPositionsAndKeys) {
    auto lists = vb::make_ref<cImageLists>();
    for (const char* k : {"a", "b", "c", "d"}) lists->Add(16, 16, k);
    auto d = lists->Item(4);
    // Moving the last list to the front pushes the others back by one, from a, b, c, d to d, a, b,
    // c. Valid targets end at the count, so 5 is refused with four lists.
    d->Index(1);
    EXPECT_EQ(keys_in_order(*lists), (std::vector<std::string>{"d", "a", "b", "c"}));
    auto e = error_of([&] { d->Index(5); });
    EXPECT_EQ(e.number(), 1962);
    EXPECT_EQ(e.description(), "Invalid Index");
    EXPECT_EQ(e.source(), "ImageLists.Index");

    // The reference follows its list, not a position. Removing "d" from position 1 brings "b" from
    // 3 to 2 and "c" from 4 to 3.
    auto b = lists->Item(std::string("b"));
    lists->Remove(1);
    EXPECT_EQ(b->Index(), 2);
    EXPECT_EQ(lists->IsKeyAssigned("c"), 3);
    EXPECT_EQ(d->Index(), 0);  // a removed list no longer answers for a position
    EXPECT_EQ(d->Key(), "");
    // Removing an unknown key from the collection raises an error, whereas the image store ignores
    // such a request.
    auto missing = error_of([&] { lists->Remove(std::string("zz")); });
    EXPECT_EQ(missing.number(), 1962);
    EXPECT_EQ(missing.source(), "ImageLists.Remove");
    // Positions close up after each removal, so taking 2 and then 1 twice removes "b", "a" and
    // "c".
    lists->Remove(2);
    lists->Remove(1);
    lists->Remove(1);
    EXPECT_EQ(lists->Count(), 0);
}

// The outer walk takes "a". Starting the inner walk sets the shared cursor back to the beginning,
// and it then runs through all three lists. That leaves the cursor at the end, so the outer walk
// stops after a single step. Code that nests loops over one collection will see the same.
TEST(ImageListsCollection, NestedEnumerationsShareOneCursor) {
    auto lists = vb::make_ref<cImageLists>();
    for (const char* k : {"a", "b", "c"}) lists->Add(16, 16, k);
    auto outer = lists->xcom_IEnum();
    vb::Variant item;
    std::vector<std::string> seen;
    int outer_steps = 0;
    while (next(*outer, item)) {
        ++outer_steps;
        auto inner = lists->xcom_IEnum();
        while (next(*inner, item)) {
            seen.push_back(vb::ref_cast<cImageList>(item.to_object())->Key());
        }
    }
    EXPECT_EQ(outer_steps, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(lists->Item(1)->xcom_IEnum());
    lists->Clear();
}

TEST(ImageListsCollection, CollectionsOfOneWindowShareItsGdiPlusSession) {
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "ImageListsSessionTest";
    win::RegisterClass(&wc);
    const win::HWND main = win::CreateWindowEx(0, "ImageListsSessionTest", "main", win::WS_OVERLAPPEDWINDOW, 0, 0,
                                               100, 100, {}, {}, {}, nullptr);
    const win::HWND child = win::CreateWindowEx(0, "ImageListsSessionTest", "", win::WS_CHILD, 0, 0, 10, 10, main,
                                                {}, {}, nullptr);
    auto first = vb::make_ref<cImageLists>();
    auto second = vb::make_ref<cImageLists>();
    win::HWND marker{};
    // Without a window no session is started: the token stays 0 and no marker window is handed
    // back.
    first->ManageGDIToken(win::HWND{}, marker);
    EXPECT_EQ(first->gdi_token(), 0);
    EXPECT_FALSE(marker);
    // The call receives the child window, but the marker is created under the top-level window
    // above it. That is how collections placed on different child windows can find the same
    // marker.
    first->ManageGDIToken(child, marker);
    EXPECT_GT(first->gdi_token(), 0);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker, win::FindWindowEx(main, win::HWND{}, "Static", "GDI+Safe Patch"));
    EXPECT_EQ(win::GetParent(marker), main);
    // The marker made for the first collection is found under the same main window, so the second
    // one gets -1 in place of a token of its own.
    second->ManageGDIToken(main, marker);
    EXPECT_EQ(second->gdi_token(), -1);
    // The lists hand the token to their strips.
    auto images = first->Add(4, 4, "l")->Images();
    add(*images, *solid(4, 4, {1, 2, 3, 255}));
    // The export and import round trip shows that an imported list takes its token from the
    // collection that receives it: the strip reports -1, the value of the second collection, not
    // the positive token of the first.
    std::vector<std::uint8_t> record;
    first->ExportImageList(1, record);
    std::string key;
    auto copy = second->ImportImageList(record, key);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Images()->ImageStrip()->gdiToken(), -1);
    // Destroying the main window also destroys its children, which include the marker.
    win::DestroyWindow(main);
    first->Clear();
    second->Clear();
}

// --- The image store -------------------------------------------------------------------------------

class Store : public ::testing::Test {
protected:
    // Cells are 4 x 2 so that width and height cannot be mixed up unnoticed, and the strip starts
    // with room for one image. The list and its store are held in separate members because one
    // test releases them one after the other.
    void SetUp() override {
        lists = vb::make_ref<cImageLists>();
        list = lists->Add(4, 2, "list", 1);
        images = list->Images();
    }
    void TearDown() override { lists->Clear(); }
    // Images whose blue byte is their number.
    void add_numbered(int count, bool keys = true) {
        // Numbering starts at 1 in each call, so a second keyed call while the earlier images
        // remain would collide on "k1". A count of 0 adds nothing.
        for (int i = 1; i <= count; ++i) {
            auto picture = solid(4, 2, {i, 0, 0, 255});
            add(*images, *picture, keys ? "k" + std::to_string(i) : "", "t" + std::to_string(i));
        }
    }
    // Reads the blue byte at (3, 1), the last pixel of each 4 x 2 cell, so a copy that is shifted
    // or too short shows up. The result tells which picture lies in each cell, independently of
    // keys and tags.
    std::vector<int> cell_marks() {
        std::vector<int> marks;
        for (int i = 1; i <= images->Count(); ++i) marks.push_back(strip_pixel(*images, i, 3, 1)[0]);
        return marks;
    }

    vb::Ref<cImageLists> lists;
    vb::Ref<cImageList> list;
    vb::Ref<cListImages> images;
};

TEST_F(Store, ItemResolvesPositionsAndKeysWithoutErrors) {
    add_numbered(3);
    // Image 2 gets the key "3" so that the two kinds of lookup disagree: the text "3" finds image
    // 2, while the number 3 would find the third image.
    images->Item(2)->Key("3");
    EXPECT_EQ(images->Item(2.9)->Tag(), "t2");
    EXPECT_EQ(images->Item(std::string("3"))->Index(), 2);
    EXPECT_EQ(images->Item(std::string("K3"))->Index(), 3);
    for (const vb::Variant& none : {vb::Variant(0), vb::Variant(-1), vb::Variant(4), vb::Variant(std::string()),
                                    vb::Variant(std::string("nope")), vb::Variant(vb::Date{})}) {
        EXPECT_FALSE(images->Item(none));
    }
    EXPECT_EQ(images->IsKeyAssigned("K1"), 1);
    EXPECT_EQ(images->IsKeyAssigned(""), 0);
    EXPECT_EQ(images->Item(1)->Width(), 4);
    EXPECT_EQ(images->Item(1)->Height(), 2);
}

TEST_F(Store, KeysAreUniqueWithoutRegardToCase) {
    auto open = add(*images, *solid(4, 2, {1, 0, 0, 255}), "Open");
    add(*images, *solid(4, 2, {2, 0, 0, 255}), "Close");
    auto dup = error_of([&] { add(*images, *solid(4, 2, {3, 0, 0, 255}), "OPEN"); });
    EXPECT_EQ(dup.number(), 1963);
    EXPECT_EQ(dup.source(), "Images.Add");
    EXPECT_EQ(images->Count(), 2);

    // Changing the case of an image's own key is allowed and stored as given. The clash with
    // "close" that follows must leave both keys untouched.
    open->Key("OPEN");
    EXPECT_EQ(images->Item(1)->Key(), "OPEN");
    auto clash = error_of([&] { open->Key("close"); });
    EXPECT_EQ(clash.number(), 1963);
    EXPECT_EQ(clash.source(), "Images.Key");
    EXPECT_EQ(open->Key(), "OPEN");
    EXPECT_EQ(images->Item(2)->Key(), "Close");
    // Images may go without a key. Emptying it releases the old name for lookups, and a new key
    // can be given later through the same proxy.
    open->Key("");
    EXPECT_EQ(images->IsKeyAssigned("open"), 0);
    open->Key("again");
    EXPECT_EQ(images->IsKeyAssigned("AGAIN"), 1);
}

TEST_F(Store, RemovingMovesLaterImagesDownWithTheirKeysTagsAndPixels) {
    add_numbered(5);
    std::vector<vb::Ref<cListImage>> held;
    for (int i = 1; i <= 5; ++i) held.push_back(images->Item(i));
    // Removing 2 of 5 shifts the later pixels down one cell but does not shrink the strip, which
    // keeps 5 cells for 4 images. The proxies follow: held[2] was image 3 and now reports Index 2
    // while still answering "k3" and "t3".
    images->Remove(2);
    EXPECT_EQ(images->Count(), 4);
    EXPECT_EQ(images->strip_cells(), 5);
    EXPECT_EQ(cell_marks(), (std::vector<int>{1, 3, 4, 5}));
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(held[static_cast<std::size_t>(i)]->Index(), i);
        EXPECT_EQ(held[static_cast<std::size_t>(i)]->Key(), "k" + std::to_string(i + 1));
        EXPECT_EQ(held[static_cast<std::size_t>(i)]->Tag(), "t" + std::to_string(i + 1));
    }
    // The removed image's proxy finds nothing and changes nothing.
    EXPECT_EQ(held[1]->Index(), 0);
    EXPECT_EQ(held[1]->Key(), "");
    // "k3" belongs to a living image, so this would raise a duplicate error on a valid proxy. On a
    // removed one it is ignored, and "k3" still leads to position 2.
    held[1]->Key("k3");
    held[1]->Tag("x");
    EXPECT_EQ(images->IsKeyAssigned("k3"), 2);
    EXPECT_EQ(images->IsKeyAssigned("k2"), 0);

    // Unknown keys and positions past the end are ignored without an error.
    images->Remove(std::string("nothing"));
    images->Remove(9);
    EXPECT_EQ(images->Count(), 4);
}

TEST_F(Store, RemovingTheOnlyImageClearsAndAddingStartsAgain) {
    add_numbered(1);
    // Removing the last remaining image drops the whole strip, so the cell count falls to 0
    // instead of keeping a spare cell as other removals do. The next add must be able to build the
    // strip anew.
    images->Remove(1);
    EXPECT_EQ(images->Count(), 0);
    EXPECT_EQ(images->strip_cells(), 0);
    add_numbered(2);
    EXPECT_EQ(cell_marks(), (std::vector<int>{1, 2}));
    images->Clear();
    EXPECT_EQ(images->Count(), 0);
    add_numbered(1);
    EXPECT_EQ(images->Count(), 1);
}

TEST_F(Store, MovingReordersPositionsAndPixels) {
    add_numbered(3);
    auto first = images->Item(1);
    // Moving image 1 to the end turns 1, 2, 3 into 2, 3, 1. Keys, tags and pixels must move
    // together, or Item and the strip would disagree about which picture is meant.
    first->Index(3);
    EXPECT_EQ(cell_marks(), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(images->Item(1)->Key(), "k2");
    EXPECT_EQ(first->Index(), 3);
    EXPECT_EQ(first->Tag(), "t1");
    images->Item(3)->Index(1);
    EXPECT_EQ(cell_marks(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(images->IsKeyAssigned("k3"), 3);
    auto e = error_of([&] { first->Index(4); });
    EXPECT_EQ(e.number(), 1962);
    EXPECT_EQ(e.source(), "Images.Index");
}

TEST_F(Store, AddingAtAnIndexInsertsAndUnknownIndexesAppend) {
    add_numbered(3);
    auto held3 = images->Item(3);
    // Inserting at 2 shifts images 2 and 3 one cell up, so the marks read 1, 9, 2, 3 and the proxy
    // of the third image reports 4.
    auto inserted = add(*images, *solid(4, 2, {9, 0, 0, 255}), "new", "", 2);
    EXPECT_EQ(inserted->Index(), 2);
    EXPECT_EQ(held3->Index(), 4);
    EXPECT_EQ(cell_marks(), (std::vector<int>{1, 9, 2, 3}));
    EXPECT_EQ(images->IsKeyAssigned("k2"), 3);
    // An index beyond the end appends, here as the fifth image. Moving an image to such an index
    // raises an error instead.
    auto appended = add(*images, *solid(4, 2, {8, 0, 0, 255}), "", "", 99);
    EXPECT_EQ(appended->Index(), 5);
}

TEST_F(Store, EnumerationHandsOutTheImagesInOrderEachTime) {
    add_numbered(3);
    // The second round proves that a new enumerator starts at the first image again after an
    // earlier walk has reached the end.
    for (int round = 0; round < 2; ++round) {
        auto walk = images->xcom_IEnum();
        vb::Variant item;
        std::vector<int> order;
        while (next(*walk, item)) order.push_back(vb::ref_cast<cListImage>(item.to_object())->Index());
        EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    }
    EXPECT_FALSE(images->Item(1)->xcom_IEnum());
}

TEST(StoreCapacity, AListHoldsAtMostItsCapacityAndTheStripGrowsByCells) {
    auto lists = vb::make_ref<cImageLists>();
    // The initial size of 5 is allocated with the first image. Images 2 to 5 fill the spare cells,
    // and the sixth makes the strip grow by exactly one cell.
    auto small = lists->Add(16, 16, "small", 5)->Images();
    auto picture = solid(16, 16, {1, 2, 3, 255});
    add(*small, *picture, "first");
    EXPECT_EQ(small->strip_cells(), 5);
    for (int i = 0; i < 4; ++i) add(*small, *picture);
    EXPECT_EQ(small->strip_cells(), 5);
    add(*small, *picture);
    EXPECT_EQ(small->strip_cells(), 6);

    auto big = lists->Add(160, 160, "big", 1)->Images();  // 40 images
    auto large = solid(160, 160, {0, 0, 0, 255});
    for (int i = 0; i < 40; ++i) add(*big, *large);
    EXPECT_EQ(big->MaxImages(), 40);
    // A full list refuses another image with 1973 whether or not a key is given, and the count
    // stays at 40.
    for (const char* key : {"", "dup"}) {
        auto e = error_of([&] { add(*big, *large, key); });
        EXPECT_EQ(e.number(), 1973);
        EXPECT_EQ(e.source(), "Images.Add");
    }
    EXPECT_EQ(big->Count(), 40);
    lists->Clear();
}

TEST(StoreFitting, ScaledPicturesKeepTheirProportionsAndStretchedOnesFillTheCell) {
    auto lists = vb::make_ref<cImageLists>();
    auto images = lists->Add(32, 32, "l")->Images();
    auto wide = solid(64, 32, {10, 20, 30, 255});
    std::int32_t mode = 1;
    vb::Ref<cListImage> result;
    // The fifth argument chooses between scaling and stretching. Scaling a 64 x 32 picture into a
    // 32 x 32 cell halves both sides, giving 32 x 16, so (32 - 16) / 2 = 8 lines stay transparent
    // above and below. Stretching fills the cell from corner to corner.
    images->AddImageDIB(wide.get(), 0, "", "", true, mode, result);
    images->AddImageDIB(wide.get(), 0, "", "", false, mode, result);
    // Scaled: 32 x 16, eight lines from the top.
    EXPECT_EQ(strip_pixel(*images, 1, 16, 7)[3], 0);
    EXPECT_EQ(strip_pixel(*images, 1, 16, 8), (BGRA{10, 20, 30, 255}));
    EXPECT_EQ(strip_pixel(*images, 1, 16, 23), (BGRA{10, 20, 30, 255}));
    EXPECT_EQ(strip_pixel(*images, 1, 16, 24)[3], 0);
    EXPECT_EQ(strip_pixel(*images, 2, 0, 0), (BGRA{10, 20, 30, 255}));
    EXPECT_EQ(strip_pixel(*images, 2, 31, 31), (BGRA{10, 20, 30, 255}));
    lists->Clear();
}

// --- Drawing and icons --------------------------------------------------------------------------------

TEST_F(Store, RenderDrawsOneImageAtItsSizeOrMirrored) {
    // Image 2 has a left half of one colour and a right half of another.
    add_numbered(3);
    // Two differently coloured halves make a mirrored result visible. The picture is inserted
    // between numbered images so that pixels leaking in from a neighbouring cell would be noticed.
    auto halves = solid(4, 2, {200, 0, 0, 255});
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x) put(*halves, x, y, {0, 200, 0, 255});
    add(*images, *halves, "", "", 2);
    Surface canvas(10, 4, 32);
    EXPECT_TRUE(images->Render(2, canvas.dc, 1, 1));
    EXPECT_EQ(canvas.get(1, 1), (std::array<int, 3>{200, 0, 0}));
    EXPECT_EQ(canvas.get(4, 2), (std::array<int, 3>{0, 200, 0}));
    EXPECT_EQ(canvas.get(5, 1), (std::array<int, 3>{0, 0, 0}));  // nothing of image 3
    // A negative width mirrors the image within the same area: it covers x 5 to 8, with the right
    // half's colour at 5 and the left half's at 8.
    EXPECT_TRUE(images->Render(2, canvas.dc, 5, 1, 0, 0, 0, 0, -4));
    EXPECT_EQ(canvas.get(5, 1), (std::array<int, 3>{0, 200, 0}));
    EXPECT_EQ(canvas.get(8, 1), (std::array<int, 3>{200, 0, 0}));

    auto e = error_of([&] { images->Render(std::string("unknown"), canvas.dc); });
    EXPECT_EQ(e.number(), 1962);
    EXPECT_EQ(e.source(), "Images.Render");
    // With the store empty, the same unknown key returns false and raises nothing, so callers may
    // draw from an empty list without handling an error.
    images->Clear();
    EXPECT_FALSE(images->Render(std::string("unknown"), canvas.dc));
}

TEST_F(Store, RenderRangeDrawsARunOfImagesInBoxes) {
    add_numbered(5);
    Surface canvas(40, 4, 32);
    // An end that names no image means the last one, so the run goes from 2 to 5.
    images->RenderRange(2, std::string("unknown"), canvas.dc, 0, 0, 8, 4);
    // 4 x 2 images centred in 8 x 4 boxes: images 2 … 5 at x 2, 10, 18, 26, y 1.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(canvas.get(2 + 8 * i, 1)[0], i + 2);
        EXPECT_EQ(canvas.get(1 + 8 * i, 1)[0], 0);
    }
    Surface untouched(40, 4, 32);
    // A start behind the end or past the last image draws nothing and raises no error.
    images->RenderRange(4, 2, untouched.dc, 0, 0, 8, 4);
    images->RenderRange(9, 2, untouched.dc, 0, 0, 8, 4);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(untouched.get(x, 1)[0], 0);
}

// Pictures with a given number of distinct opaque colours.
vb::Ref<c32bppDIB> colourful(int w, int h, int colours, bool some_transparent = false, bool half = false) {
    // Each pixel takes its running number modulo the colour count. Green holds that value shifted
    // right by eight bits, so colours from 256 upwards stay distinct from the first ones. The
    // picture needs at least as many pixels as colours; 20 x 20 gives 400, enough for 300.
    auto image = solid(w, h, {0, 0, 0, 255});
    int i = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, ++i) put(*image, x, y, {i % colours, (i % colours) >> 8, 7, 255});
    if (some_transparent) put(*image, 0, 0, {0, 0, 0, 0});
    if (half) put(*image, 1, 0, {50, 50, 50, 128});
    return image;
}

TEST(StoreIcons, ExtractIconChoosesTheSmallestDepth) {
    auto lists = vb::make_ref<cImageLists>();
    auto images = lists->Add(20, 20, "l")->Images();
    // The depth follows from the colours and the alpha: two fit in 1 bit, ten in 4, two hundred in
    // 8, and three hundred exceed a palette of 256 and need 24. One half-transparent pixel forces
    // 32 even with few colours, because a mask can only show or hide. A fully transparent picture
    // needs just 1.
    struct Case {
        vb::Ref<c32bppDIB> picture;
        int depth;
    } cases[] = {
        {colourful(20, 20, 2), 1},
        {colourful(20, 20, 10), 4},
        {colourful(20, 20, 200, true), 8},
        {colourful(20, 20, 300), 24},
        {colourful(20, 20, 3, false, true), 32},
        {solid(20, 20, {0, 0, 0, 0}), 1},
    };
    for (auto& c : cases) add(*images, *c.picture);
    for (int i = 1; i <= images->Count(); ++i) {
        // The odd starting value shows that the call really writes the depth.
        std::int32_t depth = -5;
        win::HICON icon = images->ExtractIcon(i, &depth);
        EXPECT_TRUE(icon) << i;
        EXPECT_EQ(depth, cases[i - 1].depth) << i;
        // The icon shows the image's own pixels.
        Surface canvas(20, 20, 32);
        win::DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, win::HBRUSH{}, 3);
        // The pixel at (5, 7) lies away from the two corner pixels that colourful may overwrite.
        // For the fully transparent picture the expected colour is black, which is what the
        // untouched canvas shows.
        const BGRA want = get(*cases[i - 1].picture, 5, 7);
        EXPECT_EQ(canvas.get(5, 7), (std::array<int, 3>{want[0], want[1], want[2]})) << i;
        win::DestroyIcon(icon);
    }
    // ExtractIcon answers an unknown key with an empty handle, whereas ExtractIconEx raises 1962.
    EXPECT_FALSE(images->ExtractIcon(std::string("unknown")));
    lists->Clear();
}

TEST(StoreIcons, ExtractIconExTurnsAndSizesTheIcon) {
    auto lists = vb::make_ref<cImageLists>();
    auto wide = lists->Add(32, 16, "wide")->Images();
    add(*wide, *colourful(32, 16, 5));
    std::int32_t w = 0, h = 0, depth = 0;
    // A quarter turn swaps the sides, so 32 x 16 becomes 16 x 32. The reported size is that of the
    // turned icon, not of the cell.
    win::HICON icon = wide->ExtractIconEx(1, false, false, 100, ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0, 90,
                                          &w, &h, &depth);
    EXPECT_TRUE(icon);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 32);
    win::DestroyIcon(icon);

    auto square = lists->Add(32, 32, "square")->Images();
    add(*square, *colourful(32, 32, 5));
    // A turn by 45 degrees needs the diagonal of the square, 32 x 1.414 = 45.25, given as 45. Full
    // and half turns, negative ones included, keep 32 and must not grow through rounding.
    for (auto [angle, size] : {std::pair{45.0f, 45}, std::pair{360.0f, 32}, std::pair{-180.0f, 32}}) {
        icon = square->ExtractIconEx(1, false, false, 100, ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0, angle, &w,
                                     &h, &depth);
        EXPECT_TRUE(icon);
        EXPECT_EQ(w, size) << angle;
        EXPECT_EQ(h, size) << angle;
        win::DestroyIcon(icon);
    }
    auto e = error_of([&] { square->ExtractIconEx(std::string("none")); });
    EXPECT_EQ(e.number(), 1962);
    EXPECT_EQ(e.source(), "Images.ExtractIconEx");
    lists->Clear();
}

TEST(StoreIcons, ExtractIconExMirrorsTheRequestedImageOnly) {
    auto lists = vb::make_ref<cImageLists>();
    auto images = lists->Add(4, 2, "l", 6)->Images();
    // Each image has a green corner at its top left, and its colour values are ten times its
    // number. After mirroring, the corner must lie at (3, 0) with the value 20. A value of 10 or
    // 30 would mean that a neighbour was taken, as happens if the whole strip is mirrored.
    for (int i = 1; i <= 4; ++i) {
        auto picture = solid(4, 2, {i * 10, 0, 0, 255});
        put(*picture, 0, 0, {0, i * 10, 0, 255});
        add(*images, *picture);
    }
    win::HICON icon = images->ExtractIconEx(2, true);
    ASSERT_TRUE(icon);
    Surface canvas(4, 2, 32);
    win::DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, win::HBRUSH{}, 3);
    EXPECT_EQ(canvas.get(3, 0), (std::array<int, 3>{0, 20, 0}));
    EXPECT_EQ(canvas.get(0, 0), (std::array<int, 3>{20, 0, 0}));
    win::DestroyIcon(icon);
    lists->Clear();
}

TEST(ImageListsLateBound, ControlsReachListsAndImagesByName) {
    auto lists = vb::make_ref<cImageLists>();
    auto images = lists->Add(4, 4, "tools")->Images();
    add(*images, *solid(4, 4, {1, 2, 3, 255}), "open");
    add(*images, *solid(4, 4, {4, 5, 6, 255}), "save", "the tag");

    vb::Variant list = com::call(*lists, "Item", {vb::Variant(std::string("TOOLS"))});
    vb::Variant store = com::call(com::object_of(list), "Images");
    EXPECT_EQ(com::call(com::object_of(store), "Count").to_int32(), 2);
    vb::Variant image = com::call(com::object_of(store), "Item", {vb::Variant(std::string("save"))});
    EXPECT_EQ(com::call(com::object_of(image), "Index").to_int32(), 2);
    EXPECT_EQ(com::call(com::object_of(image), "Tag").to_string(), "the tag");
    // Assigning Index by name moves the image just as the typed call does, so "save" comes first.
    // The drawing further down relies on this new order.
    com::let_property(com::object_of(image), "Index", 1);
    EXPECT_EQ(images->Item(1)->Key(), "save");

    // The arguments live in a named variable because the call writes the depth back into the
    // second one. It changes from 0 to 1, since the picture has a single opaque colour.
    com::Args args{vb::Variant(std::string("open")), vb::Variant(0)};
    const std::int32_t icon = com::invoke(com::object_of(store), "ExtractIcon", com::call_or_get, args).to_int32();
    EXPECT_NE(icon, 0);
    EXPECT_EQ(args[1].to_int32(), 1);
    win::DestroyIcon(win::HICON(static_cast<std::uint32_t>(icon)));

    Surface canvas(4, 4, 32);
    EXPECT_TRUE(com::call(com::object_of(store), "Render",
                          {vb::Variant(1), vb::Variant(static_cast<std::int32_t>(canvas.dc.id))})
                    .to_bool());
    EXPECT_EQ(canvas.get(0, 0), (std::array<int, 3>{4, 5, 6}));
    EXPECT_TRUE(com::call(*lists, "Item", {vb::Variant(7)}).is_nothing());
    lists->Clear();
}

TEST(ImageListsLateBound, EveryAddMemberAndTheEnumeratorsAnswerByDispatchId) {
    auto lists = vb::make_ref<cImageLists>();
    auto images = lists->Add(4, 4, "tools")->Images();
    com::Object& store = *images;
    // The arguments are taken by value so that temporary lists can be passed, while invoke gets a
    // variable it may write to. Values written back are therefore lost here.
    auto by_id = [&](com::DispId id, com::Args args) { return com::invoke(store, id, com::call_or_get, args); };

    const std::uint32_t px[16] = {0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030,
                                  0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030};
    auto picture = com::Picture::from_pixels(4, 4, px);
    // The missing argument is the index, so the picture is appended. The key follows it.
    EXPECT_FALSE(by_id(0x6003002A, {vb::Variant(picture), vb::Variant::missing(), vb::Variant("pic")}).is_nothing());
    EXPECT_TRUE(by_id(0x6003002A, {vb::Variant::nothing()}).is_nothing());  // no picture, nothing added

    // The hand cursor of the library's resources; nothing without a host object.
    EXPECT_TRUE(by_id(0x60030029, {vb::Variant(101), vb::Variant(2), vb::Variant::nothing()}).is_nothing());
    EXPECT_FALSE(by_id(0x60030029, {vb::Variant(101), vb::Variant(2), vb::Variant(images), vb::Variant(1),
                                    vb::Variant("hand")})
                     .is_nothing());

    // The clipboard is emptied first, so content left there by something else cannot be pasted and
    // the first attempt has to find nothing.
    ASSERT_TRUE(win::OpenClipboard(win::HWND{}));
    win::EmptyClipboard();
    win::CloseClipboard();
    EXPECT_TRUE(by_id(0x60030027, {}).is_nothing());  // an empty clipboard adds nothing
    ASSERT_TRUE(win::OpenClipboard(win::HWND{}));
    win::EmptyClipboard();
    {
        // A 1 x 1 24-bpp packed DIB.
        win::BITMAPINFOHEADER head;
        head.biWidth = 1;
        head.biHeight = 1;
        head.biBitCount = 24;
        // Three colour bytes in blue, green, red order and one byte of padding, because each row
        // of a DIB fills a multiple of four bytes.
        const std::uint8_t pixel[4] = {0x30, 0x20, 0x10, 0};
        win::HGLOBAL block = win::GlobalAlloc(win::GHND, sizeof(head) + sizeof(pixel));
        auto* bytes = static_cast<std::uint8_t*>(win::GlobalLock(block));
        std::memcpy(bytes, &head, sizeof(head));
        std::memcpy(bytes + sizeof(head), pixel, sizeof(pixel));
        win::GlobalUnlock(block);
        // Once this succeeds the system owns the memory block, so the test does not free it. The
        // block had to be unlocked before being handed over.
        ASSERT_TRUE(win::SetClipboardData(win::CF_DIB, win::HANDLE{block.id}));
    }
    win::CloseClipboard();
    EXPECT_FALSE(by_id(0x60030027, {vb::Variant::missing(), vb::Variant("pasted")}).is_nothing());

    EXPECT_EQ(images->Count(), 3);
    EXPECT_EQ(images->IsKeyAssigned("hand"), 1);  // Index 1 put it in front
    EXPECT_EQ(images->IsKeyAssigned("pic"), 2);
    EXPECT_EQ(images->IsKeyAssigned("pasted"), 3);

    // For Each through the hidden enumerator member of both collections; the proxies have none.
    auto walk = [](const vb::Variant& e) {
        // An object that is no enumerator gives a null pointer here, and the loop then leaves the
        // key list empty, so the comparison fails without a crash.
        auto* en = dynamic_cast<EnumVariant*>(e.to_object().get());
        std::vector<std::string> keys;
        vb::Variant item;
        while (en && en->Next(1, &item, nullptr) == kS_OK) keys.push_back(com::call(com::object_of(item), "Key").to_string());
        return keys;
    };
    // The identifier -4 is the standard one for an enumerator in COM dispatch, the one For Each
    // asks for.
    com::Args none;
    EXPECT_EQ(walk(com::invoke(store, -4, com::call_or_get, none)), (std::vector<std::string>{"hand", "pic", "pasted"}));
    lists->Add(4, 4, "more");
    EXPECT_EQ(walk(com::invoke(*lists, -4, com::call_or_get, none)), (std::vector<std::string>{"tools", "more"}));
    EXPECT_TRUE(com::invoke(*lists->Item(1), -4, com::call_or_get, none).is_nothing());
    EXPECT_TRUE(com::invoke(*images->Item(1), -4, com::call_or_get, none).is_nothing());
    lists->Clear();
}

// --- Editing support -----------------------------------------------------------------------------------

TEST_F(Store, ARestoredBackupBringsBackImagesKeysTagsAndPixels) {
    add_numbered(3);
    // The argument selects the action: 1 takes a copy, 2 puts it back and drops it, 0 drops it
    // without restoring. If the second call with 1 replaced the copy, the restore would bring back
    // two images instead of three.
    images->BackupImages(1);
    EXPECT_TRUE(images->HasBackup());
    images->Remove(1);
    images->Item(1)->Tag("changed");
    images->BackupImages(1);  // keeps the first copy
    images->Item(1)->Key("other");
    images->BackupImages(2);
    EXPECT_FALSE(images->HasBackup());
    EXPECT_EQ(images->Count(), 3);
    EXPECT_EQ(cell_marks(), (std::vector<int>{1, 2, 3}));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(images->Item(i)->Key(), "k" + std::to_string(i));
        EXPECT_EQ(images->Item(i)->Tag(), "t" + std::to_string(i));
        EXPECT_EQ(images->IsKeyAssigned("k" + std::to_string(i)), i);
    }
    EXPECT_EQ(images->IsKeyAssigned("other"), 0);

    // Fewer images restored than held: exactly the restored count remains.
    images->BackupImages(1);
    add_numbered(0);
    // The store holds four images when the copy of three is restored, so the surplus fourth must
    // disappear.
    add(*images, *solid(4, 2, {7, 0, 0, 255}), "extra");
    images->BackupImages(2);
    EXPECT_EQ(images->Count(), 3);
    EXPECT_FALSE(images->Item(4));

    images->BackupImages(1);
    // The copy is discarded, so the later request to restore finds none and the removal stands
    // with two images.
    images->BackupImages(0);
    EXPECT_FALSE(images->HasBackup());
    images->Remove(1);
    images->BackupImages(2);
    EXPECT_EQ(images->Count(), 2);
}

TEST_F(Store, ReservingAndRemovingCellsLeavesTheImagesCounted) {
    add_numbered(2, false);
    // With no picture, a positive mode inserts that many blank cells at the index. Three cells at
    // 1 push the two images from cells 1 and 2 to 4 and 5, making five cells, while the image
    // count stays 2. The store's positions and the strip's cells no longer match until the gap is
    // filled or removed.
    std::int32_t mode = 3;
    vb::Ref<cListImage> result;
    images->AddImageDIB(nullptr, 1, "", "", false, mode, result);
    EXPECT_FALSE(result);
    EXPECT_EQ(images->Count(), 2);
    EXPECT_EQ(images->strip_cells(), 5);
    EXPECT_EQ(strip_pixel(*images, 1, 0, 0)[3], 0);
    EXPECT_EQ(strip_pixel(*images, 4, 0, 0)[0], 1);
    EXPECT_EQ(strip_pixel(*images, 5, 0, 0)[0], 2);
    // A negative mode takes cells away: one cell at 2 is removed, so the marks move from cells 4
    // and 5 to 3 and 4.
    mode = -1;
    images->AddImageDIB(nullptr, 2, "", "", false, mode, result);
    EXPECT_EQ(images->Count(), 2);
    EXPECT_EQ(strip_pixel(*images, 3, 0, 0)[0], 1);
    EXPECT_EQ(strip_pixel(*images, 4, 0, 0)[0], 2);
}

TEST_F(Store, ProxiesOutliveTheirListSafely) {
    add_numbered(2);
    auto image = images->Item(1);
    // Clearing the collection and releasing the list leaves the fixture's own reference holding
    // the store. Once that goes too, the proxy answers with an empty key and index 0 and ignores
    // changes, so a proxy does not keep its store alive.
    lists->Clear();
    list = nullptr;
    EXPECT_EQ(image->Key(), "k1");  // the store still holds it
    images = nullptr;
    EXPECT_EQ(image->Key(), "");
    EXPECT_EQ(image->Index(), 0);
    image->Tag("ignored");
}

}  // namespace
}  // namespace pelisk

namespace pelisk {
namespace {

using namespace image_list_testing;

std::vector<std::uint8_t> png_of(c32bppDIB& picture) {
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(SaveToStream_PNG(picture, png));
    return png;
}

// An icon file of PNG entries, one per picture.
std::vector<std::uint8_t> icon_file(const std::vector<vb::Ref<c32bppDIB>>& pictures) {
    // The pictures are encoded first because the directory, which comes before the data, has to
    // state each size and offset.
    std::vector<std::vector<std::uint8_t>> pngs;
    for (const auto& p : pictures) pngs.push_back(png_of(*p));
    std::vector<std::uint8_t> file{0, 0, 1, 0, static_cast<std::uint8_t>(pictures.size()), 0};
    // The data starts after a header of 6 bytes and one directory entry of 16 bytes per picture,
    // so at byte 54 for three pictures. Each entry then advances the offset by its own size.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto size = static_cast<std::uint32_t>(pngs[i].size());
        // Width and height take one byte each, and size and offset are written low byte first with
        // the top byte fixed at 0, so the file must stay below 16 MB.
        const std::uint8_t entry[16] = {static_cast<std::uint8_t>(pictures[i]->Width()),
                                        static_cast<std::uint8_t>(pictures[i]->Height()), 0, 0, 1, 0, 32, 0,
                                        static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                        static_cast<std::uint8_t>(size >> 16), 0,
                                        static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8),
                                        static_cast<std::uint8_t>(offset >> 16), 0};
        file.insert(file.end(), entry, entry + 16);
        offset += size;
    }
    // The data must follow in the order of the directory, since the offsets were added up in that
    // order.
    for (const auto& png : pngs) file.insert(file.end(), png.begin(), png.end());
    return file;
}

TEST(StoreAdding, PicturesFromBytesAreFittedIntoTheirCells) {
    auto lists = vb::make_ref<cImageLists>();
    auto images = lists->Add(32, 32, "l")->Images();
    auto small = solid(16, 16, {10, 20, 30, 255});
    auto bytes = png_of(*small);
    auto added = images->AddImage_fromStream(bytes, vb::Variant::missing(), "small", "its tag");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Key(), "small");
    EXPECT_EQ(added->Tag(), "its tag");
    EXPECT_EQ(strip_pixel(*images, 1, 0, 0), (BGRA{10, 20, 30, 255}));  // enlarged to the cell
    EXPECT_EQ(strip_pixel(*images, 1, 31, 31), (BGRA{10, 20, 30, 255}));

    // The entry of the list's size is taken from an icon file of several.
    auto icon = icon_file({solid(16, 16, {1, 1, 1, 255}), solid(32, 32, {2, 2, 2, 255}), solid(48, 48, {3, 3, 3, 255})});
    // The icon goes in at position 1, which moves "small" to 2. The mark 2 in the pixels shows
    // that the 32 x 32 entry was picked and neither of the others was scaled.
    ASSERT_TRUE(images->AddImage_fromStream(icon, 1));
    EXPECT_EQ(strip_pixel(*images, 1, 5, 5), (BGRA{2, 2, 2, 255}));
    EXPECT_EQ(images->Item(2)->Key(), "small");
    std::vector<std::int32_t> sizes;
    EXPECT_EQ(lists->ImageSizesFromStream(icon, sizes), 3);
    // Four numbers describe each entry, so three entries give 12. Index 4 is the first number of
    // the second entry and index 9 the second number of the third.
    ASSERT_EQ(sizes.size(), 12u);
    EXPECT_EQ(sizes[4], 32);
    EXPECT_EQ(sizes[9], 48);

    // What does not load adds nothing.
    std::vector<std::uint8_t> noise(100, 0x42);
    EXPECT_FALSE(images->AddImage_fromStream(noise));
    EXPECT_FALSE(images->AddImage_fromFile("/nonexistent/picture.png"));
    EXPECT_FALSE(images->AddImage_fromResource(1, std::string("PNG"), nullptr));
    EXPECT_EQ(images->Count(), 2);
    lists->Clear();
}

TEST(StoreAdding, AddingToADelayLoadedListKeepsItsEarlierImages) {
    auto source = vb::make_ref<cImageLists>();
    auto images = source->Add(4, 4, "l")->Images();
    for (int i = 1; i <= 3; ++i) add(*images, *solid(4, 4, {i, 0, 0, 255}), "k" + std::to_string(i));
    // The flag is set before the export so that the record carries it and the imported list starts
    // without a loaded strip.
    images->DelayLoaded(true);
    std::vector<std::uint8_t> record;
    source->ExportImageList(1, record);
    auto target = vb::make_ref<cImageLists>();
    std::string key;
    auto copy = target->ImportImageList(record, key)->Images();
    // The test makes sense only while the strip has no handle yet. Adding must then load the three
    // stored images first, or the new one would be placed in an empty strip and their pixels would
    // be lost.
    ASSERT_FALSE(copy->ImageStrip()->handle());
    add(*copy, *solid(4, 4, {9, 0, 0, 255}), "new", "", 2);
    EXPECT_EQ(copy->Count(), 4);
    for (auto [cell, mark] : {std::pair{1, 1}, std::pair{2, 9}, std::pair{3, 2}, std::pair{4, 3}}) {
        EXPECT_EQ(strip_pixel(*copy, cell, 1, 1)[0], mark) << cell;
    }
    EXPECT_EQ(copy->IsKeyAssigned("k3"), 4);
    source->Clear();
    target->Clear();
}

}  // namespace
}  // namespace pelisk
