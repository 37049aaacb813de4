/*
 * Feeds a RowBlock rows as parallel arrays of pointers and lengths, then reads cells back by row
 * and column. One test goes through add with C strings; the other calls append directly with
 * explicit lengths. That second block is then moved, cleared and refilled.
 */
#include "platform/data/row_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ado::detail {
namespace {

void add(RowBlock& b, const std::vector<const char*>& values) {
    std::vector<unsigned long> lengths;
    // The length stops at the first NUL, so bytes with embedded zeros can't go through here; a
    // null pointer gets 0.
    for (const char* v : values) lengths.push_back(v ? static_cast<unsigned long>(std::char_traits<char>::length(v)) : 0);
    b.append(values.data(), lengths.data());
}

TEST(RowBlock, NullEmptyAndTextValuesAsAppended) {
    RowBlock b(4);
    add(b, {"12.50", nullptr, "", "2024-01-31"});
    add(b, {nullptr, nullptr, nullptr, nullptr});
    add(b, {"", "a", nullptr, "ção"});
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b.value(0, 0), "12.50");
    // Null and "" both arrive with length 0, so only the pointer tells them apart.
    EXPECT_FALSE(b.value(0, 1));
    EXPECT_EQ(b.value(0, 2), "");
    EXPECT_EQ(b.value(0, 3), "2024-01-31");
    for (std::size_t c = 0; c < 4; ++c) EXPECT_FALSE(b.value(1, c));
    EXPECT_EQ(b.value(2, 0), "");
    EXPECT_EQ(b.value(2, 1), "a");
    EXPECT_FALSE(b.value(2, 2));
    EXPECT_EQ(b.value(2, 3), "ção");
}

TEST(RowBlock, ManyRowsAcrossBlocksAValueLargerThanABlockBinaryBytesAndClear) {
    RowBlock b(2);
    const std::string big(20 * 1024 * 1024, 'x');
    // Without the explicit 4, the string would end after "a".
    const std::string bytes("a\0b\xff", 4);
    for (int i = 0; i < 200000; ++i) {
        // This string dies with each pass, so the later reads need append to have copied its
        // bytes.
        const std::string n = std::to_string(i);
        const char* v[] = {n.c_str(), i == 777 ? big.c_str() : i == 5 ? bytes.data() : nullptr};
        const unsigned long len[] = {static_cast<unsigned long>(n.size()),
                                     i == 777 ? static_cast<unsigned long>(big.size()) : i == 5 ? 4ul : 0ul};
        b.append(v, len);
    }
    ASSERT_EQ(b.size(), 200000u);
    // Rows 776 and 778 flank the 20 MiB value.
    for (int i : {0, 5, 776, 777, 778, 123456, 199999}) EXPECT_EQ(b.value(i, 0), std::to_string(i));
    EXPECT_EQ(b.value(777, 1)->size(), big.size());
    EXPECT_EQ(b.value(5, 1), bytes);
    EXPECT_FALSE(b.value(778, 1));
    RowBlock moved = std::move(b);
    EXPECT_EQ(moved.value(199999, 0), "199999");
    moved.clear();
    EXPECT_EQ(moved.size(), 0u);
    add(moved, {"again", nullptr});
    EXPECT_EQ(moved.value(0, 0), "again");
}

}  // namespace
}  // namespace ado::detail
