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

// The query of month `mes` (1-12) of `ano` for kind 0 (income) or 1 (expenses).
std::string ConsultaMesGrafico(int tipo, int ano, int mes);
// Runs the 24 queries on ConexaoDb for the year of the system date (or `ano` when given).
DadosGrafico MontarDadosGrafico(int ano = 0);

inline constexpr const char* SeriesGrafico = "RECEITAS*DESPESAS";
inline constexpr const char* MesesGrafico = "Jan*Fev*Mar*Abr*Mai*Jun*Jul*Ago*Set*Out*Nov*Dez";

}  // namespace fintaro
