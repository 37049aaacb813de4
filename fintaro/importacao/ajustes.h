#pragma once
// The import's settings, kept in the books (tbl_importacao_ajustes) so every computer on the
// server matches alike.

#include <cstdint>

namespace ado {
class Connection;
}

namespace fintaro::importacao {

// How many days apart a line and a row of its amount may be dated and still be one movement.
inline constexpr int ToleranciaPadrao = 3, ToleranciaMaxima = 15;
int tolerancia_dias(ado::Connection&);
// Refused (vb::Error) outside 0..ToleranciaMaxima.
void guardar_tolerancia(ado::Connection&, int dias);

}  // namespace fintaro::importacao
