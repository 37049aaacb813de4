#pragma once
// What every form that takes typing or choices keeps (the entry forms, the registers, the
// settings, the report settings, the statement's review): it says whether it holds typing not
// saved yet and how to save it, and this piece asks "Deseja salvar as alterações?" (Sim / Não /
// Cancelar) on every road by which the typing would be lost: the form's Sair, the close box,
// Alt+F4, Esc, the program's end and "Trocar Usuário" (each reaches the form's QueryUnload),
// and another record shown over it (the previous or next, one found by Localizar, one opened
// from a list).
//
// A form is `ComAlteracoes<Base>` (Base: vb::Form, or a base of the program's forms) and gives
// TemAlteracoes and SalvarAlteracoes, as a document gives isModified and save: the question
// comes only while something typed is not saved, and Sim saves it once, without the form's
// own confirmation and without the form's own steps after a save (closing, asking for a new
// record): the road the person took goes on.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/vb/form.h"

namespace fintaro {

// The fields of a form as they stand, in the form's order of controls: the text of every text
// box, the choice and text of every list, the mark of every check and option box, a picture's
// size and pixels, and the rows of every grid (each row's key and cells, with their marks);
// the controls named in `fora` left out.
std::vector<std::string> ValoresDosCampos(const vb::Form& formulario, const std::vector<std::string>& fora = {});

// The question as it is asked.
inline constexpr const char* PerguntaSalvarAlteracoes = "Deseja salvar as alterações?";

class FormularioEditavel {
public:
    virtual ~FormularioEditavel();

    // The form's side.
    // Whether the form holds typing or choices not saved. By default: a field differs from what
    // the form showed when it remembered its fields last (Lembrar: a record loaded, a form
    // cleared, a save done).
    virtual bool TemAlteracoes() const;
    // Saves what the form holds as its Salvar does, without its confirmation (the person
    // answered Sim already) and without what the form does after a save (it stays open, asks
    // nothing more): true when saved, and the form then remembers its fields as saved; false
    // once the reason was shown (a balloon on the field, a box), the typing kept.
    virtual bool SalvarAlteracoes() = 0;

    // The fields (by their names) whose values are not those remembered last (Lembrar): what
    // the person typed or chose since.
    std::vector<std::string> CamposAlterados() const;

    // The roads.
    // The form's QueryUnload: with typing not saved, the question. Sim saves and lets the form
    // go (it stays when the save did not go through); Não lets it go; Cancelar, or the box
    // closed without an answer, keeps it (Cancel = 1), which also stops the end of the program
    // or the change of user that was closing it. Nothing is asked while the program ends
    // without asking (after an error report) nor while the session ends (nobody is left to
    // answer).
    void AoFechar(int& Cancel, int UnloadMode);
    // Before the form reads the record `outro` over the one it shows (`atual`): true when it
    // may. Without typing not saved, at once; with it, the same record is never read again
    // over it (false: the typing stays), and another one asks the question: Sim saves and lets
    // the form move when saved, Não lets it move (the typing dropped), Cancelar keeps the
    // typing where it is. A key of 0 reads nothing: it may.
    bool PodeMudar(std::int32_t atual, std::int32_t outro);
    // Qt's maybeSave: the question when typing is not saved; true when the form may let it go
    // (nothing to save, Não, or Sim and saved).
    bool TalvezSalvar();
    // Esc leaves the form as its Sair does where the focused control does not use the key: on
    // a button, on the first field (where Esc has no field to go back to), on a check box or
    // option button there, or with nothing focused. A field further on still goes back to the
    // one before it; a grid, a multi-line box and an open list keep their Esc (the list closes
    // first). True when the form is to be left.
    bool EscSai(std::int16_t KeyCode, std::int16_t Shift);

    // What the form tells the piece.
    // The fields as they now stand are what the form holds saved.
    void Lembrar();
    // The control named `nome` is no field of the record (a list of records whose rows are
    // marked for deletion or read again): never typing not saved.
    void ForaDoRegistro(std::string nome);
    // A write made at once (a grid's button that stores its row as it is pressed: an
    // instalment marked paid, or removed): the row of key `chave` of the grid `grade` is
    // stored as it now stands (gone, when it was removed); the rest of the form stays as it
    // was remembered.
    void GravadoNaHora(const std::string& grade, std::int32_t chave);

    vb::Form& Formulario() { return formulario_; }
    const vb::Form& Formulario() const { return formulario_; }

protected:
    explicit FormularioEditavel(vb::Form& formulario) : formulario_(formulario) {}
    FormularioEditavel(const FormularioEditavel&) = delete;
    FormularioEditavel& operator=(const FormularioEditavel&) = delete;

private:
    vb::Form& formulario_;
    std::vector<std::string> salvos_;
    std::vector<std::string> fora_;
    bool lembrado_ = false;
};

// The form whose Form_QueryUnload and Esc are the piece's roads. `Sair` is the form's Sair
// (by default: the form unloads); Form_KeyDown hands every other key to Base's.
template <class Base>
class ComAlteracoes : public Base, public FormularioEditavel {
public:
    template <class... A>
    explicit ComAlteracoes(A&&... a) : Base(std::forward<A>(a)...), FormularioEditavel(static_cast<vb::Form&>(*this)) {}

    void Form_QueryUnload(int& Cancel, int UnloadMode) override { AoFechar(Cancel, UnloadMode); }
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override {
        if (EscSai(KeyCode, Shift)) {
            KeyCode = 0;
            Sair();
            return;
        }
        Base::Form_KeyDown(KeyCode, Shift);
    }

protected:
    virtual void Sair() { this->Unload(); }
};

// The form put in sight and given the keyboard (restored when minimised) where it is shown.
void TrazerParaFrente(vb::Form& formulario);

}  // namespace fintaro
