// A merge of two categories against the books' own structure and sums: every column that names a
// category is in the one list the merge, the count of uses and the delete's check walk; a merge
// leaves nothing naming the one merged, keeps every sum, never doubles a budget the tree already
// covers, never closes a cycle, and a failure on its way leaves the books as they were.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/startup/categorias.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"

namespace fintaro {
namespace {

using testing::CadastroTest;

class MesclarCategorias : public CadastroTest {
protected:
    void SetUp() override {
        CadastroTest::SetUp();
        arvore();
    }
    // Casa > Contas > Luz, Casa > Contas > Água, Casa > Aluguel, Lazer.
    void arvore() {
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO, C_CODCAT_PAI) VALUES (1, 'Casa', NULL), (2, 'Contas', 1), "
            "(3, 'Luz', 2), (4, 'Aluguel', 1), (5, 'Lazer', NULL), (6, 'Água', 2)");
    }
    // Every column of the books, as the server holds them, that names a category: by the
    // program's naming, C_CODCAT and C_CODCAT_<what>, the category's own key aside.
    std::set<std::pair<std::string, std::string>> colunas_do_servidor() {
        std::set<std::pair<std::string, std::string>> out;
        for (auto rs = ConexaoDb->Execute(
                 "SELECT c.TABLE_NAME, c.COLUMN_NAME FROM information_schema.COLUMNS c JOIN information_schema.TABLES t ON "
                 "t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME WHERE c.TABLE_SCHEMA = DATABASE() AND "
                 "t.TABLE_TYPE = 'BASE TABLE' AND (c.COLUMN_NAME = 'C_CODCAT' OR c.COLUMN_NAME LIKE 'C\\_CODCAT\\_%') AND "
                 "NOT (c.TABLE_NAME = 'tbl_categorias' AND c.COLUMN_NAME = 'C_CODCAT')");
             !rs->EOF_(); rs->MoveNext())
            out.emplace(rs->Fields(0).Value().to_string(), rs->Fields(1).Value().to_string());
        return out;
    }
    // Where category `c` is still named, over every such column of the server.
    std::string onde_nomeada(std::int32_t c) {
        std::string out;
        for (const auto& [t, col] : colunas_do_servidor())
            if (um("SELECT COUNT(*) FROM " + t + " WHERE " + col + " = " + std::to_string(c)) != "0")
                out += t + "." + col + " ";
        return out;
    }
    // One row of table `t` whose column `col` names category `c`, every other column that must
    // have a value given the plainest one of its type: what any new table would hold.
    void uma_linha(const std::string& t, const std::string& col, std::int32_t c) {
        std::string nomes = col, valores = std::to_string(c);
        for (auto rs = ConexaoDb->Execute(
                 "SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                 "TABLE_NAME = '" + t + "' AND IS_NULLABLE = 'NO' AND COLUMN_DEFAULT IS NULL AND EXTRA NOT LIKE "
                 "'%auto_increment%' AND COLUMN_NAME <> '" + col + "' ORDER BY ORDINAL_POSITION");
             !rs->EOF_(); rs->MoveNext()) {
            const std::string tipo = rs->Fields(1).Value().to_string();
            nomes += ", " + rs->Fields(0).Value().to_string();
            valores += tipo == "date" ? ", '2026-11-05'" : tipo == "datetime" || tipo == "timestamp" ? ", '2026-11-05 10:00:00'"
                       : tipo.find("char") != std::string::npos || tipo.find("text") != std::string::npos ||
                               tipo.find("binary") != std::string::npos || tipo.find("blob") != std::string::npos
                           ? ", '9'"
                           : ", 9";
        }
        sql("INSERT INTO " + t + " (" + nomes + ") VALUES (" + valores + ")");
    }
    static std::vector<std::string> caminhos() {
        std::vector<std::string> out;
        for (const auto& n : categorias::LerArvore()) out.push_back(n.caminho);
        return out;
    }
};

// The list against the structure the server was given: a table added with a column that names
// a category, and left out of the list, would keep the key of a merged or deleted one.
TEST_F(MesclarCategorias, EveryColumnNamingACategoryIsInTheOneList) {
    std::set<std::pair<std::string, std::string>> lista;
    for (const categorias::Referencia& r : categorias::Referencias) lista.emplace(r.tabela, r.coluna);
    const auto servidor = colunas_do_servidor();
    for (const auto& [t, c] : servidor) EXPECT_TRUE(lista.count({t, c})) << t << "." << c << " is missing from the list";
    for (const auto& [t, c] : lista) EXPECT_TRUE(servidor.count({t, c})) << t << "." << c << " is not in the books";
    // A part's whole is a table of the books with its key.
    for (const categorias::Referencia& r : categorias::Referencias)
        if (r.papel == categorias::Papel::Parte)
            EXPECT_EQ(um(std::string("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                                     "TABLE_NAME IN ('") + r.dono + "', '" + r.tabela + "') AND COLUMN_NAME = '" +
                         r.coluna_dono + "'"),
                      "2")
                << r.tabela;
}

// Each column of the server that names a category, alone, holding Lazer: counted as a use that
// keeps it from a delete (the budget, its sums and the tree aside: they go or follow), and after
// a merge into Casa nothing names it anywhere, and the import's undo finds it in use.
TEST_F(MesclarCategorias, EachPlaceAloneIsAUseAndAMergeLeavesNothingNamingIt) {
    using categorias::Papel;
    for (const categorias::Referencia& r : categorias::Referencias) {
        SCOPED_TRACE(std::string(r.tabela) + "." + r.coluna);
        sql("INSERT IGNORE INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (5, 'Lazer')");
        uma_linha(r.tabela, r.coluna, 5);
        const bool impede = r.papel == Papel::Linha || r.papel == Papel::Parte;
        const categorias::Uso uso = categorias::ContarUso(5);
        EXPECT_EQ(uso.em_uso(), impede);
        if (r.conta) EXPECT_EQ(uso.*r.conta, 1);
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_categorias t WHERE t.C_CODCAT = 5 AND " + categorias::SemUso("t.C_CODCAT")),
                  r.papel == Papel::Somas ? "1" : "0");
        EXPECT_EQ(categorias::Mesclar(5, 1), "");
        EXPECT_EQ(onde_nomeada(5), "");
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_categorias WHERE C_CODCAT = 5"), "0");
    }
}

// Books that use both Contas and Lazer in every place, merged: each place's rows and amounts
// of the two, summed by SQL before, are the kept one's after, to the cent; the budget's kept
// sums still equal the rows' and parts' full sums; the balances do not move.
TEST_F(MesclarCategorias, AMergeOverBooksUsingBothEverywhereKeepsEverySum) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco'), (2, 'Cartão'), (3, 'Outro cartão')");
    sql("INSERT INTO tbl_cartoes (C_CODCTA, C_CODCAT_IOF) VALUES (2, 2), (3, 5)");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 2), (2, 1, 1, 5), "
        "(3, 1, 2, 2), (4, 1, 2, 5), (5, 0, 1, 5), (6, 1, 1, 4)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(1, 1, '2026-11-05', 100.10, 1), (2, 1, '2026-12-05', 100.10, 0), (3, 2, '2026-11-07', 45.45, 1), "
        "(4, 3, '2026-11-20', 30.33, 1), (5, 4, '2026-11-21', 12.01, 1), (6, 5, '2026-11-02', 2500.00, 1), "
        "(7, 6, '2026-11-09', 250.00, 1)");
    // A market receipt in Aluguel's entry split among all three.
    sql("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (7, 1, 2, 100.00), "
        "(7, 2, 5, 60.00), (7, 3, 4, 90.00)");
    sql("INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_CODCAT, C_VALOR, C_INICIO) VALUES (1, 1, 2, 10, "
        "'2026-01-01'), (2, 1, 5, 20, '2026-01-01'), (3, 1, 4, 30, '2026-01-01')");
    sql("INSERT INTO tbl_recorrencias_partes (C_CODREC, C_ORDEM, C_CODCAT, C_VALOR) VALUES (3, 1, 2, 12.50), "
        "(3, 2, 5, 17.50)");
    sql("INSERT INTO tbl_importacao_regras (C_CODREGRA, C_TEXTO, C_CODCAT) VALUES (1, 'ENEL', 2), (2, 'CINEMA', 5), "
        "(3, 'MERCADO BOM', 4)");
    sql("INSERT INTO tbl_importacao_regras_partes (C_CODREGRA, C_ORDEM, C_CODCAT, C_VALOR) VALUES (3, 1, 2, 70.00), "
        "(3, 2, 5, 30.00)");
    sql("INSERT INTO tbl_importacao_lotes (C_CODLOTE, C_CODCTA) VALUES (1, 1)");
    sql("INSERT INTO tbl_importacao_chaves (C_CODCTA, C_CHAVE, C_CODLOTE, C_CODCAT_ANTES) VALUES (1, 'k1', 1, 2), "
        "(1, 'k2', 1, 5)");
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 2, 2026, 11, 200.50), "
        "(1, 5, 2026, 11, 99.50), (1, 2, 2026, 12, 80.00), (1, 5, 2027, 1, 40.00), (0, 5, 2026, 11, 2500.00)");

    struct Lugar {
        const char* nome;
        const char* consulta;  // its rows' count and amounts, of the categories in "%"
    };
    const Lugar lugares[] = {
        {"entries", "SELECT COUNT(*), SUM(d.C_VALOR) FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = "
                    "f.C_CODFIN WHERE f.C_CODCAT IN (%)"},
        {"card purchases", "SELECT COUNT(*), SUM(d.C_VALOR) FROM tbl_financeiro f JOIN tbl_cartoes k ON k.C_CODCTA = "
                           "f.C_CODCTA JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN WHERE f.C_CODCAT IN (%)"},
        {"parts", "SELECT COUNT(*), SUM(C_VALOR) FROM tbl_financeiro_partes WHERE C_CODCAT IN (%)"},
        {"series", "SELECT COUNT(*), SUM(C_VALOR) FROM tbl_recorrencias WHERE C_CODCAT IN (%)"},
        {"series' parts", "SELECT COUNT(*), SUM(C_VALOR) FROM tbl_recorrencias_partes WHERE C_CODCAT IN (%)"},
        {"rules", "SELECT COUNT(*) FROM tbl_importacao_regras WHERE C_CODCAT IN (%)"},
        {"learnt splits", "SELECT COUNT(*), SUM(C_VALOR) FROM tbl_importacao_regras_partes WHERE C_CODCAT IN (%)"},
        {"import's undo", "SELECT COUNT(*) FROM tbl_importacao_chaves WHERE C_CODCAT_ANTES IN (%)"},
        {"cards' IOF", "SELECT COUNT(*) FROM tbl_cartoes WHERE C_CODCAT_IOF IN (%)"},
        {"budget", "SELECT C_TIPO, C_ANO, C_MES, SUM(C_VALOR) FROM tbl_orcamento WHERE C_CODCAT IN (%) GROUP BY 1, 2, 3 "
                   "ORDER BY 1, 2, 3"},
        {"budget's sums", "SELECT C_TIPO, C_ANO, C_MES, SUM(C_VALOR) FROM tbl_orcamento_realizado WHERE C_CODCAT IN (%) "
                          "GROUP BY 1, 2, 3 HAVING SUM(C_VALOR) <> 0 ORDER BY 1, 2, 3"},
    };
    auto em = [](const char* consulta, const char* cats) {
        std::string s = consulta;
        return s.replace(s.find('%'), 1, cats);
    };
    std::vector<std::string> antes;
    for (const Lugar& l : lugares) {
        antes.push_back(linhas(em(l.consulta, "2, 5")));
        for (const char* c : {"2", "5"}) {
            const std::string r = linhas(em(l.consulta, c));
            EXPECT_TRUE(!r.empty() && r != "0|\n" && r != "0|NULL|\n") << l.nome << " of " << c << ": " << r;
        }
    }
    const std::string saldos = linhas("SELECT * FROM tbl_saldos_contas ORDER BY C_CODCTA");
    const std::string outras = linhas(em(lugares[0].consulta, "4")) + linhas(em(lugares[2].consulta, "4"));

    ASSERT_EQ(categorias::Mesclar(2, 5), "");
    for (std::size_t i = 0; i < std::size(lugares); ++i) {
        SCOPED_TRACE(lugares[i].nome);
        EXPECT_EQ(linhas(em(lugares[i].consulta, "5")), antes[i]);
    }
    EXPECT_EQ(onde_nomeada(2), "");
    EXPECT_EQ(linhas("SELECT * FROM tbl_saldos_contas ORDER BY C_CODCTA"), saldos);
    EXPECT_EQ(linhas(em(lugares[0].consulta, "4")) + linhas(em(lugares[2].consulta, "4")), outras);
    // The kept sums, category by category, are the rows' and parts' full sums.
    EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCAT, C_ANO, C_MES, CAST(C_VALOR AS DECIMAL(16,2)) FROM tbl_orcamento_realizado "
                     "WHERE C_VALOR <> 0 ORDER BY 1, 2, 3, 4"),
              linhas("SELECT f.C_TIPO, COALESCE(p.C_CODCAT, f.C_CODCAT, 0), YEAR(d.C_DATA), MONTH(d.C_DATA), "
                     "CAST(SUM(COALESCE(p.C_VALOR, d.C_VALOR)) AS DECIMAL(16,2)) s FROM tbl_financeiro f JOIN "
                     "tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN LEFT JOIN tbl_financeiro_partes p ON "
                     "p.C_CODFIN_COMP = d.C_CODFIN_COMP WHERE f.C_TIPO IN (0, 1) GROUP BY 1, 2, 3, 4 HAVING s <> 0 "
                     "ORDER BY 1, 2, 3, 4"));
}

// A month budgeted on both, the two related in the tree: the one above already covers what
// the one under it plans (the month's total counts it alone), so its figure stays, never the
// two added; two apart are added. Casa 1000 (carried), Contas 300, Luz 120, Lazer 200.
TEST_F(MesclarCategorias, ABudgetCoveredByTheOtherIsNotAddedTwice) {
    struct Caso {
        std::int32_t origem, destino;
        const char* orcamento;  // C_CODCAT|C_VALOR|C_ACUMULAR after
    };
    const Caso casos[] = {
        {3, 2, "1|1000.00|1|\n2|300.00|0|\n5|200.00|0|\n"},   // Luz into Contas, above it
        {3, 1, "1|1000.00|1|\n2|300.00|0|\n5|200.00|0|\n"},   // Luz into Casa, two levels up
        {1, 3, "2|300.00|0|\n3|1000.00|1|\n5|200.00|0|\n"},   // Casa into Luz, under it
        {2, 5, "1|1000.00|1|\n3|120.00|0|\n5|500.00|0|\n"},   // Contas into Lazer, apart
        {4, 2, "1|1000.00|1|\n2|300.00|0|\n3|120.00|0|\n5|200.00|0|\n"},  // Aluguel (none) into Contas
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.origem) + " into " + std::to_string(c.destino));
        sql("DELETE FROM tbl_orcamento");
        sql("DELETE FROM tbl_categorias");
        arvore();
        sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR, C_ACUMULAR) VALUES (1, 1, 2026, 11, "
            "1000, 1), (1, 2, 2026, 11, 300, 0), (1, 3, 2026, 11, 120, 0), (1, 5, 2026, 11, 200, 0)");
        ASSERT_EQ(categorias::Mesclar(c.origem, c.destino), "");
        EXPECT_EQ(linhas("SELECT C_CODCAT, CAST(C_VALOR AS CHAR), C_ACUMULAR FROM tbl_orcamento ORDER BY C_CODCAT"),
                  c.orcamento);
    }
}

// A merge of a category with one above or under it, at any depth, leaves every category once
// in a tree without a cycle.
TEST_F(MesclarCategorias, AMergeAlongABranchNeverClosesACycle) {
    struct Caso {
        std::int32_t origem, destino;
        std::vector<std::string> arvore;
    };
    const Caso casos[] = {
        {2, 1, {"Casa", "Casa: Água", "Casa: Aluguel", "Casa: Luz", "Lazer"}},
        {3, 1, {"Casa", "Casa: Aluguel", "Casa: Contas", "Casa: Contas: Água", "Lazer"}},
        {1, 3, {"Lazer", "Luz", "Luz: Aluguel", "Luz: Contas", "Luz: Contas: Água"}},
        {2, 3, {"Casa", "Casa: Aluguel", "Casa: Luz", "Casa: Luz: Água", "Lazer"}},
        {1, 5, {"Lazer", "Lazer: Aluguel", "Lazer: Contas", "Lazer: Contas: Água", "Lazer: Contas: Luz"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.origem) + " into " + std::to_string(c.destino));
        sql("DELETE FROM tbl_categorias");
        arvore();
        ASSERT_EQ(categorias::Mesclar(c.origem, c.destino), "");
        EXPECT_EQ(categorias::EmCiclo(categorias::Ler()), 0);
        EXPECT_EQ(caminhos(), c.arvore);
    }
}

// The server refuses one of the merge's statements on its way (a card's row it may not
// change): every table stays as it was, the category merged too.
TEST_F(MesclarCategorias, AMergeThatFailsOnItsWayLeavesNothingHalfDone) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco'), (2, 'Cartão')");
    sql("INSERT INTO tbl_cartoes (C_CODCTA, C_CODCAT_IOF) VALUES (2, 2)");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 2)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(1, 1, '2026-11-05', 100.10, 1), (2, 1, '2026-11-06', 50.00, 1)");
    sql("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (2, 1, 2, 20.00), "
        "(2, 2, 5, 30.00)");
    sql("INSERT INTO tbl_importacao_regras (C_CODREGRA, C_TEXTO, C_CODCAT) VALUES (1, 'ENEL', 2)");
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 2, 2026, 11, 200.50), "
        "(1, 5, 2026, 11, 99.50)");
    auto livros = [&] {
        std::string out;
        for (const char* t : {"tbl_categorias", "tbl_financeiro", "tbl_financeiro_partes", "tbl_financeiro_historico",
                              "tbl_importacao_regras", "tbl_cartoes", "tbl_orcamento", "tbl_orcamento_realizado",
                              "tbl_saldos_contas"})
            out += std::string(t) + ":\n" + linhas(std::string("SELECT * FROM ") + t + " ORDER BY 1, 2");
        return out;
    };
    const std::string antes = livros();
    sql("CREATE TRIGGER trg_teste_recusa BEFORE UPDATE ON tbl_cartoes FOR EACH ROW SIGNAL SQLSTATE '45000' SET "
        "MESSAGE_TEXT = 'recusado no teste'");
    EXPECT_THROW(categorias::Mesclar(2, 5), vb::Error);
    sql("DROP TRIGGER trg_teste_recusa");
    EXPECT_EQ(livros(), antes);
    // And the same merge, unhindered, goes through.
    EXPECT_EQ(categorias::Mesclar(2, 5), "");
    EXPECT_EQ(onde_nomeada(2), "");
}

}  // namespace
}  // namespace fintaro
