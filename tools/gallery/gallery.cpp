// The gallery: the controls built so far, in a real window. It loads gallery.form (a framed
// form with push buttons in their looks, text boxes and a list box), reports the buttons',
// the text boxes' and the list's events in a label and cycles the frame's theme, which the
// frame passes on to the controls.
//
//   gallery [--once] [form file]
//
// --once shows the form, lets it paint and ends (the test command checks that it starts).
#include <cstdio>
#include <cstring>
#include <string>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/lists/USListBox.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"
#include "platform/vb/textbox.h"

namespace {

const char* theme_names[] = {"Office Blue", "Office Silver", "Windows 8"};

class Gallery : public vb::Form {
public:
    void Form_Load() override {
        auto& frame = static_cast<pelisk::USForm&>(controls().Item("Formulario"));
        frame.CenterOnScreenEx();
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
        for (int i = 0; i < 15; ++i) {
            // A separator before the expenses, one account closed, the salary in blue.
            list.AddItem(vb::Variant(std::string(accounts[i])), i, -1, -1, i == 11 ? 0xC00000 : 0, i != 4, "",
                         nullptr, i == 5);
        }
        connections_.emplace_back(list.ListIndexChange.connect([&state, &list] {
            state.Caption("Lista: " + (list.ListIndex() < 0 ? std::string("nenhum item")
                                                             : list.Item(list.ListIndex()).to_string() + " (dado " +
                                                                   std::to_string(list.CurrentItemData()) + ")"));
        }));
        connections_.emplace_back(list.DblClick.connect([&list] { list.StartEdit(); }));
        for (const char* name : {"txtLinha", "txtSenha", "txtVarias"}) {
            auto& box = static_cast<vb::TextBox&>(controls().Item(name));
            std::string label = name;
            connections_.emplace_back(box.Change.connect([&state, &box, label] {
                state.Caption(label + ": " + std::to_string(vb::Len(box.Text())) + " caracteres");
            }));
        }
    }

private:
    std::vector<com::ScopedConnection> connections_;
};

}  // namespace

int main(int argc, char** argv) {
    bool once = false;
    std::string file = GALLERY_FORM;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--once") == 0) once = true;
        else file = argv[i];
    }
    pelisk::USForm::register_class();
    pelisk::USButton::register_class();
    pelisk::USListBox::register_class();
    try {
        auto form = com::make_ref<Gallery>();
        form->form_file(file);
        if (once) {
            form->Show();
            for (int i = 0; i < 20; ++i) vb::DoEvents();
            bool ok = form->loaded();
            form->Unload();
            std::printf("gallery: %s\n", ok ? "shown" : "not shown");
            return ok ? 0 : 1;
        }
        form->Show(1);
    } catch (const vb::Error& e) {
        std::fprintf(stderr, "gallery: %s\n", e.description().c_str());
        return 1;
    }
    return 0;
}
