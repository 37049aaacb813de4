#include "fintaro/reports/grafico.h"

#include <cstdio>
#include <vector>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/datetime.h"
#include "platform/base/format.h"
#include "platform/chart/chart.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro {

std::string ConsultaMesGrafico(int tipo, int ano, int mes) {
    char y[8], m[4], d[4];
    std::snprintf(y, sizeof y, "%04d", ano);
    std::snprintf(m, sizeof m, "%02d", mes);
    std::snprintf(d, sizeof d, "%02d", static_cast<int>(Qj().QJ_QuantidadeDiasNoMes(static_cast<std::int16_t>(mes), static_cast<std::int16_t>(ano))));
    return std::string("SELECT IFNULL(SUM(tbl_financeiro_comp.C_VALOR),0) AS C_VALOR FROM tbl_financeiro INNER JOIN "
                       "tbl_financeiro_comp ON (tbl_financeiro.C_CODFIN = tbl_financeiro_comp.C_CODFIN) WHERE "
                       "tbl_financeiro_comp.C_CONCLUIDO = 1 AND tbl_financeiro.C_TIPO = ") +
           (tipo == 0 ? "0" : "1") + " AND DATE_FORMAT(tbl_financeiro_comp.C_DATA,'%Y%m%d') BETWEEN '" + y + m + "01' AND '" + y + m +
           d + "';";
}

DadosGrafico MontarDadosGrafico(int ano) {
    DadosGrafico g;
    for (int tipo = 0; tipo <= 1; ++tipo) {
        auto& serie = tipo == 0 ? g.receitas : g.despesas;
        double& total = tipo == 0 ? g.total_receitas : g.total_despesas;
        for (int mes = 1; mes <= 12; ++mes) {
            int y = ano ? ano : vb::Year(vb::Now());
            auto rs = ConexaoDb->Execute(ConsultaMesGrafico(tipo, y, mes));
            double v = rs->EOF_() || rs->Fields("C_VALOR").Value().is_null() ? 0.0 : rs->Fields("C_VALOR").Value().to_double();
            rs->Close();
            serie[static_cast<std::size_t>(mes - 1)] = v;
            total += v;
            if (v > g.maior) g.maior = v;
        }
    }
    g.valores_receitas = chart::join_values(std::vector<double>(g.receitas.begin(), g.receitas.end()));
    g.valores_despesas = chart::join_values(std::vector<double>(g.despesas.begin(), g.despesas.end()));
    g.medias = "Média de receitas: " + vb::Format(vb::Variant(g.total_receitas / 12), "#,##0.00") +
               " - Média de despesas: " + vb::Format(vb::Variant(g.total_despesas / 12), "#,##0.00");
    return g;
}

}  // namespace fintaro
