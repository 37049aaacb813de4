#pragma once
// Saving: a reviewed statement written as one batch of its account, in one transaction.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fintaro/importacao/revisao.h"

namespace ado {
class Connection;
}

namespace fintaro::importacao {

// Writes the batch in one transaction; its code (0 when nothing was left to add: another PC
// imported every line meanwhile). A line another PC imported meanwhile is left out; a row
// to pay or pair that changed since the review refuses the whole save (vb::Error naming it).
// Run by GravarComReconexao, its transaction carries the save's mark with the batch's code.
std::int64_t salvar(ado::Connection&, const Revisao&);

// A file of several accounts (a whole book exported by another program) saved as one batch, so
// that one undo takes it all. In the save's transaction, `preparar` makes what the file needs
// (accounts, categories, contacts, each kept with registrar_criado for the undo) and reviews
// each account's lines; every review is then written as salvar writes one, under the one batch.
// Run again from the start when another computer took some lines meanwhile. The batch's code;
// 0 when there was nothing to add or make.
using PrepararLote = std::function<std::vector<Revisao>(ado::Connection&, std::int64_t lote)>;
std::int64_t salvar_varias(ado::Connection&, const PrepararLote& preparar, const std::string& arquivo,
                           const std::string& pasta);

// What a batch made besides its entries, removed by its undo when nothing else uses it by then.
// Stored as C_TIPO of tbl_importacao_criados.
enum class Criado { Conta = 1, Categoria = 2, Contato = 3 };
void registrar_criado(ado::Connection&, std::int64_t lote, Criado, std::int32_t codigo);

// A row of the books a module set right for a line the save otherwise leaves alone (Ignorar):
// its amount as it was. The line's key names the row and keeps that amount, so the undo puts it
// back, and is refused when the row was changed since (or while a later batch holds it).
struct Acerto {
    const LinhaRevisao* linha = nullptr;
    std::int32_t parcela = 0;  // the row (C_CODFIN_COMP)
    vb::Currency valor_antes;
};
// What a module above the import writes beside the entries a save made (each Novo line's new
// row, C_CODFIN_COMP), in the save's transaction, before the lines' keys and their digests for
// the undo are written; it returns the rows it set right: an ignored line's row with its amount
// as it was, and every row of `criadas` it changed (valor_antes unused), whose digest the save
// then reads from the row rather than from what it wrote. Set at start by that module.
inline std::function<std::vector<Acerto>(ado::Connection&, const Revisao&,
                                         const std::vector<std::pair<const LinhaRevisao*, std::int32_t>>& criadas)>
    GravarAlemDoExtrato;
// After a statement was imported into an account: what that module has to say of it (a card's
// invoice that does not sum as the statement, with the lines that differ); empty when nothing.
inline std::function<std::string(std::int32_t conta, const extrato::Extrato&)> ConferirAposImportar;

}  // namespace fintaro::importacao
