#pragma once
// Tags ("etiquetas"): names a person gives entries ("viagem-2027", "reforma") and the parts of
// split rows, to find and total them across accounts and categories. A typed list is read here
// (names trimmed, commas, semicolons and line breaks between them, no empty name, one of each
// name whatever its case); the database keeps one tag per name (its unique key, compared
// without case), so two PCs naming the same new tag at once share it.
//
// A line of income or expense counts for a tag when its entry carries the tag (the whole row,
// every part of it), or, when the entry does not, when its part carries it (that part only).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/currency.h"

namespace ado {
class Connection;
}

namespace fintaro::etiquetas {

// The longest name kept, in characters (the column's width).
inline constexpr std::size_t MaximoNome = 60;

struct Lista {
    std::vector<std::string> nomes;  // in the order typed, the first spelling of each kept
    std::string erro;                // empty, or why the text cannot be kept, in Portuguese
};
// The tags a typed text names.
Lista Ler(std::string_view texto);
// The names as the field shows them: "viagem-2027, reforma".
std::string Juntar(const std::vector<std::string>& nomes);

// What completion offers for the text being typed (`texto` is the whole field: the name after
// its last separator is the one completed): the stored tags that begin with it, letter case
// aside, not yet in the field, in alphabetical order, at most `maximo`.
std::vector<std::string> Sugestoes(ado::Connection& db, std::string_view texto, std::size_t maximo = 8);
// The field with its last name replaced by `escolhida`, and the separator after it.
std::string Completar(std::string_view texto, std::string_view escolhida);

struct Etiqueta {
    std::int32_t codigo = 0;
    std::string nome;
};
// Every tag, by name.
std::vector<Etiqueta> Todas(ado::Connection& db);
// The tag of that name (letter case aside), made when there is none; 0 for a name Ler would
// not keep.
std::int32_t Obter(ado::Connection& db, std::string_view nome);
// The tag of that name, 0 when there is none.
std::int32_t Procurar(ado::Connection& db, std::string_view nome);

// An entry's tags (C_CODFIN), by name; with `travar` its links are locked (and none can be
// added) until the caller's transaction ends.
std::vector<std::string> DoLancamento(ado::Connection& db, std::int32_t codfin, bool travar = false);
// Sets an entry's tags to `nomes` (inside the caller's transaction, if any): tags missing are
// made, links no longer named removed.
void GravarDoLancamento(ado::Connection& db, std::int32_t codfin, const std::vector<std::string>& nomes);
// The same for a part of a split row (C_CODPAR).
std::vector<std::string> DaParte(ado::Connection& db, std::int32_t codpar, bool travar = false);
void GravarDaParte(ado::Connection& db, std::int32_t codpar, const std::vector<std::string>& nomes);
// The same for a recurring series (C_CODREC): the tags each bill it makes is given.
std::vector<std::string> DaRecorrencia(ado::Connection& db, std::int32_t codrec);
void GravarDaRecorrencia(ado::Connection& db, std::int32_t codrec, const std::vector<std::string>& nomes);

// The condition that a line of a listing counts for tag `codigo`: the row `tbl_financeiro_comp`
// of the entry `tbl_financeiro`, joined to its part as `tbl_parte` (a line per part) when
// `por_parte`; without it (a line per row) a row counts when its entry or any of its parts
// carries the tag.
std::string CondicaoDaLinha(std::int32_t codigo, bool por_parte);

// What the row `tbl_financeiro_comp` of the entry `tbl_financeiro` counts for tag `codigo`, as
// an SQL expression: the row's amount when its entry carries the tag, else the sum of its parts
// that carry it (0 for none).
std::string ValorDaLinha(std::int32_t codigo);

struct Soma {
    vb::Currency receitas, despesas;
    bool operator==(const Soma&) const = default;
};
// What the income and expense rows dated from `inicio` to `fim` ("yyyy-mm-dd", both) count for
// tag `codigo`; `situacao` 0 all, 1 paid only, 2 open only.
Soma Somar(ado::Connection& db, std::int32_t codigo, const std::string& inicio, const std::string& fim,
           int situacao = 0);

}  // namespace fintaro::etiquetas
