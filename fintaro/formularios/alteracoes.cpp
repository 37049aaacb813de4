#include "fintaro/formularios/alteracoes.h"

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
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/user/session_end.h"
#include "platform/user/user.h"
#include "platform/vb/msgbox.h"

namespace fintaro {

namespace {

// A picture as its size and a digest of its pixels (FNV-1a): a logo chosen or removed.
std::string digest_da_imagem(const pelisk::USAlphaImage& imagem) {
    const auto dib = imagem.dibClass();
    if (!dib || !dib->BitsPointer() || dib->Width() <= 0 || dib->Height() <= 0) return "-";
    const std::uint8_t* p = dib->BitsPointer();
    const std::size_t n = static_cast<std::size_t>(dib->scanWidth()) * static_cast<std::size_t>(dib->Height());
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return std::to_string(dib->Width()) + "x" + std::to_string(dib->Height()) + ":" + std::to_string(h);
}

// How a grid's row of key `chave` begins among the values (see ValoresDosCampos).
std::string inicio_da_linha(const std::string& grade, std::int32_t chave) {
    return grade + "#" + std::to_string(chave) + "\t";
}

}  // namespace

namespace {

// The values of one field, as ValoresDosCampos gives them; none for a control that is no field.
void valores_do_campo(const vb::Control& campo, std::vector<std::string>& v) {
    const vb::Control* c = &campo;
    const std::string nome = c->display_name() + "=";
    if (auto* t = dynamic_cast<const pelisk::USTextBoxBase*>(c)) {
        v.push_back(nome + t->Text());
    } else if (auto* l = dynamic_cast<const pelisk::USComboBox*>(c)) {
        // The choice by its key, not its place: a list read again (a contact another
        // computer added ahead of it) moves the place of the same choice.
        const std::int32_t i = l->ListIndex();
        v.push_back(nome + (i < 0 ? std::string("-") : std::to_string(l->ItemData(i))) + ":" + l->Text());
    } else if (auto* k = dynamic_cast<const pelisk::USCheckBox*>(c)) {
        v.push_back(nome + std::to_string(k->Value()));
    } else if (auto* o = dynamic_cast<const pelisk::USOptionButton*>(c)) {
        v.push_back(nome + (o->Value() ? "1" : "0"));
    } else if (auto* i = dynamic_cast<const pelisk::USAlphaImage*>(c)) {
        v.push_back(nome + digest_da_imagem(*i));
    } else if (auto* g = dynamic_cast<const pelisk::USFlexGrid*>(c)) {
        // Each row on its own, by its key, so that a row stored at once can be taken as
        // saved without the others (GravadoNaHora).
        for (std::int32_t r = 0; r < g->ListCount(); ++r) {
            std::string linha = inicio_da_linha(c->display_name(), g->RowData(r));
            for (std::int32_t col = 0; col < g->Cols(); ++col)
                linha += g->CellText(r, col) + (g->CellChecked(r, col) ? "\x01" : "") + "\t";
            v.push_back(std::move(linha));
        }
    }
}

bool do_campo(const std::string& valor, const std::string& nome) {
    return valor.size() > nome.size() && valor.compare(0, nome.size(), nome) == 0 &&
           (valor[nome.size()] == '=' || valor[nome.size()] == '#');
}

}  // namespace

std::vector<std::string> ValoresDosCampos(const vb::Form& formulario, const std::vector<std::string>& fora) {
    std::vector<std::string> v;
    for (const auto& c : formulario.controls().items()) {
        if (!c->alive() || std::find(fora.begin(), fora.end(), c->display_name()) != fora.end()) continue;
        valores_do_campo(*c, v);
    }
    return v;
}

std::vector<std::string> FormularioEditavel::CamposAlterados() const {
    std::vector<std::string> nomes;
    if (!lembrado_ || !formulario_.loaded()) return nomes;
    for (const auto& c : formulario_.controls().items()) {
        const std::string nome = c->display_name();
        if (!c->alive() || std::find(fora_.begin(), fora_.end(), nome) != fora_.end()) continue;
        std::vector<std::string> agora, antes;
        valores_do_campo(*c, agora);
        for (const std::string& s : salvos_)
            if (do_campo(s, nome)) antes.push_back(s);
        if (agora != antes) nomes.push_back(nome);
    }
    return nomes;
}

FormularioEditavel::~FormularioEditavel() = default;

void FormularioEditavel::Lembrar() {
    salvos_ = ValoresDosCampos(formulario_, fora_);
    lembrado_ = true;
}

void FormularioEditavel::ForaDoRegistro(std::string nome) { fora_.push_back(std::move(nome)); }

void FormularioEditavel::GravadoNaHora(const std::string& grade, std::int32_t chave) {
    if (!lembrado_) return;
    const std::string inicio = inicio_da_linha(grade, chave);
    auto da_linha = [&](const std::string& v) { return v.rfind(inicio, 0) == 0; };
    const std::vector<std::string> agora = ValoresDosCampos(formulario_, fora_);
    const auto nova = std::find_if(agora.begin(), agora.end(), da_linha);
    const auto velha = std::find_if(salvos_.begin(), salvos_.end(), da_linha);
    if (velha == salvos_.end()) return;
    if (nova == agora.end()) salvos_.erase(velha);
    else *velha = *nova;
}

bool FormularioEditavel::TemAlteracoes() const {
    return lembrado_ && formulario_.loaded() && ValoresDosCampos(formulario_, fora_) != salvos_;
}

void TrazerParaFrente(vb::Form& formulario) {
    if (!formulario.loaded() || !formulario.Visible()) return;
    if (formulario.WindowState() == 1) formulario.WindowState(0);
    win::BringWindowToTop(formulario.hWnd());
    win::SetActiveWindow(formulario.hWnd());
}

bool FormularioEditavel::TalvezSalvar() {
    if (!TemAlteracoes()) return true;
    vb::Form& f = formulario_;
    com::Ref<vb::Form> manter(&f);
    // The form the question is about is in sight under it (the main window's end, or its list,
    // may reach a form minimised or behind another window).
    TrazerParaFrente(f);
    const int resposta = MsgBoxSimples(PerguntaSalvarAlteracoes, vb::vbYesNoCancel);
    // A form gone meanwhile has nothing left to keep.
    if (!f.loaded() || resposta == vb::vbNo) return true;
    if (resposta != vb::vbYes) return false;
    if (!SalvarAlteracoes() || !f.loaded()) return !f.loaded();
    Lembrar();
    return true;
}

void FormularioEditavel::AoFechar(int& Cancel, int UnloadMode) {
    if (Cancel != 0 || !FinalizarSemPerguntar.empty()) return;
    if (UnloadMode == static_cast<int>(vb::UnloadMode::AppWindows) && win::session_ending()) return;
    if (!TalvezSalvar()) Cancel = 1;
}

bool FormularioEditavel::PodeMudar(std::int32_t atual, std::int32_t outro) {
    if (outro == 0 || !TemAlteracoes()) return true;
    if (outro == atual) return false;
    return TalvezSalvar() && formulario_.loaded();
}

namespace {

bool e_campo(const vb::Control* c) {
    return dynamic_cast<const pelisk::USTextBoxBase*>(c) || dynamic_cast<const pelisk::USComboBox*>(c) ||
           dynamic_cast<const pelisk::USCheckBox*>(c) || dynamic_cast<const pelisk::USOptionButton*>(c);
}

// The first field the keyboard reaches on the form (where Esc has no field to go back to).
const vb::Control* primeiro_campo(const vb::Form& f) {
    for (const vb::Control* c : f.tab_order())
        if (c->alive() && e_campo(c) && c->Visible() && c->Enabled()) return c;
    return nullptr;
}

}  // namespace

bool FormularioEditavel::EscSai(std::int16_t KeyCode, std::int16_t Shift) {
    if (KeyCode != win::VK_ESCAPE || Shift != 0) return false;
    vb::Control* ativo = formulario_.ActiveControl();
    if (!ativo || dynamic_cast<pelisk::USButton*>(ativo)) return true;
    if (auto* caixa = dynamic_cast<pelisk::USTextBoxBase*>(ativo)) {
        if (ativo->Tag == "Keep" || caixa->Multiline()) return false;
    } else if (auto* lista = dynamic_cast<pelisk::USComboBox*>(ativo)) {
        // An open list closes first (the list's own Esc); the form stays.
        if (lista->list() && lista->list()->Visible()) return false;
    } else if (!e_campo(ativo)) {
        return false;
    }
    return ativo->TabIndex() == 0 || ativo == primeiro_campo(formulario_);
}

}  // namespace fintaro
