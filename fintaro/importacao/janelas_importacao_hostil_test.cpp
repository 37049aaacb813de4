// The import screen in a person's world rather than a test's (headless): a statement in a
// folder whose name has blanks and accents, a home folder with a blank in its name, and the
// file changed and then deleted between its review and the save, which writes the lines the
// person reviewed.

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/settings.h"

namespace fintaro::testing {
namespace {

namespace fs = std::filesystem;
using Linhas = std::vector<std::vector<std::string>>;

// The savings account's statement (agency 0001, account 12345-6) and the one the file becomes.
std::string ofx(const std::string& transacoes) {
    return "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nCHARSET:1252\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
           "<CURDEF>BRL<BANKACCTFROM><BANKID>341<BRANCHID>0001<ACCTID>12345-6<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n"
           "<BANKTRANLIST><DTSTART>20240501<DTEND>20240520\r\n" +
           transacoes + "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
}
const std::string Revisto =
    ofx("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240510<TRNAMT>-150.25<FITID>A1<MEMO>Farmácia São João</STMTTRN>\r\n"
        "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240512<TRNAMT>1234.56<FITID>A2<MEMO>Salário</STMTTRN>\r\n");
const std::string Mudado =
    ofx("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240511<TRNAMT>-9999.99<FITID>Z9<MEMO>Outra coisa</STMTTRN>\r\n");

class ImportacaoNoMundo : public TelasTest {
protected:
    void SetUp() override {
        TelasTest::SetUp();
        servicos().InicializarFuncoes = [] {};
        sql("UPDATE tbl_contas SET C_AGENCIA='0001', C_CONTA_CARTAO='12345-6' WHERE C_CODCTA=4");
        if (const char* h = std::getenv("HOME")) home_ = h, tinha_home_ = true;
        const fs::path casa = pasta_ / "casa de Zé Ninguém";
        fs::create_directories(casa);
        ::setenv("HOME", casa.c_str(), 1);
        win::set_dialog_hook([this](const win::DialogRequest&) {
            win::DialogAnswer a;
            a.accepted = true;
            a.paths = {arquivo_};
            return a;
        });
    }
    void TearDown() override {
        win::set_dialog_hook({});
        if (auto* f = FImportarExtrato::Instancia(); f && f->Carregado()) f->Unload();
        if (tinha_home_) ::setenv("HOME", home_.c_str(), 1);
        else ::unsetenv("HOME");
        TelasTest::TearDown();
    }

    std::string arquivo_, home_;
    bool tinha_home_ = false;
};

TEST_F(ImportacaoNoMundo, AStatementInAFolderOfBlanksAndAccentsChangedAfterItsReviewSavesWhatWasReviewed) {
    const fs::path pasta = pasta_ / "Meus extratos" / "março de 2024 – conta ção";
    fs::create_directories(pasta);
    arquivo_ = (pasta / "extrato itaú maio.ofx").string();
    std::ofstream(arquivo_, std::ios::binary) << Revisto;

    FImportarExtrato& f = FImportarExtrato::Obter();
    f.Show();
    f.USBtn_Click(0);
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(f, "txtArquivo").Text(), arquivo_);
    auto& grade = ctl<pelisk::USFlexGrid>(f, "GridExtrato");
    ASSERT_EQ(grade.ListCount(), 2);
    EXPECT_EQ(grade.CellText(0, 1), "Farmácia São João");
    EXPECT_TRUE(avisos().empty());

    // Another program rewrites the file, then it is deleted: the person saves what they saw.
    std::ofstream(arquivo_, std::ios::binary | std::ios::trunc) << Mudado;
    fs::remove(arquivo_);
    f.USBtn_Click(1);
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Confirma a importação de 2 linhas do extrato para a conta Poupança?",
                                                  "Extrato importado com sucesso."}));
    EXPECT_EQ(linhas("SELECT CAST(p.C_DATA AS CHAR), CAST(p.C_VALOR AS CHAR), p.C_HISTORICO FROM tbl_financeiro_comp p "
                     "ORDER BY p.C_DATA"),
              (Linhas{{"2024-05-10", "150.25", "Farmácia São João"}, {"2024-05-12", "1234.56", "Salário"}}));
    EXPECT_EQ(linhas("SELECT C_ARQUIVO FROM tbl_importacao_lotes"), (Linhas{{"extrato itaú maio.ofx"}}));
    // The folder is offered again next time, from the settings under the home with a blank.
    EXPECT_EQ(vb::GetSetting(NomeProduto, "Principal", "Último extrato"), pasta.string() + "/");
}

}  // namespace
}  // namespace fintaro::testing

namespace fintaro::testing {
namespace {

// A crafted file of one description of megabytes is refused naming its line, nothing shown;
// one of kilobytes (longer than any bank writes, within a line's bound) is reviewed, shown and
// saved like any other, its description kept to the column's width.
TEST_F(ImportacaoNoMundo, ADescriptionOfMegabytesIsReviewedAndSavedCutToItsColumn) {
    arquivo_ = (pasta_ / "grande.ofx").string();
    std::ofstream(arquivo_, std::ios::binary)
        << ofx("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240510<TRNAMT>-1.00<FITID>G1<MEMO>" + std::string(20 << 20, 'x') +
               "</STMTTRN>\r\n");
    FImportarExtrato& f = FImportarExtrato::Obter();
    f.Show();
    f.USBtn_Click(0);
    const std::vector<std::string> recusa = avisos();
    ASSERT_EQ(recusa.size(), 1u);
    EXPECT_NE(recusa[0].find("valor com mais de 16384 bytes: não é o de um extrato"), std::string::npos) << recusa[0];
    EXPECT_EQ(ctl<pelisk::USFlexGrid>(f, "GridExtrato").ListCount(), 0);
    std::ofstream(arquivo_, std::ios::binary)
        << ofx("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240510<TRNAMT>-1.00<FITID>G1<MEMO>" + std::string(10000, 'x') +
               "</STMTTRN>\r\n");
    f.USBtn_Click(0);
    auto& grade = ctl<pelisk::USFlexGrid>(f, "GridExtrato");
    ASSERT_EQ(grade.ListCount(), 1);
    EXPECT_EQ(grade.CellText(0, 1), std::string(255, 'x'));
    f.Refresh();
    f.USBtn_Click(1);
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Confirma a importação de 1 linha do extrato para a conta Poupança?",
                                                  "Extrato importado com sucesso."}));
    EXPECT_EQ(linhas("SELECT CHAR_LENGTH(C_HISTORICO), CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp"),
              (Linhas{{"255", "1.00"}}));
}

}  // namespace
}  // namespace fintaro::testing
