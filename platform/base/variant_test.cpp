/*
 * Checks how values of different types enter a Variant, which type they report and how they
 * convert to other types. Failing conversions go through a small helper that turns the thrown
 * error into its number, so a test compares success and failure alike as plain integers. Texts
 * with a decimal comma and day-first dates appear in the expected results, so these tests depend
 * on regional settings of that kind.
 */
#include "platform/base/variant.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"

namespace {

using vb::Variant;
using vb::VarType;

// Returns 0 when f throws nothing, so a conversion that wrongly succeeds shows up as 0 against the
// expected number. Exceptions of other types are not caught and fail the test by themselves.
int error_of(auto f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e.number();
    }
    return 0;
}

// A derived class, so that make_ref<Thing>() goes through the templated constructor for Ref<T> and
// is stored as a plain Ref<ObjectBase>.
struct Thing : vb::ObjectBase {};

TEST(Variant, TypesAndNames) {
    struct Case {
        Variant v;
        VarType type;
        const char* name;
    } cases[] = {
        {Variant(), VarType::Empty, "Empty"},
        {Variant::null(), VarType::Null, "Null"},
        {true, VarType::Boolean, "Boolean"},
        {std::uint8_t{7}, VarType::Byte, "Byte"},
        {std::int16_t{7}, VarType::Integer, "Integer"},
        {7, VarType::Long, "Long"},
        {7.0f, VarType::Single, "Single"},
        {7.0, VarType::Double, "Double"},
        {vb::Currency{70000}, VarType::Currency, "Currency"},
        {vb::Date{1}, VarType::Date, "Date"},
        {"sete", VarType::String, "String"},
        {Variant::nothing(), VarType::Object, "Nothing"},
        {vb::make_ref<Thing>(), VarType::Object, "Object"},
        {vb::ByteArray{1, 2}, VarType::ByteArray, "Byte()"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.type(), c.type) << c.name;
        EXPECT_EQ(c.v.type_name(), c.name);
    }
    EXPECT_TRUE(Variant(3.5).is_number());
    EXPECT_FALSE(Variant(true).is_number());
    EXPECT_FALSE(Variant(vb::Date{1}).is_number());
}

TEST(Variant, NumericConversionsRoundHalfToEven) {
    EXPECT_EQ(Variant(2.5).to_int32(), 2);
    EXPECT_EQ(Variant(3.5).to_int16(), 4);
    EXPECT_EQ(Variant("2,5").to_int32(), 2);
    EXPECT_EQ(Variant(vb::Currency{25000}).to_int32(), 2);   // 2.5
    EXPECT_EQ(Variant(vb::Currency{35000}).to_int32(), 4);   // 3.5
    EXPECT_EQ(Variant(vb::Currency{-25000}).to_int32(), -2);
    EXPECT_EQ(Variant(vb::Currency{-35001}).to_int32(), -4);
    EXPECT_EQ(Variant(true).to_int32(), -1);
    EXPECT_EQ(Variant().to_int32(), 0);
    // Rounding comes before the range check: 255.4 becomes 255 and fits, 255.5 is a tie that goes
    // to the even 256 and overflows, and -0.6 becomes -1, below a Byte's range.
    EXPECT_EQ(Variant(255.4).to_byte(), 255);
    EXPECT_EQ(error_of([] { Variant(255.5).to_byte(); }), 6);
    EXPECT_EQ(error_of([] { Variant(-0.6).to_byte(); }), 6);
    // Currency is scaled by 10000, so this is 3,000,000,000, above the Long maximum of
    // 2,147,483,647.
    EXPECT_EQ(error_of([] { Variant(vb::Currency{30000000000000}).to_int32(); }), 6);
    EXPECT_EQ(Variant(7).to_currency().scaled, 70000);
    EXPECT_FLOAT_EQ(Variant("1,5").to_single(), 1.5f);
    EXPECT_EQ(Variant(std::size_t{12}).type(), VarType::Long);
    // 2^40 does not fit a Long, so the constructor falls back to Double, which holds this value
    // exactly.
    EXPECT_EQ(Variant(std::int64_t{1} << 40).type(), VarType::Double);
    EXPECT_DOUBLE_EQ(Variant(std::int64_t{1} << 40).to_double(), 1099511627776.0);
}

TEST(Variant, Booleans) {
    EXPECT_TRUE(Variant("True").to_bool());
    EXPECT_TRUE(Variant("verdadeiro").to_bool());
    EXPECT_FALSE(Variant("FALSO").to_bool());
    EXPECT_TRUE(Variant("-1").to_bool());
    EXPECT_FALSE(Variant("0").to_bool());
    EXPECT_TRUE(Variant(0.1).to_bool());
    EXPECT_EQ(error_of([] { Variant("talvez").to_bool(); }), 13);
}

TEST(Variant, DatesAndTexts) {
    // Day first: 5 March 2024 is serial 45356, while a month-first reading would give 3 May.
    EXPECT_DOUBLE_EQ(Variant("05/03/2024").to_date().serial, 45356);
    EXPECT_DOUBLE_EQ(Variant("45356,5").to_date().serial, 45356.5);  // a number text is a serial
    EXPECT_DOUBLE_EQ(Variant(vb::Date{2.25}).to_double(), 2.25);
    EXPECT_EQ(error_of([] { Variant(1e10).to_date(); }), 6);
    EXPECT_EQ(error_of([] { Variant("ontem").to_date(); }), 13);
    EXPECT_EQ(Variant(std::int16_t{-5}).to_string(), "-5");
    EXPECT_EQ(Variant(vb::ByteArray{'o', 'k'}).to_string(), "ok");
    EXPECT_EQ(Variant("abc").to_bytes(), (vb::ByteArray{'a', 'b', 'c'}));
}

TEST(Variant, NullObjectsAndMissing) {
    EXPECT_EQ(error_of([] { Variant::null().to_double(); }), 94);
    EXPECT_EQ(error_of([] { Variant::null().to_string(); }), 94);
    EXPECT_EQ(error_of([] { Variant(5).to_object(); }), 424);
    EXPECT_EQ(error_of([] { Variant(vb::make_ref<Thing>()).to_double(); }), 13);
    EXPECT_FALSE(Variant::nothing().to_object());
    EXPECT_TRUE(Variant::nothing().is_nothing());
    EXPECT_TRUE(Variant::missing().is_missing());
    auto t = vb::make_ref<Thing>();
    Variant a(t), b(t);
    EXPECT_TRUE(a.same_as(b));
    EXPECT_FALSE(a.same_as(Variant(vb::make_ref<Thing>())));
    // The three owners are t, a and b; the Thing made for the comparison above is a separate
    // object.
    EXPECT_EQ(t->ref_count(), 3);
    EXPECT_TRUE(Variant(1).same_as(Variant(1)));
    // A Long and a Double are different stored alternatives, so they differ even when the numbers
    // are equal.
    EXPECT_FALSE(Variant(1).same_as(Variant(1.0)));
}

}  // namespace
