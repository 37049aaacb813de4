#pragma once
// The column mappings people make for CSV files of no bank the readers know, remembered per
// account and layout (the header line a mapping was made on): the next file of that layout
// for that account reads without asking, and a file of another layout is asked about afresh.

#include <cstdint>
#include <optional>
#include <string_view>

#include "fintaro/extrato/extrato.h"

namespace ado {
class Connection;
}

namespace fintaro::importacao {

// The mapping remembered for the account whose header line is this file's (the latest such when
// several fit); else the account's mapping without a header line (files with none, and the one
// mapping per account earlier versions kept), which the caller tries on the file. Nothing when
// none.
std::optional<extrato::Mapeamento> mapeamento(ado::Connection&, std::int32_t conta, std::string_view bytes);
// The latest mapping made on this file's header line, for whichever account: the columns are the
// file's, whatever account the window shows when it comes. Nothing when none.
std::optional<extrato::Mapeamento> mapeamento_do_layout(ado::Connection&, std::string_view bytes);
// The account's latest mapping, of whatever layout.
std::optional<extrato::Mapeamento> mapeamento(ado::Connection&, std::int32_t conta);
// Remembers the mapping for the account and its layout (m.cabecalho; a mapping with none is
// the account's mapping without a header line), replacing the one it had.
void guardar_mapeamento(ado::Connection&, std::int32_t conta, const extrato::Mapeamento& m);

}  // namespace fintaro::importacao
