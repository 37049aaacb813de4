#pragma once
// A code an entry is typed from - a boleto's bar code, a Pix "copia e cola" - entered before
// (on any PC: the rows keep it) is entered again only when the person says so, "Não" being the
// default; asked again at the save when another PC entered it since the answer. What the entry
// shown was typed from is its own and never asked about. One piece for every box of a code.

#include <cstdint>
#include <optional>
#include <string>

#include "fintaro/entries/lancamentos.h"

namespace fintaro {

// "Este boleto já foi lançado em 21/12/2026 (R$ 1.234,56): lançar de novo?"; `nome` "boleto",
// "Pix".
std::string PerguntaJaLancado(const std::string& nome, const std::string& data, const std::string& valor);

class CodigoRepetido {
public:
    // The rows typed from a code but one (its key).
    using Busca = std::optional<BoletoLancado> (*)(const std::string& codigo, std::int32_t exceto);
    CodigoRepetido(const char* nome, Busca busca) : nome_(nome), busca_(busca) {}

    // True when `codigo` may be entered: the entry's own, never entered, or the person said so.
    bool perguntar(const std::string& codigo);
    // The code stored with the entry shown (row `codigo_comp`), which time it was entered.
    void mostrar(const std::string& codigo, int vez, std::int32_t codigo_comp);
    // After a save of row `codigo_comp` with `codigo` as its `vez`-th entry.
    void gravada(const std::string& codigo, int vez, std::int32_t codigo_comp);
    // A new entry: no code of its own, nothing answered.
    void limpar();
    // Which time `codigo` is entered when saved now (0 the first).
    int vez(const std::string& codigo) const;

private:
    const char* nome_;
    Busca busca_;
    // The entry's own code, and the one the person agreed to enter again (with the highest
    // time it had been entered when asked).
    std::string guardado_;
    int guardado_vez_ = 0;
    std::int32_t guardado_comp_ = 0;
    std::string confirmado_;
    int confirmado_vez_ = -1;
};

}  // namespace fintaro
