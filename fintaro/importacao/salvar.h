#pragma once
// Saving: a reviewed statement written as one batch of its account, in one transaction.

#include <cstdint>

#include "fintaro/importacao/revisao.h"

namespace ado {
class Connection;
}

namespace fintaro::importacao {

// Writes the batch in one transaction; its code (0 when nothing was left to add: another PC
// imported every line meanwhile). A line another PC imported meanwhile is left out; a row
// to pay or pair that changed since the review refuses the whole save (vb::Error naming it).
// Run by GravarComReconexao, its transaction carries the save's mark with the batch's code.
std::int64_t salvar(ado::Connection&, const Revisao&);

}  // namespace fintaro::importacao
