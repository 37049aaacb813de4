#pragma once
// The budget ("Orçamento"): an amount planned for each category in each month, for what it is
// to receive (income) or to spend (expenses), kept in tbl_orcamento (one row per kind,
// category and month), beside what the books hold for that category in that month.
//
// Every figure a person sees of the budget (planned, spent, left, share used, carried over; the
// warnings; the month's forecast) is Calcular over what LerDados reads: the window, its report,
// its chart, the main window and the tests all go through these two.
//
// What counts as spent (or received) in a month: the open and the paid rows of the expense
// (C_TIPO 1) or income (C_TIPO 0) entries dated in that month, by the entry's category; an
// instalment counts in its own month. The entries of an account marked out of the budget
// (tbl_contas.C_FORA_ORCAMENTO: a savings account's interest and fees) never count. A transfer (C_TIPO 2) never counts, so neither does the
// payment of a card's invoice, which is a transfer into the card; a purchase on a card is an
// expense entry dated the day it was bought, so it counts once, in the month of the purchase.
//
// Carry-over ("acumular"): where a month carries, what is left of it (or what was overspent,
// as a negative amount) is added to the next month's available amount, across a year's end
// too; the chain of a category runs as long as its months carry. A month carries when its row
// says so or, having no row, when the last row before it does: the mark is the category's until
// a month says otherwise, so a year not typed yet goes on as the one before.

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/currency.h"
#include "platform/base/datetime.h"

namespace fintaro::orcamento {

// As tbl_financeiro.C_TIPO.
enum class Tipo : std::int32_t { Receita = 0, Despesa = 1 };

struct Mes {
    int ano = 2000;
    int mes = 1;  // 1 to 12
    // Months counted from the year 0, so that two of them subtract.
    constexpr int indice() const { return ano * 12 + (mes - 1); }
    static constexpr Mes de_indice(int i) { return Mes{i / 12, i % 12 + 1}; }
    constexpr Mes anterior() const { return de_indice(indice() - 1); }
    constexpr Mes seguinte() const { return de_indice(indice() + 1); }
    friend constexpr auto operator<=>(const Mes& a, const Mes& b) { return a.indice() <=> b.indice(); }
    friend constexpr bool operator==(const Mes& a, const Mes& b) { return a.indice() == b.indice(); }
};
Mes MesDoDia(vb::Date dia);
// "janeiro" ... "dezembro"; "jan" ... "dez".
std::string NomeDoMes(int mes);
std::string NomeCurtoDoMes(int mes);
// "março/2027".
std::string TextoDoMes(Mes m);

// The line of the budget: a kind and a category (0 for the entries without a category, or of
// one that was deleted: they are counted, but no budget is typed for them).
struct Chave {
    Tipo tipo = Tipo::Despesa;
    std::int32_t categoria = 0;
    friend auto operator<=>(const Chave&, const Chave&) = default;
};

// One cell of the budget as stored.
struct Previsto {
    vb::Currency valor;
    bool acumular = false;  // what is left of this month carries into the next one
    friend bool operator==(const Previsto&, const Previsto&) = default;
};

struct Categoria {
    std::int32_t codigo = 0;
    std::string nome;
    std::int32_t pai = 0;    // the category it sits under (0: the first level)
    std::int32_t nivel = 0;  // its depth in the tree (0: the first level)
};
inline constexpr const char* NomeSemCategoria = "(sem categoria)";

// What the figures are made of.
struct Dados {
    std::vector<Categoria> categorias;                 // every category, by its path in the tree's order
    std::map<Chave, std::map<int, Previsto>> previstos;  // by Mes::indice; categories that exist
    // What the books hold, by Mes::indice, for the months from `desde` to `ate` (indices): each
    // category's own entries and parts, not those of the categories under it (NaArvore).
    std::map<Chave, std::map<int, vb::Currency>> realizados;
    int desde = 0, ate = -1;
};

// The condition, on an entry `f` of tbl_financeiro, that its account is in the budget.
inline constexpr const char* ContaNoOrcamento =
    "NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)";

// Reads the budget, the categories and what the books hold from month `de` to `ate`, and, for
// the categories whose months carry into `de`, from where that chain starts. One statement for
// the budget, one for the categories, one for the sums: the sums the triggers keep
// (tbl_orcamento_realizado, ConsultaRealizadoMantido), or, while those cannot be trusted
// (SomasMantidas), every row of the months added (ConsultaRealizado).
Dados LerDados(Mes de, Mes ate);
// The sums of the books by kind, category and month, of every row dated from the first "?" up
// to (not including) the second: columns C_TIPO, C_CODCAT (0 for none), C_MES (Mes::indice),
// C_VALOR; the sums that are 0 left out.
std::string ConsultaRealizado();
// The same sums as the triggers keep them, for the months (Mes::indice) from the first "?" to
// the second.
std::string ConsultaRealizadoMantido();

// `d` with each category's sums grown by those of every category under it, at any depth: what
// a budget on a parent covers. The line without a category stays its own.
Dados NaArvore(const Dados& d);

enum class Nivel {
    SemOrcamento,  // nothing planned or carried for the month
    Livre,         // under 80 % of what is available
    Atencao,       // 80 % or more of it used (an expense), up to all of it
    Estourado,     // more spent than is available (an expense)
};

// Whether month `mes` (Mes::indice) of a category carries over, from its rows by month (Dados::
// previstos) as the budget's carry-over rule says.
bool Acumula(const std::map<int, Previsto>& meses, int mes);
bool Acumula(const Dados& d, const Chave& k, int mes);

// The figures of one category in one month.
struct Linha {
    Chave chave;
    std::string nome;
    bool acumular = false;   // this month's rest carries into the next (Acumula)
    vb::Currency previsto;   // typed for the month
    vb::Currency acumulado;  // carried in from the month before (negative: overspent there)
    vb::Currency disponivel; // previsto + acumulado
    vb::Currency realizado;  // the books' sum for the month, of the categories under it too
    vb::Currency proprio;    // the books' sum for the month of this category alone
    std::int32_t pai = 0;    // the category it sits under (0: the first level)
    std::int32_t profundidade = 0;  // its depth in the tree
    // A budget of a category above it covers the month: its figures are inside that one's, so
    // they are not added again to the month's totals or to its forecast.
    bool coberta = false;
    vb::Currency restante;   // disponivel - realizado
    // realizado / disponivel in percent, while something is available (0 for a month whose
    // refunds outweigh what it spent).
    std::optional<double> uso;
    Nivel nivel = Nivel::SemOrcamento;
    bool orcado() const { return nivel != Nivel::SemOrcamento; }
};

// Each entry counted once: planned, carried and available of the lines no budget above them
// covers; spent of each category alone; left is available less spent.
struct Totais {
    vb::Currency previsto, acumulado, disponivel, realizado, restante;
};

struct Figuras {
    Mes mes;
    std::vector<Linha> receitas, despesas;  // every category by name, then the one without
                                            // category when the books hold some of it
    Totais total_receitas, total_despesas;
    const std::vector<Linha>& linhas(Tipo t) const { return t == Tipo::Receita ? receitas : despesas; }
    const Totais& totais(Tipo t) const { return t == Tipo::Receita ? total_receitas : total_despesas; }
    // The line of a category of that kind; nothing when it has none.
    const Linha* linha(Tipo t, std::int32_t categoria) const;
};

// The figures of month `m` from `d`, which must hold the sums of `m` and of the months its
// chains carry from (LerDados(m, ...) does).
Figuras Calcular(const Dados& d, Mes m);

// LerDados and Calcular for one month, and for every month of a year.
Figuras FigurasDoMes(Mes m);
// FigurasDoMes when month `m` has a budget (TemOrcamento); nothing when it has none, and then,
// where no row of the budget is planned in `m` or carried into it, without reading the sums of
// the books (nor checking that their kept copy can be trusted).
std::optional<Figuras> FigurasDoMesOrcado(Mes m);
std::vector<Figuras> FigurasDoAno(int ano);

// Amounts in the budget's arithmetic: an overflow of Currency raises vb::Error 6.
vb::Currency Somar(vb::Currency a, vb::Currency b);
vb::Currency Subtrair(vb::Currency a, vb::Currency b);

}  // namespace fintaro::orcamento
