/*
 * Points a balloon tooltip window at a control and offers that to late-bound callers through a
 * dispatch table. ShowToolTip moves the focus, reads the control's window, stores the settings,
 * then has CreateTipWindow build a new window from them and TrackTipAt place and show it. The
 * settings live in members, so they outlast a tip window. The order counts: creation reads what
 * the setters stored, and tracking needs the tool that creation added.
 */
#include "pelisk2012/dialogs/qj_tooltip.h"

#include "pelisk2012/foundation/guarded.h"

namespace pelisk {

const com::Guid QJ_TOOLTIP::clsid = com::Guid::of("{f923896f-8e71-4c08-8412-e608fd56a030}");
const com::Guid QJ_TOOLTIP::iid = com::Guid::of("{512f860a-3988-435b-8433-5e150e143b91}");

QJ_TOOLTIP::~QJ_TOOLTIP() { DestroyTipWindow(); }

void QJ_TOOLTIP::DestroyToolTip() { DestroyTipWindow(); }

// Clearing tip_ makes a second call do nothing and stops the setters from sending to a window that
// is gone. tool_hwnd_ and the settings stay as they were.
void QJ_TOOLTIP::DestroyTipWindow() {
    if (tip_) win::DestroyWindow(tip_);
    tip_ = win::HWND{};
}

// The settings pass a new value to a tip window that is held at once.
void QJ_TOOLTIP::set_fore_color(std::uint32_t v) {
    fore_color_ = v;
    if (tip_) win::SendMessage(tip_, win::TTM_SETTIPTEXTCOLOR, fore_color_, 0);
}

void QJ_TOOLTIP::set_back_color(std::uint32_t v) {
    back_color_ = v;
    if (tip_) win::SendMessage(tip_, win::TTM_SETTIPBKCOLOR, back_color_, 0);
}

void QJ_TOOLTIP::set_title(const std::string& title, std::int32_t icon) {
    title_ = title;
    icon_ = icon;
    if (tip_ && !title_.empty() && icon_ != 0)
        win::SendMessage(tip_, win::TTM_SETTITLE, static_cast<win::WPARAM>(icon_),
                         reinterpret_cast<win::LPARAM>(title_.c_str()));
}

void QJ_TOOLTIP::set_tip_text(const std::string& text) {
    tip_text_ = text;
    // The assignment may have moved the string's buffer, so the record is pointed at it again
    // before the tooltip reads the text through tool_.
    tool_.lpszText = tip_text_.c_str();
    if (tip_) win::SendMessage(tip_, win::TTM_UPDATETIPTEXT, 0, reinterpret_cast<win::LPARAM>(&tool_));
}

void QJ_TOOLTIP::ShowToolTip(const std::string& Titulo, const std::string& Mensagem, com::Object& Controle,
                             iIconType Tipo, bool Centralizado, std::uint32_t CorFundo, std::uint32_t CorTexto) {
    // The focus moves first: while it moves ToolhWnd still names the previous control, so
    // the newly focused control's handler that compares it with its own window removes the
    // previous tip.
    step([&] {
        // A Null Enabled counts as disabled and is tested before to_bool; the tip is still shown,
        // just without moving the focus.
        vb::Variant enabled = com::call(Controle, "Enabled");
        if (!enabled.is_null() && enabled.to_bool()) com::call(Controle, "SetFocus");
    });
    // If this fails, tool_hwnd_ keeps its former value and the tip goes to the previous control's
    // window.
    step([&] { tool_hwnd_ = com::call(Controle, "hWnd").to_int32(); });
    step([&] { set_fore_color(CorTexto); });
    step([&] { set_back_color(CorFundo); });
    centered_ = Centralizado;
    step([&] { set_title(Titulo, static_cast<std::int32_t>(Tipo)); });
    step([&] { set_tip_text(Mensagem); });
    step([&] { CreateTipWindow(win::HWND{static_cast<std::uint32_t>(tool_hwnd_)}); });
    step([&] { TrackTipAt(win::HWND{static_cast<std::uint32_t>(tool_hwnd_)}, 1, 4); });
}

void QJ_TOOLTIP::CreateTipWindow(win::HWND owner) {
    DestroyTipWindow();
    tip_ = win::CreateWindowEx(0, win::TOOLTIPS_CLASS, nullptr, win::TTS_BALLOON, 0, 0, 0, 0, owner, win::HMENU{},
                               win::HINSTANCE{}, nullptr);
    if (!tip_) return;
    tool_ = win::TOOLINFO{};
    tool_.cbSize = sizeof(win::TOOLINFO);
    // Centred gives 0x01 | 0x02 | 0x20 = 0x23; otherwise 0x01 | 0x20 | 0x100 = 0x121.
    tool_.uFlags = centered_ ? (win::TTF_IDISHWND | win::TTF_CENTERTIP | win::TTF_TRACK)
                             : (win::TTF_IDISHWND | win::TTF_TRACK | win::TTF_TRANSPARENT);
    tool_.hwnd = owner;
    tool_.uId = owner.id;
    tool_.lpszText = tip_text_.c_str();
    win::SendMessage(tip_, win::TTM_ADDTOOL, 0, reinterpret_cast<win::LPARAM>(&tool_));
    if (!title_.empty() || icon_ != 0)
        win::SendMessage(tip_, win::TTM_SETTITLE, static_cast<win::WPARAM>(icon_),
                         reinterpret_cast<win::LPARAM>(title_.c_str()));
    // A new window starts with the system's colours, so 0 sends no message; black text, which is
    // also 0, therefore comes out in the system's text colour.
    if (fore_color_ != 0) win::SendMessage(tip_, win::TTM_SETTIPTEXTCOLOR, fore_color_, 0);
    if (back_color_ != 0) win::SendMessage(tip_, win::TTM_SETTIPBKCOLOR, back_color_, 0);
    win::SendMessage(tip_, win::TTM_SETDELAYTIME, win::TTDT_AUTOPOP, 0);
    win::SendMessage(tip_, win::TTM_SETDELAYTIME, win::TTDT_INITIAL, 0);
}

void QJ_TOOLTIP::TrackTipAt(win::HWND window, int x, int y) {
    win::POINT p{x, y};
    // Converts in place: (1, 4) in a control whose client area starts at (300, 200) becomes (301,
    // 204), packed below as 0x00CC012D.
    win::ClientToScreen(window, &p);
    // x and y as two 16-bit halves, as the tooltip reads them: a point left of the screen or
    // far down it is still a point.
    win::LPARAM at = static_cast<win::LPARAM>((static_cast<std::uint32_t>(p.x) & 0xFFFF) |
                                              ((static_cast<std::uint32_t>(p.y) & 0xFFFF) << 16));
    win::SendMessage(tip_, win::TTM_TRACKPOSITION, 0, at);
    // The position is already set, so the tip appears at its point. The tooltip finds the tool by
    // the hwnd and uId in tool_.
    win::SendMessage(tip_, win::TTM_TRACKACTIVATE, static_cast<win::WPARAM>(-1), reinterpret_cast<win::LPARAM>(&tool_));
}

const com::DispatchTable* QJ_TOOLTIP::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using com::Args;
        using com::arg;
        using com::opt_arg;
        using vb::Variant;
        T t("QJ_TOOLTIP", clsid, iid);
        t.get("ToolhWnd", 0x68030000, T::bind<QJ_TOOLTIP>([](QJ_TOOLTIP& q, Args&) -> Variant { return q.ToolhWnd(); }));
        t.method("DestroyToolTip", 0x60030010, T::bind<QJ_TOOLTIP>([](QJ_TOOLTIP& q, Args&) -> Variant {
                     q.DestroyToolTip();
                     return {};
                 }));
        t.method("ShowToolTip", 0x60030011, T::bind<QJ_TOOLTIP>([](QJ_TOOLTIP& q, Args& a) -> Variant {
                     // Nothing reaches the caller: an argument that cannot be read keeps its
                     // default, and a control that is no object gets no tip.
                     std::string title, text;
                     iIconType icon = iIconType::TTNoIcon;
                     bool centred = false;
                     std::uint32_t back = 0xE1FFFF, fore = 0;
                     step([&] { title = arg(a, 0).to_string(); });
                     step([&] { text = arg(a, 1).to_string(); });
                     step([&] { icon = static_cast<iIconType>(arg(a, 3).to_int32()); });
                     step([&] { centred = opt_arg(a, 4, false).to_bool(); });
                     // A system colour such as 0x80000018 does not fit a positive 32-bit integer
                     // and arrives as -2147483624; the cast gives the same bits back.
                     step([&] { back = static_cast<std::uint32_t>(opt_arg(a, 5, std::int32_t{0xE1FFFF}).to_int32()); });
                     step([&] { fore = static_cast<std::uint32_t>(opt_arg(a, 6, std::int32_t{0}).to_int32()); });
                     // object_of runs inside the step, so an argument that is no object ends the
                     // step before ShowToolTip starts and a tip already held stays.
                     step([&] { q.ShowToolTip(title, text, com::object_of(arg(a, 2)), icon, centred, back, fore); });
                     return {};
                 }));
        return t;
    }();
    return &table;
}

}  // namespace pelisk
