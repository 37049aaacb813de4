// The late-bound members the check box and the option button share.
#include "pelisk2012/buttons/ToggleControl.h"

namespace pelisk {

namespace {

using T = ToggleControl;
using com::Args;
using vb::Variant;

template <class Get, class Let>
void prop(com::DispatchTable& t, const char* name, com::DispId id, Get get, Let let) {
    t.get(name, id, com::DispatchTable::bind<T>([get](T& c, Args&) -> Variant { return get(c); }));
    t.let(name, id, com::DispatchTable::bind<T>([let](T& c, Args& a) -> Variant {
              let(c, com::arg(a, a.size() - 1));
              return {};
          }));
}

Variant colour(std::uint32_t c) { return Variant(static_cast<std::int32_t>(c)); }
std::uint32_t colour_of(const Variant& v) { return static_cast<std::uint32_t>(v.to_int32()); }

com::Ref<com::Picture> picture_of(const Variant& v) {
    if (v.is_nothing() || !v.is_object()) return nullptr;
    return vb::ref_cast<com::Picture>(v.to_object());
}

}  // namespace

void ToggleControl::add_common_members(com::DispatchTable& t, com::DispId refresh_id) {
    prop(t, "Alignment", 0x6803000F, [](T& c) { return Variant(static_cast<std::int32_t>(c.Alignment())); },
         [](T& c, const Variant& v) { c.Alignment(static_cast<ENUM_ALIGN_OPTION>(v.to_int32())); });
    prop(t, "BackColor", 0x6803000E, [](T& c) { return colour(c.BackColor()); },
         [](T& c, const Variant& v) { c.BackColor(colour_of(v)); });
    prop(t, "BackStyle", 0x6803000D, [](T& c) { return Variant(c.BackStyle()); },
         [](T& c, const Variant& v) { c.BackStyle(v.to_int16()); });
    prop(t, "Caption", 0x6803000C, [](T& c) { return Variant(c.Caption()); },
         [](T& c, const Variant& v) { c.Caption(v.to_string()); });
    prop(t, "Enabled", 0x6803000B, [](T& c) { return Variant(c.Enabled()); },
         [](T& c, const Variant& v) { c.Enabled(v.to_bool()); });
    t.get("Font", 0x6803000A, com::DispatchTable::bind<T>([](T& c, Args&) -> Variant { return Variant(c.Font()); }));
    t.set("Font", 0x6803000A, com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
              c.Font(vb::ref_cast<com::Font>(com::arg(a, a.size() - 1).to_object()));
              return {};
          }));
    prop(t, "FontBold", 0x68030009, [](T& c) { return Variant(c.FontBold()); },
         [](T& c, const Variant& v) { c.FontBold(v.to_bool()); });
    prop(t, "FontItalic", 0x68030008, [](T& c) { return Variant(c.FontItalic()); },
         [](T& c, const Variant& v) { c.FontItalic(v.to_bool()); });
    prop(t, "FontSize", 0x68030007, [](T& c) { return Variant(c.FontSize()); },
         [](T& c, const Variant& v) { c.FontSize(v.to_int16()); });
    prop(t, "FontUnderline", 0x68030006, [](T& c) { return Variant(c.FontUnderline()); },
         [](T& c, const Variant& v) { c.FontUnderline(v.to_bool()); });
    prop(t, "FontStrikeThru", 0x68030005, [](T& c) { return Variant(c.FontStrikeThru()); },
         [](T& c, const Variant& v) { c.FontStrikeThru(v.to_bool()); });
    prop(t, "ForeColor", 0x68030004, [](T& c) { return colour(c.ForeColor()); },
         [](T& c, const Variant& v) { c.ForeColor(colour_of(v)); });
    t.get("hWnd", 0x68030003, com::DispatchTable::bind<T>([](T& c, Args&) -> Variant {
              return static_cast<std::int32_t>(c.hWnd().id);
          }));
    t.get("MouseIcon", 0x68030002, com::DispatchTable::bind<T>([](T& c, Args&) -> Variant { return Variant(c.MouseIcon()); }));
    t.set("MouseIcon", 0x68030002, com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
              c.MouseIcon(picture_of(com::arg(a, a.size() - 1)));
              return {};
          }));
    prop(t, "MousePointer", 0x68030001, [](T& c) { return Variant(c.MousePointer()); },
         [](T& c, const Variant& v) { c.MousePointer(v.to_int16()); });
    t.method("Refresh", refresh_id, com::DispatchTable::bind<T>([](T& c, Args&) -> Variant {
                 c.Refresh();
                 return {};
             }));
    prop(t, "ShowFocusRect", 0x68030000, [](T& c) { return Variant(c.ShowFocusRect()); },
         [](T& c, const Variant& v) { c.ShowFocusRect(v.to_bool()); });
}

}  // namespace pelisk
