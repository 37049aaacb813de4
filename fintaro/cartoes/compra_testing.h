#pragma once
// A card and purchases on it as the invoice window saves them, for the tests of every module
// that shows cards. Whole in this header so that a test program needs no more than the card
// module itself to use it (the main window's has none of the card tests' fixtures).

#include <cstdint>
#include <optional>

#include "fintaro/cartoes/cartoes.h"

namespace fintaro::cartoes::testing {

// Account `conta` made a card on `desde`, closing on the 3rd and due on the 10th.
inline void FazerCartao(std::int32_t conta, Dia desde) { GravarCartao({.conta = conta, .dias = {3, 10}}, desde); }

// `valor` on card `conta`, bought of `contato` on `data` under `categoria` (none: nullopt) in
// `plano` (its instalments; a refund, a charge: its tipo); saved as on `hoje`, the day of the
// purchase where none is given. Returns the entry's key (as Lancar).
inline std::int32_t Comprar(std::int32_t conta, std::int32_t contato, std::optional<std::int32_t> categoria, Dia data,
                            const char* historico, vb::Currency valor, Plano plano = {},
                            std::optional<Dia> hoje = std::nullopt) {
    return Lancar({.conta = conta, .contato = contato, .categoria = categoria, .data = data, .historico = historico,
                   .valor = valor, .plano = plano},
                  hoje.value_or(data));
}

}  // namespace fintaro::cartoes::testing
