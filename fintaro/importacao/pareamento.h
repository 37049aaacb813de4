#pragma once
// Pairing: which line of another of the person's accounts, imported already, a statement line
// is the other side of. The two lines become one transfer between the accounts.

#include <cstdint>

#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/candidatos.h"
#include "fintaro/importacao/revisao.h"

namespace fintaro::importacao {

// The lines of the other accounts, dated from `de` to `ate` (day serials), imported as entries
// or transfers that a line of `conta` may be the other side of; each taken by one line at most.
class Pareamento {
public:
    Pareamento(detalhe::Sql& sql, std::int32_t conta, std::int64_t de, std::int64_t ate);
    // The line made the other side of the untaken line of its amount (opposite sign) nearest in
    // date, within 4 days; false when there is none.
    bool parear(LinhaRevisao& linha);

private:
    Candidatos pares_;
};

}  // namespace fintaro::importacao
