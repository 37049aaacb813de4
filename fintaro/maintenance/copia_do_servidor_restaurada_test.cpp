// The server's nightly copy of books with more rows than a page of the restore's, in many INSERT
// statements (a small packet for the tool), gzipped, comes back whole through the restore,
// which reads the file as it comes: every row, amount and text as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/conexao.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace fs = std::filesystem;

namespace {

// Adds to the maintenance fixture a fingerprint of a table, so that books of many rows are
// compared by one short string before the copy and after the restore.
class CopiaDoServidorRestaurada : public fintaro::testing::ManutencaoTest {
protected:
    // Gives the row count, a space and the MD5 of the rows joined in order, their values parted by
    // '|' and the rows by a newline. The count tells at once whether a failure is of missing rows
    // or of changed ones.
    static std::string resumo(const std::string& tabela, const std::string& colunas) {
        // GROUP_CONCAT cuts its result at this length: a digest of a cut text would cover only the
        // first rows, and a difference further on would go unseen.
        fintaro::ConexaoDb->Execute("SET SESSION group_concat_max_len = 1073741824");
        auto rs = fintaro::ConexaoDb->Execute("SELECT COUNT(*), MD5(GROUP_CONCAT(CONCAT_WS('|', " + colunas +
                                              ") ORDER BY 1 SEPARATOR '\\n')) FROM " + tabela);
        return rs->Fields(std::size_t{0}).Value().to_string() + " " + rs->Fields(std::size_t{1}).Value().to_string();
    }
};

TEST_F(CopiaDoServidorRestaurada, ManyRowsInManyStatementsComeBackWhole) {
    for (const char* p : {"/usr/bin/mariadb-dump", "/usr/bin/gzip"})
        if (!fs::exists(p)) GTEST_SKIP() << p << " is not installed";
    const std::string base = "fintaro_rest_servidor";
    abrir_base(base);
    fs::create_directories(pasta_ / "Sql");
    // The variable is asserted before it is used, since a path cannot be built from a null
    // pointer.
    const char* bin = std::getenv("PELISK_BINARY_DIR");
    ASSERT_TRUE(bin);
    fs::copy_file(fs::path(bin) / "fintaro" / "Sql" / "Structure.db", pasta_ / "Sql" / "Structure.db");
    ado::Connection& db = *fintaro::ConexaoDb;
    db.Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
    // The names carry what a reader of INSERT statements could trip on: an apostrophe, a semicolon
    // and, in the 176 rows whose number divides by 7, a line break.
    db.Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) SELECT seq, CONCAT('Contato d''Ávila; nº ', seq, "
               "IF(seq % 7 = 0, '\\nsegunda linha', '')), 1 + seq % 2 FROM seq_1_to_1234");
    db.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON) SELECT seq, 1, 1, seq FROM seq_1_to_450");
    db.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) SELECT seq, "
               "'2027-01-10' + INTERVAL seq DAY, CONCAT('Compra ', seq), seq * 10.01, seq % 2 FROM seq_1_to_450");
    const std::string contatos = resumo("tbl_contatos", "C_CODCON, C_NOME, C_GRUPO");
    const std::string valores = resumo("tbl_financeiro_comp", "C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO");

    auto& servidor = ado::testing::PrivateServer::shared();
    const fs::path copia = pasta_ / "fintaro-noite.sql.gz";
    // The small net buffer makes the tool close an INSERT at about 4 KB and begin another, so each
    // large table spans many statements. --no-defaults stands first because the tool takes it only
    // there.
    const std::string comando = "/usr/bin/mariadb-dump --no-defaults -S '" + servidor.socket() + "' -u " +
                                ado::testing::PrivateServer::user + " -p" + ado::testing::PrivateServer::password +
                                " --single-transaction --routines --triggers --net-buffer-length=4096 " + base +
                                " | /usr/bin/gzip > '" + copia.string() + "'";
    ASSERT_EQ(std::system(comando.c_str()), 0);

    // The books are spoilt in both ways a restore must mend: 440 of the 450 entries go missing (11
    // to 450) and 599 names are overwritten.
    db.Execute("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN > 10");
    db.Execute("UPDATE tbl_contatos SET C_NOME = 'mudado' WHERE C_CODCON < 600");
    // Without this difference the comparison at the end would pass even if the restore wrote
    // nothing.
    ASSERT_NE(resumo("tbl_contatos", "C_CODCON, C_NOME, C_GRUPO"), contatos);
    bool ok = false;
    restaurar(copia, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) {
        tela->BloquearBotoes(false);
        tela->Unload();
    }
    EXPECT_EQ(resumo("tbl_contatos", "C_CODCON, C_NOME, C_GRUPO"), contatos);
    EXPECT_EQ(resumo("tbl_financeiro_comp", "C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO"), valores);
}

}  // namespace
