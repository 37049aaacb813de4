/*
 * Builds the SQL text that makes a split row count in its parts' categories. One function gives a
 * derived table of signed lines for sums, the other a condition for filtering rows.
 */
#include "fintaro/startup/linhas_por_categoria.h"

namespace fintaro {

// For a row of 100 in category 5 with a part of 30 in category 7, the lines are 100 in 5, 30 in 7
// and -30 in 5: category sums 70 and 30, total still 100.
std::string LinhasPorCategoria(const std::string& onde) {
    return "(SELECT d.C_CODFIN_COMP, d.C_CODFIN, f.C_TIPO, f.C_CODCTA, COALESCE(f.C_CODCAT, 0) AS C_CODCAT, d.C_DATA, "
           "d.C_CONCLUIDO, d.C_VALOR FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE " +
           onde +
           " UNION ALL SELECT d.C_CODFIN_COMP, d.C_CODFIN, f.C_TIPO, f.C_CODCTA, IF(k.C_LADO = 1, p.C_CODCAT, "
           "COALESCE(f.C_CODCAT, 0)), d.C_DATA, d.C_CONCLUIDO, IF(k.C_LADO = 1, p.C_VALOR, -p.C_VALOR) FROM "
           "tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN JOIN tbl_financeiro_partes p ON "
           "p.C_CODFIN_COMP = d.C_CODFIN_COMP JOIN (SELECT 1 AS C_LADO UNION ALL SELECT 2) k WHERE " +
           onde + ")";
}

std::string ParcelaDeCategoriaEm(const std::string& conjunto) {
    return "((tbl_financeiro.C_CODCAT IN " + conjunto +
           " AND NOT EXISTS (SELECT 1 FROM tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = "
           "tbl_financeiro_comp.C_CODFIN_COMP)) OR EXISTS (SELECT 1 FROM tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = "
           "tbl_financeiro_comp.C_CODFIN_COMP AND p.C_CODCAT IN " + conjunto + "))";
}

}  // namespace fintaro
