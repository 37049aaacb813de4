#pragma once
// Matching after the save: a line a saved batch stored as a new entry that turns out to be an
// entry the person had typed (the rent typed paid, a bill typed open). The entry the batch made
// goes; the typed one keeps its own category, contact and notes, is paid on the bank's day when
// it was open, and takes the line's key, so a file read again adds nothing and an undo of the
// batch leaves it (open again only where the batch paid it). As the review would have matched it.

#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/importacao/casamento.h"

namespace ado {
class Connection;
}

namespace fintaro::importacao {

// A line of a batch stored as a new income or expense of its account.
struct LinhaNova {
    std::int32_t parcela = 0;  // the row the batch made (C_CODFIN_COMP)
    vb::Date data;             // the bank's day
    vb::Currency valor;        // as the line (negative = out)
    std::string historico;
    bool paga = true;          // false: a line dated after its day of import, stored open
};
// The batch's lines still stored as the entries it made, by the bank's day.
std::vector<LinhaNova> linhas_novas(ado::Connection&, std::int64_t lote);

// The rows of the batch's account that line may be: as the review offers them (its amount and
// direction, the nearest in date first, of those as near the one whose description shares most
// words with the line's), none that an imported line holds.
std::vector<Candidata> candidatas_da_linha_nova(ado::Connection&, std::int64_t lote, const LinhaNova&, int quantas = 20);

// Matches the line whose entry the batch made (`importada`, its row) with the row the person had
// typed (`digitada`), in one transaction. Refused with a vb::Error in the person's words when the
// batch is undone, that entry no longer the line as saved (another amount, more rows, used by
// another import), or the typed row not of the line's account, amount and direction or held by
// an imported line already. Run by GravarComReconexao, its transaction carries the mark "1".
void casar_depois(ado::Connection&, std::int64_t lote, std::int32_t importada, std::int32_t digitada);

}  // namespace fintaro::importacao
