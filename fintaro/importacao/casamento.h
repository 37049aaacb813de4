#pragma once
// Matching: which row of the account a statement line is. Each line is compared with the
// account's rows, open or paid, that no imported line of the account holds yet: the same amount
// and direction, dated within the tolerance (ajustes.h), the description telling rows of the
// same distance apart. An open row found is paid by the line; a paid one (an entry the person
// typed) is the line: it keeps its row and takes the line's key, so the movement counts once.

#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/candidatos.h"
#include "fintaro/importacao/revisao.h"

namespace fintaro::importacao {

// A row of the account a line may be, as the line's list offers it.
struct Candidata {
    std::int32_t parcela = 0;  // C_CODFIN_COMP
    vb::Date data;
    vb::Currency valor;  // as the line would be (negative = out)
    std::string historico;
    bool paga = false;  // paid: the line is matched with it (Conciliar); open: it pays it
};
// The account's rows of the line's amount and direction within 60 days of its date that no
// imported line of the account holds, the nearest first (of those as near, open before paid).
std::vector<Candidata> candidatas(ado::Connection&, std::int32_t conta, const extrato::Lancamento&, int quantas = 20);

// Sets the line to what a candidate makes of it: the payment of an open row, a row matched.
void tomar_candidata(LinhaRevisao& linha, const Candidata& c);

// The account's rows within the tolerance of the statement's lines dated from `de` to `ate` (day
// serials) that no imported line of the account holds, each taken by one line at most.
class Casamento {
public:
    // `valores`: the lines' amounts (cents, either sign); only rows of those amounts are read.
    Casamento(detalhe::Sql& sql, std::int32_t conta, std::int64_t de, std::int64_t ate, int tolerancia_dias,
              const std::vector<std::int64_t>& valores);
    // The line made the payment of the open row, or matched with the paid row, of its amount
    // nearest in date within the tolerance; false when there is none. A line dated after today
    // matches an open row without paying it.
    bool casar(LinhaRevisao& linha);

private:
    Candidatos linhas_;
    int tolerancia_;
};

}  // namespace fintaro::importacao
