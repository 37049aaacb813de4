#pragma once
// Fixtures of the card tests: the entry tests' books with a card (account 5, "Cartão Visa",
// limit 5.000,00, closing on the 3rd and due on the 10th) and the categories of a household,
// and helpers that make purchases, charges and payments as the program does.

#include <cstdint>
#include <string>

#include "fintaro/cartoes/cartoes.h"
#include "fintaro/entries/entries_testing.h"

namespace fintaro::cartoes::testing {

Dia dia(int ano, int mes, int d);
vb::Currency reais(const char* texto);  // "1234.56"
// An amount as the tests compare it: "1234.56", "-374.82", "0.00".
std::string texto(vb::Currency c);

// The card's account and the household's categories added to the entry tests' books; the
// account made a card on 01/12/2026.
inline constexpr std::int32_t ContaCartao = 5;
inline constexpr std::int32_t CatMercado = 3, CatCasa = 4, CatTarifas = 5, CatViagem = 6, CatImpostos = 7,
                              CatEletronicos = 8, CatSaude = 9, CatLazer = 10, CatTransporte = 11;
void LivrosComCartao();
// The hooks InstalarCartoes set in the entry forms, the due list and the import, unset again.
void SoltarGanchos();

class CartaoTest : public fintaro::testing::LancamentosTest {
protected:
    void SetUp() override;

    static constexpr std::int32_t Cartao = ContaCartao;

    // A purchase (or a charge, a refund: plano.tipo) on the card, saved on its day as the
    // window saves one; returns the key of its row.
    std::int32_t comprar(Dia data, const char* historico, const char* valor, std::int32_t categoria, int parcelas = 1,
                         Plano plano = {});
    // A transfer into the card as the transfer form saves one (no invoice chosen).
    void transferir(Dia data, const char* valor);
};

}  // namespace fintaro::cartoes::testing
