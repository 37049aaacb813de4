#pragma once
// What the main window says of the open entries overdue, due today and in the next seven
// days: the line under its entries list and the tray's balloon at start.

#include <string>

#include "fintaro/recorrencias/recorrencias.h"

namespace fintaro::recorrencias {

// The line's mark-up text, the counts over the totals; empty when nothing is due.
std::string TextoAVencer(const AVencer& a);
// The balloon's text when something is overdue or due today; empty otherwise (what falls due
// later in the week waits for the line).
std::string BalaoAVencer(const AVencer& a);

}  // namespace fintaro::recorrencias
