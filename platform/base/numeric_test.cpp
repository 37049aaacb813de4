/*
 * Pins the rounding, the range edges and the error numbers of the numeric helpers, with values on
 * either side of each limit.
 */
#include "platform/base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/base/error.h"

namespace {

// Gives 0 when nothing was raised, so a missing error fails the comparison with 6 or 11.
int overflow_number(auto fn) {
    try {
        fn();
    } catch (const vb::Error& e) {
        return e.number();
    }
    return 0;
}

TEST(Numeric, RoundsHalfToEven) {
    struct Case { double in; std::int32_t out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {2147483647.4, 2147483647}, {-2147483648.5, -2147483648},
    };
    for (auto c : cases) EXPECT_EQ(vb::to_int32(c.in), c.out) << c.in;
    EXPECT_EQ(vb::to_int16(32767.49), 32767);
    EXPECT_EQ(vb::to_byte(254.5), 254);
}

// The inputs pass the limits narrowly: 2147483647.5 ties up to 2147483648, -0.6 rounds to -1, and
// 65536 * 32768 is 2^31, one past the maximum.
TEST(Numeric, OverflowRaisesSix) {
    EXPECT_EQ(overflow_number([] { vb::to_int32(2147483647.5); }), 6);
    EXPECT_EQ(overflow_number([] { vb::to_int16(32767.5); }), 6);
    EXPECT_EQ(overflow_number([] { vb::to_byte(-0.6); }), 6);
    EXPECT_EQ(overflow_number([] { vb::to_int32(std::nan("")); }), 6);
    EXPECT_EQ(overflow_number([] { vb::to_single(1e39); }), 6);
    EXPECT_EQ(overflow_number([] { vb::checked_add(2147483647, 1); }), 6);
    EXPECT_EQ(overflow_number([] { vb::checked_sub(-2147483647 - 1, 1); }), 6);
    EXPECT_EQ(overflow_number([] { vb::checked_mul(65536, 32768); }), 6);
    EXPECT_EQ(overflow_number([] { vb::int_div(-2147483647 - 1, -1); }), 6);
    EXPECT_EQ(overflow_number([] { vb::int_div(1, 0); }), 11);
    EXPECT_EQ(overflow_number([] { vb::int_mod(1, 0); }), 11);
}

// Quotient and remainder agree: -7 is -3 * 2 + -1.
TEST(Numeric, IntegerDivisionTruncates) {
    EXPECT_EQ(vb::int_div(-7, 2), -3);
    EXPECT_EQ(vb::int_div(7, -2), -3);
    EXPECT_EQ(vb::int_mod(-7, 2), -1);
    EXPECT_EQ(vb::int_mod(-2147483647 - 1, -1), 0);
}

}  // namespace
