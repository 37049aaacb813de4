// The late-bound face of USComboBox: its members by name and DISPID, as the application and
// the form frame's theme walk call them.
#include "pelisk2012/lists/USComboBox.h"

#include "pelisk2012/lists/combo_list_ids.h"
#include "pelisk2012/lists/variant_values.h"
#include "platform/com/dispatch.h"

namespace pelisk {

namespace {

using T = USComboBox;
using com::Args;
using vb::Variant;
namespace id = combo::list_id;

using lists::colour_of;
using lists::colour_value;
using lists::picture_value;
using lists::picture_of;

template <class F>
com::Invoker call(F f) {
    return com::DispatchTable::bind<T>([f](T& c, Args& a) -> Variant { return f(c, a); });
}

// A picture property: get, and set by reference.
void picture_property(com::DispatchTable& t, const char* name, com::DispId id,
                      com::Ref<com::Picture> (T::*get)() const, void (T::*set)(com::Ref<com::Picture>)) {
    t.get(name, id, call([get](T& c, Args&) -> Variant { return picture_value((c.*get)()); }));
    t.set(name, id, call([set](T& c, Args& a) -> Variant {
              (c.*set)(picture_of(com::arg(a, a.size() - 1)));
              return {};
          }));
}

}  // namespace

const com::DispatchTable* USComboBox::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USComboBox");
        // Text, the default member.
        t.property<T>("Text", 0x0, [](T& c) { return Variant(c.Text()); },
                      [](T& c, const Variant& v) { c.Text(v.to_string()); });
        // Items, forwarded to the list with their arguments as given.
        t.method("AddItem", 0x60030062, call([](T& c, Args& a) -> Variant {
                     com::arg(a, 0);
                     c.add_item(a);
                     return {};
                 }));
        t.method("ModifyItem", 0x60030063, call([](T& c, Args& a) -> Variant {
                     com::arg(a, 1);
                     c.modify_item(a);
                     return {};
                 }));
        // The per-item properties are the list's own, reached under the list's DISPIDs with
        // the arguments as given (the index first, the value last).
        struct Forward {
            const char* name;
            com::DispId own, list;
            bool indexed, by_reference;
        };
        static const Forward forwards[] = {
            {"Item", 0x6803000C, id::Item, true, false},
            {"ItemData", 0x6803000B, id::ItemData, true, false},
            {"CurrentItemData", 0x6803000A, id::CurrentItemData, false, false},
            {"ItemIcon", 0x68030009, id::ItemIcon, true, false},
            {"ItemIconSelected", 0x68030008, id::ItemIconSelected, true, false},
            {"ItemForeColor", 0x68030007, id::ItemForeColor, true, false},
            {"ItemEnabled", 0x68030006, id::ItemEnabled, true, false},
            {"ItemToolTip", 0x68030005, id::ItemToolTip, true, false},
            {"ItemMouseIcon", 0x68030004, id::ItemMouseIcon, true, true},
            {"ItemSeparatorLine", 0x68030003, id::ItemSeparatorLine, true, false},
            {"ItemTextShadow", 0x68030002, id::ItemTextShadow, true, false},
            {"ItemTag", 0x68030001, id::ItemTag, true, false},
            {"CurrentItemTag", 0x68030000, id::CurrentItemTag, false, false},
        };
        for (const Forward& f : forwards) {
            const com::DispId list = f.list;
            t.get(f.name, f.own, call([list](T& c, Args& a) -> Variant { return c.list_get(list, a); }));
            if (!f.indexed) continue;
            auto assign = call([list, ref = f.by_reference](T& c, Args& a) -> Variant {
                if (ref) c.list_set(list, a);
                else c.list_let(list, a);
                return {};
            });
            if (f.by_reference) t.set(f.name, f.own, assign);
            else t.let(f.name, f.own, assign);
        }
        t.get("ListCount", 0x6803001D, call([](T& c, Args&) -> Variant { return c.ListCount(); }));
        t.property<T>("ListIndex", 0x6803001B, [](T& c) { return Variant(c.ListIndex()); },
                      [](T& c, const Variant& v) { c.ListIndex(v.to_int32()); });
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
                     if (o.is_object() && !o.is_nothing()) obj = dynamic_cast<com::Object*>(o.to_object().get());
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
                     return c.FindFirst(com::arg(a, 0).to_string(), com::opt_arg(a, 1, 0).to_int32(),
                                        com::opt_arg(a, 2, false).to_bool());
                 }));
        t.property<T>("AutoComplete", 0x6803002F, [](T& c) { return Variant(c.AutoComplete()); },
                      [](T& c, const Variant& v) { c.AutoComplete(v.to_bool()); });
        t.property<T>("AutoOpenOnChange", 0x68030034, [](T& c) { return Variant(c.AutoOpenOnChange()); },
                      [](T& c, const Variant& v) { c.AutoOpenOnChange(v.to_bool()); });
        t.property<T>("SelStart", 0x6803002D, [](T& c) { return Variant(c.SelStart()); },
                      [](T& c, const Variant& v) { c.SelStart(v.to_int32()); });
        t.property<T>("SelLength", 0x6803002E, [](T& c) { return Variant(c.SelLength()); },
                      [](T& c, const Variant& v) { c.SelLength(v.to_int32()); });
        t.property<T>("SelText", 0x6803002C, [](T& c) { return Variant(c.SelText()); },
                      [](T& c, const Variant& v) { c.SelText(v.to_string()); });
        // The switches of the look and the behaviour.
        t.property<T>("BorderColor", 0x68030036, [](T& c) { return colour_value(c.BorderColor()); },
                      [](T& c, const Variant& v) { c.BorderColor(colour_of(v)); });
        t.property<T>("BorderColorOver", 0x68030032, [](T& c) { return colour_value(c.BorderColorOver()); },
                      [](T& c, const Variant& v) { c.BorderColorOver(colour_of(v)); });
        t.property<T>("Theme", 0x68030035, [](T& c) { return Variant(static_cast<std::int32_t>(c.Theme())); },
                      [](T& c, const Variant& v) { c.Theme(static_cast<ENUM_THEME>(v.to_int32())); });
        t.property<T>("ShowCorner", 0x68030077, [](T& c) { return Variant(c.ShowCorner()); },
                      [](T& c, const Variant& v) { c.ShowCorner(v.to_bool()); });
        t.property<T>("UseGradient", 0x68030078, [](T& c) { return Variant(c.UseGradient()); },
                      [](T& c, const Variant& v) { c.UseGradient(v.to_bool()); });
        t.property<T>("GradientMode", 0x68030030,
                      [](T& c) { return Variant(static_cast<std::int32_t>(c.GradientMode())); },
                      [](T& c, const Variant& v) { c.GradientMode(static_cast<ENUM_POSITION>(v.to_int32())); });
        t.property<T>("ShowEmptyList", 0x68030033, [](T& c) { return Variant(c.ShowEmptyList()); },
                      [](T& c, const Variant& v) { c.ShowEmptyList(v.to_bool()); });
        t.property<T>("ItemHeight", 0x68030031, [](T& c) { return Variant(c.ItemHeight()); },
                      [](T& c, const Variant& v) { c.ItemHeight(v.to_int32()); });
        // Appearance.
        t.property<T>("Alignment", 0x6803002B, [](T& c) { return Variant(static_cast<std::int32_t>(c.Alignment())); },
                      [](T& c, const Variant& v) { c.Alignment(static_cast<ENUM_ALIGNMENTS>(v.to_int32())); });
        static const lists::ColourMember<T> colours[] = {
            {"BackColor", 0x6803002A, &T::BackColor, &T::BackColor},
            {"BackColorOver", 0x68030029, &T::BackColorOver, &T::BackColorOver},
            {"GradientColor1", 0x68030024, &T::GradientColor1, &T::GradientColor1},
            {"GradientColor2", 0x68030023, &T::GradientColor2, &T::GradientColor2},
            {"HighLightColorText", 0x68030022, &T::HighLightColorText, &T::HighLightColorText},
            {"ListColor", 0x6803001E, &T::ListColor, &T::ListColor},
            {"ForeColor", 0x68030018, &T::ForeColor, &T::ForeColor},
            {"SelectListBorderColor", 0x68030015, &T::SelectListBorderColor, &T::SelectListBorderColor},
            {"SelectListColor", 0x68030014, &T::SelectListColor, &T::SelectListColor},
            {"ShadowColorText", 0x68030013, &T::ShadowColorText, &T::ShadowColorText},
        };
        lists::add_colour_members(t, colours);
        picture_property(t, "DisabledPictureUser", 0x68030028, &T::DisabledPictureUser, &T::DisabledPictureUser);
        picture_property(t, "FocusPictureUser", 0x68030026, &T::FocusPictureUser, &T::FocusPictureUser);
        picture_property(t, "HighLightPictureUser", 0x68030021, &T::HighLightPictureUser, &T::HighLightPictureUser);
        picture_property(t, "NormalPictureUser", 0x68030017, &T::NormalPictureUser, &T::NormalPictureUser);
        picture_property(t, "MouseIcon", 0x6803001A, &T::MouseIcon, &T::MouseIcon);
        t.property<T>("Enabled", 0x68030027, [](T& c) { return Variant(c.Enabled()); },
                      [](T& c, const Variant& v) { c.Enabled(v.to_bool()); });
        t.get("Font", 0x68030025, call([](T& c, Args&) -> Variant { return c.Font() ? Variant(c.Font()) : Variant::nothing(); }));
        t.set("Font", 0x68030025, call([](T& c, Args& a) -> Variant {
                  const Variant& v = com::arg(a, a.size() - 1);
                  if (v.is_object() && !v.is_nothing()) c.Font(vb::ref_cast<com::Font>(v.to_object()));
                  return {};
              }));
        t.get("hWnd", 0x68030020, call([](T& c, Args&) -> Variant { return static_cast<std::int32_t>(c.hWnd().id); }));
        t.get("hDc", 0x6803001F, call([](T& c, Args&) -> Variant { return static_cast<std::int32_t>(c.hDc().id); }));
        t.property<T>("ListGradient", 0x6803001C, [](T& c) { return Variant(c.ListGradient()); },
                      [](T& c, const Variant& v) { c.ListGradient(v.to_bool()); });
        t.property<T>("MousePointer", 0x68030019, [](T& c) { return Variant(c.MousePointer()); },
                      [](T& c, const Variant& v) { c.MousePointer(v.to_int16()); });
        t.property<T>("NumberItemsToShow", 0x68030016, [](T& c) { return Variant(c.NumberItemsToShow()); },
                      [](T& c, const Variant& v) { c.NumberItemsToShow(v.to_int32()); });
        t.property<T>("Style", 0x68030012, [](T& c) { return Variant(static_cast<std::int32_t>(c.Style())); },
                      [](T& c, const Variant& v) { c.Style(static_cast<ENUM_COMBO_STYLE>(v.to_int32())); });
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
