/*
 * Exercises ListItemStore, compare_items and item_text through small stores filled by store_of.
 * Each appended record gets its starting position as ItemData, so a later check can tell which
 * original record sits in a slot. The selection flags are checked apart from the records, because
 * removing shifts both together while sorting moves the records alone. Past the last item there is
 * one more slot, the spare, which can be read and written but is not counted.
 */
#include "pelisk2012/lists/list_items.h"

#include <gtest/gtest.h>

namespace {

using pelisk::compare_items;
using pelisk::ListBoxItem;
using pelisk::ListItemStore;
using vb::Variant;

ListItemStore store_of(std::initializer_list<Variant> values) {
    ListItemStore s;
    std::int32_t data = 0;
    for (const Variant& v : values) {
        ListBoxItem item;
        item.Item = v;
        item.ItemData = data++;
        s.append(item);
    }
    return s;
}

std::vector<std::string> texts(const ListItemStore& s) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < s.count(); ++i) out.push_back(pelisk::item_text(s.record(i).Item));
    return out;
}

TEST(ListItemStore, SpareFollowsTheItemsAndAppendKeepsItsFlag) {
    ListItemStore s;
    EXPECT_EQ(s.count(), 0);
    EXPECT_TRUE(s.holds(0));  // the spare
    EXPECT_FALSE(s.holds(1));
    // Writes to the slot before any item exists, so that the empty ItemTag after append proves the
    // whole record was replaced.
    s.record(0).ItemTag = "escrito no reserva";
    s.set_selected(0, true);
    ListBoxItem a;
    a.Item = Variant("a");
    s.append(a);
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(s.record(0).ItemTag, "");  // overwritten whole
    EXPECT_TRUE(s.selected(0));          // the spare's flag stays with the record written there
    EXPECT_FALSE(s.selected(1));
    EXPECT_TRUE(s.record(1).Item.is_empty());
    EXPECT_EQ(s.selected_count(), 1);
    s.set_selected(1, true);  // the spare's flag is not an item's
    EXPECT_EQ(s.selected_count(), 1);
    // With the flag of slot 1 cleared, slot 0 can read as unselected after the removal only if the
    // flag of "a" went with it.
    s.set_selected(1, false);
    s.remove(0);
    EXPECT_EQ(s.count(), 0);
    EXPECT_FALSE(s.selected(0));
}

TEST(ListItemStore, RemoveMovesRecordsWithTheirFlags) {
    ListItemStore s = store_of({Variant("a"), Variant("b"), Variant("c")});
    // The flag goes on "c" in slot 2; removing slot 0 must bring the flag and ItemData 2 down to
    // slot 1 together.
    s.set_selected(2, true);
    s.remove(0);
    EXPECT_EQ(texts(s), (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(s.selected(1));
    EXPECT_EQ(s.record(1).ItemData, 2);
    s.clear();
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.selected_count(), 0);
}

TEST(ListItemStore, VariantComparison) {
    // Empty takes the side of its partner: it equals 0 beside a number, so it lies above -3, and
    // equals "" beside a text.
    struct Case {
        Variant a, b;
        int result;
    } cases[] = {
        {Variant(9), Variant(10), -1},
        {Variant(10.5), Variant(10), 1},
        {Variant("10"), Variant("9"), -1},  // texts by character codes
        {Variant("C"), Variant("a"), -1},   // capitals first
        {Variant(100), Variant("1"), -1},   // a number below a text
        {Variant("x"), Variant(true), 1},
        {Variant(), Variant(0), 0},
        {Variant(), Variant(-3), 1},
        {Variant(), Variant(""), 0},
        {Variant(), Variant("a"), -1},
        {Variant("á"), Variant("b"), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare_items(c.a, c.b), c.result) << c.a.to_string() << " / " << c.b.to_string();
        // The swapped pair must give the negated result, so both argument orders are covered by
        // one row.
        EXPECT_EQ(compare_items(c.b, c.a), -c.result);
    }
}

TEST(ListItemStore, SortMovesWholeRecordsAndLeavesTheFlags) {
    ListItemStore s = store_of({Variant("b"), Variant("C"), Variant("a")});
    s.set_selected(0, true);
    s.sort(false);
    EXPECT_EQ(texts(s), (std::vector<std::string>{"C", "a", "b"}));
    // "C" was appended second and carries ItemData 1; "b" was first and carries 0, now in the last
    // slot.
    EXPECT_EQ(s.record(0).ItemData, 1);
    EXPECT_EQ(s.record(2).ItemData, 0);
    EXPECT_TRUE(s.selected(0));  // the flags did not move
    s.sort(true);
    EXPECT_EQ(texts(s), (std::vector<std::string>{"b", "a", "C"}));

    ListItemStore numbers = store_of({Variant(10), Variant(9), Variant(100)});
    numbers.sort(false);
    EXPECT_EQ(texts(numbers), (std::vector<std::string>{"9", "10", "100"}));
    ListItemStore as_text = store_of({Variant("10"), Variant("9"), Variant("100")});
    as_text.sort(false);
    EXPECT_EQ(texts(as_text), (std::vector<std::string>{"10", "100", "9"}));
    // Empty sorts as 0, between -1 and 3, and the text comes after the numbers; its own text is
    // "".
    ListItemStore mixed = store_of({Variant("x"), Variant(3), Variant(), Variant(-1)});
    mixed.sort(false);
    EXPECT_EQ(texts(mixed), (std::vector<std::string>{"-1", "", "3", "x"}));
}

TEST(ListItemStore, FindFirst) {
    ListItemStore s = store_of({Variant("Banana"), Variant("apple"), Variant("Pineapple"), Variant("")});
    // An empty search text finds nothing, even though item 3 is itself empty. A start of 4 equals
    // the count, so no item is left to search.
    struct Case {
        const char* find;
        std::int32_t start;
        bool whole;
        std::int32_t found;
    } cases[] = {
        {"APPLE", 0, false, 1},  {"APPLE", 2, false, 2}, {"APPLE", 0, true, -1}, {"apple", 0, true, 1},
        {"", 0, false, -1},      {"", 0, true, -1},      {"nana", 4, false, -1}, {"nana", 40, false, -1},
        {"ANA", -5, false, 0},  // a negative start searches from the first item
        {"ÇÃO", 0, false, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(s.find_first(c.find, c.start, c.whole), c.found) << c.find << " " << c.start;
    ListItemStore accented = store_of({Variant("Ação"), Variant("AÇÃO")});
    EXPECT_EQ(accented.find_first("çã", 0, false), 0);
    // Both items contain these letters, but neither consists of them alone, so a whole match
    // fails.
    EXPECT_EQ(accented.find_first("ÇÃ", 0, true), -1);
    EXPECT_EQ(ListItemStore().find_first("a", 0, false), -1);
}

}  // namespace
