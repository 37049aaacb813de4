#pragma once
// Which of the books' accounts a statement belongs to. The file decides where it names one of
// them (bank, agency and account, or a card's number); where it names none, or one the books do
// not have, the person is asked once and the answer is kept for that layout: the bank's export
// and the account the file names.

#include <cstdint>
#include <string>

#include "fintaro/extrato/extrato.h"

namespace ado {
class Connection;
}

namespace fintaro::importacao {

// The account whose bank/agency/account or card number fit the statement's; 0 when none
// (or more than one) fits.
std::int32_t propor_conta(ado::Connection&, const extrato::Extrato&);

// The key of a statement's layout: `formato` (the reader's, and for a CSV of no known bank its
// column mapping too), card or account, and the bank, agency and account the file names, if any.
std::string layout_de(const extrato::Extrato&, const std::string& formato);
// The account the person answered for the layout (0: none, or the account is gone or inactive).
std::int32_t conta_lembrada(ado::Connection&, const std::string& layout);
void lembrar_conta(ado::Connection&, const std::string& layout, std::int32_t conta);

// What the file says of its account.
struct ContaDoExtrato {
    std::int32_t conta = 0;     // the file's account in the books, or the one remembered for its layout (0: none)
    bool nomeada = false;       // `conta` is the one the file names
    std::int32_t lembrada = 0;  // the account answered for the layout before (0: none)
    // `lembrada` shares its bank with another account of its kind (a couple's two accounts of
    // one digital bank, whose files look alike): each file is asked for, not guessed.
    bool duvida = false;
    bool outra = false;         // the file names an account the books do not have
    std::string descricao;      // what the file names: "banco 341 (Itaú), agência 0500, conta 11223-3", "cartão …4321"
};
ContaDoExtrato conta_do_extrato(ado::Connection&, const extrato::Extrato&, const std::string& layout);

}  // namespace fintaro::importacao
