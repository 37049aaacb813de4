#pragma once
// com::PropertyBag: the named values a control reads in ReadProperties and writes in
// WriteProperties. Keys are matched without regard to letter case and kept in the order
// they were first written. Writing a value equal to its default stores nothing (and drops
// an older value of that key), so a saved control holds only what differs from new.
//
// Reading asks with a default, returned when the key is absent. The typed readers convert
// the stored value; a value that cannot be converted raises error 380 and is remembered
// (`bad_value`), so the form loader can name the property even when the control went on
// past the failure, as controls do.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/variant.h"
#include "platform/com/font.h"
#include "platform/com/object.h"
#include "platform/com/picture.h"

namespace com {

// The defaults comparison of the bag: numbers and Booleans by value (True is -1), texts
// exactly, byte arrays by content, fonts by their values, pictures and other objects by
// identity (an empty picture counts as nothing).
bool property_values_equal(const vb::Variant& a, const vb::Variant& b);

class PropertyBag : public Object {
public:
    struct BadValue {
        std::string name;
        std::string reason;
    };

    vb::Variant ReadProperty(std::string_view name, const vb::Variant& default_value = vb::Variant()) const;
    void WriteProperty(std::string_view name, const vb::Variant& value,
                       const vb::Variant& default_value = vb::Variant());

    // Typed reads with a default.
    std::int32_t read_long(std::string_view name, std::int32_t default_value) const;
    std::int16_t read_integer(std::string_view name, std::int16_t default_value) const;
    std::uint8_t read_byte(std::string_view name, std::uint8_t default_value) const;
    bool read_bool(std::string_view name, bool default_value) const;
    float read_single(std::string_view name, float default_value) const;
    double read_double(std::string_view name, double default_value) const;
    std::string read_string(std::string_view name, std::string_view default_value) const;
    vb::ByteArray read_bytes(std::string_view name) const;
    // Colours: a Long, read as its 32 bits (0x80000012 stays a system colour).
    std::uint32_t read_color(std::string_view name, std::uint32_t default_value) const;
    Ref<Font> read_font(std::string_view name, const Ref<Font>& default_value) const;
    Ref<Picture> read_picture(std::string_view name) const;

    bool contains(std::string_view name) const;
    void remove(std::string_view name);
    // Stores without comparing with a default (the form loader fills bags this way).
    void put(std::string_view name, vb::Variant value);
    const std::vector<std::pair<std::string, vb::Variant>>& entries() const { return entries_; }

    const std::optional<BadValue>& bad_value() const { return bad_; }
    void clear_bad_value() { bad_.reset(); }

private:
    const vb::Variant* find(std::string_view name) const;
    template <class T, class F>
    T typed(std::string_view name, T default_value, F convert) const;
    [[noreturn]] void fail(std::string_view name, std::string reason) const;

    std::vector<std::pair<std::string, vb::Variant>> entries_;
    mutable std::optional<BadValue> bad_;
};

}  // namespace com
