#pragma once
// The recurring bills' part of the single-entry forms. The recurring bills sit above the
// entries, so their module sets these at start: whether the entry a form shows is an open
// occurrence of a series (which may be skipped or postponed from the form) or a stored entry
// of no series (from which a series may be made, "Repetir este lançamento"), and those acts.

#include <cstdint>
#include <functional>

namespace vb {
class Form;
}

namespace fintaro {

enum class RecorrenciaDoLancamento : int {
    Nenhuma = 0,     // a new entry, or one of another kind (paid occurrence, instalments)
    Repetivel = 1,   // a stored entry of no series
    Ocorrencia = 2,  // an open occurrence of a series
};

struct AcoesDeRecorrencia {
    std::function<RecorrenciaDoLancamento(std::int32_t codfin)> Situacao;
    // True when done (the entry is gone, or now has another date).
    std::function<bool(std::int32_t codfin, vb::Form& dono)> Pular, Adiar;
    // Opens the recurring form of the kind with the entry as the series' first occurrence.
    std::function<void(std::int32_t codfin, std::int32_t tipo, vb::Form& dono)> Repetir;
};

AcoesDeRecorrencia& acoes_de_recorrencia();

}  // namespace fintaro
