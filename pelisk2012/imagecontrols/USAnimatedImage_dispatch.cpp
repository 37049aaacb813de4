// The late-bound face of USAnimatedImage: the application stops the animation by DISPID
// (Action = 0) and the designer's property browser reads and writes the properties.
#include "pelisk2012/imagecontrols/USAnimatedImage.h"

#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace {

using T = USAnimatedImage;
using com::Args;
using vb::Variant;

// Late-bound callers pass colour tables as byte arrays of 4-byte little-endian entries (the
// runtime's variants carry no Long arrays).
std::vector<std::int32_t> longs_of(const Variant& v) {
    // A variant that holds no byte array gives an empty list instead of an error, so the caller
    // sees a colour table without entries.
    std::vector<std::int32_t> out;
    if (!v.is_byte_array()) return out;
    const vb::ByteArray b = v.to_bytes();
    // The bound is i + 3 < size, not i < size - 3: the size is unsigned and the subtraction would
    // wrap around for arrays of 0 to 2 bytes. Ten bytes give two entries and the last two bytes
    // are dropped.
    for (std::size_t i = 0; i + 3 < b.size(); i += 4)
        out.push_back(static_cast<std::int32_t>(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | std::uint32_t(b[i + 3]) << 24));
    return out;
}

// The inverse of longs_of, low byte first: 0x00FF8040 becomes 40 80 FF 00. Shifting the unsigned
// value brings in zeros for negative entries too.
Variant bytes_of(const std::vector<std::int32_t>& entries) {
    vb::ByteArray b;
    for (std::int32_t e : entries)
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(std::uint32_t(e) >> (8 * k)));
    return Variant(std::move(b));
}

}  // namespace

const com::DispatchTable* USAnimatedImage::dispatch_table() const {
    // Built once, on the first call, and shared by all instances; the handlers therefore capture
    // nothing and get their control as c.
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USAnimatedImage", com::Guid::of("{D61D1147-C68F-4AC4-A37B-ADA9C3CE9706}"),
                             com::Guid::of("{81A296E1-D363-4BEB-8246-2D45D372B22F}"),
                             com::Guid::of("{D0528912-D485-4357-B0F2-C25B3D9DD066}"));
        properties().publish(t);
        t.method("LoadAnimatedGIF_File", 0x60030016, com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
                     return c.LoadAnimatedGIF_File(com::arg(a, 0).to_string());
                 }));
        t.method("LoadAnimatedGIF_Remote", 0x60030017, com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
                     c.LoadAnimatedGIF_Remote(com::arg(a, 0).to_string());
                     return {};
                 }));
        t.method("LoadAnimatedGIF_Array", 0x60030018, com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
                     const Variant& v = com::arg(a, 0);
                     // An argument of another type becomes an empty array, which the control
                     // refuses while keeping its animation.
                     return c.LoadAnimatedGIF_Array(v.is_byte_array() ? v.to_bytes() : vb::ByteArray{});
                 }));
        t.method("GetPalette", 0x60030019, com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
                     std::vector<std::int32_t> entries;
                     const bool ok = c.GetPalette(com::arg(a, 0).to_int32(), entries);
                     // The caller's variable is written only after a successful read and only if a
                     // second argument was passed.
                     if (ok && a.size() > 1) com::arg_ref(a, 1) = bytes_of(entries);
                     return ok;
                 }));
        t.method("SetPalette", 0x6003001A, com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
                     return c.SetPalette(com::arg(a, 0).to_int32(), longs_of(com::arg(a, 1)));
                 }));
        t.method("Refresh", 0x6003001B, com::DispatchTable::bind<T>([](T& c, Args&) -> Variant {
                     c.Refresh();
                     return {};
                 }));
        t.method("CacheColorTables", 0x6003001C,
                 com::DispatchTable::bind<T>([](T& c, Args&) -> Variant { return c.CacheColorTables(); }));
        t.method("RestoreColorTables", 0x6003001D, com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
                     // The argument goes both ways: left out it reads as False, and when present
                     // it gets back the value the control left in the flag, whether or not the
                     // restore worked.
                     bool release = com::opt_arg(a, 0, Variant(false)).to_bool();
                     const bool ok = c.RestoreColorTables(release);
                     if (!a.empty()) com::arg_ref(a, 0) = Variant(release);
                     return ok;
                 }));
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
