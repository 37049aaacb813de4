// The late-bound face of USComboBox: its members by name and DISPID, as the application and
// the form frame's theme walk call them.
#include "pelisk2012/lists/USComboBox.h"

#include "pelisk2012/lists/combo_list_ids.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace {

using T = USComboBox;
using com::Args;
using vb::Variant;
namespace id = combo::list_id;

// Wraps a callable taking the combo box and the arguments as a table entry. The callable is copied
// into the closure, because the entry is called long after this function has returned. What it
// returns is converted to a Variant here, so an entry may hand back a plain number or string.
template <class F>
com::Invoker call(F f) {
    return com::DispatchTable::bind<T>([f](T& c, Args& a) -> Variant { return f(c, a); });
}

}  // namespace

// The table is built on the first call and shared by every combo box, so no entry may capture an
// instance: each gets its object as the parameter c. The entries are written inside this member
// function because several reach private members such as add_item and list_get, which a free
// function could not.
const com::DispatchTable* USComboBox::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USComboBox");
        // Text, the default member.
        properties().publish_group(t, text_run);
        // Items, forwarded to the list with their arguments as given.
        t.method("AddItem", 0x60030062, call([](T& c, Args& a) -> Variant {
                     // The value read is dropped here; the full argument list then goes on
                     // unchanged, so the optional arguments are not unpacked at this level.
                     com::arg(a, 0);
                     c.add_item(a);
                     return {};
                 }));
        t.method("ModifyItem", 0x60030063, call([](T& c, Args& a) -> Variant {
                     // Argument 1 is the item's new text; argument 0 is its index.
                     com::arg(a, 1);
                     c.modify_item(a);
                     return {};
                 }));
        // The per-item properties are the list's own, reached under the list's DISPIDs with
        // the arguments as given (the index first, the value last).
        auto forward = [&t](const char* name, com::DispId own, com::DispId list,
                            com::InvokeKind put = com::InvokeKind::PropertyLet) {
            // The list's DISPID is captured by value, since forward's parameters are gone by the
            // time the entry runs.
            t.get(name, own, call([list](T& c, Args& a) -> Variant { return c.list_get(list, a); }));
            // PropertyGet passed as the put kind marks a read-only property: the getter is
            // registered and no put follows.
            if (put == com::InvokeKind::PropertyGet) return;
            // Setting ItemData of row 2 to 7 arrives as the arguments 2, 7 and leaves through
            // list_let under id::ItemData.
            t.add(name, own, put, call([list, put](T& c, Args& a) -> Variant {
                      if (put == com::InvokeKind::PropertySet) c.list_set(list, a);
                      else c.list_let(list, a);
                      return {};
                  }));
        };
        forward("Item", 0x6803000C, id::Item);
        forward("ItemData", 0x6803000B, id::ItemData);
        forward("CurrentItemData", 0x6803000A, id::CurrentItemData, com::InvokeKind::PropertyGet);
        forward("ItemIcon", 0x68030009, id::ItemIcon);
        forward("ItemIconSelected", 0x68030008, id::ItemIconSelected);
        forward("ItemForeColor", 0x68030007, id::ItemForeColor);
        forward("ItemEnabled", 0x68030006, id::ItemEnabled);
        forward("ItemToolTip", 0x68030005, id::ItemToolTip);
        // A picture is an object, so its put is registered as PropertySet and goes through
        // list_set.
        forward("ItemMouseIcon", 0x68030004, id::ItemMouseIcon, com::InvokeKind::PropertySet);
        forward("ItemSeparatorLine", 0x68030003, id::ItemSeparatorLine);
        forward("ItemTextShadow", 0x68030002, id::ItemTextShadow);
        forward("ItemTag", 0x68030001, id::ItemTag);
        forward("CurrentItemTag", 0x68030000, id::CurrentItemTag, com::InvokeKind::PropertyGet);
        t.get("ListCount", 0x6803001D, call([](T& c, Args&) -> Variant { return c.ListCount(); }));
        // Unlike the forwarded members, this pair runs the combo box's own getter and setter.
        com::publish_accessor<T>(t, "ListIndex", 0x6803001B, &T::ListIndex, &T::ListIndex);
        t.get("TextTrim", 0x68030011, call([](T& c, Args&) -> Variant { return c.TextTrim(); }));
        t.get("TextLen", 0x68030010, call([](T& c, Args&) -> Variant { return c.TextLen(); }));
        t.get("TextLenEx", 0x6803000F, call([](T& c, Args&) -> Variant { return c.TextLenEx(); }));
        t.get("TextLCase", 0x6803000E, call([](T& c, Args&) -> Variant { return c.TextLCase(); }));
        t.get("TextUCase", 0x6803000D, call([](T& c, Args&) -> Variant { return c.TextUCase(); }));
        t.method("Clear", 0x60030067, call([](T& c, Args&) -> Variant {
                     c.Clear();
                     return {};
                 }));
        t.method("RemoveItem", 0x60030073, call([](T& c, Args& a) -> Variant {
                     c.RemoveItem(com::arg(a, 0).to_int32());
                     return {};
                 }));
        t.method("SetUSImageList", 0x60030074, call([](T& c, Args& a) -> Variant {
                     const Variant& o = com::arg(a, 0);
                     com::Object* obj = nullptr;
                     // A number, a string or Nothing leaves obj null, and so does an object that
                     // is not a com::Object.
                     if (o.is_object() && !o.is_nothing()) obj = dynamic_cast<com::Object*>(o.to_object().get());
                     // The key can be left out by a short argument list or by a missing
                     // placeholder; the size is tested first so that a[1] exists. The default must
                     // match the one in the class declaration, which does not apply when both
                     // arguments are passed.
                     c.SetUSImageList(obj, a.size() > 1 && !a[1].is_missing() ? a[1] : Variant(std::string("Key")));
                     return {};
                 }));
        t.method("Order", 0x60030076, call([](T& c, Args&) -> Variant {
                     c.Order();
                     return {};
                 }));
        // The drop-down, the keys and the edit part.
        t.method("RestartCombo", 0x60030039, call([](T& c, Args&) -> Variant {
                     c.RestartCombo();
                     return {};
                 }));
        t.method("FindFirst", 0x60030045, call([](T& c, Args& a) -> Variant {
                     // FindFirst("ab") runs as FindFirst("ab", 0, false), the same defaults as the
                     // C++ declaration.
                     return c.FindFirst(com::arg(a, 0).to_string(), com::opt_arg(a, 1, 0).to_int32(),
                                        com::opt_arg(a, 2, false).to_bool());
                 }));
        // The switches of the look and the behaviour, and the appearance.
        properties().publish_group(t, switches_run);
        // Handles go out as signed 32-bit numbers, so an id of 0x80000001 reads as -2147483647.
        t.get("hWnd", 0x68030020, call([](T& c, Args&) -> Variant { return static_cast<std::int32_t>(c.hWnd().id); }));
        t.get("hDc", 0x6803001F, call([](T& c, Args&) -> Variant { return static_cast<std::int32_t>(c.hDc().id); }));
        properties().publish_group(t, last_run);
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
