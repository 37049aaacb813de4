// The message box's form: arguments applied, window sized around the prompt, answer
// buttons laid out, icon drawn, sound played, modal show and the answer.
#include "pelisk2012/dialogs/frmMsg.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imaging/load_save.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/text.h"
#include "platform/system/sound.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/runtime.h"

namespace pelisk {

namespace {

// The library's own title, which an empty Title becomes.
constexpr const char* library_title = "Pelisk 2012";

// The stored layout of the prompt (twips).
constexpr float widest_prompt = 7100;
constexpr float right_margin = 240;
constexpr float bottom_margin = 720;

// One recognised Buttons value: the captions of the shown buttons from the left, how the
// tab order is changed, the icon and the sound.
enum class Tabs { Design, SecondFirst, LeftRightMiddle };
struct Row {
    std::int32_t buttons;
    std::vector<const char*> captions;
    Tabs tabs;
    std::int16_t icon;
    std::int16_t sound;
};

const std::vector<Row>& layout_table() {
    static const std::vector<Row> rows = {
        {vb::vbInformation, {"&Ok"}, Tabs::Design, 1, 101},
        {vb::vbCritical, {"&Ok"}, Tabs::Design, 4, 103},
        {vb::vbQuestion, {"&Ok"}, Tabs::Design, 3, 101},
        {vb::vbExclamation, {"&Ok"}, Tabs::Design, 2, 102},
        {vb::vbOKCancel, {"&Ok", "&Cancelar"}, Tabs::Design, 2, 101},
        {vb::vbOKCancel + vb::vbDefaultButton2, {"&Ok", "&Cancelar"}, Tabs::SecondFirst, 2, 101},
        {vb::vbRetryCancel, {"&Repetir", "&Cancelar"}, Tabs::Design, 2, 101},
        {vb::vbRetryCancel + vb::vbDefaultButton2, {"&Repetir", "&Cancelar"}, Tabs::SecondFirst, 2, 101},
        {vb::vbYesNo, {"&Sim", "&Não"}, Tabs::Design, 3, 101},
        {vb::vbYesNo + vb::vbQuestion, {"&Sim", "&Não"}, Tabs::Design, 3, 101},
        {vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2, {"&Sim", "&Não"}, Tabs::SecondFirst, 3, 101},
        {vb::vbAbortRetryIgnore, {"&Abortar", "&Repetir", "&Ignorar"}, Tabs::LeftRightMiddle, 3, 101},
        {vb::vbAbortRetryIgnore + vb::vbCritical, {"&Abortar", "&Repetir", "&Ignorar"}, Tabs::LeftRightMiddle, 4, 103},
        {vb::vbAbortRetryIgnore + vb::vbExclamation, {"&Abortar", "&Repetir", "&Ignorar"}, Tabs::LeftRightMiddle, 2, 102},
        {vb::vbAbortRetryIgnore + vb::vbInformation, {"&Abortar", "&Repetir", "&Ignorar"}, Tabs::LeftRightMiddle, 1, 101},
        {vb::vbYesNoCancel, {"&Sim", "&Não", "&Cancelar"}, Tabs::LeftRightMiddle, 3, 101},
        {vb::vbYesNoCancel + vb::vbCritical, {"&Sim", "&Não", "&Cancelar"}, Tabs::LeftRightMiddle, 4, 103},
        {vb::vbYesNoCancel + vb::vbExclamation, {"&Sim", "&Não", "&Cancelar"}, Tabs::LeftRightMiddle, 2, 102},
        {vb::vbYesNoCancel + vb::vbInformation, {"&Sim", "&Não", "&Cancelar"}, Tabs::LeftRightMiddle, 1, 101},
    };
    return rows;
}

const Row* stored_row(std::int32_t buttons) {
    for (const Row& r : layout_table())
        if (r.buttons == buttons) return &r;
    return nullptr;
}

// The row of a Buttons value: the stored one, else the one its parts make (the set of buttons,
// the icon, the default button) as any message box reads them. A set with an icon the table
// does not hold (Sim/Não/Cancelar with the question mark) is still that set: its captions,
// answers and keys, with that icon and its sound.
std::optional<Row> find_row(std::int32_t buttons) {
    if (buttons == vb::vbOKOnly) buttons = vb::vbInformation;
    if (const Row* r = stored_row(buttons)) return *r;
    const std::int32_t set = buttons & 7, icon_flag = buttons & 0x70, default_flag = buttons & 0x300;
    // Parts out of their ranges make no box: it lays out nothing, as a value of no set does.
    if (buttons < 0 || (buttons & ~0x377) != 0 || icon_flag == 0x70 || default_flag == 0x300) return std::nullopt;
    const Row* base = stored_row(set == vb::vbOKOnly ? vb::vbInformation : set);
    if (!base) return std::nullopt;
    Row row = *base;
    row.buttons = buttons;
    switch (icon_flag) {
    case vb::vbCritical: row.icon = 4, row.sound = 103; break;
    case vb::vbQuestion: row.icon = 3, row.sound = 101; break;
    case vb::vbExclamation: row.icon = 2, row.sound = 102; break;
    case vb::vbInformation: row.icon = 1, row.sound = 101; break;
    default: break;
    }
    if (default_flag == vb::vbDefaultButton2 && row.captions.size() == 2) row.tabs = Tabs::SecondFirst;
    return row;
}

// The answer a caption gives, tested in this order; -1 for any other caption.
std::int32_t answer_of(const std::string& caption) {
    static const std::pair<const char*, std::int32_t> table[] = {
        {"&Sim", IDYES},       {"&Ok", IDOK},          {"&Cancelar", IDCANCEL}, {"&Abortar", IDABORT},
        {"&Ignorar", IDIGNORE}, {"&Repetir", IDRETRY}, {"&Não", IDNO},
    };
    for (auto& [text, answer] : table)
        if (caption == text) return answer;
    return -1;
}

frmMsg::ShownHook& shown_hook() {
    static frmMsg::ShownHook h;
    return h;
}

std::string_view resource_form_text(const char* name) {
    auto bytes = resources::find("FORM", name);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

int msgbox_minimum_label_width(std::int32_t Buttons) {
    switch (Buttons) {
    case vb::vbAbortRetryIgnore:
    case vb::vbYesNoCancel:
    case vb::vbAbortRetryIgnore + vb::vbCritical:
    case vb::vbYesNoCancel + vb::vbCritical:
    case vb::vbAbortRetryIgnore + vb::vbExclamation:
    case vb::vbYesNoCancel + vb::vbExclamation:
    case vb::vbAbortRetryIgnore + vb::vbInformation:
    case vb::vbYesNoCancel + vb::vbInformation: return 4500;
    case vb::vbOKCancel:
    case vb::vbYesNo:
    case vb::vbRetryCancel:
    case vb::vbYesNo + vb::vbQuestion:
    case vb::vbOKCancel + vb::vbDefaultButton2:
    case vb::vbRetryCancel + vb::vbDefaultButton2:
    case vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2:
    case vb::vbQuestion: return 3500;
    case vb::vbOKOnly:
    case vb::vbCritical:
    case vb::vbExclamation:
    case vb::vbInformation: return 2500;
    default: break;
    }
    // A value the list above does not name is as wide as its set of buttons needs.
    const auto row = find_row(Buttons);
    if (!row) return 0;
    if (row->captions.size() == 3) return 4500;
    if (row->captions.size() == 2 || row->icon == 3) return 3500;
    return 2500;
}

void register_msgbox_controls() {
    static std::once_flag once;
    std::call_once(once, [] {
        USForm::register_class();
        USButton::register_class();
        USLabel::register_class();
    });
}

frmMsg::frmMsg(bool markup) : markup_(markup) {
    register_msgbox_controls();
    const char* name = markup ? "frmMsgHTML" : "frmMsg";
    form_text(std::string(name) + ".form", resource_form_text(name));
}

frmMsg::~frmMsg() = default;

void frmMsg::set_shown_hook(ShownHook hook) { shown_hook() = std::move(hook); }

USForm& frmMsg::frame() { return static_cast<USForm&>(controls().Item("USForm1")); }
USButton& frmMsg::button(int index) { return static_cast<USButton&>(controls().Array("OButton").Item(index)); }
vb::Label& frmMsg::plain_label() { return static_cast<vb::Label&>(controls().Item("lblMensagemEx")); }
USLabel& frmMsg::markup_label() { return static_cast<USLabel&>(controls().Item("lblMensagem")); }

std::int32_t frmMsg::ShowBox(std::string_view Prompt, USMsgBoxArgs& a) {
    // Every step is tried on its own: one that fails leaves its effect out and the box is
    // shown all the same.
    markup_box_ = markup_ && Prompt.find('<') != std::string_view::npos;
    if (!step([&] { Load(); })) return 0;
    controls().Array("OButton").on(&USButton::Click, [this](int index) { OButton_Click(index); });

    if (a.Theme >= 0) step([&] { frame().Theme(static_cast<ENUM_THEME>(a.Theme)); });
    EscToClose = a.EscToClose;
    PlaySound = a.PlaySound;
    if (a.Title.empty()) a.Title = library_title;
    prompt_ = std::string(Prompt);
    buttons_ = a.Buttons;
    title_ = a.Title;
    for (int i = 0; i < 3; ++i) {
        step([&] {
            USButton& b = button(i);
            if (a.Theme < 0) {
                step([&] { b.ForeColor(a.btnForeColor); });
                step([&] { b.BorderColor(a.btnBorderColor); });
                step([&] { b.BorderColorDown(a.btnBorderColorDown); });
                step([&] { b.BorderColorOver(a.btnBorderColorOver); });
                step([&] { b.GradientColors(static_cast<ENUM_GRADIENT_COLORS>(a.GradientColors)); });
                step([&] { b.GradientColor1(a.GradientColor1); });
                step([&] { b.GradientColor2(a.GradientColor2); });
                step([&] { b.color(USButton::ColorProp::GradientColor3, a.GradientColor3); });
                step([&] { b.color(USButton::ColorProp::GradientColor4, a.GradientColor4); });
            } else {
                step([&] { b.Theme(static_cast<ENUM_THEME>(a.Theme)); });
            }
            if (a.FontStyle) step([&] { b.Font(a.FontStyle); });
        });
    }
    // The window's font, which the prompt is measured in, and the prompt label's.
    step([&] {
        com::Ref<com::Font> font = a.FontStyle ? a.FontStyle : frame().Font();
        Font(font);
        if (markup_box_) markup_label().Font(font);
        else plain_label().Font(font);
    });
    float W = 0;
    step([&] { W = std::nearbyint(TextWidth(Prompt)); });  // halves to even

    float label_left = 1200, label_top = 600, label_width = widest_prompt, label_height = 195;
    const float minimum = static_cast<float>(msgbox_minimum_label_width(a.Buttons));
    if (markup_box_) {
        step([&] {
            USLabel& l = markup_label();
            step([&] { l.Caption(std::string(Prompt)); });
            if (W < widest_prompt) {
                // The height stays the one the label took at the stored width.
                step([&] { l.AutoSize(false); });
                step([&] { l.WordWrap(false); });
                step([&] { l.Width(W); });
            }
            if (minimum > 0 && l.Width() < minimum) step([&] { l.Width(minimum); });
            label_left = l.Left(), label_top = l.Top(), label_width = l.Width(), label_height = l.Height();
        });
    } else {
        step([&] {
            vb::Label& l = plain_label();
            step([&] { l.Caption(std::string(Prompt)); });
            if (W < widest_prompt) step([&] { l.Width(W); });
            if (minimum > 0 && l.Width() < minimum) step([&] { l.Width(minimum); });
            label_left = l.Left(), label_top = l.Top(), label_width = l.Width(), label_height = l.Height();
        });
    }
    // A prompt taller than the screen (an error that quotes a long statement) is cut where
    // the screen ends: the title, the start of the prompt and the buttons stay in sight.
    const float room = vb::Screen().Height() - label_top - bottom_margin;
    if (room > 0 && label_height > room) {
        auto cut = [&](auto& l) {
            step([&] { l.AutoSize(false); });
            step([&] { l.Height(room); });
            label_height = l.Height();
        };
        step([&] {
            if (markup_box_) cut(markup_label());
            else cut(plain_label());
        });
    }
    step([&] { Width(label_left + label_width + right_margin); });
    step([&] { Height(label_top + label_height + bottom_margin); });

    step([&] { BackColor(a.BackColor); });
    step([&] { frame().Caption(a.Title); });
    if (a.Icon) {
        step([&] { Icon(a.Icon); });
        step([&] { frame().Icon(a.Icon); });
    }
    if (a.TranslucentLevel != 0) step([&] { SetWindowTranslucency(hWnd(), a.TranslucentLevel); });
    step([&] {
        USForm& f = frame();
        step([&] { f.GradientColor1(a.FormGradientColor1); });
        step([&] { f.GradientColor2(a.FormGradientColor2); });
        if (a.FontStyle) step([&] { f.Font(a.FontStyle); });
        step([&] { f.FadeIn(a.FadeIn); });
        step([&] { f.FadeOut(a.FadeOut); });
        if (a.Gradient) step([&] { f.DrawGradient(); });
    });
    NameAnswerButtons(a.ButtonCaptions);
    step([&] { LayoutAnswerButtons(a.Buttons); });
    wait_ms_ = a.WaitTimes;

    // Centred on the screen, as the form opens.
    step([&] {
        vb::ScreenObject& screen = vb::Screen();
        Move(std::floor((screen.Width() - Width()) / 2), std::max(0.0f, std::floor((screen.Height() - Height()) / 2)));
    });
    step([&] { Show(1); });
    // A modal loop that can never be answered (a display without input) gives the form
    // back still shown: it goes now, with no answer.
    if (loaded()) step([&] { Unload(); });
    return Answer;
}

void frmMsg::LayoutAnswerButtons(std::int32_t Buttons) {
    if (Buttons == vb::vbOKOnly) Buttons = vb::vbInformation;
    const std::optional<Row> row = find_row(Buttons);
    if (!row) return;
    step([&] { DrawBoxIcon(row->icon); });
    const int shown = static_cast<int>(row->captions.size());
    const bool named = static_cast<int>(named_.size()) == shown;
    for (int i = 0; i < 3; ++i) answers_[i] = i < shown ? answer_of(row->captions[static_cast<std::size_t>(i)]) : 0;
    if (named) {
        // Buttons named by the caller are as wide as their names need (all alike), and the box
        // as wide as its buttons need.
        float widest = 0;
        for (const std::string& c : named_) {
            std::string bare;
            for (std::size_t k = 0; k < c.size(); ++k)
                if (c[k] != '&' || (k + 1 < c.size() && c[k + 1] == '&')) bare += c[k];
            step([&] { widest = std::max(widest, TextWidth(bare) + 360); });
        }
        step([&] {
            for (int i = 0; i < shown; ++i)
                if (button(i).Width() < widest) button(i).Width(widest);
        });
        const float needed = shown * button(0).Width() + (shown - 1) * 20 + 2 * 240;
        if (Width() < needed) step([&] { Width(needed); });
    }
    const float W = Width(), H = Height();
    for (int i = 0; i < shown; ++i) {
        step([&] {
            USButton& b = button(i);
            step([&] { b.Caption(named ? named_[static_cast<std::size_t>(i)] : row->captions[static_cast<std::size_t>(i)]); });
            const float w = b.Width();
            float left = 0;
            if (i == 0) {
                if (shown == 1) left = Buttons == vb::vbQuestion ? W / 2 - w / 2 : W / 2 - w / 2 + 2;
                else if (shown == 2) left = (W - 2 * w - 20) / 2;
                else left = (W - 3 * w - 40) / 2;
            } else {
                left = button(i - 1).Left() + w + 20;
            }
            step([&] { b.Move(left, H - 520); });
            step([&] { b.Visible(true); });
            if (row->tabs == Tabs::LeftRightMiddle) step([&] { b.TabIndex(i == 0 ? 0 : 1); });
            else if (row->tabs == Tabs::SecondFirst && i == 1) step([&] { b.TabIndex(0); });
        });
    }
    for (int i = shown; i < 3; ++i) step([&] { button(i).Visible(false); });
    step([&] { PlayBoxSound(row->sound); });
}

void frmMsg::DrawBoxIcon(std::int16_t IconNumber) {
    step([&] {
        // Drawn into the persistent image, so it stays when the window is shown and repainted.
        AutoRedraw(true);
        c32bppDIB dib;
        if (LoadPicture_Resource(dib, vb::Variant(static_cast<std::int16_t>(100 + IconNumber)), vb::Variant("USMSGBOX"),
                                     32, 32, 0, 0, 32))
            dib.Render(hDC(), 18, 40, 0, 0, 0, 0, 0, 0, 100);
    });
}

void frmMsg::PlayBoxSound(std::int16_t SoundId) {
    if (!PlaySound) return;
    step([&] {
        // From the library's own bytes: nothing is written to a shared folder.
        auto wave = resources::find("SOUNDS", SoundId);
        if (!wave.empty()) win::sndPlaySound(wave, win::SND_ASYNC | win::SND_MEMORY);
    });
}

int frmMsg::ButtonIndexForKey(std::int16_t KeyCode) {
    int result = -1;
    step([&] {
        for (auto& c : controls().items()) {
            auto* b = dynamic_cast<USButton*>(c.get());
            // Only a button the user can see and press answers to its letter.
            if (!b || !b->Visible() || !b->Enabled()) continue;
            std::u32string caption = vb::utf8_to_u32(b->Caption());
            if (caption.size() < 2) continue;
            const char32_t letter = caption[1] >= U'a' && caption[1] <= U'z' ? caption[1] - 32 : caption[1];
            if (static_cast<std::int32_t>(letter) == KeyCode) {
                result = b->Index();
                return;
            }
        }
    });
    return result;
}

void frmMsg::OButton_Click(int Index) {
    step([&] {
        std::int32_t answer = Index >= 0 && Index < 3 ? answers_[Index] : 0;
        if (answer > 0) Answer = answer;
    });
    step([&] { Unload(); });
}

int frmMsg::button_for_answer(std::int32_t answer) {
    for (int i = 0; i < 3; ++i)
        if (button(i).Visible() && answers_[i] == answer) return i;
    return -1;
}

void frmMsg::trmUnload_Timer() {
    step([&] { win::KillTimer(hWnd(), 1); });
    step([&] { Unload(); });
}

void frmMsg::Form_Load() {
    step([&] {
        bool on = true;
        com::make_ref<QJ>()->QJ_FormularioSempreVisivel(hWnd(), on);
    });
}

void frmMsg::Form_Activate() {
    // A window timer, not the Timer control: its interval is not limited to 65,535 ms.
    if (wait_ms_ > 0 && !timer_started_) {
        timer_started_ = true;
        step([&] {
            win::SetTimer(hWnd(), 1, static_cast<win::UINT>(wait_ms_),
                          [this](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) { trmUnload_Timer(); });
        });
    }
    // The hook runs from the modal loop, once the activation has given a button the focus
    // and the window has been painted.
    if (shown_hook() && !hook_called_) {
        hook_called_ = true;
        step([&] {
            win::SetTimer(hWnd(), 2, 0, [this](win::HWND h, win::UINT, win::UINT_PTR, win::DWORD) {
                win::KillTimer(h, 2);
                com::Ref<frmMsg> keep(this);
                win::DoEvents();
                if (loaded() && shown_hook()) shown_hook()(*this);
            });
        });
    }
}

void frmMsg::Form_Unload(int&) {
    step([&] { win::KillTimer(hWnd(), 1); });
}

void frmMsg::Form_KeyDown(std::int16_t& KeyCode, std::int16_t) {
    step([&] {
        int i = ButtonIndexForKey(KeyCode);
        if (i >= 0) {
            OButton_Click(i);
            return;
        }
        if (KeyCode != win::VK_ESCAPE) return;
        // Esc is the Cancelar of a box that has one, as in every box of the desktop.
        if (const int cancelar = button_for_answer(IDCANCEL); cancelar >= 0) {
            KeyCode = 0;
            OButton_Click(cancelar);
            return;
        }
        if (EscToClose && !button(1).Visible() && !button(2).Visible()) {
            KeyCode = 0;
            Unload();
        }
    });
}

}  // namespace pelisk
