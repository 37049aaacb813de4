// The late-bound members the check box and the option button share.
#include "pelisk2012/buttons/ToggleControl.h"

#include "platform/com/property_table.h"

namespace pelisk {

namespace {

using T = ToggleControl;
using com::Args;
using vb::Variant;

}  // namespace

// Takes the id of Refresh as a parameter, so a control can publish it under a number of its own,
// while the font members and hWnd keep the ids fixed here.
void ToggleControl::add_common_members(com::DispatchTable& t, com::DispId refresh_id) {
    properties().publish(t);
    com::publish_accessor<T>(t, "FontBold", 0x68030009, &T::FontBold, &T::FontBold);
    com::publish_accessor<T>(t, "FontItalic", 0x68030008, &T::FontItalic, &T::FontItalic);
    com::publish_accessor<T>(t, "FontSize", 0x68030007, &T::FontSize, &T::FontSize);
    com::publish_accessor<T>(t, "FontUnderline", 0x68030006, &T::FontUnderline, &T::FontUnderline);
    com::publish_accessor<T>(t, "FontStrikeThru", 0x68030005, &T::FontStrikeThru, &T::FontStrikeThru);
    // Registered with a getter alone, so late-bound code can read the handle but gets no setter
    // from this row.
    t.get("hWnd", 0x68030003, com::DispatchTable::bind<T>([](T& c, Args&) -> Variant {
              return static_cast<std::int32_t>(c.hWnd().id);
          }));
    t.method("Refresh", refresh_id, com::DispatchTable::bind<T>([](T& c, Args&) -> Variant {
                 c.Refresh();
                 return {};
             }));
}

// A separate call, so a control can take the shared members without this one; the empty Variant
// stands for a method that returns no value.
void ToggleControl::add_disable_refresh(com::DispatchTable& t, com::DispId id) {
    t.method("DisableRefresh", id, com::DispatchTable::bind<T>([](T& c, Args&) -> Variant {
                 c.DisableRefresh();
                 return {};
             }));
}

}  // namespace pelisk
