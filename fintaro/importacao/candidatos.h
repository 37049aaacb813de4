#pragma once
// The rows of the books a statement line may be (a row of its account, the other side of a
// transfer), kept by amount for the review to take the nearest in date.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fintaro::importacao {

// A row an import line is matched with.
struct Candidato {
    std::int32_t parcela = 0;
    std::int64_t data = 0;
    std::int64_t valor = 0;  // cents, as the row counts in this account (negative = out)
    std::string historico;
    std::int32_t conta_par = 0;
    bool usado = false;
};

// Candidates by their amount as the line would be.
class Candidatos {
public:
    void incluir(Candidato c);
    // The untaken candidate of the amount nearest in date, within `dias` days.
    Candidato* mais_proximo(std::int64_t valor, std::int64_t data, std::int64_t dias);

private:
    std::map<std::int64_t, std::vector<Candidato>> por_valor_;
};

}  // namespace fintaro::importacao
