#pragma once
// An entry's history of changes (tbl_financeiro_historico, written by the database's triggers
// whatever makes the change): read newest first for the entry forms, and one change put back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ado {
class Connection;
}

namespace fintaro {

// One change of one column of an entry (or of one of its rows), as the person reads it.
struct AlteracaoLancamento {
    std::int64_t codigo = 0;       // C_CODHIS
    std::int32_t parcela = 0;      // C_CODFIN_COMP; 0 for a column of the entry itself
    std::string campo;             // the column (C_VALOR ...)
    std::string rotulo;            // what it is called on the screens ("Valor" ...)
    std::string antes, depois;     // the values as the screens show them ("" for none)
    std::string usuario, computador;
    std::string quando;            // dd/mm/yyyy hh:mm
};

// The screens' name of a column the history keeps; empty for any other.
std::string RotuloDoCampo(std::string_view campo);

// The history's column name of an entry's tags: one change a tag, its name after (added) or
// before (taken off), none on the other side.
inline constexpr const char* CampoEtiquetas = "C_ETIQUETAS";

// Each tag in only one of `antes` and `depois` kept in entry `codfin`'s history as a change of
// `campo` (of its row `parcela`; 0 for the entry itself): taken off, or added.
void RegistrarEtiquetas(ado::Connection& conexao, std::int32_t codfin, std::int32_t parcela, const std::string& campo,
                        const std::vector<std::string>& antes, const std::vector<std::string>& depois);

// Sets the tags of entry `codfin` to `nomes` (etiquetas::GravarDoLancamento) inside the caller's
// transaction; with `historico` (not for an entry being made) each tag added or taken off is
// kept in its history beside its columns' changes, with the person and computer the link names.
void GravarEtiquetasDoLancamento(ado::Connection& conexao, std::int32_t codfin, const std::vector<std::string>& nomes,
                                 bool historico = true);

// The changes of entry `lancamento` and of its rows, newest first (at most `limite`).
std::vector<AlteracaoLancamento> HistoricoDoLancamento(ado::Connection& conexao, std::int32_t lancamento,
                                                       int limite = 500);

enum class Desfazer : std::int32_t {
    Feito = 0,
    MudouDepois = 1,  // the column holds another value than the change left: a later change stands
    SemLinha = 2,     // the entry or its row is gone (deleted)
    SemAlteracao = 3, // no such change in the history
    PartesNaoSomam = 4, // a part's amount, or a part added or taken out: alone it would leave the
                        // parts not adding up to the row
    SemCategoria = 5,   // a part's category before the change is gone
};

// Writes change `codigo`'s old value back into its column, only where the column still holds
// what the change left (a later change, here or on another computer, is never overwritten).
// The put-back is a change like any other, and its triggers keep it in the history. Raises on
// a failed statement.
Desfazer DesfazerAlteracao(ado::Connection& conexao, std::int64_t codigo);

// What the person is told when the undo did not happen.
std::string MotivoDesfazer(Desfazer resultado);

}  // namespace fintaro
