#pragma once
// Which of the books' accounts a statement belongs to, by what the file names: bank, agency
// and account, or a card's number.

#include <cstdint>

#include "fintaro/extrato/extrato.h"

namespace ado {
class Connection;
}

namespace fintaro::importacao {

// The account whose bank/agency/account or card number fit the statement's; 0 when none
// (or more than one) fits.
std::int32_t propor_conta(ado::Connection&, const extrato::Extrato&);

}  // namespace fintaro::importacao
