#pragma once
// The recurring bills' acts on the entry forms and the main window: a bill skipped or
// postponed from its own form, a series made from an entry, and the real amount of a bill of
// variable amount asked when it is paid from the main window's list.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/base/currency.h"

namespace vb {
class Form;
}

namespace fintaro {

// Sets the single-entry forms' hooks (recorrencia_no_lancamento.h).
void InstalarAcoesDeRecorrencia();

// The day the person postpones a due date of series `codrec` (now on `antes`) to, asked. A day
// without banking, where the series moves its dates off such days, is told, and the series'
// business day offered (Sim) beside the day typed (Não). None when cancelled.
std::optional<std::int32_t> PerguntarAdiamento(std::int32_t codrec, std::int32_t antes, vb::Form& dono);

// For the rows among `chaves` (tbl_financeiro_comp keys) that are estimates, the amount paid,
// asked one by one; none when the person cancels (then nothing is to be paid).
std::optional<std::map<std::int32_t, vb::Currency>> PerguntarValoresPagos(const std::vector<std::int32_t>& chaves,
                                                                         vb::Form* dono);

}  // namespace fintaro
