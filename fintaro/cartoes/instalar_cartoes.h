#pragma once
// The cards' parts in the rest of the program: their controls in the expense forms, their
// invoices in what is due, their statements in the import.

namespace fintaro::cartoes {

void InstalarCartoes();

}  // namespace fintaro::cartoes
