#pragma once
// What fintaro-extrato prints of a statement file: per line
// "AAAA-MM-DD<TAB>amount<TAB>key<TAB>description", then "saldo<TAB>AAAA-MM-DD<TAB>amount" for
// each statement that gives its balance. The tests compare the corpus with it too.

#include <string>

#include "fintaro/extrato/extrato.h"

namespace fintaro::extrato {

std::string listagem(const Resultado& r);

}  // namespace fintaro::extrato
