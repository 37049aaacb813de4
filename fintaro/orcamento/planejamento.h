#pragma once
// The budget of a year as the person types it: the planned amount of each category in each
// month and whether its months carry over, the three ways of filling a month or a year at once,
// and the save of what was typed.
//
// Two computers may type the budget at once: each cell is written only where it is still as this
// program read it (a cell another computer changed meanwhile is left as that one saved it and
// told), and the key of tbl_orcamento makes a cell once whoever writes it first.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "fintaro/orcamento/orcamento.h"

namespace fintaro::orcamento {

struct LinhaDoPlano {
    Categoria categoria;
    std::array<vb::Currency, 12> meses{};  // January first; 0: nothing planned
    bool acumular = false;                  // its months carry over (expenses)
};

struct Plano {
    Tipo tipo = Tipo::Despesa;
    int ano = 2000;
    std::vector<LinhaDoPlano> linhas;  // every category, by name
    LinhaDoPlano* linha(std::int32_t categoria);
};

// The plan of kind `t` in year `ano` as `d` holds it. A category carries over when a month of
// that year says so.
Plano PlanoDoAno(const Dados& d, Tipo t, int ano);

// The three ways of filling at once, on every category of the plan or only on those in
// `categorias` (by code); each returns how many cells it changed.
using Categorias = std::set<std::int32_t>;
// Month `mes` of each category takes the amount of the month before it (January: December of
// the year before, as `d` holds it, the months of the plan's own year as typed).
int CopiarDoMesAnterior(Plano& p, int mes, const Dados& d, const Categorias* categorias = nullptr);
// Every month of the year takes the amount of month `mes`, for each category that has one there.
int MesmoValorNoAno(Plano& p, int mes, const Categorias* categorias = nullptr);
// Month `mes` of each category takes the average of what the books hold of it in the `meses`
// months before (`d` must hold them), to the cent (half to even); a category that had nothing
// (or a negative sum) is left as it is. The window offers three months (what the household
// spends now) and twelve (a whole year's seasons: the school's supplies, the yearly taxes).
int MediaDosUltimosMeses(Plano& p, int mes, int meses, const Dados& d, const Categorias* categorias = nullptr);
inline int MediaDosUltimosTresMeses(Plano& p, int mes, const Dados& d, const Categorias* categorias = nullptr) {
    return MediaDosUltimosMeses(p, mes, 3, d, categorias);
}

// A cell to write: as it was read (nothing: no row) and as it is to be.
struct Celula {
    Chave chave;
    Mes mes;
    std::optional<Previsto> lido;
    Previsto novo;
    friend bool operator==(const Celula&, const Celula&) = default;
};
// The cells of `p` that differ from what `d` read.
std::vector<Celula> Alteracoes(const Plano& p, const Dados& d);

// Writes the cells in one transaction, each only where the stored cell is still as it was
// read or already as it is to be; returns the cells that were not written because another
// computer changed them (or deleted their category) meanwhile. A lost link is asked about and
// the save repeated or found done, as every save of the program (`objeto`: the screen).
std::vector<Celula> Gravar(const std::vector<Celula>& celulas, std::string_view objeto = "FOrcamento");

// What the window says of the cells not written.
inline constexpr const char* MsgOrcamentoAlterado =
    "<b>Atenção</b>: Alguns valores do orçamento foram modificados por outro usuário depois que você abriu o "
    "orçamento. Esses valores não foram salvos; os demais foram.<br><br>O orçamento será exibido como está agora.";

}  // namespace fintaro::orcamento
