#include "fintaro/startup/ModDb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace {

using Programa = fintaro::testing::ProgramaTest;
using fintaro::ConexaoDb;

std::string um(const std::string& sql) {
    auto rs = ConexaoDb->Execute(sql);
    if (rs->EOF_()) return "<none>";
    auto v = rs->Fields(0).Value();
    return v.is_null() ? "<null>" : v.to_string();
}

// The columns, the banks and the view of the database the connection is on.
std::string estado() {
    std::string s;
    auto rs = ConexaoDb->Execute(
        "SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, IFNULL(COLUMN_DEFAULT,'~'), COLLATION_NAME "
        "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME, ORDINAL_POSITION");
    for (; !rs->EOF_(); rs->MoveNext())
        for (std::size_t i = 0; i < rs->FieldCount(); ++i) s += fintaro::NuloParaVazio(rs->Fields(i).Value()) + "|";
    return s + um("SELECT COUNT(*) FROM tbl_bancos") +
           // Every view, by name: the server lists them in its folder's order, which differs
           // between file systems (a copy made in another order lists them otherwise).
           um("SELECT GROUP_CONCAT(TABLE_NAME, ':', VIEW_DEFINITION ORDER BY TABLE_NAME SEPARATOR '|') "
              "FROM information_schema.VIEWS WHERE TABLE_SCHEMA = DATABASE()");
}

TEST(EscaparSql, TheFourReplacementsInOrder) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"O'Brien", "O\\'Brien"},
        {"C:\\temp", "C:\\\\temp"},
        {"linha1\r\nlinha2", "linha1\\r\\nlinha2"},
        {"a\nb", "ab"},
        {"\\'", "\\\\\\'"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fintaro::EscaparSql(c.in), c.out) << c.in;
}

TEST(Versao, DatabaseVersionPattern) {
    EXPECT_EQ(fintaro::FormatarVersaoBase(1017), "1.0.17");
    EXPECT_EQ(fintaro::FormatarVersaoBase(10205), "10.2.05");
    EXPECT_EQ(fintaro::FormatarVersaoBase(0), ". . 0");
}

TEST(Script, SplitsAtSemicolonsOutsideQuotesAndComments) {
    auto s = fintaro::DividirScript("-- a; comment\nSELECT ';'; # x;y\nINSERT INTO t VALUES ('a\\';b');\n;\n");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], "SELECT ';'");
    EXPECT_EQ(s[1], "INSERT INTO t VALUES ('a\\';b')");
}

// A trigger's compound statement is one statement of the script whatever its branches; a
// word that only starts like END or ELSE ends nothing.
TEST(Script, KeepsATriggersBranchesInOneStatement) {
    auto s = fintaro::DividirScript("CREATE TRIGGER g AFTER INSERT ON t FOR EACH ROW\nIF @a IS NULL THEN\nINSERT INTO u "
                                    "VALUES (1);\nELSEIF @a = 2 THEN\nSET @b = 2;\nELSE\nSET @b = 1;\nEND IF;\n"
                                    "SELECT 1;\nENDING_TABLE;\nELSEWHERE;\n");
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0], "CREATE TRIGGER g AFTER INSERT ON t FOR EACH ROW\nIF @a IS NULL THEN\nINSERT INTO u VALUES (1);\n"
                    "ELSEIF @a = 2 THEN\nSET @b = 2;\nELSE\nSET @b = 1;\nEND IF");
    EXPECT_EQ(s[1], "SELECT 1");
    EXPECT_EQ(s[2], "ENDING_TABLE");
    EXPECT_EQ(s[3], "ELSEWHERE");
}

// The structure script saved with CR LF or a lone CR (an editor's choice) makes the same
// database as with LF: its comment lines end at either, instead of taking every statement
// after them along.
TEST_F(Programa, TheStructureMakesTheSameDatabaseWhateverItsLineEnds) {
    abrir_base("fintaro_fim_linha");
    const std::string esperado = estado();
    const std::string_view lf = fintaro::ScriptEstrutura();
    for (const char* fim : {"\r\n", "\r"}) {
        SCOPED_TRACE(fim[1] ? "CR LF" : "CR");
        std::string texto;
        for (char c : lf) texto += c == '\n' ? std::string(fim) : std::string(1, c);
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->Open(ado::testing::PrivateServer::shared().fresh_database("fintaro_fim_linha"));
        fintaro::ExecutarScript(*c, texto);
        ConexaoDb = c;
        EXPECT_EQ(estado(), esperado);
    }
}

// A case's copy of books made once is what the model is: its columns, views, triggers in
// their order and rows, and the next key; and it is the case's own.
TEST_F(Programa, ACopyOfBooksHasTheModelsTablesViewsTriggersAndRows) {
    abrir_base("fintaro_copia_modelo");
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_NOME) VALUES ('Conta 1'), ('Conta 2')");
    ConexaoDb->Execute("DELETE FROM tbl_contas WHERE C_NOME = 'Conta 2'");
    const auto gatilhos = [] {
        std::string s;
        auto rs = ConexaoDb->Execute(
            "SELECT EVENT_OBJECT_TABLE, EVENT_MANIPULATION, ACTION_TIMING, ACTION_ORDER, TRIGGER_NAME, "
            "ACTION_STATEMENT, SQL_MODE FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() "
            "ORDER BY 1, 2, 3, 4");
        for (; !rs->EOF_(); rs->MoveNext())
            for (std::size_t i = 0; i < rs->FieldCount(); ++i) s += fintaro::NuloParaVazio(rs->Fields(i).Value()) + "|";
        return s;
    };
    // A view names its tables with the database's name.
    std::string esquema = estado();
    for (std::size_t p = esquema.find("`fintaro_copia_modelo`"); p != std::string::npos; p = esquema.find("`fintaro_copia_modelo`", p))
        esquema.replace(p, 22, "`fintaro_copia`");
    const std::string disparos = gatilhos();
    ASSERT_NE(disparos, "");
    abrir_copia("fintaro_copia_modelo", "fintaro_copia");
    EXPECT_EQ(um("SELECT DATABASE()"), "fintaro_copia");
    EXPECT_EQ(estado(), esquema);
    EXPECT_EQ(gatilhos(), disparos);
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_NOME) FROM tbl_contas"), "Conta 1");
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_NOME) VALUES ('Conta 3')");
    EXPECT_EQ(um("SELECT C_CODCTA FROM tbl_contas WHERE C_NOME = 'Conta 3'"), "3");
    EXPECT_EQ(um("SELECT COUNT(*) FROM fintaro_copia_modelo.tbl_contas"), "1");
}

TEST_F(Programa, StructureRunsTwiceWithoutChangeAndHasTheBanks) {
    abrir_base("fintaro_schema");
    std::string antes = estado();
    ConexaoDb->Execute("UPDATE tbl_bancos SET C_NOME='Meu banco' WHERE C_CODBAN=1");
    fintaro::ExecutarScript(*ConexaoDb, fintaro::ScriptEstrutura());
    EXPECT_EQ(um("SELECT C_NOME FROM tbl_bancos WHERE C_CODBAN=1"), "Meu banco");  // no row the user made changes
    ConexaoDb->Execute("UPDATE tbl_bancos SET C_NOME='Banco do Brasil' WHERE C_CODBAN=1");
    EXPECT_EQ(estado(), antes);
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_bancos"), "27");
    EXPECT_EQ(um("SELECT C_NOME FROM tbl_bancos WHERE C_CODBAN=104"), "Caixa Econômica Federal");
    // InnoDB, utf8mb4, case-insensitive.
    EXPECT_EQ(um("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                 "TABLE_TYPE='BASE TABLE' AND (ENGINE <> 'InnoDB' OR TABLE_COLLATION <> 'utf8mb4_unicode_ci')"),
              "0");
}

TEST_F(Programa, ColumnsTakeWhatTheFormsWriteAndDefaultsReadBack) {
    abrir_base("fintaro_columns");
    // A user with a hash-wide password, a login unique without regard to case.
    std::string hash(97, 'h');
    ConexaoDb->Execute("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('Ana', 'ana', '$argon2id$" + hash + "')");
    EXPECT_THROW(ConexaoDb->Execute("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN) VALUES ('Outra', 'ANA')"), vb::Error);
    EXPECT_EQ(um("SELECT C_CODUSU FROM tbl_usuarios WHERE C_LOGIN='ANA'"), "1");
    EXPECT_EQ(um("SELECT C_PERMITIR_CADASTRAR_USUARIOS FROM tbl_usuarios"), "0");
    // An account through a recordset, as the register writes it.
    vb::Ref<ado::Recordset> rs(new ado::Recordset);
    rs->Open("SELECT * FROM tbl_contas WHERE C_CODCTA=0", *ConexaoDb, ado::adOpenStatic, ado::adLockOptimistic);
    rs->AddNew();
    rs->Fields("C_CODTCT") = 1;
    rs->Fields("C_NOME") = "Conta corrente & cia";
    rs->Fields("C_LIMITE") = 1500.75;
    rs->Fields("C_VENCIMENTO_LIMITE") = "";  // no valid date: NULL
    rs->Fields("C_UF") = "SP";
    rs->Fields("C_TELEFONE1") = "11999998888";
    rs->Update();
    EXPECT_EQ(rs->Fields("C_CODCTA").Value().to_int32(), 1);
    EXPECT_EQ(um("SELECT C_VENCIMENTO_LIMITE FROM tbl_contas"), "<null>");
    EXPECT_EQ(um("SELECT C_INATIVO + C_CONTA_PADRAO FROM tbl_contas"), "0");
    EXPECT_EQ(um("SELECT C_AGENCIA FROM tbl_contas"), "");
    // A transfer header writes no contact nor category; the form mode defaults to 0.
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCTA_DEST, C_OBSERVACOES) VALUES (2, 1, 2, 'x')");
    EXPECT_EQ(um("SELECT CONCAT(IFNULL(C_CODCON,'n'), IFNULL(C_CODCAT,'n'), C_MODO_FORMULARIO) FROM tbl_financeiro"), "nn0");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (1, '2024-01-31', 10.5)");
    EXPECT_EQ(um("SELECT CONCAT(C_CONCLUIDO, C_NUMERO_DOCUMENTO, C_HISTORICO) FROM tbl_financeiro_comp"), "0");
    // The report settings' logo in pieces.
    ConexaoDb->Execute("INSERT INTO tbl_configuracoes_relatorios (C_LINHA1) VALUES ('Empresa')");
    EXPECT_EQ(um("SELECT CONCAT(C_LINHA2, IFNULL(C_FOTO, 'null')) FROM tbl_configuracoes_relatorios"), "null");
}

TEST_F(Programa, BalancesViewEqualsHandComputedBalances) {
    abrir_base("fintaro_balances");
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODTCT, C_NOME, C_LIMITE) VALUES (1, 'A', 100), (1, 'B', 0), (1, 'C', 50)");
    struct Lanc {
        int tipo, conta, destino;
        double valor;
        int pago;
    } lancamentos[] = {
        {0, 1, 0, 1000, 1},   // paid income into A
        {0, 1, 0, 300, 0},    // open income: not counted
        {1, 1, 0, 250.5, 1},  // paid expense from A
        {1, 1, 0, 99, 0},     // open expense
        {2, 1, 2, 200, 1},    // paid transfer A -> B
        {2, 2, 1, 50, 1},     // paid transfer B -> A
        {2, 1, 3, 75, 0},     // open transfer A -> C
        {1, 2, 0, 20.25, 1},  // paid expense from B
    };
    for (const auto& l : lancamentos) {
        ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (" +
                           std::to_string(l.tipo) + "," + std::to_string(l.conta) + "," +
                           (l.destino ? std::to_string(l.destino) : std::string("NULL")) + ")");
        ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
                           "(LAST_INSERT_ID(), '2024-02-01', " + std::to_string(l.valor) + "," + std::to_string(l.pago) + ")");
    }
    // An instalment entry: two rows, one paid.
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_MODO_FORMULARIO) VALUES (1, 3, 1)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (LAST_INSERT_ID(), 10, 1), (LAST_INSERT_ID(), 10, 0)");
    double esperado[4] = {0, 1000 - 250.5 - 200 + 50, 200 - 50 - 20.25, -10};
    double limite[4] = {0, 100, 0, 50};
    auto rs = ConexaoDb->Execute("SELECT * FROM SALDOCONTAS ORDER BY C_CODCTA");
    ASSERT_EQ(rs->RecordCount(), 3);
    for (int c = 1; c <= 3; ++c, rs->MoveNext()) {
        EXPECT_EQ(rs->Fields("C_CODCTA").Value().to_int32(), c);
        EXPECT_DOUBLE_EQ(rs->Fields("C_SALDO").Value().to_double(), esperado[c]) << c;
        EXPECT_DOUBLE_EQ(rs->Fields("C_TOTAL").Value().to_double(), esperado[c] + limite[c]) << c;
        EXPECT_DOUBLE_EQ(rs->Fields("C_LIMITE").Value().to_double(), limite[c]);
    }
    EXPECT_EQ(um("SELECT C_NOME_CONTA FROM SALDOCONTAS WHERE C_CODCTA=2"), "B");
}

TEST_F(Programa, NavigationAndCounts) {
    EXPECT_EQ(fintaro::AvancarTbl("tbl_categorias", "C_CODCAT", 5), 0);  // no connection
    EXPECT_EQ(fintaro::TotalUsuarios(), 0);
    std::string cs = abrir_base("fintaro_nav");
    EXPECT_EQ(fintaro::TotalUsuarios(), 0);
    EXPECT_EQ(fintaro::AvancarTbl("tbl_categorias", "C_CODCAT", 3), 3);  // empty table
    ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1,'a'),(2,'b'),(5,'c')");
    EXPECT_EQ(fintaro::AvancarTbl("tbl_categorias", "C_CODCAT", 2), 5);
    EXPECT_EQ(fintaro::AvancarTbl("TBL_CATEGORIAS", "C_CODCAT", 5), 5);  // last stays; name lower-cased
    EXPECT_EQ(fintaro::VoltarTbl("tbl_categorias", "C_CODCAT", 5), 2);
    EXPECT_EQ(fintaro::VoltarTbl("tbl_categorias", "C_CODCAT", 0), 0);
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1,1,1),(2,0,1),(3,1,1),(9,2,1)");
    EXPECT_EQ(fintaro::AvancarTbl("tbl_financeiro", "C_CODFIN", 1, " AND C_TIPO=1"), 3);
    EXPECT_EQ(fintaro::VoltarTbl("tbl_financeiro", "C_CODFIN", 9, " AND C_TIPO=0"), 2);
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_NOME, C_INATIVO) VALUES ('a', 0), ('b', 1)");
    EXPECT_EQ(fintaro::TotalContas(), 2);
    EXPECT_EQ(finais_, 0);
    // Names outside the schema never reach the server: the error handler gets them.
    EXPECT_EQ(fintaro::AvancarTbl("tbl_categorias; DROP TABLE tbl_contas", "C_CODCAT", 1), 0);
    EXPECT_EQ(finais_, 1);
    EXPECT_NE(fintaro::FinalizarSemPerguntar.find("Função: AvancarTbl(tbl_categorias; DROP TABLE tbl_contas,C_CODCAT,1)"),
              std::string::npos);
    EXPECT_FALSE(ConexaoDb);  // the handler closed it
    fintaro::FinalizarSemPerguntar.clear();
    ConexaoDb = vb::Ref<ado::Connection>(new ado::Connection());
    ConexaoDb->Open(cs);
    EXPECT_EQ(fintaro::VoltarTbl("tbl_contas", "C_NOME", 1), 0);
    EXPECT_EQ(finais_, 2);
    ConexaoDb = vb::Ref<ado::Connection>(new ado::Connection());
    ConexaoDb->Open(cs);
    EXPECT_EQ(fintaro::TotalContas(), 2);  // nothing was dropped
}

// Books of an earlier version: no kept balances, the view adding every paid row.
void livros_sem_saldos_mantidos() {
    fintaro::RemoverGatilhos(*ConexaoDb);
    ConexaoDb->Execute("DROP TABLE tbl_saldos_contas");
    fintaro::SubstituirVisoes(*ConexaoDb, false);
}

// A database of an earlier version keeps its amounts as doubles.
void colunas_duplas() {
    livros_sem_saldos_mantidos();
    ConexaoDb->Execute("ALTER TABLE tbl_contas MODIFY C_LIMITE DOUBLE NOT NULL DEFAULT 0");
    ConexaoDb->Execute("ALTER TABLE tbl_financeiro_comp MODIFY C_VALOR DOUBLE NOT NULL DEFAULT 0");
}

std::string tipos_dos_valores() {
    return um("SELECT GROUP_CONCAT(COLUMN_TYPE ORDER BY TABLE_NAME) FROM information_schema.COLUMNS WHERE "
              "TABLE_SCHEMA = DATABASE() AND COLUMN_NAME IN ('C_LIMITE', 'C_VALOR') AND "
              "TABLE_NAME IN ('tbl_contas', 'tbl_financeiro_comp')");
}

// The tables a migration builds beside the old ones, left behind.
std::string tabelas_da_migracao() {
    return um("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
              "(TABLE_NAME LIKE '%_exato' OR TABLE_NAME LIKE '%_dupla')");
}

TEST_F(Programa, TheStartMigratesDoubleAmountsToExactCentsKeepingEveryCentKeyAndIndex) {
    abrir_base("fintaro_dupla");
    colunas_duplas();
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 1500.5), (2, 'Caixa', 0.1 + 0.2)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 0, 1), (2, 1, 1), (3, 1, 1), (4, 0, 2)");
    // What a double made of them: 100.3, 50.1 and 50.2 as stored; 2.675 rounds to 2.68.
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
                       "(1, 1, '2013-03-01', 100.3, 1), (2, 2, '2013-03-01', 50.1, 1), (3, 3, '2013-03-01', 50.2, 1), "
                       "(4, 4, '2013-03-01', 999999999999.99, 0), (5, 4, '2013-03-01', 2.675, 0), (6, 4, NULL, 7, 0)");
    ConexaoDb->Execute("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 6");
    EXPECT_EQ(um("SELECT C_SALDO FROM SALDOCONTAS WHERE C_CODCTA = 1"), "-7,105427357601E-15");
    const std::string indices = um("SELECT GROUP_CONCAT(INDEX_NAME, ':', COLUMN_NAME ORDER BY INDEX_NAME, SEQ_IN_INDEX) "
                                   "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
                                   "TABLE_NAME IN ('tbl_contas', 'tbl_financeiro_comp')");

    fintaro::VerificarVersaoDb();
    EXPECT_EQ(tipos_dos_valores(), "decimal(14,2),decimal(14,2)");
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_VALOR ORDER BY C_CODFIN_COMP) FROM tbl_financeiro_comp"),
              "100.30,50.10,50.20,999999999999.99,2.68");
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_LIMITE ORDER BY C_CODCTA) FROM tbl_contas"), "1500.50,0.30");
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_SALDO ORDER BY C_CODCTA) FROM SALDOCONTAS"), "0.00,0.00");
    EXPECT_EQ(um("SELECT GROUP_CONCAT(INDEX_NAME, ':', COLUMN_NAME ORDER BY INDEX_NAME, SEQ_IN_INDEX) "
                 "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
                 "TABLE_NAME IN ('tbl_contas', 'tbl_financeiro_comp')"),
              indices);
    EXPECT_EQ(tabelas_da_migracao(), "0");
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_VERSAO) FROM tbl_versao"), "1016");
    // A key deleted before the migration is not handed out again.
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR) VALUES (4, 1)");
    EXPECT_EQ(um("SELECT MAX(C_CODFIN_COMP) FROM tbl_financeiro_comp"), "7");
    EXPECT_FALSE(fintaro::MigrarValoresExatos(*ConexaoDb));  // once only
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(finais_, 0);
}

// Books of the version before the Pix columns get them at their next start, their rows of no
// Pix, and the key that makes a code's first entry once.
TEST_F(Programa, BooksBeforeThePixColumnsGetThemAtTheirNextStart) {
    abrir_base("fintaro_colunas_pix");
    ConexaoDb->Execute("ALTER TABLE tbl_financeiro_comp DROP INDEX ux_financeiro_comp_pix, DROP COLUMN C_PIX, DROP COLUMN "
                       "C_PIX_TXID, DROP COLUMN C_PIX_VEZ");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 1, 1)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (1, '2026-12-21', 10)");
    fintaro::VerificarVersaoDb();
    EXPECT_EQ(um("SELECT CONCAT_WS(',', C_PIX IS NULL, C_PIX_TXID IS NULL, C_PIX_VEZ) FROM tbl_financeiro_comp"), "1,1,0");
    ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_PIX = 'abc', C_PIX_TXID = ''");
    EXPECT_THROW(ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_PIX) VALUES (1, 10, 'abc')"),
                 vb::Error);
    // Compared byte for byte: a code differing in letter case is another code.
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_PIX) VALUES (1, 10, 'ABC')");
    EXPECT_TRUE(mensagens_.empty());
}

// Books of the version before the boleto's columns, the series' frequencies and the skipped and
// postponed occurrences get them at their next start, their rows kept with the defaults, and the
// keys that make a boleto's first entry and an entry's series once.
TEST_F(Programa, BooksOfAnEarlierVersionGetTheNewColumnsTablesAndKeysAtTheirNextStart) {
    abrir_base("fintaro_colunas_novas");
    ConexaoDb->Execute("DROP TABLE tbl_recorrencias_excecoes");
    ConexaoDb->Execute("ALTER TABLE tbl_financeiro_comp DROP INDEX ux_financeiro_comp_boleto, DROP COLUMN C_CODIGO_BARRAS, "
                       "DROP COLUMN C_BOLETO_VEZ");
    ConexaoDb->Execute("ALTER TABLE tbl_recorrencias DROP COLUMN C_CODCTA_DEST, DROP COLUMN C_DIA_DA_SEMANA, DROP COLUMN "
                       "C_PAUSADA, DROP COLUMN C_VALOR_VARIAVEL, DROP COLUMN C_LEMBRETE, DROP COLUMN C_PAGAS_ATE");
    ConexaoDb->Execute("ALTER TABLE tbl_recorrencias_ocorrencias DROP INDEX ux_recorrencias_ocorrencias_lancamento, ADD "
                       "KEY ix_recorrencias_ocorrencias_lancamento (C_CODFIN)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 1, 1)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (1, '2026-12-21', 10)");
    ConexaoDb->Execute("INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_VALOR, C_INICIO) VALUES (7, 1, 10, '2026-12-21')");
    ConexaoDb->Execute("INSERT INTO tbl_recorrencias_ocorrencias VALUES (7, 1, 1)");

    fintaro::VerificarVersaoDb();
    EXPECT_EQ(um("SELECT CONCAT_WS(',', C_CODCTA_DEST IS NULL, C_DIA_DA_SEMANA, C_PAUSADA, C_VALOR_VARIAVEL, C_LEMBRETE, "
                 "C_PAGAS_ATE IS NULL) FROM tbl_recorrencias"),
              "1,-1,0,0,7,1");
    EXPECT_EQ(um("SELECT CONCAT_WS(',', C_CODIGO_BARRAS IS NULL, C_BOLETO_VEZ) FROM tbl_financeiro_comp"), "1,0");
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_recorrencias_excecoes"), "0");
    EXPECT_EQ(um("SELECT GROUP_CONCAT(DISTINCT INDEX_NAME ORDER BY INDEX_NAME) FROM information_schema.STATISTICS WHERE "
                 "TABLE_SCHEMA = DATABASE() AND NON_UNIQUE = 0 AND TABLE_NAME IN ('tbl_financeiro_comp', "
                 "'tbl_recorrencias_ocorrencias')"),
              "PRIMARY,ux_financeiro_comp_boleto,ux_financeiro_comp_pix,ux_recorrencias_ocorrencias_lancamento");
    const std::string barras = "'00191166700001234560000002222333344445555660'";
    ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_CODIGO_BARRAS = " + barras);
    EXPECT_THROW(ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CODIGO_BARRAS) VALUES (1, 10, " +
                                    barras + ")"),
                 vb::Error);
    fintaro::VerificarVersaoDb();  // again: nothing to add, nothing changed
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro_comp"), "1");
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(finais_, 0);
}

TEST_F(Programa, AMigrationThatCannotFinishLeavesTheDatabaseAsItWas) {
    abrir_base("fintaro_dupla_grande");
    colunas_duplas();
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 0.1)");
    // Beyond what the decimal holds: the amounts table cannot be migrated, so neither is any other.
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR) VALUES (1, 1e15), (1, 0.1)");
    EXPECT_THROW(fintaro::MigrarValoresExatos(*ConexaoDb), vb::Error);
    fintaro::VerificarVersaoDb();
    EXPECT_EQ(tipos_dos_valores(), "double,double");
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_VALOR ORDER BY C_CODFIN_COMP) FROM tbl_financeiro_comp"), "1e15,0.1");
    EXPECT_EQ(tabelas_da_migracao(), "0");
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_VERSAO) FROM tbl_versao"), "1016");
}

// Books made by an earlier version keep the view their structure script made and have no
// kept balances: the start replaces the view with this version's text and makes the kept
// balances from the full sum, figures unchanged, and from then on the triggers keep them.
TEST_F(Programa, TheStartReplacesTheBalancesViewOfAnEarlierVersion) {
    abrir_base("fintaro_visao_antiga");
    const std::string definicao = "SELECT VIEW_DEFINITION FROM information_schema.VIEWS WHERE TABLE_SCHEMA = DATABASE() "
                                  "AND TABLE_NAME = 'SALDOCONTAS'";
    const std::string atual = um(definicao);
    livros_sem_saldos_mantidos();
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 100), (2, 'Caixa', 0)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (1, 0, 1, NULL), "
                       "(2, 1, 1, NULL), (3, 2, 1, 2)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
                       "(1, '2024-01-01', 500.10, 1), (2, '2024-01-02', 20.05, 1), (2, '2024-02-02', 7, 0), "
                       "(3, '2024-01-03', 30, 1)");
    ConexaoDb->Execute(
        "CREATE OR REPLACE VIEW SALDOCONTAS AS SELECT c.C_CODCTA AS C_CODCTA, c.C_NOME AS C_NOME_CONTA, "
        "c.C_LIMITE AS C_LIMITE, s.C_SALDO AS C_SALDO, s.C_SALDO + c.C_LIMITE AS C_TOTAL FROM tbl_contas c JOIN ("
        "SELECT a.C_CODCTA AS C_CODCTA, COALESCE((SELECT SUM(CASE f.C_TIPO WHEN 0 THEN d.C_VALOR ELSE -d.C_VALOR END) "
        "FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN WHERE f.C_CODCTA = a.C_CODCTA AND "
        "d.C_CONCLUIDO = 1 AND f.C_TIPO IN (0, 1, 2)), 0) + COALESCE((SELECT SUM(d.C_VALOR) FROM tbl_financeiro f JOIN "
        "tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN WHERE f.C_TIPO = 2 AND f.C_CODCTA_DEST = a.C_CODCTA AND "
        "d.C_CONCLUIDO = 1), 0) AS C_SALDO FROM tbl_contas a) s ON s.C_CODCTA = c.C_CODCTA");
    const std::string saldos = "SELECT GROUP_CONCAT(C_CODCTA, ':', C_SALDO, ':', C_TOTAL ORDER BY C_CODCTA) FROM SALDOCONTAS";
    ASSERT_NE(um(definicao), atual);
    EXPECT_EQ(um(saldos), "1:450.05:550.05,2:30.00:30.00");

    fintaro::VerificarVersaoDb();
    EXPECT_EQ(um(definicao), atual);
    EXPECT_EQ(um(saldos), "1:450.05:550.05,2:30.00:30.00");
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_CODCTA, ':', C_SALDO ORDER BY C_CODCTA) FROM tbl_saldos_contas"),
              "1:450.05,2:30.00");
    ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CONCLUIDO = 0");
    EXPECT_EQ(um(saldos), "1:443.05:543.05,2:30.00:30.00");
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(finais_, 0);
}

// The triggers of the kept balances as the structure script writes them.
std::string gatilhos() {
    return um("SELECT GROUP_CONCAT(TRIGGER_NAME, ':', MD5(ACTION_STATEMENT) ORDER BY TRIGGER_NAME) FROM "
              "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE()");
}

// Kept balances the start cannot trust are made again from the full sum: a trigger missing (a
// migration rebuilds its tables without theirs) or not the script's (an earlier text), the
// table missing. Saves made meanwhile, which no trigger kept, are in the figures.
TEST_F(Programa, TheStartMakesTheKeptBalancesAgainWhereTheyCannotBeTrusted) {
    abrir_base("fintaro_saldos_mantidos");
    const std::string esperados = gatilhos();
    ASSERT_NE(esperados.find("trg_saldos_parcela_inclusao"), std::string::npos);
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 100), (2, 'Caixa', 0)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (1, 0, 1, NULL), "
                       "(2, 2, 1, 2)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 10, 1), (2, 3, 1)");
    const std::string saldos = "SELECT GROUP_CONCAT(C_CODCTA, ':', C_SALDO ORDER BY C_CODCTA) FROM SALDOCONTAS";
    ASSERT_EQ(um(saldos), "1:7.00,2:3.00");
    const struct {
        const char* oque;
        const char* sql;
    } casos[] = {
        {"a trigger missing", "DROP TRIGGER trg_saldos_parcela_inclusao"},
        {"a trigger of another text",
         "CREATE OR REPLACE TRIGGER trg_saldos_parcela_inclusao AFTER INSERT ON tbl_financeiro_comp FOR EACH ROW "
         "SET @nada = 1"},
        {"the table missing", "DROP TABLE tbl_saldos_contas"},
    };
    long long centavos = 300;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        ConexaoDb->Execute(c.sql);
        const std::string linha = "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (2, 1, 1)";
        if (c.sql[0] == 'D' && std::string(c.sql).find("TABLE") != std::string::npos) {
            // Its triggers still there, a save fails whole rather than go uncounted.
            EXPECT_THROW(ConexaoDb->Execute(linha), vb::Error);
        } else {
            // A paid row that no trigger keeps, and a figure gone wrong.
            ConexaoDb->Execute(linha);
            ConexaoDb->Execute("UPDATE tbl_saldos_contas SET C_SALDO = 12345 WHERE C_CODCTA = 1");
            centavos += 100;
        }
        fintaro::VerificarVersaoDb();
        EXPECT_EQ(gatilhos(), esperados);
        const std::string conta2 = std::to_string(centavos / 100) + ".00";
        const std::string conta1 = std::to_string(1000 - centavos);
        EXPECT_EQ(um(saldos), "1:" + conta1.substr(0, conta1.size() - 2) + "." + conta1.substr(conta1.size() - 2) +
                                  ",2:" + conta2);
    }
    // Kept as they stand on the next start, and by the triggers.
    fintaro::VerificarVersaoDb();
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 0.5, 1)");
    EXPECT_EQ(um(saldos), "1:5.50,2:5.00");
    EXPECT_TRUE(mensagens_.empty());
}

// An account the server does not let make triggers cannot keep the balances where they went
// missing: the view adds every paid row instead, so the figures stay right.
TEST_F(Programa, WithoutTheRightToMakeTriggersTheBalancesAreTheFullSum) {
    const std::string cs = abrir_base("fintaro_sem_gatilhos");
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 0, 1)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 10, 1)");
    // After a migration, say: the rows' table without its triggers.
    ConexaoDb->Execute("DROP TRIGGER trg_saldos_parcela_inclusao");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 5, 1)");
    auto& servidor = ado::testing::PrivateServer::shared();
    servidor.admin("CREATE USER IF NOT EXISTS 'fintaro_sem_gatilhos'@'%' IDENTIFIED BY 'senha-sem-gatilhos'");
    servidor.admin("GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, ALTER, INDEX, CREATE VIEW, SHOW VIEW ON "
                   "`fintaro_sem_gatilhos`.* TO 'fintaro_sem_gatilhos'@'%'");
    std::string outra = cs;
    outra.replace(outra.find(";User="), outra.find(";Port=") - outra.find(";User="),
                  ";User=fintaro_sem_gatilhos;Pwd=senha-sem-gatilhos");
    ConexaoDb = vb::Ref<ado::Connection>(new ado::Connection());
    ConexaoDb->CursorLocation = ado::adUseClient;
    ConexaoDb->Open(outra);
    fintaro::VerificarVersaoDb();
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_CODCTA, ':', C_SALDO) FROM SALDOCONTAS"), "1:15.00");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 1, 1)");
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_CODCTA, ':', C_SALDO) FROM SALDOCONTAS"), "1:16.00");
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(finais_, 0);
}

// Another user of the same books whose account may change rows but not triggers (the server
// then shows it none of them) or not views either: its start fails nothing, every figure it
// reads and saves is right, and the owner's next start has the balances kept again.
TEST_F(Programa, AnotherUserWithoutTheRightToTriggersKeepsTheFiguresRight) {
    const struct {
        const char* oque;
        const char* direitos;
    } casos[] = {
        {"tables and views", "SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, ALTER, INDEX, CREATE VIEW, SHOW VIEW"},
        {"rows only", "SELECT, INSERT, UPDATE, DELETE"},
    };
    auto& servidor = ado::testing::PrivateServer::shared();
    const std::string saldos = "SELECT GROUP_CONCAT(C_CODCTA, ':', C_SALDO ORDER BY C_CODCTA) FROM SALDOCONTAS";
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        const std::string cs = abrir_base("fintaro_outro_usuario");
        vb::Ref<ado::Connection> dono = ConexaoDb;
        const std::string esperados = gatilhos();
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco'), (2, 'Caixa')");
        ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (1, 0, 1, NULL), "
                           "(2, 2, 1, 2)");
        ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 10, 1), (2, 4, 1)");
        servidor.admin("DROP USER IF EXISTS 'fintaro_outro'@'%'");
        servidor.admin("CREATE USER 'fintaro_outro'@'%' IDENTIFIED BY 'senha-outro'");
        servidor.admin(std::string("GRANT ") + c.direitos + " ON `fintaro_outro_usuario`.* TO 'fintaro_outro'@'%'");
        std::string outra = cs;
        outra.replace(outra.find(";User="), outra.find(";Port=") - outra.find(";User="),
                      ";User=fintaro_outro;Pwd=senha-outro");
        ConexaoDb = vb::Ref<ado::Connection>(new ado::Connection());
        ConexaoDb->CursorLocation = ado::adUseClient;
        ConexaoDb->Open(outra);
        fintaro::VerificarVersaoDb();
        EXPECT_EQ(um(saldos), "1:6.00,2:4.00");
        ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (2, 1, 1)");
        ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_VALOR = 12 WHERE C_CODFIN = 1");
        EXPECT_EQ(um(saldos), "1:7.00,2:5.00");
        // The owner's start: the triggers all there, the view on the kept balances, the table right.
        ConexaoDb = dono;
        fintaro::VerificarVersaoDb();
        EXPECT_EQ(gatilhos(), esperados);
        EXPECT_NE(um("SELECT VIEW_DEFINITION FROM information_schema.VIEWS WHERE TABLE_SCHEMA = DATABASE() AND "
                     "TABLE_NAME = 'SALDOCONTAS'")
                      .find("tbl_saldos_contas"),
                  std::string::npos);
        EXPECT_EQ(um("SELECT GROUP_CONCAT(C_CODCTA, ':', C_SALDO ORDER BY C_CODCTA) FROM tbl_saldos_contas"),
                  "1:7.00,2:5.00");
        ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 1, 1)");
        EXPECT_EQ(um(saldos), "1:8.00,2:5.00");
    }
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(finais_, 0);
}

// Books without the index the kept figures' triggers read an entry's rows by, opened by an
// account that may make triggers but no index: the triggers would refuse every save, so its
// start leaves the figures summed from the rows; the owner's start makes the index and keeps
// them again.
TEST_F(Programa, WithoutTheEntriesIndexTheTriggersGoAndEverySaveIsCounted) {
    const std::string cs = abrir_base("fintaro_sem_indice");
    vb::Ref<ado::Connection> dono = ConexaoDb;
    const std::string esperados = gatilhos();
    const std::string saldos = "SELECT GROUP_CONCAT(C_CODCTA, ':', C_SALDO ORDER BY C_CODCTA) FROM SALDOCONTAS";
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 0, 1)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 10, 1)");
    ConexaoDb->Execute("DROP INDEX ix_financeiro_comp_cab_situacao ON tbl_financeiro_comp");
    auto& servidor = ado::testing::PrivateServer::shared();
    servidor.admin("DROP USER IF EXISTS 'fintaro_sem_indice'@'%'");
    servidor.admin("CREATE USER 'fintaro_sem_indice'@'%' IDENTIFIED BY 'senha-sem-indice'");
    servidor.admin("GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, TRIGGER, CREATE VIEW, SHOW VIEW ON "
                   "`fintaro_sem_indice`.* TO 'fintaro_sem_indice'@'%'");
    std::string outra = cs;
    outra.replace(outra.find(";User="), outra.find(";Port=") - outra.find(";User="),
                  ";User=fintaro_sem_indice;Pwd=senha-sem-indice");
    ConexaoDb = vb::Ref<ado::Connection>(new ado::Connection());
    ConexaoDb->CursorLocation = ado::adUseClient;
    ConexaoDb->Open(outra);
    fintaro::VerificarVersaoDb();
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (2, 1, 1)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (2, 3, 1)");
    ConexaoDb->Execute("UPDATE tbl_financeiro SET C_TIPO = 0 WHERE C_CODFIN = 2");
    EXPECT_EQ(um(saldos), "1:13.00");
    EXPECT_EQ(um("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND TRIGGER_NAME "
                 "LIKE 'trg\\_saldos\\_%'"),
              "0");
    ConexaoDb = dono;
    fintaro::VerificarVersaoDb();
    EXPECT_EQ(gatilhos(), esperados);
    ConexaoDb->Execute("DELETE FROM tbl_financeiro WHERE C_CODFIN = 2");
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_CODCTA, ':', C_SALDO ORDER BY C_CODCTA) FROM tbl_saldos_contas"), "1:10.00");
    EXPECT_EQ(um(saldos), "1:10.00");
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(finais_, 0);
}

// Books made before the later tables were added (only those of the first version, the kept
// balances aside, and without the indexes made apart): the start makes what they lack, the
// same as new books have, and keeps the rows.
TEST_F(Programa, TheStartMakesTheTablesAndIndexesAddedSinceTheBooksWereMade) {
    abrir_base("fintaro_livros_antigos");
    const std::string indices = "SELECT GROUP_CONCAT(DISTINCT TABLE_NAME, '.', INDEX_NAME ORDER BY TABLE_NAME, INDEX_NAME) "
                                "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE()";
    const std::string novos = estado() + um(indices);
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 0, 1)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
                       "(1, '2024-01-01', 1234.56, 1)");
    std::vector<std::string> depois;
    for (auto rs = ConexaoDb->Execute(
             "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_TYPE = "
             "'BASE TABLE' AND TABLE_NAME NOT IN ('tbl_bancos', 'tbl_categorias', 'tbl_tipos_contas', 'tbl_contas', "
             "'tbl_contatos', 'tbl_usuarios', 'tbl_financeiro', 'tbl_financeiro_comp', "
             "'tbl_configuracoes_relatorios', 'tbl_versao', 'tbl_saldos_contas')");
         !rs->EOF_(); rs->MoveNext())
        depois.push_back(rs->Fields(0).Value().to_string());
    ASSERT_GE(depois.size(), 8u);  // recurring bills, holidays, imports, the shared server's marks
    ConexaoDb->Execute("SET FOREIGN_KEY_CHECKS = 0");
    for (const std::string& t : depois) ConexaoDb->Execute("DROP TABLE " + t);
    ConexaoDb->Execute("SET FOREIGN_KEY_CHECKS = 1");
    ConexaoDb->Execute("DROP INDEX ix_financeiro_comp_situacao_data ON tbl_financeiro_comp");
    ConexaoDb->Execute("DROP INDEX ix_financeiro_comp_cab_situacao ON tbl_financeiro_comp");
    ConexaoDb->Execute("UPDATE tbl_versao SET C_VERSAO = '1015'");
    ASSERT_NE(estado() + um(indices), novos);

    fintaro::VerificarVersaoDb();
    EXPECT_EQ(estado() + um(indices), novos);
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_CODCTA, ':', C_SALDO) FROM SALDOCONTAS"), "1:1234.56");
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_VERSAO) FROM tbl_versao"), "1016");
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_recorrencias"), "0");
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(finais_, 0);
}

TEST_F(Programa, VersionCheckRecordsUpdatesAndWarns) {
    fintaro::VerificarVersaoDb();  // no connection: nothing
    abrir_base("fintaro_version");
    fintaro::VerificarVersaoDb();
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_VERSAO) FROM tbl_versao"), "1016");
    ConexaoDb->Execute("UPDATE tbl_versao SET C_VERSAO='1015'");
    fintaro::VerificarVersaoDb();
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_VERSAO) FROM tbl_versao"), "1016");
    EXPECT_TRUE(mensagens_.empty());
    ConexaoDb->Execute("UPDATE tbl_versao SET C_VERSAO='1017'");
    fintaro::VerificarVersaoDb();
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 48);
    EXPECT_NE(mensagens_[0].prompt.find("Versão utilizada: 1.0.16\r\nVersão da base de dados: 1.0.17"), std::string::npos)
        << mensagens_[0].prompt;
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_VERSAO) FROM tbl_versao"), "1017");
    ConexaoDb->Execute("UPDATE tbl_versao SET C_VERSAO='abc'");
    fintaro::VerificarVersaoDb();
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_VERSAO) FROM tbl_versao"), "1016");
    ConexaoDb->Execute("INSERT INTO tbl_versao VALUES ('900')");  // two rows: the first decides, both change
    ConexaoDb->Execute("UPDATE tbl_versao SET C_VERSAO='1000' WHERE C_VERSAO='1016'");
    fintaro::VerificarVersaoDb();
    EXPECT_EQ(um("SELECT GROUP_CONCAT(C_VERSAO) FROM tbl_versao"), "1016,1016");
    ConexaoDb->Execute("DROP TABLE tbl_versao");
    EXPECT_NO_THROW(fintaro::VerificarVersaoDb());
    EXPECT_EQ(finais_, 0);
}

}  // namespace
