// The late-bound members the check box and the option button share.
#include "pelisk2012/buttons/ToggleControl.h"

#include "platform/com/property_table.h"

namespace pelisk {

namespace {

using T = ToggleControl;
using com::Args;
using vb::Variant;

}  // namespace

void ToggleControl::add_common_members(com::DispatchTable& t, com::DispId refresh_id) {
    properties().publish(t);
    t.property<T>("FontBold", 0x68030009, [](T& c) { return Variant(c.FontBold()); },
         [](T& c, const Variant& v) { c.FontBold(v.to_bool()); });
    t.property<T>("FontItalic", 0x68030008, [](T& c) { return Variant(c.FontItalic()); },
         [](T& c, const Variant& v) { c.FontItalic(v.to_bool()); });
    t.property<T>("FontSize", 0x68030007, [](T& c) { return Variant(c.FontSize()); },
         [](T& c, const Variant& v) { c.FontSize(v.to_int16()); });
    t.property<T>("FontUnderline", 0x68030006, [](T& c) { return Variant(c.FontUnderline()); },
         [](T& c, const Variant& v) { c.FontUnderline(v.to_bool()); });
    t.property<T>("FontStrikeThru", 0x68030005, [](T& c) { return Variant(c.FontStrikeThru()); },
         [](T& c, const Variant& v) { c.FontStrikeThru(v.to_bool()); });
    t.get("hWnd", 0x68030003, com::DispatchTable::bind<T>([](T& c, Args&) -> Variant {
              return static_cast<std::int32_t>(c.hWnd().id);
          }));
    t.method("Refresh", refresh_id, com::DispatchTable::bind<T>([](T& c, Args&) -> Variant {
                 c.Refresh();
                 return {};
             }));
}

void ToggleControl::add_disable_refresh(com::DispatchTable& t, com::DispId id) {
    t.method("DisableRefresh", id, com::DispatchTable::bind<T>([](T& c, Args&) -> Variant {
                 c.DisableRefresh();
                 return {};
             }));
}

}  // namespace pelisk
