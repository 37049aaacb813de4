/*
 * Keeps the import's date tolerance in a single row, C_CODIGO = 1: reading falls back to the
 * default, while writing refuses a bad number before any SQL runs.
 */
#include "fintaro/importacao/ajustes.h"

#include <string>

#include "fintaro/importacao/apoio.h"

namespace fintaro::importacao {

using namespace detalhe;

int tolerancia_dias(ado::Connection& c) {
    Sql sql{c};
    auto rs = sql("SELECT C_TOLERANCIA_DIAS FROM tbl_importacao_ajustes WHERE C_CODIGO = 1");
    if (rs->EOF_()) return ToleranciaPadrao;
    const std::int64_t d = i64(rs->Fields(0).Value());
    // An out-of-range stored value gives the default, not the nearest limit: 20 reads as 3, not
    // 15.
    return d < 0 || d > ToleranciaMaxima ? ToleranciaPadrao : static_cast<int>(d);
}

void guardar_tolerancia(ado::Connection& c, int dias) {
    if (dias < 0 || dias > ToleranciaMaxima)
        recusar("A tolerância de datas deve ser de 0 a " + std::to_string(ToleranciaMaxima) + " dias.");
    Sql sql{c};
    sql("INSERT INTO tbl_importacao_ajustes (C_CODIGO, C_TOLERANCIA_DIAS) VALUES (1, ?) ON DUPLICATE KEY UPDATE "
        "C_TOLERANCIA_DIAS = VALUES(C_TOLERANCIA_DIAS)",
        {dias});
}

}  // namespace fintaro::importacao
