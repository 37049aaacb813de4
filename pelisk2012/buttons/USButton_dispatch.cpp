// The late-bound face of USButton: its members by name and DISPID, as the application, the
// message boxes and the form frame's theme walk call them.
#include "pelisk2012/buttons/USButton.h"

#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace {

using T = USButton;
using com::Args;
using vb::Variant;

// Anything but a live object reference, Nothing included, gives a null reference, so the caller
// has to accept null.
com::Ref<com::Picture> picture_of(const Variant& v) {
    if (v.is_nothing() || !v.is_object()) return nullptr;
    return vb::ref_cast<com::Picture>(v.to_object());
}

}  // namespace

// The table is built by the lambda on the first call and then shared by every button for the rest
// of the program. For that reason each entry gets its button as the parameter b and captures
// nothing. The table is const afterwards, so every member has to be added before the lambda
// returns.
const com::DispatchTable* USButton::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USButton", com::Guid::of("{B81AF500-7FB0-4D14-9351-FA9E0DB03FD9}"),
                             com::Guid::of("{DAD0B6E2-BC58-44DC-A161-4E179E67278C}"),
                             com::Guid::of("{9AD88446-36EE-49EF-B92A-BB211F238DDE}"));
        // The picture loads; their size arguments are by reference.
        t.method("LoadImage_FromUSImageList", 0x60030042, com::DispatchTable::bind<T>([](T& b, Args& a) -> Variant {
                     // An omitted third argument falls back to the same "key" as the C++ default
                     // in the class declaration.
                     return b.LoadImage_FromUSImageList(&com::object_of(com::arg(a, 0)), com::arg(a, 1),
                                                        com::opt_arg(a, 2, std::string("key")));
                 }));
        t.method("LoadImage_FromStdPicture", 0x60030043, com::DispatchTable::bind<T>([](T& b, Args& a) -> Variant {
                     // The temporary reference from picture_of lasts until the full expression
                     // ends, so the raw pointer stays valid throughout the load.
                     return b.LoadImage_FromStdPicture(picture_of(com::arg(a, 0)).get());
                 }));
        t.method("LoadImage_FromHandle", 0x60030044, com::DispatchTable::bind<T>([](T& b, Args& a) -> Variant {
                     // The number arrives signed and the cast keeps its bits: -2 becomes
                     // 0xFFFFFFFE.
                     return b.LoadImage_FromHandle(static_cast<std::uint32_t>(com::arg(a, 0).to_int32()));
                 }));
        // Carries three consecutive by-reference size arguments, starting at index first, into a
        // load and back out. An omitted one starts as 0, which the load takes as a request for its
        // default.
        struct Sizes {
            std::int32_t w, h, d;
            Sizes(const Args& a, std::size_t first)
                : w(com::opt_arg(a, first, 0).to_int32()), h(com::opt_arg(a, first + 1, 0).to_int32()),
                  d(com::opt_arg(a, first + 2, 0).to_int32()) {}
            void back(Args& a, std::size_t first) const {
                const std::int32_t v[] = {w, h, d};
                // The bounds test comes first so that a short argument list is never indexed past
                // its end. With three arguments and first = 1, width and height go back to a[1]
                // and a[2], while depth would be a[3] and is skipped.
                for (std::size_t i = 0; i < 3; ++i)
                    if (first + i < a.size() && !a[first + i].is_missing()) a[first + i] = v[i];
            }
        };
        t.method("LoadImage_FromArray", 0x60030045, com::DispatchTable::bind<T>([](T& b, Args& a) -> Variant {
                     vb::ByteArray bytes = com::arg(a, 0).to_bytes();
                     Sizes s(a, 1);
                     // The result is held in r because the sizes must be copied back after the
                     // load and before returning. This happens on failure too.
                     bool r = b.LoadImage_FromArray(bytes, s.w, s.h, s.d);
                     s.back(a, 1);
                     return r;
                 }));
        t.method("LoadImage_FromFile", 0x60030046, com::DispatchTable::bind<T>([](T& b, Args& a) -> Variant {
                     Sizes s(a, 1);
                     bool r = b.LoadImage_FromFile(com::arg(a, 0).to_string(), s.w, s.h, s.d);
                     s.back(a, 1);
                     return r;
                 }));
        t.method("LoadImage_FromResource", 0x60030047, com::DispatchTable::bind<T>([](T& b, Args& a) -> Variant {
                     const Variant& global = com::arg(a, 0);
                     // A global that is Nothing or no object becomes a null pointer here, so
                     // object_of is never asked to convert it.
                     com::Object* module = global.is_object() && !global.is_nothing() ? &com::object_of(global) : nullptr;
                     // The sizes follow the global, section and ID, so they occupy arguments 3 to
                     // 5.
                     Sizes s(a, 3);
                     bool r = b.LoadImage_FromResource(module, com::arg(a, 1), com::arg(a, 2), s.w, s.h, s.d);
                     s.back(a, 3);
                     return r;
                 }));
        t.method("ClearPicture32Dib", 0x60030049, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                     b.ClearPicture32Dib();
                     return {};
                 }));
        // The same name is passed twice because it is overloaded: one use resolves to the getter,
        // the other to the setter.
        com::publish_accessor<T>(t, "FontBold", 0x6803001B, &T::FontBold, &T::FontBold);
        com::publish_accessor<T>(t, "FontItalic", 0x6803001A, &T::FontItalic, &T::FontItalic);
        com::publish_accessor<T>(t, "FontSize", 0x68030019, &T::FontSize, &T::FontSize);
        com::publish_accessor<T>(t, "FontStrikeThru", 0x68030018, &T::FontStrikeThru, &T::FontStrikeThru);
        com::publish_accessor<T>(t, "FontUnderline", 0x68030017, &T::FontUnderline, &T::FontUnderline);
        t.get("hDc", 0x68030011, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                  return static_cast<std::int32_t>(b.hDc().id);
              }));
        t.get("hWnd", 0x68030010, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                  return static_cast<std::int32_t>(b.hWnd().id);
              }));
        t.method("Refresh", 0x6003005B, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                     b.Refresh();
                     return {};
                 }));
        t.method("DestroyToolTip", 0x60030072, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                     b.DestroyToolTip();
                     return {};
                 }));
        t.method("CreateToolTip", 0x60030073, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                     b.CreateToolTip();
                     return {};
                 }));
        // Adds the members declared in the property table, so a property published there needs no
        // entry of its own here.
        USButton::properties().publish(t);
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
