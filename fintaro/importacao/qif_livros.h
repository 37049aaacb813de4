#pragma once
// A QIF file (another program's books) into Fintaro's books: each account of the file to the
// account of the books of its name (made when none has it), categories by their path to the
// category tree ("Casa:Aluguel" under "Casa"), payees to contacts, and each account's
// transactions reviewed as a statement's lines are (the import keys, the matching with rows
// typed before) and saved together as one batch, undone as one.

#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/extrato/qif.h"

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

// What importing a file would make, for the person to confirm first.
struct PlanoQif {
    std::vector<ContaQif> contas;               // the file's, in its order
    std::vector<std::string> categorias_novas;  // paths ("Casa:Aluguel"), a parent before its children
    std::vector<std::string> contatos_novos;
    int transacoes = 0;
    // Each thing that would be made, in the person's words, in the order above.
    std::vector<std::string> a_criar() const;
};

struct OpcoesQif {
    // The account of the transactions the file names no account for; 0: such a file is refused.
    std::int32_t conta_sem_nome = 0;
    std::string arquivo, pasta;  // kept with the batch
};

// Reads only. Refused (vb::Error) for transactions of no named account without conta_sem_nome.
PlanoQif planejar_qif(ado::Connection&, const extrato::qif::Resultado&, const OpcoesQif& = {});

// Makes what planejar_qif lists and saves the transactions of every account as one batch; its
// code (0 when the books held everything already). A transfer written on both accounts' sides
// ("[Poupança]" in the checking account and "[Corrente]" in the savings) is one transfer; one
// whose transfer the books already hold between the two accounts is matched with it.
std::int64_t importar_qif(ado::Connection&, const extrato::qif::Resultado&, const OpcoesQif& = {});

}  // namespace fintaro::importacao
