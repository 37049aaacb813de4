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


class CopiaPartes : public fintaro::testing::ManutencaoTest {
protected:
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
        db.Execute("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR, C_OBSERVACAO) VALUES "
                   "(1, 1, 1, 210.00, 'comida'), (1, 2, 2, 40.00, ''), (2, 1, 3, 690.00, ''), (2, 2, 4, 110.00, 'água')");
    }
    static std::string partes() {
        return linhas_da_base("SELECT C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR, C_OBSERVACAO FROM tbl_financeiro_partes ORDER BY "
                      "C_CODFIN_COMP, C_ORDEM");
    }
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
    fintaro::ConexaoDb->Execute("UPDATE tbl_financeiro_partes SET C_CODCAT = 2, C_VALOR = 250.00 WHERE C_ORDEM = 1");
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(partes(), esperado);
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
    const fs::path antigo = arquivo_de_backup("antes_das_partes");
    fintaro::ExecutarScript(db, fintaro::ScriptEstrutura());
    db.Execute("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (1, 1, 2, 250.00)");
    bool ok = false;
    restaurar(antigo, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(partes(), "");
    fintaro::GarantirSaldos(db);
    EXPECT_EQ(realizado(), "1|1|2024|3|250|\n1|3|2024|3|800|\n1|3|2024|4|810|\n");
}

TEST_F(CopiaPartes, APartOfNoAmountMakesTheBackupDamaged) {
    preparar("fintaro_rest_parte_zero");
    fintaro::ConexaoDb->Execute("UPDATE tbl_financeiro_partes SET C_VALOR = 0 WHERE C_CODFIN_COMP = 1 AND C_ORDEM = 2");
    const fs::path ict = arquivo_de_backup("parte_zero");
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

}  // namespace
