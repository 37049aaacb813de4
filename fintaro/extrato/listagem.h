#pragma once
// What fintaro-extrato prints of a statement file: per line
// "AAAA-MM-DD<TAB>amount<TAB>key<TAB>description", then "saldo<TAB>AAAA-MM-DD<TAB>amount" for
// each statement that gives its balance. The tests compare the corpus with it too.

#include <cstdio>
#include <string>

#include "fintaro/extrato/extrato.h"

namespace fintaro::extrato {

std::string listagem(const Resultado& r);

// The same written to `saida` a block at a time, so that a long statement's listing is never
// held whole beside its lines; false when a write failed.
bool escrever_listagem(const Resultado& r, std::FILE* saida);

}  // namespace fintaro::extrato
