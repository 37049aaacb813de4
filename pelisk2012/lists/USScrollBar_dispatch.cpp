// The late-bound face of USScrollBar: the list box sets Value, Max, LargeChange and Enabled
// and reads Value and Max through these DISPIDs.
#include "pelisk2012/lists/USScrollBar.h"

#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace {

using T = USScrollBar;
using com::Args;
using vb::Variant;

}  // namespace

const com::DispatchTable* USScrollBar::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USScrollBar");
        t.method("Refresh", 0x6003000A, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                     b.Refresh();
                     return {};
                 }));
        properties().publish(t);
        t.get("hWnd", 0x68030000, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                  return static_cast<std::int32_t>(b.hWnd().id);
              }));
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
