#pragma once
// The year's paid income and expenses month by month, as the income and expense chart (and
// the main window's chart) show them.

#include <array>
#include <string>

namespace fintaro {

struct DadosGrafico {
    std::array<double, 12> receitas{}, despesas{};
    double total_receitas = 0, total_despesas = 0;
    double maior = 0;  // the largest of the 24 sums, 0 at least
    std::string valores_receitas, valores_despesas;  // the 12 sums joined by "*"
    std::string medias;  // "Média de receitas: … - Média de despesas: …"
};

// The query of the 24 sums of `ano`: one row (C_TIPO, C_MES, C_VALOR) for each kind (0 income,
// 1 expenses) and month (1-12) that has paid rows.
std::string ConsultaGrafico(int ano);
// Runs that query on ConexaoDb for the year of the system date (or `ano` when given).
DadosGrafico MontarDadosGrafico(int ano = 0);

inline constexpr const char* SeriesGrafico = "RECEITAS*DESPESAS";
inline constexpr const char* MesesGrafico = "Jan*Fev*Mar*Abr*Mai*Jun*Jul*Ago*Set*Out*Nov*Dez";

}  // namespace fintaro
