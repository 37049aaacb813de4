#pragma once
// What the issuer offers on a card's debt and the person accepts: paying instalments still to
// come early (antecipação de parcelas), often with a discount, and splitting an invoice into
// instalments with interest (parcelamento da fatura). Both are kept in the purchase's plan
// (tbl_cartoes_compras) and placed by the card's one placing, so deleting or changing the
// purchase (or the split's row) undoes them as it does any purchase.

#include <cstdint>
#include <optional>
#include <vector>

#include "fintaro/cartoes/cartoes.h"

namespace fintaro::cartoes {

// The instalments of purchase `codfin_comp` of card `conta` still to come on `hoje` (in the
// invoices after the open one), by number: each one's amount in cents. Empty for a row that is
// no instalment purchase of the card.
std::vector<std::int64_t> ParcelasFuturas(std::int32_t conta, std::int32_t codfin_comp, Dia hoje);

// Brings the last `quantas` instalments still to come of purchase `codfin_comp` into the invoice
// open on `hoje`; the later invoices lose them. `desconto`, the issuer's discount for it (may be
// zero), is a credit of the purchase in that invoice (a refund row of it, made and dropped with
// it). Returns the discount's row (0 when none). Raises vb::Error (InvalidProcedureCall) with
// the reason in Portuguese on a row that is no instalment purchase of the card, a count beyond
// the instalments still to come, or a discount not below what they add to.
std::int32_t AnteciparParcelas(std::int32_t conta, std::int32_t codfin_comp, int quantas, vb::Currency desconto,
                               Dia hoje);

// The issuer's split of invoice `mes` (closed, with something left to pay): what it left to pay
// becomes `parcelas` instalments that add to `total` (the interest is the difference), one in
// each invoice after it, the cents of the division on the first; the invoice is paid by it.
struct ParcelamentoDaFatura {
    std::int32_t conta = 0;
    Mes mes;
    int parcelas = 0;
    vb::Currency total;                    // with the interest, as the issuer states it
    std::optional<std::int32_t> categoria;  // the interest's (none: the card's IOF category)
};
// The total of `parcelas` instalments of `parcela` each, to the cent.
inline vb::Currency TotalDasParcelas(int parcelas, vb::Currency parcela) {
    return vb::Currency::from_scaled(parcela.scaled * parcelas);
}
// "Parcelamento da fatura de março/2027".
std::string HistoricoDoParcelamento(Mes m);
// Saves it as one row of the card (the interest, under its category, dated `hoje`) with its
// plan. Returns the row's key. Raises vb::Error (InvalidProcedureCall) with the reason in
// Portuguese on an invoice not closed, paid or split already, a count outside 2 to 99, a total
// below what the invoice left, or interest with no category.
std::int32_t ParcelarFatura(const ParcelamentoDaFatura& p, Dia hoje);

}  // namespace fintaro::cartoes
