// Late-bound members of USToolBar, in interface order.

#include "pelisk2012/toolbartree/USToolBar.h"
#include "platform/com/dispatch.h"

namespace pelisk {

const com::DispatchTable* USToolBar::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using P = USToolBar;
        T t("USToolBar");
        auto pb = [](auto f) { return T::bind<P>(f); };
        auto idx = [](com::Args& a) { return com::arg(a, 0).to_int16(); };
        auto last = [](com::Args& a) -> const vb::Variant& { return com::arg(a, a.size() - 1); };
        com::DispId id = 0x68030000;
        t.property<P>("Theme", id++, [](P& p) -> vb::Variant { return static_cast<std::int32_t>(p.Theme()); },
                      [](P& p, const vb::Variant& v) { p.Theme(static_cast<ENUM_THEME>(v.to_int32())); });
        for (int c = 0; c < ColourCount; ++c)
            t.property<P>(colour_names[c], id++,
                          [c](P& p) -> vb::Variant { return static_cast<std::int32_t>(p.colour(static_cast<Colour>(c))); },
                          [c](P& p, const vb::Variant& v) { p.colour(static_cast<Colour>(c), static_cast<std::uint32_t>(v.to_int32())); });
        t.method("AddButton", 0x60030000 | (id++ & 0xFFFF), pb([](P& p, com::Args& a) -> vb::Variant {
            AddButtonArgs x;
            auto opt = [&](std::size_t i) { return i < a.size() && !a[i].is_missing() && !a[i].is_empty(); };
            if (opt(0)) x.TypeAdd = static_cast<ENUM_BUTTON_TYPE>(a[0].to_int32());
            if (opt(1)) x.CaptionAdd = a[1].to_string();
            if (opt(2)) x.KeyAdd = a[2].to_string();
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
#define TB_PROP(name, get_expr, set_stmt)                                                                          \
    t.get(#name, id, pb([idx](P& p, com::Args& a) -> vb::Variant { auto i = idx(a); return get_expr; }));          \
    t.let(#name, id++, pb([idx, last](P& p, com::Args& a) -> vb::Variant { auto i = idx(a); const vb::Variant& v = last(a); set_stmt; return {}; }));
        TB_PROP(ButtonAlignment, static_cast<std::int32_t>(p.ButtonAlignment(i)), p.ButtonAlignment(i, static_cast<ENUM_ICON_ALIGNMENT>(v.to_int32())))
        TB_PROP(ButtonCaption, p.ButtonCaption(i), p.ButtonCaption(i, v.to_string()))
        t.get("ButtonCount", id++, pb([](P& p, com::Args&) -> vb::Variant { return p.ButtonCount(); }));
        TB_PROP(ButtonEnabled, p.ButtonEnabled(i), p.ButtonEnabled(i, v.to_bool()))
        t.get("ButtonFont", id, pb([idx](P& p, com::Args& a) -> vb::Variant {
            auto f = p.ButtonFont(idx(a));
            return f ? vb::Variant(f) : vb::Variant::nothing();
        }));
        t.let("ButtonFont", id, pb([idx, last](P& p, com::Args& a) -> vb::Variant {
            p.ButtonFont(idx(a), last(a).is_object() ? vb::ref_cast<com::Font>(last(a).to_object()) : nullptr);
            return {};
        }));
        t.set("ButtonFont", id++, pb([idx, last](P& p, com::Args& a) -> vb::Variant {
            p.ButtonFont(idx(a), last(a).is_object() ? vb::ref_cast<com::Font>(last(a).to_object()) : nullptr);
            return {};
        }));
        TB_PROP(ButtonForeColor, static_cast<std::int32_t>(p.ButtonForeColor(i)), p.ButtonForeColor(i, static_cast<std::uint32_t>(v.to_int32())))
        TB_PROP(ButtonHeight, p.ButtonHeight(i), p.ButtonHeight(i, v.to_int16()))
        t.get("ButtonIcon", id, pb([idx](P& p, com::Args& a) -> vb::Variant {
            auto f = p.ButtonIcon(idx(a));
            return f ? vb::Variant(f) : vb::Variant::nothing();
        }));
        t.set("ButtonIcon", id++, pb([idx, last](P& p, com::Args& a) -> vb::Variant {
            p.ButtonIcon(idx(a), last(a).is_object() ? vb::ref_cast<com::Picture>(last(a).to_object()) : nullptr);
            return {};
        }));
        TB_PROP(ButtonIconSize, p.ButtonIconSize(i), p.ButtonIconSize(i, v.to_int16()))
        TB_PROP(ButtonKey, p.ButtonKey(i), p.ButtonKey(i, v.to_string()))
        TB_PROP(ButtonLeft, p.ButtonLeft(i), p.ButtonLeft(i, v.to_int16()))
        TB_PROP(ButtonMaskColor, static_cast<std::int32_t>(p.ButtonMaskColor(i)), p.ButtonMaskColor(i, static_cast<std::uint32_t>(v.to_int32())))
        TB_PROP(ButtonRHeight, p.ButtonRHeight(i), p.ButtonRHeight(i, v.to_int16()))
        TB_PROP(ButtonState, p.ButtonState(i), p.ButtonState(i, v.to_int16()))
        TB_PROP(ButtonStyle, static_cast<std::int32_t>(p.ButtonStyle(i)), p.ButtonStyle(i, static_cast<pelisk::ButtonStyle>(v.to_int32())))
        TB_PROP(ButtonToolTipText, p.ButtonToolTipText(i), p.ButtonToolTipText(i, v.to_string()))
        TB_PROP(ButtonTop, p.ButtonTop(i), p.ButtonTop(i, v.to_int16()))
        TB_PROP(ButtonType, static_cast<std::int32_t>(p.ButtonType(i)), p.ButtonType(i, static_cast<ENUM_BUTTON_TYPE>(v.to_int32())))
        TB_PROP(ButtonUseMaskColor, p.ButtonUseMaskColor(i), p.ButtonUseMaskColor(i, v.to_bool()))
        TB_PROP(ButtonValue, p.ButtonValue(i), p.ButtonValue(i, v.to_bool()))
        TB_PROP(ButtonWidth, p.ButtonWidth(i), p.ButtonWidth(i, v.to_int16()))
#undef TB_PROP
        t.method("DeleteButton", 0x60030000 | (id++ & 0xFFFF), pb([idx](P& p, com::Args& a) -> vb::Variant { return p.DeleteButton(idx(a)); }));
        t.get("hDc", id++, pb([](P& p, com::Args&) -> vb::Variant { return p.hDc(); }));
        t.get("hWnd", id++, pb([](P& p, com::Args&) -> vb::Variant { return p.hWnd(); }));
        t.property<P>("IsStrech", id++, [](P& p) -> vb::Variant { return p.IsStrech(); },
                      [](P& p, const vb::Variant& v) { p.IsStrech(v.to_bool()); });
        t.method("MoveButton", 0x60030000 | (id++ & 0xFFFF), pb([idx](P& p, com::Args& a) -> vb::Variant {
            ENUM_MOVE d = static_cast<ENUM_MOVE>(com::arg(a, 1).to_int32());
            return p.MoveButton(idx(a), d);
        }));
        t.method("Refresh", 0x60030000 | (id++ & 0xFFFF), pb([](P& p, com::Args&) -> vb::Variant { p.Refresh(); return {}; }));
        t.method("ShowColor", 0x60030000 | (id++ & 0xFFFF), pb([](P& p, com::Args& a) -> vb::Variant {
            return p.ShowColor(com::arg(a, 0).to_int32(), com::arg(a, 1).to_int32());
        }));
        t.property<P>("ShowEndPanel", id++, [](P& p) -> vb::Variant { return p.ShowEndPanel(); },
                      [](P& p, const vb::Variant& v) { p.ShowEndPanel(v.to_bool()); });
        t.method("ShowFont", 0x60030000 | (id++ & 0xFFFF), pb([](P& p, com::Args& a) -> vb::Variant {
            const vb::Variant& f = com::arg(a, 0);
            com::Ref<com::Font> font = f.is_object() ? vb::ref_cast<com::Font>(f.to_object()) : nullptr;
            return p.ShowFont(font);
        }));
        t.property<P>("ShowGripper", id++, [](P& p) -> vb::Variant { return p.ShowGripper(); },
                      [](P& p, const vb::Variant& v) { p.ShowGripper(v.to_bool()); });
        t.method("ShowOpen", 0x60030000 | (id++ & 0xFFFF), pb([](P& p, com::Args& a) -> vb::Variant {
            return p.ShowOpen(com::opt_arg(a, 0, std::string()).to_string(), com::opt_arg(a, 1, 0).to_int32(),
                              com::opt_arg(a, 2, std::string()).to_string(), com::opt_arg(a, 3, std::string()).to_string());
        }));
        t.method("DrawButtonsEx", 0x60030000 | (id++ & 0xFFFF), pb([](P& p, com::Args& a) -> vb::Variant {
            const vb::Variant& o = com::arg(a, 0);
            com::Ref<com::Object> obj = o.is_object() ? vb::ref_cast<com::Object>(o.to_object()) : nullptr;
            p.DrawButtonsEx(obj, com::opt_arg(a, 1, std::string("key")).to_string(), com::opt_arg(a, 2, 32).to_int32(),
                            com::opt_arg(a, 3, false).to_bool());
            return {};
        }));
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
