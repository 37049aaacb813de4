#pragma once
// Statement lines for the import's tests, built without a file, and a value read back.

#include <cstdint>
#include <string>

#include "fintaro/extrato/extrato.h"
#include "platform/base/currency.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro::importacao::testing {

inline vb::Date data(int a, int m, int d) { return vb::Date{static_cast<double>(vb::days_from_civil(a, m, d))}; }

// A statement line built directly (key as the readers make one without a FITID).
inline extrato::Lancamento linha(vb::Date d, std::int64_t centavos, const std::string& descricao) {
    extrato::Lancamento l;
    l.data = d;
    l.valor = vb::Currency::from_scaled(centavos * 100);
    l.descricao = descricao;
    l.definir_chave(std::to_string(static_cast<long long>(d.serial)) + "|" + std::to_string(centavos) + "|" + descricao + "#1");
    return l;
}

// The first field of the query's first row as text ("NULL", or "(nada)" without a row).
inline std::string valor(ado::Connection& c, const std::string& consulta) {
    auto rs = c.Execute(consulta);
    if (rs->EOF_()) return "(nada)";
    vb::Variant v = rs->Fields(0).Value();
    return v.is_null() ? "NULL" : v.to_string();
}

// Each account's kept balance (tbl_saldos_contas), "1=12.34,2=0,...", and the same of the full
// sums of its paid rows: equal when the balances are exact.
inline std::string saldos(ado::Connection& c) {
    return valor(c, "SELECT GROUP_CONCAT(CONCAT(c.C_CODCTA, '=', IFNULL(s.C_SALDO, 0)) ORDER BY c.C_CODCTA) FROM "
                    "tbl_contas c LEFT JOIN tbl_saldos_contas s ON s.C_CODCTA = c.C_CODCTA");
}
inline std::string completos(ado::Connection& c) {
    return valor(c, "SELECT GROUP_CONCAT(CONCAT(c.C_CODCTA, '=', IFNULL(p.C_SALDO, 0)) ORDER BY c.C_CODCTA) FROM "
                    "tbl_contas c LEFT JOIN SALDOCONTAS_PAGOS p ON p.C_CODCTA = c.C_CODCTA");
}

// The budget's kept sums (tbl_orcamento_realizado), "tipo/categoria/ano/mes=valor;...", and the
// same recounted from every income and expense row of the accounts in the budget: equal when the
// kept sums are exact.
inline std::string orcamento(ado::Connection& c) {
    return valor(c, "SELECT IFNULL(GROUP_CONCAT(CONCAT_WS('/', C_TIPO, C_CODCAT, C_ANO, C_MES), '=', C_VALOR ORDER BY "
                    "C_TIPO, C_CODCAT, C_ANO, C_MES SEPARATOR ';'), '') FROM tbl_orcamento_realizado WHERE C_VALOR <> 0");
}
inline std::string orcamento_completo(ado::Connection& c) {
    return valor(c, "SELECT IFNULL(GROUP_CONCAT(CONCAT_WS('/', t, cat, a, m), '=', v ORDER BY t, cat, a, m SEPARATOR ';'), "
                    "'') FROM (SELECT f.C_TIPO AS t, IFNULL(f.C_CODCAT, 0) AS cat, YEAR(d.C_DATA) AS a, MONTH(d.C_DATA) "
                    "AS m, SUM(d.C_VALOR) AS v FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = "
                    "f.C_CODFIN WHERE f.C_TIPO IN (0, 1) AND d.C_DATA IS NOT NULL AND NOT EXISTS (SELECT 1 FROM tbl_contas c "
                    "WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1) GROUP BY 1, 2, 3, 4 HAVING v <> 0) x");
}

}  // namespace fintaro::importacao::testing
