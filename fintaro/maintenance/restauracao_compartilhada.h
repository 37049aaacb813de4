#pragma once
// A restore on books that other computers share: the restore's question tells how many other
// sessions of the program are connected to them, and the swap brings in a new restore mark
// for those sessions to read (fintaro/startup/livros_compartilhados.h).

#include <string>

namespace ado {
class Connection;
}

namespace fintaro {

// The part of the restore's question about the other sessions on the program's connection:
// empty when there is none.
std::string AvisoOutrasSessoes();
// The same for a count of sessions.
std::string AvisoOutrasSessoes(int sessoes);

// Right before the swap: a new restore mark written into the staging database `preparo`
// (its name as SQL), so that the swap itself brings it in: the books are restored and marked,
// or neither, also when the server dies at any point of it. Returns the mark; empty when it
// could not be written (raises nothing: the restore goes on, and the others then learn of it
// by their own saves).
std::string MarcarRestauracaoNaTroca(ado::Connection& conexao, const std::string& preparo) noexcept;
// After the swap, or when its outcome is unknown: the mark of this session's own restore is no
// news to it.
void RestauracaoVista(const std::string& marca);

}  // namespace fintaro
