#pragma once
// Fixtures of the card tests: the entry tests' books with a card (account 5, "Cartão Visa",
// limit 5.000,00, closing on the 3rd and due on the 10th) and the categories of a household,
// and helpers that make purchases, charges and payments as the program does.

#include <cstdint>
#include <functional>
#include <string>

#include "fintaro/cartoes/cartoes.h"
#include "fintaro/cartoes/compra_testing.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/startup/linha_lida.h"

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
// A television of 1.999,99 in ten instalments bought on the card on 15/01/2027, as the
// invoice window saves it: 200,08 in February's invoice, 199,99 in each of the next nine.
std::int32_t ComprarTelevisao();
// A card's OFX statement (CCSTMTRS) of card `acctid` from 03/01/2027 to 02/02/2027: its
// STMTTRN lines and what is owed (LEDGERBAL).
std::string OfxDoCartao(const std::string& acctid, const std::string& lancamentos, const std::string& saldo);
// Card 4111's OFX of February's invoice after ComprarTelevisao: the television's first
// instalment as the issuer billed it (`televisao`, "-200.08"), a pharmacy's 45,90 and what is
// owed (`saldo`).
std::string OfxDeFevereiro(const char* televisao, const char* saldo);
// The hooks InstalarCartoes set in the entry forms, the due list and the import, unset again.
void SoltarGanchos();

class CartaoTest : public fintaro::testing::LancamentosTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static constexpr std::int32_t Cartao = ContaCartao;

    // A purchase (or a charge, a refund: plano.tipo) on the card, saved on its day as the
    // window saves one; returns the key of its row.
    std::int32_t comprar(Dia data, const char* historico, const char* valor, std::int32_t categoria, int parcelas = 1,
                         Plano plano = {});
    // A transfer into the card as the transfer form saves one (no invoice chosen).
    void transferir(Dia data, const char* valor);
    // A purchase saved by the expense form's road (not the invoice window's); returns its row.
    std::int32_t pelo_formulario(Dia data, const char* historico, const char* valor, Plano plano = {});
    // The entry of the card's row `comp` changed by `mudar` and saved as the expense form saves
    // it; deleted as the forms delete it.
    void alterar_lancamento(std::int32_t comp,
                            const std::function<void(CabecalhoLancamento&, ParcelaLancamento&, Plano&)>& mudar);
    void excluir_lancamento(std::int32_t comp);
    // The entry as a form read it (what its save compares with the books).
    LancamentoLido lido(std::int32_t codfin);
};

}  // namespace fintaro::cartoes::testing
