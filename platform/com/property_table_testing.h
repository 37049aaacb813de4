#pragma once
// For a class's tests: every stored row of its property table given a value unlike its
// default, written through the class's own WriteProperties, read back through its own
// ReadProperties into a second instance, and compared row by row.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/com/property_table.h"

namespace com::testing {

// A value of the same kind as `v` that differs from it.
inline vb::Variant unlike(const vb::Variant& v) {
    switch (v.type()) {
    case vb::VarType::Boolean: return vb::Variant(!v.to_bool());
    case vb::VarType::Integer: return vb::Variant(static_cast<std::int16_t>(v.to_int16() + 1));
    case vb::VarType::Long: {
        const std::int32_t n = v.to_int32();
        // Colours (whole 24-bit values and system colours) change a channel; numbers count up.
        if (n > 255 || n < 0) return vb::Variant(n ^ 0x000101);
        return vb::Variant(n + 1);
    }
    case vb::VarType::Single: return vb::Variant(v.to_single() + 1.0f);
    case vb::VarType::Double: return vb::Variant(v.to_double() + 1.0);
    case vb::VarType::String: return vb::Variant(v.to_string() + "x");
    default: return v;
    }
}

// Runs the round trip; `chosen` gives the value of a key where counting up would not do
// (an index into a list, a value the setter bounds), Missing for a key left as it is (one
// whose value follows from others). Objects (fonts, pictures) are left as they are unless
// chosen.
template <class T>
void expect_round_trip(const PropertyTable<T>& table, T& source, T& target,
                       const std::function<void(T&, PropertyBag&)>& write,
                       const std::function<void(T&, PropertyBag&)>& read,
                       const std::map<std::string, vb::Variant>& chosen = {}) {
    std::map<std::string, vb::Variant> want;
    for (const auto& r : table.rows()) {
        if (!r.stored_key() || (r.stored_if && !r.stored_if(source))) continue;
        const auto c = chosen.find(r.key);
        const vb::Variant v = c != chosen.end() ? c->second : unlike(r.fallback(source));
        if (v.is_missing()) continue;
        if (c == chosen.end() && (v.is_object() || property_values_equal(v, r.fallback(source)))) continue;
        r.assign(source, v);
        want[r.key] = vb::Variant();
    }
    for (auto& [key, value] : want) value = table.find_key(key)->get(source);
    auto bag = make_ref<PropertyBag>();
    write(source, *bag);
    for (const auto& [key, value] : want) EXPECT_TRUE(bag->contains(key)) << key << " not written";
    read(target, *bag);
    for (const auto& [key, value] : want) {
        const auto* r = table.find_key(key);
        EXPECT_TRUE(property_values_equal(r->get(target), value)) << key << " read back as " << r->get(target).to_string();
    }
}

// A new instance written: only the keys in `written` are stored.
template <class T>
void expect_defaults_not_written(const PropertyTable<T>& table, T& fresh,
                                 const std::function<void(T&, PropertyBag&)>& write,
                                 const std::vector<std::string>& written = {}) {
    auto bag = make_ref<PropertyBag>();
    write(fresh, *bag);
    for (const auto& r : table.rows()) {
        if (!r.stored_key() || (r.stored_if && !r.stored_if(fresh))) continue;
        const bool expected = (r.flags & stored::always) ||
                              std::find(written.begin(), written.end(), r.key) != written.end();
        EXPECT_EQ(bag->contains(r.key), expected) << r.key;
    }
}

// One C++ setter of a class: the name of the row it belongs to and a call of it.
template <class T>
struct Setter {
    std::string name;
    std::function<void(T&, const vb::Variant&)> set;
};

// The setter `f` of row `name`, called with a Variant converted as the row's type would be.
template <class T, class C, class A>
Setter<T> setter(std::string name, void (C::*f)(A)) {
    return {std::move(name),
            [f](T& self, const vb::Variant& v) { (self.*f)(PropertyValue<std::remove_cvref_t<A>>::from(v)); }};
}

// Each C++ setter stores its value into its own row and reports the change as the row's
// late-bound let does: the same PropertyChanged notices, in the same order (`T` raises
// PropertyChangedNotice). `chosen` gives the value of a row where counting up would not do.
template <class T>
void expect_setters_follow_rows(const PropertyTable<T>& table, T& self, const std::vector<Setter<T>>& setters,
                                const std::map<std::string, vb::Variant>& chosen = {}) {
    std::vector<std::string> notices;
    auto link = self.PropertyChangedNotice.connect([&](const std::string& n) { notices.push_back(n); });
    for (const Setter<T>& s : setters) {
        const auto* r = table.find(s.name);
        ASSERT_NE(r, nullptr) << s.name;
        const auto c = chosen.find(s.name);
        const vb::Variant by_setter = c != chosen.end() ? c->second : unlike(r->get(self));
        notices.clear();
        s.set(self, by_setter);
        const std::vector<std::string> setter_notices = notices;
        EXPECT_TRUE(property_values_equal(r->get(self), by_setter))
            << s.name << " stored " << r->get(self).to_string() << " for " << by_setter.to_string();
        notices.clear();
        table.let(self, *r, unlike(by_setter));
        EXPECT_EQ(setter_notices, notices) << s.name;
    }
    link.disconnect();
}

}  // namespace com::testing
