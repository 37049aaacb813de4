// Split entries in the exports: a market receipt split in three categories and a salary whose
// deductions are parts less than nothing. The CSV and the workbook show a line per part (the
// entry's other fields on each) and count the parts in the totals by category; the QIF writes
// the parts as a split, which the program's own import turns back into the same parts.
#include <gtest/gtest.h>

#include <filesystem>

#include "fintaro/exportacao/formatos.h"
#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/qif.h"
#include "fintaro/importacao/qif_livros.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/file_io.h"

namespace fintaro::exportacao {
namespace {

// Small books for January 2027 with one account: a split expense, a split income and a plain
// expense still open. The tests export these same entries in each format.
class Desdobrados : public fintaro::testing::ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        // Opened before any insert, because sql works through ConexaoDb.
        abrir_base("fintaro_exportacao_partes");
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_AGENCIA, C_CONTA_CARTAO) VALUES (1, 'Conta Corrente', '', '')");
        // Mercado and Limpeza sit under Casa, INSS and IRRF under Impostos, so the exports have
        // paths of two levels to write as well as single names.
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO, C_CODCAT_PAI) VALUES (1, 'Casa', NULL), "
            "(2, 'Mercado', 1), (3, 'Limpeza', 1), (4, 'Farmácia', NULL), (5, 'Salário', NULL), (6, 'Impostos', NULL), "
            "(7, 'INSS', 6), (8, 'IRRF', 6)");
        // Entry 1 is filed under Casa, which none of its parts uses. A total that went by the
        // entry's category instead of its parts would show up there.
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 1), (2, 0, 1, 5), "
            "(3, 1, 1, 4)");
        // The rows are inserted out of date order, the salary of the 5th after the purchase of the
        // 10th, so the order expected in the exports has to come from the dates.
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, "
            "C_CONCLUIDO) VALUES (11, 1, '2027-01-10', '77', 'Compra do mês', 1234.56, 1), "
            "(12, 2, '2027-01-05', '', 'Salário de janeiro', 4000.00, 1), "
            "(13, 3, '2027-01-12', '', 'Remédio', 30.00, 0)");
        // The parts add up to their rows: 1000.00 + 200.00 + 34.56 = 1234.56, and 5000.00 - 550.00
        // - 450.00 = 4000.00. Row 13 gets none, as the unsplit case.
        sql("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR, C_OBSERVACAO) VALUES "
            "(11, 1, 2, 1000.00, 'Comida'), (11, 2, 3, 200.00, ''), (11, 3, 4, 34.56, 'Vitaminas'), "
            "(12, 1, 5, 5000.00, ''), (12, 2, 7, -550.00, 'Contribuição'), (12, 3, 8, -450.00, '')");
    }
    void sql(const std::string& s) { ConexaoDb->Execute(s); }
    // Reads the month afresh on each call, so a test sees the books as they stand at that moment.
    Livro livro() { return Ler(vb::DateSerial(2027, 1, 1), vb::DateSerial(2027, 1, 31), {1}); }
    // Flattens a query into text, one line per row with a bar after each field, so whole results
    // compare as strings. Null is written as NULL to keep it apart from an empty text.
    std::string linhas(const std::string& consulta) {
        std::string out;
        for (auto rs = ConexaoDb->Execute(consulta); !rs->EOF_(); rs->MoveNext()) {
            for (std::size_t i = 0; i < rs->FieldCount(); ++i) {
                const vb::Variant v = rs->Fields(i).Value();
                out += (v.is_null() ? std::string("NULL") : v.to_string()) + "|";
            }
            out += "\n";
        }
        return out;
    }
};

TEST_F(Desdobrados, CsvWritesALinePerPartWithTheEntrysOtherFields) {
    // Compared byte for byte, including the UTF-8 mark at the start, the CRLF line ends and the
    // decimal comma. Deductions are negative within an income, and the parts of an expense are
    // negative because they leave the account.
    const std::string esperado =
        "\xEF\xBB\xBF"
        "Data;Conta;Tipo;Documento;Histórico;Contato;Categoria;Conta de destino;Valor;Situação\r\n"
        "05/01/2027;Conta Corrente;Receita;;Salário de janeiro;;Salário;;5000,00;Pago\r\n"
        "05/01/2027;Conta Corrente;Receita;;Salário de janeiro;;Impostos: INSS;;-550,00;Pago\r\n"
        "05/01/2027;Conta Corrente;Receita;;Salário de janeiro;;Impostos: IRRF;;-450,00;Pago\r\n"
        "10/01/2027;Conta Corrente;Despesa;77;Compra do mês;;Casa: Mercado;;-1000,00;Pago\r\n"
        "10/01/2027;Conta Corrente;Despesa;77;Compra do mês;;Casa: Limpeza;;-200,00;Pago\r\n"
        "10/01/2027;Conta Corrente;Despesa;77;Compra do mês;;Farmácia;;-34,56;Pago\r\n"
        "12/01/2027;Conta Corrente;Despesa;;Remédio;;Farmácia;;-30,00;Em aberto\r\n";
    EXPECT_EQ(EmCsv(livro()), esperado);
}

TEST_F(Desdobrados, TotalsByCategoryCountEachPartInItsCategory) {
    std::vector<std::string> lidos;
    // Dividing the four-decimal scale by 100 gives cents: Farmácia's 6456 is 34.56 from the split
    // purchase plus 30.00 from the unsplit one.
    for (const TotalCategoria& t : TotaisPorCategoria(livro()))
        lidos.push_back(Caminho(t.caminho, ":") + " " + std::to_string(t.receitas.scaled / 100) + " " +
                        std::to_string(t.despesas.scaled / 100));
    // The entry's own category (Casa) holds nothing of the split receipt; the salary's
    // deductions lower its income.
    EXPECT_EQ(lidos, (std::vector<std::string>{"Casa:Limpeza 0 20000", "Casa:Mercado 0 100000", "Farmácia 0 6456",
                                               "Impostos:INSS -55000 0", "Impostos:IRRF -45000 0", "Salário 500000 0"}));
}

// The workbook is saved and read back by a separate Python script, so the check is on what a
// reader finds in the cells and not on the bytes written.
TEST_F(Desdobrados, WorkbookSheetHasALinePerPartAndTheSameTotal) {
    const auto bytes = EmXlsx(livro());
    ASSERT_TRUE(bytes);
    const std::filesystem::path arquivo = pasta_ / "partes.xlsx", lido = pasta_ / "lido.txt";
    ASSERT_TRUE(vb::write_file_atomic(arquivo, *bytes));
    const std::string script = std::string(FINTARO_EXPORTACAO_FONTE) + "/fintaro/exportacao/planilha_lida.py";
    // A nonzero status, from a missing interpreter as much as from an unreadable workbook, stops
    // the test before the comparison.
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + arquivo.string() + "' > '" + lido.string() + "'").c_str()),
              0);
    // The account's total is 4000.00 - 1234.56 - 30.00 = 2735.44, and the balance on the category
    // sheet must come to the same figure. Expenses are negative on the account sheet but positive
    // in their own column of the totals.
    const std::string esperado =
        "[Conta Corrente]\n"
        "s:Data|s:Documento|s:Histórico|s:Contato|s:Categoria|s:Valor|s:Situação\n"
        "d:05/01/2027|-|s:Salário de janeiro|-|s:Salário|n:5000.00|s:Pago\n"
        "d:05/01/2027|-|s:Salário de janeiro|-|s:Impostos: INSS|n:-550.00|s:Pago\n"
        "d:05/01/2027|-|s:Salário de janeiro|-|s:Impostos: IRRF|n:-450.00|s:Pago\n"
        "d:10/01/2027|s:77|s:Compra do mês|-|s:Casa: Mercado|n:-1000.00|s:Pago\n"
        "d:10/01/2027|s:77|s:Compra do mês|-|s:Casa: Limpeza|n:-200.00|s:Pago\n"
        "d:10/01/2027|s:77|s:Compra do mês|-|s:Farmácia|n:-34.56|s:Pago\n"
        "d:12/01/2027|-|s:Remédio|-|s:Farmácia|n:-30.00|s:Em aberto\n"
        "-|-|-|-|s:Total|n:2735.44|-\n"
        "[Totais por categoria]\n"
        "s:Categoria|s:Receitas|s:Despesas|s:Saldo\n"
        "s:Casa: Limpeza|n:0.00|n:200.00|n:-200.00\n"
        "s:Casa: Mercado|n:0.00|n:1000.00|n:-1000.00\n"
        "s:Farmácia|n:0.00|n:64.56|n:-64.56\n"
        "s:Impostos: INSS|n:-550.00|n:0.00|n:-550.00\n"
        "s:Impostos: IRRF|n:-450.00|n:0.00|n:-450.00\n"
        "s:Salário|n:5000.00|n:0.00|n:5000.00\n"
        "s:Total|n:4000.00|n:1264.56|n:2735.44\n";
    EXPECT_EQ(vb::read_file_bytes(lido).value_or(""), esperado);
}

TEST_F(Desdobrados, QifImportedIntoBooksWithoutEntriesGivesBackTheSameParts) {
    // Takes no keys, since the import makes new rows with keys of their own. Amounts are cast to
    // text so they compare exactly, and the order by date and part makes the two readings line up.
    const std::string partes =
        "SELECT c.C_DATA, f.C_TIPO, CAST(c.C_VALOR AS CHAR), p.C_ORDEM, k.C_DESCRICAO, CAST(p.C_VALOR AS CHAR), "
        "p.C_OBSERVACAO FROM tbl_financeiro_partes p JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = p.C_CODFIN_COMP "
        "JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN JOIN tbl_categorias k ON k.C_CODCAT = p.C_CODCAT "
        "ORDER BY c.C_DATA, p.C_ORDEM";
    const std::string antes = linhas(partes);
    // Without this, two empty readings would compare equal and the test would prove nothing.
    ASSERT_EQ(antes.empty(), false);
    const std::string bytes = EmQif(livro());
    // In QIF a split part is an S line with its category, an E line with its note and a $ line
    // with its amount. The sign is the account's: a deduction and an expense part are both
    // negative.
    EXPECT_NE(bytes.find("\nSImpostos:INSS\nEContribuição\n$-550.00\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\nSCasa:Mercado\nEComida\n$-1000.00\n"), std::string::npos) << bytes;

    // Parts go first, then rows, then entries, so that nothing is deleted while something still
    // refers to it. The account and the categories remain, which makes these books without
    // entries, not empty ones.
    sql("DELETE FROM tbl_financeiro_partes");
    sql("DELETE FROM tbl_financeiro_comp");
    sql("DELETE FROM tbl_financeiro");
    // Every day of the month is 12 or less: the person is asked the order, and answers day first.
    extrato::qif::Opcoes ordem;
    // Without an order, 05/01 could be read as 5 January or as 1 May; day first is what matches
    // the dates inserted.
    ordem.ordem = extrato::qif::Ordem::dia_mes;
    const extrato::qif::Resultado lido = extrato::qif::ler(bytes, ordem);
    ASSERT_FALSE(lido.erro) << lido.erro->motivo;
    ASSERT_GT(importacao::importar_qif(*ConexaoDb, lido), 0);
    // The same text as before the delete means that dates, types, amounts, part order, categories
    // and notes all came through.
    EXPECT_EQ(linhas(partes), antes);
    // The unsplit entry stays one, of its category, with no parts.
    EXPECT_EQ(linhas("SELECT k.C_DESCRICAO, CAST(c.C_VALOR AS CHAR) FROM tbl_financeiro f JOIN tbl_financeiro_comp c ON "
                     "c.C_CODFIN = f.C_CODFIN JOIN tbl_categorias k ON k.C_CODCAT = f.C_CODCAT WHERE NOT EXISTS (SELECT 1 "
                     "FROM tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = c.C_CODFIN_COMP)"),
              "Farmácia|30.00|\n");
}

// A bank statement has no categories: a split entry is one movement of its whole amount.
TEST_F(Desdobrados, OfxKeepsASplitEntryOneMovement) {
    extrato::Opcoes o;
    // The same day is given to the writer and to the reader, so the result does not depend on when
    // the test runs.
    o.hoje = vb::DateSerial(2027, 2, 1);
    const extrato::Resultado r = extrato::ler(EmOfx(livro(), *o.hoje), o);
    ASSERT_FALSE(r.erro) << r.erro->motivo;
    ASSERT_EQ(r.extratos.size(), 1u);
    std::vector<std::string> lidas;
    for (const auto& l : r.extratos[0].lancamentos)
        lidas.push_back(std::to_string(vb::date_parts(l.data).day) + " " + std::to_string(l.valor.scaled / 100));
    // Day and signed cents of each movement: the salary arrives as its net 4000.00 and the
    // purchase as -1234.56. The open expense of the 12th is absent, because the statement holds
    // paid rows alone.
    EXPECT_EQ(lidas, (std::vector<std::string>{"5 400000", "10 -123456"}));
}

}  // namespace
}  // namespace fintaro::exportacao
