// The late-bound face of USAlphaImage: the application loads, saves and sizes images by
// name, and the designer's property browser reads and writes the properties.
#include "pelisk2012/imagecontrols/USAlphaImage.h"

#include "pelisk2012/imagecontrols/icon_size_args.h"

#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace {

using T = USAlphaImage;
using com::Args;
using vb::Variant;
using Bind = com::DispatchTable;

bool given(const Args& a, std::size_t i) { return i < a.size() && !a[i].is_missing(); }
std::int32_t opt_long(const Args& a, std::size_t i, std::int32_t d) { return given(a, i) ? a[i].to_int32() : d; }
bool opt_bool(const Args& a, std::size_t i, bool d) { return given(a, i) ? a[i].to_bool() : d; }
float opt_single(const Args& a, std::size_t i, float d) { return given(a, i) ? a[i].to_single() : d; }
// An in/out argument gets its value back when the caller passed one.
void put_back(Args& a, std::size_t i, Variant v) {
    if (i < a.size()) a[i] = std::move(v);
}
vb::ByteArray bytes_arg(const Args& a, std::size_t i) {
    return given(a, i) && a[i].is_byte_array() ? a[i].to_bytes() : vb::ByteArray{};
}

com::Ref<com::Picture> picture_arg(const Variant& v) {
    if (v.is_nothing() || v.is_empty() || v.is_missing()) return {};
    auto p = com::ref_cast<com::Picture>(v.to_object());
    if (!p) vb::raise(vb::ErrorNumber::TypeMismatch);
    return p;
}

template <class F>
void method(com::DispatchTable& t, const char* name, com::DispId id, F f) {
    t.method(name, id, Bind::bind<T>(f));
}

}  // namespace

const com::PropertyTable<USAlphaImage>& USAlphaImage::properties() {
    static const com::PropertyTable<USAlphaImage> table = [] {
        com::PropertyTable<T> t;
        using UC = vb::UserControl;
        // In the interface's order; every let goes through the control's own setter, which
        // bounds the value and applies it to the image. The switches published here without
        // a key are kept together in the stored "Props".
        t.published("hWnd", 0x68030020, [](const T& c) { return Variant(c.hWnd()); });
        t.published("imageWidth", 0x6803001F, [](const T& c) { return Variant(c.imageWidth()); });
        t.published("imageHeight", 0x6803001E, [](const T& c) { return Variant(c.imageHeight()); });
        t.published("ImageType", 0x6803001D, [](const T& c) { return Variant(static_cast<std::int32_t>(c.ImageType())); });
        t.published("AutoRedraw", 0x6803001C, &T::AutoRedraw, &T::AutoRedraw);
        t.member(&T::HitTestStyle, "HitTest", 0x6803001B, 0).let_by(&T::HitTest);
        t.member(&T::MaskColor_, "MaskColor", 0x6803001A, 0x8000000Fu).let_by(&T::MaskColor);
        t.member(&T::MaskUsed_, "MaskUsed", 0x68030019, 0).stored_as("MaskSource").let_by(&T::MaskUsed);
        t.published("InversedImage", 0x68030018, &T::InversedImage, &T::InversedImage);
        t.published("AutoSize", 0x68030017, &T::AutoSize, &T::AutoSize);
        t.member(&T::ScaleMethod_, "ScaleMethod", 0x68030016, 0).stored_as("Scaler").let_by(&T::ScaleMethod);
        t.published("StretchQuality", 0x68030015, &T::StretchQuality, &T::StretchQuality);
        t.member(&T::Opacity_, "Opacity", 0x68030014, 100).let_by(&T::Opacity);
        t.member(&T::Mirror_, "Mirror", 0x68030013, 0).let_by(&T::Mirror);
        t.published("KeepOriginalFormat", 0x68030012, &T::KeepOriginalFormat, &T::KeepOriginalFormat);
        // Stored as the formula's index (-1: none), published counting from 0 for none.
        t.member(&T::GrayScaleFormula, "grayScale", 0x68030011, -1)
            .stored_as("GrayScale")
            .shown_by([](const T& c) { return Variant(static_cast<std::int32_t>(c.grayScale())); })
            .let_by(&T::grayScale);
        t.published("RotateEnabled", 0x68030010, &T::RotateEnabled, &T::RotateEnabled);
        t.member(&T::Rotation_, "Rotation", 0x6803000F, 0).stored_as("Angle").let_by(&T::Rotation);
        t.accessor<bool>(
             "Enabled", 0x6803000E, [](const T& c) { return c.UC::Enabled(); }, [](T& c, bool v) { c.UC::Enabled(v); },
             true)
            .let_by(&T::Enabled);
        t.published("ShadowEnabled", 0x6803000D, &T::ShadowEnabled, &T::ShadowEnabled);
        t.member(&T::ShadowColor_, "ShadowColor", 0x6803000C, 0x404040u).let_by(&T::ShadowColor);
        t.member(&T::ShadowOffsetX_, "ShadowOffsetX", 0x6803000B, 2).stored_as("ShadowX").let_by(&T::ShadowOffsetX);
        t.member(&T::ShadowOffsetY_, "ShadowOffsetY", 0x6803000A, 2).stored_as("ShadowY").let_by(&T::ShadowOffsetY);
        t.member(&T::ShadowDepth_, "ShadowDepth", 0x68030009, 2).let_by(&T::ShadowDepth);
        t.member(&T::ShadowOpacity_, "ShadowOpacity", 0x68030008, 50).let_by(&T::ShadowOpacity);
        t.accessor<std::int16_t>(
             "MousePointer", 0x68030007, [](const T& c) { return c.UC::MousePointer(); },
             [](T& c, std::int16_t v) { c.UC::MousePointer(v); }, std::int16_t{0})
            .stored_as("MPointer")
            .let_by(&T::MousePointer);
        // Taken by a let as by a set; anything but a picture is a type mismatch.
        t.accessor<com::Ref<com::Picture>>(
             "MouseIcon", 0x68030006, [](const T& c) { return c.UC::MouseIcon(); },
             [](T& c, com::Ref<com::Picture> p) { c.UC::MouseIcon(std::move(p)); }, Variant::nothing())
            .stored_as("MIcon")
            .let_or_set()
            .let_with([](T& c, const Variant& v) { c.MouseIcon(picture_arg(v)); });
        t.accessor<std::int16_t>(
             "OLEDropMode", 0x68030005, [](const T& c) { return c.UC::OLEDropMode(); },
             [](T& c, std::int16_t v) { c.UC::OLEDropMode(v); }, std::int16_t{0})
            .stored_as("OLEdrop")
            .let_by(&T::OLEDropMode);
        t.published("GDIplusInitialized", 0x68030004, [](const T& c) { return Variant(c.GDIplusInitialized()); });
        t.published("GDIplusEnabled", 0x68030003, [](const T& c) { return Variant(c.GDIplusEnabled()); });
        t.member(&T::IntensityOffset_, "IntensityOffset", 0x68030002, 0.0f)
            .stored_as("Intensity")
            .let_by(&T::IntensityOffset);
        t.published("dibClass", 0x68030001,
                    [](const T& c) { return Variant(com::Ref<vb::ObjectBase>(c.dibClass())); });
        // Stored only. The cache in use is no setting.
        t.accessor<std::int32_t>(
             "Props", 0, [](const T& c) { return c.Props & ~prop_cache_in_use; },
             [](T& c, std::int32_t v) { c.Props = v & ~prop_cache_in_use; }, 1)
            .not_published()
            .starts_as(Variant(std::int32_t{prop_stretch_quality | prop_auto_size}));
        // Whether the mask is applied, and the colour it took.
        t.member(&T::MaskApplied, "MaskUsed", 0, false).not_published();
        t.member(&T::AppliedMaskColor, "Mask", 0, 0x8000000Fu).not_published().stored_when([](const T& c) {
            return c.MaskApplied;
        });
        // The size a custom scale gave.
        t.member(&T::ScaledWidth, "ScaleCx", 0, 0).not_published().stored_when([](const T& c) {
            return c.ScaleMethod_ == 4;
        });
        t.member(&T::ScaledHeight, "ScaleCy", 0, 0).not_published().stored_when([](const T& c) {
            return c.ScaleMethod_ == 4;
        });
        // "Image" is the control's own step.
        t.read_order({"Image", "Scaler", "Opacity", "Mirror", "Angle", "GrayScale", "HitTest", "Props", "MaskUsed",
                      "MaskColor", "MaskSource", "Mask", "Enabled", "MIcon", "MPointer", "OLEdrop", "ScaleCx",
                      "ScaleCy", "ShadowColor", "ShadowDepth", "ShadowX", "ShadowY", "ShadowOpacity", "Intensity"});
        t.write_order({"Image", "Scaler", "Opacity", "Mirror", "Angle", "Enabled", "MPointer", "OLEdrop", "MIcon",
                       "GrayScale", "HitTest", "Props", "MaskUsed", "MaskColor", "MaskSource", "Mask", "ShadowColor",
                       "ShadowDepth", "ShadowX", "ShadowY", "ShadowOpacity", "Intensity", "ScaleCx", "ScaleCy"});
        // A new control's settings; the rest keep what construction gave them.
        t.init_order({"Opacity", "GrayScale", "Scaler", "MaskColor", "Props", "ShadowColor", "ShadowDepth",
                      "ShadowX", "ShadowY", "ShadowOpacity"});
        return t;
    }();
    return table;
}

const com::DispatchTable* USAlphaImage::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USAlphaImage", com::Guid::of("{D3FEB198-FBC0-4665-AB50-CFA81635CDB7}"),
                             com::Guid::of("{0BFBFC31-1901-4600-A747-61317C1386C3}"),
                             com::Guid::of("{D40DFA42-1D73-4658-8038-DE6A6BC5EEE1}"));
        properties().publish(t, "hWnd");
        method(t, "ResizeImage", 0x60030021,
               [](T& c, Args& a) -> Variant { return c.ResizeImage(com::arg(a, 0).to_int32(), com::arg(a, 1).to_int32()); });
        method(t, "SaveRederedToBMP", 0x60030022, [](T& c, Args& a) -> Variant {
            return c.SaveRederedToBMP(com::arg(a, 0).to_string(), opt_bool(a, 1, false), opt_long(a, 2, 0xFFFFFF),
                                      opt_single(a, 3, 0.0f));
        });
        method(t, "SaveRederedToGIF", 0x60030023, [](T& c, Args& a) -> Variant {
            bool adaptive = opt_bool(a, 1, false);
            const bool ok = c.SaveRederedToGIF(com::arg(a, 0).to_string(), adaptive,
                                               given(a, 2) ? a[2].to_byte() : std::uint8_t(128), opt_single(a, 3, 0.0f));
            put_back(a, 1, adaptive);
            return ok;
        });
        method(t, "SaveRederedToJPG", 0x60030024, [](T& c, Args& a) -> Variant {
            std::int32_t q = opt_long(a, 1, 75);
            const bool ok = c.SaveRederedToJPG(com::arg(a, 0).to_string(), q, opt_long(a, 2, 0xFFFFFF),
                                               opt_single(a, 3, 0.0f));
            put_back(a, 1, q);
            return ok;
        });
        method(t, "SaveRederedToPNG", 0x60030025, [](T& c, Args& a) -> Variant {
            return c.SaveRederedToPNG(com::arg(a, 0).to_string(), opt_single(a, 1, 0.0f));
        });
        method(t, "SaveRederedToTGA", 0x60030026, [](T& c, Args& a) -> Variant {
            return c.SaveRederedToTGA(com::arg(a, 0).to_string(), opt_bool(a, 1, false), opt_bool(a, 2, false),
                                      opt_bool(a, 3, false), opt_single(a, 4, 0.0f));
        });
        method(t, "SaveToBMPStream", 0x60030027, [](T& c, Args& a) -> Variant {
            vb::ByteArray b;
            const bool ok = c.SaveToBMPStream(b, opt_bool(a, 1, false), opt_long(a, 2, 0xFFFFFF));
            put_back(a, 0, Variant(std::move(b)));
            return ok;
        });
        method(t, "SaveToGIFStream", 0x60030028, [](T& c, Args& a) -> Variant {
            vb::ByteArray b;
            const bool ok = c.SaveToGIFStream(b, opt_bool(a, 1, true), opt_long(a, 2, 128));
            put_back(a, 0, Variant(std::move(b)));
            return ok;
        });
        method(t, "SaveToJPGStream", 0x60030029, [](T& c, Args& a) -> Variant {
            vb::ByteArray b;
            std::int32_t q = opt_long(a, 1, 75);
            const bool ok = c.SaveToJPGStream(b, q);
            put_back(a, 0, Variant(std::move(b)));
            put_back(a, 1, q);
            return ok;
        });
        method(t, "SaveToPNGStream", 0x6003002A, [](T& c, Args& a) -> Variant {
            vb::ByteArray b;
            const bool ok = c.SaveToPNGStream(b);
            put_back(a, 0, Variant(std::move(b)));
            return ok;
        });
        method(t, "SaveToTGAStream", 0x6003002B, [](T& c, Args& a) -> Variant {
            vb::ByteArray b;
            const bool ok = c.SaveToTGAStream(b, opt_bool(a, 1, false), opt_bool(a, 2, false), opt_bool(a, 3, false));
            put_back(a, 0, Variant(std::move(b)));
            return ok;
        });
        method(t, "SaveToBMP", 0x6003002C, [](T& c, Args& a) -> Variant {
            return c.SaveToBMP(com::arg(a, 0).to_string(), opt_bool(a, 1, false), opt_long(a, 2, 0xFFFFFF));
        });
        method(t, "SaveToGIF", 0x6003002D, [](T& c, Args& a) -> Variant {
            bool adaptive = opt_bool(a, 1, false);
            const bool ok =
                c.SaveToGIF(com::arg(a, 0).to_string(), adaptive, given(a, 2) ? a[2].to_byte() : std::uint8_t(128));
            put_back(a, 1, adaptive);
            return ok;
        });
        method(t, "SaveToJPG", 0x6003002E, [](T& c, Args& a) -> Variant {
            std::int32_t q = opt_long(a, 1, 75);
            const bool ok = c.SaveToJPG(com::arg(a, 0).to_string(), q, opt_long(a, 2, 0xFFFFFF));
            put_back(a, 1, q);
            return ok;
        });
        method(t, "SaveToPNG", 0x6003002F,
               [](T& c, Args& a) -> Variant { return c.SaveToPNG(com::arg(a, 0).to_string()); });
        method(t, "SaveToTGA", 0x60030030, [](T& c, Args& a) -> Variant {
            return c.SaveToTGA(com::arg(a, 0), opt_bool(a, 1, false), opt_bool(a, 2, false), opt_bool(a, 3, false));
        });
        method(t, "ClearImage", 0x60030031, [](T& c, Args&) -> Variant {
            c.ClearImage();
            return {};
        });
        method(t, "Refresh", 0x60030032, [](T& c, Args&) -> Variant {
            c.Refresh();
            return {};
        });
        properties().publish(t, "imageWidth");
        properties().publish(t, "imageHeight");
        method(t, "TrimImage", 0x60030033, [](T& c, Args& a) -> Variant {
            std::int32_t x = opt_long(a, 2, 0), y = opt_long(a, 3, 0), w = opt_long(a, 4, 0), h = opt_long(a, 5, 0);
            const bool ok = c.TrimImage(com::arg(a, 0).to_bool(), com::arg(a, 1).to_int32(), x, y, w, h);
            put_back(a, 2, x);
            put_back(a, 3, y);
            put_back(a, 4, w);
            put_back(a, 5, h);
            return ok;
        });
        method(t, "Render", 0x60030034, [](T& c, Args& a) -> Variant {
            c32bppDIB* host = nullptr;
            com::Ref<c32bppDIB> held;
            if (given(a, 12) && a[12].is_object() && !a[12].is_nothing()) {
                held = com::ref_cast<c32bppDIB>(a[12].to_object());
                if (!held) vb::raise(vb::ErrorNumber::TypeMismatch);
                host = held.get();
            }
            return c.Render(win::HDC{static_cast<std::uint32_t>(com::arg(a, 0).to_int32())}, opt_long(a, 1, 0),
                            opt_long(a, 2, 0), opt_long(a, 3, 0), opt_long(a, 4, 0), opt_long(a, 5, 0),
                            opt_long(a, 6, 0), opt_long(a, 7, 0), opt_long(a, 8, 0), opt_long(a, 9, 100),
                            opt_bool(a, 10, true), opt_bool(a, 11, true), host, opt_long(a, 13, -1),
                            opt_single(a, 14, 0.0f), opt_single(a, 15, 0.0f), opt_bool(a, 16, false));
        });
        method(t, "LoadImage_FromUSImageList", 0x60030035, [](T& c, Args& a) -> Variant {
            return c.LoadImage_FromUSImageList(com::object_of(com::arg(a, 0)), com::arg(a, 1),
                                               given(a, 2) ? a[2] : Variant(std::string("key")));
        });
        method(t, "LoadImage_FromPastedFiles", 0x60030036, [](T& c, Args& a) -> Variant {
            std::int32_t count = opt_long(a, 5, 0);
            const bool ok = c.LoadImage_FromPastedFiles(opt_long(a, 0, 1), opt_long(a, 1, 32), opt_long(a, 2, 32),
                                                        opt_bool(a, 3, false), opt_long(a, 4, 32), count);
            put_back(a, 5, count);
            return ok;
        });
        method(t, "LoadImage_FromDropedFiles", 0x60030037, [](T&, Args&) -> Variant {
            // A drop's data object reaches the control through its OLEDragDrop event only.
            vb::raise(vb::ErrorNumber::TypeMismatch);
        });
        method(t, "LoadImage_FromArray", 0x60030038, [](T& c, Args& a) -> Variant {
            vb::ByteArray b = bytes_arg(a, 0);
            return with_icon_size(a, 1, [&](std::int32_t& w, std::int32_t& h, std::int32_t& d) {
                return c.LoadImage_FromArray(b, w, h, d);
            });
        });
        method(t, "LoadImage_FromFile", 0x60030039, [](T& c, Args& a) -> Variant {
            const std::string name = com::arg(a, 0).to_string();
            return with_icon_size(a, 1, [&](std::int32_t& w, std::int32_t& h, std::int32_t& d) {
                return c.LoadImage_FromFile(name, w, h, d);
            });
        });
        method(t, "LoadImage_FromStdPicture", 0x6003003A, [](T& c, Args& a) -> Variant {
            auto p = picture_arg(com::arg(a, 0));
            return c.LoadImage_FromStdPicture(p.get());
        });
        method(t, "LoadImage_FromClipboard", 0x6003003B,
               [](T& c, Args&) -> Variant { return c.LoadImage_FromClipboard(); });
        method(t, "LoadImage_FromHandle", 0x6003003C, [](T& c, Args& a) -> Variant {
            return c.LoadImage_FromHandle(static_cast<std::uint32_t>(com::arg(a, 0).to_int32()));
        });
        method(t, "LoadImage_FromResource", 0x6003003D, [](T& c, Args& a) -> Variant {
            // The first argument names the caller's resource host; the library reads its own.
            const Variant section = com::arg(a, 1), id = com::arg(a, 2);
            return with_icon_size(a, 3, [&](std::int32_t& w, std::int32_t& h, std::int32_t& d) {
                return c.LoadImage_FromResource(section, id, w, h, d);
            });
        });
        method(t, "LoadImage_FromOrignalBytes", 0x6003003E, [](T& c, Args& a) -> Variant {
            return with_icon_size(a, 0, [&](std::int32_t& w, std::int32_t& h, std::int32_t& d) {
                return c.LoadImage_FromOrignalBytes(w, h, d);
            });
        });
        method(t, "GetImageBytes", 0x6003003F, [](T& c, Args& a) -> Variant {
            vb::ByteArray b;
            std::int32_t scan = opt_long(a, 1, 0);
            const bool ok = c.GetImageBytes(b, scan, opt_bool(a, 2, false), opt_bool(a, 3, true), opt_bool(a, 4, false),
                                            opt_bool(a, 5, false), opt_bool(a, 6, false));
            if (ok) put_back(a, 0, Variant(std::move(b)));
            put_back(a, 1, scan);
            return ok;
        });
        method(t, "SetImageBytes", 0x60030040, [](T& c, Args& a) -> Variant {
            return c.SetImageBytes(bytes_arg(a, 0), opt_bool(a, 1, true), opt_bool(a, 2, false));
        });
        method(t, "GetImageScales", 0x60030041, [](T& c, Args& a) -> Variant {
            std::int32_t w = opt_long(a, 0, 0), h = opt_long(a, 1, 0);
            c.GetImageScales(w, h, opt_long(a, 2, -1), opt_long(a, 3, 0), opt_long(a, 4, 0), opt_bool(a, 5, false));
            put_back(a, 0, w);
            put_back(a, 1, h);
            return {};
        });
        properties().publish(t, "ImageType");
        method(t, "FadeInOut", 0x60030042, [](T& c, Args& a) -> Variant {
            c.FadeInOut(com::arg(a, 0).to_int32(), opt_long(a, 1, 10), opt_long(a, 2, 30));
            return {};
        });
        properties().publish(t, "AutoRedraw");
        properties().publish(t, "HitTest");
        properties().publish(t, "MaskColor");
        properties().publish(t, "MaskUsed");
        properties().publish(t, "InversedImage");
        properties().publish(t, "AutoSize");
        properties().publish(t, "ScaleMethod");
        properties().publish(t, "StretchQuality");
        properties().publish(t, "Opacity");
        properties().publish(t, "Mirror");
        properties().publish(t, "KeepOriginalFormat");
        properties().publish(t, "grayScale");
        properties().publish(t, "RotateEnabled");
        properties().publish(t, "Rotation");
        properties().publish(t, "Enabled");
        properties().publish(t, "ShadowEnabled");
        properties().publish(t, "ShadowColor");
        properties().publish(t, "ShadowOffsetX");
        properties().publish(t, "ShadowOffsetY");
        properties().publish(t, "ShadowDepth");
        properties().publish(t, "ShadowOpacity");
        properties().publish(t, "MousePointer");
        properties().publish(t, "MouseIcon");
        properties().publish(t, "OLEDropMode");
        method(t, "OffsetShadow", 0x60030043, [](T& c, Args& a) -> Variant {
            c.OffsetShadow(com::arg(a, 0).to_int32(), com::arg(a, 1).to_int32());
            return {};
        });
        method(t, "OffsetImage", 0x60030044, [](T& c, Args& a) -> Variant {
            std::int32_t x = opt_long(a, 1, 0), y = opt_long(a, 2, 0), sx = opt_long(a, 3, 0), sy = opt_long(a, 4, 0);
            c.OffsetImage(com::arg(a, 0).to_bool(), x, y, sx, sy);
            put_back(a, 1, x);
            put_back(a, 2, y);
            put_back(a, 3, sx);
            put_back(a, 4, sy);
            return {};
        });
        method(t, "isMouseOver", 0x60030045, [](T& c, Args&) -> Variant { return c.isMouseOver(); });
        properties().publish(t, "GDIplusInitialized");
        properties().publish(t, "GDIplusEnabled");
        properties().publish(t, "IntensityOffset");
        method(t, "GetStream", 0x60030046, [](T& c, Args& a) -> Variant {
            vb::ByteArray b = bytes_arg(a, 0);
            const bool ok = c.GetStream(b);
            if (ok) put_back(a, 0, Variant(std::move(b)));
            return ok;
        });
        method(t, "SetStream", 0x60030047, [](T& c, Args& a) -> Variant {
            vb::ByteArray b = bytes_arg(a, 0);
            std::int32_t cx = opt_long(a, 1, 0), cy = opt_long(a, 2, 0), depth = opt_long(a, 3, 0);
            c.SetStream(b, cx, cy, depth);
            return {};
        });
        properties().publish(t, "dibClass");
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
