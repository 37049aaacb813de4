// The late-bound face of USForm, as the application and the message boxes call it.
#include "pelisk2012/frame/USForm.h"

#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace {

using T = USForm;
using com::Args;
using vb::Variant;

// Registers a member that has no result: the wrapper runs f on the bound object and answers with
// an empty Variant. The handler is captured by copy because the table keeps it long after this
// call has returned.
template <class F>
void method(com::DispatchTable& t, const char* name, com::DispId id, F f) {
    t.method(name, id, com::DispatchTable::bind<T>([f](T& self, Args& a) -> Variant {
                 f(self, a);
                 return {};
             }));
}

// Colours arrive as signed 32-bit values and keep their bit pattern, so -2147483643 becomes
// 0x80000005.
std::uint32_t color_of(const Variant& v) { return static_cast<std::uint32_t>(v.to_int32()); }

}  // namespace

const com::DispatchTable* USForm::dispatch_table() const {
    // Built once, on the first call, and shared by every USForm. The handlers therefore receive
    // their object as a parameter and must not capture this.
    static const com::DispatchTable table = [] {
        com::DispatchTable t("USForm", com::Guid::of("{BE446717-8F29-439E-A3AB-89B7D66A94B5}"),
                             com::Guid::of("{579D7347-1244-45E1-B538-5A87B5586141}"),
                             com::Guid::of("{4C5791CA-6E59-48E6-8616-AEB08C38BBA6}"));
        auto hwnd = [](const Variant& v) { return win::HWND{static_cast<std::uint32_t>(v.to_int32())}; };
        // The task-bar members bypass the method helper because their integer result has to reach
        // the caller.
        t.method("TaskBar_SetProgressState", 0x6003001C, com::DispatchTable::bind<T>([hwnd](T& f, Args& a) -> Variant {
                     return f.TaskBar_SetProgressState(hwnd(com::arg(a, 0)), static_cast<ENUM_TASKBAR>(com::arg(a, 1).to_int32()));
                 }));
        t.method("TaskBar_SetProgressValue", 0x6003001D, com::DispatchTable::bind<T>([hwnd](T& f, Args& a) -> Variant {
                     return f.TaskBar_SetProgressValue(hwnd(com::arg(a, 0)), com::arg(a, 1).to_int32());
                 }));
        t.method("TaskBar_SetOverlayIcon", 0x6003001E, com::DispatchTable::bind<T>([hwnd](T& f, Args& a) -> Variant {
                     // The description is optional and passed by reference, so the call works on a
                     // local string that starts empty when none was given.
                     std::string description = com::opt_arg(a, 2, std::string()).to_string();
                     std::int32_t r = f.TaskBar_SetOverlayIcon(
                         hwnd(com::arg(a, 0)), win::HICON{static_cast<std::uint32_t>(com::arg(a, 1).to_int32())}, description);
                     // Copies the text back only when the caller supplied that argument; the size
                     // test comes first so that a[2] exists when it is read.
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
                     // Arguments 0 and 1 are the window and the count, so handles start at index
                     // 2: a call with four arguments yields two icons. The count is passed on as
                     // given, not derived from the list.
                     for (std::size_t i = 2; i < a.size(); ++i)
                         icons.push_back(win::HICON{static_cast<std::uint32_t>(a[i].to_int32())});
                     return f.TaskBar_ThumbBarAddButtons(hwnd(com::arg(a, 0)), com::arg(a, 1).to_int32(), icons);
                 }));
        method(t, "DrawForm", 0x60030022, [](T& f, Args&) { f.DrawForm(); });
        properties().publish_group(t, 1);
        // Called without an argument, this sizes the host but does not ask for it to be maximised.
        method(t, "FullScreen", 0x60030023, [](T& f, Args& a) { f.FullScreen(com::opt_arg(a, 0, false).to_bool()); });
        properties().publish_group(t, 2);
        method(t, "DrawGradient", 0x60030043, [](T& f, Args&) { f.DrawGradient(); });
        // The form is required; either offset may be left out and then counts as 0 twips.
        method(t, "CenterOnScreen", 0x6003004A, [](T& f, Args& a) {
            f.CenterOnScreen(&com::object_of(com::arg(a, 0)), com::opt_arg(a, 1, 0).to_int32(),
                             com::opt_arg(a, 2, 0).to_int32());
        });
        method(t, "DeactivateForm", 0x6003004B, [](T& f, Args&) { f.DeactivateForm(); });
        // The level is narrowed to a byte, so only 0 to 255 pass through unchanged; 256 would
        // arrive as 0.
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
    // The table has static storage, so the pointer stays valid after the call and callers must not
    // delete it.
    return &table;
}

}  // namespace pelisk
