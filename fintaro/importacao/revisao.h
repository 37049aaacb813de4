#pragma once
// The review of a statement against the books: every line with what saving would do with it
// (a new entry, the payment of an open row, one side of a transfer, already imported, ignored),
// as the keys already imported, the matching with the account's rows, the pairing with the
// other accounts' lines and the rules propose it (the new entries' categories and contacts are
// proposed apart: aprendizado.h). Reads only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fintaro/entries/partes.h"
#include "fintaro/extrato/extrato.h"
#include "platform/base/currency.h"
#include "platform/base/datetime.h"

namespace ado {
class Connection;
}

namespace fintaro::importacao {

// Stored as C_ACAO of the line's key (but JaImportado, which stores nothing).
enum class Acao { Novo = 0, Pagamento = 1, Transferencia = 2, JaImportado = 3, Ignorar = 4, Conciliar = 5 };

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
                                 // Conciliar: the row of the account it is (kept as it is);
                                 // Transferencia: the other account's row it pairs with (0 = a new transfer)
    std::int32_t conta_par = 0;  // Transferencia: the other account
    std::int32_t regra = 0;      // the rule that proposed contato/categoria (0 = none)
    // What the grid shows of the row the line was matched with (Pagamento, Conciliar,
    // Transferencia, JaImportado): its description, date and amount as stored.
    std::string casado;
    vb::Date data_casada;
    vb::Currency valor_casado;
    // Dated after today: the money has not moved yet. A new entry is stored open ("a
    // compensar"); an open row of the account it matches is matched, not paid.
    bool a_compensar = false;
    // Conciliar: the row takes the statement's date (else it keeps its own).
    bool data_do_extrato = false;
    // Novo, Transferencia: the new entry's note (a file that carries memos).
    std::string observacoes;
    // Novo: the new entry's parts (a file's split); none: the entry is not split.
    std::vector<Parte> partes;
};

struct Revisao {
    std::int32_t conta = 0;
    extrato::Extrato extrato;
    std::string arquivo;  // the file's name and its folder, kept with the batch
    std::string pasta;
    std::vector<LinhaRevisao> linhas;
    // The layout of a file that names no account whose answer the batch keeps: the batch's
    // account is proposed for the layout's next files (empty: the batch keeps no answer).
    std::string layout;
    // A name the transfers' lines give that would pair `linhas_do_titular` lines as the person's
    // own transfers, were it the person's (no user or card names the holder): asked once.
    std::string titular_provavel;
    int linhas_do_titular = 0;
};

// Every line of the statement with what saving would do with it, as proposed by the keys
// already imported, the rows of the account it may be (matching), the other accounts'
// imported lines (pairing) and the rules of transfers. Lines dated after today (vb::Today) are
// a_compensar.
Revisao revisar(ado::Connection&, std::int32_t conta, const extrato::Extrato&);

// What a module above the import says of the lines of an account of its kind (a card's
// statement: an instalment or a purchase already in the books, a payment of an invoice), once
// the review above has made its proposals: revisar ends with it. Set at start by that module.
inline std::function<void(ado::Connection&, Revisao&)> RevisarAlemDoExtrato;

}  // namespace fintaro::importacao
