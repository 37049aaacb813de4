// A statement line split in the review: its parts saved with the entry in the batch's
// transaction, counted in the budget by category, taken by the batch's undo and brought back
// from the bin; the shop's rule learns the split and proposes it, in the same proportions of
// the next line's amount, to the cent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/importacao/aprendizado.h"
#include "fintaro/importacao/desfazer.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/livros_importacao_testing.h"
#include "fintaro/importacao/regras.h"
#include "fintaro/lixeira/lixeira.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/conexao.h"

namespace fintaro::importacao {
namespace {

using testing::ImportacaoTest;
using testing::ler;
using testing::ofx;
using testing::Trn;

vb::Currency R(std::int64_t centavos) { return vb::Currency::from_scaled(centavos * 100); }

class PartesImportacao : public ImportacaoTest {
protected:
    static constexpr std::int32_t CatAlimentacao = 1, CatLimpeza = 3, CatFarmacia = 4;
    void SetUp() override {
        ImportacaoTest::SetUp();
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (3, 'Limpeza'), (4, 'Farmácia')");
    }
    // The review of a statement of the account 1, with the proposals taken as the window takes them.
    Revisao rever(const std::vector<Trn>& trns, std::vector<Proposta>& ps) {
        Revisao r = revisar(*ConexaoDb, 1, ler(ofx("237", "98765-4", trns)));
        ps = propor(*ConexaoDb, 1, r.linhas);
        for (std::size_t i = 0; i < r.linhas.size(); ++i)
            if (r.linhas[i].acao == Acao::Novo) tomar_proposta(ps[i], r.linhas[i]);
        return r;
    }
    std::string partes_gravadas() {
        return linhas("SELECT CAST(c.C_VALOR AS CHAR), p.C_CODCAT, CAST(p.C_VALOR AS CHAR), p.C_OBSERVACAO FROM "
                      "tbl_financeiro_partes p JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = p.C_CODFIN_COMP ORDER BY "
                      "c.C_DATA, p.C_ORDEM");
    }
    // The budget's kept sums and the rows' and parts' sums worked out apart.
    void orcamento_confere() {
        EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCAT, C_ANO, C_MES, CAST(C_VALOR AS DECIMAL(16,2)) FROM "
                         "tbl_orcamento_realizado WHERE C_VALOR <> 0 ORDER BY 1, 2, 3, 4"),
                  linhas("SELECT f.C_TIPO, COALESCE(p.C_CODCAT, f.C_CODCAT, 0), YEAR(d.C_DATA), MONTH(d.C_DATA), "
                         "CAST(SUM(COALESCE(p.C_VALOR, d.C_VALOR)) AS DECIMAL(16,2)) s FROM tbl_financeiro f JOIN "
                         "tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN LEFT JOIN tbl_financeiro_partes p ON "
                         "p.C_CODFIN_COMP = d.C_CODFIN_COMP WHERE f.C_TIPO IN (0, 1) GROUP BY 1, 2, 3, 4 HAVING s <> 0 "
                         "ORDER BY 1, 2, 3, 4"));
    }
};

TEST_F(PartesImportacao, ASplitLineIsSavedWithItsPartsUndoneWithThemAndTheShopProposesItNextTime) {
    std::vector<Proposta> ps;
    Revisao r = rever({{"20260105", "-250.00", "A1", "COMPRA - RSHOP-SUPERMERCADO BOM-05/01"},
                       {"20260106", "-30.00", "A2", "COMPRA - RSHOP-PADARIA-06/01"}},
                      ps);
    ASSERT_EQ(r.linhas[0].acao, Acao::Novo);
    ps[0].partes = {{CatAlimentacao, R(21000), "comida"}, {CatLimpeza, R(4000), ""}};
    ps[0].origem_partes = Origem::Escolha;
    tomar_proposta(ps[0], r.linhas[0]);
    EXPECT_TRUE(r.linhas[0].lembrar) << "a split chosen is the shop's to learn";
    const std::int64_t lote = salvar(*ConexaoDb, r);
    ASSERT_GT(lote, 0);
    EXPECT_EQ(partes_gravadas(), "250.00|1|210.00|comida|\n250.00|3|40.00||\n");
    EXPECT_EQ(linhas("SELECT g.C_TEXTO, p.C_ORDEM, p.C_CODCAT, CAST(p.C_VALOR AS CHAR) FROM tbl_importacao_regras_partes p "
                     "JOIN tbl_importacao_regras g ON g.C_CODREGRA = p.C_CODREGRA ORDER BY p.C_ORDEM"),
              "SUPERMERCADO BOM|1|1|210.00|\nSUPERMERCADO BOM|2|3|40.00|\n");
    orcamento_confere();

    // The shop's next receipt is proposed the same split in its proportions, to the cent; the
    // bakery, not split, is proposed none.
    std::vector<Proposta> outras;
    Revisao s = rever({{"20260209", "-125.01", "B1", "COMPRA - RSHOP-SUPERMERCADO BOM-09/02"},
                       {"20260210", "-12.00", "B2", "COMPRA - RSHOP-PADARIA-10/02"}},
                      outras);
    EXPECT_EQ(outras[0].origem_partes, Origem::Regra);
    EXPECT_EQ(s.linhas[0].partes, (std::vector<Parte>{{CatAlimentacao, R(10501), "comida"}, {CatLimpeza, R(2000), ""}}));
    EXPECT_TRUE(s.linhas[1].partes.empty());
    // The person edits the proposal on this line: a third part; it is saved so, and learnt so.
    outras[0].partes = {{CatAlimentacao, R(9501), "comida"}, {CatLimpeza, R(2000), ""}, {CatFarmacia, R(1000), ""}};
    outras[0].origem_partes = Origem::Escolha;
    tomar_proposta(outras[0], s.linhas[0]);
    const std::int64_t segundo = salvar(*ConexaoDb, s);
    ASSERT_GT(segundo, 0);
    EXPECT_EQ(partes_gravadas(), "250.00|1|210.00|comida|\n250.00|3|40.00||\n125.01|1|95.01|comida|\n"
                                 "125.01|3|20.00||\n125.01|4|10.00||\n");
    EXPECT_EQ(linhas("SELECT p.C_CODCAT, CAST(p.C_VALOR AS CHAR) FROM tbl_importacao_regras_partes p ORDER BY p.C_ORDEM"),
              "1|95.01|\n3|20.00|\n4|10.00|\n");
    orcamento_confere();
    // A rule deleted goes into the bin with its learnt split, and comes back with it.
    const std::string aprendidas = linhas("SELECT * FROM tbl_importacao_regras_partes ORDER BY C_CODREGRA, C_ORDEM");
    excluir_regra(*ConexaoDb, std::stoi(valor("SELECT C_CODREGRA FROM tbl_importacao_regras_partes LIMIT 1")));
    EXPECT_EQ(contar("tbl_importacao_regras_partes"), 0);
    EXPECT_EQ(lixeira::Restaurar(lixeira::Listar(ConexaoDb.get()).front().codigo, {}, ConexaoDb.get()),
              lixeira::ResultadoRestauracao::Restaurado);
    EXPECT_EQ(linhas("SELECT * FROM tbl_importacao_regras_partes ORDER BY C_CODREGRA, C_ORDEM"), aprendidas);
    // The learnt split follows a merge of its category, and counts as the category's use.
    EXPECT_GT(categorias::ContarUso(CatFarmacia).regras, 0);
    EXPECT_EQ(categorias::Mesclar(CatFarmacia, CatLimpeza), "");
    EXPECT_EQ(linhas("SELECT p.C_CODCAT, CAST(p.C_VALOR AS CHAR) FROM tbl_importacao_regras_partes p ORDER BY p.C_ORDEM"),
              "1|95.01|\n3|20.00|\n3|10.00|\n");
    orcamento_confere();

    // The first batch undone takes its entry's parts with it; back from the bin, they come back.
    const std::string com_o_primeiro = partes_gravadas();
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(partes_gravadas(), "125.01|1|95.01|comida|\n125.01|3|20.00||\n125.01|3|10.00||\n");
    orcamento_confere();
    const auto itens = lixeira::Listar(ConexaoDb.get());
    ASSERT_FALSE(itens.empty());
    EXPECT_EQ(lixeira::Restaurar(itens.front().codigo, {}, ConexaoDb.get()), lixeira::ResultadoRestauracao::Restaurado);
    EXPECT_EQ(partes_gravadas(), com_o_primeiro);
    orcamento_confere();
}

// A split that does not add up to its line is refused by the save, and the batch writes nothing.
TEST_F(PartesImportacao, ALineSplitThatDoesNotAddUpWritesNothing) {
    std::vector<Proposta> ps;
    Revisao r = rever({{"20260105", "-250.00", "A1", "COMPRA - RSHOP-SUPERMERCADO BOM-05/01"},
                       {"20260106", "-30.00", "A2", "COMPRA - RSHOP-PADARIA-06/01"}},
                      ps);
    const std::string antes = livros();
    r.linhas[0].partes = {{CatAlimentacao, R(21000), ""}, {CatLimpeza, R(3999), ""}};
    try {
        salvar(*ConexaoDb, r);
        ADD_FAILURE() << "saved";
    } catch (const vb::Error& e) {
        EXPECT_NE(e.description().find("faltam 0,01"), std::string::npos) << e.description();
    }
    EXPECT_EQ(livros(), antes);
    EXPECT_EQ(contar("tbl_importacao_regras_partes"), 0);
}

// A category a batch made (a file of another program's books brings them) that the books came to
// use since, in any place but an entry (a part of an entry typed by hand, a series' part, a
// rule's learnt split, a card's IOF): the batch's undo leaves it, so nothing is left naming a
// category that is gone. One that nothing uses goes with the batch.
TEST_F(PartesImportacao, AnUndoLeavesTheCategoriesItMadeThatTheBooksUseSince) {
    struct Caso {
        const char* uso;
        std::vector<std::string> comandos;  // "@" is the category the batch made
        bool fica;
    };
    const Caso casos[] = {
        {"a part of an entry typed by hand",
         {"INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (90, 1, 1, 1)",
          "INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (90, 90, "
          "'2026-01-10', 50.00, 1)",
          "INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (90, 1, @, 20.00), "
          "(90, 2, 1, 30.00)"},
         true},
        {"a series' part",
         {"INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_CODCAT, C_VALOR, C_INICIO) VALUES (90, 1, 1, 30, "
          "'2026-01-01')",
          "INSERT INTO tbl_recorrencias_partes (C_CODREC, C_ORDEM, C_CODCAT, C_VALOR) VALUES (90, 1, @, 10), (90, 2, 1, "
          "20)"},
         true},
        {"a rule's learnt split",
         {"INSERT INTO tbl_importacao_regras (C_CODREGRA, C_TEXTO, C_CODCAT) VALUES (90, 'MERCADO BOM', 1)",
          "INSERT INTO tbl_importacao_regras_partes (C_CODREGRA, C_ORDEM, C_CODCAT, C_VALOR) VALUES (90, 1, @, 10), "
          "(90, 2, 1, 20)"},
         true},
        {"a card's IOF", {"INSERT INTO tbl_cartoes (C_CODCTA, C_CODCAT_IOF) VALUES (3, @) ON DUPLICATE KEY UPDATE "
                          "C_CODCAT_IOF = @"},
         true},
        {"nothing", {}, false},
    };
    std::int32_t categoria = 70;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.uso);
        const std::string cat = std::to_string(++categoria), lote = std::to_string(900 + categoria);
        sql("INSERT INTO tbl_importacao_lotes (C_CODLOTE, C_CODCTA, C_ARQUIVO) VALUES (" + lote + ", 1, 'livros.qif')");
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (" + cat + ", 'Trazida " + cat + "')");
        sql("INSERT INTO tbl_importacao_criados (C_CODLOTE, C_TIPO, C_CODIGO) VALUES (" + lote + ", 2, " + cat + ")");
        for (std::string s : c.comandos) {
            for (std::size_t i; (i = s.find('@')) != std::string::npos;) s.replace(i, 1, cat);
            sql(s);
        }
        desfazer(*ConexaoDb, std::stoll(lote));
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_categorias WHERE C_CODCAT = " + cat), c.fica ? "1" : "0");
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_importacao_lotes WHERE C_CODLOTE = " + lote), "0");
    }
}

}  // namespace
}  // namespace fintaro::importacao
