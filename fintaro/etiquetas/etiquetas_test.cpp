// Tags: a typed list read into names, one tag per name whatever its case (two PCs naming a new
// one at once share it), completion, an entry's and a part's links, what a delete takes and the
// figures a tag totals against plain SQL sums of the rows and parts it counts.
#include "fintaro/etiquetas/etiquetas.h"

#include <gtest/gtest.h>

#include <string>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro::etiquetas {
namespace {

using Nomes = std::vector<std::string>;

// Currency holds four decimal places, so cents are multiplied by 100 to reach its scale: 16040
// cents becomes 1604000, which is 160.40.
vb::Currency centavos(std::int64_t c) { return vb::Currency::from_scaled(c * 100); }

// Ler is held to its rules by a table of typed texts and the names expected of them. The empty
// text and one of separators alone give no names and no error, so a blank field is a valid answer
// and not a mistake.
TEST(LerEtiquetas, NamesTrimmedSeparatedAndKeptOnce) {
    // The cases below cover accents as well as plain letters: "São João" in capitals is the same
    // name, and the first spelling typed is the one kept. Tabs and control characters end up as
    // single blanks, the no-break space is trimmed like a common one, and a name of exactly 60
    // characters still passes.
    const struct {
        std::string texto;
        Nomes nomes;
    } casos[] = {
        {"", {}},
        {" , ;\n", {}},
        {"viagem-2027", {"viagem-2027"}},
        {"  viagem-2027 ,reforma;  casa\nmercado\r\n", {"viagem-2027", "reforma", "casa", "mercado"}},
        {"Reforma, reforma, REFORMA", {"Reforma"}},
        {"S\xC3\xA3o Jo\xC3\xA3o, S\xC3\x83O JO\xC3\x83O", {"S\xC3\xA3o Jo\xC3\xA3o"}},
        {"f\xE9rias", {"f\xC3\xA9rias"}},  // a Windows-1252 byte read as its letter
        {"a\tb\x01 c", {"a b c"}},
        {"\xC2\xA0 obra \xC2\xA0", {"obra"}},
        {std::string(60, 'x'), {std::string(60, 'x')}},
    };
    for (const auto& c : casos) {
        const Lista l = Ler(c.texto);
        EXPECT_EQ(l.nomes, c.nomes) << c.texto;
        EXPECT_EQ(l.erro, "") << c.texto;
    }
    // One character over the limit is an error, yet the names that do fit are still returned, so a
    // caller has to look at erro and not only at nomes.
    const Lista longa = Ler("casa, " + std::string(61, 'y'));
    EXPECT_EQ(longa.nomes, Nomes{"casa"});
    EXPECT_NE(longa.erro.find("passa de 60 caracteres"), std::string::npos) << longa.erro;
    EXPECT_EQ(Juntar({"viagem-2027", "reforma"}), "viagem-2027, reforma");
}

// The text after the last separator is what gets replaced, even when it is empty: "viagem-2027,"
// has nothing after its comma, so the chosen name is added and the missing blank is put in. The
// result ends in a separator, ready for another name.
TEST(LerEtiquetas, CompletionReplacesOnlyTheLastName) {
    EXPECT_EQ(Completar("", "reforma"), "reforma, ");
    EXPECT_EQ(Completar("ref", "reforma"), "reforma, ");
    EXPECT_EQ(Completar("viagem-2027, ref", "reforma"), "viagem-2027, reforma, ");
    EXPECT_EQ(Completar("viagem-2027,", "reforma"), "viagem-2027, reforma, ");
}

// Runs over a real database opened for the test, since the rules checked here rest partly on its
// unique key and on what its deletes carry along.
class Etiquetas : public testing::ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        cs_ = abrir_base("fintaro_etiquetas");
    }
    // The connection string, kept so that a test can open a second link to the same database.
    std::string cs_;
    // First field of the first row as text, or an empty string when the query finds no row.
    static std::string valor(const std::string& sql) {
        auto rs = ConexaoDb->Execute(sql);
        return rs->EOF_() ? "" : rs->Fields(std::size_t{0}).Value().to_string();
    }
};

TEST_F(Etiquetas, OneTagPerNameWhateverItsCase) {
    // The blanks around the name are trimmed before it is stored, which the C_NOME read further
    // down confirms.
    const std::int32_t a = Obter(*ConexaoDb, "  Reforma ");
    ASSERT_GT(a, 0);
    EXPECT_EQ(Obter(*ConexaoDb, "reforma"), a);
    EXPECT_EQ(Obter(*ConexaoDb, "REFORMA"), a);
    EXPECT_EQ(Procurar(*ConexaoDb, "rEfOrMa"), a);
    EXPECT_EQ(valor("SELECT C_NOME FROM tbl_etiquetas"), "Reforma");
    // Obter takes a single name: a text that Ler reads as none, or as two like "a, b", gives 0
    // instead of a tag.
    for (const char* ruim : {"", "   ", "a, b", ",", "\n"}) EXPECT_EQ(Obter(*ConexaoDb, ruim), 0) << ruim;
    EXPECT_EQ(Obter(*ConexaoDb, std::string(61, 'z')), 0);
    // Still one row: the other spellings found the first tag, and the refused names left nothing
    // behind.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_etiquetas"), "1");
    // The database itself refuses a second spelling, whichever program writes it.
    EXPECT_THROW(ConexaoDb->Execute("INSERT INTO tbl_etiquetas (C_NOME) VALUES ('REFORMA')"), vb::Error);
}

TEST_F(Etiquetas, TwoLinksNamingANewTagAtOnceShareIt) {
    vb::Ref<ado::Connection> outra(new ado::Connection);
    outra->Open(cs_);
    // The other link makes the tag inside its own transaction and commits before ConexaoDb asks
    // for it. Until that commit the new row belongs to an open transaction, and the second Obter
    // could not simply read it.
    outra->BeginTrans();
    const std::int32_t b = Obter(*outra, "viagem-2027");
    ASSERT_GT(b, 0);
    outra->CommitTrans();
    EXPECT_EQ(Obter(*ConexaoDb, "Viagem-2027"), b);
}

TEST_F(Etiquetas, AnEntrysTagsAreSetReadAndCompleted) {
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (10, 1, 1), (11, 1, 1)");
    // The names come back in alphabetical order, not in the order they were given.
    GravarDoLancamento(*ConexaoDb, 10, {"viagem-2027", "reforma"});
    EXPECT_EQ(DoLancamento(*ConexaoDb, 10), (Nomes{"reforma", "viagem-2027"}));
    // Setting replaces the whole list: viagem-2027 loses its link, casa is made, and "Reforma"
    // finds the stored tag, whose first spelling "reforma" is what reads back.
    GravarDoLancamento(*ConexaoDb, 10, {"Reforma", "casa"});
    EXPECT_EQ(DoLancamento(*ConexaoDb, 10), (Nomes{"casa", "reforma"}));
    EXPECT_TRUE(DoLancamento(*ConexaoDb, 11).empty());
    // An empty list is how an entry is left without tags.
    GravarDoLancamento(*ConexaoDb, 10, {});
    EXPECT_TRUE(DoLancamento(*ConexaoDb, 10).empty());
    // The names stay to be offered again.
    Obter(*ConexaoDb, "100%_certo");
    // Paired with "100%_certo" to show that % and _ in typed text are plain characters. Taken as
    // LIKE wildcards, "100%_" would offer "100 reais" too.
    Obter(*ConexaoDb, "100 reais");
    EXPECT_EQ(Sugestoes(*ConexaoDb, "RE"), Nomes{"reforma"});
    // After the last comma the name being typed is empty, so the stored tags are all candidates
    // except reforma, which the field already has.
    EXPECT_EQ(Sugestoes(*ConexaoDb, "reforma, "), (Nomes{"100 reais", "100%_certo", "casa", "viagem-2027"}));
    // The tag casa begins with "c" but is already in the field, so nothing is left to offer.
    EXPECT_EQ(Sugestoes(*ConexaoDb, "casa, reforma, c"), Nomes{});
    EXPECT_EQ(Sugestoes(*ConexaoDb, "100%_"), Nomes{"100%_certo"});
    EXPECT_EQ(Sugestoes(*ConexaoDb, "", 2), (Nomes{"100 reais", "100%_certo"}));
}

// Expenses and income of March 2026: entry 10 tagged whole, entry 11 split with one part
// tagged, entry 12 tagged whole and one of its parts too (counted once), an entry of another
// tag, a transfer tagged (no income nor expense), a row out of the period, one open.
TEST_F(Etiquetas, ATagTotalsWhatItsRowsAndPartsSumInSql) {
    auto& db = *ConexaoDb;
    db.Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco'), (2, 'Poupança')");
    db.Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Hotel'), (2, 'Mercado'), (3, 'Outros')");
    // C_TIPO is 0 for income, 1 for an expense and 2 for a transfer, so entry 13 is the only
    // income and entry 15 the transfer.
    db.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCAT) VALUES (10, 1, 1, NULL, 1), "
               "(11, 1, 1, NULL, 3), (12, 1, 1, NULL, 3), (13, 0, 1, NULL, 3), (14, 1, 1, NULL, 3), (15, 2, 1, 2, NULL)");
    // Row 102 falls on the last day of the period and must count, while row 101 of the same entry
    // falls in April and must not. Rows 101 and 102 are the open ones.
    db.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
               "(100, 10, '2026-03-05', 50.01, 1), (101, 10, '2026-04-05', 25.10, 0), (102, 10, '2026-03-31', 0.09, 0), "
               "(110, 11, '2026-03-10', 100.00, 1), (120, 12, '2026-03-11', 40.00, 1), (130, 13, '2026-03-01', 1000.00, 1), "
               "(140, 14, '2026-03-12', 999.00, 1), (150, 15, '2026-03-13', 500.00, 1)");
    // Parts add up to their row: 70.30 + 29.70 = 100.00 for row 110, and 20.00 + 20.00 = 40.00 for
    // row 120.
    db.Execute("INSERT INTO tbl_financeiro_partes (C_CODPAR, C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES "
               "(1, 110, 1, 1, 70.30), (2, 110, 2, 2, 29.70), (3, 120, 1, 1, 20.00), (4, 120, 2, 2, 20.00)");
    for (int f : {10, 12, 13, 15}) GravarDoLancamento(db, f, {"viagem"});
    GravarDoLancamento(db, 14, {"reforma"});
    GravarDaParte(db, 1, {"viagem"});
    // Entry 12 already carries viagem, so this part's link must add nothing to that tag: row 120
    // counts 40.00, not 60.00. For reforma, which the entry lacks, the part alone counts.
    GravarDaParte(db, 3, {"Viagem", "reforma"});
    EXPECT_EQ(DaParte(db, 3), (Nomes{"reforma", "viagem"}));
    const std::int32_t viagem = Procurar(db, "viagem"), reforma = Procurar(db, "reforma");

    // The query passed in must name its amount x. COALESCE turns the null sum of no rows into 0,
    // as for income among the open rows.
    const auto sql = [&](const std::string& onde) {
        return ConexaoDb->Execute("SELECT COALESCE(SUM(x), 0) FROM (" + onde + ") s")->Fields(std::size_t{0}).Value().to_currency();
    };
    // Written apart from the program's condition: rows of entries tagged, and parts tagged of
    // rows whose entry is not.
    const auto esperado = [&](std::int32_t etq, int tipo, const std::string& mais) {
        const std::string e = std::to_string(etq), t = std::to_string(tipo);
        // UNION ALL and not UNION, which would drop one of two equal amounts from the sum. The NOT
        // EXISTS at the end keeps out parts of rows that the first half has already counted whole.
        return sql("SELECT d.C_VALOR AS x FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN JOIN "
                   "tbl_financeiro_etiquetas l ON l.C_CODFIN = f.C_CODFIN AND l.C_CODETQ = " + e + " WHERE f.C_TIPO = " + t +
                   " AND d.C_DATA BETWEEN '2026-03-01' AND '2026-03-31'" + mais +
                   " UNION ALL SELECT p.C_VALOR FROM tbl_financeiro_partes p JOIN tbl_financeiro_partes_etiquetas l ON "
                   "l.C_CODPAR = p.C_CODPAR AND l.C_CODETQ = " + e + " JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = "
                   "p.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE f.C_TIPO = " + t +
                   " AND d.C_DATA BETWEEN '2026-03-01' AND '2026-03-31'" + mais + " AND NOT EXISTS (SELECT 1 FROM "
                   "tbl_financeiro_etiquetas k WHERE k.C_CODFIN = f.C_CODFIN AND k.C_CODETQ = " + e + ")");
    };
    // The field mais says in SQL what situacao says to Somar, so both must ask for the same rows
    // in a case.
    const struct {
        std::int32_t etiqueta;
        int situacao;
        const char* mais;
        std::int64_t receitas, despesas;  // cents
    } casos[] = {
        {viagem, 0, "", 100000, 16040},  // 50.01 + 0.09 + 70.30 + 40.00
        {viagem, 1, " AND d.C_CONCLUIDO = 1", 100000, 16031},
        {viagem, 2, " AND d.C_CONCLUIDO = 0", 0, 9},
        {reforma, 0, "", 0, 101900},  // 999.00 + part 3
    };
    // Somar is compared with figures worked out by hand and with the separate SQL, so an error
    // shared by the two queries would still show.
    for (const auto& c : casos) {
        const Soma s = Somar(db, c.etiqueta, "2026-03-01", "2026-03-31", c.situacao);
        EXPECT_EQ(s.receitas, centavos(c.receitas)) << c.etiqueta << "/" << c.situacao;
        EXPECT_EQ(s.despesas, centavos(c.despesas)) << c.etiqueta << "/" << c.situacao;
        EXPECT_EQ(s.receitas, esperado(c.etiqueta, 0, c.mais));
        EXPECT_EQ(s.despesas, esperado(c.etiqueta, 1, c.mais));
    }
    // A listing of a line per row finds every row the tag counts in, once.
    EXPECT_EQ(valor("SELECT GROUP_CONCAT(tbl_financeiro_comp.C_CODFIN_COMP ORDER BY 1) FROM tbl_financeiro JOIN "
                    "tbl_financeiro_comp ON tbl_financeiro_comp.C_CODFIN = tbl_financeiro.C_CODFIN WHERE " +
                    CondicaoDaLinha(viagem, false)),
              "100,101,102,110,120,130,150");

    // Deleting a part or an entry takes its links with it; the tags themselves stay.
    db.Execute("DELETE FROM tbl_financeiro_partes WHERE C_CODFIN_COMP = 110");
    db.Execute("DELETE FROM tbl_financeiro WHERE C_CODFIN = 14");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_partes_etiquetas WHERE C_CODPAR = 1"), "0");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_etiquetas WHERE C_CODFIN = 14"), "0");
    // With entry 14 gone, only part 3 is left for reforma: 20.00.
    EXPECT_EQ(Somar(db, reforma, "2026-03-01", "2026-03-31").despesas, centavos(2000));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_etiquetas"), "2");
}

TEST_F(Etiquetas, BooksMadeBeforeTheTablesGetThemAtTheirNextStart) {
    // Brings the database back to the shape it had without tags. The two link tables are named
    // before the table of tags they point to.
    ConexaoDb->Execute("DROP TABLE tbl_financeiro_partes_etiquetas, tbl_financeiro_etiquetas, tbl_etiquetas");
    CriarTabelasQueFaltam(*ConexaoDb);
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (10, 1, 1)");
    // Writing and reading back uses the tags table and the entries' links, which shows the remade
    // tables can be used and not merely that they exist.
    GravarDoLancamento(*ConexaoDb, 10, {"reforma"});
    EXPECT_EQ(DoLancamento(*ConexaoDb, 10), Nomes{"reforma"});
}

}  // namespace
}  // namespace fintaro::etiquetas
