// The boleto's typed line in the single expense form as a user drives it (headless): typed or
// pasted it fills the amount and the due date, a wrong digit is refused with a balloon naming
// its field, and what reaches the database is read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/linha_digitavel.h"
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

TEST_F(LinhaDigitavelDespesa, TheBoletoIsSavedWithTheEntryAndALoadedEntryShowsItsLine) {
    FLanDespesasS& f = despesa();
    respostas_["cadastrar uma nova"] = vb::vbNo;
    caixa(f, "txtHistorico").Text("Conta de luz");
    caixa(f, "txtLinhaDigitavel").Text(BoletoBancario);
    f.USBtn_Click(1);
    EXPECT_FALSE(UltimoBalao().visivel) << UltimoBalao().mensagem;
    EXPECT_EQ(linhas("SELECT f.C_TIPO, d.C_DATA, d.C_VALOR, d.C_CONCLUIDO, d.C_HISTORICO, d.C_CODIGO_BARRAS, d.C_BOLETO_VEZ "
                     "FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN"),
              (std::vector<std::vector<std::string>>{
                  {"1", "2026-12-21", "1234.56", "0", "Conta de luz", BoletoBancarioBarras, "0"}}));
    const std::int32_t salvo = f.CodigoAtual();
    ASSERT_GT(salvo, 0);
    // The line typed belongs to the entry it filled, not to the next one shown: a loaded entry
    // shows its own, and saved again it is still the first time of its boleto, asked nothing.
    caixa(f, "txtLinhaDigitavel").Text("00190.00008");
    f.CarregarTbl(salvo, false, nullptr);
    EXPECT_EQ(caixa(f, "txtLinhaDigitavel").Text(), BoletoBancario);
    EXPECT_EQ(caixa(f, "txtData").Text(), "21/12/2026");
    EXPECT_FALSE(f.TemAlteracoes());
    avisos();
    caixa(f, "txtHistorico").Text("Conta de luz de dezembro");
    f.USBtn_Click(1);
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Confirma as alterações?", "Alterações efetuadas com sucesso."}));
    EXPECT_EQ(linhas("SELECT C_CODIGO_BARRAS, C_BOLETO_VEZ FROM tbl_financeiro_comp"),
              (std::vector<std::vector<std::string>>{{BoletoBancarioBarras, "0"}}));
    // A line emptied leaves the entry without its boleto.
    caixa(f, "txtLinhaDigitavel").Text("");
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_CODIGO_BARRAS FROM tbl_financeiro_comp"), (std::vector<std::vector<std::string>>{{"NULL"}}));
    // "Novo" empties it.
    caixa(f, "txtLinhaDigitavel").Text("00190.00008");
    f.USBtn_Click(0);
    EXPECT_EQ(caixa(f, "txtLinhaDigitavel").Text(), "");
}

// What the person typed is theirs: replaced only when they say so. A boleto past its due date
// says so and offers today's date. A boleto entered before, on this PC or another, is entered
// again only when the person says so: at the line, and at the save when another PC entered it
// since the answer.
TEST_F(LinhaDigitavelDespesa, TheBoxAsksBeforeReplacingTypedValuesOnAnExpiredBoletoAndOnASecondEntry) {
    FLanDespesasS& f = despesa();
    const std::string substituir = "Você deseja substituir";
    struct Caso {
        const char* oque;
        const char* valor;
        const char* data;
        int resposta;  // to the question of substituir (none asked: 0)
        const char* valor_depois;
        const char* data_depois;
    } casos[] = {
        {"nothing typed", "0,00", "", 0, "1234.56", "21/12/2026"},
        {"an amount typed, kept", "10,00", "", vb::vbNo, "10", "21/12/2026"},
        {"a date typed, replaced", "0,00", "05/01/2027", vb::vbYes, "1234.56", "21/12/2026"},
        {"both typed, kept", "10,00", "05/01/2027", vb::vbNo, "10", "05/01/2027"},
        {"the boleto's own amount typed: nothing to ask", "1.234,56", "", 0, "1234.56", "21/12/2026"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        f.USBtn_Click(0);
        avisos();
        caixa(f, "txtValor").Text(c.valor);
        caixa(f, "txtData").Text(c.data);
        if (c.resposta) respostas_[substituir] = c.resposta;
        caixa(f, "txtLinhaDigitavel").Text(BoletoBancario);
        const auto a = avisos();
        ASSERT_EQ(a.size(), c.resposta ? 1u : 0u);
        if (c.resposta) EXPECT_NE(a[0].find("O boleto diz R$ 1.234,56, vencimento em 21/12/2026"), std::string::npos) << a[0];
        EXPECT_EQ(caixa(f, "txtValor").Amount().value, vb::currency_from_decimal_text(c.valor_depois));
        EXPECT_EQ(caixa(f, "txtData").TextTrim(), c.data_depois);
        respostas_.erase(substituir);
    }

    // Past its due date: today's date offered; taken or not.
    for (int resposta : {vb::vbYes, vb::vbNo}) {
        hoje_ = vb::DateSerial(2026, 12, 28);
        vb::set_clock_for_testing(&hoje_);
        f.USBtn_Click(0);
        avisos();
        respostas_["venceu em"] = resposta;
        caixa(f, "txtLinhaDigitavel").Text(BoletoBancario);
        EXPECT_EQ(avisos(), std::vector<std::string>{"Atenção: Este boleto venceu em 21/12/2026. Você deseja "
                                                     "lançá-lo com a data de hoje (28/12/2026)?"});
        EXPECT_EQ(caixa(f, "txtData").Text(), resposta == vb::vbYes ? "28/12/2026" : "21/12/2026");
    }
    hoje_ = vb::DateSerial(2026, 12, 16);
    vb::set_clock_for_testing(&hoje_);
    respostas_.erase("venceu em");

    // Entered once; typed again (as its bar code): asked, and "Não" takes nothing of it.
    respostas_["cadastrar uma nova"] = vb::vbYes;
    f.USBtn_Click(0);
    caixa(f, "txtLinhaDigitavel").Text(BoletoBancario);
    f.USBtn_Click(1);
    ASSERT_EQ(contar("tbl_financeiro_comp"), 1);
    // The boxes' hook receives their prompts without the mark-up.
    const std::string pergunta = TextoSemMarcacao(PerguntaBoletoRepetido("21/12/2026", "R$ 1.234,56"));
    avisos();
    respostas_[pergunta] = vb::vbNo;
    caixa(f, "txtLinhaDigitavel").Text(BoletoBancarioBarras);
    EXPECT_EQ(avisos(), std::vector<std::string>{pergunta});
    EXPECT_EQ(caixa(f, "txtLinhaDigitavel").Text(), "");
    EXPECT_EQ(caixa(f, "txtValor").Amount().value, vb::Currency{});
    // "Sim": filled; another PC enters it again before the save: asked again, then its third time.
    respostas_[pergunta] = vb::vbYes;
    caixa(f, "txtLinhaDigitavel").Text(BoletoBancarioBarras);
    EXPECT_EQ(avisos(), std::vector<std::string>{pergunta});
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (500, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CODIGO_BARRAS, C_BOLETO_VEZ) VALUES (500, "
        "'2026-12-22', 99.99, '" + std::string(BoletoBancarioBarras) + "', 1)");
    const std::string outra = TextoSemMarcacao(PerguntaBoletoRepetido("22/12/2026", "R$ 99,99"));
    respostas_[outra] = vb::vbYes;
    f.USBtn_Click(1);
    const auto a = avisos();
    EXPECT_NE(std::find(a.begin(), a.end(), outra), a.end());
    EXPECT_EQ(linhas("SELECT C_BOLETO_VEZ, C_VALOR FROM tbl_financeiro_comp ORDER BY C_BOLETO_VEZ"),
              (std::vector<std::vector<std::string>>{{"0", "1234.56"}, {"1", "99.99"}, {"2", "1234.56"}}));
}

// Typed one key at a time, a bank line's 44-digit start may check as a bar code (this one would
// fill R$ 39.611.459,31): nothing is read until the line is whole, and an amount typed first
// stays.
TEST_F(LinhaDigitavelDespesa, ALineTypedKeyByKeyFillsNothingBeforeItIsWhole) {
    FLanDespesasS& f = despesa();
    caixa(f, "txtValor").Text("50,00");
    const std::string linha = "34198.57713 96114.593187 62725.332043 1 29270000000000";
    for (std::size_t n = 1; n < linha.size(); ++n) {
        caixa(f, "txtLinhaDigitavel").Text(linha.substr(0, n));
        ASSERT_EQ(caixa(f, "txtValor").Text(), "50,00") << linha.substr(0, n);
        ASSERT_FALSE(UltimoBalao().visivel) << linha.substr(0, n) << ": " << UltimoBalao().mensagem;
    }
    EXPECT_TRUE(avisos().empty());
    // The 44 digits alone, pasted at once, are a bar code.
    caixa(f, "txtLinhaDigitavel").Text("");
    caixa(f, "txtValor").Text("0,00");
    caixa(f, "txtLinhaDigitavel").Text(BoletoBancarioBarras);
    EXPECT_EQ(caixa(f, "txtValor").Amount().value, vb::currency_from_decimal_text("1234.56"));
}

TEST_F(LinhaDigitavelDespesa, AnIncomeHasNoBoletoLine) {
    FLanReceitasS& f = FLanReceitasS::Obter();
    f.Show();
    EXPECT_EQ(f.controls().find("txtLinhaDigitavel"), nullptr);
}

// A line replaced by one cut short (pasted over it, or a block deleted) takes back the amount
// and the date it wrote: no boleto's figures stay where no boleto is. What the person typed
// after the line stays.
TEST_F(LinhaDigitavelDespesa, ALineReplacedByAnIncompleteOneTakesBackWhatItWrote) {
    FLanDespesasS& f = despesa();
    const std::string valor = caixa(f, "txtValor").Text(), data = caixa(f, "txtData").Text();
    EXPECT_EQ(data, TextoDeData(hoje_));
    for (const char* curta : {"00190.00009 02222.333342", "0019000009022223333424445555660311667000012345", ""}) {
        SCOPED_TRACE(curta);
        caixa(f, "txtLinhaDigitavel").Text(BoletoBancario);
        ASSERT_EQ(caixa(f, "txtData").Text(), "21/12/2026");
        caixa(f, "txtLinhaDigitavel").Text(curta);
        EXPECT_EQ(caixa(f, "txtValor").Text(), valor);
        EXPECT_EQ(caixa(f, "txtData").Text(), data);
    }
    caixa(f, "txtLinhaDigitavel").Text(BoletoBancario);
    caixa(f, "txtValor").Text("99,00");
    caixa(f, "txtLinhaDigitavel").Text("0019");
    EXPECT_EQ(caixa(f, "txtValor").Text(), "99,00");
    EXPECT_EQ(caixa(f, "txtData").Text(), data);
}

// Saved, and "cadastrar uma nova?" answered Sim: the new entry is dated today, as a form opened
// for a new one is, and holds nothing typed.
TEST_F(LinhaDigitavelDespesa, ANewEntryAfterASaveIsDatedToday) {
    FLanDespesasS& f = despesa();
    ctl<pelisk::USComboBox>(f, "txtCategoria").ListIndex(0);
    caixa(f, "txtHistorico").Text("Padaria");
    caixa(f, "txtValor").Text("12,00");
    caixa(f, "txtData").Text("10/12/2026");
    respostas_["cadastrar uma nova"] = vb::vbYes;
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_DATA FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Padaria'"),
              (std::vector<std::vector<std::string>>{{"2026-12-10"}}));
    EXPECT_EQ(f.CodigoAtual(), 0);
    EXPECT_EQ(caixa(f, "txtData").Text(), TextoDeData(hoje_));
    EXPECT_FALSE(f.TemAlteracoes());
}

}  // namespace
}  // namespace fintaro::testing
