// A statement imported while the database server's disk is full: the box says why in
// Portuguese first, no line is written, and once space is freed the same review imports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fintaro/entries/disco_cheio_testing.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modCombo.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "platform/system/common_dialogs.h"

namespace fintaro::testing {
namespace {

namespace fs = std::filesystem;

// Two debits: 150.25 on 10 May, which ends with no category, and 49.90 on 15 May, the bakery's,
// which gets one. Branch 0001 and account 12345-6 are repeated in the account inserted by the
// test; propor_conta compares such numbers by digits without leading zeros, here 1 and 123456.
constexpr const char* Ofx =
    "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
    "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
    "<OFX>\r\n<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\r\n"
    "<STMTRS><CURDEF>BRL<BANKACCTFROM><BANKID>341<BRANCHID>0001<ACCTID>12345-6<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n"
    "<BANKTRANLIST><DTSTART>20240501<DTEND>20240520\r\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240510<TRNAMT>-150.25<FITID>D1<MEMO>Conta de luz de maio</STMTTRN>\r\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240515<TRNAMT>-49.90<FITID>D2<MEMO>Padaria do bairro</STMTTRN>\r\n"
    "</BANKTRANLIST>\r\n</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";

class DiscoCheioImportacao : public TelasTest {};

// One review is saved twice: first on the full disk, where salvar's transaction must roll back
// whole, then after space is freed, without reading the file again. The scenario returns its
// failures as text, so an empty report is a pass.
TEST_F(DiscoCheioImportacao, UmExtratoImportadoNoDiscoCheioDizPorQueNadaGravaEDepoisSeImporta) {
    const fs::path arquivo = pasta_ / "maio.ofx";
    std::ofstream(arquivo, std::ios::binary) << Ofx;
    // The answer reads the test's local path by reference, so the hook must not outlive this test.
    win::set_dialog_hook([&](const win::DialogRequest&) {
        win::DialogAnswer a;
        a.accepted = true;
        a.paths = {arquivo.string()};
        return a;
    });
    servicos().InicializarFuncoes = [] {};
    const std::string relato = ComServidorEmDiscoProprio([this](const fs::path& base) -> std::string {
        std::string falhas;
        auto falha = [&](const std::string& f) { falhas += f + "\n"; };
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_INATIVO, C_CONTA_PADRAO, C_AGENCIA, C_CONTA_CARTAO) VALUES "
            "(4, 'Poupança', 0, 1, '0001', '12345-6')");
        sql("INSERT IGNORE INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel')");
        if (!EncherDisco(base)) return "the disk never filled";
        // A batch writes its headers and keys first, in one statement each and with no temporary
        // table: the pages those tables keep free would take two lines, so they are filled too.
        for (const char* encher : {"INSERT INTO tbl_financeiro (C_CODCTA) VALUES (0)",
                                   "INSERT INTO tbl_importacao_chaves (C_CHAVE) VALUES (UUID())"})
            for (int i = 0; i < 20000; ++i) {
                try {
                    ConexaoDb->Execute(encher);
                } catch (const vb::Error&) {
                    // Leaves the inner loop only: the first refused insert ends this table's
                    // filling and the next table still gets its turn.
                    break;
                }
            }
        // Counted after the filling, since the filler rows stay in these tables: a refused save
        // must return to these counts, not to zero.
        const std::int64_t cabecalhos = contar("tbl_financeiro"), linhas_antes = contar("tbl_financeiro_comp");

        FImportarExtrato& f = FImportarExtrato::Obter();
        f.Show();
        f.USBtn_Click(0);
        // The person's review: the bakery's category.
        auto& grade = ctl<pelisk::USFlexGrid>(f, "GridExtrato");
        // The row is found by its data, the line's index in the review (1 is the bakery), because
        // a grid row's number need not equal that index.
        for (std::int32_t r = 0; r < grade.ListCount(); ++r)
            if (grade.RowData(r) == 1) grade.Row(r);
        setItemIndexByData(ctl<pelisk::USComboBox>(f, "txtCategoria"), CatAluguel);
        if (f.Revisao().linhas.size() != 2 || f.Revisao().linhas[1].categoria != CatAluguel)
            return "the review took no category";
        // Called before the click and its result dropped, so that the search below concerns the
        // boxes raised by the save.
        avisos();
        f.USBtn_Click(1);
        std::string caixa;
        // rfind at position 0 tests the start of the text. With no such box, caixa stays empty and
        // the next check fails.
        for (const std::string& a : avisos())
            if (a.rfind("A importação não foi feita", 0) == 0) caixa = a;
        if (caixa.rfind("A importação não foi feita; nenhuma linha foi gravada:\r\n\r\nNão há espaço livre bastante no "
                        "disco do servidor de dados",
                        0) != 0)
            falha("the box: " + caixa);
        // The batch row is inserted before the headers and their rows, so a count left higher in
        // any of the three tables means the rollback was not whole.
        if (contar("tbl_financeiro") != cabecalhos || contar("tbl_financeiro_comp") != linhas_antes ||
            contar("tbl_importacao_lotes") != 0)
            falha("part of the statement was written");
        if (!f.Carregado()) falha("the import closed");
        if (f.Revisao().linhas.size() != 2 || f.Revisao().linhas[1].categoria != CatAluguel)
            falha("the reviewed lines were not kept after the refusal");

        fs::remove(base / "outro arquivo");
        // The query for the values below reads the whole table, so rows left under entry 0 would
        // be taken for imported ones.
        sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = 0");
        f.USBtn_Click(1);
        const auto ditos = avisos();
        if (ditos.empty() || ditos.back() != "Extrato importado com sucesso.")
            falha("no import after space was freed: " + (ditos.empty() ? std::string() : ditos.back()));
        std::string valores;
        for (const auto& l : linhas("SELECT C_VALOR FROM tbl_financeiro_comp ORDER BY C_DATA")) valores += l[0] + " ";
        // Amounts are stored positive, the direction being in the entry's type: -150.25 becomes
        // -15025 cents, then 150.25 with type 1. Ordering by date puts 10 May first.
        if (valores != "150.25 49.9 ") falha("the imported rows are not the statement's: " + valores);
        // The join leaves out the filler headers, which have no rows. The line without a category
        // reads as 0, and index 1 is the later date, the bakery.
        const auto categorias = linhas("SELECT IFNULL(f.C_CODCAT, 0) FROM tbl_financeiro f JOIN tbl_financeiro_comp c ON "
                                       "c.C_CODFIN = f.C_CODFIN ORDER BY c.C_DATA");
        if (categorias.size() != 2 || categorias[1][0] != std::to_string(CatAluguel))
            falha("the bakery was not saved with the category reviewed");
        f.Unload();
        return falhas;
    });
    // Cleared before the skip below, which returns from the test at once.
    win::set_dialog_hook({});
    if (relato.rfind("SKIP", 0) == 0) GTEST_SKIP() << relato;
    EXPECT_EQ(relato, "");
}

}  // namespace
}  // namespace fintaro::testing
