#pragma once
// The undo of a batch: what it added removed, what it paid open again, what it made a transfer
// as it was; refused when a row of it was changed since.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/datetime.h"

namespace ado {
class Connection;
}

namespace fintaro::importacao {

// Removes what the batch added and un-pays what it paid, in one transaction; refused with a
// vb::Error naming the row when a row of the batch was changed since. Run by
// GravarComReconexao, its transaction carries the mark "1".
void desfazer(ado::Connection&, std::int64_t lote);

struct Lote {
    std::int64_t codigo = 0;
    vb::Date data;  // when it was saved
    std::string arquivo, pasta;  // the file's name and the folder it was read from
    int linhas = 0;  // lines it imported (new, paid, matched, paired or ignored)
};
// The account's batches (a file of several accounts' too), the latest first.
std::vector<Lote> lotes(ado::Connection&, std::int32_t conta);

}  // namespace fintaro::importacao
