// Late-bound members of USToolBar, in interface order.

#include "pelisk2012/toolbartree/USToolBar.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"

namespace pelisk {

// Builds the table through which late-bound callers reach the bar by member name or identifier.
// The table is a function-local static, filled on the first call and shared by all instances; its
// handlers receive the bar as a parameter and hold no instance state. A handler converts the
// variant arguments to typed values, calls the matching public member and wraps the answer. One
// running counter supplies the identifiers, so the order of the registrations is part of the
// interface: inserting, removing or moving one shifts those after it.
const com::DispatchTable* USToolBar::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using P = USToolBar;
        T t("USToolBar");
        auto pb = [](auto f) { return T::bind<P>(f); };
        // Indexed members take the button index as their first argument.
        auto idx = [](com::Args& a) { return com::arg(a, 0).to_int16(); };
        // In an assignment the new value follows the index, so it is read from the end of the
        // argument list.
        auto last = [](com::Args& a) -> const vb::Variant& { return com::arg(a, a.size() - 1); };
        // The members are counted in the interface's order; the bar's own properties carry
        // their counted identifiers in its property table.
        com::DispId id = 0x68030000;
        // The property table supplies the entry and its identifier; the counter still advances, to
        // keep the place of this member in the sequence. Leaving out the increment would renumber
        // the members that follow.
        auto property = [&](const char* name) {
            properties().publish(t, name);
            ++id;
        };
        property("Theme");
        // The fourteen colours take counts 1 to 14 after Theme at 0, so the order of colour_names
        // matters here too.
        for (const char* name : colour_names) property(name);
        // Methods keep the low 16 bits of the counter under a different high half: here the
        // counter is 0x6803000F, which gives 0x6003000F.
        t.method("AddButton", 0x60030000 | (id++ & 0xFFFF), pb([](P& p, com::Args& a) -> vb::Variant {
            AddButtonArgs x;
            // An argument counts as given only if its position exists and it is neither missing
            // nor empty. Otherwise the default in AddButtonArgs stands, so a call with just a
            // caption still gets icon size 16 and the normal state.
            auto opt = [&](std::size_t i) { return i < a.size() && !a[i].is_missing() && !a[i].is_empty(); };
            if (opt(0)) x.TypeAdd = static_cast<ENUM_BUTTON_TYPE>(a[0].to_int32());
            if (opt(1)) x.CaptionAdd = a[1].to_string();
            if (opt(2)) x.KeyAdd = a[2].to_string();
            // A value that is not an object is passed over, which leaves the icon null.
            if (opt(3) && a[3].is_object()) x.IconAdd = vb::ref_cast<com::Picture>(a[3].to_object());
            if (opt(4)) x.IconSizeAdd = a[4].to_int16();
            if (opt(5)) x.ButtonAlignmentAdd = static_cast<ENUM_ICON_ALIGNMENT>(a[5].to_int32());
            if (opt(6)) x.ToolTipTextAdd = a[6].to_string();
            if (opt(7)) x.ForeColorAdd = static_cast<std::uint32_t>(a[7].to_int32());
            if (opt(8) && a[8].is_object()) x.FontAdd = vb::ref_cast<com::Font>(a[8].to_object());
            if (opt(9)) x.StyleAdd = static_cast<pelisk::ButtonStyle>(a[9].to_int32());
            if (opt(10)) x.StateAdd = static_cast<ENUM_BUTTON_STATE>(a[10].to_int32());
            if (opt(11)) x.UseMaskColorAdd = a[11].to_bool();
            if (opt(12)) x.MaskColorAdd = static_cast<std::uint32_t>(a[12].to_int32());
            return p.AddButton(x);
        }));
        // The getter and setter share one name; the overload is picked by the signature each
        // parameter of publish_indexed expects.
        com::publish_indexed<P>(t, "ButtonAlignment", id++, &P::ButtonAlignment, &P::ButtonAlignment);
        com::publish_indexed<P>(t, "ButtonCaption", id++, &P::ButtonCaption, &P::ButtonCaption);
        property("ButtonCount");
        com::publish_indexed<P>(t, "ButtonEnabled", id++, &P::ButtonEnabled, &P::ButtonEnabled);
        // The get, let and set entries must share one identifier, so the counter advances only in
        // the last of them. A null font is returned as Nothing.
        t.get("ButtonFont", id, pb([idx](P& p, com::Args& a) -> vb::Variant {
            auto f = p.ButtonFont(idx(a));
            return f ? vb::Variant(f) : vb::Variant::nothing();
        }));
        // Plain assignment and Set do the same thing for a font; a value that is not an object
        // passes a null reference.
        t.let("ButtonFont", id, pb([idx, last](P& p, com::Args& a) -> vb::Variant {
            p.ButtonFont(idx(a), last(a).is_object() ? vb::ref_cast<com::Font>(last(a).to_object()) : nullptr);
            return {};
        }));
        t.set("ButtonFont", id++, pb([idx, last](P& p, com::Args& a) -> vb::Variant {
            p.ButtonFont(idx(a), last(a).is_object() ? vb::ref_cast<com::Font>(last(a).to_object()) : nullptr);
            return {};
        }));
        com::publish_indexed<P>(t, "ButtonForeColor", id++, &P::ButtonForeColor, &P::ButtonForeColor);
        com::publish_indexed<P>(t, "ButtonHeight", id++, &P::ButtonHeight, &P::ButtonHeight);
        // Same pairing as for the font, but with get and set only; the increment therefore sits in
        // the set entry.
        t.get("ButtonIcon", id, pb([idx](P& p, com::Args& a) -> vb::Variant {
            auto f = p.ButtonIcon(idx(a));
            return f ? vb::Variant(f) : vb::Variant::nothing();
        }));
        t.set("ButtonIcon", id++, pb([idx, last](P& p, com::Args& a) -> vb::Variant {
            p.ButtonIcon(idx(a), last(a).is_object() ? vb::ref_cast<com::Picture>(last(a).to_object()) : nullptr);
            return {};
        }));
        com::publish_indexed<P>(t, "ButtonIconSize", id++, &P::ButtonIconSize, &P::ButtonIconSize);
        com::publish_indexed<P>(t, "ButtonKey", id++, &P::ButtonKey, &P::ButtonKey);
        com::publish_indexed<P>(t, "ButtonLeft", id++, &P::ButtonLeft, &P::ButtonLeft);
        com::publish_indexed<P>(t, "ButtonMaskColor", id++, &P::ButtonMaskColor, &P::ButtonMaskColor);
        com::publish_indexed<P>(t, "ButtonRHeight", id++, &P::ButtonRHeight, &P::ButtonRHeight);
        com::publish_indexed<P>(t, "ButtonState", id++, &P::ButtonState, &P::ButtonState);
        com::publish_indexed<P>(t, "ButtonStyle", id++, &P::ButtonStyle, &P::ButtonStyle);
        com::publish_indexed<P>(t, "ButtonToolTipText", id++, &P::ButtonToolTipText, &P::ButtonToolTipText);
        com::publish_indexed<P>(t, "ButtonTop", id++, &P::ButtonTop, &P::ButtonTop);
        com::publish_indexed<P>(t, "ButtonType", id++, &P::ButtonType, &P::ButtonType);
        com::publish_indexed<P>(t, "ButtonUseMaskColor", id++, &P::ButtonUseMaskColor, &P::ButtonUseMaskColor);
        com::publish_indexed<P>(t, "ButtonValue", id++, &P::ButtonValue, &P::ButtonValue);
        com::publish_indexed<P>(t, "ButtonWidth", id++, &P::ButtonWidth, &P::ButtonWidth);
        t.method("DeleteButton", 0x60030000 | (id++ & 0xFFFF), pb([idx](P& p, com::Args& a) -> vb::Variant { return p.DeleteButton(idx(a)); }));
        property("hDc");
        property("hWnd");
        property("IsStrech");
        // MoveButton takes its direction by non-const reference, so the converted value needs a
        // named variable.
        t.method("MoveButton", 0x60030000 | (id++ & 0xFFFF), pb([idx](P& p, com::Args& a) -> vb::Variant {
            ENUM_MOVE d = static_cast<ENUM_MOVE>(com::arg(a, 1).to_int32());
            return p.MoveButton(idx(a), d);
        }));
        t.method("Refresh", 0x60030000 | (id++ & 0xFFFF), pb([](P& p, com::Args&) -> vb::Variant { p.Refresh(); return {}; }));
        t.method("ShowColor", 0x60030000 | (id++ & 0xFFFF), pb([](P& p, com::Args& a) -> vb::Variant {
            return p.ShowColor(com::arg(a, 0).to_int32(), com::arg(a, 1).to_int32());
        }));
        property("ShowEndPanel");
        // ShowFont changes the font object itself, so the caller sees the chosen settings although
        // only a local reference is passed. An argument that is not an object becomes null, and
        // the answer is then False without a dialog.
        t.method("ShowFont", 0x60030000 | (id++ & 0xFFFF), pb([](P& p, com::Args& a) -> vb::Variant {
            const vb::Variant& f = com::arg(a, 0);
            com::Ref<com::Font> font = f.is_object() ? vb::ref_cast<com::Font>(f.to_object()) : nullptr;
            return p.ShowFont(font);
        }));
        property("ShowGripper");
        // Omitted texts arrive as empty strings, which ShowOpen replaces with its own choices: the
        // all-files filter, the application's folder and its title.
        t.method("ShowOpen", 0x60030000 | (id++ & 0xFFFF), pb([](P& p, com::Args& a) -> vb::Variant {
            return p.ShowOpen(com::opt_arg(a, 0, std::string()).to_string(), com::opt_arg(a, 1, 0).to_int32(),
                              com::opt_arg(a, 2, std::string()).to_string(), com::opt_arg(a, 3, std::string()).to_string());
        }));
        // All four arguments are passed explicitly, so the defaults in the declaration do not
        // apply here. The values "key", 32 and false repeat them and have to be changed together
        // with them.
        t.method("DrawButtonsEx", 0x60030000 | (id++ & 0xFFFF), pb([](P& p, com::Args& a) -> vb::Variant {
            const vb::Variant& o = com::arg(a, 0);
            com::Ref<com::Object> obj = o.is_object() ? vb::ref_cast<com::Object>(o.to_object()) : nullptr;
            p.DrawButtonsEx(obj, com::opt_arg(a, 1, std::string("key")).to_string(), com::opt_arg(a, 2, 32).to_int32(),
                            com::opt_arg(a, 3, false).to_bool());
            return {};
        }));
        // Added after the bar's own members and without the counter, so these do not disturb the
        // numbering above.
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
