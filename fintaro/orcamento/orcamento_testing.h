#pragma once
// Fixtures of the budget's tests: the entries' database with a household's year 2027 (and
// December 2026) in it, and helpers that write entries and budget cells.

#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/orcamento/orcamento.h"

namespace fintaro::orcamento::testing {

// "1234.56" exactly.
vb::Currency reais(const char* decimal);

// One row of an entry: date "yyyy-mm-dd", amount "1234.56", paid.
struct Parcela {
    const char* data;
    const char* valor;
    bool pago = true;
};

// An entry of kind `tipo` (0, 1, 2) on account `conta` (to `destino` for a transfer), of
// category `categoria` (0: none), with its rows, written on ConexaoDb; its key.
std::int32_t Lancar(int tipo, std::int32_t conta, std::int32_t categoria, const std::vector<Parcela>& parcelas,
                    std::int32_t destino = 0);
// A budget cell written as the window writes it; every month of a year.
void Orcar(Tipo t, std::int32_t categoria, Mes m, const char* valor, bool acumular = false);
void OrcarAno(Tipo t, std::int32_t categoria, int ano, const char* valor, bool acumular = false);

inline constexpr std::int32_t ContaCartao = 5;
inline constexpr std::int32_t CatMercado = 3, CatTransporte = 4, CatLazer = 5, CatFreelance = 7;

// The household, on the entries' fixture (its accounts, contacts and categories): categories,
// the card, the year's entries and (`com_orcamento`) its budget (see the .cpp).
void Casa(bool com_orcamento = true);

// Parts of an entry's first row: category and amount "1234.56".
void Desdobrar(std::int32_t entrada, const std::vector<std::pair<std::int32_t, const char*>>& partes);

// A household's March 2027 over a three-level tree (see the .cpp), on the entries' fixture:
// Casa > Contas > Luz, Água; Casa > Aluguel, Limpeza; Alimentação; Lazer > Cinema, with split
// entries and budgets on parents and on children.
inline constexpr std::int32_t ArvCasa = 20, ArvContas = 21, ArvLuz = 22, ArvAgua = 23, ArvAluguel = 24,
                              ArvAlimentacao = 25, ArvLimpeza = 26, ArvLazer = 28, ArvCinema = 29;
void CasaEmArvore();

class OrcamentoTest : public fintaro::testing::LancamentosTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::int32_t lancar(int tipo, std::int32_t conta, std::int32_t categoria, const std::vector<Parcela>& parcelas,
                        std::int32_t destino = 0) {
        return Lancar(tipo, conta, categoria, parcelas, destino);
    }
    void orcar(Tipo t, std::int32_t categoria, Mes m, const char* valor, bool acumular = false) {
        Orcar(t, categoria, m, valor, acumular);
    }
    void casa(bool com_orcamento = true) { Casa(com_orcamento); }
};

}  // namespace fintaro::orcamento::testing
