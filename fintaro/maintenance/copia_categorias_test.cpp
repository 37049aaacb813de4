// The categories' tree goes into a backup and comes back whole; a backup of the version before
// it restores with every category at the first level; one whose categories close a cycle is
// refused as damaged, naming the row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fs = std::filesystem;

namespace {


// The fixture's four categories make a tree three levels deep beside a lone first-level one, so a
// restore has both filled and NULL parents to bring back.
class CopiaCategorias : public fintaro::testing::ManutencaoTest {
protected:
    void preparar(const std::string& base) {
        abrir_base(base);
        estrutura_na_pasta();
        // Casa > Contas > Luz, Lazer.
        fintaro::ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO, C_CODCAT_PAI) VALUES (1, 'Casa', "
                                    "NULL), (2, 'Contas', 1), (3, 'Luz', 2), (4, 'Lazer', NULL)");
    }
    // The tree as text, one row a line in code order, so two states of the table compare with a
    // plain string comparison.
    static std::string arvore() {
        return linhas_da_base("SELECT C_CODCAT, C_DESCRICAO, C_CODCAT_PAI FROM tbl_categorias ORDER BY C_CODCAT");
    }
};

TEST_F(CopiaCategorias, TheTreeComesBackWhole) {
    preparar("fintaro_rest_arvore");
    const std::string esperado = arvore();
    const fs::path ict = arquivo_de_backup("arvore");
    // Every link is changed from what the backup holds: Casa goes from NULL to 4, Contas and Luz
    // from their parents to NULL. A restore that left the table alone would fail the comparison.
    fintaro::ConexaoDb->Execute("UPDATE tbl_categorias SET C_CODCAT_PAI = NULL");
    fintaro::ConexaoDb->Execute("UPDATE tbl_categorias SET C_CODCAT_PAI = 4 WHERE C_CODCAT = 1");
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(arvore(), esperado);
    // The expected text is also written out, as two equal but empty trees would pass the
    // comparison above.
    EXPECT_EQ(esperado, "1|Casa|NULL|\n2|Contas|1|\n3|Luz|2|\n4|Lazer|NULL|\n");
}

TEST_F(CopiaCategorias, ABackupOfTheVersionBeforeTheTreeRestoresEveryCategoryAtTheFirstLevel) {
    preparar("fintaro_rest_sem_arvore");
    // The index goes in the same statement as its column, and the backup is then taken from a
    // table that has no parent at all.
    fintaro::ConexaoDb->Execute("ALTER TABLE tbl_categorias DROP INDEX ix_categorias_pai, DROP COLUMN C_CODCAT_PAI");
    const fs::path antigo = arquivo_de_backup("antes_da_arvore");
    fintaro::ExecutarScript(*fintaro::ConexaoDb, fintaro::ScriptEstrutura());
    // A link made after the backup: Lazer under Casa must be gone once the old file is restored.
    fintaro::ConexaoDb->Execute("UPDATE tbl_categorias SET C_CODCAT_PAI = 1 WHERE C_CODCAT = 4");
    bool ok = false;
    restaurar(antigo, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(arvore(), "1|Casa|NULL|\n2|Contas|NULL|\n3|Luz|NULL|\n4|Lazer|NULL|\n");
}

TEST_F(CopiaCategorias, CategoriesClosingACycleMakeTheBackupDamaged) {
    preparar("fintaro_rest_arvore_ciclo");
    // No road of the program writes it: by hand, Casa under its own Luz.
    fintaro::ConexaoDb->Execute("UPDATE tbl_categorias SET C_CODCAT_PAI = 3 WHERE C_CODCAT = 1");
    // The backup is taken while the cycle stands: Casa 1 under 3, Luz 3 under 2, Contas 2 under 1.
    const fs::path ict = arquivo_de_backup("ciclo");
    fintaro::ConexaoDb->Execute("UPDATE tbl_categorias SET C_CODCAT_PAI = NULL WHERE C_CODCAT = 1");
    const std::string antes = arvore();
    // Starts as the opposite of what is expected, so a restore that never sets it fails the test.
    bool ok = true;
    restaurar(ict, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_NE(caixas_[0].texto.find("na tabela tbl_categorias, a linha de C_CODCAT 1 tem a categoria superior "
                                    "C_CODCAT_PAI 3, que a põe dentro dela mesma."),
              std::string::npos)
        << caixas_[0].texto;
    EXPECT_EQ(arvore(), antes);
}

}  // namespace
