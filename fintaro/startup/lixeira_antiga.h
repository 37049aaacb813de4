#pragma once
// The bin's items older than the setting leave at a start: Config.ini, [Lixeira] "Dias" (90
// when unset or not a whole number of days).

#include <optional>

namespace ado {
class Connection;
}

namespace fintaro {

inline constexpr int DiasNaLixeiraPadrao = 90;
int DiasNaLixeira();
// Drops the items kept longer than `dias` days (every item without it), rows and all, and the
// receipts of entries left neither in the books nor in the bin, in one transaction.
void DescartarLixeiraAntiga(ado::Connection& conexao, std::optional<int> dias);

}  // namespace fintaro
