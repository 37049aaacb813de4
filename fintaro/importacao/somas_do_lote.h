#pragma once
// The kept sums of a batch of thousands of rows written at once: the balances of
// tbl_saldos_contas, the budget's tbl_orcamento_realizado and the change counter. While a
// SomasDoLote lives, the triggers of the rows inserted (a save) or of the entries deleted (an
// undo) leave those sums alone on this connection and say so (see the structure script); the
// batch adds its own rows' sums account by account and category-month by category-month, in
// one statement each at the end, and moves the counter once, instead of a trigger's statement
// for each of thousands of rows. Only what a trigger said it left is added: under triggers
// another version made (one that counts each row, or one that left them on an earlier
// setting's name and says nothing) every row still counts once. The same holds for the cards'
// marks and the parts' moves in the budget (@fintaro_lote_linhas), which a version before them
// does not set: its batch meets triggers that mark and move for each row.

#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "fintaro/importacao/apoio.h"

namespace fintaro::importacao::detalhe {

class SomasDoLote {
public:
    explicit SomasDoLote(Sql& sql);
    ~SomasDoLote();
    SomasDoLote(const SomasDoLote&) = delete;
    SomasDoLote& operator=(const SomasDoLote&) = delete;
    // The triggers count again on this connection (and delete the parts and tags of what is
    // deleted again, after apagando()).
    void desligar();
    // From here the delete triggers of the rows and entries leave their parts and tags to the
    // batch (@fintaro_lote_apagar): the undo deletes them itself, one statement each, instead of
    // two statements for each of thousands of rows that almost never have any.
    void apagando();
    // Which of the triggers left their rows to the batch: each of this version's says so on
    // the link that wrote the rows. Asked once rows were written: the triggers cannot be
    // replaced before the commit (that waits for this transaction), so every row of the batch
    // met the same ones.
    void perguntar_gatilhos();
    // What a row adds to (or, negative, takes from) an account's balance and a category's
    // month, counted where the triggers left it.
    void saldo(std::int32_t conta, std::int64_t centavos);
    // A row of an account out of the budget adds nothing to the budget, as the triggers say.
    void realizado(std::int32_t conta, int tipo, std::int32_t categoria, int ano, int mes, std::int64_t centavos);
    // A row the batch wrote or deleted, of an entry of `conta` (and `destino`, a transfer's):
    // named to the card of either account, where the triggers left the cards' marks.
    void linha(std::int32_t conta, std::int32_t destino, std::int32_t parcela);
    // Whether the triggers left the cards' marks to the batch.
    bool cartoes() const { return cartoes_; }
    // The parts of the rows of the entries `primeiro` to `ultimo`, whose rows the batch just
    // made as `primeira` to `ultima`, moved in the budget's sums where the triggers left them
    // to the batch: at somar(), for every range at once.
    void partes_das_entradas(std::int32_t primeiro, std::int32_t ultimo, std::int32_t primeira, std::int32_t ultima);
    // Rows were written: the other computers are to learn of it.
    void mudou() { mudou_ = true; }
    // The sums added to the figures in key order (two batches take their rows in the same
    // order), and the change counter moved once.
    void somar();

private:
    Sql& sql_;
    bool ligado_ = false, perguntado_ = false, saldos_ = false, orcamento_ = false, partes_ = false, cartoes_ = false,
         mudou_ = false;
    std::map<std::int32_t, std::int64_t> soma_;
    std::set<std::int32_t> fora_do_orcamento_;
    // (type, category (0: none), year, month): the budget table's key, in its order.
    std::map<std::tuple<int, std::int32_t, int, int>, std::int64_t> realizado_;
    void mover_partes();
    // The ranges of entries the batch made and of their rows, for the rows' parts.
    struct Entradas {
        std::int32_t primeiro, ultimo, primeira, ultima;
    };
    std::vector<Entradas> entradas_;
    // Each card's account with the rows the batch named to it, in key order.
    std::map<std::int32_t, std::set<std::int32_t>> do_cartao_;
};

}  // namespace fintaro::importacao::detalhe
