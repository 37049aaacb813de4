/*
 * Sums the paid income and expenses of one year by month and prepares the numbers and texts a
 * chart shows. ConsultaGrafico writes the grouped query; MontarDadosGrafico runs it on ConexaoDb,
 * which must be open, and places each row in its month's slot. Totals, largest sum, joined values
 * and averages are then derived from those slots, where a month without rows stays 0.
 */
#include "fintaro/reports/grafico.h"

#include <cstdio>
#include <vector>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/base/datetime.h"
#include "platform/base/format.h"
#include "platform/chart/chart.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro {

std::string ConsultaGrafico(int ano) {
    // Four digits with leading zeros keep the date literals well formed: 987 becomes "0987-01-01".
    char y[8];
    std::snprintf(y, sizeof y, "%04d", ano);
    // One pass over the year's paid rows, read by date from their index; a month's text
    // compared with DATE_FORMAT would read every row of the table for each of 24 sums.
    return std::string("SELECT tbl_financeiro.C_TIPO, MONTH(tbl_financeiro_comp.C_DATA) AS C_MES, "
                       "SUM(tbl_financeiro_comp.C_VALOR) AS C_VALOR FROM tbl_financeiro INNER JOIN tbl_financeiro_comp "
                       "ON (tbl_financeiro.C_CODFIN = tbl_financeiro_comp.C_CODFIN) WHERE "
                       "tbl_financeiro_comp.C_CONCLUIDO = 1 AND tbl_financeiro.C_TIPO IN (0, 1) AND "
                       "tbl_financeiro_comp.C_DATA BETWEEN '") +
           y + "-01-01' AND '" + y + "-12-31' GROUP BY tbl_financeiro.C_TIPO, MONTH(tbl_financeiro_comp.C_DATA);";
}

DadosGrafico MontarDadosGrafico(int ano) {
    DadosGrafico g;
    // 0 stands for the current year, so year 0 itself cannot be asked for.
    auto rs = ConexaoDb->Execute(ConsultaGrafico(ano ? ano : vb::Year(vb::Now())));
    for (; !rs->EOF_(); rs->MoveNext()) {
        const vb::Variant tipo = rs->Fields("C_TIPO").Value(), mes = rs->Fields("C_MES").Value(),
                          valor = rs->Fields("C_VALOR").Value();
        // SUM gives null when all the amounts of a group are null; such a month keeps its 0.
        if (tipo.is_null() || mes.is_null() || valor.is_null()) continue;
        const int m = mes.to_int32();
        // Guards the array index: MONTH gives 0 for a date with a zero month, and m - 1 would then
        // be -1.
        if (m < 1 || m > 12) continue;
        (tipo.to_int32() == 0 ? g.receitas : g.despesas)[static_cast<std::size_t>(m - 1)] = valor.to_double();
    }
    rs->Close();
    // Totals and the largest sum in the order the months are shown: income, then expenses.
    for (int tipo = 0; tipo <= 1; ++tipo) {
        const auto& serie = tipo == 0 ? g.receitas : g.despesas;
        double& total = tipo == 0 ? g.total_receitas : g.total_despesas;
        for (double v : serie) {
            total += v;
            // The largest starts at 0, so it stays 0 if no month is above that.
            if (v > g.maior) g.maior = v;
        }
    }
    g.valores_receitas = chart::join_values(std::vector<double>(g.receitas.begin(), g.receitas.end()));
    g.valores_despesas = chart::join_values(std::vector<double>(g.despesas.begin(), g.despesas.end()));
    // The divisor is 12 even for a year still running: 1200 received by March shows an average of
    // 100.
    g.medias = "Média de receitas: " + vb::Format(vb::Variant(g.total_receitas / 12), "#,##0.00") +
               " - Média de despesas: " + vb::Format(vb::Variant(g.total_despesas / 12), "#,##0.00");
    return g;
}

}  // namespace fintaro
