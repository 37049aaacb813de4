/*
 * Runs the registers' statements, reads their fields and gives their windows a common base. A
 * statement goes through one helper that checks the connection and records it, then is either
 * executed or opened as a recordset that can be edited. Field readers turn null into plain values,
 * so forms need not test for it. The window base finds controls by name, and wires buttons and
 * balloons through connections kept in the form.
 */
#include "fintaro/registers/cadastro.h"

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/vb/runtime.h"

namespace fintaro {

// ---- statements ---------------------------------------------------------------------------------

namespace {

// The connection is required first because ConexaoDb is dereferenced below. Log and hook both run
// before execution, so a statement that then fails has still been seen by them.
vb::Ref<ado::Command> comando(const Instrucao& instrucao) {
    ExigirConexao("Fintaro");
    if (RegistroInstrucoes) RegistroInstrucoes->push_back(instrucao);
    if (AoExecutarInstrucao) AoExecutarInstrucao(instrucao);
    vb::Ref<ado::Command> cmd(new ado::Command);
    cmd->ActiveConnection(*ConexaoDb);
    cmd->CommandText = instrucao.texto;
    return cmd;
}

}  // namespace

vb::Ref<ado::Recordset> Executar(const Instrucao& instrucao, std::int64_t* afetadas) {
    auto cmd = comando(instrucao);
    return cmd->Execute(afetadas, &instrucao.valores);
}

// Values are bound by position: the parameters have no names, so the order of valores must follow
// the placeholders. A client cursor with optimistic locking lets the caller edit the rows, with no
// lock held while they are being edited.
vb::Ref<ado::Recordset> AbrirParaGravar(const Instrucao& instrucao) {
    auto cmd = comando(instrucao);
    for (const auto& v : instrucao.valores) cmd->Parameters().Append(cmd->CreateParameter({}, ado::adEmpty, ado::adParamInput, 0, v));
    vb::Ref<ado::Recordset> rs(new ado::Recordset);
    rs->CursorLocation = ado::adUseClient;
    rs->Open(*cmd, ado::adOpenStatic, ado::adLockOptimistic);
    return rs;
}

std::string PadraoExato(std::string_view texto) {
    std::string out;
    out.reserve(texto.size() + 2);
    for (char c : texto) {
        // The backslash is the escape character in a MySQL LIKE pattern, so a literal one is
        // doubled: a\b becomes a\\b.
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string PadraoContem(std::string_view texto) { return "%" + PadraoExato(texto) + "%"; }

// NULL and empty text both come back as "", so a caller cannot tell them apart here.
std::string TextoCampo(const ado::Field& campo) {
    vb::Variant v = campo.Value();
    if (v.is_null() || v.is_empty()) return {};
    return v.to_string();
}

std::int32_t NumeroCampo(const ado::Field& campo, std::int32_t nulo) {
    vb::Variant v = campo.Value();
    if (v.is_null() || v.is_empty()) return nulo;
    try {
        return v.to_int32();
    } catch (const vb::Error&) {
        // A value that cannot be converted to 32 bits, such as text or a number too large, counts
        // as null.
        return nulo;
    }
}

std::string TextoNu(const pelisk::USTextBoxEx& caixa) { return vb::Trim(caixa.TextNoMask()); }

// ---- loading a record field by field --------------------------------------------------------------

void PassosDeCarga::relatar(std::string_view objeto, std::string_view procedimento) const {
    if (falha_) TratarErro(objeto, procedimento, falha_->number(), falha_->description(), linha_);
}

// ---- modal showing ------------------------------------------------------------------------------

void MostrarModal(vb::Form& formulario) {
    // Holds a reference until the end, so the form outlives its own closing and loaded() can still
    // be asked.
    com::Ref<vb::Form> manter(&formulario);
    if (!AoMostrarModal) {
        formulario.Show(1);
        return;
    }
    // With the hook set, the form is shown modeless, the hook plays the person, and a form still
    // open is closed as if by its window menu.
    formulario.Show(0);
    AoMostrarModal(formulario);
    if (formulario.loaded()) formulario.Unload(vb::UnloadMode::FormControlMenu);
}

// ---- the common base ----------------------------------------------------------------------------

JanelaCadastro::JanelaCadastro(const char* nome) {
    Name(nome);
    form_file(ArquivoFormulario(nome));
}

// Throws instead of returning null, so the reference is valid whenever the call returns.
vb::Control& JanelaCadastro::achar(const char* nome, int indice) {
    vb::Control* c = controls().find(nome, indice);
    if (!c) throw vb::Error(vb::ErrorNumber::ControlNotFound, std::string("Control '") + nome + "' not found", Name());
    return *c;
}

pelisk::USTextBoxEx& JanelaCadastro::caixa(const char* nome) { return controle<pelisk::USTextBoxEx>(nome); }
pelisk::USComboBox& JanelaCadastro::lista(const char* nome) { return controle<pelisk::USComboBox>(nome); }

void JanelaCadastro::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

void JanelaCadastro::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    (void)Shift;
    EnterComoTab(*this, KeyCode);
}

void JanelaCadastro::ligar_botoes(std::function<void(int)> clique) {
    // Indices may have gaps: a missing one, or a control that is not a USButton, is skipped. Each
    // handler captures its own index, so button 4 calls clique(4).
    for (int i = 0; i <= 20; ++i)
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", i)))
            conexoes_.emplace_back(b->Click.connect([clique, i] { clique(i); }));
}

void JanelaCadastro::ligar_balao(pelisk::USTextBoxBase& caixa, std::function<void()> ao_mudar) {
    LigarBalao(caixa, conexoes_, std::move(ao_mudar));
}

void JanelaCadastro::centralizar() {
    if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->CenterOnScreenEx();
}

bool JanelaCadastro::passo(const std::string& rotulo, const std::function<void()>& f) {
    return Rotina(Name(), rotulo, [&] {
        // Reached only when f() did not throw, so true means the step was completed.
        f();
        return true;
    });
}

}  // namespace fintaro
