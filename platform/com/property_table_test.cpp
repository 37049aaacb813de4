/*
 * Tests tables that describe a COM class's properties once, as rows tying a member or accessor to
 * a name, DISPID, default and storage rules. Small classes declare such tables, and the tests
 * drive them two ways: through init, read and write against a PropertyBag, and through dispatch by
 * name, where a let converts the value, stores it and runs the row's follow-up steps. The
 * follow-ups append to a log on the instance, so a test sees which steps ran and in what order.
 * Tables are built once and shared between instances; whatever varies by instance reaches the
 * callbacks through the object argument.
 */
#include "platform/com/property_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/com/property_table_testing.h"

namespace {

using com::PropertyBag;
using com::PropertyTable;
namespace after = com::after;
namespace stored = com::stored;

enum class Look : std::int32_t { Flat = 0, Raised = 1, Sunken = 2 };

// A small class with the kinds of rows controls have: colours, Booleans, Longs, texts, an
// accessor pair, a key stored under another name, a default that depends on the instance.
class Gadget : public com::Object {
public:
    const com::DispatchTable* dispatch_table() const override;
    static const PropertyTable<Gadget>& properties();

    std::uint32_t Color() const { return color_; }
    // Passes the member itself instead of a name, so the table picks the row from it. The
    // follow-up is then the same as for a let by name: "changed Color", then "refresh".
    void Color(std::uint32_t v) { properties().set(*this, color_, v); }
    bool Bold() const { return bold_; }
    void Bold(bool v) { properties().set(*this, bold_, v); }
    Look Style() const { return static_cast<Look>(style_); }
    // The Style row lets through this setter, so it must store the value itself. It does not go
    // back to the table, which is why a let of Style logs "Style" and no "changed" entry.
    void Style(Look v) {
        style_ = static_cast<std::int32_t>(v);
        log.push_back("Style");
    }

    // These start at values other than their rows' defaults, for example 0 against 0xFF8000 for
    // color_ and false against true for bold_, so a default that was not applied shows up in the
    // tests.
    std::uint32_t color_ = 0, back_ = 0;
    bool bold_ = false, wrap_ = false;
    std::int32_t style_ = 0, lines_ = 0, width_ = 0;
    // Not empty, unlike the row's default, so a test can tell a skipped initialisation from an
    // applied one.
    std::string caption_ = "keep";
    std::uint32_t ambient_back = 0xC0C0C0;
    std::int32_t level = 0;
    std::vector<std::string> log;
};

const PropertyTable<Gadget>& Gadget::properties() {
    static const PropertyTable<Gadget> table = [] {
        using G = Gadget;
        PropertyTable<G> t;
        // Handlers for the steps that rows name by flag. A row giving no flags, such as WordWrap,
        // still runs the changed step.
        t.on(after::changed, [](G& g, const auto& r) { g.log.push_back("changed " + r.key); })
            .on(after::relayout, [](G& g, const auto&) { g.log.push_back("relayout"); })
            .on(after::refresh, [](G& g, const auto&) { g.log.push_back("refresh"); });
        t.member(&G::color_, "Color", 1, 0xFF8000u, after::changed | after::refresh);
        // The row's own step runs between the shared ones: a let logs "changed Bold", "own step",
        // "relayout".
        t.member(&G::bold_, "Bold", 2, true, after::changed | after::relayout)
            .and_then([](G& g) { g.log.push_back("own step"); });
        t.member(&G::style_, "Style", 3, Look::Raised).let_by(&G::Style);
        t.member(&G::lines_, "Lines", 4, 2).with(stored::read_integer | stored::absolute);
        // The property is published as WordWrap but its key is "Wrap". The bag, both order lists
        // and the key seen by handlers use "Wrap".
        t.member(&G::wrap_, "WordWrap", 5, false).stored_as("Wrap").with(stored::always);
        // Init leaves the caption alone, and a read that finds no key keeps what is there. The
        // empty default still counts when writing, so "keep" is written.
        t.member(&G::caption_, "Caption", 6, std::string()).with(stored::keep_current | stored::init_skipped);
        // The function takes the place of the 0. It is asked per instance by init, read and write,
        // so a back_ equal to that object's ambient_back is not written.
        t.member(&G::back_, "BackColor", 7, 0u).default_from([](const G& g) { return g.ambient_back; });
        t.accessor<std::int32_t>(
            "Level", 8, [](const G& g) { return g.level; }, [](G& g, std::int32_t v) { g.level = v * 1; }, 5);
        t.published("Width", 9, [](const G& g) { return vb::Variant(g.width_); }).not_stored();
        // The empty getter makes the row set-only: a call by name throws, while the table's own
        // get returns Empty.
        t.published("Badge", 10, {}, [](G& g, const vb::Variant& v) { g.log.push_back("badge " + v.to_string()); });
        // These are storage keys, not property names. "Extra" belongs to no row; when its turn
        // comes, the table hands the key to the callback given to read or write.
        t.read_order({"Lines", "Color", "Extra", "Bold", "Style", "Wrap", "Caption", "BackColor", "Level"});
        t.write_order({"Bold", "Color", "Extra", "Style", "Lines", "Wrap", "Caption", "BackColor", "Level"});
        return t;
    }();
    return table;
}

const com::DispatchTable* Gadget::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("Gadget");
        properties().publish(t);
        return t;
    }();
    return &table;
}

TEST(PropertyTable, NewInstanceTakesEachDefaultOnce) {
    Gadget g;
    Gadget::properties().init(g);
    EXPECT_EQ(g.color_, 0xFF8000u);
    EXPECT_TRUE(g.bold_);
    EXPECT_EQ(g.style_, 1);
    EXPECT_EQ(g.lines_, 2);
    EXPECT_EQ(g.back_, 0xC0C0C0u);
    EXPECT_EQ(g.level, 5);
    EXPECT_EQ(g.caption_, "keep");  // init_skipped
    EXPECT_TRUE(g.log.empty());     // defaults are stored, not let
}

TEST(PropertyTable, ReadsAndWritesInTheirOwnOrders) {
    Gadget g;
    Gadget::properties().init(g);
    g.color_ = 0x123456;
    g.bold_ = false;
    g.style_ = 2;
    g.back_ = 0xC0C0C0;  // the instance's default: not written
    auto bag = com::make_ref<PropertyBag>();
    std::vector<std::string> others;
    // The callback runs in the middle of the write, so its entry lands third in the bag, between
    // Color and Style.
    Gadget::properties().write(g, *bag, [&](const std::string& k) {
        others.push_back(k);
        bag->put(k, 7);
    });
    std::vector<std::string> keys;
    for (const auto& [k, v] : bag->entries()) keys.push_back(k);
    // "Wrap" is always written; "Lines", "Caption" (empty default... here "keep") and "Level" as they differ.
    EXPECT_EQ(keys, (std::vector<std::string>{"Bold", "Color", "Extra", "Style", "Wrap", "Caption"}));
    EXPECT_EQ(bag->ReadProperty("Color").to_int32(), 0x123456);
    EXPECT_EQ(others, std::vector<std::string>{"Extra"});

    // Init is not called here, so the defaults found below, such as level 5, were applied by the
    // read itself.
    Gadget r;
    r.caption_ = "current";
    r.ambient_back = 0x00FF00;
    auto in = com::make_ref<PropertyBag>();
    in->put("Lines", -3);
    // As a signed Long this is -2147483630; the read must bring back the same 32 bits and not
    // reject the negative number.
    in->put("Color", static_cast<std::int32_t>(0x80000012u));
    std::vector<std::string> read_others;
    Gadget::properties().read(r, *in, [&](const std::string& k) { read_others.push_back(k); });
    EXPECT_EQ(r.lines_, 3);              // absolute
    EXPECT_EQ(r.color_, 0x80000012u);    // system colour kept as its bits
    EXPECT_EQ(r.caption_, "current");    // a missing key keeps the current value
    EXPECT_EQ(r.back_, 0x00FF00u);       // the instance's default
    EXPECT_EQ(r.level, 5);
    EXPECT_EQ(read_others, std::vector<std::string>{"Extra"});
    EXPECT_TRUE(r.log.empty());
}

TEST(PropertyTable, LetsRunTheFollowUpInItsOrder) {
    auto held = com::make_ref<Gadget>();
    Gadget& g = *held;
    struct Case {
        const char* name;
        vb::Variant value;
        std::vector<std::string> log;
    };
    // The expected log is exact, order included. "bold" in lower case also checks that names are
    // matched without regard to case.
    const Case cases[] = {
        {"Color", vb::Variant(0x10), {"changed Color", "refresh"}},
        {"bold", vb::Variant(false), {"changed Bold", "own step", "relayout"}},
        {"Style", vb::Variant(2), {"Style"}},  // the class's own setter
        {"WordWrap", vb::Variant(true), {"changed Wrap"}},
    };
    for (const Case& c : cases) {
        g.log.clear();
        com::let_property(g, c.name, c.value);
        EXPECT_EQ(g.log, c.log) << c.name;
        EXPECT_TRUE(com::property_values_equal(com::call(g, c.name), c.value)) << c.name;
    }
    EXPECT_EQ(g.Style(), Look::Sunken);
    // The class's C++ setter goes the same way.
    g.log.clear();
    g.Color(0x20);
    EXPECT_EQ(g.log, (std::vector<std::string>{"changed Color", "refresh"}));
    EXPECT_EQ(com::call(g, "Color").to_int32(), 0x20);
    // DISPIDs as given; a get-only row has no let.
    EXPECT_EQ(g.dispatch_table()->id_of("Width"), 9);
    EXPECT_EQ(com::call(g, "Width").to_int32(), 0);
    EXPECT_THROW(com::let_property(g, "Width", 3), vb::Error);
}

TEST(PropertyTable, EveryStoredKeyRoundTrips) {
    const auto& t = Gadget::properties();
    Gadget a, b;
    t.init(a);
    t.init(b);
    // The storage key "Extra" has no row, so both wrappers pass a callback that ignores it.
    auto write = [&](Gadget& g, PropertyBag& bag) { t.write(g, bag, [](const std::string&) {}); };
    auto read = [&](Gadget& g, PropertyBag& bag) { t.read(g, bag, [](const std::string&) {}); };
    com::testing::expect_round_trip<Gadget>(t, a, b, write, read, {{"Caption", vb::Variant("Título")}});
    Gadget fresh;
    t.init(fresh);
    // Caption is exempt because a new Gadget holds "keep", which differs from the row's empty
    // default and is therefore written.
    com::testing::expect_defaults_not_written<Gadget>(t, fresh, write, {"Caption"});
}

TEST(PropertyTable, ASetOnlyRowHasNoGet) {
    auto held = com::make_ref<Gadget>();
    com::let_property(*held, "Badge", 3);
    EXPECT_EQ(held->log, std::vector<std::string>{"badge 3"});
    EXPECT_THROW(com::call(*held, "Badge"), vb::Error);
    EXPECT_TRUE(Gadget::properties().get(*held, "Badge").is_empty());
}

// Rows a few controls need besides the plain ones: a colour read as a plain Long, a text
// written against Empty, an object taken by a let as by a set, a default given through the
// let, and a new instance that gives only some keys defaults.
class Holder : public com::Object {
public:
    static const PropertyTable<Holder>& properties() {
        static const PropertyTable<Holder> table = [] {
            using H = Holder;
            PropertyTable<H> t;
            t.on(after::changed, [](H& h, const auto& r) { h.log.push_back("changed " + r.name); });
            t.member(&H::colour_, "Colour", 1, 5u).with(stored::read_long);
            // Reading and writing use different yardsticks. A missing key reads as "none", but a
            // write compares with Empty: "" matches it and is left out, while "none" is written
            // although it is the default.
            t.member(&H::key_, "Key", 2, std::string("none")).written_against(vb::Variant());
            // One row is published under both PropertyLet and PropertySet; a plain row such as
            // Colour gets no PropertySet.
            t.member(&H::source_, "Source", 3, vb::Variant::nothing()).let_or_set();
            t.member(&H::theme_, "Theme", 4, 2).with(stored::init_by_let);
            // Init covers just these keys, so key_ stays "set". Colour is stored silently, while
            // Theme goes through its let and logs "changed Theme".
            t.init_order({"Colour", "Theme"});
            return t;
        }();
        return table;
    }
    std::uint32_t colour_ = 0;
    std::string key_ = "set";
    com::Ref<com::Object> source_;
    std::int32_t theme_ = 0;
    std::vector<std::string> log;
};

TEST(PropertyTable, RowsOfTheirOwnKinds) {
    // Held by a reference from the start, because the object itself is put into the bag as a value
    // below.
    auto held = com::make_ref<Holder>();
    Holder& h = *held;
    Holder::properties().init(h);
    EXPECT_EQ(h.colour_, 5u);
    EXPECT_EQ(h.theme_, 2);
    EXPECT_EQ(h.key_, "set");  // not among the new instance's keys
    EXPECT_EQ(h.log, std::vector<std::string>{"changed Theme"});

    auto in = com::make_ref<PropertyBag>();
    in->put("Colour", std::string("12"));  // a Long read takes digits a colour read refuses
    in->put("Source", vb::Variant(held));
    Holder::properties().read(h, *in);
    EXPECT_EQ(h.colour_, 12u);
    EXPECT_EQ(h.source_.get(), &h);
    EXPECT_EQ(h.key_, "none");

    for (const auto& [key, written] : {std::pair<const char*, bool>{"", false}, {"none", true}}) {
        h.key_ = key;
        auto out = com::make_ref<PropertyBag>();
        Holder::properties().write(h, *out);
        EXPECT_EQ(out->contains("Key"), written) << key;
    }
    // The read made the object hold a reference to itself. Dropping it breaks the cycle, which
    // would otherwise keep the object alive after the test.
    h.source_ = nullptr;

    com::DispatchTable t("Holder");
    Holder::properties().publish(t);
    EXPECT_TRUE(t.find("Source", com::InvokeKind::PropertyLet));
    EXPECT_TRUE(t.find("Source", com::InvokeKind::PropertySet));
    EXPECT_FALSE(t.find("Colour", com::InvokeKind::PropertySet));
}


TEST(PropertyTable, EachStepGoesOnPastAKeyThatFails) {
    auto in = com::make_ref<PropertyBag>();
    // Color comes before Bold in the read order, so the failing key is met first. With each_step
    // the read carries on and Bold becomes false.
    in->put("Color", std::string("not a colour"));
    in->put("Bold", false);
    Gadget g;
    Gadget::properties().init(g);
    EXPECT_THROW(Gadget::properties().read(g, *in), vb::Error);
    Gadget::properties().read(g, *in, com::each_step);
    EXPECT_EQ(g.color_, 0xFF8000u);
    EXPECT_FALSE(g.bold_);  // read after the colour
}

// Values no row stores, published through an accessor pair or a plain member and converted
// as a row of their type would be.
class Plain : public com::Object {
public:
    const com::DispatchTable* dispatch_table() const override {
        static const com::DispatchTable table = [] {
            com::DispatchTable t("Plain");
            // Getter and setter share a name; the parameter types of publish_accessor select the
            // right overload for each position.
            com::publish_accessor<Plain>(t, "Colour", 1, &Plain::Colour, &Plain::Colour);
            com::publish_accessor<Plain>(t, "Caption", 2, &Plain::Caption, &Plain::Caption);
            com::publish_member<Plain>(t, "Look", 3, &Plain::look_);
            com::publish_member<Plain>(t, "Size", 4, &Plain::size_);
            com::publish_indexed<Plain>(t, "ItemColour", 6, &Plain::ItemColour, &Plain::ItemColour);
            // A table with a single row publishes into the same dispatch table as the calls above,
            // so its DISPID 5 must not clash with theirs.
            static const PropertyTable<Plain> rows = [] {
                PropertyTable<Plain> r;
                r.published("Bold", 5, &Plain::Bold, &Plain::Bold);
                return r;
            }();
            rows.publish(t);
            return t;
        }();
        return &table;
    }
    std::uint32_t Colour() const { return colour_; }
    void Colour(std::uint32_t v) { colour_ = v; }
    const std::string& Caption() const { return caption_; }
    void Caption(std::string v) { caption_ = std::move(v); }
    bool Bold() const { return bold_; }
    void Bold(bool v) { bold_ = v; }
    // Valid indexes are 0 and 1. A negative index turns into a huge size_t, so at() throws
    // std::out_of_range for it as for one past the end.
    std::uint32_t ItemColour(std::int16_t i) const { return items_.at(static_cast<std::size_t>(i)); }
    void ItemColour(std::int16_t i, std::uint32_t v) { items_.at(static_cast<std::size_t>(i)) = v; }

    std::uint32_t colour_ = 0;
    std::string caption_;
    Look look_ = Look::Flat;
    std::int16_t size_ = 0;
    bool bold_ = false;
    std::vector<std::uint32_t> items_ = {0, 0};
};

TEST(PropertyTable, PairsAndMembersPublishedWithoutARow) {
    auto held = com::make_ref<Plain>();
    Plain& p = *held;
    const struct {
        const char* name;
        vb::Variant value;
    } cases[] = {
        {"Colour", vb::Variant(static_cast<std::int32_t>(0x8000000Fu))},  // a system colour: a Long of the same bits
        {"Caption", vb::Variant("Título")},
        {"Look", vb::Variant(2)},
        {"Size", vb::Variant(std::int16_t{9})},
        {"Bold", vb::Variant(true)},
    };
    for (const auto& c : cases) {
        com::let_property(p, c.name, c.value);
        EXPECT_TRUE(com::property_values_equal(com::call(p, c.name), c.value)) << c.name;
    }
    EXPECT_EQ(p.colour_, 0x8000000Fu);
    EXPECT_EQ(p.caption_, "Título");
    EXPECT_EQ(p.look_, Look::Sunken);
    EXPECT_EQ(p.size_, 9);
    EXPECT_TRUE(p.bold_);
    EXPECT_EQ(p.dispatch_table()->id_of("Bold"), 5);

    // An item's value by its index, the first argument.
    com::Args let{vb::Variant(1), vb::Variant(static_cast<std::int32_t>(0x80000012u))};
    com::invoke(p, "ItemColour", com::InvokeKind::PropertyLet, let);
    EXPECT_EQ(p.items_, (std::vector<std::uint32_t>{0, 0x80000012u}));
    com::Args get{vb::Variant(1)};
    EXPECT_EQ(com::invoke(p, "ItemColour", com::InvokeKind::PropertyGet, get).to_int32(),
              static_cast<std::int32_t>(0x80000012u));
}

}  // namespace
