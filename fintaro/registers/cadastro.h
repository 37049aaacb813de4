#pragma once
// What the register forms, the pick lists and the search lists share: statements with their
// bound values, the balloon that points at a field that failed its check, the modal showing,
// the instance slot of a form class, and the base classes of the three kinds of window.
//
// Every value typed by the user or read from a control travels as a bound value ("?"), never
// as part of a statement; the names in the statements are the schema's own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fintaro/startup/formularios.h"
#include "platform/base/error.h"
#include "platform/base/variant.h"
#include "platform/data/recordset.h"
#include "platform/vb/form.h"

namespace pelisk {
class USButton;
class USComboBox;
class USFlexGrid;
class USTextBoxBase;
class USTextBoxEx;
}  // namespace pelisk

namespace fintaro {

// ---- statements ---------------------------------------------------------------------------------

// A statement with a "?" for each value joined in, and those values in order.
struct Instrucao {
    std::string texto;
    std::vector<vb::Variant> valores;

    Instrucao& operator+=(std::string_view parte) {
        texto += parte;
        return *this;
    }
    // Appends the part (which holds one "?" per value) and its values.
    Instrucao& com(std::string_view parte, std::initializer_list<vb::Variant> v) {
        texto += parte;
        valores.insert(valores.end(), v.begin(), v.end());
        return *this;
    }
};

// Runs the statement on ConexaoDb: the rows (all fetched, read-only) or, for a statement
// without rows, a closed recordset with `afetadas` receiving the rows it changed.
vb::Ref<ado::Recordset> Executar(const Instrucao& instrucao, std::int64_t* afetadas = nullptr);
// Opens the statement's rows for a save (static, optimistic): AddNew/Update write them back.
vb::Ref<ado::Recordset> AbrirParaGravar(const Instrucao& instrucao);

// Tests collect every statement run through the two calls above.
inline std::vector<Instrucao>* RegistroInstrucoes = nullptr;
// And may act just before one runs (another user's change between two statements).
inline std::function<void(const Instrucao&)> AoExecutarInstrucao;

// A Like pattern that finds the text anywhere: "%" + text + "%". The "%" and "_" the user
// types stay wildcards; a typed backslash matches itself (the pattern's escape is doubled).
std::string PadraoContem(std::string_view texto);
// The same without the "%" around it.
std::string PadraoExato(std::string_view texto);

// A field value as text; empty for NULL.
std::string TextoCampo(const ado::Field& campo);
// A field value as a whole number; `nulo` for NULL or a text that is no number.
std::int32_t NumeroCampo(const ado::Field& campo, std::int32_t nulo = 0);

// A box's text without its mask's literals, trimmed (a box without a mask: its trimmed text).
std::string TextoNu(const pelisk::USTextBoxEx& caixa);

// The balloon of a field that failed its check is the program's one (fintaro/startup/
// mensagens.h: BalaoAtencao, FecharBalao, UltimoBalao).

// ---- loading a record field by field --------------------------------------------------------------

// The steps of a record's load (the register forms and the entry forms): each runs even after
// one before it failed, so a field that cannot be read leaves its control as it was and the
// fields after it still load. The last failure is kept with the number of its step (from 1),
// which the report gives as its line, and reported when the load is over.
class PassosDeCarga {
public:
    // Runs the step; false when it failed.
    template <class F>
    bool operator()(F&& passo) {
        ++passos_;
        try {
            passo();
            return true;
        } catch (const vb::Error& e) {
            falha_ = e;
            linha_ = passos_;
            return false;
        }
    }
    const std::optional<vb::Error>& falha() const { return falha_; }
    std::int32_t linha() const { return linha_; }
    // The last failure, if any, to the central handler under `objeto` and `procedimento`.
    void relatar(std::string_view objeto, std::string_view procedimento) const;

private:
    std::optional<vb::Error> falha_;
    std::int32_t passos_ = 0, linha_ = 0;
};

// ---- modal showing and the instance slot ---------------------------------------------------------

// Shows the form modally without an owner. Tests put a hook in place of the modal loop: the
// form is shown modeless, the hook acts as the user, and a form the hook left open is
// closed by its close box.
void MostrarModal(vb::Form& formulario);
inline std::function<void(vb::Form&)> AoMostrarModal;

// The application-wide instance of a form class: referring to it creates it, releasing it
// drops it; a fresh instance reads Carregado False.
template <class T>
struct Slot {
    static T& obter() { return InstanciaPadrao<T>::obter(); }
    static T* atual() { return InstanciaPadrao<T>::atual().get(); }
    static bool carregado() { return obter().carregado_agora(); }
    static void soltar() {
        if (T* f = atual()) InstanciaPadrao<T>::soltar(f);
    }
};

// ---- the common base of the windows -------------------------------------------------------------

class JanelaCadastro : public vb::Form {
public:
    // The Carregado flag (the form classes publish it as a static member of their own).
    bool carregado_agora() const { return carregado_; }
    std::int32_t Codigo() const { return codigo_; }

    void Form_Activate() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;

protected:
    explicit JanelaCadastro(const char* nome);
    // The control of that name (and index), of that class; error 730 when the form has none.
    template <class C>
    C& controle(const char* nome, int indice = -1) {
        return dynamic_cast<C&>(achar(nome, indice));
    }
    vb::Control& achar(const char* nome, int indice);
    pelisk::USTextBoxEx& caixa(const char* nome);
    pelisk::USComboBox& lista(const char* nome);
    // Connects the button array USBtn to `clique(index)`.
    void ligar_botoes(std::function<void(int)> clique);
    // The four balloon handlers of a text box: typing, a mouse press and leaving remove the
    // balloon; receiving the focus removes one that points at another control.
    void ligar_balao(pelisk::USTextBoxBase& caixa, std::function<void()> ao_mudar = {});
    void centralizar();
    // Runs a step of the window; a run-time error goes to the central handler with the
    // procedure's label. False when it failed.
    bool passo(const std::string& rotulo, const std::function<void()>& f);

    bool carregado_ = false;
    std::int32_t codigo_ = 0;
    std::vector<com::ScopedConnection> conexoes_;
};

}  // namespace fintaro
