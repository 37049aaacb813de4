// The budget's figures with split entries: what it reads while the kept sums cannot be trusted
// (every row of the months added, ConsultaRealizado) equals the kept sums, and both a sum
// worked out by hand: each part in its category, the rest of a row in its entry's.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/orcamento/orcamento.h"
#include "platform/base/format.h"
#include "platform/data/recordset.h"

namespace fintaro {
namespace {

class PartesOrcamento : public testing::LancamentosTest {};

TEST_F(PartesOrcamento, TheFullSumAndTheKeptSumsCountEachPart) {
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (3, 'Mercado'), (4, 'Limpeza'), (5, 'INSS')");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 3), (2, 0, 1, 2), (3, 1, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR) VALUES (1, 1, '2024-03-05', 250.00), "
        "(2, 2, '2024-03-06', 4150.00), (3, 3, '2024-04-10', 1200.00)");
    sql("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (1, 1, 3, 210.00), "
        "(1, 2, 4, 40.00), (2, 1, 2, 4700.00), (2, 2, 5, -550.00)");
    const std::map<std::string, std::string> mao{{"0/2/24290", "4700"},  {"0/5/24290", "-550"}, {"1/1/24291", "1200"},
                                                 {"1/3/24290", "210"},   {"1/4/24290", "40"}};
    auto ler = [&](const std::string& consulta, const std::vector<vb::Variant>& valores) {
        std::map<std::string, std::string> out;
        for (auto rs = Executar(consulta, valores); !rs->EOF_(); rs->MoveNext())
            out[std::to_string(CampoInteiro(*rs, "C_TIPO")) + "/" + std::to_string(CampoInteiro(*rs, "C_CODCAT")) + "/" +
                std::to_string(CampoInteiro(*rs, "C_MES"))] = vb::Format(vb::Variant(CampoMoeda(*rs, "C_VALOR")), "0");
        return out;
    };
    const vb::Variant de("2024-01-01"), ate("2025-01-01");
    EXPECT_EQ(ler(orcamento::ConsultaRealizado(), {de, ate, de, ate}), mao);
    EXPECT_EQ(ler(orcamento::ConsultaRealizadoMantido(), {vb::Variant(2024 * 12), vb::Variant(2024 * 12 + 11)}), mao);
}

}  // namespace
}  // namespace fintaro
