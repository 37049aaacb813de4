#pragma once
// An entry in the database: one tbl_financeiro header and its tbl_financeiro_comp rows. Each
// save (header and every row) and each delete runs in one transaction: on any failure it is
// rolled back and the error raised, so there is never a header without its rows nor rows
// without a header. Keys of rows added by a save reach the caller only after the commit.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fintaro/startup/linha_lida.h"
#include "platform/base/currency.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"

namespace ado {
class Recordset;
}

namespace fintaro {

enum : std::int32_t { TipoReceita = 0, TipoDespesa = 1, TipoTransferencia = 2 };

struct CabecalhoLancamento {
    std::int32_t codigo = 0;  // C_CODFIN; 0 for a new entry
    std::int32_t tipo = 0;
    std::int32_t conta = 0;
    std::optional<std::int32_t> conta_destino;  // transfers only
    std::optional<std::int32_t> contato;        // income and expenses only
    std::optional<std::int32_t> categoria;
    std::string observacoes;
    std::optional<std::int32_t> modo;  // written by the instalment forms only
};

struct ParcelaLancamento {
    std::int32_t codigo = 0;  // C_CODFIN_COMP; 0 for a row not stored yet
    std::string data;         // "dd/mm/yyyy"
    std::string documento;
    std::string historico;
    vb::Currency valor;  // exact: from the box to the bound parameter as decimal text
    bool concluido = false;
    // The boleto the row was typed from (its 44-digit bar code, empty for none) and which time
    // it is entered (0 the first): written only by the forms that have the boleto's box; a row
    // of another form keeps what it has.
    std::optional<std::string> codigo_barras;
    int boleto_vez = 0;
    // The Pix "copia e cola" the row was typed from (empty for none), its transaction id and
    // which time the code is entered: written, as the boleto, only by the forms with its box.
    std::optional<std::string> pix;
    std::string pix_txid;
    int pix_vez = 0;
};

// The rows typed from the boleto `codigo_barras` but `exceto` (a row's key): the date and
// amount of the one entered last and the highest time it was entered; none when it never was.
struct BoletoLancado {
    vb::Date data;
    vb::Currency valor;
    int vez = 0;
};
std::optional<BoletoLancado> BoletoJaLancado(const std::string& codigo_barras, std::int32_t exceto = 0);
// The same for the rows typed from the Pix code `pix` (as stored: C_PIX).
std::optional<BoletoLancado> PixJaLancado(const std::string& pix, std::int32_t exceto = 0);

// How the rows are written: the single and transfer forms change the first row of the entry
// (or add one); the instalment forms write every row by its own key.
enum class GravacaoParcelas { PrimeiraDoLancamento, PorChave };

enum class ResultadoGravacao {
    Gravado,
    CabecalhoExcluido,  // the header of a stored entry is gone (another user): nothing written
    Alterado,           // another user changed the entry since it was read: nothing written
};

// An entry as a screen read it: its header and each of its rows (by C_CODFIN_COMP), as the
// server sent them. Saves and deletes go on only while the entry is still so; empty for a
// new entry.
struct LancamentoLido {
    LinhaLida cabecalho;
    std::map<std::int32_t, LinhaLida> parcelas;
    // The entry's tags, by name: a change of them alone (they live in a table of their own) is
    // a change of the entry as much as one of its columns.
    std::vector<std::string> etiquetas;
    bool operator==(const LancamentoLido&) const = default;
};
// The entry of the header at `cab`'s current row and the rows of `parcelas` (all of them; the
// recordset is left at its first row), with its tags as they now stand.
LancamentoLido LerLido(ado::Recordset& cab, ado::Recordset& parcelas);

// What a save writes beside the entry in its transaction (GravarComOLancamento).
using GravacaoJunto = std::function<void(const CabecalhoLancamento& cab, const std::vector<ParcelaLancamento>& parcelas)>;

// A value the database refused: the column and the name the screen gives that field.
struct CampoRecusado : vb::Error {
    CampoRecusado(std::string coluna, std::string rotulo, const vb::Error& causa);
    std::string coluna, rotulo;
};

// Writes the header and the rows in one transaction, a stored entry only while it is as
// `lido` holds it. On success `cab.codigo` is the header's key, every row's `codigo` its key
// and `lido` the entry as now stored. A refused value raises CampoRecusado, any other failure
// its error; both after the roll back, with `cab`, `parcelas` and `lido` untouched.
ResultadoGravacao GravarLancamento(CabecalhoLancamento& cab, std::vector<ParcelaLancamento>& parcelas,
                                   GravacaoParcelas modo, LancamentoLido& lido, const GravacaoJunto& junto = {});

// GravarLancamento as the entry screens run it: a link lost on the way is asked about and,
// when the person tries again, the save is repeated on a new link in a transaction of its own
// or, when its commit had gone through, taken as it was stored (keys and `lido` as after a
// save); never written twice (fintaro/startup/gravacao.h). `objeto`: the screen, for the
// report of an ending.
ResultadoGravacao GravarLancamentoRepetindo(std::string_view objeto, CabecalhoLancamento& cab,
                                            std::vector<ParcelaLancamento>& parcelas, GravacaoParcelas modo,
                                            LancamentoLido& lido);

enum class ResultadoExclusao {
    Excluido,
    JaExcluido,  // the header was gone already: the rows are not touched
    Alterado,    // another user changed the entry since it was read: nothing deleted
};
// Deletes the header and its rows in one transaction, only while the entry is as `lido` holds
// it. A link lost on the way is asked about as a save's is, and the delete repeated or, when
// its commit had gone through, taken as done (fintaro/startup/gravacao.h). `objeto`: the
// screen, for the report of an ending.
ResultadoExclusao ExcluirLancamento(std::int32_t codigo, const LancamentoLido& lido,
                                    std::string_view objeto = "FLancamento");

// The next higher key of the type, else the next lower one; 0 when there is none.
std::int32_t VizinhoDoTipo(std::int32_t tipo, std::int32_t codigo);

// The header of `codigo`; nullopt when there is no such row.
std::optional<CabecalhoLancamento> LerCabecalho(std::int32_t codigo);
// The rows of `codigo` in the order the database gives them.
std::vector<ParcelaLancamento> LerParcelas(std::int32_t codigo);

// Instalment grid: a stored row removed, and its paid state written, each only while the row
// is as `lido` holds it (which then follows the change). False when another user changed it
// (or, for the paid state, removed it): nothing is done. A row removed already counts as
// removed. A lost link as for ExcluirLancamento.
bool ExcluirParcela(std::int32_t codigo_comp, LancamentoLido& lido, std::string_view objeto = "FLanParcelado");
bool MarcarParcela(std::int32_t codigo_comp, bool concluido, LancamentoLido& lido,
                   std::string_view objeto = "FLanParcelado");
// One row marked paid as it is, inside the caller's transaction.
void MarcarParcela(std::int32_t codigo_comp, bool concluido);

// The main window's "Baixar lançamentos": each of `marcadas` (an instalment's key and its row
// as the listing `consulta` read it) marked paid while that listing still gives the row as
// read, all in one transaction; a lost link as for ExcluirLancamento. Returns how many were
// left as they are because another user changed, paid or deleted them since.
// `pagos`: the amount paid of a row whose amount was an estimate (a recurring bill of
// variable amount), written with its paid mark.
std::size_t BaixarParcelas(std::string_view objeto, const std::string& consulta,
                           const std::vector<std::pair<std::int32_t, LinhaLida>>& marcadas,
                           const std::map<std::int32_t, vb::Currency>& pagos = {});

// Tests: runs between the header and the rows of a save (a raise there must roll back).
inline std::function<void()> AntesDasParcelas;

// What the next save of an entry (GravarLancamentoRepetindo) writes beside it, in its own
// transaction, once the rows have their keys: a card's instalment plan. Set by the screen or
// the card's module just before it saves; the save takes it (a repeat after a lost link writes
// it again with the entry), so it never reaches another save.
inline GravacaoJunto GravarComOLancamento;

}  // namespace fintaro
