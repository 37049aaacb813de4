// The late-bound face of USScrollBar: the list box sets Value, Max, LargeChange and Enabled
// and reads Value and Max through these DISPIDs.
#include "pelisk2012/lists/USScrollBar.h"

#include "platform/com/dispatch.h"

namespace pelisk {

namespace {

using T = USScrollBar;
using com::Args;
using vb::Variant;

// A Long property: its get and its let by the member functions of the control.
void long_prop(com::DispatchTable& t, const char* name, com::DispId id, std::int32_t (T::*get)() const,
               void (T::*let)(std::int32_t)) {
    t.property<T>(name, id, [get](T& b) { return Variant((b.*get)()); },
                  [let](T& b, const Variant& v) { (b.*let)(v.to_int32()); });
}

}  // namespace

const com::DispatchTable* USScrollBar::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USScrollBar");
        t.method("Refresh", 0x6003000A, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                     b.Refresh();
                     return {};
                 }));
        t.property<T>("Enabled", 0x68030009, [](T& b) { return Variant(b.Enabled()); },
                      [](T& b, const Variant& v) { b.Enabled(v.to_bool()); });
        long_prop(t, "Max", 0x68030008, &T::Max, &T::Max);
        long_prop(t, "Min", 0x68030007, &T::Min, &T::Min);
        long_prop(t, "Value", 0, &T::Value, &T::Value);
        long_prop(t, "SmallChange", 0x68030006, &T::SmallChange, &T::SmallChange);
        long_prop(t, "LargeChange", 0x68030005, &T::LargeChange, &T::LargeChange);
        long_prop(t, "ChangeDelay", 0x68030004, &T::ChangeDelay, &T::ChangeDelay);
        long_prop(t, "ChangeFrequency", 0x68030003, &T::ChangeFrequency, &T::ChangeFrequency);
        t.property<T>("Orientation", 0x68030002, [](T& b) { return Variant(static_cast<std::int32_t>(b.Orientation())); },
                      [](T& b, const Variant& v) { b.Orientation(v.to_int32()); });
        t.property<T>("ShowButtons", 0x68030001, [](T& b) { return Variant(b.ShowButtons()); },
                      [](T& b, const Variant& v) { b.ShowButtons(v.to_bool()); });
        t.get("hWnd", 0x68030000, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                  return static_cast<std::int32_t>(b.hWnd().id);
              }));
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
