#pragma once
// What the list box, the combo box and their late-bound faces share: colours and pictures
// as they travel in a Variant, and the font a new control starts from.

#include <cstdint>

#include "platform/base/variant.h"
#include "platform/com/font.h"
#include "platform/com/picture.h"
#include "platform/vb/user_control.h"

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

// The container's font, or the default font without one.
inline com::Ref<com::Font> container_font(const vb::UserControl& c) {
    const com::Ref<com::Font> a = c.Ambient().Font;
    return a ? a : com::Font::default_font();
}

}  // namespace pelisk::lists
