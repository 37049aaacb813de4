#include "fintaro/orcamento/orcamento_testing.h"

#include "fintaro/orcamento/planejamento.h"
#include "fintaro/orcamento/previsao.h"
#include "platform/base/currency_text.h"

namespace fintaro::orcamento::testing {

namespace {
// The entries' fixture's accounts and categories.
constexpr std::int32_t ContaBanco = 1, ContaCaixa = 2, ContaPoupanca = 4, CatAluguel = 1, CatSalario = 2;
}  // namespace

vb::Currency reais(const char* decimal) { return *vb::currency_from_decimal_text(decimal); }

void OrcamentoTest::SetUp() {
    LancamentosTest::SetUp();
    CartoesNaPrevisao() = {};
}

void OrcamentoTest::TearDown() {
    CartoesNaPrevisao() = {};
    LancamentosTest::TearDown();
}

std::int32_t Lancar(int tipo, std::int32_t conta, std::int32_t categoria,
                                   const std::vector<Parcela>& parcelas, std::int32_t destino) {
    std::int64_t codigo = 0;
    Executar("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {vb::Variant(tipo), vb::Variant(conta), destino ? vb::Variant(destino) : vb::Variant::null(),
              tipo == 2 ? vb::Variant::null() : vb::Variant(tipo == 0 ? 1 : 2),
              categoria ? vb::Variant(categoria) : vb::Variant::null(), vb::Variant(parcelas.size() > 1 ? 1 : 0)},
             nullptr, &codigo);
    for (const Parcela& p : parcelas)
        Executar("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
                 "(?, ?, 'x', ?, ?)",
                 {vb::Variant(static_cast<std::int32_t>(codigo)), vb::Variant(std::string(p.data)), vb::Variant(reais(p.valor)),
                  vb::Variant(p.pago ? 1 : 0)});
    return static_cast<std::int32_t>(codigo);
}

void Orcar(Tipo t, std::int32_t categoria, Mes m, const char* valor, bool acumular) {
    Celula c{Chave{t, categoria}, m, std::nullopt, Previsto{reais(valor), acumular}};
    auto lido = Executar("SELECT C_VALOR, C_ACUMULAR FROM tbl_orcamento WHERE C_TIPO=? AND C_CODCAT=? AND C_ANO=? AND "
                         "C_MES=?",
                         {vb::Variant(static_cast<std::int32_t>(t)), vb::Variant(categoria), vb::Variant(m.ano),
                          vb::Variant(m.mes)});
    if (!lido->EOF_()) c.lido = Previsto{CampoMoeda(*lido, "C_VALOR"), CampoInteiro(*lido, "C_ACUMULAR") != 0};
    ASSERT_TRUE(Gravar({c}, "OrcamentoTest").empty());
}

void OrcarAno(Tipo t, std::int32_t categoria, int ano, const char* valor, bool acumular) {
    for (int m = 1; m <= 12; ++m) Orcar(t, categoria, Mes{ano, m}, valor, acumular);
}

// A household's 2027 (and December 2026), "today" in March 2027:
// - Salário: 5.000,00 on the 5th of every month, received up to March; Freelance 800,00 in
//   March (not received yet) and 1.200,00 in September.
// - Aluguel: 1.500,00 on the 10th of every month, paid up to March.
// - Mercado: December 2026 700,00; January 350,25 at the bank and 412,80 on the card; February
//   620,00 on the card; March 380,10 at the bank and 190,00 on the card.
// - Transporte: 150,00 of fuel in March; a repair in three instalments of 300,00 on 25/11/2027,
//   25/12/2027 and 25/01/2028 (not paid).
// - Lazer: 200,00 in January; 450,00 on the card in March and a refund of 50,00 on it.
// - A bank fee of 25,90 without a category in March, not paid.
// - Transfers (never counted): 1.000,00 to the savings in March, the card's invoice of
//   January (412,80) paid on 10/02/2027.
// Budget: Aluguel 1.500,00, Mercado 800,00 (carried over), Transporte 200,00, Lazer 300,00
// (carried over) every month of 2027, Mercado 600,00 (carried over) in December 2026; Salário
// 5.000,00 every month.
void Casa(bool com_orcamento) {
    Executar("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_INATIVO, C_CONTA_PADRAO, C_LIMITE) VALUES (5, 'Cartão Visa', 0, 0, "
        "5000)");
    Executar("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (3, 'Mercado'), (4, 'Transporte'), (5, 'Lazer'), "
        "(7, 'Freelance')");
    for (int m = 1; m <= 12; ++m) {
        const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
        const std::string salario = "2027-" + mm + "-05", aluguel = "2027-" + mm + "-10";
        Lancar(0, ContaBanco, CatSalario, {{salario.c_str(), "5000.00", m <= 3}});
        Lancar(1, ContaBanco, CatAluguel, {{aluguel.c_str(), "1500.00", m <= 3}});
    }
    Lancar(0, ContaBanco, CatFreelance, {{"2027-03-15", "800.00", false}});
    Lancar(0, ContaBanco, CatFreelance, {{"2027-09-10", "1200.00", false}});
    Lancar(1, ContaBanco, CatMercado, {{"2026-12-15", "700.00"}});
    Lancar(1, ContaBanco, CatMercado, {{"2027-01-08", "350.25"}});
    Lancar(1, ContaCartao, CatMercado, {{"2027-01-20", "412.80"}});
    Lancar(1, ContaCartao, CatMercado, {{"2027-02-14", "620.00"}});
    Lancar(1, ContaBanco, CatMercado, {{"2027-03-03", "380.10"}});
    Lancar(1, ContaCartao, CatMercado, {{"2027-03-18", "190.00"}});
    Lancar(1, ContaCaixa, CatTransporte, {{"2027-03-09", "150.00"}});
    Lancar(1, ContaBanco, CatTransporte,
           {{"2027-11-25", "300.00", false}, {"2027-12-25", "300.00", false}, {"2028-01-25", "300.00", false}});
    Lancar(1, ContaBanco, CatLazer, {{"2027-01-30", "200.00"}});
    Lancar(1, ContaCartao, CatLazer, {{"2027-03-06", "450.00"}});
    Lancar(1, ContaCartao, CatLazer, {{"2027-03-22", "-50.00"}});
    Lancar(1, ContaBanco, 0, {{"2027-03-12", "25.90", false}});
    Lancar(2, ContaBanco, 0, {{"2027-03-05", "1000.00"}}, ContaPoupanca);
    Lancar(2, ContaBanco, 0, {{"2027-02-10", "412.80"}}, ContaCartao);
    if (!com_orcamento) return;

    Orcar(Tipo::Despesa, CatMercado, Mes{2026, 12}, "600.00", true);
    OrcarAno(Tipo::Despesa, CatAluguel, 2027, "1500.00");
    OrcarAno(Tipo::Despesa, CatMercado, 2027, "800.00", true);
    OrcarAno(Tipo::Despesa, CatTransporte, 2027, "200.00");
    OrcarAno(Tipo::Despesa, CatLazer, 2027, "300.00", true);
    OrcarAno(Tipo::Receita, CatSalario, 2027, "5000.00");
}

void Desdobrar(std::int32_t entrada, const std::vector<std::pair<std::int32_t, const char*>>& partes) {
    auto rs = Executar("SELECT MIN(C_CODFIN_COMP) AS C FROM tbl_financeiro_comp WHERE C_CODFIN = ?", {vb::Variant(entrada)});
    const std::int32_t comp = CampoInteiro(*rs, "C");
    int ordem = 0;
    for (const auto& [cat, v] : partes)
        Executar("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (?, ?, ?, ?)",
                 {vb::Variant(comp), vb::Variant(++ordem), vb::Variant(cat), vb::Variant(reais(v))});
}

void CasaEmArvore() {
    Executar("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO, C_CODCAT_PAI) VALUES (20, 'Casa', NULL), "
             "(21, 'Contas', 20), (22, 'Luz', 21), (23, 'Água', 21), (24, 'Aluguel', 20), (25, 'Alimentação', NULL), "
             "(26, 'Limpeza', 20), (28, 'Lazer', NULL), (29, 'Cinema', 28)");
    Lancar(1, ContaBanco, ArvAluguel, {{"2027-02-05", "1500.00"}, {"2027-03-05", "1500.00"}});
    // The condomínio's boleto: Casa's own, with water and light inside it.
    Desdobrar(Lancar(1, ContaBanco, ArvCasa, {{"2027-03-10", "900.00"}}), {{ArvAgua, "120.00"}, {ArvLuz, "80.00"}});
    // The market: food and cleaning, the cleaning under Casa, far from the food.
    Desdobrar(Lancar(1, ContaBanco, ArvAlimentacao, {{"2027-03-12", "300.00"}}),
              {{ArvAlimentacao, "250.00"}, {ArvLimpeza, "50.00"}});
    Lancar(1, ContaBanco, ArvLuz, {{"2027-02-15", "190.00"}, {"2027-03-15", "210.00"}, {"2027-03-20", "-15.00"}});
    Lancar(1, ContaBanco, ArvCinema, {{"2027-03-21", "60.00"}});
    // Salary: gross less INSS, the INSS in Casa's income, to keep the kinds apart.
    Desdobrar(Lancar(0, ContaBanco, CatSalario, {{"2027-03-05", "4150.00"}}), {{CatSalario, "4700.00"}, {ArvCasa, "-550.00"}});
    Orcar(Tipo::Despesa, ArvCasa, Mes{2027, 3}, "3000.00");
    Orcar(Tipo::Despesa, ArvContas, Mes{2027, 3}, "300.00");
    Orcar(Tipo::Despesa, ArvLuz, Mes{2027, 3}, "300.00");
    Orcar(Tipo::Despesa, ArvAlimentacao, Mes{2027, 3}, "400.00");
    Orcar(Tipo::Despesa, ArvCinema, Mes{2027, 3}, "50.00");
    // Contas carries what is left of February, which its child's light bill used.
    Orcar(Tipo::Despesa, ArvContas, Mes{2027, 2}, "250.00", true);
}

}  // namespace fintaro::orcamento::testing
