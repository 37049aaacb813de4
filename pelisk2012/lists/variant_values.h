#pragma once
// What the list box, the combo box and their late-bound faces share: colours and pictures
// as they travel in a Variant, and the table of colour properties both publish.

#include <cstddef>
#include <cstdint>

#include "platform/base/variant.h"
#include "platform/com/dispatch.h"
#include "platform/com/picture.h"

namespace pelisk::lists {

// A colour travels as a 32-bit signed number (system colours keep their high bit).
inline vb::Variant colour_value(std::uint32_t c) { return vb::Variant(static_cast<std::int32_t>(c)); }
inline std::uint32_t colour_of(const vb::Variant& v) { return static_cast<std::uint32_t>(v.to_int32()); }

// A picture travels as an object; no picture is Nothing, and anything but an object is none.
inline vb::Variant picture_value(const com::Ref<com::Picture>& p) { return p ? vb::Variant(p) : vb::Variant::nothing(); }
inline com::Ref<com::Picture> picture_of(const vb::Variant& v) {
    if (v.is_nothing() || !v.is_object()) return nullptr;
    return vb::ref_cast<com::Picture>(v.to_object());
}

// A colour property of control T, published by name and DISPID.
template <class T>
struct ColourMember {
    const char* name;
    com::DispId id;
    std::uint32_t (T::*get)() const;
    void (T::*let)(std::uint32_t);
};

template <class T, std::size_t N>
void add_colour_members(com::DispatchTable& t, const ColourMember<T> (&members)[N]) {
    for (const ColourMember<T>& c : members) {
        auto get = c.get;
        auto let = c.let;
        t.property<T>(c.name, c.id, [get](T& x) { return colour_value((x.*get)()); },
                      [let](T& x, const vb::Variant& v) { (x.*let)(colour_of(v)); });
    }
}

}  // namespace pelisk::lists
