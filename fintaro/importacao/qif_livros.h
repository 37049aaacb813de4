#pragma once
// A QIF file (another program's books) into Fintaro's books: each account of the file to the
// account of the books of its name (made when none has it), categories by their path to the
// category tree ("Casa:Aluguel" under "Casa"), payees to contacts, and each account's
// transactions reviewed as a statement's lines are (the import keys, the matching with rows
// typed before) and saved together as one batch, undone as one.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fintaro/extrato/qif.h"
#include "fintaro/importacao/revisao.h"
#include "platform/base/currency.h"
#include "platform/base/datetime.h"

namespace ado {
class Connection;
}

namespace fintaro::importacao {

struct ContaQif {
    std::string nome;          // as the books keep it (empty: the file names none)
    std::string tipo;          // as the file writes it ("Bank", "CCard" ...)
    std::int32_t codigo = 0;   // the books' account; 0: made by the import
    int transacoes = 0;
};

// A transaction of the file as the import would take it, for the person to review first.
struct LinhaQif {
    std::string conta;           // the file's account (empty: the one chosen for a file that names none)
    vb::Date data;
    vb::Currency valor;          // negative: money out of the account
    std::string descricao;       // as the entry will be described
    std::string categoria;       // its category path ("Casa:Aluguel"); a split's: its first part's
    std::vector<std::string> partes;  // a split told in parts: each part's category path
    std::string transferencia;   // the other account of a transfer
    // What the import does with it: a new entry (Novo), a new transfer (Transferencia), nothing
    // for the other side of a transfer the file writes on both (Ignorar), the row the books hold
    // (Conciliar, Pagamento; `casado` is its description), nothing again (JaImportado).
    Acao acao = Acao::Novo;
    std::string casado;
    bool a_compensar = false;    // stored open
    int linha = 0;               // of the file
};

// What importing a file would make, for the person to confirm first.
struct PlanoQif {
    std::vector<ContaQif> contas;               // the file's, in its order
    std::vector<std::string> categorias_novas;  // paths ("Casa:Aluguel"), a parent before its children
    std::vector<std::string> contatos_novos;
    int transacoes = 0;
    std::vector<LinhaQif> linhas;  // every transaction, account by account in the file's order
    // Each thing that would be made, in the person's words, in the order above.
    std::vector<std::string> a_criar() const;
    // The same as what it is ("Conta", "Categoria", "Contato") and its name ("Poupança (Bank)").
    std::vector<std::pair<std::string, std::string>> a_criar_por_tipo() const;
};

struct OpcoesQif {
    // The account of the transactions the file names no account for; 0: such a file is refused.
    std::int32_t conta_sem_nome = 0;
    std::string arquivo, pasta;  // kept with the batch
};

// Reads only; each account's lines reviewed against the books as importar_qif reviews them.
// Refused (vb::Error) for transactions of no named account without conta_sem_nome.
PlanoQif planejar_qif(ado::Connection&, const extrato::qif::Resultado&, const OpcoesQif& = {});

// Makes what planejar_qif lists and saves the transactions of every account as one batch; its
// code (0 when the books held everything already). A transfer written on both accounts' sides
// ("[Poupança]" in the checking account and "[Corrente]" in the savings) is one transfer; one
// whose transfer the books already hold between the two accounts is matched with it.
std::int64_t importar_qif(ado::Connection&, const extrato::qif::Resultado&, const OpcoesQif& = {});

}  // namespace fintaro::importacao
