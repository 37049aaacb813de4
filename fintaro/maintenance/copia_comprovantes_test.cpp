// Receipts go into a backup and come back byte for byte, ten megabytes each; a receipt of an
// entry that is gone (in the bin) comes back too; a backup of the version before them restores
// with none; one whose name names a folder or whose bytes are not its kind is refused as
// damaged, naming the row.
#include <gtest/gtest.h>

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

class CopiaComprovantes : public fintaro::testing::ManutencaoTest {
protected:
    void preparar(const std::string& base) {
        base_para_restaurar(base);
        auto& db = *fintaro::ConexaoDb;
        db.Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
        db.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 1, 1), (2, 1, 1)");
        // Ten megabytes each (the default limit), made by the server; the PDF's bytes are those a
        // dump must escape (NUL, tab, line breaks, quotes, backslash) and high ones; entry 7 is
        // gone (its receipt waits in the bin).
        db.Execute("INSERT INTO tbl_comprovantes (C_CODCOMP, C_CODFIN, C_NOME, C_TIPO, C_TAMANHO, C_DADOS, C_DATA) VALUES "
                   "(1, 1, 'foto do recibo.jpg', 1, 10485760, CONCAT(0xFFD8FF, REPEAT('j', 10485757)), '2026-12-01 10:00:00'), "
                   "(2, 1, 'nota fiscal ção.pdf', 3, 10485760, CONCAT('%PDF-', REPEAT(CONCAT(0x00090A0D27225C5C, "
                   "UNHEX('FF80')), 1048575), 'xxxxx'), '2026-12-01 10:01:00'), "
                   "(3, 7, 'boleto.png', 2, 8, 0x89504E470D0A1A0A, '2026-12-02 09:00:00')");
    }
    // The receipt of entry 7 broken by `mudanca`: the restore refuses the backup saying `dito`.
    void recusada(const char* mudanca, const char* dito) {
        preparar("fintaro_rest_comprovante_ruim");
        fintaro::ConexaoDb->Execute("DELETE FROM tbl_comprovantes WHERE C_CODCOMP < 3");
        fintaro::ConexaoDb->Execute(mudanca);
        const fs::path ict = arquivo_de_backup("comprovante_ruim");
        const std::string antes = comprovantes();
        bool ok = true;
        restaurar(ict, ok);
        EXPECT_FALSE(ok);
        ASSERT_EQ(caixas_.size(), 1u);
        EXPECT_NE(caixas_[0].texto.find("na tabela tbl_comprovantes, " + std::string(dito)), std::string::npos)
            << caixas_[0].texto;
        EXPECT_EQ(comprovantes(), antes);
    }
    static std::string comprovantes() {
        return linhas_da_base("SELECT C_CODCOMP, C_CODFIN, C_NOME, C_TIPO, C_TAMANHO, LENGTH(C_DADOS), MD5(C_DADOS), C_DATA FROM "
                      "tbl_comprovantes ORDER BY C_CODCOMP");
    }
};

TEST_F(CopiaComprovantes, TheReceiptsComeBackByteForByte) {
    preparar("fintaro_rest_comprovantes");
    const std::string esperado = comprovantes();
    ASSERT_NE(esperado.find("|10485760|10485760|"), std::string::npos) << esperado;
    const fs::path ict = arquivo_de_backup("comprovantes");
    fintaro::ConexaoDb->Execute("DELETE FROM tbl_comprovantes WHERE C_CODCOMP = 2");
    fintaro::ConexaoDb->Execute("UPDATE tbl_comprovantes SET C_DADOS = 0xFFD8FF00, C_TAMANHO = 4 WHERE C_CODCOMP = 1");
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(comprovantes(), esperado);
}

TEST_F(CopiaComprovantes, ABackupOfTheVersionBeforeThemRestoresWithNone) {
    preparar("fintaro_rest_sem_comprovantes");
    auto& db = *fintaro::ConexaoDb;
    db.Execute("DROP TABLE tbl_comprovantes");
    const fs::path antigo = arquivo_de_backup("antes_dos_comprovantes");
    fintaro::ExecutarScript(db, fintaro::ScriptEstrutura());
    db.Execute("INSERT INTO tbl_comprovantes (C_CODFIN, C_NOME, C_TIPO, C_TAMANHO, C_DADOS, C_DATA) VALUES "
               "(1, 'x.pdf', 3, 5, '%PDF-', NOW())");
    bool ok = false;
    restaurar(antigo, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(comprovantes(), "");
}

TEST_F(CopiaComprovantes, ANameWithAFolderMakesTheBackupDamaged) {
    recusada("UPDATE tbl_comprovantes SET C_NOME = '../../.bashrc' WHERE C_CODCOMP = 3",
             "a linha de C_CODCOMP 3 tem o nome C_NOME");
}

TEST_F(CopiaComprovantes, AProgramCalledAPhotoMakesTheBackupDamaged) {
    recusada("UPDATE tbl_comprovantes SET C_DADOS = 0x7F454C46020101, C_TAMANHO = 7 WHERE C_CODCOMP = 3",
             "a linha de C_CODCOMP 3 tem o tipo C_TIPO");
}

TEST_F(CopiaComprovantes, ALengthThatIsNotItsBytesMakesTheBackupDamaged) {
    recusada("UPDATE tbl_comprovantes SET C_TAMANHO = 9 WHERE C_CODCOMP = 3", "a linha de C_CODCOMP 3 tem o tamanho C_TAMANHO");
}

}  // namespace
