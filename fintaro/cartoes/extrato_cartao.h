#pragma once
// What a card statement's line says of itself: "Loja - Parcela 3/10", "LOJA PARC 03/10" or
// "Loja 3/10" is instalment 3 of 10 of a purchase at "Loja". Pure code, no database.

#include <optional>
#include <string>
#include <string_view>

namespace fintaro::cartoes {

struct ParcelaDoExtrato {
    std::string loja;  // the description without the instalment's part
    int numero = 0, quantidade = 0;
};

// The instalment a description ends with (1 <= numero <= quantidade <= 99); nothing when it
// names none.
std::optional<ParcelaDoExtrato> parcela_do_extrato(std::string_view descricao);

// A credit the issuer writes for a plan of its own: the invoice it split, settled by the split
// ("Parcelamento de fatura", "CRED PARCELAMENTO FATURA"), or the discount of instalments paid
// early ("Desconto antecipação - Loja"). An instalment of the split ("... 2/6") is none.
enum class CreditoDoEmissor { Nenhum, Parcelamento, Desconto };
CreditoDoEmissor credito_do_emissor(std::string_view descricao);

// Whether two descriptions name the same shop: folded (case, accents, blanks), the shorter's
// first word is a word of the longer (of two as long, either's first word a word of the other).
bool mesma_loja(std::string_view a, std::string_view b);

}  // namespace fintaro::cartoes
