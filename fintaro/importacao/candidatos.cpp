#include "fintaro/importacao/candidatos.h"

#include <cstdlib>

namespace fintaro::importacao {

void Candidatos::incluir(Candidato c) {
    if (c.valor != 0) por_valor_[c.valor].push_back(std::move(c));
}

Candidato* Candidatos::mais_proximo(std::int64_t valor, std::int64_t data, std::int64_t dias) {
    auto it = por_valor_.find(valor);
    if (it == por_valor_.end()) return nullptr;
    Candidato* melhor = nullptr;
    for (Candidato& c : it->second) {
        if (c.usado) continue;
        const std::int64_t dist = std::llabs(c.data - data);
        if (dist > dias) continue;
        if (!melhor || dist < std::llabs(melhor->data - data)) melhor = &c;
    }
    return melhor;
}

}  // namespace fintaro::importacao
