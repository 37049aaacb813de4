// The late-bound face of USForm, as the application and the message boxes call it.
#include "pelisk2012/frame/USForm.h"

#include "platform/com/dispatch.h"

namespace pelisk {

namespace {

using T = USForm;
using com::Args;
using vb::Variant;

template <class Get, class Let>
void prop(com::DispatchTable& t, const char* name, com::DispId id, Get get, Let let) {
    t.get(name, id, com::DispatchTable::bind<T>([get](T& f, Args&) -> Variant { return get(f); }));
    t.let(name, id, com::DispatchTable::bind<T>([let](T& f, Args& a) -> Variant {
              let(f, com::arg(a, a.size() - 1));
              return {};
          }));
}

template <class F>
void method(com::DispatchTable& t, const char* name, com::DispId id, F f) {
    t.method(name, id, com::DispatchTable::bind<T>([f](T& self, Args& a) -> Variant {
                 f(self, a);
                 return {};
             }));
}

Variant color(std::uint32_t c) { return Variant(static_cast<std::int32_t>(c)); }
std::uint32_t color_of(const Variant& v) { return static_cast<std::uint32_t>(v.to_int32()); }

}  // namespace

const com::DispatchTable* USForm::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USForm", com::Guid::of("{BE446717-8F29-439E-A3AB-89B7D66A94B5}"),
                             com::Guid::of("{579D7347-1244-45E1-B538-5A87B5586141}"),
                             com::Guid::of("{4C5791CA-6E59-48E6-8616-AEB08C38BBA6}"));
        auto hwnd = [](const Variant& v) { return win::HWND{static_cast<std::uint32_t>(v.to_int32())}; };
        t.method("TaskBar_SetProgressState", 0x6003001C, com::DispatchTable::bind<T>([hwnd](T& f, Args& a) -> Variant {
                     return f.TaskBar_SetProgressState(hwnd(com::arg(a, 0)), static_cast<ENUM_TASKBAR>(com::arg(a, 1).to_int32()));
                 }));
        t.method("TaskBar_SetProgressValue", 0x6003001D, com::DispatchTable::bind<T>([hwnd](T& f, Args& a) -> Variant {
                     return f.TaskBar_SetProgressValue(hwnd(com::arg(a, 0)), com::arg(a, 1).to_int32());
                 }));
        t.method("TaskBar_SetOverlayIcon", 0x6003001E, com::DispatchTable::bind<T>([hwnd](T& f, Args& a) -> Variant {
                     std::string description = com::opt_arg(a, 2, std::string()).to_string();
                     std::int32_t r = f.TaskBar_SetOverlayIcon(
                         hwnd(com::arg(a, 0)), win::HICON{static_cast<std::uint32_t>(com::arg(a, 1).to_int32())}, description);
                     if (a.size() > 2 && !a[2].is_missing()) a[2] = description;
                     return r;
                 }));
        t.method("TaskBar_SetThumbnailClip", 0x6003001F, com::DispatchTable::bind<T>([hwnd](T& f, Args& a) -> Variant {
                     return f.TaskBar_SetThumbnailClip(hwnd(com::arg(a, 0)), com::arg(a, 1).to_int32(), com::arg(a, 2).to_int32(),
                                                       com::arg(a, 3).to_int32(), com::arg(a, 4).to_int32());
                 }));
        t.method("TaskBar_SetThumbnailTooltip", 0x60030020, com::DispatchTable::bind<T>([hwnd](T& f, Args& a) -> Variant {
                     std::string tip = com::arg(a, 1).to_string();
                     std::int32_t r = f.TaskBar_SetThumbnailTooltip(hwnd(com::arg(a, 0)), tip);
                     a[1] = tip;
                     return r;
                 }));
        // Variants carry no arrays here: the icon handles follow the count as arguments.
        t.method("TaskBar_ThumbBarAddButtons", 0x60030021, com::DispatchTable::bind<T>([hwnd](T& f, Args& a) -> Variant {
                     std::vector<win::HICON> icons;
                     for (std::size_t i = 2; i < a.size(); ++i)
                         icons.push_back(win::HICON{static_cast<std::uint32_t>(a[i].to_int32())});
                     return f.TaskBar_ThumbBarAddButtons(hwnd(com::arg(a, 0)), com::arg(a, 1).to_int32(), icons);
                 }));
        method(t, "DrawForm", 0x60030022, [](T& f, Args&) { f.DrawForm(); });
        prop(t, "Theme", 0x6803001B, [](T& f) { return Variant(static_cast<std::int32_t>(f.Theme())); },
             [](T& f, const Variant& v) { f.Theme(static_cast<ENUM_THEME>(v.to_int32())); });
        prop(t, "FadeIn", 0x6803001A, [](T& f) { return Variant(f.FadeIn()); }, [](T& f, const Variant& v) { f.FadeIn(v.to_bool()); });
        prop(t, "FadeOut", 0x68030019, [](T& f) { return Variant(f.FadeOut()); }, [](T& f, const Variant& v) { f.FadeOut(v.to_bool()); });
        prop(t, "GradientColor1", 0x68030018, [](T& f) { return color(f.GradientColor1()); },
             [](T& f, const Variant& v) { f.GradientColor1(color_of(v)); });
        prop(t, "GradientColor2", 0x68030017, [](T& f) { return color(f.GradientColor2()); },
             [](T& f, const Variant& v) { f.GradientColor2(color_of(v)); });
        t.get("hWnd", 0x68030016, com::DispatchTable::bind<T>([](T& f, Args&) -> Variant {
                  return static_cast<std::int32_t>(f.hWnd().id);
              }));
        prop(t, "Caption", 0, [](T& f) { return Variant(f.Caption()); }, [](T& f, const Variant& v) { f.Caption(v.to_string()); });
        prop(t, "CaptionDelimiter", 0x68030015, [](T& f) { return Variant(f.CaptionDelimiter()); },
             [](T& f, const Variant& v) { f.CaptionDelimiter(v.to_string()); });
        prop(t, "EnableCloseButton", 0x68030014, [](T& f) { return Variant(f.EnableCloseButton()); },
             [](T& f, const Variant& v) { f.EnableCloseButton(v.to_bool()); });
        prop(t, "EnableMaximizeButton", 0x68030013, [](T& f) { return Variant(f.EnableMaximizeButton()); },
             [](T& f, const Variant& v) { f.EnableMaximizeButton(v.to_bool()); });
        prop(t, "EnableMinimizeButton", 0x68030012, [](T& f) { return Variant(f.EnableMinimizeButton()); },
             [](T& f, const Variant& v) { f.EnableMinimizeButton(v.to_bool()); });
        t.get("Font", 0x68030011, com::DispatchTable::bind<T>([](T& f, Args&) -> Variant { return Variant(f.Font()); }));
        t.set("Font", 0x68030011, com::DispatchTable::bind<T>([](T& f, Args& a) -> Variant {
                  f.Font(vb::ref_cast<com::Font>(com::arg(a, a.size() - 1).to_object()));
                  return {};
              }));
        prop(t, "ForeColor", 0x68030010, [](T& f) { return color(f.ForeColor()); },
             [](T& f, const Variant& v) { f.ForeColor(color_of(v)); });
        prop(t, "ForeColorDelimiter", 0x6803000F, [](T& f) { return color(f.ForeColorDelimiter()); },
             [](T& f, const Variant& v) { f.ForeColorDelimiter(color_of(v)); });
        t.get("Icon", 0x6803000E, com::DispatchTable::bind<T>([](T& f, Args&) -> Variant { return Variant(f.Icon()); }));
        t.set("Icon", 0x6803000E, com::DispatchTable::bind<T>([](T& f, Args& a) -> Variant {
                  const Variant& v = com::arg(a, a.size() - 1);
                  f.Icon(v.is_object() ? vb::ref_cast<com::Picture>(v.to_object()) : nullptr);
                  return {};
              }));
        prop(t, "AllowMove", 0x6803000D, [](T& f) { return Variant(f.AllowMove()); }, [](T& f, const Variant& v) { f.AllowMove(v.to_bool()); });
        prop(t, "AllowResize", 0x6803000C, [](T& f) { return Variant(f.AllowResize()); },
             [](T& f, const Variant& v) { f.AllowResize(v.to_bool()); });
        prop(t, "ShowControlBox", 0x6803000B, [](T& f) { return Variant(f.ShowControlBox()); },
             [](T& f, const Variant& v) { f.ShowControlBox(v.to_bool()); });
        prop(t, "ShowClose", 0x6803000A, [](T& f) { return Variant(f.ShowClose()); }, [](T& f, const Variant& v) { f.ShowClose(v.to_bool()); });
        prop(t, "ShowMaximize", 0x68030009, [](T& f) { return Variant(f.ShowMaximize()); },
             [](T& f, const Variant& v) { f.ShowMaximize(v.to_bool()); });
        prop(t, "ShowMinimize", 0x68030008, [](T& f) { return Variant(f.ShowMinimize()); },
             [](T& f, const Variant& v) { f.ShowMinimize(v.to_bool()); });
        prop(t, "ToolTipClose", 0x68030007, [](T& f) { return Variant(f.ToolTipClose()); },
             [](T& f, const Variant& v) { f.ToolTipClose(v.to_string()); });
        prop(t, "ToolTipMaximize", 0x68030006, [](T& f) { return Variant(f.ToolTipMaximize()); },
             [](T& f, const Variant& v) { f.ToolTipMaximize(v.to_string()); });
        prop(t, "ToolTipMinimize", 0x68030005, [](T& f) { return Variant(f.ToolTipMinimize()); },
             [](T& f, const Variant& v) { f.ToolTipMinimize(v.to_string()); });
        prop(t, "AutoRedraw", 0x68030004, [](T& f) { return Variant(f.AutoRedraw()); },
             [](T& f, const Variant& v) { f.AutoRedraw(v.to_bool()); });
        prop(t, "ChangeThemeControls", 0x68030003, [](T& f) { return Variant(f.ChangeThemeControls()); },
             [](T& f, const Variant& v) { f.ChangeThemeControls(v.to_bool()); });
        prop(t, "UseGradient", 0x68030002, [](T& f) { return Variant(f.UseGradient()); },
             [](T& f, const Variant& v) { f.UseGradient(v.to_bool()); });
        method(t, "FullScreen", 0x60030023, [](T& f, Args& a) { f.FullScreen(com::opt_arg(a, 0, false).to_bool()); });
        t.get("Height", 0x68030001, com::DispatchTable::bind<T>([](T& f, Args&) -> Variant { return f.Height(); }));
        t.get("Width", 0x68030000, com::DispatchTable::bind<T>([](T& f, Args&) -> Variant { return f.Width(); }));
        method(t, "DrawGradient", 0x60030043, [](T& f, Args&) { f.DrawGradient(); });
        method(t, "CenterOnScreen", 0x6003004A, [](T& f, Args& a) {
            f.CenterOnScreen(&com::object_of(com::arg(a, 0)), com::opt_arg(a, 1, 0).to_int32(),
                             com::opt_arg(a, 2, 0).to_int32());
        });
        method(t, "DeactivateForm", 0x6003004B, [](T& f, Args&) { f.DeactivateForm(); });
        method(t, "TranslucentForm", 0x6003004C,
               [](T& f, Args& a) { f.TranslucentForm(static_cast<std::uint8_t>(com::arg(a, 0).to_int32())); });
        method(t, "UnloadSubClass", 0x60030073, [](T& f, Args&) { f.UnloadSubClass(); });
        method(t, "CenterOnScreenEx", 0x60030098, [](T& f, Args&) { f.CenterOnScreenEx(); });
        method(t, "BackInicalize", 0x60030099, [](T& f, Args& a) {
            f.BackInicalize(&com::object_of(com::arg(a, 0)), color_of(com::opt_arg(a, 1, 0)));
        });
        method(t, "BackKill", 0x6003009A, [](T& f, Args&) { f.BackKill(); });
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
