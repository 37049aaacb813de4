#pragma once
// Matching: which row of the account a statement line is. A line of an open row's amount and
// direction, dated near it, pays that row instead of adding an entry.

#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/candidatos.h"
#include "fintaro/importacao/revisao.h"

namespace fintaro::importacao {

// The open rows of the account (transfers into or out of it included) of the line's amount
// and direction within 60 days of its date, the nearest first: what the grid offers when the
// user makes a line a payment (LinhaRevisao::parcela = Aberta::parcela).
struct Aberta {
    std::int32_t parcela = 0;  // C_CODFIN_COMP
    vb::Date data;
    vb::Currency valor;  // as the line would be (negative = out)
    std::string historico;
};
std::vector<Aberta> abertas(ado::Connection&, std::int32_t conta, const extrato::Lancamento&, int quantas = 20);

// The account's open rows dated from `de` to `ate` (day serials), each taken by one line at most.
class Casamento {
public:
    Casamento(detalhe::Sql& sql, std::int32_t conta, std::int64_t de, std::int64_t ate);
    // The line made the payment of the untaken open row of its amount nearest in date, within
    // 4 days; false when there is none.
    bool casar(LinhaRevisao& linha);

private:
    Candidatos abertas_;
};

}  // namespace fintaro::importacao
