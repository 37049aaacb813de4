#pragma once
// What the forms that edit a record share about input not saved yet (the entry forms, the
// registers, the report settings): whether their fields differ from what they showed when the
// record was loaded, cleared or saved last, and the question "Deseja salvar as alterações?"
// (Sim / Não / Cancelar) on every road by which such a form is closed: its Sair, the close box,
// Alt+F4, Esc, the main window's end and "Trocar Usuário" (each reaches its QueryUnload), and
// on every road by which it would show another record over them: the previous or next record,
// one found by Localizar, one opened from a list into the form.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vb {
class Form;
}

namespace fintaro {

// The fields of a form as they stand, in the form's order of controls: the text of every text
// box, the choice and text of every list, the mark of every check and option box, and the cells
// of every grid (with each row's key and mark of payment where the grid keeps them); the
// controls named in `fora` left out.
std::vector<std::string> ValoresDosCampos(const vb::Form& formulario, const std::vector<std::string>& fora = {});

class AlteracoesPendentes {
public:
    // The fields as they now stand are what the form holds saved (a record loaded, a form
    // cleared, a save done).
    void lembrar(const vb::Form& formulario);
    // Whether a field differs from what was remembered; false before anything was.
    bool alteradas(const vb::Form& formulario) const;
    // The control named `nome` is no field of the record (the list of records a list register
    // shows, whose rows are marked for deletion and read again): never an unsaved change.
    void fora_do_registro(std::string nome) { fora_.push_back(std::move(nome)); }
    // For the form's QueryUnload: with changes, asks whether to save them. Sim runs `salvar`,
    // which answers whether the record was saved (the form stays when it was not, the reason
    // shown by the save); Não lets the form go; Cancelar, or the box closed without an answer,
    // keeps it (Cancel = 1), which also stops the end of the program or the change of user
    // that was closing it. Nothing is asked while the program ends without asking (after an
    // error report) nor while the session ends (nobody is left to answer).
    void ao_fechar(vb::Form& formulario, int& Cancel, int UnloadMode, const std::function<bool()>& salvar);
    // Before the form reads the record `outro` over the one it shows (`atual`): true when it
    // may. Unchanged, at once; with changes the same record is never read again over them
    // (false: there is nowhere else to go, the typing stays), and another one asks the
    // question: Sim runs `salvar` and lets the form move when the record was saved (it stays
    // when not, the reason shown by the save), Não lets it move (the changes dropped),
    // Cancelar or the box closed without an answer keeps the typing where it is. A key of 0
    // reads nothing: it may.
    bool pode_mudar(vb::Form& formulario, std::int32_t atual, std::int32_t outro,
                    const std::function<bool()>& salvar);

private:
    // The question asked over the form with changes; true when the form may let them go (Não,
    // or Sim and saved).
    bool perguntar(vb::Form& formulario, const std::function<bool()>& salvar);

    std::vector<std::string> salvos_;
    std::vector<std::string> fora_;
    bool lembrado_ = false;
};

// For Sim on the way out of a form whose own save asks its questions and closes it: `salvar`
// runs with `fechando` set (the save then leaves its questions and its Unload out) and sets
// `salvo` when it saved; true when it did and the form is still there.
bool SalvarAoFechar(vb::Form& formulario, bool& fechando, bool& salvo, const std::function<void()>& salvar);

// The form put in sight and given the keyboard (restored when minimised) where it is shown.
void TrazerParaFrente(vb::Form& formulario);

// The question as it is asked.
inline constexpr const char* PerguntaSalvarAlteracoes = "Deseja salvar as alterações?";

// Esc leaves a form as its Sair does (asking the same) where the focused control does not use
// it: on a button, on the first field (where Esc had no field to go back to) or with nothing
// focused. A field further on still goes back to the one before it, a grid, a multi-line box
// and an open list keep their Esc. True when the form is to be left (the key is then used).
bool EscSaiDoFormulario(vb::Form& formulario, std::int16_t KeyCode, std::int16_t Shift);

}  // namespace fintaro
