/*
 * Detects unsaved typing by comparing two lists of text: one taken from a form's controls when its
 * record was loaded, cleared or saved, the other taken afresh when the answer is needed.
 * ValoresDosCampos builds both with the same exclusions, so a control excluded after lembrar has
 * run would itself read as a change. ao_fechar and pode_mudar consult alteradas first and then
 * perguntar, which shows the question, runs the caller's save and renews the remembered list after
 * a good one. The free functions handle the window itself: its place on screen, Esc, and the flags
 * a save reads while its form closes.
 */
#include "fintaro/registers/cadastro_alteracoes.h"

#include <algorithm>

#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/user/session_end.h"
#include "platform/user/user.h"
#include "platform/vb/form.h"
#include "platform/vb/msgbox.h"

namespace fintaro {

namespace {

// A picture as its size and a digest of its pixels (FNV-1a): a logo chosen or removed.
std::string digest_da_imagem(const pelisk::USAlphaImage& imagem) {
    const auto dib = imagem.dibClass();
    // An absent or empty picture gives "-", which no real digest can equal, since those hold an
    // "x" and a ":"; removing a logo therefore counts as a change.
    if (!dib || !dib->BitsPointer() || dib->Width() <= 0 || dib->Height() <= 0) return "-";
    const std::uint8_t* p = dib->BitsPointer();
    const std::size_t n = static_cast<std::size_t>(dib->scanWidth()) * static_cast<std::size_t>(dib->Height());
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return std::to_string(dib->Width()) + "x" + std::to_string(dib->Height()) + ":" + std::to_string(h);
}

}  // namespace

std::vector<std::string> ValoresDosCampos(const vb::Form& formulario, const std::vector<std::string>& fora) {
    std::vector<std::string> v;
    for (const auto& c : formulario.controls().items()) {
        // Controls of a class not tested below, such as buttons, add nothing to the list.
        if (!c->alive() || std::find(fora.begin(), fora.end(), c->display_name()) != fora.end()) continue;
        const std::string nome = c->display_name() + "=";
        if (auto* t = dynamic_cast<const pelisk::USTextBoxBase*>(c.get())) {
            v.push_back(nome + t->Text());
        } else if (auto* l = dynamic_cast<const pelisk::USComboBox*>(c.get())) {
            // Position and text both count: "1:Casa" and "2:Casa" differ.
            v.push_back(nome + std::to_string(l->ListIndex()) + ":" + l->Text());
        } else if (auto* k = dynamic_cast<const pelisk::USCheckBox*>(c.get())) {
            v.push_back(nome + std::to_string(k->Value()));
        } else if (auto* o = dynamic_cast<const pelisk::USOptionButton*>(c.get())) {
            v.push_back(nome + (o->Value() ? "1" : "0"));
        } else if (auto* i = dynamic_cast<const pelisk::USAlphaImage*>(c.get())) {
            v.push_back(nome + digest_da_imagem(*i));
        } else if (auto* g = dynamic_cast<const pelisk::USFlexGrid*>(c.get())) {
            // The row count comes first, then one entry per row: key 7 with cells A and a checked
            // B gives 7, tab, A, tab, B and a \x01 mark. Reordered rows therefore differ too.
            v.push_back(nome + std::to_string(g->ListCount()));
            for (std::int32_t r = 0; r < g->ListCount(); ++r) {
                std::string linha = std::to_string(g->RowData(r));
                for (std::int32_t col = 0; col < g->Cols(); ++col)
                    linha += "\t" + g->CellText(r, col) + (g->CellChecked(r, col) ? "\x01" : "");
                v.push_back(std::move(linha));
            }
        }
    }
    return v;
}

void AlteracoesPendentes::lembrar(const vb::Form& formulario) {
    salvos_ = ValoresDosCampos(formulario, fora_);
    lembrado_ = true;
}

bool AlteracoesPendentes::alteradas(const vb::Form& formulario) const {
    return lembrado_ && formulario.loaded() && ValoresDosCampos(formulario, fora_) != salvos_;
}

void TrazerParaFrente(vb::Form& formulario) {
    if (!formulario.loaded() || !formulario.Visible()) return;
    // State 1 is minimised; the window is restored before it is raised.
    if (formulario.WindowState() == 1) formulario.WindowState(0);
    win::BringWindowToTop(formulario.hWnd());
    win::SetActiveWindow(formulario.hWnd());
}

bool AlteracoesPendentes::perguntar(vb::Form& formulario, const std::function<bool()>& salvar) {
    // Keeps the form object alive through the box and the save, since loaded() is still read after
    // either may have unloaded it.
    com::Ref<vb::Form> manter(&formulario);
    // The form the question is about is in sight under it (the main window's end, or its list,
    // may reach a form minimised or behind another window).
    TrazerParaFrente(formulario);
    const int resposta = MsgBoxSimples(PerguntaSalvarAlteracoes, vb::vbYesNoCancel);
    // A form gone meanwhile has nothing left to keep.
    if (!formulario.loaded() || resposta == vb::vbNo) return true;
    // A refused save falls through to false, like Cancelar, and the old remembered list stays.
    if (resposta == vb::vbYes && salvar() && formulario.loaded()) {
        lembrar(formulario);
        return true;
    }
    return false;
}

void AlteracoesPendentes::ao_fechar(vb::Form& formulario, int& Cancel, int UnloadMode,
                                    const std::function<bool()>& salvar) {
    if (Cancel != 0 || !FinalizarSemPerguntar.empty()) return;
    if (UnloadMode == static_cast<int>(vb::UnloadMode::AppWindows) && win::session_ending()) return;
    if (!alteradas(formulario)) return;
    if (!perguntar(formulario, salvar)) Cancel = 1;
}

bool AlteracoesPendentes::pode_mudar(vb::Form& formulario, std::int32_t atual, std::int32_t outro,
                                     const std::function<bool()>& salvar) {
    if (outro == 0 || !alteradas(formulario)) return true;
    // With changes pending on record 5, asking for 5 again gives false without a question, while
    // asking for 6 goes on to ask.
    if (outro == atual) return false;
    // perguntar also answers true for a form that has gone, so loaded() is tested again before a
    // record is read into it.
    return perguntar(formulario, salvar) && formulario.loaded();
}

bool EscSaiDoFormulario(vb::Form& formulario, std::int16_t KeyCode, std::int16_t Shift) {
    if (KeyCode != win::VK_ESCAPE || Shift != 0) return false;
    vb::Control* ativo = formulario.ActiveControl();
    if (!ativo || dynamic_cast<pelisk::USButton*>(ativo)) return true;
    if (auto* caixa = dynamic_cast<pelisk::USTextBoxBase*>(ativo)) {
        if (ativo->Tag == "Keep" || caixa->Multiline()) return false;
    } else if (auto* lista = dynamic_cast<pelisk::USComboBox*>(ativo)) {
        if (lista->list_open()) return false;
    } else if (!dynamic_cast<pelisk::USCheckBox*>(ativo) && !dynamic_cast<pelisk::USOptionButton*>(ativo)) {
        return false;
    }
    // Reached by single-line text boxes, closed lists, check boxes and option buttons: TabIndex 0
    // leaves the form, 3 does not.
    return ativo->TabIndex() == 0;
}

bool SalvarAoFechar(vb::Form& formulario, bool& fechando, bool& salvo, const std::function<void()>& salvar) {
    com::Ref<vb::Form> manter(&formulario);
    // The destructor clears the flag even when the save throws. It runs before `manter` lets go,
    // so the form is still held when the flag is written.
    struct Fechando {
        bool& f;
        ~Fechando() { f = false; }
    } fim{fechando};
    fechando = true;
    // Cleared first, so that an earlier save's success is not taken for this one's.
    salvo = false;
    salvar();
    return formulario.loaded() && salvo;
}

}  // namespace fintaro
