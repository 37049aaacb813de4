// The late-bound face of USButton: its members by name and DISPID, as the application, the
// message boxes and the form frame's theme walk call them.
#include "pelisk2012/buttons/USButton.h"

#include "platform/com/dispatch.h"

namespace pelisk {

namespace {

using T = USButton;
using com::Args;
using vb::Variant;

template <class Get, class Let>
void prop(com::DispatchTable& t, const char* name, com::DispId id, Get get, Let let) {
    t.get(name, id, com::DispatchTable::bind<T>([get](T& b, Args&) -> Variant { return get(b); }));
    t.let(name, id, com::DispatchTable::bind<T>([let](T& b, Args& a) -> Variant {
              let(b, com::arg(a, a.size() - 1));
              return {};
          }));
}

com::Ref<com::Picture> picture_of(const Variant& v) {
    if (v.is_nothing() || !v.is_object()) return nullptr;
    return vb::ref_cast<com::Picture>(v.to_object());
}

}  // namespace

const com::DispatchTable* USButton::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USButton", com::Guid::of("{B81AF500-7FB0-4D14-9351-FA9E0DB03FD9}"),
                             com::Guid::of("{DAD0B6E2-BC58-44DC-A161-4E179E67278C}"),
                             com::Guid::of("{9AD88446-36EE-49EF-B92A-BB211F238DDE}"));
        auto i32 = [](const Variant& v) { return v.to_int32(); };
        // The picture loads; their size arguments are by reference.
        t.method("LoadImage_FromUSImageList", 0x60030042, com::DispatchTable::bind<T>([](T& b, Args& a) -> Variant {
                     return b.LoadImage_FromUSImageList(&com::object_of(com::arg(a, 0)), com::arg(a, 1),
                                                        com::opt_arg(a, 2, std::string("key")));
                 }));
        t.method("LoadImage_FromStdPicture", 0x60030043, com::DispatchTable::bind<T>([](T& b, Args& a) -> Variant {
                     return b.LoadImage_FromStdPicture(picture_of(com::arg(a, 0)).get());
                 }));
        t.method("LoadImage_FromHandle", 0x60030044, com::DispatchTable::bind<T>([](T& b, Args& a) -> Variant {
                     return b.LoadImage_FromHandle(static_cast<std::uint32_t>(com::arg(a, 0).to_int32()));
                 }));
        struct Sizes {
            std::int32_t w, h, d;
            Sizes(const Args& a, std::size_t first)
                : w(com::opt_arg(a, first, 0).to_int32()), h(com::opt_arg(a, first + 1, 0).to_int32()),
                  d(com::opt_arg(a, first + 2, 0).to_int32()) {}
            void back(Args& a, std::size_t first) const {
                const std::int32_t v[] = {w, h, d};
                for (std::size_t i = 0; i < 3; ++i)
                    if (first + i < a.size() && !a[first + i].is_missing()) a[first + i] = v[i];
            }
        };
        t.method("LoadImage_FromArray", 0x60030045, com::DispatchTable::bind<T>([](T& b, Args& a) -> Variant {
                     vb::ByteArray bytes = com::arg(a, 0).to_bytes();
                     Sizes s(a, 1);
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
                     com::Object* module = global.is_object() && !global.is_nothing() ? &com::object_of(global) : nullptr;
                     Sizes s(a, 3);
                     bool r = b.LoadImage_FromResource(module, com::arg(a, 1), com::arg(a, 2), s.w, s.h, s.d);
                     s.back(a, 3);
                     return r;
                 }));
        prop(t, "Theme", 0x68030041, [](T& b) { return Variant(static_cast<std::int32_t>(b.Theme())); },
             [i32](T& b, const Variant& v) { b.Theme(static_cast<ENUM_THEME>(i32(v))); });
        prop(t, "GradientColors", 0x68030040, [](T& b) { return Variant(static_cast<std::int32_t>(b.GradientColors())); },
             [i32](T& b, const Variant& v) { b.GradientColors(static_cast<ENUM_GRADIENT_COLORS>(i32(v))); });
        prop(t, "ToolTipBackColor", 0x6803003F, [](T& b) { return Variant(static_cast<std::int32_t>(b.ToolTipBackColor())); },
             [i32](T& b, const Variant& v) { b.ToolTipBackColor(static_cast<std::uint32_t>(i32(v))); });
        prop(t, "ToolTipForeColor", 0x6803003E, [](T& b) { return Variant(static_cast<std::int32_t>(b.ToolTipForeColor())); },
             [i32](T& b, const Variant& v) { b.ToolTipForeColor(static_cast<std::uint32_t>(i32(v))); });
        prop(t, "ToolTipIcon", 0x6803003D, [](T& b) { return Variant(static_cast<std::int32_t>(b.ToolTipIcon())); },
             [i32](T& b, const Variant& v) { b.ToolTipIcon(static_cast<ENUM_TOOLTIP_ICON>(i32(v))); });
        prop(t, "ToolTipCentered", 0x6803003C, [](T& b) { return Variant(b.ToolTipCentered()); },
             [](T& b, const Variant& v) { b.ToolTipCentered(v.to_bool()); });
        prop(t, "ToolTipVisibleTime", 0x6803003B, [](T& b) { return Variant(b.ToolTipVisibleTime()); },
             [i32](T& b, const Variant& v) { b.ToolTipVisibleTime(i32(v)); });
        prop(t, "ToolDelayTime", 0x6803003A, [](T& b) { return Variant(b.ToolDelayTime()); },
             [i32](T& b, const Variant& v) { b.ToolDelayTime(i32(v)); });
        prop(t, "ToolTipStyle", 0x68030039, [](T& b) { return Variant(static_cast<std::int32_t>(b.ToolTipStyle())); },
             [i32](T& b, const Variant& v) { b.ToolTipStyle(static_cast<ENUM_TOOLTIP_STYLE>(i32(v))); });
        prop(t, "ToolTipTitle", 0x68030038, [](T& b) { return Variant(b.ToolTipTitle()); },
             [](T& b, const Variant& v) { b.ToolTipTitle(v.to_string()); });
        prop(t, "ToolTipDescription", 0x68030037, [](T& b) { return Variant(b.ToolTipDescription()); },
             [](T& b, const Variant& v) { b.ToolTipDescription(v.to_string()); });
        prop(t, "Picture32Dib", 0x68030036, [](T& b) { return Variant(b.Picture32Dib()); },
             [](T& b, const Variant& v) { b.Picture32Dib(v.to_bytes()); });
        t.method("ClearPicture32Dib", 0x60030049, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                     b.ClearPicture32Dib();
                     return {};
                 }));
        // The twenty colours, DISPIDs 0x68030035 down to 0x68030022 in their published order.
        static const USButton::ColorProp order[] = {
            USButton::ColorProp::BorderColor, USButton::ColorProp::BorderColorOver,
            USButton::ColorProp::BorderColorDown, USButton::ColorProp::BorderColorDisabled,
            USButton::ColorProp::GradientColorDown1, USButton::ColorProp::GradientColorDown2,
            USButton::ColorProp::GradientColorDown3, USButton::ColorProp::GradientColorDown4,
            USButton::ColorProp::GradientColorOver1, USButton::ColorProp::GradientColorOver2,
            USButton::ColorProp::GradientColorOver3, USButton::ColorProp::GradientColorOver4,
            USButton::ColorProp::GradientColor1, USButton::ColorProp::GradientColor2,
            USButton::ColorProp::GradientColor3, USButton::ColorProp::GradientColor4,
            USButton::ColorProp::GradientColorDisabled1, USButton::ColorProp::GradientColorDisabled2,
            USButton::ColorProp::GradientColorDisabled3, USButton::ColorProp::GradientColorDisabled4,
        };
        com::DispId id = 0x68030035;
        for (USButton::ColorProp p : order) {
            prop(t, USButton::color_name(p), id--, [p](T& b) { return Variant(static_cast<std::int32_t>(b.color(p))); },
                 [p, i32](T& b, const Variant& v) { b.color(p, static_cast<std::uint32_t>(i32(v))); });
        }
        prop(t, "Locked", 0x68030021, [](T& b) { return Variant(b.Locked()); },
             [](T& b, const Variant& v) { b.Locked(v.to_bool()); });
        prop(t, "BackColor", 0x68030020, [](T& b) { return Variant(static_cast<std::int32_t>(b.BackColor())); },
             [i32](T& b, const Variant& v) { b.BackColor(static_cast<std::uint32_t>(i32(v))); });
        prop(t, "ButtonShape", 0x6803001F, [](T& b) { return Variant(static_cast<std::int32_t>(b.ButtonShape())); },
             [i32](T& b, const Variant& v) { b.ButtonShape(static_cast<ENUM_BUTTON_SHAPES>(i32(v))); });
        prop(t, "Caption", 0, [](T& b) { return Variant(b.Caption()); },
             [](T& b, const Variant& v) { b.Caption(v.to_string()); });
        prop(t, "CheckBoxMode", 0x6803001E, [](T& b) { return Variant(b.CheckBoxMode()); },
             [](T& b, const Variant& v) { b.CheckBoxMode(v.to_bool()); });
        prop(t, "Enabled", 0x6803001D, [](T& b) { return Variant(b.Enabled()); },
             [](T& b, const Variant& v) { b.Enabled(v.to_bool()); });
        t.get("Font", 0x6803001C, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant { return Variant(b.Font()); }));
        t.set("Font", 0x6803001C, com::DispatchTable::bind<T>([](T& b, Args& a) -> Variant {
                  b.Font(vb::ref_cast<com::Font>(com::arg(a, a.size() - 1).to_object()));
                  return {};
              }));
        prop(t, "FontBold", 0x6803001B, [](T& b) { return Variant(b.FontBold()); },
             [](T& b, const Variant& v) { b.FontBold(v.to_bool()); });
        prop(t, "FontItalic", 0x6803001A, [](T& b) { return Variant(b.FontItalic()); },
             [](T& b, const Variant& v) { b.FontItalic(v.to_bool()); });
        prop(t, "FontSize", 0x68030019, [](T& b) { return Variant(b.FontSize()); },
             [](T& b, const Variant& v) { b.FontSize(v.to_single()); });
        prop(t, "FontStrikeThru", 0x68030018, [](T& b) { return Variant(b.FontStrikeThru()); },
             [](T& b, const Variant& v) { b.FontStrikeThru(v.to_bool()); });
        prop(t, "FontUnderline", 0x68030017, [](T& b) { return Variant(b.FontUnderline()); },
             [](T& b, const Variant& v) { b.FontUnderline(v.to_bool()); });
        prop(t, "ForeColor", 0x68030016, [](T& b) { return Variant(static_cast<std::int32_t>(b.ForeColor())); },
             [i32](T& b, const Variant& v) { b.ForeColor(static_cast<std::uint32_t>(i32(v))); });
        prop(t, "ForeColorDown", 0x68030015, [](T& b) { return Variant(static_cast<std::int32_t>(b.ForeColorDown())); },
             [i32](T& b, const Variant& v) { b.ForeColorDown(static_cast<std::uint32_t>(i32(v))); });
        prop(t, "ForeColorOver", 0x68030014, [](T& b) { return Variant(static_cast<std::int32_t>(b.ForeColorOver())); },
             [i32](T& b, const Variant& v) { b.ForeColorOver(static_cast<std::uint32_t>(i32(v))); });
        prop(t, "ForeColorDisabled", 0x68030013, [](T& b) { return Variant(static_cast<std::int32_t>(b.ForeColorDisabled())); },
             [i32](T& b, const Variant& v) { b.ForeColorDisabled(static_cast<std::uint32_t>(i32(v))); });
        prop(t, "HandPointer", 0x68030012, [](T& b) { return Variant(b.HandPointer()); },
             [](T& b, const Variant& v) { b.HandPointer(v.to_bool()); });
        t.get("hDc", 0x68030011, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                  return static_cast<std::int32_t>(b.hDc().id);
              }));
        t.get("hWnd", 0x68030010, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                  return static_cast<std::int32_t>(b.hWnd().id);
              }));
        prop(t, "MaskColor", 0x6803000F, [](T& b) { return Variant(static_cast<std::int32_t>(b.MaskColor())); },
             [i32](T& b, const Variant& v) { b.MaskColor(static_cast<std::uint32_t>(i32(v))); });
        t.get("MouseIcon", 0x6803000E, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant { return Variant(b.MouseIcon()); }));
        t.set("MouseIcon", 0x6803000E, com::DispatchTable::bind<T>([](T& b, Args& a) -> Variant {
                  b.MouseIcon(picture_of(com::arg(a, a.size() - 1)));
                  return {};
              }));
        prop(t, "MousePointer", 0x6803000D, [](T& b) { return Variant(b.MousePointer()); },
             [i32](T& b, const Variant& v) { b.MousePointer(i32(v)); });
        struct PicProp {
            const char* name;
            com::DispId id;
            com::Ref<com::Picture> (T::*get)() const;
            void (T::*set)(com::Ref<com::Picture>);
        };
        static const PicProp pics[] = {
            {"Picture", 0x6803000C, &T::Picture, &T::Picture},
            {"PictureOn", 0x6803000A, &T::PictureOn, &T::PictureOn},
            {"PictureOver", 0x68030008, &T::PictureOver, &T::PictureOver},
            {"PictureToChange", 0x68030004, &T::PictureToChange, &T::PictureToChange},
        };
        for (const PicProp& p : pics) {
            auto get = p.get;
            auto set = p.set;
            t.get(p.name, p.id, com::DispatchTable::bind<T>([get](T& b, Args&) -> Variant { return Variant((b.*get)()); }));
            t.set(p.name, p.id, com::DispatchTable::bind<T>([set](T& b, Args& a) -> Variant {
                      (b.*set)(picture_of(com::arg(a, a.size() - 1)));
                      return {};
                  }));
        }
        prop(t, "PictureAlignment", 0x6803000B, [](T& b) { return Variant(static_cast<std::int32_t>(b.PictureAlignment())); },
             [i32](T& b, const Variant& v) { b.PictureAlignment(static_cast<ENUM_PIC_ALIGNMENTS>(i32(v))); });
        prop(t, "PictureOpacity", 0x68030009, [](T& b) { return Variant(b.PictureOpacity()); },
             [i32](T& b, const Variant& v) { b.PictureOpacity(i32(v)); });
        prop(t, "PictureSize", 0x68030007, [](T& b) { return Variant(static_cast<std::int32_t>(b.PictureSize())); },
             [i32](T& b, const Variant& v) { b.PictureSize(static_cast<ENUM_PICTURE_SIZES>(i32(v))); });
        prop(t, "PictureSizeX", 0x68030006, [](T& b) { return Variant(b.PictureSizeX()); },
             [i32](T& b, const Variant& v) { b.PictureSizeX(i32(v)); });
        prop(t, "PictureSizeY", 0x68030005, [](T& b) { return Variant(b.PictureSizeY()); },
             [i32](T& b, const Variant& v) { b.PictureSizeY(i32(v)); });
        t.method("Refresh", 0x6003005B, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                     b.Refresh();
                     return {};
                 }));
        prop(t, "ShowFocusRect", 0x68030003, [](T& b) { return Variant(b.ShowFocusRect()); },
             [](T& b, const Variant& v) { b.ShowFocusRect(v.to_bool()); });
        prop(t, "ShowFocusRectDown", 0x68030002, [](T& b) { return Variant(b.ShowFocusRectDown()); },
             [](T& b, const Variant& v) { b.ShowFocusRectDown(v.to_bool()); });
        prop(t, "UseMaskColor", 0x68030001, [](T& b) { return Variant(b.UseMaskColor()); },
             [](T& b, const Variant& v) { b.UseMaskColor(v.to_bool()); });
        t.method("DestroyToolTip", 0x60030072, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                     b.DestroyToolTip();
                     return {};
                 }));
        t.method("CreateToolTip", 0x60030073, com::DispatchTable::bind<T>([](T& b, Args&) -> Variant {
                     b.CreateToolTip();
                     return {};
                 }));
        prop(t, "Value", 0x68030000, [](T& b) { return Variant(b.Value()); },
             [](T& b, const Variant& v) { b.Value(v.to_bool()); });
        prop(t, "Alignment", 0x68030074, [](T& b) { return Variant(static_cast<std::int32_t>(b.Alignment())); },
             [i32](T& b, const Variant& v) { b.Alignment(static_cast<ENUM_ALIGNMENTS>(i32(v))); });
        prop(t, "CaptionDistance", 0x68030075, [](T& b) { return Variant(b.CaptionDistance()); },
             [](T& b, const Variant& v) { b.CaptionDistance(v.to_int16()); });
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
