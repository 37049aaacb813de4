// The gallery: the controls built so far, in a real window. It loads gallery.form (a framed
// form with push buttons in their looks, text boxes, a list box, check boxes and option
// buttons in group boxes, mark-up labels and the library's text boxes), reports the
// controls' events in a label and cycles the frame's theme, which the frame passes on to the
// controls.
//
//   gallery [--once] [form file]
//
// --once shows the form, lets it paint and ends (the test command checks that it starts).
#include <cstdio>
#include <cstring>
#include <string>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USGroupBox.h"
#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/smallcontrols/USCalendar.h"
#include "pelisk2012/smallcontrols/USMenu.h"
#include "pelisk2012/smallcontrols/USPictureLCD.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "pelisk2012/statusbar/USStatusBar.h"
#include "pelisk2012/toolbartree/USToolBar.h"
#include "pelisk2012/toolbartree/USTreeView.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/menu.h"
#include "platform/vb/runtime.h"
#include "platform/vb/textbox.h"

namespace {

// Indexed by the theme's number, both by the frame's theme button and by the mnuTema items, so the
// order has to match the numbers and the "% 3" below has to match the count.
const char* theme_names[] = {"Office Blue", "Office Silver", "Windows 8"};

// A form whose Form_Load fills the controls that the form file brings and connects their events;
// most handlers report into the label lblEstado. Controls fetched with find() are optional and
// their setup is skipped when they are absent, while those fetched with Item() are used without a
// test and have to be in the form file.
class Gallery : public vb::Form {
public:
    void Form_Load() override {
        if (auto* bar = static_cast<pelisk::USStatusBar*>(controls().find("sbStatus"))) {
            pelisk::AddPanelArgs a;
            a.sCaption = "Usuário: admin";
            a.bAutoSize = true;
            a.bEditable = true;
            bar->AddPanel(a);
            a.sCaption = "Servidor: localhost";
            bar->AddPanel(a);
            a.sCaption = "Pronto";
            // The one argument object serves all three panels, so what was set earlier carries
            // over: this panel still has bEditable true, and just the automatic size is exchanged
            // for a width of 120.
            a.bAutoSize = false;
            a.lWidth = 120;
            bar->AddPanel(a);
        }
        if (auto* tree = static_cast<pelisk::USTreeView*>(controls().find("tvContas"))) {
            auto nodes = tree->Nodes();
            // AddNode returns the new node, which the following calls pass as their last argument
            // to become its children; a parent therefore has to be added before them.
            auto bancos = nodes->AddNode("Contas bancárias", "bancos", 0, true);
            nodes->AddNode("Conta corrente", "cc", 0, false, false, false, false, -1, 0, bancos);
            nodes->AddNode("Poupança", "poupanca", 0, false, false, false, false, -1, 0, bancos);
            auto cartoes = nodes->AddNode("Cartões", "cartoes", 0, true);
            nodes->AddNode("Cartão de crédito", "credito", 0, false, false, false, false, -1, 0x0000C0, cartoes);
            auto despesas = nodes->AddNode("Despesas", "despesas", 0, true);
            for (const char* d : {"Aluguel", "Energia elétrica", "Água e esgoto", "Internet", "Mercado", "Transporte"})
                nodes->AddNode(d, d, 0, false, false, false, false, -1, 0, despesas);
            nodes->AddNode("Investimentos", "investimentos");
            bancos->Expanded(true);
            tree->RefreshData();
        }
        if (auto* bar = static_cast<pelisk::USToolBar*>(controls().find("tbBarra"))) {
            // May be null here, unlike the reference taken further down, so the handler tests it.
            // The pointer is captured by value because this local ends with the block.
            auto state = static_cast<vb::Label*>(controls().find("lblEstado"));
            for (const char* c : {"Novo", "Abrir", "Salvar"}) {
                pelisk::AddButtonArgs a;
                a.CaptionAdd = c;
                // The caption is also the key, and the key is what the ButtonClick handler shows:
                // a click on the first button gives "Barra: Novo".
                a.KeyAdd = c;
                a.ToolTipTextAdd = std::string("Botão ") + c;
                bar->AddButton(a);
            }
            pelisk::AddButtonArgs sep;
            sep.TypeAdd = pelisk::ENUM_BUTTON_TYPE::Separator;
            bar->AddButton(sep);
            pelisk::AddButtonArgs check;
            check.CaptionAdd = "Negrito";
            check.KeyAdd = "negrito";
            check.StyleAdd = pelisk::ButtonStyle::Check_button;
            bar->AddButton(check);
            connections_.emplace_back(bar->ButtonClick.connect(
                [state](std::int16_t, std::string key, std::int16_t, std::int16_t, std::int16_t, std::int16_t, bool) {
                    if (state) state->Caption("Barra: " + key);
                }));
            bar->Refresh();
        }
        auto& frame = static_cast<pelisk::USForm&>(controls().Item("Formulario"));
        frame.CenterOnScreenEx();
        // The handlers below capture this by reference. That reaches the label itself and not this
        // local name, so it still holds after Form_Load has returned, for as long as the form
        // keeps the label.
        auto& state = static_cast<vb::Label&>(controls().Item("lblEstado"));
        for (int i = 0; i <= 4; ++i) {
            auto* b = static_cast<pelisk::USButton*>(controls().find("USBtn", i));
            if (!b) continue;
            std::string name = b->Caption();
            connections_.emplace_back(b->Click.connect([&state, b, name] {
                std::string text = "Clique em \"" + name + "\"";
                if (b->CheckBoxMode()) text += b->Value() ? " (ligado)" : " (desligado)";
                state.Caption(text);
            }));
        }
        // Button 4 already has the handler from the loop above, so a click runs both, and both
        // write the label; the text left standing is that of the one that runs last.
        auto& change = static_cast<pelisk::USButton&>(controls().Item("USBtn", 4));
        connections_.emplace_back(change.Click.connect([this, &frame, &state] {
            int next = (static_cast<int>(frame.Theme()) + 1) % 3;
            frame.Theme(static_cast<pelisk::ENUM_THEME>(next));
            state.Caption(std::string("Tema: ") + theme_names[next]);
        }));
        auto& list = static_cast<pelisk::USListBox&>(controls().Item("lstContas"));
        const char* accounts[] = {"Caixa", "Conta corrente", "Poupança", "Cartão de crédito", "Investimentos",
                                  "Aluguel", "Energia elétrica", "Água e esgoto", "Internet", "Mercado",
                                  "Transporte", "Salário", "Décimo terceiro", "Férias", "Impostos"};
        // The count 15 has to match the array. Index 4 is Investimentos, passed as closed, 5 is
        // Aluguel, which the separator precedes, and 11 is Salário; 0xC00000 is blue because the
        // colours keep blue in the high byte. Moving a name in the array means moving these
        // numbers.
        for (int i = 0; i < 15; ++i) {
            // A separator before the expenses, one account closed, the salary in blue.
            list.AddItem(vb::Variant(std::string(accounts[i])), i, -1, -1, i == 11 ? 0xC00000 : 0, i != 4, "",
                         nullptr, i == 5);
        }
        // With nothing selected the index is negative and there is no item to ask for, so that
        // case is told apart first.
        connections_.emplace_back(list.ListIndexChange.connect([&state, &list] {
            state.Caption("Lista: " + (list.ListIndex() < 0 ? std::string("nenhum item")
                                                             : list.Item(list.ListIndex()).to_string() + " (dado " +
                                                                   std::to_string(list.CurrentItemData()) + ")"));
        }));
        connections_.emplace_back(list.DblClick.connect([&list] { list.StartEdit(); }));
        for (const char* name : {"txtLinha", "txtSenha", "txtVarias"}) {
            auto& box = static_cast<vb::TextBox&>(controls().Item(name));
            std::string label = name;
            // `label` belongs to one turn of the loop and must be copied; `box` names the control
            // itself, so a reference is enough.
            connections_.emplace_back(box.Change.connect([&state, &box, label] {
                state.Caption(label + ": " + std::to_string(vb::Len(box.Text())) + " caracteres");
            }));
        }
        // The library's text boxes: what each holds, as the program reads it.
        for (const char* name : {"txtNome", "txtCPF", "txtValor", "txtData", "txtArquivo"}) {
            // Goes through the common base USTextBoxBase, so the same handler serves the different
            // library text boxes. A missing control or one of another class gives null and is
            // skipped.
            auto* box = dynamic_cast<pelisk::USTextBoxBase*>(controls().find(name));
            if (!box) continue;
            std::string label = name;
            connections_.emplace_back(box->Change.connect([&state, box, label] {
                std::string shown = label + ": \"" + box->Text() + "\"";
                if (!box->Mask().empty()) shown += " sem máscara \"" + box->TextNoMask() + "\"";
                state.Caption(shown);
            }));
        }
        if (auto* file = dynamic_cast<pelisk::USTextBox*>(controls().find("txtArquivo"))) {
            file->AutoCompleteEx(pelisk::ENUM_AUTOCOMPLETEFLAGS::SHACF_FILESYSTEM);
            connections_.emplace_back(file->ButtonClick.connect([&state, file] {
                state.Caption("Botão do campo: " + (file->TextTrim().empty() ? std::string("(vazio)") : file->TextTrim()));
            }));
        }
        load_toggles(frame, state);
        load_small_controls(state);
    }

private:
    // The calendar reports its dates and weeks in the status label.
    void load_small_controls(vb::Label& state) {
        if (auto* cal = dynamic_cast<pelisk::USCalendar*>(controls().find("calMes"))) {
            // Makes one handler per caption, since seven of the calendar's events pass a date and
            // differ just in the words shown: dated("Hoje") gives "Hoje: " and the date. `what` is
            // a bare pointer, which holds up because the callers pass string literals.
            auto dated = [&state](const char* what) {
                return [&state, what](vb::Date d) { state.Caption(std::string(what) + ": " + vb::CStr(vb::Variant(d))); };
            };
            connections_.emplace_back(cal->DateClicked.connect(dated("Dia")));
            connections_.emplace_back(cal->DateDblClicked.connect(dated("Duplo clique no dia")));
            connections_.emplace_back(cal->MonthChanged.connect(dated("Outro mês")));
            connections_.emplace_back(cal->LastButtonClicked.connect(dated("Mês anterior")));
            connections_.emplace_back(cal->NextButtonClicked.connect(dated("Próximo mês")));
            connections_.emplace_back(cal->TodayClicked.connect(dated("Hoje")));
            connections_.emplace_back(cal->MonthHeadingClicked.connect(dated("Título do mês")));
            connections_.emplace_back(cal->WeekHeadingClicked.connect(
                [&state](std::int32_t w) { state.Caption("Dia da semana " + std::to_string(w)); }));
        }
        // The menu bar: three titles bound to the form's menus; the chosen item shows in the
        // status label, and the theme items switch the bar's theme.
        if (auto* bar = dynamic_cast<pelisk::USMenu*>(controls().find("mnuBarra"))) {
            // Index -1 stands for a menu outside a control array; the mnuTema items are asked for
            // with 0 to 2. A name that is missing or not a menu gives null.
            auto menu = [this](const char* name, int index = -1) {
                return dynamic_cast<vb::Menu*>(controls().find(name, index));
            };
            bar->AddMenuObj("&Arquivo", menu("mnuArquivo"));
            bar->AddMenuObj("E&xibir", menu("mnuExibir"));
            bar->AddMenuObj("Aj&uda", menu("mnuAjuda"));
            for (const char* name : {"mnuNovo", "mnuAbrir", "mnuGrade", "mnuSobre"}) {
                vb::Menu* item = menu(name);
                if (!item) continue;
                connections_.emplace_back(item->Click.connect([&state, item] {
                    if (item->Name() == "mnuGrade") item->Checked(!item->Checked());
                    state.Caption("Menu: " + item->Caption());
                }));
            }
            for (int i = 0; i < 3; ++i) {
                vb::Menu* item = menu("mnuTema", i);
                if (!item) continue;
                // Here the array index is the theme number. Just the menu bar is given the new
                // theme; the frame's own is not touched.
                connections_.emplace_back(item->Click.connect([&state, bar, i] {
                    bar->Theme(i);
                    state.Caption(std::string("Tema da barra: ") + theme_names[i]);
                }));
            }
            connections_.emplace_back(bar->AcessKeyPressed.connect(
                [&state](const std::string& letter) { state.Caption("Tecla de acesso: " + letter); }));
        }
    }

    // The right column: check boxes and option buttons report their clicks, the link label
    // underlines itself under the mouse, and three buttons show the backdrop, the gradient
    // and a picture.
    void load_toggles(pelisk::USForm& frame, vb::Label& state) {
        for (int i = 0; i <= 3; ++i) {
            auto* c = dynamic_cast<pelisk::USCheckBox*>(controls().find("chkCaixa", i));
            if (!c) continue;
            connections_.emplace_back(c->Click.connect([&state, c] {
                const char* values[] = {"desmarcada", "marcada", "indefinida"};
                // Read once into v and checked against the three names, so a value outside 0 to 2
                // prints "?" instead of reading past the array.
                int v = c->Value();
                state.Caption("Caixa \"" + c->Caption() + "\": " + (v >= 0 && v <= 2 ? values[v] : "?"));
            }));
        }
        for (int i = 0; i <= 3; ++i) {
            auto* o = dynamic_cast<pelisk::USOptionButton*>(controls().find("Opcao", i));
            if (!o) continue;
            connections_.emplace_back(o->Click.connect([&state, o] { state.Caption("Opção escolhida: " + o->Caption()); }));
        }
        if (auto* link = dynamic_cast<pelisk::USLabel*>(controls().find("lblLink"))) {
            connections_.emplace_back(link->MouseEnter.connect([link] { link->FontUnderline(true); }));
            connections_.emplace_back(link->MouseExit.connect([link] { link->FontUnderline(false); }));
            connections_.emplace_back(link->Click.connect([&state] { state.Caption("Rótulo clicado"); }));
        }
        // Looked up ahead of the test because the button is of no use without it: both must exist
        // for either handler to be connected.
        auto* timer = dynamic_cast<vb::TimerControl*>(controls().find("tmrFundo"));
        if (auto* dim = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", 5)); dim && timer) {
            connections_.emplace_back(dim->Click.connect([this, &frame, timer] {
                frame.BackInicalize(this, 0x202020);
                timer->Enabled(true);
            }));
            connections_.emplace_back(timer->TimerEvent.connect([&frame, timer] {
                // Stopped first, so that the timer fires once per click and BackKill isn't called
                // again at the next interval.
                timer->Enabled(false);
                frame.BackKill();
            }));
        }
        if (auto* gradient = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", 6))) {
            connections_.emplace_back(gradient->Click.connect([&frame] {
                frame.GradientColor1(0xFFFFFF);
                frame.GradientColor2(0xE9D8C8);
                frame.DrawGradient();
            }));
        }
        if (auto* pictured = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", 7))) {
            // Buttons 5 to 7 lie outside the 0 to 4 loop in Form_Load. This one gets no handler at
            // all: its picture, 13 by 13 at 32 bits, is loaded along with the form.
            std::int32_t w = 13, h = 13, depth = 32;
            pictured->LoadImage_FromResource(nullptr, vb::Variant(std::string("CHECKBUTTON")), vb::Variant(101), w, h,
                                             depth);
        }
    }


    // Keeps the handlers connected for as long as the Gallery exists. Members are destroyed before
    // the base class, so the connections end while vb::Form and the controls it holds are still
    // there.
    std::vector<com::ScopedConnection> connections_;
};

}  // namespace

int main(int argc, char** argv) {
    bool once = false;
    std::string file = GALLERY_FORM;
    // Anything but --once is taken as the form file, and the last one wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--once") == 0) once = true;
        else file = argv[i];
    }
    // The classes have to be registered before the form is loaded, since the form file names them.
    // A library control newly used in the form file needs its line here too.
    pelisk::USForm::register_class();
    pelisk::USButton::register_class();
    pelisk::USListBox::register_class();
    pelisk::USCheckBox::register_class();
    pelisk::USOptionButton::register_class();
    pelisk::USGroupBox::register_class();
    pelisk::USImageList::register_class();
    pelisk::USLabel::register_class();
    pelisk::USTextBox::register_class();
    pelisk::USTextBoxEx::register_class();
    pelisk::USProgressBar::register_class();
    pelisk::USStatusBar::register_class();
    pelisk::USPictureLCD::register_class();
    pelisk::USCalendar::register_class();
    pelisk::USMenu::register_class();
    pelisk::USTreeView::register_class();
    pelisk::USToolBar::register_class();
    try {
        auto form = com::make_ref<Gallery>();
        form->form_file(file);
        if (once) {
            form->Show();
            // A fixed number of rounds instead of a message loop, so the run ends by itself once
            // the first paint has had its chance.
            for (int i = 0; i < 20; ++i) vb::DoEvents();
            // Read before Unload(), after which the form would no longer count as loaded.
            bool ok = form->loaded();
            form->Unload();
            std::printf("gallery: %s\n", ok ? "shown" : "not shown");
            return ok ? 0 : 1;
        }
        // 1 shows the form modally: the call returns when it is closed, so main needs no message
        // loop.
        form->Show(1);
    } catch (const vb::Error& e) {
        std::fprintf(stderr, "gallery: %s\n", e.description().c_str());
        return 1;
    }
    return 0;
}
