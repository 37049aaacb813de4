#pragma once
// What a module above the entries adds to an expense or income form (the card's invoice and
// instalments): made when the form loads, it binds to controls of the form file that the form
// itself does not know, and is told when an entry is shown, cleared and saved.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fintaro/entries/lancamentos.h"
#include "platform/com/event.h"

namespace vb {
class Form;
}

namespace fintaro {

class ExtensaoLancamento {
public:
    virtual ~ExtensaoLancamento() = default;
    // Entry `codfin` was read into the form.
    virtual void carregado(std::int32_t codfin) { (void)codfin; }
    // The form was cleared for a new entry.
    virtual void limpo() {}
    // Its own checks, after the form's (a balloon and false stop the save).
    virtual bool verificar() { return true; }
    // Just before the entry is written: may set the rows and what is written with them
    // (GravarComOLancamento).
    virtual void ao_gravar(const CabecalhoLancamento& cab, std::vector<ParcelaLancamento>& parcelas) {
        (void)cab;
        (void)parcelas;
    }
    // Once the entry is written: what to tell of it (a card taken past its limit), beside the
    // amount; empty for nothing. The save is done whatever it says.
    virtual std::string aviso_gravado(const CabecalhoLancamento& cab, const std::vector<ParcelaLancamento>& parcelas) {
        (void)cab;
        (void)parcelas;
        return {};
    }
};

// Made by the module that set it, for form `form` (its profile's C_TIPO `tipo`); the
// connections it makes go into `conexoes`, which the form clears when it unloads.
inline std::function<std::unique_ptr<ExtensaoLancamento>(vb::Form& form, std::int32_t tipo,
                                                         std::vector<com::ScopedConnection>& conexoes)>
    CriarExtensaoLancamento;

}  // namespace fintaro
