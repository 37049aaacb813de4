// The parts of split entries go into a backup and come back whole, the budget's sums made
// again with them; a backup of the version before them restores with no entry split; one
// holding a part of no amount is refused as damaged, naming the row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fs = std::filesystem;

namespace {


// Fixture of three instalments, two of them split, which CopiaModelos extends with the parts of a
// series and of a shop rule. The tests follow one path: fill a database, read its parts as text,
// write a backup, change the books so that they differ from the file, restore, and compare the
// text again. Where a refusal is expected, the text read before the restore must still hold after
// it.
class CopiaPartes : public fintaro::testing::ManutencaoTest {
protected:
    // Opens `base` and fills it with codes given by hand, since the tests and the expected texts
    // name the rows by them. The parts of an instalment add up to its amount: 210 + 40 = 250 for
    // instalment 1 and 690 + 110 = 800 for instalment 2. Instalment 3, of 810, has no part.
    void preparar(const std::string& base) {
        abrir_base(base);
        estrutura_na_pasta();
        auto& db = *fintaro::ConexaoDb;
        db.Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
        db.Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Mercado'), (2, 'Limpeza'), "
                   "(3, 'Condomínio'), (4, 'Água')");
        // A market receipt in two parts, a condomínio bill with its water apart, a rent unsplit.
        db.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 1), (2, 1, 1, 3), "
                   "(3, 1, 1, 3)");
        db.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
                   "(1, 1, '2024-03-05', 250.00, 1), (2, 2, '2024-03-10', 800.00, 0), (3, 3, '2024-04-10', 810.00, 0)");
        // C_CODPAR is left to the table. The order of these rows matters, because refusals name an
        // entry's part by that code: the second row is C_CODPAR 2.
        db.Execute("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR, C_OBSERVACAO) VALUES "
                   "(1, 1, 1, 210.00, 'comida'), (1, 2, 2, 40.00, ''), (2, 1, 3, 690.00, ''), (2, 2, 4, 110.00, 'água')");
    }
    // The parts as one text, sorted so that two readings can be compared. C_CODPAR is not among
    // the columns, so the comparison says nothing about it.
    static std::string partes() {
        return linhas_da_base("SELECT C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR, C_OBSERVACAO FROM tbl_financeiro_partes ORDER BY "
                      "C_CODFIN_COMP, C_ORDEM");
    }
    // The budget's sums by type, category, year and month. Rows of zero are passed over, so a sum
    // that fell to nothing reads the same as one that was never there.
    static std::string realizado() {
        return linhas_da_base("SELECT C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR FROM tbl_orcamento_realizado WHERE C_VALOR <> 0 "
                      "ORDER BY C_TIPO, C_CODCAT, C_ANO, C_MES");
    }
};

TEST_F(CopiaPartes, ThePartsComeBackWholeAndTheBudgetCountsThem) {
    preparar("fintaro_rest_partes");
    const std::string esperado = partes();
    const fs::path ict = arquivo_de_backup("partes");
    fintaro::ConexaoDb->Execute("DELETE FROM tbl_financeiro_partes WHERE C_CODFIN_COMP = 2");
    // Instalment 2 has lost its parts by now, so this reaches only the first part of instalment 1.
    // The restore then has rows to put back and a row to set right.
    fintaro::ConexaoDb->Execute("UPDATE tbl_financeiro_partes SET C_CODCAT = 2, C_VALOR = 250.00 WHERE C_ORDEM = 1");
    // Starts as the opposite of what is expected, so a restore that never sets it fails the test.
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(partes(), esperado);
    // Compared with a literal too: two empty readings would be equal and prove nothing.
    EXPECT_EQ(esperado, "1|1|1|210|comida|\n1|2|2|40||\n2|1|3|690||\n2|2|4|110|água|\n");
    fintaro::GarantirSaldos(*fintaro::ConexaoDb);
    // By hand: Mercado 210 and Limpeza 40 in March; Condomínio 690 and Água 110 in March, 810 in April.
    EXPECT_EQ(realizado(), "1|1|2024|3|210|\n1|2|2024|3|40|\n1|3|2024|3|690|\n1|3|2024|4|810|\n1|4|2024|3|110|\n");
}

TEST_F(CopiaPartes, ABackupOfTheVersionBeforeThePartsRestoresNoEntrySplit) {
    preparar("fintaro_rest_sem_partes");
    auto& db = *fintaro::ConexaoDb;
    db.Execute("DELETE FROM tbl_financeiro_partes");
    fintaro::RemoverGatilhos(db);
    db.Execute("DROP TABLE tbl_financeiro_partes");
    // Made while the table does not exist, as in a database of the version before the parts.
    const fs::path antigo = arquivo_de_backup("antes_das_partes");
    fintaro::ExecutarScript(db, fintaro::ScriptEstrutura());
    // A part in the current books that the old file knows nothing of. The restore has to take it
    // away, or partes() would not come back empty.
    db.Execute("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (1, 1, 2, 250.00)");
    bool ok = false;
    restaurar(antigo, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(partes(), "");
    fintaro::GarantirSaldos(db);
    // With no parts, each instalment counts whole in its entry's category: 250 in category 1 and
    // 800 in category 3 for March, 810 in category 3 for April. Unpaid instalments count as well.
    EXPECT_EQ(realizado(), "1|1|2024|3|250|\n1|3|2024|3|800|\n1|3|2024|4|810|\n");
}

TEST_F(CopiaPartes, APartOfNoAmountMakesTheBackupDamaged) {
    preparar("fintaro_rest_parte_zero");
    fintaro::ConexaoDb->Execute("UPDATE tbl_financeiro_partes SET C_VALOR = 0 WHERE C_CODFIN_COMP = 1 AND C_ORDEM = 2");
    const fs::path ict = arquivo_de_backup("parte_zero");
    // Read after the update, so the part of zero belongs to what must stay as it was.
    const std::string antes = partes();
    bool ok = true;
    restaurar(ict, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_NE(caixas_[0].texto.find("na tabela tbl_financeiro_partes, a linha de C_CODPAR 2 tem o valor C_VALOR"),
              std::string::npos)
        << caixas_[0].texto;
    EXPECT_EQ(partes(), antes);
}

// A split series' parts and a shop rule's learnt split, beside the entries' parts.
class CopiaModelos : public CopiaPartes {
protected:
    // Adds series 7 (690 + 110 = 800) and rule 5 (210 + 40) to the books of preparar, so the three
    // tables of parts hold rows at the same time. The refusals expected below name these codes.
    void preparar_modelos(const std::string& base) {
        preparar(base);
        auto& db = *fintaro::ConexaoDb;
        db.Execute("INSERT INTO tbl_recorrencias (C_CODREC, C_TIPO, C_CODCTA, C_CODCAT, C_VALOR, C_INICIO) VALUES "
                   "(7, 1, 1, 3, 800.00, '2024-03-10')");
        db.Execute("INSERT INTO tbl_recorrencias_partes (C_CODREC, C_ORDEM, C_CODCAT, C_VALOR, C_OBSERVACAO) VALUES "
                   "(7, 1, 3, 690.00, 'taxa'), (7, 2, 4, 110.00, '')");
        db.Execute("INSERT INTO tbl_importacao_regras (C_CODREGRA, C_TEXTO, C_CODCAT) VALUES (5, 'MERCADO BOM', 1)");
        db.Execute("INSERT INTO tbl_importacao_regras_partes (C_CODREGRA, C_ORDEM, C_CODCAT, C_VALOR, C_OBSERVACAO) VALUES "
                   "(5, 1, 1, 210.00, 'comida'), (5, 2, 2, 40.00, '')");
    }
    // Series first, then rules, in one text: a change in either table shows in a single
    // comparison.
    static std::string modelos() {
        return linhas_da_base("SELECT C_CODREC, C_ORDEM, C_CODCAT, C_VALOR, C_OBSERVACAO FROM tbl_recorrencias_partes ORDER "
                              "BY C_CODREC, C_ORDEM") +
               linhas_da_base("SELECT C_CODREGRA, C_ORDEM, C_CODCAT, C_VALOR, C_OBSERVACAO FROM tbl_importacao_regras_partes "
                              "ORDER BY C_CODREGRA, C_ORDEM");
    }
};

TEST_F(CopiaModelos, TheSplitsOfASeriesAndOfAShopsRuleComeBackWhole) {
    preparar_modelos("fintaro_rest_modelos");
    const std::string esperado = modelos();
    EXPECT_EQ(esperado, "7|1|3|690|taxa|\n7|2|4|110||\n5|1|1|210|comida|\n5|2|2|40||\n");
    const fs::path ict = arquivo_de_backup("modelos");
    fintaro::ConexaoDb->Execute("DELETE FROM tbl_recorrencias_partes");
    // One table is emptied and the other overwritten, so the restore must both add rows and
    // replace them.
    fintaro::ConexaoDb->Execute("UPDATE tbl_importacao_regras_partes SET C_VALOR = 1");
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(modelos(), esperado);
}

// A part of no amount in either makes the backup damaged, naming its row.
TEST_F(CopiaModelos, APartOfNoAmountInEitherMakesTheBackupDamaged) {
    struct Caso {
        const char* tabela;
        const char* onde;
        const char* linha;
    } casos[] = {
        {"tbl_recorrencias_partes", "C_CODREC = 7 AND C_ORDEM = 2", "a linha de C_CODREC 7 e C_ORDEM 2 tem o valor C_VALOR"},
        {"tbl_importacao_regras_partes", "C_CODREGRA = 5 AND C_ORDEM = 1",
         "a linha de C_CODREGRA 5 e C_ORDEM 1 tem o valor C_VALOR"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabela);
        // Each case gets a database of its own, numbered by `n`, so the zero written for one table
        // is not there when the next is tried.
        preparar_modelos("fintaro_rest_modelo_zero_" + std::to_string(++n));
        fintaro::ConexaoDb->Execute(std::string("UPDATE ") + c.tabela + " SET C_VALOR = 0 WHERE " + c.onde);
        const fs::path ict = arquivo_de_backup(std::string("zero_") + c.tabela);
        const std::string antes = modelos();
        // Boxes pile up from case to case, and the count of exactly one below is for this restore
        // alone.
        caixas_.clear();
        bool ok = true;
        restaurar(ict, ok);
        EXPECT_FALSE(ok);
        ASSERT_EQ(caixas_.size(), 1u);
        EXPECT_NE(caixas_[0].texto.find(std::string("na tabela ") + c.tabela + ", " + c.linha), std::string::npos)
            << caixas_[0].texto;
        EXPECT_EQ(modelos(), antes);
        // A refused restore can leave its window up. It is closed here so that the next case
        // starts without it.
        if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) {
            tela->BloquearBotoes(false);
            tela->Unload();
        }
    }
}

// The three tables of parts under the same rules: a part numbered below 1 makes the backup
// damaged, naming its row; a part of a whole or of a category that is gone comes back as it was
// and is counted.
struct CasoDePartes {
    const char* tabela;
    // A WHERE condition, put as it is into the UPDATE that numbers this part 0.
    const char* primeira;          // its first part of the fixture
    // Written for the row after that UPDATE. Parts of series and rules are named by their whole
    // and order, so the order reads 0 there and not 1; an entry's part is named by C_CODPAR, which
    // the UPDATE leaves alone.
    const char* linha;             // that part as the refusal names it
    const char* sem_dono;          // a part of a whole the books lack
    const char* sem_categoria;     // a part of a category the books lack
    // Must select those two rows and none of the fixture's own.
    const char* consulta_soltas;   // those two as they come back
};

// Whole 99 and category 98 exist nowhere in the fixture. For entries the part without a category
// goes to instalment 3, which has no other, so the query can filter by instalment; series and
// rules get it as a third part, found by its category.
const CasoDePartes CasosDePartes[] = {
    {"tbl_financeiro_partes", "C_CODFIN_COMP = 1 AND C_ORDEM = 1", "a linha de C_CODPAR 1 tem a ordem C_ORDEM 0",
     "INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (99, 1, 1, 5.00)",
     "INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (3, 1, 98, 810.00)",
     "SELECT C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR FROM tbl_financeiro_partes WHERE C_CODFIN_COMP IN (3, 99) ORDER BY "
     "C_CODFIN_COMP"},
    {"tbl_recorrencias_partes", "C_CODREC = 7 AND C_ORDEM = 1", "a linha de C_CODREC 7 e C_ORDEM 0 tem a ordem C_ORDEM 0",
     "INSERT INTO tbl_recorrencias_partes (C_CODREC, C_ORDEM, C_CODCAT, C_VALOR) VALUES (99, 1, 1, 5.00)",
     "INSERT INTO tbl_recorrencias_partes (C_CODREC, C_ORDEM, C_CODCAT, C_VALOR) VALUES (7, 3, 98, 1.00)",
     "SELECT C_CODREC, C_ORDEM, C_CODCAT, C_VALOR FROM tbl_recorrencias_partes WHERE C_CODREC = 99 OR C_CODCAT = 98 ORDER "
     "BY C_CODREC"},
    {"tbl_importacao_regras_partes", "C_CODREGRA = 5 AND C_ORDEM = 1",
     "a linha de C_CODREGRA 5 e C_ORDEM 0 tem a ordem C_ORDEM 0",
     "INSERT INTO tbl_importacao_regras_partes (C_CODREGRA, C_ORDEM, C_CODCAT, C_VALOR) VALUES (99, 1, 1, 5.00)",
     "INSERT INTO tbl_importacao_regras_partes (C_CODREGRA, C_ORDEM, C_CODCAT, C_VALOR) VALUES (5, 3, 98, 1.00)",
     "SELECT C_CODREGRA, C_ORDEM, C_CODCAT, C_VALOR FROM tbl_importacao_regras_partes WHERE C_CODREGRA = 99 OR C_CODCAT = "
     "98 ORDER BY C_CODREGRA"},
};

TEST_F(CopiaModelos, APartNumberedBelowOneInAnyTableOfPartsMakesTheBackupDamaged) {
    int n = 0;
    for (const CasoDePartes& c : CasosDePartes) {
        SCOPED_TRACE(c.tabela);
        preparar_modelos("fintaro_rest_parte_ordem_" + std::to_string(++n));
        fintaro::ConexaoDb->Execute(std::string("UPDATE ") + c.tabela + " SET C_ORDEM = 0 WHERE " + c.primeira);
        const fs::path ict = arquivo_de_backup(std::string("ordem_") + c.tabela);
        // All three tables are compared, as a refusal over one of them must leave the other two
        // alone as well.
        const std::string antes = partes() + modelos();
        caixas_.clear();
        bool ok = true;
        restaurar(ict, ok);
        EXPECT_FALSE(ok);
        ASSERT_EQ(caixas_.size(), 1u);
        // The comma after the text closes the number, so a longer value that merely begins with 0
        // does not match.
        EXPECT_NE(caixas_[0].texto.find(std::string("na tabela ") + c.tabela + ", " + c.linha + ", "), std::string::npos)
            << caixas_[0].texto;
        EXPECT_EQ(partes() + modelos(), antes);
        if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) {
            tela->BloquearBotoes(false);
            tela->Unload();
        }
    }
}

TEST_F(CopiaModelos, APartOfAWholeOrACategoryThatIsGoneComesBackAndIsCounted) {
    int n = 0;
    for (const CasoDePartes& c : CasosDePartes) {
        SCOPED_TRACE(c.tabela);
        preparar_modelos("fintaro_rest_parte_solta_" + std::to_string(++n));
        fintaro::ConexaoDb->Execute(c.sem_dono);
        fintaro::ConexaoDb->Execute(c.sem_categoria);
        // Read before the backup, while the two loose rows are in the books, to be compared with
        // what the file gives back.
        const std::string soltas = linhas_da_base(c.consulta_soltas);
        const std::string antes = partes() + modelos();
        const fs::path ict = arquivo_de_backup(std::string("soltas_") + c.tabela);
        // Empties the table, so whatever is read from it afterwards came from the file.
        fintaro::ConexaoDb->Execute(std::string("DELETE FROM ") + c.tabela);
        caixas_.clear();
        bool ok = false;
        restaurar(ict, ok);
        ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
        EXPECT_EQ(linhas_da_base(c.consulta_soltas), soltas);
        EXPECT_EQ(partes() + modelos(), antes);
        ASSERT_EQ(caixas_.size(), 1u);
        // One row lacks its whole and the other its category. Each breaks a single reference (the
        // part of whole 99 has the existing category 1), hence 2 and not more.
        EXPECT_NE(caixas_[0].texto.find("2 linhas apontam para uma conta, um lançamento ou uma categoria que não existe."),
                  std::string::npos)
            << caixas_[0].texto;
        if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) tela->Unload();
    }
}

}  // namespace
