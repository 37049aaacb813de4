/*
 * Draws a caption with mark-up into the control's own image and keeps its size, plain text and
 * events in step with it. A setter of a visible property goes through the property table, whose
 * hooks notify the container and then call Refresh before Change is raised. Refresh measures
 * first, which may resize the control, then prints the runs, rebuilds the plain text and renews
 * the mask. A Styler lends the surface a font and colour per run and has to give them back before
 * the label's own font is measured. Hover events need run mode, which is set while stored
 * properties are read.
 */
#include "pelisk2012/frame/USLabel.h"

#include <algorithm>

#include "pelisk2012/foundation/container_font_row.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/foundation/pointer_watch.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"
#include "platform/system/processes.h"
#include "platform/vb/runtime.h"

namespace pelisk {

namespace {

// The high bit marks a system colour, here indexes 8 and 15, and not an RGB value; Styler
// translates the fore colour before the runs use it.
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
    // Takes the font and fore colour before a run changes them; restore gives these back, and text
    // without tags is drawn with them. With no font, base_ keeps its initial flags and style does
    // nothing.
    explicit Styler(USLabel& label) : label_(label), font_(label.Font()), fore_(label.ForeColor()) {
        if (font_) {
            base_.Bold = font_->Bold();
            base_.Italic = font_->Italic();
            base_.Underline = font_->Underline();
            base_.Strikethrough = font_->Strikethrough();
        }
        base_.fore_color = fore_;
        // The fore colour may be a system colour such as 0x80000008, so its RGB value is looked
        // up. A result of -1 means no translation, and the raw value is used.
        std::int32_t rgb = TranslateColor(fore_);
        base_.default_color = rgb == -1 ? static_cast<std::int32_t>(fore_) : rgb;
    }
    ~Styler() override { restore(); }

    const markup::RunStyle& base() const { return base_; }

    // Calls the base class setters by name: USLabel's own Font and ForeColor go through the
    // property table and end in Refresh, which would make another Styler and recurse. Calling it
    // repeatedly is harmless, as it sets the same two values.
    void restore() {
        step([&] {
            if (font_) label_.vb::UserControl::Font(font_);
            label_.vb::UserControl::ForeColor(fore_);
        });
    }

    void style(bool bold, bool italic, bool underline, bool strike) {
        if (!font_) return;
        // One bit per flag gives an index from 0 to 15; bold with underline is 1 | 4 = 5. The copy
        // for an index is cloned when first needed and reused while this Styler lives.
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

    // Underline and strike-through are not passed in, so they come from the label's font. The
    // style stays on the surface afterwards: restore has to run before TextHeight is asked about
    // the label's own font.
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
    // Set on the base class, so that no property hook runs a Refresh before the properties have
    // their values.
    vb::UserControl::ForeColor(default_fore);
    vb::UserControl::BackColor(default_back);
}

// Runs for a newly placed label, in place of ReadProperties. run_mode_ stays false here, so such a
// label raises no hover events.
void USLabel::UserControl_InitProperties() {
    properties().init(*this, com::each_step);
    Refresh();
}

const com::PropertyTable<USLabel>& USLabel::properties() {
    // Built on the first call and shared by all labels, which is why the hooks receive the label
    // as an argument.
    static const com::PropertyTable<USLabel> table = [] {
        using P = USLabel;
        namespace after = com::after;
        constexpr std::uint32_t redraw = after::own;  // Refresh, then Change
        // A row with these flags notifies the container and redraws. MousePointer and MouseIcon
        // pass none, as the drawn image does not depend on them.
        constexpr std::uint32_t shown = after::changed | redraw;
        com::PropertyTable<P> t;
        // Notified under the stored key ("Autosize").
        t.on(after::changed, [](P& p, const auto& r) { p.notify(r.key.c_str()); })
            .on(redraw, [](P& p, const auto&) { p.redraw(); });
        auto display_name = [](const P& p) { return vb::Variant(p.Ambient().DisplayName); };
        // In the interface's order.
        t.accessor<com::Ref<com::Picture>>(
             "MouseIcon", 0x6803000D, [](const P& p) { return p.MouseIcon(); },
             [](P& p, com::Ref<com::Picture> v) { p.vb::UserControl::MouseIcon(std::move(v)); }, vb::Variant::nothing())
            .let_by(&P::MouseIcon);
        t.accessor<std::int16_t>(
            "MousePointer", 0x6803000C, [](const P& p) { return p.MousePointer(); },
            [](P& p, std::int16_t v) { p.vb::UserControl::MousePointer(v); }, std::int16_t{0});
        t.accessor<std::int16_t>(
            "BackStyle", 0x6803000B, [](const P& p) { return p.BackStyle(); },
            [](P& p, std::int16_t v) { p.vb::UserControl::BackStyle(v); }, std::int16_t{0}, shown);
        t.accessor<std::uint32_t>(
            "BackColor", 0x6803000A, [](const P& p) { return p.BackColor(); },
            [](P& p, std::uint32_t v) { p.vb::UserControl::BackColor(v); }, default_back, shown);
        t.accessor<std::uint32_t>(
            "ForeColor", 0x68030009, [](const P& p) { return p.ForeColor(); },
            [](P& p, std::uint32_t v) { p.vb::UserControl::ForeColor(v); }, default_fore, shown);
        // Id 0 is COM's default member, so a script that uses the label as a value gets its
        // caption. Without a stored caption the label shows the name its container gives it.
        t.member(&P::caption_, "Caption", 0, std::string(), shown).default_from(display_name);
        // Measured from the caption; stored so that a reader of the form file sees the text.
        t.member(&P::no_html_caption_, "NoHTMLCaption", 0x68030008, std::string()).default_from(display_name).get_only();
        // The default of true comes from this row; the field itself starts as false until init or
        // read has run. Scripts say AutoSize while forms store Autosize, and both spellings have
        // to stay for saved forms to load.
        t.member(&P::auto_size_, "AutoSize", 0x68030007, true, shown).stored_as("Autosize");
        t.member(&P::word_wrap_, "WordWrap", 0x68030006, true, shown);
        container_font_row(t, 0x68030005, shown);
        // Keys are written in this order and not in that of the rows above, so moving one changes
        // the text of saved forms.
        t.stored_order({"MousePointer", "MouseIcon", "ForeColor", "BackColor", "BackStyle", "Font", "Caption",
                        "NoHTMLCaption", "Autosize", "WordWrap"});
        return t;
    }();
    return table;
}

void USLabel::UserControl_ReadProperties(com::PropertyBag& bag) {
    run_mode_ = Ambient().UserMode;
    properties().read(*this, bag, [](const std::string&) {}, com::each_step);
    // Comes after the read, so that the stored font, caption and flags are all in place when the
    // text is measured.
    Refresh();
    if (run_mode_) leave_.start(hWnd(), this);
}

void USLabel::UserControl_WriteProperties(com::PropertyBag& bag) {
    properties().write(*this, bag, [](const std::string&) {}, com::each_step);
}

void USLabel::UserControl_Resize() {
    // Without wrapping, the runs do not depend on the width, so there is nothing to lay out again
    // and no Change is raised.
    if (!word_wrap_) return;
    // A size change that AutoSize made inside Refresh draws nothing again, but is reported.
    Refresh();
    Change.raise();
}

// leave_ was given a plain pointer to this label, so the callback has to end before the label
// goes.
void USLabel::UserControl_Terminate() { leave_.stop(); }

// ---- hover --------------------------------------------------------------------------------

void USLabel::UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    if (!run_mode_) return;
    // Holds the label through the events, since a handler may drop the last other reference to it.
    com::Ref<vb::Control> keep(this);
    if (!pointer_over(hWnd())) {
        MouseExit.raise();
    } else if (hovered_) {
        MouseMove.raise(Button, Shift, X, Y);
    } else {
        // Set before MouseEnter is raised, so that a further move counts as a move even if it
        // arrives from inside the handler. The move that enters raises MouseEnter alone. A leave
        // message is asked for at each entry, because one request yields one message.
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
    // Cleared before the event, so that the next move over the label counts as a new entry.
    hovered_ = false;
    MouseExit.raise();
}

// ---- members ------------------------------------------------------------------------------

void USLabel::OpenUrl(std::int32_t lHwnd, const std::string& Url) {
    require_live("OpenUrl");
    (void)lHwnd;
    step([&] {
        // The address is passed on as given, with its upper and lower case kept; only the check
        // ignores case.
        if (openable_address(Url)) win::ShellOpen(Url);
    });
}

void USLabel::redraw() {
    Refresh();
    Change.raise();
}

void USLabel::MouseIcon(com::Ref<com::Picture> p) {
    // Worked out before the move below, which leaves p empty.
    bool none = !p || p->empty();
    vb::UserControl::MouseIcon(std::move(p));
    vb::UserControl::MousePointer(none ? vb::vbDefault : vb::vbCustom);
    notify("MouseIcon");
}

// ---- measuring and drawing ----------------------------------------------------------------

std::vector<markup::CaptionRun> USLabel::build(Styler& styler) {
    auto runs = markup::build_runs(caption_, styler.base());
    if (word_wrap_) markup::wrap_runs(runs, ScaleWidth(), styler);
    return runs;
}

void USLabel::measure_and_size(Styler& styler) {
    // The size of one "Q" is the least the label reports, and the whole result for a blank
    // caption, which returns before AutoSize can change the control.
    caption_width_ = TextWidth("Q");
    caption_height_ = TextHeight("Q");
    if (markup::is_blank(caption_)) return;
    auto runs = build(styler);
    float running = 0;
    std::string plain;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& r = runs[i];
        // NewLine marks the first run of a line. While wrapping, the sum starts again there: runs
        // of 300 and 150, then a new line of 400, give max(450, 400) = 450 twips.
        if (word_wrap_ && r.NewLine) running = 0;
        running += styler.text_width(r.Text, r.Bold, r.Italic);
        caption_width_ = std::max(caption_width_, running);
        plain += r.Text;
        if (i + 1 < runs.size() && runs[i + 1].NewLine) plain += "\r\n";
    }
    // Measuring left the last run's font on the surface; the height is taken in the label's own.
    styler.restore();
    caption_height_ = TextHeight(plain);
    if (!auto_size_) return;
    // Setting the size can call UserControl_Resize, which calls Refresh. The flag makes that inner
    // call return at once instead of measuring and sizing without end.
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
    // Sizing can raise Change, whose handler may release the label. This is declared before the
    // Styler and so destroyed after it, which keeps the label alive for the Styler's last restore.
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
            // build may have measured words in bold or italic, so the label's font goes back
            // before the line height is taken. That one height serves every line, since styles do
            // not alter the font size.
            styler.restore();
            const float line = TextHeight("Q");
            CurrentX(0);
            CurrentY(0);
            for (std::size_t i = 0; i < runs_.size(); ++i) {
                const auto& r = runs_[i];
                styler.style(r);
                vb::UserControl::ForeColor(static_cast<std::uint32_t>(r.Color));
                Print(r.Text, false);
                // The break belongs to the next run, so it is looked up one ahead. A run without
                // one after it leaves CurrentX where Print ended, and the next run continues
                // there.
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
        t.method("OpenUrl", 0x60030000, com::DispatchTable::bind<T>([](T& l, Args& a) -> Variant {
                     l.OpenUrl(com::arg(a, 0).to_int32(), com::arg(a, 1).to_string());
                     return {};
                 }));
        // Adds the rows of the property table, so a property declared there reaches scripts
        // without a second entry here. The single font members below are not rows of it and are
        // added by hand.
        properties().publish(t);
        t.method("CaptionWidth", 0x60030001, com::DispatchTable::bind<T>([](T& l, Args&) -> Variant { return l.CaptionWidth(); }));
        t.property<T>("FontBold", 0x68030004, [](T& l) { return Variant(l.FontBold()); }, [](T& l, const Variant& v) { l.FontBold(v.to_bool()); });
        t.property<T>("FontItalic", 0x68030003, [](T& l) { return Variant(l.FontItalic()); }, [](T& l, const Variant& v) { l.FontItalic(v.to_bool()); });
        t.property<T>("FontSize", 0x68030002, [](T& l) { return Variant(l.FontSize()); }, [](T& l, const Variant& v) { l.FontSize(v.to_single()); });
        t.property<T>("FontStrikeThru", 0x68030001, [](T& l) { return Variant(l.FontStrikeThru()); },
             [](T& l, const Variant& v) { l.FontStrikeThru(v.to_bool()); });
        t.property<T>("FontUnderline", 0x68030000, [](T& l) { return Variant(l.FontUnderline()); },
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
