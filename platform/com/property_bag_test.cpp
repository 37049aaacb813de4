/*
 * Exercises the property bag first, then the fonts and the memory stream that live beside it. The
 * bag tests follow a value from writing, where defaults are left out, to typed reading, where a
 * failure raises and is remembered. The font test watches change notices and the handle, and the
 * stream test moves one position through writes, seeks and a shrink, so its steps depend on their
 * order.
 */
#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/com/font.h"
#include "platform/com/property_bag.h"
#include "platform/com/stream.h"

namespace {

using com::PropertyBag;

TEST(PropertyBag, WriteOmitsDefaultsAndKeysIgnoreCase) {
    PropertyBag bag;
    bag.WriteProperty("Caption", std::string("Ok"), std::string(""));
    bag.WriteProperty("Enabled", true, true);          // equal to default: not written
    bag.WriteProperty("Theme", 2, 2);
    bag.WriteProperty("BackColor", 0xF9F9F9, 0xFFFFFF);
    bag.WriteProperty("Flag", -1, true);                // True is -1
    // Caption and BackColor remain; the other three equalled their defaults.
    EXPECT_EQ(bag.entries().size(), 2u);
    EXPECT_TRUE(bag.contains("caption"));
    EXPECT_FALSE(bag.contains("Enabled"));
    EXPECT_EQ(bag.read_string("CAPTION", "x"), "Ok");
    EXPECT_EQ(bag.read_long("backcolor", 0), 0xF9F9F9);
    EXPECT_EQ(bag.read_bool("Enabled", true), true);   // absent: the default
    // Writing the default later drops the older value.
    bag.WriteProperty("Caption", std::string(""), std::string(""));
    EXPECT_FALSE(bag.contains("Caption"));
}

TEST(PropertyBag, TypedReadsConvertAndRememberTheFirstBadValue) {
    PropertyBag bag;
    bag.put("Size", 12.5);
    bag.put("Count", std::string("7"));
    // Stored as the negative Long -2147483631; read_color must give back the same 32 bits.
    bag.put("Color", static_cast<int>(0x80000011u));
    bag.put("Big", 4294967295.0);
    bag.put("Word", std::string("abc"));
    bag.put("Flag", std::string("maybe"));
    EXPECT_EQ(bag.read_integer("Size", 0), 12);  // half to even
    EXPECT_EQ(bag.read_long("Count", 0), 7);
    EXPECT_EQ(bag.read_color("Color", 0), 0x80000011u);
    EXPECT_EQ(bag.read_color("Big", 0), 0xFFFFFFFFu);
    EXPECT_FALSE(bag.bad_value());
    try {
        bag.read_long("Word", 3);
        FAIL();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 380);
        EXPECT_EQ(e.source(), "Word");
    }
    // A second failure still raises, but must not replace the name recorded for "Word".
    EXPECT_THROW(bag.read_bool("Flag", false), vb::Error);
    ASSERT_TRUE(bag.bad_value());
    EXPECT_EQ(bag.bad_value()->name, "Word");  // the first one stays
}

TEST(PropertyBag, FontsCompareByValueAndPicturesByIdentity) {
    auto a = com::make_ref<com::Font>("Tahoma", 8.25);
    // The face name differs only in letter case, which does not count as a difference.
    auto b = com::make_ref<com::Font>("tahoma", 8.25);
    EXPECT_TRUE(com::property_values_equal(vb::Variant(a), vb::Variant(b)));
    b->Bold(true);
    EXPECT_FALSE(com::property_values_equal(vb::Variant(a), vb::Variant(b)));
    auto none = com::make_ref<com::Picture>();
    EXPECT_TRUE(com::property_values_equal(vb::Variant(none), vb::Variant::nothing()));
    PropertyBag bag;
    // The clone is another object with the same values, so the font equals its default and is not
    // stored.
    bag.WriteProperty("Font", vb::Variant(a), vb::Variant(a->clone()));
    EXPECT_FALSE(bag.contains("Font"));
    bag.WriteProperty("Font", vb::Variant(b), vb::Variant(a));
    // The bag hands back the very object that was written, not a copy.
    EXPECT_EQ(bag.read_font("Font", nullptr).get(), b.get());
}

TEST(Font, SharedChangesNotifyAndRemakeTheHandle) {
    auto f = com::make_ref<com::Font>("Tahoma", 8);
    std::vector<std::string> seen;
    auto c = f->FontChanged.connect([&](const std::string& what) { seen.push_back(what); });
    win::HFONT h1 = f->handle();
    f->Bold(true);
    f->Bold(true);  // unchanged: no notice
    f->Size(9.123456);
    EXPECT_EQ(seen, (std::vector<std::string>{"Bold", "Size"}));
    // The size is rounded to four decimals: 9.123456 becomes 9.1235.
    EXPECT_DOUBLE_EQ(f->Size(), 9.1235);
    EXPECT_EQ(f->Weight(), 700);
    EXPECT_NE(f->handle(), h1);
    EXPECT_THROW(f->Size(0), vb::Error);
    EXPECT_THROW(f->Name(""), vb::Error);
    auto g = f->clone();
    EXPECT_TRUE(g->same_values(*f));
    // Changing the clone must leave the font it was made from alone.
    g->Italic(true);
    EXPECT_FALSE(f->Italic());
}

TEST(MemoryStream, ReadWriteSeek) {
    com::MemoryStream s;
    s.write(vb::ByteArray{1, 2, 3});
    // Seeking past the end is allowed. The write at 5 then fills positions 3 and 4 with zeros and
    // makes the length 6.
    s.seek(5, com::SeekOrigin::Begin);
    s.write(vb::ByteArray{9});
    EXPECT_EQ(s.bytes(), (vb::ByteArray{1, 2, 3, 0, 0, 9}));
    s.seek(-4, com::SeekOrigin::End);
    // Four back from 6 is position 2, so only four of the ten bytes asked for are there to read.
    EXPECT_EQ(s.read(10), (vb::ByteArray{3, 0, 0, 9}));
    EXPECT_TRUE(s.read(1).empty());
    EXPECT_THROW(s.seek(-1, com::SeekOrigin::Begin), vb::Error);
    s.set_size(2);
    // Shrinking does not pull the position back: it stays at 6, beyond the new end, where a read
    // gives no bytes.
    EXPECT_EQ(s.position(), 6u);
    EXPECT_TRUE(s.read(1).empty());
}

}  // namespace
