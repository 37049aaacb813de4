// The late-bound face of USListBox, by which the combo box drives its drop-down list.
#include "pelisk2012/lists/USListBox.h"

#include "pelisk2012/lists/variant_values.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace {

using T = USListBox;
using com::Args;
using vb::Variant;

using lists::colour_of;
using lists::colour_value;
using lists::picture_of;
using lists::picture_value;

// A present optional argument, or its default.
template <class F>
auto opt(const Args& a, std::size_t i, F convert, decltype(convert(Variant())) fallback) {
    // The size test comes first, so a[i] is read only when it exists. A list that is too short and
    // an argument skipped in the middle both end in the fallback.
    if (i >= a.size() || a[i].is_missing()) return fallback;
    return convert(a[i]);
}

// The eleven fields of AddItem and ModifyItem from `first` on.
struct ItemArgs {
    Variant item;
    std::int32_t data, icon, icon_selected;
    std::uint32_t fore;
    bool enabled;
    std::string tooltip;
    com::Ref<com::Picture> mouse_icon;
    bool separator, shadow;
    std::string tag;
};

// Reads the fields by position, counted from `first`. AddItem passes 0; ModifyItem passes 1, as
// its argument 0 is the index. The tag is thus argument 10 for AddItem and argument 11 for
// ModifyItem.
ItemArgs item_args(const Args& a, std::size_t first) {
    auto i32 = [](const Variant& v) { return v.to_int32(); };
    auto boolean = [](const Variant& v) { return v.to_bool(); };
    auto text = [](const Variant& v) { return v.to_string(); };
    ItemArgs r;
    // The item has no default here, while the ten arguments after it may each be left out.
    r.item = com::arg(a, first);
    r.data = opt(a, first + 1, i32, 0);
    // An omitted icon is stored as -1, which keeps it distinct from an explicit 0.
    r.icon = opt(a, first + 2, i32, -1);
    r.icon_selected = opt(a, first + 3, i32, -1);
    r.fore = opt(a, first + 4, colour_of, 0u);
    // An omitted flag must mean enabled: iScr_MouseDown passes over an item whose flag is false,
    // so the opposite default would make plain items unclickable.
    r.enabled = opt(a, first + 5, boolean, true);
    r.tooltip = opt(a, first + 6, text, std::string());
    r.mouse_icon = opt(a, first + 7, picture_of, com::Ref<com::Picture>());
    r.separator = opt(a, first + 8, boolean, false);
    r.shadow = opt(a, first + 9, boolean, false);
    r.tag = opt(a, first + 10, text, std::string());
    return r;
}

// Adapts a function on the box and its arguments to the table's invoker. The function is captured
// by value because the static table outlives the registration that made it.
template <class F>
com::Invoker call(F f) {
    return com::DispatchTable::bind<T>([f](T& b, Args& a) -> Variant { return f(b, a); });
}

// A property of one item: its get takes the index, its let the index and the value.
template <class Get, class Let>
void indexed(com::DispatchTable& t, const char* name, com::DispId id, Get get, Let let, bool set = false) {
    // The index is argument 0, and whatever the getter returns is converted to the Variant the
    // table expects.
    t.get(name, id, call([get](T& b, Args& a) -> Variant { return get(b, com::arg(a, 0).to_int32()); }));
    // The value is taken from the end and the index from the front. For ItemTag(3) = "x" the
    // arguments are 3 and "x", so a.size() - 1 is 1 and picks "x".
    auto assign = call([let](T& b, Args& a) -> Variant {
        let(b, com::arg(a, 0).to_int32(), com::arg(a, a.size() - 1));
        return {};
    });
    // Object values are assigned through Set and plain values through Let, so one assigner is
    // registered under one of the two forms. Of the properties below, ItemMouseIcon is the one
    // that asks for Set.
    if (set) t.set(name, id, assign);
    else t.let(name, id, assign);
}

}  // namespace

// The table is built once, on the first call, and shared by all list boxes. The handlers therefore
// take the box as `b` and must not capture `this`, which would tie the table to the first
// instance.
const com::DispatchTable* USListBox::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USListBox");
        // The item store.
        t.method("AddItem", 0x60030035, call([](T& b, Args& a) -> Variant {
                     // The arguments are unpacked in full before the box is called, so a
                     // conversion that throws leaves the store as it was.
                     ItemArgs r = item_args(a, 0);
                     b.AddItem(r.item, r.data, r.icon, r.icon_selected, r.fore, r.enabled, r.tooltip, r.mouse_icon,
                               r.separator, r.shadow, r.tag);
                     return {};
                 }));
        t.method("ModifyItem", 0x60030036, call([](T& b, Args& a) -> Variant {
                     // The fields start at argument 1, behind the index.
                     ItemArgs r = item_args(a, 1);
                     // ModifyItem replaces the whole record, so an omitted argument resets its
                     // field to the default instead of keeping the old value. ModifyItem 2, "x"
                     // leaves item 2 with icon -1, an empty tag and enabled.
                     b.ModifyItem(com::arg(a, 0).to_int32(), r.item, r.data, r.icon, r.icon_selected, r.fore,
                                  r.enabled, r.tooltip, r.mouse_icon, r.separator, r.shadow, r.tag);
                     return {};
                 }));
        t.method("Clear", 0x6003003B, call([](T& b, Args&) -> Variant {
                     b.Clear();
                     return {};
                 }));
        // Theme and colours.
        properties().publish_group(t, look);
        // Selection.
        com::publish_accessor<T>(t, "ListIndex", 0x6803000C, &T::ListIndex, &T::ListIndex);
        // Registered with a get alone, like SelectedCount, CurrentItemData and CurrentItemTag:
        // these follow from the store and the current index and take no assignment.
        t.get("ListCount", 0x6803000E, call([](T& b, Args&) -> Variant { return b.ListCount(); }));
        properties().publish_group(t, selection);
        t.get("SelectedCount", 0x68030006, call([](T& b, Args&) -> Variant { return b.SelectedCount(); }));
        t.get("CurrentItemData", 0x6803001C, call([](T& b, Args&) -> Variant { return b.CurrentItemData(); }));
        t.get("CurrentItemTag", 0x6803001B, call([](T& b, Args&) -> Variant { return b.CurrentItemTag(); }));
        // An index outside the list is ignored by RemoveItem, so the caller gets an empty result
        // and no error.
        t.method("RemoveItem", 0x60030051, call([](T& b, Args& a) -> Variant {
                     b.RemoveItem(com::arg(a, 0).to_int32());
                     return {};
                 }));
        // Items are Variants already, so the value passes through unconverted and keeps its type.
        // In this and the following item properties, a let with an index outside the list changes
        // nothing.
        indexed(t, "Item", 0x6803001D, [](T& b, std::int32_t i) { return b.Item(i); },
                [](T& b, std::int32_t i, const Variant& v) { b.Item(i, v); });
        indexed(t, "ItemData", 0x6803001A, [](T& b, std::int32_t i) { return Variant(b.ItemData(i)); },
                [](T& b, std::int32_t i, const Variant& v) { b.ItemData(i, v.to_int32()); });
        indexed(t, "ItemIcon", 0x68030019, [](T& b, std::int32_t i) { return Variant(b.ItemIcon(i)); },
                [](T& b, std::int32_t i, const Variant& v) { b.ItemIcon(i, v.to_int32()); });
        indexed(t, "ItemIconSelected", 0x68030018, [](T& b, std::int32_t i) { return Variant(b.ItemIconSelected(i)); },
                [](T& b, std::int32_t i, const Variant& v) { b.ItemIconSelected(i, v.to_int32()); });
        // Colours go out through colour_value and come in through colour_of, the same conversion
        // item_args applies to the colour of AddItem.
        indexed(t, "ItemForeColor", 0x68030017, [](T& b, std::int32_t i) { return colour_value(b.ItemForeColor(i)); },
                [](T& b, std::int32_t i, const Variant& v) { b.ItemForeColor(i, colour_of(v)); });
        indexed(t, "ItemEnabled", 0x68030016, [](T& b, std::int32_t i) { return Variant(b.ItemEnabled(i)); },
                [](T& b, std::int32_t i, const Variant& v) { b.ItemEnabled(i, v.to_bool()); });
        indexed(t, "ItemToolTip", 0x68030015, [](T& b, std::int32_t i) { return Variant(b.ItemToolTip(i)); },
                [](T& b, std::int32_t i, const Variant& v) { b.ItemToolTip(i, v.to_string()); });
        // The trailing true registers the assigner as Set, since a picture is an object.
        indexed(
            t, "ItemMouseIcon", 0x68030014, [](T& b, std::int32_t i) { return picture_value(b.ItemMouseIcon(i)); },
            [](T& b, std::int32_t i, const Variant& v) { b.ItemMouseIcon(i, picture_of(v)); }, true);
        indexed(t, "ItemSeparatorLine", 0x68030013, [](T& b, std::int32_t i) { return Variant(b.ItemSeparatorLine(i)); },
                [](T& b, std::int32_t i, const Variant& v) { b.ItemSeparatorLine(i, v.to_bool()); });
        indexed(t, "ItemTextShadow", 0x68030012, [](T& b, std::int32_t i) { return Variant(b.ItemTextShadow(i)); },
                [](T& b, std::int32_t i, const Variant& v) { b.ItemTextShadow(i, v.to_bool()); });
        indexed(t, "ItemTag", 0x68030011, [](T& b, std::int32_t i) { return Variant(b.ItemTag(i)); },
                [](T& b, std::int32_t i, const Variant& v) { b.ItemTag(i, v.to_string()); });
        // So 0 and -1 clear and set the flag, while 1 or 2 leaves the item as it was without an
        // error. In Single mode the box ignores False as well and answers True by making the item
        // current.
        indexed(t, "ItemSelected", 0x68030010, [](T& b, std::int32_t i) { return Variant(b.ItemSelected(i)); },
                [](T& b, std::int32_t i, const Variant& v) {
                    // A value that is neither True nor False is ignored.
                    if (v.is_boolean() || (v.is_number() && (v.to_double() == 0 || v.to_double() == -1)))
                        b.ItemSelected(i, v.to_bool());
                });
        // Finding and sorting.
        t.method("FindFirst", 0x60030045, call([](T& b, Args& a) -> Variant {
                     auto i32 = [](const Variant& v) { return v.to_int32(); };
                     auto boolean = [](const Variant& v) { return v.to_bool(); };
                     // Without the optional arguments the search starts at index 0 with StartWith
                     // false.
                     return b.FindFirst(com::arg(a, 0).to_string(), opt(a, 1, i32, 0), opt(a, 2, boolean, false));
                 }));
        // Takes no direction as an argument; the box sorts by its own order type.
        t.method("Order", 0x6003004E, call([](T& b, Args&) -> Variant {
                     b.Order();
                     return {};
                 }));
        properties().publish_group(t, ordering);
        // Scrolling.
        com::publish_accessor<T>(t, "TopIndex", 0x68030002, &T::TopIndex, &T::TopIndex);
        properties().publish_group(t, rows);
        // Inline edit.
        t.method("StartEdit", 0x60030065, call([](T& b, Args&) -> Variant {
                     b.StartEdit();
                     return {};
                 }));
        t.method("EndEdit", 0x60030066, call([](T& b, Args& a) -> Variant {
                     // Called without an argument, EndEdit discards the typed text; the caller
                     // must pass True to store it.
                     b.EndEdit(opt(a, 0, [](const Variant& v) { return v.to_bool(); }, false));
                     return {};
                 }));
        properties().publish_group(t, editing);
        // Look and control properties.
        properties().publish_group(t, control);
        // Handles go out as signed 32-bit numbers, the width of a VB Long, so an id above
        // 0x7FFFFFFF shows as negative.
        t.get("hWnd", 0x68030022, call([](T& b, Args&) -> Variant { return static_cast<std::int32_t>(b.hWnd().id); }));
        t.get("hDc", 0x68030021, call([](T& b, Args&) -> Variant { return static_cast<std::int32_t>(b.hDc().id); }));
        properties().publish_group(t, items);
        t.method("SetUSImageList", 0x60030056, call([](T& b, Args& a) -> Variant {
                     const Variant& c = com::arg(a, 0);
                     com::Object* o = nullptr;
                     // Nothing, a value that is no object, and an object that is not a com::Object
                     // all leave `o` null, and the box is still called with it. `o` owns nothing:
                     // the argument holds the object during the call.
                     if (c.is_object() && !c.is_nothing()) o = dynamic_cast<com::Object*>(c.to_object().get());
                     // The second argument is handed on unconverted, and the string "Key" stands
                     // in when it is left out.
                     b.SetUSImageList(o, a.size() > 1 && !a[1].is_missing() ? a[1] : Variant(std::string("Key")));
                     return {};
                 }));
        t.method("Refresh", 0x60030050, call([](T& b, Args&) -> Variant {
                     b.Refresh();
                     return {};
                 }));
        vb::add_extender_members(t);
        return t;
    }();
    // The table is static, so the pointer stays valid after the call and the caller must not
    // delete it.
    return &table;
}

}  // namespace pelisk
