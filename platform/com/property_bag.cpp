/*
 * Holds a control's saved values as a list of name and Variant pairs and converts them on the way
 * out. Writes compare the value with its default first and then either drop the key or store it
 * through put(). Typed reads all pass through typed(), which looks the key up, runs the conversion
 * and turns a failed one into error 380 by way of fail(). Lookups are linear and fold the case of
 * ASCII letters only.
 */
#include "platform/com/property_bag.h"

#include <cmath>

#include "platform/base/error.h"
#include "platform/base/text.h"

namespace com {

namespace {

bool numeric_like(const vb::Variant& v) { return v.is_number() || v.is_boolean(); }

// A Boolean counts as -1 or 0, so -1 equals True while 1 does not.
double numeric_value(const vb::Variant& v) {
    if (v.is_boolean()) return v.to_bool() ? -1.0 : 0.0;
    return v.to_double();
}

}  // namespace

// The kinds are tested from the most special to the plainest: once an object or a byte array is on
// either side, the answer is settled in its own block and never reaches the text and number rules.
bool property_values_equal(const vb::Variant& a, const vb::Variant& b) {
    auto as_nothing = [](const vb::Variant& v) {
        if (v.is_empty() || v.is_nothing()) return true;
        if (v.is_object()) {
            auto o = v.to_object();
            if (auto* p = dynamic_cast<Picture*>(o.get())) return p->empty();
        }
        return false;
    };
    if (a.is_object() || b.is_object()) {
        if (as_nothing(a) && as_nothing(b)) return true;
        if (!a.is_object() || !b.is_object()) return false;
        auto oa = a.to_object(), ob = b.to_object();
        if (oa.get() == ob.get()) return true;
        auto* fa = dynamic_cast<Font*>(oa.get());
        auto* fb = dynamic_cast<Font*>(ob.get());
        // Two distinct objects can be equal only as fonts; two pictures with the same pixels still
        // differ, so the value is written.
        return fa && fb && fa->same_values(*fb);
    }
    if (a.is_byte_array() || b.is_byte_array()) {
        vb::ByteArray empty;
        const vb::ByteArray* x = a.get_if<vb::ByteArray>();
        const vb::ByteArray* y = b.get_if<vb::ByteArray>();
        // Empty stands for an array of no bytes. A value of another type leaves its pointer null,
        // which makes the two unequal.
        if (!x && a.is_empty()) x = &empty;
        if (!y && b.is_empty()) y = &empty;
        return x && y && *x == *y;
    }
    if (numeric_like(a) && numeric_like(b)) return numeric_value(a) == numeric_value(b);
    if (a.is_string() && b.is_string()) return *a.get_if<std::string>() == *b.get_if<std::string>();
    // With the default left out, an empty text therefore equals Empty and WriteProperty stores
    // nothing.
    if (a.is_empty() && b.is_string()) return b.get_if<std::string>()->empty();
    if (b.is_empty() && a.is_string()) return a.get_if<std::string>()->empty();
    return a.same_as(b);
}

// The pointer leads into `entries_` and is good only until the next put() or remove().
const vb::Variant* PropertyBag::find(std::string_view name) const {
    for (auto& [k, v] : entries_)
        if (vb::ascii_iequal(k, name)) return &v;
    return nullptr;
}

bool PropertyBag::contains(std::string_view name) const { return find(name) != nullptr; }

void PropertyBag::remove(std::string_view name) {
    std::erase_if(entries_, [&](const auto& e) { return vb::ascii_iequal(e.first, name); });
}

void PropertyBag::put(std::string_view name, vb::Variant value) {
    for (auto& [k, v] : entries_)
        if (vb::ascii_iequal(k, name)) {
            // Replacing in place keeps the key's position and the spelling it was first written
            // with.
            v = std::move(value);
            return;
        }
    entries_.emplace_back(std::string(name), std::move(value));
}

vb::Variant PropertyBag::ReadProperty(std::string_view name, const vb::Variant& default_value) const {
    const vb::Variant* v = find(name);
    return v ? *v : default_value;
}

void PropertyBag::WriteProperty(std::string_view name, const vb::Variant& value, const vb::Variant& default_value) {
    if (name.empty()) vb::raise(380, "Invalid property value", "PropertyBag.WriteProperty");
    if (property_values_equal(value, default_value)) {
        remove(name);
        return;
    }
    put(name, value);
}

void PropertyBag::fail(std::string_view name, std::string reason) const {
    // The first failure stays until clear_bad_value(). `bad_` is mutable because reads are const.
    if (!bad_) bad_ = BadValue{std::string(name), reason};
    // The property's name travels as the error's source, so a handler can tell which key failed.
    vb::raise(380, "Invalid property value", std::string(name));
}

// The default is returned as given, without conversion, so an absent key cannot raise. Any
// vb::Error from `convert` reaches the caller as 380, its own description kept as the reason in
// `bad_`. fail() does not return, so the catch needs no result.
template <class T, class F>
T PropertyBag::typed(std::string_view name, T default_value, F convert) const {
    const vb::Variant* v = find(name);
    if (!v) return default_value;
    try {
        return convert(*v);
    } catch (const vb::Error& e) {
        fail(name, e.description());
    }
}

std::int32_t PropertyBag::read_long(std::string_view name, std::int32_t d) const {
    return typed(name, d, [](const vb::Variant& v) { return v.to_int32(); });
}
std::int16_t PropertyBag::read_integer(std::string_view name, std::int16_t d) const {
    return typed(name, d, [](const vb::Variant& v) { return v.to_int16(); });
}
std::uint8_t PropertyBag::read_byte(std::string_view name, std::uint8_t d) const {
    return typed(name, d, [](const vb::Variant& v) { return v.to_byte(); });
}
bool PropertyBag::read_bool(std::string_view name, bool d) const {
    return typed(name, d, [](const vb::Variant& v) { return v.to_bool(); });
}
float PropertyBag::read_single(std::string_view name, float d) const {
    return typed(name, d, [](const vb::Variant& v) { return v.to_single(); });
}
double PropertyBag::read_double(std::string_view name, double d) const {
    return typed(name, d, [](const vb::Variant& v) { return v.to_double(); });
}
std::string PropertyBag::read_string(std::string_view name, std::string_view d) const {
    return typed(name, std::string(d), [](const vb::Variant& v) {
        if (v.is_object() || v.is_byte_array()) vb::raise(vb::ErrorNumber::TypeMismatch);
        return v.to_string();
    });
}
vb::ByteArray PropertyBag::read_bytes(std::string_view name) const {
    return typed(name, vb::ByteArray{}, [](const vb::Variant& v) {
        // Texts are refused, not converted; only Empty is taken besides a byte array.
        if (!v.is_byte_array() && !v.is_empty()) vb::raise(vb::ErrorNumber::TypeMismatch);
        return v.is_empty() ? vb::ByteArray{} : *v.get_if<vb::ByteArray>();
    });
}
std::uint32_t PropertyBag::read_color(std::string_view name, std::uint32_t d) const {
    return typed(name, d, [](const vb::Variant& v) -> std::uint32_t {
        if (v.is_string() || v.is_object() || v.is_byte_array() || v.is_null()) vb::raise(vb::ErrorNumber::TypeMismatch);
        // Goes through a double because a colour may arrive signed or unsigned, and no 32-bit type
        // spans both ranges.
        double x = v.to_double();
        if (!std::isfinite(x) || x != std::floor(x) || x < -2147483648.0 || x > 4294967295.0)
            vb::raise(vb::ErrorNumber::Overflow);
        // A negative value passes through int32 to keep its bits, as converting a negative double
        // straight to unsigned is undefined. So -2147483631 gives 0x80000011, and 4294967295 gives
        // 0xFFFFFFFF.
        return x < 0 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(x)) : static_cast<std::uint32_t>(x);
    });
}
Ref<Font> PropertyBag::read_font(std::string_view name, const Ref<Font>& d) const {
    return typed(name, d, [](const vb::Variant& v) -> Ref<Font> {
        // A stored Nothing answers null, not the default; the default is for an absent key.
        if (v.is_nothing()) return nullptr;
        auto f = ref_cast<Font>(v.to_object());
        if (!f) vb::raise(vb::ErrorNumber::TypeMismatch);
        return f;
    });
}
Ref<Picture> PropertyBag::read_picture(std::string_view name) const {
    return typed(name, Ref<Picture>(), [](const vb::Variant& v) -> Ref<Picture> {
        if (v.is_nothing() || v.is_empty()) return nullptr;
        // Malformed picture bytes raise inside the conversion, so they too come out as 380 under
        // the property's name.
        if (v.is_byte_array()) return Picture::from_bytes(*v.get_if<vb::ByteArray>());
        auto p = ref_cast<Picture>(v.to_object());
        if (!p) vb::raise(vb::ErrorNumber::TypeMismatch);
        return p;
    });
}

}  // namespace com
