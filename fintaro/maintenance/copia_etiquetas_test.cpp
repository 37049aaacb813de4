// Tags go into a backup and come back with their links to entries, parts and recurring series; a backup of the
// version before them restores with none (its import rules too); a tag of no name, or a link to a tag that is not
// there, makes the backup damaged, naming the row.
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

// Each test seeds one set of books with preparar, writes a backup of them in some state, spoils or
// changes the live rows, restores the file, and compares the text that etiquetas() gives before
// and after. The expected text has to be taken before the live rows are changed, since it is read
// from the same connection. Backups that must be refused go through recusada, which expects the
// live rows to be left alone instead of replaced.
class CopiaEtiquetas : public fintaro::testing::ManutencaoTest {
protected:
    // The seed covers each kind of link: entries 1 and 2, part 6 of row 10 (50.00 + 30.00 make its
    // 80.00) and series 7. Tag 9 has no link at all, so a test can spoil its name without touching
    // anything else, and tag 4 carries accents and a space that must survive the trip.
    void preparar(const std::string& base) {
        base_para_restaurar(base);
        auto& db = *fintaro::ConexaoDb;
        db.Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
        db.Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Casa'), (2, 'Lazer')");
        db.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 1), (2, 1, 1, 1)");
        db.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR) VALUES "
                   "(10, 1, '2026-05-01', 80.00), (20, 2, '2026-05-02', 15.00)");
        db.Execute("INSERT INTO tbl_financeiro_partes (C_CODPAR, C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES "
                   "(5, 10, 1, 1, 50.00), (6, 10, 2, 2, 30.00)");
        db.Execute("INSERT INTO tbl_etiquetas (C_CODETQ, C_NOME) VALUES (3, 'viagem-2027'), (4, 'Reforma ção'), (9, 'sem uso')");
        db.Execute("INSERT INTO tbl_financeiro_etiquetas (C_CODFIN, C_CODETQ) VALUES (1, 4), (2, 3), (2, 4)");
        db.Execute("INSERT INTO tbl_financeiro_partes_etiquetas (C_CODPAR, C_CODETQ) VALUES (6, 3)");
        db.Execute("INSERT INTO tbl_recorrencias (C_CODREC, C_TIPO, C_CODCTA, C_CODCAT, C_VALOR, C_INICIO) VALUES "
                   "(7, 1, 1, 1, 900.00, '2026-05-10')");
        db.Execute("INSERT INTO tbl_recorrencias_etiquetas (C_CODREC, C_CODETQ) VALUES (7, 3), (7, 4)");
    }
    // The backup holding `mudanca` is refused saying `dito`, and the books stay as they were.
    void recusada(const char* mudanca, const char* dito) {
        // The bad row goes into the live base first, because the backup is made from it; nothing
        // is edited in the file itself.
        preparar("fintaro_rest_etiqueta_ruim");
        fintaro::ConexaoDb->Execute(mudanca);
        const fs::path ict = arquivo_de_backup("etiqueta_ruim");
        // Taken after the bad change, so the rows that must stay as they were include the bad one.
        const std::string antes = etiquetas();
        // Starts as the opposite of what is expected, so the check fails if the restore never sets
        // it; the tests that expect success start from false for the same reason.
        bool ok = true;
        restaurar(ict, ok);
        EXPECT_FALSE(ok);
        // An ASSERT, since the next line indexes the first box; it also holds the refusal to a
        // single message.
        ASSERT_EQ(caixas_.size(), 1u);
        EXPECT_NE(caixas_[0].texto.find(dito), std::string::npos) << caixas_[0].texto;
        EXPECT_EQ(etiquetas(), antes);
    }
    // The letter in the first column keeps the four tables apart: tag 3 and a link of entry 3
    // could otherwise read alike. The ORDER BY sorts the whole union, so the text doesn't depend
    // on the order in which a restore writes the rows.
    static std::string etiquetas() {
        return linhas_da_base("SELECT 'e', C_CODETQ, C_NOME FROM tbl_etiquetas UNION ALL SELECT 'l', C_CODFIN, C_CODETQ FROM "
                              "tbl_financeiro_etiquetas UNION ALL SELECT 'p', C_CODPAR, C_CODETQ FROM "
                              "tbl_financeiro_partes_etiquetas UNION ALL SELECT 'r', C_CODREC, C_CODETQ FROM tbl_recorrencias_etiquetas "
                              "ORDER BY 1, 2, 3");
    }
};

TEST_F(CopiaEtiquetas, TheTagsAndTheirLinksComeBack) {
    preparar("fintaro_rest_etiquetas");
    const std::string esperado = etiquetas();
    const fs::path ict = arquivo_de_backup("etiquetas");
    // One change in each of the four tables, so a restore that passed over any of them would show:
    // entry 2 loses both links, tag 3 gets another name, the part loses its only link and series 7
    // keeps just tag 4.
    fintaro::ConexaoDb->Execute("DELETE FROM tbl_financeiro_etiquetas WHERE C_CODFIN = 2");
    fintaro::ConexaoDb->Execute("UPDATE tbl_etiquetas SET C_NOME = 'outra' WHERE C_CODETQ = 3");
    fintaro::ConexaoDb->Execute("DELETE FROM tbl_financeiro_partes_etiquetas");
    fintaro::ConexaoDb->Execute("DELETE FROM tbl_recorrencias_etiquetas WHERE C_CODETQ = 3");
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(etiquetas(), esperado);
}

TEST_F(CopiaEtiquetas, ABackupOfTheVersionBeforeThemRestoresWithNone) {
    preparar("fintaro_rest_sem_etiquetas");
    auto& db = *fintaro::ConexaoDb;
    db.Execute("DROP TABLE tbl_recorrencias_etiquetas, tbl_financeiro_partes_etiquetas, tbl_financeiro_etiquetas, "
               "tbl_etiquetas");
    // Its import rules had no tags either.
    db.Execute("ALTER TABLE tbl_importacao_regras DROP COLUMN C_ETIQUETAS");
    db.Execute("INSERT INTO tbl_importacao_regras (C_TEXTO, C_CODCAT) VALUES ('UBER', 1)");
    const fs::path antigo = arquivo_de_backup("antes_das_etiquetas");
    // Puts the dropped tables and column back, so the old backup is restored over the current
    // structure.
    fintaro::ExecutarScript(db, fintaro::ScriptEstrutura());
    // A tag the backup knows nothing of: it must go, though the file has no tag table to replace
    // it with.
    db.Execute("INSERT INTO tbl_etiquetas (C_NOME) VALUES ('depois')");
    bool ok = false;
    restaurar(antigo, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(etiquetas(), "");
    // The rule itself comes back, with the column its backup lacked printing as nothing between
    // the last two bars.
    EXPECT_EQ(linhas_da_base("SELECT C_TEXTO, C_CODCAT, C_ETIQUETAS FROM tbl_importacao_regras"), "UBER|1||\n");
}

// The version whose entries had tags but whose recurring series had none: the entries' tags
// come back, the series with none.
TEST_F(CopiaEtiquetas, ABackupOfTheVersionBeforeSeriesTagsRestoresTheEntriesTags) {
    preparar("fintaro_rest_sem_etiquetas_da_serie");
    auto& db = *fintaro::ConexaoDb;
    // Cleared before the expected text is taken, since a backup without this table cannot bring
    // series links back.
    db.Execute("DELETE FROM tbl_recorrencias_etiquetas");
    const std::string esperado = etiquetas();
    db.Execute("DROP TABLE tbl_recorrencias_etiquetas");
    const fs::path antigo = arquivo_de_backup("antes_das_etiquetas_da_serie");
    fintaro::ExecutarScript(db, fintaro::ScriptEstrutura());
    // Left in place, this link would show that the restore skips a table the backup lacks instead
    // of emptying it.
    db.Execute("INSERT INTO tbl_recorrencias_etiquetas (C_CODREC, C_CODETQ) VALUES (7, 9)");
    // With the live links gone, the entries' tags can only come from the backup.
    db.Execute("DELETE FROM tbl_financeiro_etiquetas");
    bool ok = false;
    restaurar(antigo, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(etiquetas(), esperado);
    EXPECT_EQ(linhas_da_base("SELECT COUNT(*) FROM tbl_recorrencias_etiquetas"), "0|\n");
}

// A series' link kept after its series went (a row no trigger took along) is no damage: it comes
// back and the restore counts it.
TEST_F(CopiaEtiquetas, ASeriesLinkOfASeriesThatIsGoneComesBackCounted) {
    preparar("fintaro_rest_etiqueta_serie_solta");
    // Only the series side is broken: the seed has no series 99, but tag 3 exists.
    fintaro::ConexaoDb->Execute("INSERT INTO tbl_recorrencias_etiquetas (C_CODREC, C_CODETQ) VALUES (99, 3)");
    const std::string esperado = etiquetas();
    const fs::path ict = arquivo_de_backup("etiqueta_serie_solta");
    fintaro::ConexaoDb->Execute("DELETE FROM tbl_recorrencias_etiquetas");
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(etiquetas(), esperado);
    // Guards the back() below; the count is looked for in the last box shown.
    ASSERT_FALSE(caixas_.empty());
    EXPECT_NE(caixas_.back().texto.find("1 linha aponta para uma conta, um lançamento ou uma categoria que não existe."),
              std::string::npos)
        << caixas_.back().texto;
}

// One change per test: a refused restore leaves its window open on the file it was given.
TEST_F(CopiaEtiquetas, ATagOfNoNameMakesTheBackupDamaged) {
    // No link uses tag 9, so the name alone can be what the message blames.
    recusada("UPDATE tbl_etiquetas SET C_NOME = '' WHERE C_CODETQ = 9", "a linha de C_CODETQ 9 tem o nome C_NOME");
}

TEST_F(CopiaEtiquetas, ANameWithBlanksAroundMakesTheBackupDamaged) {
    // A single leading blank is enough for refusal; the name is not trimmed and accepted.
    recusada("UPDATE tbl_etiquetas SET C_NOME = ' reforma' WHERE C_CODETQ = 9", "a linha de C_CODETQ 9 tem o nome C_NOME");
}

TEST_F(CopiaEtiquetas, ANameThatIsTwoTagsMakesTheBackupDamaged) {
    // The comma is what makes one name read as two tags.
    recusada("UPDATE tbl_etiquetas SET C_NOME = 'a,b' WHERE C_CODETQ = 9", "a linha de C_CODETQ 9 tem o nome C_NOME");
}

TEST_F(CopiaEtiquetas, AnEntrysLinkToNoTagMakesTheBackupDamaged) {
    // Entry 1 exists, so the missing side is the tag.
    recusada("INSERT INTO tbl_financeiro_etiquetas (C_CODFIN, C_CODETQ) VALUES (1, 77)",
             "a linha de C_CODFIN 1 e C_CODETQ 77 é da etiqueta C_CODETQ 77, que não existe");
}

TEST_F(CopiaEtiquetas, ASeriesLinkToNoTagMakesTheBackupDamaged) {
    // Series 7 exists; a link to a missing tag is refused, while one from a missing series is
    // merely counted.
    recusada("INSERT INTO tbl_recorrencias_etiquetas (C_CODREC, C_CODETQ) VALUES (7, 79)",
             "a linha de C_CODREC 7 e C_CODETQ 79 é da etiqueta C_CODETQ 79, que não existe");
}

TEST_F(CopiaEtiquetas, APartsLinkToNoTagMakesTheBackupDamaged) {
    // Part 5 exists and has no tag in the seed, so this is its only link.
    recusada("INSERT INTO tbl_financeiro_partes_etiquetas (C_CODPAR, C_CODETQ) VALUES (5, 78)",
             "a linha de C_CODPAR 5 e C_CODETQ 78 é da etiqueta C_CODETQ 78, que não existe");
}

}  // namespace
