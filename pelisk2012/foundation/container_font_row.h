#pragma once
// The Font row of a control whose font follows its container's: a new control takes the
// container's font (or, without one, the default font), a stored form is read against the
// same, and the font is written only when it is not the container's own.
//
// The control gives `com::Ref<com::Font> Font() const` and is a vb::UserControl, whose
// surface keeps the font.

#include <cstdint>
#include <string_view>

#include "platform/com/property_table.h"
#include "platform/vb/user_control.h"

namespace pelisk {

template <class T>
com::PropertyRow<T>& container_font_row(com::PropertyTable<T>& t, com::DispId id, std::uint32_t follow) {
    auto ambient = [](const T& c) { return c.Ambient().Font; };
    auto or_default = [ambient](const T& c) {
        const com::Ref<com::Font> a = ambient(c);
        return a ? a : com::Font::default_font();
    };
    return t
        .template accessor<com::Ref<com::Font>>(
            "Font", id, [](const T& c) { return c.Font(); },
            [](T& c, com::Ref<com::Font> f) { c.vb::UserControl::Font(std::move(f)); }, 0, follow)
        .default_from([ambient](const T& c) { return vb::Variant(ambient(c)); })
        .starts_from([or_default](const T& c) { return vb::Variant(or_default(c)); })
        .read_by([or_default](T& c, const com::PropertyBag& bag, std::string_view key, const vb::Variant&) {
            c.vb::UserControl::Font(bag.read_font(key, or_default(c)));
        });
}

}  // namespace pelisk
