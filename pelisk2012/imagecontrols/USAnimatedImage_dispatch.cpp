// The late-bound face of USAnimatedImage: the application stops the animation by DISPID
// (Action = 0) and the designer's property browser reads and writes the properties.
#include "pelisk2012/imagecontrols/USAnimatedImage.h"

#include "platform/base/error.h"
#include "platform/com/dispatch.h"

namespace pelisk {

namespace {

using T = USAnimatedImage;
using com::Args;
using vb::Variant;

void long_prop(com::DispatchTable& t, const char* name, com::DispId id, std::int32_t (T::*get)() const,
               void (T::*let)(std::int32_t)) {
    t.property<T>(name, id, [get](T& c) { return Variant((c.*get)()); },
                  [let](T& c, const Variant& v) { (c.*let)(v.to_int32()); });
}

template <class E>
void enum_prop(com::DispatchTable& t, const char* name, com::DispId id, E (T::*get)() const,
               void (T::*let)(std::int32_t)) {
    t.property<T>(name, id, [get](T& c) { return Variant(static_cast<std::int32_t>((c.*get)())); },
                  [let](T& c, const Variant& v) { (c.*let)(v.to_int32()); });
}

com::Ref<com::Picture> picture_arg(const Variant& v) {
    if (v.is_nothing() || v.is_empty()) return {};
    auto p = com::ref_cast<com::Picture>(v.to_object());
    if (!p) vb::raise(vb::ErrorNumber::TypeMismatch);
    return p;
}

Variant picture_value(const com::Ref<com::Picture>& p) {
    return p ? Variant(com::Ref<vb::ObjectBase>(p)) : Variant::nothing();
}

// Late-bound callers pass colour tables as byte arrays of 4-byte little-endian entries (the
// runtime's variants carry no Long arrays).
std::vector<std::int32_t> longs_of(const Variant& v) {
    std::vector<std::int32_t> out;
    if (!v.is_byte_array()) return out;
    const vb::ByteArray b = v.to_bytes();
    for (std::size_t i = 0; i + 3 < b.size(); i += 4)
        out.push_back(static_cast<std::int32_t>(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | std::uint32_t(b[i + 3]) << 24));
    return out;
}

Variant bytes_of(const std::vector<std::int32_t>& entries) {
    vb::ByteArray b;
    for (std::int32_t e : entries)
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(std::uint32_t(e) >> (8 * k)));
    return Variant(std::move(b));
}

}  // namespace

const com::DispatchTable* USAnimatedImage::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USAnimatedImage", com::Guid::of("{D61D1147-C68F-4AC4-A37B-ADA9C3CE9706}"),
                             com::Guid::of("{81A296E1-D363-4BEB-8246-2D45D372B22F}"),
                             com::Guid::of("{D0528912-D485-4357-B0F2-C25B3D9DD066}"));
        t.get("hWnd", 0x68030015, com::DispatchTable::bind<T>([](T& c, Args&) -> Variant { return c.hWnd(); }));
        t.get("AnimatedGIF", 0x68030014,
              com::DispatchTable::bind<T>([](T& c, Args&) -> Variant { return picture_value(c.AnimatedGIF()); }));
        auto set_gif = com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
            c.AnimatedGIF(picture_arg(com::arg(a, a.size() - 1)));
            return {};
        });
        t.let("AnimatedGIF", 0x68030014, set_gif);
        t.set("AnimatedGIF", 0x68030014, set_gif);
        t.get("CurrentFrame", 0x68030013,
              com::DispatchTable::bind<T>([](T& c, Args&) -> Variant { return c.CurrentFrame(); }));
        t.property<T>("AutoSize", 0x68030012, [](T& c) { return Variant(c.AutoSize()); },
                      [](T& c, const Variant& v) { c.AutoSize(v.to_bool()); });
        t.property<T>("Enabled", 0x68030011, [](T& c) { return Variant(c.Enabled()); },
                      [](T& c, const Variant& v) { c.Enabled(v.to_bool()); });
        t.property<T>("FrameCount", 0x68030010, [](T& c) { return Variant(c.FrameCount()); },
                      [](T& c, const Variant& v) { c.FrameCount(v.to_int32()); });
        t.get("ActualWidth", 0x6803000F, com::DispatchTable::bind<T>([](T& c, Args&) -> Variant { return c.ActualWidth(); }));
        t.get("ActualHeight", 0x6803000E,
              com::DispatchTable::bind<T>([](T& c, Args&) -> Variant { return c.ActualHeight(); }));
        enum_prop(t, "Stretch", 0x6803000D, &T::Stretch, &T::Stretch);
        long_prop(t, "MinFrameDelay", 0x6803000C, &T::MinFrameDelay, &T::MinFrameDelay);
        long_prop(t, "Loops", 0x6803000B, &T::Loops, &T::Loops);
        t.get("LoopsRemaining", 0x6803000A,
              com::DispatchTable::bind<T>([](T& c, Args&) -> Variant { return c.LoopsRemaining(); }));
        enum_prop(t, "Mirrored", 0x68030009, &T::Mirrored, &T::Mirrored);
        enum_prop(t, "Action", 0x68030008, &T::Action, &T::Action);
        enum_prop(t, "DelayAnimation", 0x68030007, &T::DelayAnimation, &T::DelayAnimation);
        t.get("MouseIcon", 0x68030006,
              com::DispatchTable::bind<T>([](T& c, Args&) -> Variant { return picture_value(c.MouseIcon()); }));
        auto set_icon = com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
            c.MouseIcon(picture_arg(com::arg(a, a.size() - 1)));
            return {};
        });
        t.set("MouseIcon", 0x68030006, set_icon);
        t.let("MouseIcon", 0x68030006, com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
                  c.MouseIcon(picture_arg(com::arg(a, a.size() - 1)));
                  c.PropertyChanged("MouseIcon");
                  return {};
              }));
        t.property<T>("MousePointer", 0x68030005, [](T& c) { return Variant(c.MousePointer()); },
                      [](T& c, const Variant& v) { c.MousePointer(v.to_int32()); });
        long_prop(t, "OffsetX", 0x68030004, &T::OffsetX, &T::OffsetX);
        long_prop(t, "OffsetY", 0x68030003, &T::OffsetY, &T::OffsetY);
        t.property<T>("BackColor", 0x68030002, [](T& c) { return Variant(static_cast<std::int32_t>(c.BackColor())); },
                      [](T& c, const Variant& v) { c.BackColor(static_cast<std::uint32_t>(v.to_int32())); });
        enum_prop(t, "BackStyle", 0x68030001, &T::BackStyle, &T::BackStyle);
        long_prop(t, "SteppedDelay", 0x68030000, &T::SteppedDelay, &T::SteppedDelay);
        t.method("LoadAnimatedGIF_File", 0x60030016, com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
                     return c.LoadAnimatedGIF_File(com::arg(a, 0).to_string());
                 }));
        t.method("LoadAnimatedGIF_Remote", 0x60030017, com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
                     c.LoadAnimatedGIF_Remote(com::arg(a, 0).to_string());
                     return {};
                 }));
        t.method("LoadAnimatedGIF_Array", 0x60030018, com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
                     const Variant& v = com::arg(a, 0);
                     return c.LoadAnimatedGIF_Array(v.is_byte_array() ? v.to_bytes() : vb::ByteArray{});
                 }));
        t.method("GetPalette", 0x60030019, com::DispatchTable::bind<T>([](T& c, Args& a) -> Variant {
                     std::vector<std::int32_t> entries;
                     const bool ok = c.GetPalette(com::arg(a, 0).to_int32(), entries);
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
