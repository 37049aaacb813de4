// The amounts and dates of the entry forms as a user types them: no minus reaches an
// amount, a date the user did not mean is refused rather than rewritten, and the date
// columns of the entry screens sort as dates.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <thread>

#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/FLanTransferencias.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/pesquisa_grid.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/currency_text.h"
#include "platform/base/convert.h"
#include "platform/base/datetime.h"
#include "platform/base/locale.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;
using Linhas = std::vector<std::vector<std::string>>;

pelisk::USTextBoxEx& caixa(vb::Form& f, const char* nome) { return ctl<pelisk::USTextBoxEx>(f, nome); }

class ValoresEDatas : public TelasTest {
protected:
    void SetUp() override {
        TelasTest::SetUp();
        vb::Date hoje = vb::DateSerial(2024, 5, 20);
        vb::set_clock_for_testing(&hoje);
        respostas_["cadastrar uma nova"] = vb::vbNo;
        respostas_["marcar esta"] = vb::vbNo;
    }
    void TearDown() override {
        vb::set_clock_for_testing(nullptr);
        TelasTest::TearDown();
    }
    static void focar(pelisk::USTextBoxBase& b) {
        win::SetFocus(b.vb::Control::hWnd());
        t::pump();
    }
    // A key as the keyboard sends it, with the character it types.
    static void tecla(int vk, const std::string& texto = {}) {
        t::key_down(vk);
        if (!texto.empty()) t::type_text(texto);
        t::key_up(vk);
        t::pump();
    }
    // "|" is the keypad's decimal key (it types "." here, as on a US keyboard).
    static void digitar(const std::string& texto) {
        for (char c : texto) {
            if (c == '|') tecla(win::VK_DECIMAL, ".");
            else tecla(c == '-' ? 0xBD : c == ',' ? 0xBC : c == '.' ? 0xBE : static_cast<unsigned char>(c), std::string(1, c));
        }
    }
};

const std::function<FLancamento&()> Formularios[] = {
    [] () -> FLancamento& { return FLanDespesasS::Obter(); },
    [] () -> FLancamento& { return FLanReceitasS::Obter(); },
    [] () -> FLancamento& { return FLanDespesas::Obter(); },
    [] () -> FLancamento& { return FLanReceitas::Obter(); },
    [] () -> FLancamento& { return FLanTransferencias::Obter(); },
};

// A minus typed or given to the amount of any entry form never makes a negative amount; an
// amount that still reads below zero is refused by the form's own balloon.
// Every row's date is written without printf: the same "dd/mm/yyyy" as printf wrote it, and
// read back as the same day, from year 1000 to 9999 and beyond that range.
TEST(TextoDeData, EscreveOQuePrintfEscreviaELeDeVolta) {
    for (double serial = -328716; serial <= 2958465; serial += 97) {  // 1000-01-01 .. 9999-12-31
        const vb::Date d{serial};
        char esperado[24];
        std::snprintf(esperado, sizeof esperado, "%02d/%02d/%04d", vb::Day(d), vb::Month(d), vb::Year(d));
        ASSERT_EQ(TextoDeData(d), esperado) << serial;
        ASSERT_EQ(DataDeTexto(TextoDeData(d))->serial, serial) << serial;
    }
    EXPECT_EQ(TextoDeData(vb::Date{2958466}), "01/01/10000");
}

// A row's date cell straight from the server's "yyyy-mm-dd": what the long way (the date, its
// text, its weekday's name) writes, for every day from 1900 to 2100 and one day in 97 of the
// years 1000 to 9999; any other text is left to the long way, with nothing written.
TEST(CelulaDeData, DoTextoDoServidorComoOCaminhoLongo) {
    auto longo = [](vb::Date d) { return TextoDeData(d) + " - " + Qj().QJ_NomeDia(d, true); };
    auto rapido = [](vb::Date d) {
        char iso[16];
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", vb::Year(d), vb::Month(d), vb::Day(d));
        std::string linha = "x";
        return AnexarCelulaData(iso, linha) ? linha.substr(1) : "recusado " + std::string(iso);
    };
    for (double serial = 1; serial <= 73051; ++serial) ASSERT_EQ(rapido(vb::Date{serial}), longo(vb::Date{serial}));
    for (double serial = -328716; serial <= 2958465; serial += 97)
        ASSERT_EQ(rapido(vb::Date{serial}), longo(vb::Date{serial}));
    for (const char* outro : {"0000-00-00", "0999-12-31", "2023-02-29", "2024-04-31", "2024-13-01", "2024-00-10",
                              "2024-1-05", "2024-01-05 10:00:00", "2024/01/05", "abcd-ef-gh", ""}) {
        std::string linha = "x";
        EXPECT_FALSE(AnexarCelulaData(outro, linha)) << outro;
        EXPECT_EQ(linha, "x") << outro;
    }
}

// An amount straight from the server's decimal text: what the long way (a Currency, then its
// text) writes, under either decimal symbol; a text that is not such a decimal is left to it.
TEST(CelulaDeValor, DoTextoDoServidorComoOCaminhoLongo) {
    for (const vb::Locale& regiao : {vb::Locale::brazil(), vb::Locale::united_states()}) {
        vb::LocaleScope escopo(regiao);
        auto longo = [](const std::string& t) { return vb::CStr(vb::Variant(*vb::currency_from_decimal_text(t))); };
        auto rapido = [](const std::string& t) {
            std::string linha = "x";
            return AnexarValorDecimal(t, linha) ? linha.substr(1) : "recusado " + t;
        };
        for (long centavos = -300000; centavos <= 300000; centavos += 7) {
            char t[32];
            std::snprintf(t, sizeof t, "%s%ld.%02ld", centavos < 0 ? "-" : "", std::labs(centavos) / 100, std::labs(centavos) % 100);
            ASSERT_EQ(rapido(t), longo(t)) << t;
        }
        for (const char* t : {"-0.00", "0", "-0", "007.10", "12.3456", "-0.0001", "99999999999999.9999", "1000", "5.5000"})
            EXPECT_EQ(rapido(t), longo(t)) << t;
        for (const char* outro : {"", "-", ".5", "1.", "1.23456", "+1.00", "1e5", "123456789012345.00", "1,5", " 1"}) {
            std::string linha = "x";
            EXPECT_FALSE(AnexarValorDecimal(outro, linha)) << outro;
            EXPECT_EQ(linha, "x") << outro;
        }
    }
}

TEST_F(ValoresEDatas, NenhumFormularioGuardaValorNegativo) {
    for (const auto& obter : Formularios) {
        FLancamento& f = obter();
        f.Show();
        SCOPED_TRACE(f.Name());
        auto& valor = caixa(f, "txtValor");
        focar(valor);
        digitar("-50");
        EXPECT_EQ(valor.TextCdbl(), 50) << valor.Text();
        // A figure the program gives keeps its sign (a stored one is never shown as another),
        // and whatever the box holds, the save takes no amount below zero.
        valor.Text("-80");
        ASSERT_EQ(valor.Text(), "-80,00");
        caixa(f, "txtData").Text("10/05/2024");
        EsquecerBalao();
        f.USBtn_Click(dynamic_cast<FLanParcelado*>(&f) ? 13 : 1);
        EXPECT_EQ(UltimoBalao().controle, "txtValor");
        EXPECT_EQ(UltimoBalao().mensagem, "Este campo não aceita valores negativos.");
        EXPECT_EQ(contar("tbl_financeiro_comp"), 0);
        f.Unload();
    }
}

// Amounts typed key by key into every entry form as people in Brazil write them: stored to
// the cent as the text says, or refused by the balloon with why and nothing stored.
TEST_F(ValoresEDatas, ValorDigitadoEhGuardadoComoEscritoOuRecusadoComOMotivo) {
    const struct {
        const char* digitado;
        const char* guardado;  // nullptr: refused with `mensagem`
        const char* mensagem;
    } casos[] = {
        {"1.234,56", "1234.56", ""},
        {"1234,56", "1234.56", ""},
        {"12.345.678", "12345678.00", ""},
        {"1234|5", "1234.50", ""},
        {"999.999.999.999,99", "999999999999.99", ""},
        {"1.000.000.000.000,00", nullptr, "O valor máximo é 999.999.999.999,99."},
        {"1,234.56", nullptr,
         "Valor inválido: use a vírgula para os centavos e o ponto só para separar os milhares (1.234,56)."},
        {"12.5", nullptr,
         "Valor inválido: use a vírgula para os centavos e o ponto só para separar os milhares (1.234,56)."},
        {"1,234", nullptr, "O valor tem mais de 2 casas decimais."},
        {"0,00", nullptr, "Informe o valor."},
    };
    for (const auto& obter : Formularios) {
        FLancamento& f = obter();
        f.Show();
        SCOPED_TRACE(f.Name());
        const bool parcelado = dynamic_cast<FLanParcelado*>(&f) != nullptr;
        for (const auto& c : casos) {
            SCOPED_TRACE(c.digitado);
            f.USBtn_Click(0);  // a new entry
            caixa(f, "txtData").Text("10/05/2024");
            auto& valor = caixa(f, "txtValor");
            focar(valor);
            digitar(c.digitado);
            focar(caixa(f, "txtDocumento"));
            const std::int64_t antes = contar("tbl_financeiro_comp");
            EsquecerBalao();
            if (parcelado) f.USBtn_Click(13);
            if (!c.guardado) {
                if (!parcelado) f.USBtn_Click(1);
                EXPECT_EQ(UltimoBalao().controle, "txtValor");
                EXPECT_EQ(UltimoBalao().mensagem, c.mensagem);
                EXPECT_EQ(contar("tbl_financeiro_comp"), antes);
                continue;
            }
            f.USBtn_Click(1);
            ASSERT_GT(f.CodigoAtual(), 0);
            EXPECT_EQ(linhas("SELECT CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp WHERE C_CODFIN=" +
                             std::to_string(f.CodigoAtual())),
                      (Linhas{{c.guardado}}));
            if (auto* p = dynamic_cast<FLanParcelado*>(&f)) {
                // The instalment's row back into the box: the same amount, every digit.
                p->GridContas_DblClick();
                EXPECT_EQ(valor.Amount().value, vb::currency_from_decimal_text(c.guardado)) << valor.Text();
            }
        }
        f.Unload();
    }
}

TEST_F(ValoresEDatas, DataQueOUsuarioNaoQuisEhRecusadaENaoReescrita) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    auto& data = caixa(f, "txtData");
    caixa(f, "txtValor").Text("10");
    for (const char* digitada : {"01010000", "01010099", "01132012", "0101"}) {
        SCOPED_TRACE(digitada);
        focar(data);
        digitar(digitada);
        focar(caixa(f, "txtDocumento"));  // leaving the date puts it in shape
        const std::string mostrada = data.Text();
        EXPECT_EQ(mostrada.substr(0, 5), std::string(digitada).substr(0, 2) + "/" + std::string(digitada).substr(2, 2));
        EXPECT_EQ(mostrada.substr(6), std::string(digitada).substr(4) + std::string(8 - std::string(digitada).size(), ' '));
        EsquecerBalao();
        f.USBtn_Click(1);
        EXPECT_EQ(UltimoBalao().controle, "txtData");
        EXPECT_EQ(UltimoBalao().mensagem, "Data inválida.");
        EXPECT_EQ(contar("tbl_financeiro_comp"), 0);
    }
    // A date meant as typed is stored.
    focar(data);
    digitar("29022024");
    focar(caixa(f, "txtDocumento"));
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_DATA FROM tbl_financeiro_comp"), (Linhas{{"2024-02-29"}}));
}

// Every entry screen with a date column sorts it as dates, the weekday after each date.
TEST_F(ValoresEDatas, ColunasDeDataOrdenamPorData) {
    int grades = 0;
    for (const auto& abrir : TelasDeLancamentos()) {
        com::Ref<vb::Form> f = abrir();
        f->Load();
        for (int i = 0; i < f->controls().Count(); ++i) {
            auto* g = dynamic_cast<pelisk::USFlexGrid*>(&f->controls().Item(i));
            if (!g || g->ColHeading(0) != "Data") continue;
            SCOPED_TRACE(f->Name());
            ++grades;
            g->ClearEx();
            for (const char* d : {"10/03/2027 - Qua", "14/12/2026 - Seg", "02/01/2027 - Sáb"}) g->AddItem(d);
            g->Sort(0, pelisk::grid::SortAscending);
            EXPECT_EQ(g->CellText(0, 0), "14/12/2026 - Seg");
            EXPECT_EQ(g->CellText(1, 0), "02/01/2027 - Sáb");
            EXPECT_EQ(g->CellText(2, 0), "10/03/2027 - Qua");
        }
        f->Unload();
    }
    EXPECT_EQ(grades, 6);
}

// The category typed by the start of its name in the single and instalment forms: "Ac" takes
// "Academia" (not the first name with a C, as the list's one-letter search would), "aç" and
// "ac" take "Açougue" over "Academia" only when typed so, and a pause starts over.
TEST_F(ValoresEDatas, ACategoryIsChosenByTheStartOfItsName) {
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (10, 'Condomínio'), (11, 'Academia'), (12, 'Açougue'), "
        "(13, 'Água e esgoto')");
    for (FLancamento* f : {&static_cast<FLancamento&>(FLanDespesasS::Obter()), &static_cast<FLancamento&>(FLanDespesas::Obter())}) {
        SCOPED_TRACE(f->Name());
        f->Show();
        t::pump();
        auto& categoria = ctl<pelisk::USComboBox>(*f, "txtCategoria");
        const struct {
            const char* digitado;
            const char* escolhida;
        } casos[] = {{"ac", "Academia"}, {"ag", "Água e esgoto"}, {"acou", "Açougue"}, {"con", "Condomínio"}};
        for (const auto& c : casos) {
            SCOPED_TRACE(c.digitado);
            win::SetFocus(categoria.vb::Control::hWnd());
            t::pump();
            for (const char* p = c.digitado; *p; ++p)
                tecla(std::toupper(static_cast<unsigned char>(*p)), std::string(1, *p));
            EXPECT_EQ(categoria.Text(), c.escolhida);
            // A second's pause: the next letters are a new name's (none after the last).
            if (&c != &casos[std::size(casos) - 1]) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        }
        respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
        f->Unload();
    }
}

}  // namespace
}  // namespace fintaro::testing
