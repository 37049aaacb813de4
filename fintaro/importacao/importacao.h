#pragma once
// Importing a bank statement into an account: which account the file belongs to, what each
// of its lines is to the book (new entry, payment of an open row, one side of a transfer,
// already imported), the save of a whole batch in one transaction, its undo, the user's rules
// and column mappings, and the reconciliation with the statement's balance.
//
// Each imported line keeps its import key in tbl_importacao_chaves, unique per account in the
// database itself: two PCs saving the same file at once add each line once, and a file read
// again (or a longer one over it) adds only the lines not there yet.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/mapeamento.h"
#include "platform/base/currency.h"
#include "platform/base/datetime.h"

namespace ado {
class Connection;
}

namespace fintaro::importacao {

enum class Acao { Novo = 0, Pagamento = 1, Transferencia = 2, JaImportado = 3, Ignorar = 4 };

struct LinhaRevisao {
    extrato::Lancamento lancamento;
    Acao acao = Acao::Novo;
    std::int32_t contato = 0, categoria = 0;  // Novo: 0 = none
    std::string contato_novo;    // PIX "Pix enviado - NOME": proposed new contact, made on save if criar_contato
    bool criar_contato = false;  // the user's consent to make contato_novo
    bool lembrar = false;        // Novo: keep a rule texto_regra -> contato, categoria
    std::string texto_regra;     // the rule's text when lembrar (proposed: the description)
    bool regra_comeca_com = false;
    std::int32_t parcela = 0;    // Pagamento: the open row (C_CODFIN_COMP) it pays;
                                 // Transferencia: the other account's row it pairs with (0 = a new transfer)
    std::int32_t conta_par = 0;  // Transferencia: the other account
    std::int32_t regra = 0;      // the rule that proposed contato/categoria (0 = none)
    // What the grid shows of the row the line was matched with (Pagamento, Transferencia,
    // JaImportado): its description, date and amount as stored.
    std::string casado;
    vb::Date data_casada;
    vb::Currency valor_casado;
};

struct Revisao {
    std::int32_t conta = 0;
    extrato::Extrato extrato;
    std::string arquivo;  // the file's name, kept with the batch
    std::vector<LinhaRevisao> linhas;
};

// The account whose bank/agency/account or card number fit the statement's; 0 when none
// (or more than one) fits.
std::int32_t propor_conta(ado::Connection&, const extrato::Extrato&);

// Every line of the statement with what saving would do with it, as proposed by the keys
// already imported, the open rows of the account, the other accounts' imported lines and the
// rules.
Revisao revisar(ado::Connection&, std::int32_t conta, const extrato::Extrato&);

// What a module above the import says of the lines of an account of its kind (a card's
// statement: an instalment or a purchase already in the books, a payment of an invoice), once
// the review above has made its proposals; and what it writes beside the entries a save made
// (each Novo line's new row, C_CODFIN_COMP), in the save's transaction. Set at start by that
// module.
inline std::function<void(ado::Connection&, Revisao&)> RevisarAlemDoExtrato;
inline std::function<void(ado::Connection&, const Revisao&,
                          const std::vector<std::pair<const LinhaRevisao*, std::int32_t>>& criadas)>
    GravarAlemDoExtrato;
// After a statement was imported into an account: what that module has to say of it (a card's
// invoice that does not sum as the statement, with the lines that differ); empty when nothing.
inline std::function<std::string(std::int32_t conta, const extrato::Extrato&)> ConferirAposImportar;

// The open rows of the account (transfers into or out of it included) of the line's amount
// and direction within 60 days of its date, the nearest first: what the grid offers when the
// user makes a line a payment (LinhaRevisao::parcela = Aberta::parcela).
struct Aberta {
    std::int32_t parcela = 0;  // C_CODFIN_COMP
    vb::Date data;
    vb::Currency valor;  // as the line would be (negative = out)
    std::string historico;
};
std::vector<Aberta> abertas(ado::Connection&, std::int32_t conta, const extrato::Lancamento&, int quantas = 20);

// Writes the batch in one transaction; its code (0 when nothing was left to add: another PC
// imported every line meanwhile). A line another PC imported meanwhile is left out; a row
// to pay or pair that changed since the review refuses the whole save (vb::Error naming it).
// Run by GravarComReconexao<std::int64_t>, its transaction carries the mark of the batch's code.
std::int64_t salvar(ado::Connection&, const Revisao&);

// Removes what the batch added and un-pays what it paid, in one transaction; refused with a
// vb::Error naming the row when a row of the batch was changed since. Run by
// GravarComReconexao<Nada>, its transaction carries its mark.
void desfazer(ado::Connection&, std::int64_t lote);

struct Lote {
    std::int64_t codigo = 0;
    vb::Date data;  // when it was saved
    std::string arquivo;
    int linhas = 0;  // lines it imported (new, paid, paired or ignored)
};
// The account's batches, the latest first.
std::vector<Lote> lotes(ado::Connection&, std::int32_t conta);

// saldo_conta: the account's paid rows up to the day of the statement's balance (its balance
// now when the statement gives none, and then nothing else is set).
struct Conciliacao {
    vb::Currency saldo_conta, saldo_extrato, diferenca;  // diferenca = saldo_conta - saldo_extrato
    bool tem_saldo_extrato = false;
};
Conciliacao conciliar(ado::Connection&, std::int32_t conta, const extrato::Extrato&);

struct Regra {
    std::int32_t codigo = 0;
    std::string texto;
    bool comeca_com = false;  // else: the description contains texto
    std::int32_t contato = 0, categoria = 0;
};
std::vector<Regra> regras(ado::Connection&);
// codigo 0 adds; the rule's code. Each in a transaction of its own, which carries the mark
// (the rule's code, or none) when run by GravarComReconexao.
std::int32_t salvar_regra(ado::Connection&, const Regra&);
void excluir_regra(ado::Connection&, std::int32_t codigo);

}  // namespace fintaro::importacao
