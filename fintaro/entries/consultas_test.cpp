/*
 * Checks the search lists and the financial statement against a database with a small set of
 * entries. Most expected results come from separately written SQL over the same tables, compared
 * as ordered lists of entry codes, so both the rows found and their order are checked. Other tests
 * fix the exact text and the values of a statement, the signs of the amounts, and the effect of
 * tags and split rows. The fixture fills the tables before each test, and a test then changes the
 * data it needs.
 */
#include "fintaro/entries/consultas.h"

#include <gmock/gmock.h>

#include <map>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/startup/conexao.h"
#include "platform/data/connection.h"

namespace fintaro::testing {
namespace {

// Holds the shared data and the two ways of reading entry codes: chaves runs a built query with
// its values, independente a plain SQL text. Both give strings, so their results compare directly.
class Consultas : public LancamentosTest {
protected:
    void SetUp() override {
        // The base class must run first: the inserts below need its tables, and the lists join
        // accounts, contacts and categories that are not inserted here.
        LancamentosTest::SetUp();
        // Expenses 1-4, income 5-6, a transfer 7, an expense header without rows 8, an expense
        // of an unknown category 9.
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) VALUES "
            "(1,1,1,NULL,2,1),(2,1,2,NULL,2,1),(3,1,1,NULL,2,2),(4,1,4,NULL,2,1),(5,0,1,NULL,1,2),(6,0,2,NULL,1,2),"
            "(7,2,1,2,NULL,NULL),(8,1,1,NULL,2,1),(9,1,1,NULL,2,99)");
        // Entry 3 has two rows, one paid and one open, so its code can come up twice. Entry 2
        // holds a quote and a backslash and entry 4 a line break: the C++ literal and then MySQL
        // each take off one level of backslashes, so C:\\\\dir is stored as C:\dir.
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
            "(1,'2020-01-10','NF-100','Aluguel janeiro',500,1),"
            "(2,'2020-01-10','NF-101','O''Brien C:\\\\dir',80,0),"
            "(3,'2020-02-01','REC 7','50% desconto',120.5,1),"
            "(3,'2020-03-01','REC 8','50% desconto',120.5,0),"
            "(4,'2020-01-31','','linha\\r\\nquebrada',10,1),"
            "(5,'2020-01-10','','Salário 😀',3000,1),"
            "(6,'2020-02-15','X','Salário',3000,0),"
            "(7,'2020-01-10','T','transf',200,1),"
            "(9,'2020-01-10','','sem categoria',1,1)");
    }

    // C_CODFIN of each row of the query, in its order.
    std::vector<std::string> chaves(const Consulta& q) {
        // A code is repeated for each row of its entry, so lists that differ just in how often a
        // row appears do not compare equal.
        std::vector<std::string> out;
        auto rs = Executar(q.sql, q.valores);
        for (; !rs->EOF_(); rs->MoveNext()) out.push_back(std::to_string(rs->Fields("C_CODFIN").Value().to_int32()));
        return out;
    }
    // The statement must select the entry code as its first column; further columns would be
    // ignored.
    std::vector<std::string> independente(const std::string& sql_texto) {
        std::vector<std::string> out;
        for (auto& l : linhas(sql_texto)) out.push_back(l[0]);
        return out;
    }
};

// One search and the condition that should find the same rows. The condition uses f for the entry,
// d for its row, the aliases of the statement assembled in the test.
struct Caso {
    const char* nome;
    std::int32_t tipo;
    CriteriosLancamentos c;
    const char* onde;  // the independent query's condition
};

TEST_F(Consultas, CadaCriterioSozinhoEJuntosComoUmaConsultaIndependente) {
    // Starts from default criteria, so a case sets just the fields it is about and the others stay
    // unused.
    auto crit = [](auto f) {
        CriteriosLancamentos c;
        f(c);
        return c;
    };
    // The period cases cover its edges: both ends count, a single day works, and a lone or invalid
    // end leaves the search without a period. A start after the end is still two valid dates, so
    // the clause is used and nothing is found. "50%desc" finds "50% desconto" because a typed "%"
    // stays a wildcard.
    const Caso casos[] = {
        {"nada", 1, {}, "f.C_TIPO=1"},
        {"periodo", 1, crit([](auto& c) { c.data_ini = "10/01/2020"; c.data_fim = "31/01/2020"; }),
         "f.C_TIPO=1 AND d.C_DATA BETWEEN '2020-01-10' AND '2020-01-31'"},
        {"um dia", 1, crit([](auto& c) { c.data_ini = "31/01/2020"; c.data_fim = "31/01/2020"; }),
         "f.C_TIPO=1 AND d.C_DATA = '2020-01-31'"},
        {"so inicio", 1, crit([](auto& c) { c.data_ini = "31/01/2020"; }), "f.C_TIPO=1"},
        {"data invalida", 1, crit([](auto& c) { c.data_ini = "31/01/2020"; c.data_fim = "32/01/2020"; }), "f.C_TIPO=1"},
        {"inicio depois do fim", 1, crit([](auto& c) { c.data_ini = "01/02/2020"; c.data_fim = "01/01/2020"; }), "FALSE"},
        {"documento", 1, crit([](auto& c) { c.documento = "NF"; }), "f.C_TIPO=1 AND d.C_NUMERO_DOCUMENTO LIKE '%NF%'"},
        {"conta", 1, crit([](auto& c) { c.conta = 1; }), "f.C_TIPO=1 AND f.C_CODCTA=1"},
        {"contato", 0, crit([](auto& c) { c.contato = 1; }), "f.C_TIPO=0 AND f.C_CODCON=1"},
        {"categoria", 1, crit([](auto& c) { c.categoria = 2; }), "f.C_TIPO=1 AND f.C_CODCAT=2"},
        {"historico aspas e barra", 1, crit([](auto& c) { c.historico = "O'Brien C:\\dir"; }),
         "f.C_TIPO=1 AND d.C_CODFIN=2"},
        {"historico por cento curinga", 1, crit([](auto& c) { c.historico = "50%desc"; }), "f.C_TIPO=1 AND d.C_CODFIN=3"},
        {"historico quebra", 1, crit([](auto& c) { c.historico = "linha\r\nque"; }), "f.C_TIPO=1 AND d.C_CODFIN=4"},
        {"historico emoji", 0, crit([](auto& c) { c.historico = "😀"; }), "f.C_TIPO=0 AND d.C_CODFIN=5"},
        {"pagos", 1, crit([](auto& c) { c.situacao = 1; }), "f.C_TIPO=1 AND d.C_CONCLUIDO=1"},
        {"abertos", 1, crit([](auto& c) { c.situacao = 2; }), "f.C_TIPO=1 AND d.C_CONCLUIDO=0"},
        {"juntos", 1, crit([](auto& c) {
             // Leaves one row, that of entry 3 on 2020-02-01: its second row is outside the period
             // and open. The texts are missing from the condition below because the row it leaves
             // already holds both "REC" and "desconto".
             c.data_ini = "01/01/2020"; c.data_fim = "28/02/2020"; c.conta = 1; c.categoria = 2; c.situacao = 1;
             c.historico = "desconto"; c.documento = "REC"; c.contato = 2;
         }),
         "f.C_TIPO=1 AND d.C_DATA BETWEEN '2020-01-01' AND '2020-02-28' AND f.C_CODCTA=1 AND f.C_CODCAT=2 AND "
         "d.C_CONCLUIDO=1 AND f.C_CODCON=2"},
        {"transferencia origem e destino", 2, crit([](auto& c) { c.conta = 1; c.conta_destino = 2; }),
         "f.C_TIPO=2 AND f.C_CODCTA=1 AND f.C_CODCTA_DEST=2"},
        {"transferencia outro destino", 2, crit([](auto& c) { c.conta_destino = 4; }), "FALSE"},
    };
    for (const auto& caso : casos) {
        Consulta q = ConsultaListaLancamentos(caso.tipo, caso.c);
        // The joins decide rows too. The outer join keeps header 8, which has no rows, and the
        // join with categories drops entry 9, whose category 99 does not exist. Transfers need a
        // row and both accounts.
        std::string junta = caso.tipo == 2
                                ? " JOIN tbl_financeiro_comp d ON d.C_CODFIN=f.C_CODFIN JOIN tbl_contas a ON "
                                  "a.C_CODCTA=f.C_CODCTA JOIN tbl_contas b ON b.C_CODCTA=f.C_CODCTA_DEST"
                                : " LEFT JOIN tbl_financeiro_comp d ON d.C_CODFIN=f.C_CODFIN JOIN tbl_contas a ON "
                                  "a.C_CODCTA=f.C_CODCTA JOIN tbl_contatos k ON k.C_CODCON=f.C_CODCON JOIN "
                                  "tbl_categorias g ON g.C_CODCAT=f.C_CODCAT";
        // Repeats the sort keys of the built statement, since the lists are compared element by
        // element.
        std::string ordem = caso.tipo == 2 ? " ORDER BY d.C_DATA DESC, a.C_NOME, b.C_NOME, d.C_VALOR DESC"
                                           : " ORDER BY d.C_DATA DESC, a.C_NOME, f.C_TIPO, d.C_VALOR DESC";
        EXPECT_EQ(chaves(q), independente("SELECT f.C_CODFIN FROM tbl_financeiro f" + junta + " WHERE " + caso.onde + ordem))
            << caso.nome;
        // The report's copy of the statement finds the same rows.
        Consulta literal{q.texto_com_valores(), {}};
        EXPECT_EQ(chaves(literal), chaves(q)) << caso.nome;
    }
}

// A category takes those under it, at any depth: Salário under Aluguel, Neta under Salário.
TEST_F(Consultas, UmaCategoriaLevaAsDeDentroEmQualquerNivel) {
    // Makes a chain of three levels, 1 over 2 over 3, and moves entry 4 to the deepest one. A
    // search for 1 must then reach entry 4 through two steps.
    sql("UPDATE tbl_categorias SET C_CODCAT_PAI = 1 WHERE C_CODCAT = 2");
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO, C_CODCAT_PAI) VALUES (3, 'Neta', 2)");
    sql("UPDATE tbl_financeiro SET C_CODCAT = 3 WHERE C_CODFIN = 4");
    const struct {
        std::int32_t categoria;
        // The categories expected for the search, written out by hand so that the check does not
        // lean on the recursive query under test.
        const char* de_dentro;
    } casos[] = {{1, "1, 2, 3"}, {2, "2, 3"}, {3, "3"}};
    for (const auto& caso : casos) {
        for (std::int32_t tipo : {0, 1}) {
            CriteriosLancamentos c;
            c.categoria = caso.categoria;
            const std::string onde = "f.C_TIPO=" + std::to_string(tipo) + " AND f.C_CODCAT IN (" + caso.de_dentro + ")";
            // Categories need no join here, as the IN list already leaves out the unknown 99. The
            // outer join stays, because header 8 is of category 1 and belongs in the expense list.
            const auto esperado = independente(
                "SELECT f.C_CODFIN FROM tbl_financeiro f LEFT JOIN tbl_financeiro_comp d ON d.C_CODFIN=f.C_CODFIN JOIN "
                "tbl_contas a ON a.C_CODCTA=f.C_CODCTA JOIN tbl_contatos k ON k.C_CODCON=f.C_CODCON WHERE " + onde +
                " ORDER BY d.C_DATA DESC, a.C_NOME, f.C_TIPO, d.C_VALOR DESC");
            EXPECT_EQ(chaves(ConsultaListaLancamentos(tipo, c)), esperado) << onde;
        }
        // The lists show each category by its path.
        CriteriosLancamentos neta;
        // Entry 4 is the one expense in category 3, so the first row read below is known.
        neta.categoria = 3;
        auto rs = Executar(ConsultaListaLancamentos(1, neta).sql, ConsultaListaLancamentos(1, neta).valores);
        // Stops the test before a field is read from an empty result.
        ASSERT_FALSE(rs->EOF_());
        EXPECT_EQ(rs->Fields("C_CATEGORIA").Value().to_string(), "Aluguel: Salário: Neta");
        CriteriosLancamentos c;
        c.categoria = caso.categoria;
        // The statement joins rows with an inner join, so header 8 is missing here although the
        // search list shows it. Income and expenses come together, oldest first.
        EXPECT_EQ(chaves(ConsultaDemonstrativo(c, true)),
                  independente("SELECT f.C_CODFIN FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN=f.C_CODFIN "
                               "WHERE f.C_TIPO < 2 AND f.C_CODCAT IN (" + std::string(caso.de_dentro) +
                               ") ORDER BY d.C_DATA, f.C_TIPO, d.C_VALOR DESC"))
            << caso.categoria;
    }
}

// Uses every criterion that an expense search takes, to fix the order of the clauses and that of
// the values. The statement is not run, so account 3, contact 4 and category 5 need not exist. A
// change to the wording of a clause, or to the condition for split rows, has to be repeated here.
TEST_F(Consultas, TextoDaListaComMarcadores) {
    CriteriosLancamentos c;
    c.data_ini = "01/01/2020";
    c.data_fim = "31/01/2020";
    c.documento = "a'b";
    c.conta = 3;
    c.contato = 4;
    c.categoria = 5;
    c.historico = "x\\y";
    c.situacao = 2;
    Consulta q = ConsultaListaLancamentos(1, c);
    // Compares from the type condition on, which leaves the column list and the joins free to
    // change.
    EXPECT_THAT(q.sql, ::testing::EndsWith(
        "Where tbl_financeiro.C_TIPO=1 AND tbl_financeiro_comp.C_DATA BETWEEN ? AND ? And "
        "tbl_financeiro_comp.C_NUMERO_DOCUMENTO Like ? And tbl_financeiro.C_CODCTA = ? And tbl_financeiro.C_CODCON = ? "
        "And ((tbl_financeiro.C_CODCAT IN (WITH RECURSIVE arvore_categorias (C_CODCAT) AS (SELECT CAST(? AS SIGNED) UNION "
        "SELECT c.C_CODCAT FROM tbl_categorias c JOIN arvore_categorias a ON c.C_CODCAT_PAI = a.C_CODCAT) SELECT C_CODCAT "
        "FROM arvore_categorias) AND NOT EXISTS (SELECT 1 FROM tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = "
        "tbl_financeiro_comp.C_CODFIN_COMP)) OR EXISTS (SELECT 1 FROM tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = "
        "tbl_financeiro_comp.C_CODFIN_COMP AND p.C_CODCAT IN (WITH RECURSIVE arvore_categorias (C_CODCAT) AS (SELECT "
        "CAST(? AS SIGNED) UNION SELECT c.C_CODCAT FROM tbl_categorias c JOIN arvore_categorias a ON c.C_CODCAT_PAI = "
        "a.C_CODCAT) SELECT C_CODCAT FROM arvore_categorias))) And tbl_financeiro_comp.C_HISTORICO Like ? And "
        "tbl_financeiro_comp.C_CONCLUIDO=0 ORDER BY tbl_financeiro_comp.C_DATA DESC, tbl_contas.C_NOME, "
        "tbl_financeiro.C_TIPO, tbl_financeiro_comp.C_VALOR DESC;"));
    // Eight values: two dates, the document, the account, the contact, the category twice and the
    // history text. The paid or open state is written into the text and has no value. An assertion
    // that stops the test, since the lines below index the vector.
    ASSERT_EQ(q.valores.size(), 8u);
    EXPECT_EQ(q.valores[0].to_string(), "2020-01-01");
    EXPECT_EQ(q.valores[1].to_string(), "2020-01-31");
    EXPECT_EQ(q.valores[2].to_string(), "%a'b%");
    EXPECT_EQ(q.valores[3].to_int32(), 3);
    // Positions 5 and 6 are the same category, once for the entry's own category and once for that
    // of the parts.
    EXPECT_EQ(q.valores[5].to_int32(), 5);
    EXPECT_EQ(q.valores[6].to_int32(), 5);
    // One typed backslash, two in the pattern, four in this C++ literal.
    EXPECT_EQ(q.valores[7].to_string(), "%x\\\\y%");
}

TEST_F(Consultas, DemonstrativoSinaisOrdemEPagos) {
    CriteriosLancamentos c;
    // Paid rows leave out entry 2 and the March row of entry 3. Entries 7 and 9 are paid as well,
    // so their absence shows the type limit and the category join at work.
    c.situacao = 1;
    Consulta q = ConsultaDemonstrativo(c, false);
    std::vector<std::pair<std::string, std::string>> rows;
    auto rs = Executar(q.sql, q.valores);
    // The amounts are compared as text with the six decimals of std::to_string, so -120.5 reads
    // "-120.500000".
    for (; !rs->EOF_(); rs->MoveNext())
        rows.emplace_back(std::to_string(rs->Fields("C_CODFIN").Value().to_int32()),
                          std::to_string(rs->Fields("C_VALOR_DOCUMENTO").Value().to_double()));
    // Paid only, no transfer, no header without rows, no unknown category; within one date
    // income first, then larger amounts.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"3", "-120.500000"},
                                                                        {"4", "-10.000000"},
                                                                        {"5", "3000.000000"},
                                                                        {"1", "-500.000000"}}));
    Consulta cres = ConsultaDemonstrativo(CriteriosLancamentos{}, true);
    // The space before the comma is where "DESC" stands in the other direction; the check is on
    // the exact text.
    EXPECT_THAT(cres.sql, ::testing::EndsWith(
        " ORDER BY tbl_financeiro_comp.C_DATA , tbl_financeiro.C_TIPO, tbl_financeiro_comp.C_VALOR DESC;"));
    EXPECT_EQ(chaves(cres).front(), "5");  // 10/01: the income above the expense
}

// Filtered by a tag, the search list finds the rows it counts in (a split row by a part of
// it, once) and the financial statement's amounts are what each row counts for it, their sum
// that of the tag's SQL sums.
TEST_F(Consultas, UmaEtiquetaNaListaENoDemonstrativo) {
    // Parts hang on a row, not on the entry, so the generated key of entry 3's February row is
    // read first. The date is needed because the entry has two rows.
    const int parte =
        std::stoi(linhas("SELECT C_CODFIN_COMP FROM tbl_financeiro_comp WHERE C_CODFIN = 3 AND C_DATA = '2020-02-01'")[0][0]);
    // The parts add up to the row, 100.25 + 20.25 = 120.50. Their keys 31 and 32 are given
    // explicitly so that the tags below can name them.
    sql("INSERT INTO tbl_financeiro_partes (C_CODPAR, C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (31, " +
        std::to_string(parte) + ", 1, 1, 100.25), (32, " + std::to_string(parte) + ", 2, 2, 20.25)");
    auto& db = *ConexaoDb;
    etiquetas::GravarDoLancamento(db, 1, {"reforma"});
    etiquetas::GravarDoLancamento(db, 5, {"reforma"});
    // Both parts carry the tag at first, to show that the row is still listed once and not once
    // per part.
    etiquetas::GravarDaParte(db, 32, {"reforma"});
    etiquetas::GravarDaParte(db, 31, {"reforma"});
    // A different tag on another expense, which must stay out of all results below.
    etiquetas::GravarDoLancamento(db, 2, {"viagem"});
    CriteriosLancamentos c;
    c.etiqueta = etiquetas::Procurar(db, "reforma");
    // Entry 3 appears once: its March row has no tagged part. It comes before entry 1 because its
    // date is later.
    EXPECT_EQ(chaves(ConsultaListaLancamentos(1, c)), (std::vector<std::string>{"3", "1"}));
    EXPECT_EQ(chaves(ConsultaListaLancamentos(0, c)), (std::vector<std::string>{"5"}));
    // An empty list takes the tag off part 31. From here on the row counts for the tag with part
    // 32 alone, 20.25 instead of 120.50.
    etiquetas::GravarDaParte(db, 31, {});
    std::vector<std::pair<std::string, std::int64_t>> rows;
    std::int64_t soma = 0;
    const Consulta q = ConsultaDemonstrativo(c, true);
    for (auto rs = Executar(q.sql, q.valores); !rs->EOF_(); rs->MoveNext()) {
        // The scaled currency value has four decimals, so dividing by 100 gives whole cents: 3000
        // is scaled as 30000000 and becomes 300000. Integers keep the sum exact.
        const std::int64_t v = rs->Fields("C_VALOR_DOCUMENTO").Value().to_currency().scaled / 100;
        rows.emplace_back(std::to_string(rs->Fields("C_CODFIN").Value().to_int32()), v);
        soma += v;
    }
    // Entries 5 and 1 carry the tag whole and count in full; entry 3 counts -2025 cents, its one
    // tagged part with the sign of an expense.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::int64_t>>{{"5", 300000}, {"1", -50000}, {"3", -2025}}));
    // The year covers all dates of the fixture, so both sides add up the same rows: 300000 - 50000
    // - 2025 = 247975 cents.
    const etiquetas::Soma s = etiquetas::Somar(db, c.etiqueta, "2020-01-01", "2020-12-31");
    EXPECT_EQ(soma, (s.receitas.scaled - s.despesas.scaled) / 100);
}

}  // namespace
}  // namespace fintaro::testing

namespace fintaro::testing {
namespace {

// A split row shows its parts' categories, in the parts' order, where the lists show an entry's
// category; a row without parts keeps its category's path.
TEST_F(Consultas, UmaLinhaDesdobradaMostraAsCategoriasDasPartesNaColunaDaCategoria) {
    // The first part has category 2 and the second category 1, so an output sorted by category
    // code instead of C_ORDEM would fail. The SELECT supplies the generated row key, and entry 1
    // has a single row, so each insert makes one part.
    sql("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) SELECT C_CODFIN_COMP, 1, 2, 200 "
        "FROM tbl_financeiro_comp WHERE C_CODFIN = 1");
    sql("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) SELECT C_CODFIN_COMP, 2, 1, 300 "
        "FROM tbl_financeiro_comp WHERE C_CODFIN = 1");
    const auto categorias = [&](const Consulta& q) {
        // Keyed by entry code, so the two rows of entry 3 share one key and the later one read
        // stays; both show the same category.
        std::map<std::string, std::string> r;
        auto rs = Executar(q.sql, q.valores);
        for (; !rs->EOF_(); rs->MoveNext())
            r[std::to_string(rs->Fields("C_CODFIN").Value().to_int32())] = rs->Fields("C_CATEGORIA").Value().to_string();
        return r;
    };
    // Default criteria: the search list of expenses and the statement must fill the column alike.
    for (const Consulta& q : {ConsultaListaLancamentos(1, {}), ConsultaDemonstrativo({}, true)}) {
        const auto c = categorias(q);
        // Stops here if a row is missing, as at would otherwise throw.
        ASSERT_TRUE(c.count("1") && c.count("3"));
        EXPECT_EQ(c.at("1"), "Desdobrado: Salário, Aluguel");
        EXPECT_EQ(c.at("3"), "Salário");
    }
}

}  // namespace
}  // namespace fintaro::testing
