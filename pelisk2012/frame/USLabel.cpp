#include "pelisk2012/frame/USLabel.h"

#include <algorithm>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/foundation/pointer_watch.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/com/dispatch.h"
#include "platform/system/processes.h"

namespace pelisk {

namespace {

constexpr std::uint32_t default_fore = 0x80000008u;  // window text
constexpr std::uint32_t default_back = 0x8000000Fu;  // button face

// Only addresses a browser or a mail program opens; never a program or a file.
bool openable_address(std::string_view url) {
    std::string lower = vb::LCase(url);
    for (std::string_view scheme : {"http://", "https://", "mailto:"})
        if (lower.compare(0, scheme.size(), scheme) == 0 && lower.size() > scheme.size()) return true;
    return false;
}

}  // namespace

// The label's font in the style of each run. The label's own font object is never changed
// (other controls may hold it): the surface draws with a copy per style while measuring and
// drawing, and gets its font and fore colour back at the end.
class USLabel::Styler : public markup::MarkupMeasure {
public:
    explicit Styler(USLabel& label) : label_(label), font_(label.Font()), fore_(label.ForeColor()) {
        if (font_) {
            base_.Bold = font_->Bold();
            base_.Italic = font_->Italic();
            base_.Underline = font_->Underline();
            base_.Strikethrough = font_->Strikethrough();
        }
        base_.fore_color = fore_;
        std::int32_t rgb = TranslateColor(fore_);
        base_.default_color = rgb == -1 ? static_cast<std::int32_t>(fore_) : rgb;
    }
    ~Styler() override { restore(); }

    const markup::RunStyle& base() const { return base_; }

    void restore() {
        step([&] {
            if (font_) label_.vb::UserControl::Font(font_);
            label_.vb::UserControl::ForeColor(fore_);
        });
    }

    void style(bool bold, bool italic, bool underline, bool strike) {
        if (!font_) return;
        const int k = (bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0) | (strike ? 8 : 0);
        com::Ref<com::Font>& f = styled_[static_cast<std::size_t>(k)];
        if (!f) {
            f = font_->clone();
            f->Bold(bold);
            f->Italic(italic);
            f->Underline(underline);
            f->Strikethrough(strike);
        }
        label_.vb::UserControl::Font(f);
    }
    void style(const markup::CaptionRun& r) { style(r.Bold, r.Italic, r.Underline, r.Strikethrough); }

    float text_width(std::string_view text, bool bold, bool italic) override {
        style(bold, italic, base_.Underline, base_.Strikethrough);
        return label_.TextWidth(text);
    }

private:
    USLabel& label_;
    com::Ref<com::Font> font_;
    std::uint32_t fore_;
    markup::RunStyle base_;
    std::array<com::Ref<com::Font>, 16> styled_;
};

USLabel::USLabel() = default;
USLabel::~USLabel() = default;

void USLabel::register_class() {
    vb::register_control("USLabel", [] { return com::Ref<vb::Control>(com::make_ref<USLabel>()); });
}

// ---- life cycle ---------------------------------------------------------------------------

void USLabel::UserControl_Initialize() {
    ScaleMode(vb::ScaleMode::Twips);
    CanGetFocus(false);
    FontTransparent(true);
    vb::UserControl::ForeColor(default_fore);
    vb::UserControl::BackColor(default_back);
}

void USLabel::UserControl_InitProperties() {
    vb::AmbientProperties amb = Ambient();
    step([&] { vb::UserControl::Font(amb.Font ? amb.Font : com::Font::default_font()); });
    caption_ = amb.DisplayName;
    step([&] { vb::UserControl::BackStyle(0); });
    auto_size_ = true;
    word_wrap_ = true;
    Refresh();
}

void USLabel::UserControl_ReadProperties(com::PropertyBag& bag) {
    vb::AmbientProperties amb = Ambient();
    run_mode_ = amb.UserMode;
    step([&] { vb::UserControl::MousePointer(bag.read_integer("MousePointer", 0)); });
    step([&] { vb::UserControl::MouseIcon(bag.read_picture("MouseIcon")); });
    step([&] { vb::UserControl::ForeColor(bag.read_color("ForeColor", default_fore)); });
    step([&] { vb::UserControl::BackColor(bag.read_color("BackColor", default_back)); });
    step([&] { vb::UserControl::BackStyle(bag.read_integer("BackStyle", 0)); });
    step([&] { vb::UserControl::Font(bag.read_font("Font", amb.Font ? amb.Font : com::Font::default_font())); });
    step([&] { caption_ = bag.read_string("Caption", amb.DisplayName); });
    step([&] { no_html_caption_ = bag.read_string("NoHTMLCaption", amb.DisplayName); });
    step([&] { auto_size_ = bag.read_bool("Autosize", true); });
    step([&] { word_wrap_ = bag.read_bool("WordWrap", true); });
    Refresh();
    if (run_mode_) leave_.start(hWnd(), this);
}

void USLabel::UserControl_WriteProperties(com::PropertyBag& bag) {
    auto put = [&](const char* key, vb::Variant v, vb::Variant def) { step([&] { bag.WriteProperty(key, v, def); }); };
    auto colour = [](std::uint32_t c) { return vb::Variant(static_cast<std::int32_t>(c)); };
    auto picture = [](const com::Ref<com::Picture>& p) { return p ? vb::Variant(p) : vb::Variant::nothing(); };
    vb::AmbientProperties amb = Ambient();
    put("MousePointer", MousePointer(), std::int16_t{0});
    put("MouseIcon", picture(MouseIcon()), vb::Variant::nothing());
    put("ForeColor", colour(ForeColor()), colour(default_fore));
    put("BackColor", colour(BackColor()), colour(default_back));
    put("BackStyle", BackStyle(), std::int16_t{0});
    put("Font", Font() ? vb::Variant(Font()) : vb::Variant::nothing(),
        amb.Font ? vb::Variant(amb.Font) : vb::Variant::nothing());
    put("Caption", caption_, amb.DisplayName);
    put("NoHTMLCaption", no_html_caption_, amb.DisplayName);
    put("Autosize", auto_size_, true);
    put("WordWrap", word_wrap_, true);
}

void USLabel::UserControl_Resize() {
    if (!word_wrap_) return;
    // A size change that AutoSize made inside Refresh draws nothing again, but is reported.
    Refresh();
    Change.raise();
}

void USLabel::UserControl_Terminate() { leave_.stop(); }

// ---- hover --------------------------------------------------------------------------------

void USLabel::UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    if (!run_mode_) return;
    com::Ref<vb::Control> keep(this);
    if (!pointer_over(hWnd())) {
        MouseExit.raise();
    } else if (hovered_) {
        MouseMove.raise(Button, Shift, X, Y);
    } else {
        hovered_ = true;
        step([&] { TrackMouseLeave(hWnd()); });
        MouseEnter.raise();
    }
}

void USLabel::zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                       win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) {
    (void)bBefore, (void)bHandled, (void)lReturn, (void)lng_hWnd, (void)wParam, (void)lParam, (void)lParamUser;
    if (uMsg != win::WM_MOUSELEAVE || !run_mode_ || !alive()) return;
    com::Ref<vb::Control> keep(this);
    hovered_ = false;
    MouseExit.raise();
}

// ---- members ------------------------------------------------------------------------------

void USLabel::OpenUrl(std::int32_t lHwnd, const std::string& Url) {
    require_live("OpenUrl");
    (void)lHwnd;
    step([&] {
        if (openable_address(Url)) win::ShellOpen(Url);
    });
}

void USLabel::redraw() {
    Refresh();
    Change.raise();
}

void USLabel::MouseIcon(com::Ref<com::Picture> p) {
    bool none = !p || p->empty();
    vb::UserControl::MouseIcon(std::move(p));
    vb::UserControl::MousePointer(none ? 0 : 99);
    notify("MouseIcon");
}

void USLabel::MousePointer(std::int16_t v) {
    vb::UserControl::MousePointer(v);
    notify("MousePointer");
}

void USLabel::BackStyle(std::int16_t v) {
    vb::UserControl::BackStyle(v);
    notify("BackStyle");
    redraw();
}

void USLabel::BackColor(std::uint32_t v) {
    vb::UserControl::BackColor(v);
    notify("BackColor");
    redraw();
}

void USLabel::ForeColor(std::uint32_t v) {
    vb::UserControl::ForeColor(v);
    notify("ForeColor");
    redraw();
}

void USLabel::Caption(std::string v) {
    caption_ = std::move(v);
    notify("Caption");
    redraw();
}

void USLabel::AutoSize(bool v) {
    auto_size_ = v;
    notify("Autosize");
    redraw();
}

void USLabel::WordWrap(bool v) {
    word_wrap_ = v;
    notify("WordWrap");
    redraw();
}

void USLabel::Font(com::Ref<com::Font> f) {
    vb::UserControl::Font(std::move(f));
    notify("Font");
    redraw();
}

// ---- measuring and drawing ----------------------------------------------------------------

std::vector<markup::CaptionRun> USLabel::build(Styler& styler) {
    auto runs = markup::build_runs(caption_, styler.base());
    if (word_wrap_) markup::wrap_runs(runs, ScaleWidth(), styler);
    return runs;
}

void USLabel::measure_and_size(Styler& styler) {
    caption_width_ = TextWidth("Q");
    caption_height_ = TextHeight("Q");
    if (markup::is_blank(caption_)) return;
    auto runs = build(styler);
    float running = 0;
    std::string plain;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& r = runs[i];
        if (word_wrap_ && r.NewLine) running = 0;
        running += styler.text_width(r.Text, r.Bold, r.Italic);
        caption_width_ = std::max(caption_width_, running);
        plain += r.Text;
        if (i + 1 < runs.size() && runs[i + 1].NewLine) plain += "\r\n";
    }
    styler.restore();
    caption_height_ = TextHeight(plain);
    if (!auto_size_) return;
    resizing_ = true;
    step([&] {
        if (word_wrap_) UserHeight(caption_height_);
        else UserWidth(caption_width_);
    });
    resizing_ = false;
}

void USLabel::Refresh() {
    require_live("Refresh");
    if (resizing_) return;
    com::Ref<vb::Control> keep(this);
    Styler styler(*this);
    step([&] { measure_and_size(styler); });
    step([&] { Cls(); });
    runs_.clear();
    if (markup::is_blank(caption_)) {
        no_html_caption_.clear();
    } else {
        step([&] {
            runs_ = build(styler);
            no_html_caption_.clear();
            styler.restore();
            const float line = TextHeight("Q");
            CurrentX(0);
            CurrentY(0);
            for (std::size_t i = 0; i < runs_.size(); ++i) {
                const auto& r = runs_[i];
                styler.style(r);
                vb::UserControl::ForeColor(static_cast<std::uint32_t>(r.Color));
                Print(r.Text, false);
                if (i + 1 < runs_.size() && runs_[i + 1].NewLine) {
                    CurrentX(0);
                    CurrentY(CurrentY() + line);
                    no_html_caption_ += r.Text + "\r\n";
                } else {
                    no_html_caption_ += r.Text;
                }
            }
        });
    }
    styler.restore();
    // The back colour is what lets the container through while the label is transparent.
    step([&] {
        MaskColor(BackColor());
        MaskPicture(Image());
    });
    step([&] { vb::UserControl::Refresh(); });
}

// ---- late binding ---------------------------------------------------------------------------

const com::DispatchTable* USLabel::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = USLabel;
        using com::Args;
        using vb::Variant;
        com::DispatchTable t("USLabel", com::Guid::of("{652E0BCA-1D27-44DE-B1B0-1623ACBE51C4}"),
                             com::Guid::of("{82F3C095-4DB6-4873-B98D-1EDFE5CBF430}"),
                             com::Guid::of("{A502B859-F2B2-4081-A055-45550CAF6C48}"));
        auto prop = [&t](const char* name, com::DispId id, auto get, auto let) {
            t.get(name, id, com::DispatchTable::bind<T>([get](T& l, Args&) -> Variant { return get(l); }));
            t.let(name, id, com::DispatchTable::bind<T>([let](T& l, Args& a) -> Variant {
                      let(l, com::arg(a, a.size() - 1));
                      return {};
                  }));
        };
        auto colour = [](std::uint32_t c) { return Variant(static_cast<std::int32_t>(c)); };
        t.method("OpenUrl", 0x60030000, com::DispatchTable::bind<T>([](T& l, Args& a) -> Variant {
                     l.OpenUrl(com::arg(a, 0).to_int32(), com::arg(a, 1).to_string());
                     return {};
                 }));
        t.get("MouseIcon", 0x6803000D, com::DispatchTable::bind<T>([](T& l, Args&) -> Variant { return Variant(l.MouseIcon()); }));
        t.set("MouseIcon", 0x6803000D, com::DispatchTable::bind<T>([](T& l, Args& a) -> Variant {
                  const Variant& v = com::arg(a, a.size() - 1);
                  l.MouseIcon(v.is_object() && !v.is_nothing() ? vb::ref_cast<com::Picture>(v.to_object()) : nullptr);
                  return {};
              }));
        prop("MousePointer", 0x6803000C, [](T& l) { return Variant(l.MousePointer()); },
             [](T& l, const Variant& v) { l.MousePointer(v.to_int16()); });
        prop("BackStyle", 0x6803000B, [](T& l) { return Variant(l.BackStyle()); },
             [](T& l, const Variant& v) { l.BackStyle(v.to_int16()); });
        prop("BackColor", 0x6803000A, [colour](T& l) { return colour(l.BackColor()); },
             [](T& l, const Variant& v) { l.BackColor(static_cast<std::uint32_t>(v.to_int32())); });
        prop("ForeColor", 0x68030009, [colour](T& l) { return colour(l.ForeColor()); },
             [](T& l, const Variant& v) { l.ForeColor(static_cast<std::uint32_t>(v.to_int32())); });
        prop("Caption", 0, [](T& l) { return Variant(l.Caption()); }, [](T& l, const Variant& v) { l.Caption(v.to_string()); });
        t.get("NoHTMLCaption", 0x68030008, com::DispatchTable::bind<T>([](T& l, Args&) -> Variant { return l.NoHTMLCaption(); }));
        t.method("CaptionWidth", 0x60030001, com::DispatchTable::bind<T>([](T& l, Args&) -> Variant { return l.CaptionWidth(); }));
        prop("AutoSize", 0x68030007, [](T& l) { return Variant(l.AutoSize()); }, [](T& l, const Variant& v) { l.AutoSize(v.to_bool()); });
        prop("WordWrap", 0x68030006, [](T& l) { return Variant(l.WordWrap()); }, [](T& l, const Variant& v) { l.WordWrap(v.to_bool()); });
        t.get("Font", 0x68030005, com::DispatchTable::bind<T>([](T& l, Args&) -> Variant { return Variant(l.Font()); }));
        t.set("Font", 0x68030005, com::DispatchTable::bind<T>([](T& l, Args& a) -> Variant {
                  l.Font(vb::ref_cast<com::Font>(com::arg(a, a.size() - 1).to_object()));
                  return {};
              }));
        prop("FontBold", 0x68030004, [](T& l) { return Variant(l.FontBold()); }, [](T& l, const Variant& v) { l.FontBold(v.to_bool()); });
        prop("FontItalic", 0x68030003, [](T& l) { return Variant(l.FontItalic()); }, [](T& l, const Variant& v) { l.FontItalic(v.to_bool()); });
        prop("FontSize", 0x68030002, [](T& l) { return Variant(l.FontSize()); }, [](T& l, const Variant& v) { l.FontSize(v.to_single()); });
        prop("FontStrikeThru", 0x68030001, [](T& l) { return Variant(l.FontStrikeThru()); },
             [](T& l, const Variant& v) { l.FontStrikeThru(v.to_bool()); });
        prop("FontUnderline", 0x68030000, [](T& l) { return Variant(l.FontUnderline()); },
             [](T& l, const Variant& v) { l.FontUnderline(v.to_bool()); });
        t.method("Refresh", 0x60030002, com::DispatchTable::bind<T>([](T& l, Args&) -> Variant {
                     l.Refresh();
                     return {};
                 }));
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
