// Other personal-finance programs' own sample files (the public test data of their repositories;
// testdata/outros_programas/README.md says where each came from and under which licence),
// imported into the program's database on the private MariaDB server: each file's accounts,
// entries, split parts and balances as the file means them; the same file again adds nothing,
// and the undo gives the books back as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/qif.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/livros_importacao_testing.h"
#include "fintaro/importacao/qif_livros.h"
#include "platform/base/file_io.h"

namespace fintaro::importacao {
namespace {

using OutrosProgramas = importacao::testing::ImportacaoTest;

std::string amostra(const std::string& nome) {
    const auto p = std::filesystem::path(FINTARO_IMPORTACAO_FONTE) / "fintaro/importacao/testdata/outros_programas" / nome;
    const auto bytes = vb::read_file_bytes(p);
    EXPECT_TRUE(bytes) << p;
    return bytes.value_or("");
}

// Every entry: its account, day, kind (0 income, 1 expense, 2 transfer), amount, description,
// category path, document and the transfer's other account; in order of day, account and amount.
constexpr const char* Lancamentos =
    "SELECT t.C_NOME, CAST(c.C_DATA AS CHAR), f.C_TIPO, CAST(c.C_VALOR AS CHAR), c.C_HISTORICO, "
    "IFNULL(CONCAT(IFNULL(CONCAT(p.C_DESCRICAO, ':'), ''), k.C_DESCRICAO), '-'), c.C_NUMERO_DOCUMENTO, "
    "IFNULL(d.C_NOME, '-') FROM tbl_financeiro f JOIN tbl_financeiro_comp c ON c.C_CODFIN = f.C_CODFIN "
    "JOIN tbl_contas t ON t.C_CODCTA = f.C_CODCTA LEFT JOIN tbl_contas d ON d.C_CODCTA = f.C_CODCTA_DEST "
    "LEFT JOIN tbl_categorias k ON k.C_CODCAT = f.C_CODCAT LEFT JOIN tbl_categorias p ON p.C_CODCAT = k.C_CODCAT_PAI "
    "ORDER BY c.C_DATA, t.C_NOME, c.C_VALOR, c.C_HISTORICO";
// The parts of the split entries: the entry's description, each part's category and amount.
constexpr const char* Partes =
    "SELECT c.C_HISTORICO, k.C_DESCRICAO, CAST(x.C_VALOR AS CHAR) FROM tbl_financeiro_partes x JOIN tbl_financeiro_comp "
    "c ON c.C_CODFIN_COMP = x.C_CODFIN_COMP JOIN tbl_categorias k ON k.C_CODCAT = x.C_CODCAT ORDER BY c.C_HISTORICO, "
    "x.C_ORDEM";
// The balance of each account that has one (of what is paid: a file that marks some lines
// cleared leaves the others open).
constexpr const char* Saldos =
    "SELECT t.C_NOME, CAST(s.C_SALDO AS CHAR) FROM tbl_contas t JOIN SALDOCONTAS s ON s.C_CODCTA = t.C_CODCTA WHERE "
    "s.C_SALDO <> 0 ORDER BY t.C_NOME";

TEST_F(OutrosProgramas, QifSamplesImportWithTheirAccountsEntriesPartsAndSums) {
    struct Caso {
        const char* arquivo;
        std::int32_t conta_sem_nome;  // the account chosen for a file that names none (5: Corrente BB)
        std::string lancamentos, partes, saldos;
        std::string contas = {};  // the accounts the import made
    };
    const Caso casos[] = {
        // An account listed, a date month first with a two-digit year.
        {"actual_qif-account.qif", 0,
         "Checking Main|2018-12-19|1|25.00|COUNTY WASTE|-||-|\n", "", "Checking Main|-25.00|\n", "Checking Main|\n"},
        // No account named; a category under another.
        {"actual_data-with-categories.qif", 5,
         "Corrente BB|2018-12-19|1|20.15|GroceriesYou|Groceries||-|\n"
         "Corrente BB|2018-12-19|1|40.60|RestaurantExample|Food||-|\n"
         "Corrente BB|2018-12-19|1|100.58|Outlet|Usual Expenses:Shopping||-|\n",
         "", "Corrente BB|-161.33|\n"},
        // Four-digit years without leading zeros; memos.
        {"actual_qif-category.qif", 5,
         "Corrente BB|2024-06-23|1|20.15|GroceriesYou|Groceries||-|\n"
         "Corrente BB|2024-06-24|1|100.58|Outlet|Usual Expenses:Shopping||-|\n",
         "", "Corrente BB|-120.73|\n"},
        // A payee, a memo, both or neither: the memo describes a line without a payee.
        {"actual_data-payee-memo.qif", 5,
         "Corrente BB|2019-01-23|1|10.00|Payee Name|-||-|\n"
         "Corrente BB|2019-01-23|1|20.00|Payee Name Only|-||-|\n"
         "Corrente BB|2019-01-23|1|30.00|Note Only Text|-||-|\n"
         "Corrente BB|2019-01-23|1|40.00||-||-|\n",
         "", "Corrente BB|-100.00|\n"},
        // A check number.
        {"actual_tracking-number.qif", 5,
         "Corrente BB|2024-06-23|1|20.15|GroceriesYou|-||-|\n"
         "Corrente BB|2024-06-24|1|100.58|City Water|-|1001|-|\n",
         "", "Corrente BB|-120.73|\n"},
        // CR LF lines, "^^" ends, a section name with a blank after it, blanks inside dates,
        // thousands grouped, and transfers both ways with an account the file never lists.
        {"gnucash_abc.qif", 5,
         "Corrente BB|1997-06-17|0|2345.00|from my pillow case|Other Inc|DEP|-|\n"
         "Corrente BB|1997-08-01|0|543.00|paycheck|Gift Received|101|-|\n"
         "Corrente BB|1997-08-01|0|3300.00|put in more money|Other Inc|DEP|-|\n"
         "Corrente BB|1997-09-12|2|5000.00|move a pile of money to trading acct|-|TXFR|Swipe Brokers|\n"
         "Swipe Brokers|1997-11-11|2|11.00|hal stock|-|TXFR|Corrente BB|\n"
         "Swipe Brokers|1997-11-11|2|12.00|hal stock|-|TXFR|Corrente BB|\n"
         "Swipe Brokers|1997-11-12|2|500.00|hal stock|-|TXFR|Corrente BB|\n",
         "", "Corrente BB|1711.00|\nSwipe Brokers|4477.00|\n", "Swipe Brokers|\n"},
        // A list of categories, the accounts' list between AutoSwitch marks, years written "' 0",
        // opening balances as an account's transfer into itself, a paycheck split with lines
        // that are transfers (kept whole, its lines in the note), two transfers whose sides
        // differ (each its own), and an investment account's section (left out).
        {"gnucash_canada.qif", 0,
         "Dave's Checking|2000-06-01|0|1211.45|Opening Balance|-||-|\n"
         "Dave's Checking|2000-07-01|0|1000.00|Gnumatic, Inc.|-||-|\n"
         "canadian bank|2000-08-31|0|0.00|Opening Balance|-||-|\n"
         "canadian bank|2000-08-31|2|662.21|Transfer Money|-||Dave's Checking|\n"
         "canadian bank|2000-08-31|2|1000.00|Transfer Money|-|TXFR|Dave's Checking|\n",
         // Only the opening balances are marked cleared: the rest stays open, as it stood.
         "", "Dave's Checking|1211.45|\n", "canadian bank|\nDave's 401K|\nDave's Checking|\n"},
        // Check numbers and two splits, an expense's and an income's.
        {"gnucash_cbb-export.qif", 5,
         "Corrente BB|1997-06-23|1|4.35|Eurest Dining|Dining-Out|323|-|\n"
         "Corrente BB|1997-07-12|1|513.43|Sally Wood|Credit Card|331|-|\n"
         "Corrente BB|1997-09-20|1|40.00|Withdrawal|Personal Cash|ATM|-|\n"
         "Corrente BB|1997-09-29|0|193.42|Deposit|Salary|ATM|-|\n"
         "Corrente BB|1997-09-30|1|13.99|TCI|Entertainment|276|-|\n"
         "Corrente BB|1997-10-11|1|6.19|AT&T/063|Telephone|277|-|\n"
         "Corrente BB|1997-10-11|1|98.05|BofA|Textbooks|278|-|\n"
         "Corrente BB|1997-10-27|1|10.00|Scripps College|Clothing|279|-|\n"
         "Corrente BB|1997-11-24|1|15.00|West Dorm|Gifts|283|-|\n",
         "BofA|Textbooks|53.30|\nBofA|Household|44.75|\nDeposit|Salary|143.00|\nDeposit|Reimbursements|50.42|\n",
         "Corrente BB|-507.59|\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.arquivo);
        const std::string antes = livros();
        const extrato::qif::Resultado r = extrato::qif::ler(amostra(c.arquivo));
        ASSERT_FALSE(r.erro) << r.erro->motivo;
        ASSERT_TRUE(r.ambiguas.empty());
        OpcoesQif o;
        o.conta_sem_nome = c.conta_sem_nome;
        o.arquivo = c.arquivo;
        const std::int64_t lote = importar_qif(*ConexaoDb, r, o);
        ASSERT_GT(lote, 0);
        EXPECT_EQ(linhas(Lancamentos), c.lancamentos);
        EXPECT_EQ(linhas(Partes), c.partes);
        EXPECT_EQ(linhas(Saldos), c.saldos);
        EXPECT_EQ(linhas("SELECT C_NOME FROM tbl_contas WHERE C_CODCTA > 5 ORDER BY C_NOME"), c.contas);
        const std::string depois = livros();
        EXPECT_EQ(importar_qif(*ConexaoDb, r, o), 0);
        EXPECT_EQ(livros(), depois);
        desfazer(*ConexaoDb, lote);
        EXPECT_EQ(livros(), antes);
    }
}


// Other programs' CSV samples read through the columns a person would give them, into an
// account: each line an entry of its day and amount, its text decoded (a Windows-1252 file's
// accents too), the account's balance their sum; the same file again adds nothing.
TEST_F(OutrosProgramas, CsvSamplesImportThroughTheirColumnsWithTheirEntriesAndSums) {
    struct Caso {
        const char* arquivo;
        extrato::Mapeamento m;
        std::string lancamentos, saldos;
    };
    auto colunas = [](int data, int valor, int descricao, const char* formato) {
        extrato::Mapeamento m;
        m.coluna_data = data;
        m.coluna_valor = valor;
        m.coluna_descricao = descricao;
        m.formato_data = formato;
        m.separador_decimal = '.';
        m.linhas_a_pular = 1;
        m.separador = ',';
        return m;
    };
    const Caso casos[] = {
        {"actual_data-payee-memo.csv", colunas(0, 1, 2, "aaaa-mm-dd"),
         "Corrente BB|2019-01-23|1|10.00|Payee Name|-||-|\n"
         "Corrente BB|2019-01-23|1|20.00|Payee Name Only|-||-|\n"
         "Corrente BB|2019-01-23|1|30.00||-||-|\n"
         "Corrente BB|2019-01-23|1|40.00||-||-|\n",
         "Corrente BB|-100.00|\n"},
        {"actual_data_windows1252.csv", colunas(0, 2, 1, "aaaa-mm-dd"),
         "Corrente BB|2024-02-01|0|50.25|Café de Paris|-||-|\n"
         "Corrente BB|2024-02-02|1|20.00|François Dubois|-||-|\n"
         "Corrente BB|2024-02-03|0|75.50|Maître Jean|-||-|\n",
         "Corrente BB|105.75|\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.arquivo);
        const std::string antes = livros();
        const extrato::Resultado r = extrato::ler(amostra(c.arquivo), &c.m);
        ASSERT_FALSE(r.erro) << r.erro->motivo;
        ASSERT_EQ(r.extratos.size(), 1u);
        const std::int64_t lote = importar(5, r.extratos.front());
        ASSERT_GT(lote, 0);
        EXPECT_EQ(linhas(Lancamentos), c.lancamentos);
        EXPECT_EQ(linhas(Saldos), c.saldos);
        const std::string depois = livros();
        std::vector<Acao> de_novo;
        importar(5, r.extratos.front(), &de_novo);
        EXPECT_EQ(de_novo, std::vector<Acao>(r.extratos.front().lancamentos.size(), Acao::JaImportado));
        EXPECT_EQ(livros(), depois);
        desfazer(*ConexaoDb, lote);
        EXPECT_EQ(livros(), antes);
    }
}

}  // namespace
}  // namespace fintaro::importacao
