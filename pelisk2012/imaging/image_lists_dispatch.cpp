// The late-bound face of the image lists: the button, the alpha-image control, the ribbon
// and the toolbar reach a holder's lists by member name (ImageLists, Item, Images, Key,
// Count, Render, ExtractIcon), and the image-list page walks them the same way.
#include "pelisk2012/imaging/image_lists.h"

#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace {

using com::Args;
using com::DispatchTable;
using vb::Variant;

// Fetches argument i as a 32-bit integer; the fallback takes the same conversion as a passed
// value. The bindings below hand over every parameter explicitly, so the C++ defaults in the class
// declarations do not apply to late-bound calls: a default changed there must be changed here as
// well.
std::int32_t i32(const Args& a, std::size_t i, std::int32_t fallback = 0) {
    return com::opt_arg(a, i, fallback).to_int32();
}
// An omitted text becomes empty, which for a Key argument means an image without a key.
std::string str(const Args& a, std::size_t i) {
    return com::opt_arg(a, i, std::string()).to_string();
}
// A missing optional Index stays missing, so that it names no image.
Variant index_arg(const Args& a, std::size_t i) {
    // A fallback of 0 would not do here, because read_index takes any number as a position and
    // would see position 0 instead of no index.
    return i < a.size() ? a[i] : Variant::missing();
}
// Handles cross the late-bound border as signed 32-bit numbers with the same bits: id 0x80000001
// goes out as -2147483647, and handle_arg casts it back to 0x80000001. Callers may therefore see
// negative handles and must not test them with "greater than 0".
Variant handle_value(std::uint32_t id) {
    return Variant(static_cast<std::int32_t>(id));
}
template <class H>
H handle_arg(const Args& a, std::size_t i) {
    // The cast to unsigned undoes handle_value; an omitted argument gives handle 0.
    return H(static_cast<std::uint32_t>(i32(a, i)));
}
ENUM_GRAY_SCALE_FORMULAS grey_arg(const Args& a, std::size_t i) {
    // Omitted, the formula is the enumeration value -1, not 0 as with i32's own fallback. A passed
    // number is cast as it stands, so the called method receives whatever value the caller chose.
    return static_cast<ENUM_GRAY_SCALE_FORMULAS>(i32(a, i, -1));
}

}  // namespace

const com::DispatchTable* cListImage::dispatch_table() const {
    using T = cListImage;
    // The table is built on the first call and then shared by all objects of the class, which is
    // why the bound lambdas capture nothing and receive their object as s. Being static, it
    // outlives every object, so the returned pointer stays valid. The other three classes follow
    // the same pattern.
    static const DispatchTable table = [] {
        DispatchTable t("cListImage");
        // The getter and the setter share one name; the parameter types of publish_accessor pick
        // the overload for each position, so the getter has to come first. The number is the
        // member's dispatch id: it must be unique within the table and stay stable, since callers
        // may hold on to it.
        com::publish_accessor<T>(t, "Key", 1, &T::Key, &T::Key);
        com::publish_accessor<T>(t, "Index", 2, &T::Index, &T::Index);
        com::publish_accessor<T>(t, "Tag", 3, &T::Tag, &T::Tag);
        // Width and Height are published with a getter alone, so late-bound code can read the size
        // but not assign it.
        t.get("Width", 4, DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.Width()); }));
        t.get("Height", 5, DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.Height()); }));
        // -4 is COM's standard id for a collection's enumerator (DISPID_NEWENUM). A single image
        // has nothing to enumerate, so the result wraps an empty reference.
        t.method("xcom_IEnum", -4, DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.xcom_IEnum()); }));
        return t;
    }();
    return &table;
}

const com::DispatchTable* cImageList::dispatch_table() const {
    using T = cImageList;
    static const DispatchTable table = [] {
        DispatchTable t("cImageList");
        // Hands out the list's own store, not a copy, so images added or removed through the
        // result change this list.
        t.get("Images", 1, DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.Images()); }));
        com::publish_accessor<T>(t, "Key", 2, &T::Key, &T::Key);
        com::publish_accessor<T>(t, "Index", 3, &T::Index, &T::Index);
        t.get("Width", 4, DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.Width()); }));
        t.get("Height", 5, DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.Height()); }));
        t.get("MaxImages", 6, DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.MaxImages()); }));
        t.method("xcom_IEnum", -4, DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.xcom_IEnum()); }));
        return t;
    }();
    return &table;
}

const com::DispatchTable* cListImages::dispatch_table() const {
    using T = cListImages;
    static const DispatchTable table = [] {
        DispatchTable t("cListImages", com::Guid::of("{6718F213-DD09-4BE8-9B6E-EEA775D27499}"),
                        com::Guid::of("{C4BE71C7-4C9A-4E91-BE53-C0CEEDB286B5}"));
        // Id 0 is COM's default member, so a caller can index the store without naming Item. The
        // index goes on as an unconverted Variant because its type carries meaning: read_index
        // takes the number 3 as a position but the text "3" as a key.
        t.get("Item", 0, DispatchTable::bind<T>([](T& s, Args& a) {
                  auto item = s.Item(com::arg(a, 0));
                  // An empty reference is turned into an explicit Nothing, which the caller can
                  // test for; the AddImage bindings report a picture that did not load in the same
                  // way.
                  return item ? Variant(item) : Variant::nothing();
              }));
        t.method("AddImage_fromStream", 0x60030008, DispatchTable::bind<T>([](T& s, Args& a) {
                     // The method takes a modifiable buffer, so it works on a local one; argument
                     // 0 is not written back, and the caller sees no change made to the bytes.
                     vb::ByteArray bytes = com::arg(a, 0).to_bytes();
                     auto item = s.AddImage_fromStream(bytes, index_arg(a, 1), str(a, 2), str(a, 3), i32(a, 4),
                                                       i32(a, 5), i32(a, 6, 32),
                                                       com::opt_arg(a, 7, true).to_bool());
                     return item ? Variant(item) : Variant::nothing();
                 }));
        t.method("Render", 0x60030009, DispatchTable::bind<T>([](T& s, Args& a) {
                     // With just index, device context, x and y passed, arguments 4 to 9 become 0,
                     // opacity becomes 100, light adjustment and angle 0, and centring is off.
                     // Opacity needs its own fallback, as the usual 0 would reach Render as zero
                     // opacity.
                     return Variant(s.Render(com::arg(a, 0), handle_arg<win::HDC>(a, 1), i32(a, 2), i32(a, 3),
                                             i32(a, 4), i32(a, 5), i32(a, 6), i32(a, 7), i32(a, 8), i32(a, 9),
                                             i32(a, 10, 100), grey_arg(a, 11),
                                             com::opt_arg(a, 12, 0.0f).to_single(),
                                             com::opt_arg(a, 13, 0.0f).to_single(),
                                             com::opt_arg(a, 14, false).to_bool()));
                 }));
        t.method("RenderRange", 0x6003000A, DispatchTable::bind<T>([](T& s, Args& a) {
                     // The C++ method requires all seven arguments, but here omitted coordinates
                     // and sizes arrive as 0.
                     s.RenderRange(com::arg(a, 0), com::arg(a, 1), handle_arg<win::HDC>(a, 2), i32(a, 3),
                                   i32(a, 4), i32(a, 5), i32(a, 6));
                     return Variant();
                 }));
        t.method("ExtractIcon", 0x6003000B, DispatchTable::bind<T>([](T& s, Args& a) {
                     std::int32_t depth = 0;
                     const win::HICON icon = s.ExtractIcon(com::arg(a, 0), &depth);
                     // The depth is an output argument: it is written back only if the caller
                     // passed a slot for it, since a[1] would otherwise lie past the end of the
                     // list.
                     if (a.size() > 1) a[1] = Variant(depth);
                     return handle_value(icon.id);
                 }));
        t.method("ExtractIconEx", 0x6003000C, DispatchTable::bind<T>([](T& s, Args& a) {
                     std::int32_t w = 0, h = 0, depth = 0;
                     const win::HICON icon = s.ExtractIconEx(
                         com::arg(a, 0), com::opt_arg(a, 1, false).to_bool(), com::opt_arg(a, 2, false).to_bool(),
                         i32(a, 3, 100), grey_arg(a, 4), com::opt_arg(a, 5, 0.0f).to_single(),
                         com::opt_arg(a, 6, 0.0f).to_single(), &w, &h, &depth);
                     // The three outputs are checked one by one because a caller may stop after
                     // any of them: with 8 arguments the width is written back, while height and
                     // depth are dropped.
                     if (a.size() > 7) a[7] = Variant(w);
                     if (a.size() > 8) a[8] = Variant(h);
                     if (a.size() > 9) a[9] = Variant(depth);
                     return handle_value(icon.id);
                 }));
        com::publish_accessor<T>(t, "DelayLoaded", 0x68030007, &T::DelayLoaded, &T::DelayLoaded);
        t.get("Count", 0x68030006, DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.Count()); }));
        t.method("Clear", 0x6003000D, DispatchTable::bind<T>([](T& s, Args&) {
                     s.Clear();
                     return Variant();
                 }));
        t.method("Remove", 0x6003000E, DispatchTable::bind<T>([](T& s, Args& a) {
                     s.Remove(com::arg(a, 0));
                     return Variant();
                 }));
        t.method("IsKeyAssigned", 0x6003000F, DispatchTable::bind<T>([](T& s, Args& a) {
                     // Unlike Item and Remove, this converts the argument to text first, so the
                     // number 5 asks about the key "5" and not about position 5.
                     return Variant(s.IsKeyAssigned(com::arg(a, 0).to_string()));
                 }));
        t.get("MaxImages", 0x68030005, DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.MaxImages()); }));
        t.method("AddImage_fromFile", 0x60030028, DispatchTable::bind<T>([](T& s, Args& a) {
                     auto item = s.AddImage_fromFile(com::arg(a, 0).to_string(), index_arg(a, 1), str(a, 2),
                                                     str(a, 3), i32(a, 4, 32), com::opt_arg(a, 5, true).to_bool());
                     return item ? Variant(item) : Variant::nothing();
                 }));
        t.method("AddImage_fromHandle", 0x6003002B, DispatchTable::bind<T>([](T& s, Args& a) {
                     auto item = s.AddImage_fromHandle(static_cast<std::uint32_t>(i32(a, 0)), index_arg(a, 1),
                                                       str(a, 2), str(a, 3), com::opt_arg(a, 4, true).to_bool());
                     return item ? Variant(item) : Variant::nothing();
                 }));
        t.method("AddImage_fromClipBoard", 0x60030027, DispatchTable::bind<T>([](T& s, Args& a) {
                     // There is no source argument in front, so Index is argument 0 and key, tag
                     // and scaling each sit one place earlier than in the other AddImage bindings
                     // that start with a picture source.
                     auto item = s.AddImage_fromClipBoard(index_arg(a, 0), str(a, 1), str(a, 2),
                                                          com::opt_arg(a, 3, true).to_bool());
                     return item ? Variant(item) : Variant::nothing();
                 }));
        t.method("AddImage_fromResource", 0x60030029, DispatchTable::bind<T>([](T& s, Args& a) {
                     const Variant host = com::opt_arg(a, 2, Variant::nothing());
                     // Anything that is not an object, an omitted host included, is passed as an
                     // empty reference instead of being converted; the method then adds nothing.
                     auto item = s.AddImage_fromResource(com::arg(a, 0), com::arg(a, 1),
                                                         host.is_object() ? host.to_object() : vb::Ref<vb::ObjectBase>(),
                                                         index_arg(a, 3), str(a, 4), str(a, 5), i32(a, 6), i32(a, 7),
                                                         i32(a, 8, 32), com::opt_arg(a, 9, true).to_bool());
                     return item ? Variant(item) : Variant::nothing();
                 }));
        t.method("AddImage_fromStdPicture", 0x6003002A, DispatchTable::bind<T>([](T& s, Args& a) {
                     const Variant picture = com::opt_arg(a, 0, Variant::nothing());
                     // Nothing, a non-object and an object of another class all end as a null
                     // pointer. The pointer itself owns nothing: the local picture Variant keeps
                     // the object alive until the call below has returned, so it must not be
                     // replaced by a temporary.
                     const auto* p = picture.is_object() ? dynamic_cast<const com::Picture*>(picture.to_object().get())
                                                         : nullptr;
                     auto item = s.AddImage_fromStdPicture(p, index_arg(a, 1), str(a, 2), str(a, 3),
                                                           com::opt_arg(a, 4, true).to_bool());
                     return item ? Variant(item) : Variant::nothing();
                 }));
        t.method("xcom_IEnum", -4, DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.xcom_IEnum()); }));
        return t;
    }();
    return &table;
}

const com::DispatchTable* cImageLists::dispatch_table() const {
    using T = cImageLists;
    static const DispatchTable table = [] {
        DispatchTable t("cImageLists");
        t.get("Item", 0, DispatchTable::bind<T>([](T& s, Args& a) {
                  auto item = s.Item(com::arg(a, 0));
                  return item ? Variant(item) : Variant::nothing();
              }));
        com::publish_accessor<T>(t, "Compression", 1, &T::Compression, &T::Compression);
        t.get("CompressionNeeded", 2,
              DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.CompressionNeeded()); }));
        t.get("Count", 3, DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.Count()); }));
        t.get("Version", 4, DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.Version()); }));
        t.method("Clear", 5, DispatchTable::bind<T>([](T& s, Args&) {
                     s.Clear();
                     return Variant();
                 }));
        t.method("Remove", 6, DispatchTable::bind<T>([](T& s, Args& a) {
                     s.Remove(com::arg(a, 0));
                     return Variant();
                 }));
        t.method("MaxImages", 7, DispatchTable::bind<T>([](T& s, Args& a) {
                     return Variant(s.MaxImages(com::arg(a, 0).to_int32(), com::arg(a, 1).to_int32()));
                 }));
        t.method("Add", 8, DispatchTable::bind<T>([](T& s, Args& a) {
                     // Width, height and key are read as required arguments; only the initial
                     // image count may be left out and is then 1.
                     return Variant(s.Add(com::arg(a, 0).to_int32(), com::arg(a, 1).to_int32(),
                                          com::arg(a, 2).to_string(), i32(a, 3, 1)));
                 }));
        t.method("IsKeyAssigned", 9, DispatchTable::bind<T>([](T& s, Args& a) {
                     return Variant(s.IsKeyAssigned(com::arg(a, 0).to_string()));
                 }));
        t.method("ImportImageList", 10, DispatchTable::bind<T>([](T& s, Args& a) {
                     // ImportImageList gets a span, which does not own its bytes, so this local
                     // array has to live until the call returns.
                     const vb::ByteArray bytes = com::arg(a, 0).to_bytes();
                     std::string key;
                     auto list = s.ImportImageList(bytes, key);
                     // The second argument is output only: its incoming value is not read, so a
                     // caller cannot choose the key this way. It is overwritten after a failed
                     // import too, with whatever the local key then holds.
                     if (a.size() > 1) a[1] = Variant(key);
                     return list ? Variant(list) : Variant::nothing();
                 }));
        t.method("ExportImageList", 11, DispatchTable::bind<T>([](T& s, Args& a) {
                     vb::ByteArray out;
                     const bool ok = s.ExportImageList(com::arg(a, 0), out);
                     // The bytes are moved into the caller's slot, so out must not be used
                     // afterwards. This happens whatever ok says, so a caller has to check the
                     // returned Boolean before using the array. Without a second argument the
                     // record is dropped and only the Boolean comes back.
                     if (a.size() > 1) a[1] = Variant(std::move(out));
                     return Variant(ok);
                 }));
        t.method("xcom_IEnum", -4, DispatchTable::bind<T>([](T& s, Args&) { return Variant(s.xcom_IEnum()); }));
        // Late-bound callers get the count; the sizes array has no late-bound form here.
        t.method("ImageSizesFromStream", 12, DispatchTable::bind<T>([](T& s, Args& a) {
                     vb::ByteArray bytes = com::arg(a, 0).to_bytes();
                     std::vector<std::int32_t> sizes;
                     return Variant(s.ImageSizesFromStream(bytes, sizes));
                 }));
        return t;
    }();
    return &table;
}

}  // namespace pelisk
