#pragma once
// The best SQL found for the budget's figures of a month, for the benchmarks that compare the
// program's reading of them with it (the budget's window, the main window's line).

#include <string>

#include "fintaro/orcamento/orcamento.h"

namespace bench_orcamento {

namespace orc = fintaro::orcamento;

inline std::string data(orc::Mes m) {
    return "'" + std::to_string(m.ano) + "-" + (m.mes < 10 ? "0" : "") + std::to_string(m.mes) + "-01'";
}

// The sums of the books by kind (t), category (c) and month (m, Mes::indice) from `de` to
// `ate`: those the triggers keep, or those of every row of the months, each row read from the
// index of open and paid rows by date (the books hold no other state of a row).
inline std::string somas(orc::Mes de, orc::Mes ate, bool mantidas) {
    if (mantidas)
        return "SELECT C_TIPO AS t, C_CODCAT AS c, C_ANO * 12 + C_MES - 1 AS m, C_VALOR AS v FROM tbl_orcamento_realizado "
               "WHERE C_ANO BETWEEN " + std::to_string(de.ano) + " AND " + std::to_string(ate.ano) + " AND C_ANO * 12 + "
               "C_MES - 1 BETWEEN " + std::to_string(de.indice()) + " AND " + std::to_string(ate.indice()) +
               " AND C_VALOR <> 0";
    return "SELECT f.C_TIPO AS t, COALESCE(f.C_CODCAT, 0) AS c, YEAR(d.C_DATA) * 12 + MONTH(d.C_DATA) - 1 AS m, "
           "SUM(d.C_VALOR) AS v FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE "
           "d.C_CONCLUIDO IN (0, 1) AND d.C_DATA >= " + data(de) + " AND d.C_DATA < " + data(ate.seguinte()) +
           " AND f.C_TIPO IN (0, 1) GROUP BY 1, 2, 3";
}

// The sums of the months from `desde` to `mes` by category and month, the budget beside them, a
// row for every category in `mes`, the chains of carried months told apart by window functions
// and what is left summed along each: the month's line of every category.
// With `arvore`, each category's sums grown by those of every category under it (the budget
// over the categories' tree): the tree's pairs of a category and each one above it, by a
// recursive statement, joined to the sums.
inline std::string melhor_sql(orc::Mes desde, orc::Mes mes, bool mantidas, bool arvore = false) {
    const std::string de = std::to_string(desde.indice()), ate = std::to_string(mes.indice());
    const std::string inicio =
        arvore ? "WITH RECURSIVE sob (c, a) AS (SELECT C_CODCAT, C_CODCAT FROM tbl_categorias UNION ALL SELECT sob.c, "
                 "g.C_CODCAT_PAI FROM sob JOIN tbl_categorias g ON g.C_CODCAT = sob.a WHERE g.C_CODCAT_PAI IS NOT NULL), "
                 "r0 AS (" + somas(desde, mes, mantidas) + "), r AS (SELECT r0.t, COALESCE(sob.a, r0.c) AS c, r0.m, "
                 "SUM(r0.v) AS v FROM r0 LEFT JOIN sob ON sob.c = r0.c GROUP BY 1, 2, 3), "
               : "WITH r AS (" + somas(desde, mes, mantidas) + "), ";
    return inicio +
           "u AS (SELECT t, c, m, SUM(p) AS p, SUM(v) AS v, MAX(a) AS a FROM (SELECT C_TIPO AS t, C_CODCAT AS c, C_ANO * 12 "
           "+ C_MES - 1 AS m, C_VALOR AS p, 0 AS v, C_ACUMULAR AS a FROM tbl_orcamento WHERE C_ANO * 12 + C_MES - 1 "
           "BETWEEN " + de + " AND " + ate + " UNION ALL SELECT t, c, m, 0, v, 0 FROM r UNION ALL SELECT k.t, g.C_CODCAT, "
           + ate + ", 0, 0, 0 FROM tbl_categorias g, (SELECT 0 AS t UNION ALL SELECT 1) k) x GROUP BY t, c, m), "
           "s AS (SELECT u.*, IF(LAG(m) OVER w = m - 1 AND LAG(a) OVER w = 1, 0, 1) AS novo FROM u WINDOW w AS "
           "(PARTITION BY t, c ORDER BY m)), "
           "g AS (SELECT s.*, SUM(novo) OVER (PARTITION BY t, c ORDER BY m) AS seg FROM s), "
           "k AS (SELECT g.*, SUM(p - v) OVER (PARTITION BY t, c, seg ORDER BY m) AS resto FROM g) "
           "SELECT k.t, k.c, n.C_DESCRICAO, k.p AS previsto, k.resto + k.v - k.p AS acumulado, k.resto + k.v AS "
           "disponivel, k.v AS realizado, k.resto AS restante FROM k LEFT JOIN tbl_categorias n ON n.C_CODCAT = k.c "
           "WHERE k.m = " + ate + " ORDER BY k.t, n.C_DESCRICAO";
}

}  // namespace bench_orcamento
