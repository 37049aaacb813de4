#pragma once
// The rows of the books a statement line may be (a row of its account, the other side of a
// transfer), kept by amount for the review to take the nearest in date.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fintaro::importacao {

// A row an import line is matched with.
struct Candidato {
    std::int32_t parcela = 0;
    std::int64_t data = 0;
    std::int64_t valor = 0;  // cents, as the row counts in this account (negative = out)
    std::string historico;
    std::int32_t conta_par = 0;
    bool pago = false;
    bool usado = false;
    // A row typed from a Pix code: the receiver the code names and the entry's contact.
    bool pix = false;
    std::string recebedor, contato;
};

// How many words (of three letters or more, letter case and accents aside) two descriptions
// share: what tells two rows of one amount and one distance apart.
int palavras_em_comum(std::string_view a, std::string_view b);

// Candidates by their amount as the line would be.
class Candidatos {
public:
    void incluir(Candidato c);
    // Each amount's candidates in date order, then row order (the first of two alike wins),
    // whatever order they came in.
    void ordenar();
    // The untaken candidate of the amount nearest in date within `dias` days; of those as
    // near, the one whose description shares most words with `descricao`; then the first.
    // `aceita` (when given) may turn a candidate down.
    template <class F>
    Candidato* mais_proximo(std::int64_t valor, std::int64_t data, std::int64_t dias, std::string_view descricao,
                            F&& aceita);
    Candidato* mais_proximo(std::int64_t valor, std::int64_t data, std::int64_t dias, std::string_view descricao) {
        return mais_proximo(valor, data, dias, descricao, [](const Candidato&) { return true; });
    }

    // Whether an untaken candidate of the amount was typed from a Pix code.
    bool tem_pix(std::int64_t valor) const;

private:
    std::map<std::int64_t, std::vector<Candidato>> por_valor_;
};

template <class F>
Candidato* Candidatos::mais_proximo(std::int64_t valor, std::int64_t data, std::int64_t dias,
                                    std::string_view descricao, F&& aceita) {
    auto it = por_valor_.find(valor);
    if (it == por_valor_.end()) return nullptr;
    Candidato* melhor = nullptr;
    std::int64_t dist_melhor = 0;
    int comum_melhor = -1;
    for (Candidato& c : it->second) {
        if (c.usado) continue;
        const std::int64_t dist = c.data > data ? c.data - data : data - c.data;
        if (dist > dias || (melhor && dist > dist_melhor) || !aceita(c)) continue;
        const int comum = palavras_em_comum(c.historico, descricao);
        if (melhor && dist == dist_melhor && comum <= comum_melhor) continue;
        melhor = &c;
        dist_melhor = dist;
        comum_melhor = comum;
    }
    return melhor;
}

}  // namespace fintaro::importacao
