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

// For the rows among `chaves` (tbl_financeiro_comp keys) that are estimates, the amount paid,
// asked one by one; none when the person cancels (then nothing is to be paid).
std::optional<std::map<std::int32_t, vb::Currency>> PerguntarValoresPagos(const std::vector<std::int32_t>& chaves,
                                                                         vb::Form* dono);

}  // namespace fintaro
