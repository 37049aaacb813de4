// The boleto's typed line in the single expense form as a user drives it (headless): typed or
// pasted it fills the amount and the due date, a wrong digit is refused with a balloon naming
// its field, and what reaches the database is read back.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/currency_text.h"
#include "platform/base/datetime.h"

namespace fintaro::testing {
namespace {

pelisk::USTextBoxEx& caixa(vb::Form& f, const char* nome) { return ctl<pelisk::USTextBoxEx>(f, nome); }

class LinhaDigitavelDespesa : public TelasDoBoletoTest {
protected:
    std::vector<vb::Form*> formularios() override { return {FLanDespesasS::Instancia(), FLanReceitasS::Instancia()}; }
    FLanDespesasS& despesa() {
        FLanDespesasS& f = FLanDespesasS::Obter();
        f.Show();
        return f;
    }
};

TEST_F(LinhaDigitavelDespesa, ALineOrBarCodeTypedOrPastedFillsTheAmountAndTheDueDate) {
    FLanDespesasS& f = despesa();
    struct Caso {
        const char* oque;
        std::string linha;
        const char* valor;
        const char* data;  // the date box after it ("05/01/2027" is the person's, left as it was)
    } casos[] = {
        {"bank line as printed", BoletoBancario, "1234.56", "21/12/2026"},
        {"bank line without dots or blanks", "00190000090222233334244455556603116670000123456", "1234.56", "21/12/2026"},
        {"bank line pasted with blanks around", "  00190.00009  02222.333342 44455.556603  1  16670000123456 ", "1234.56",
         "21/12/2026"},
        {"the bar code", BoletoBancarioBarras, "1234.56", "21/12/2026"},
        {"a utility line: no due date", BoletoConcessionaria, "45.99", "05/01/2027"},
        {"a utility line in its four blocks", "81850000000-3 45991234567-0 89012345678-5 90123456789-4", "45.99",
         "05/01/2027"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        EsquecerBalao();
        caixa(f, "txtLinhaDigitavel").Text("");
        caixa(f, "txtData").Text("05/01/2027");
        caixa(f, "txtValor").Text("0,00");
        caixa(f, "txtLinhaDigitavel").Text(c.linha);
        EXPECT_EQ(caixa(f, "txtValor").Amount().value, vb::currency_from_decimal_text(c.valor));
        EXPECT_EQ(caixa(f, "txtData").Text(), c.data);
        EXPECT_FALSE(UltimoBalao().visivel) << UltimoBalao().mensagem;
    }
}

// The line is read by the piece the recurring form has too (whose tests go through every field
// and a line typed digit by digit); here the simple form's own road: its save stops on the line.
TEST_F(LinhaDigitavelDespesa, AWrongDigitIsRefusedNamingItsFieldAndTheSaveWritesNothing) {
    FLanDespesasS& f = despesa();
    for (const auto& [linha, campo] : {std::pair<std::string, std::string>{"00190.00009 02222.333343 44455.556603 1 16670000123456", "campo 2"},
                                       {"818500000003459912345670890123456785901234567895", "bloco 4"}}) {
        SCOPED_TRACE(linha);
        EsquecerBalao();
        caixa(f, "txtValor").Text("10,00");
        caixa(f, "txtData").Text("05/01/2027");
        caixa(f, "txtLinhaDigitavel").Text(linha);
        EXPECT_EQ(UltimoBalao().controle, "txtLinhaDigitavel");
        EXPECT_EQ(UltimoBalao().mensagem.rfind("Linha digitável (" + campo + "): ", 0), 0u) << UltimoBalao().mensagem;
        EXPECT_EQ(caixa(f, "txtValor").Text(), "10,00") << "a refused line fills nothing";
        EXPECT_EQ(caixa(f, "txtData").Text(), "05/01/2027");
        // The save stops on the line, before its question, and writes nothing.
        EsquecerBalao();
        f.USBtn_Click(1);
        EXPECT_EQ(UltimoBalao().controle, "txtLinhaDigitavel");
        EXPECT_NE(UltimoBalao().mensagem.find(campo), std::string::npos);
        EXPECT_TRUE(avisos().empty());
        EXPECT_EQ(contar("tbl_financeiro"), 0);
    }
}

// A fault of the whole line (not of one of its fields) names the box once.
TEST_F(LinhaDigitavelDespesa, AFaultOfTheWholeLineNamesTheBoxOnce) {
    FLanDespesasS& f = despesa();
    caixa(f, "txtLinhaDigitavel").Text("0019x.00009 02222.333342 44455.556603 1 16670000123456");
    EsquecerBalao();
    f.USBtn_Click(1);
    EXPECT_EQ(UltimoBalao().controle, "txtLinhaDigitavel");
    EXPECT_EQ(UltimoBalao().mensagem.rfind("Linha digitável: ", 0), 0u) << UltimoBalao().mensagem;
    EXPECT_EQ(UltimoBalao().mensagem.find("(linha digitável)"), std::string::npos) << UltimoBalao().mensagem;
}

TEST_F(LinhaDigitavelDespesa, TheBoletosAmountAndDateAreSavedAndALoadedEntryStartsWithoutALine) {
    FLanDespesasS& f = despesa();
    respostas_["cadastrar uma nova"] = vb::vbNo;
    caixa(f, "txtHistorico").Text("Conta de luz");
    caixa(f, "txtLinhaDigitavel").Text(BoletoBancario);
    f.USBtn_Click(1);
    EXPECT_FALSE(UltimoBalao().visivel) << UltimoBalao().mensagem;
    EXPECT_EQ(linhas("SELECT f.C_TIPO, d.C_DATA, d.C_VALOR, d.C_CONCLUIDO, d.C_HISTORICO FROM tbl_financeiro f JOIN "
                     "tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN"),
              (std::vector<std::vector<std::string>>{{"1", "2026-12-21", "1234.56", "0", "Conta de luz"}}));
    const std::int32_t salvo = f.CodigoAtual();
    ASSERT_GT(salvo, 0);
    // The line typed belongs to the entry it filled, not to the next one shown.
    caixa(f, "txtLinhaDigitavel").Text("00190.00008");
    f.CarregarTbl(salvo, false, nullptr);
    EXPECT_EQ(caixa(f, "txtLinhaDigitavel").Text(), "");
    EXPECT_EQ(caixa(f, "txtData").Text(), "21/12/2026");
    EXPECT_FALSE(f.TemAlteracoes());
    // "Novo" empties it too.
    caixa(f, "txtLinhaDigitavel").Text("00190.00008");
    f.USBtn_Click(0);
    EXPECT_EQ(caixa(f, "txtLinhaDigitavel").Text(), "");
}

TEST_F(LinhaDigitavelDespesa, AnIncomeHasNoBoletoLine) {
    FLanReceitasS& f = FLanReceitasS::Obter();
    f.Show();
    EXPECT_EQ(f.controls().find("txtLinhaDigitavel"), nullptr);
}

}  // namespace
}  // namespace fintaro::testing
