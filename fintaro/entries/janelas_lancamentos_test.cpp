// The entry forms as a user drives them (headless): fields typed, buttons pressed, message
// boxes answered, and what reached the database read back.

#include <gmock/gmock.h>

#include <clocale>
#include <deque>
#include <functional>
#include <map>

#include "fintaro/entries/FFiltroLancamentos.h"
#include "fintaro/entries/FLanDemonstrativoFinanceiro.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/FLanTransferencias.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/registers/cadastros.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/linha_lida.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "pelisk2012/foundation/date_text.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/com/dispatch.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/user/edit.h"
#include "platform/user/user.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

using Linhas = std::vector<std::vector<std::string>>;

pelisk::USTextBoxEx& caixa(vb::Form& f, const char* nome) { return ctl<pelisk::USTextBoxEx>(f, nome); }
pelisk::USComboBox& combo(vb::Form& f, const char* nome) { return ctl<pelisk::USComboBox>(f, nome); }
pelisk::USCheckBox& marca(vb::Form& f, const char* nome) { return ctl<pelisk::USCheckBox>(f, nome); }

class Janelas : public TelasTest {
protected:
    void SetUp() override {
        TelasTest::SetUp();
        servicos().InicializarFuncoes = [this] { ++inicializar_; };
        servicos().ListarContas = [this] { ++listar_; };
        vb::Date hoje = vb::DateSerial(2024, 5, 20);
        vb::set_clock_for_testing(&hoje);
    }
    void TearDown() override {
        SelecionarLancamentoHook = nullptr;
        vb::set_clock_for_testing(nullptr);
        TelasTest::TearDown();
    }
    int inicializar_ = 0, listar_ = 0;
};

// ---- the five forms, one table --------------------------------------------------------------

struct Formulario {
    const char* nome;
    std::int32_t tipo;
    bool parcelado, transferencia;
    std::function<FLancamento&()> obter;
    std::function<FLancamento*()> instancia;
};

const Formulario Formularios[] = {
    {"FLanDespesasS", 1, false, false, [] () -> FLancamento& { return FLanDespesasS::Obter(); }, [] () -> FLancamento* { return FLanDespesasS::Instancia(); }},
    {"FLanReceitasS", 0, false, false, [] () -> FLancamento& { return FLanReceitasS::Obter(); }, [] () -> FLancamento* { return FLanReceitasS::Instancia(); }},
    {"FLanDespesas", 1, true, false, [] () -> FLancamento& { return FLanDespesas::Obter(); }, [] () -> FLancamento* { return FLanDespesas::Instancia(); }},
    {"FLanReceitas", 0, true, false, [] () -> FLancamento& { return FLanReceitas::Obter(); }, [] () -> FLancamento* { return FLanReceitas::Instancia(); }},
    {"FLanTransferencias", 2, false, true, [] () -> FLancamento& { return FLanTransferencias::Obter(); }, [] () -> FLancamento* { return FLanTransferencias::Instancia(); }},
};

// Types an entry into the fields (and, on the instalment forms, adds it as a row).
void preencher(const Formulario& def, FLancamento& f, const std::string& data, double valor, const std::string& doc) {
    caixa(f, "txtData").Text(data);
    caixa(f, "txtDocumento").Text(doc);
    caixa(f, "txtHistorico").Text("hist " + doc);
    caixa(f, "txtValor").Text(TextoDeValor(vb::Currency::from_double(valor)));
    if (def.parcelado) f.USBtn_Click(13);
}

class CincoFormularios : public Janelas, public ::testing::WithParamInterface<Formulario> {
protected:
    // The other computer's program: a connection of its own to the same books.
    static vb::Ref<ado::Connection> outro_programa() {
        vb::Ref<ado::Connection> outro(new ado::Connection());
        outro->CursorLocation = ado::adUseClient;
        outro->Open(ConexaoDb->ConnectionString);
        return outro;
    }
    // The form shown, an entry of 50,00 typed and saved in it: its key.
    std::int32_t salvo(const Formulario& def, FLancamento& f) {
        f.Show();
        respostas_["cadastrar uma nova"] = vb::vbNo;
        respostas_["igual à data atual"] = vb::vbNo;
        preencher(def, f, "10/05/2024", 50, "A");
        f.USBtn_Click(1);
        return f.CodigoAtual();
    }
};

TEST_P(CincoFormularios, NovoSalvarNavegarProcurarExcluirAteOFim) {
    const Formulario& def = GetParam();
    FLancamento& f = def.obter();
    f.Show();
    ASSERT_TRUE(f.Carregado());
    EXPECT_EQ(caixa(f, "txtData").Text(), "20/05/2024");
    respostas_["cadastrar uma nova"] = vb::vbNo;

    preencher(def, f, "10/05/2024", 150.25, "A");
    f.USBtn_Click(1);
    std::int32_t primeiro = f.CodigoAtual();
    ASSERT_GT(primeiro, 0) << ::testing::PrintToString(avisos());
    EXPECT_EQ(avisos(), (std::vector<std::string>{
                            "Confirma as alterações?",
                            std::string("Alterações efetuadas com sucesso. Você deseja cadastrar uma nova ") +
                                f.perfil().palavra + "?"}));
    EXPECT_EQ(linhas("SELECT C_TIPO, C_MODO_FORMULARIO FROM tbl_financeiro"), (Linhas{{std::to_string(def.tipo), "0"}}));
    EXPECT_EQ(linhas("SELECT C_DATA, C_NUMERO_DOCUMENTO, C_VALOR FROM tbl_financeiro_comp"),
              (Linhas{{"2024-05-10", "A", "150.25"}}));

    // A second save of the same entry changes it in place.
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().back(), "Alterações efetuadas com sucesso.");
    EXPECT_EQ(contar("tbl_financeiro"), 1);
    EXPECT_EQ(contar("tbl_financeiro_comp"), 1);

    // A new one, dated today as the form opened.
    f.USBtn_Click(0);
    EXPECT_EQ(f.CodigoAtual(), 0);
    EXPECT_EQ(caixa(f, "txtData").Text(), "20/05/2024");
    preencher(def, f, "11/05/2024", 10, "B");
    f.USBtn_Click(1);
    std::int32_t segundo = f.CodigoAtual();
    ASSERT_GT(segundo, primeiro);

    // Previous and next, at both ends.
    f.USBtn_Click(5);
    EXPECT_EQ(f.CodigoAtual(), primeiro);
    f.USBtn_Click(5);
    EXPECT_EQ(f.CodigoAtual(), primeiro);
    f.USBtn_Click(6);
    EXPECT_EQ(f.CodigoAtual(), segundo);
    f.USBtn_Click(6);
    EXPECT_EQ(f.CodigoAtual(), segundo);
    EXPECT_EQ(caixa(f, "txtDocumento").Text(), def.parcelado ? "" : "B");

    // Search.
    SelecionarLancamentoHook = [&](std::int32_t tipo) {
        EXPECT_EQ(tipo, def.tipo);
        return primeiro;
    };
    f.USBtn_Click(2);
    EXPECT_EQ(f.CodigoAtual(), primeiro);

    // Delete moves to the neighbour; the last of the type clears the form.
    avisos();
    f.USBtn_Click(3);
    EXPECT_EQ(f.CodigoAtual(), segundo);
    f.USBtn_Click(3);
    EXPECT_EQ(f.CodigoAtual(), 0);
    EXPECT_EQ(contar("tbl_financeiro") + contar("tbl_financeiro_comp"), 0);
    EXPECT_EQ(caixa(f, "txtValor").TextCdbl(), 0);
    f.USBtn_Click(3);
    EXPECT_EQ(avisos().back(), "Atenção: O registro ainda não foi salvo. Exclusão não permitida.");

    f.USBtn_Click(4);
    EXPECT_FALSE(def.instancia());
    EXPECT_EQ(inicializar_, def.transferencia ? 0 : 1);
    EXPECT_EQ(listar_, def.transferencia ? 1 : 0);
}

// Entry 5 of the form's kind, with one row of the amount `valor` (SQL text).
void entrada_cinco(const Formulario& def, const std::string& valor) {
    auto& db = *ConexaoDb;
    db.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) VALUES (5, " +
               std::to_string(def.tipo) + ", 1, " +
               (def.transferencia ? "2, NULL, NULL" : def.tipo == 1 ? "NULL, 2, 1" : "NULL, 1, 2") + ")");
    db.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (5, '2024-01-02', " + valor + ")");
}

// Entry 5 loaded into its form, and its one instalment row's amount as the grid shows it
// (empty on the forms without instalments).
FLancamento& carregar_cinco(const Formulario& def, bool exibir, std::string& na_grade) {
    def.obter().CarregarTbl(5, exibir, nullptr);
    FLancamento& f = *def.instancia();
    na_grade.clear();
    if (def.parcelado) {
        auto& g = ctl<pelisk::USFlexGrid>(f, "GridContas");
        EXPECT_EQ(g.ListCount(), 1);
        if (g.ListCount() > 0) na_grade = pelisk::SafeFormat(vb::Variant(g.CellText(0, 3)), vb::Variant(g.ColFormat(3)), 1, 1);
    }
    return f;
}

// Whether the edit box shows its whole text: the first character not scrolled out on the
// left, the end within its width.
bool inteiro_na_caixa(pelisk::USTextBoxEx& c) {
    const win::HWND e = c.hWnd();
    const auto x = [&](std::size_t i) {
        return static_cast<std::int16_t>(win::SendMessage(e, win::EM_POSFROMCHAR, i, 0) & 0xFFFF);
    };
    win::RECT r{};
    win::GetClientRect(e, &r);
    return x(0) >= 0 && x(c.text_n().Text().size()) <= r.right;
}

// The largest amount the program takes is shown whole when its entry is loaded, in the box or
// in the instalments' column; a larger one is refused by the box's balloon.
TEST_P(CincoFormularios, OMaiorValorApareceInteiroEUmMaiorEhRecusado) {
    const Formulario& def = GetParam();
    entrada_cinco(def, "999999999999.99");
    std::string na_grade;
    FLancamento& f = carregar_cinco(def, true, na_grade);
    auto& valor = caixa(f, "txtValor");
    if (def.parcelado) {
        auto& g = ctl<pelisk::USFlexGrid>(f, "GridContas");
        ASSERT_EQ(na_grade, "999.999.999.999,99");
        // The dates and the amounts whole, every column inside the grid, and the total under
        // the amounts right-aligned as they are.
        EXPECT_EQ(g.TotalLineColAlignment(3), 6);
        float soma = 0;
        for (std::int32_t c = 0; c < g.Cols(); ++c) soma += g.ColVisible(c) ? g.ColWidth(c) : 0;
        EXPECT_LE(soma, g.VisibleWidth() + 1.0f);
        for (std::int32_t c : {0, 3}) {
            SCOPED_TRACE(c);
            const float largura = g.ColWidth(c);
            g.SetColumnWidthAutoSize(c);
            EXPECT_LE(g.ColWidth(c), largura) << "the column is as wide as its widest text";
        }
        valor.Text(g.CellText(0, 3));
    }
    EXPECT_EQ(valor.Text(), "999.999.999.999,99");
    EXPECT_TRUE(inteiro_na_caixa(valor));
    valor.Text("-999999999999,99");  // what a box of limits may hold
    EXPECT_TRUE(inteiro_na_caixa(valor)) << valor.Text();

    valor.Text("1000000000000");
    EsquecerBalao();
    f.USBtn_Click(def.parcelado ? 13 : 1);
    EXPECT_EQ(UltimoBalao().controle, "txtValor");
    EXPECT_EQ(UltimoBalao().mensagem, "O valor máximo é 999.999.999.999,99.");
    EXPECT_EQ(linhas("SELECT C_VALOR FROM tbl_financeiro_comp"), (Linhas{{"999999999999.99"}}));
}

// An amount stored negative (restored from an older file, or written by another program) is
// shown with its sign in the box that takes none, and that box never passes it on made
// positive: the save of a single entry and the adding of an instalment stop at the box with
// its balloon, nothing written, until the person corrects it.
TEST_P(CincoFormularios, ValorNegativoGuardadoApareceComSinalENaoEGravadoPositivo) {
    const Formulario& def = GetParam();
    entrada_cinco(def, "-50");
    std::string na_grade;
    FLancamento& f = carregar_cinco(def, false, na_grade);
    auto& valor = caixa(f, "txtValor");
    if (def.parcelado) {
        ASSERT_EQ(na_grade, "-50,00");
        ctl<pelisk::USFlexGrid>(f, "GridContas").Row(0);
        dynamic_cast<FLanParcelado&>(f).GridContas_DblClick();
    }
    EXPECT_EQ(valor.Text(), "-50,00");
    avisos();
    EsquecerBalao();
    f.USBtn_Click(def.parcelado ? 13 : 1);
    EXPECT_TRUE(avisos().empty());
    EXPECT_EQ(UltimoBalao().controle, "txtValor");
    EXPECT_EQ(UltimoBalao().mensagem, "Este campo não aceita valores negativos.");
    EXPECT_EQ(UltimoBalao().icone, 3);
    EXPECT_EQ(f.ActiveControl(), &valor);
    EXPECT_EQ(valor.Text(), "-50") << "edited plain, the sign still there";
    if (def.parcelado) EXPECT_EQ(ctl<pelisk::USFlexGrid>(f, "GridContas").ListCount(), 1);
    EXPECT_EQ(linhas("SELECT C_VALOR FROM tbl_financeiro_comp"), (Linhas{{"-50"}}));
    if (def.parcelado) return;
    // Corrected, the save goes.
    valor.Text("50,00");
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().front(), "Confirma as alterações?");
    EXPECT_EQ(linhas("SELECT C_VALOR FROM tbl_financeiro_comp"), (Linhas{{"50"}}));
}

TEST_P(CincoFormularios, AbertoParaUmLancamentoFechaAoSalvarEFicaAposNavegar) {
    const Formulario& def = GetParam();
    entrada_cinco(def, "7");
    def.obter().CarregarTbl(5, true, nullptr);
    FLancamento* f = def.instancia();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->CodigoAtual(), 5);
    f->USBtn_Click(1);
    EXPECT_FALSE(def.instancia());  // closed after the save, without the success message
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Confirma as alterações?"}));

    def.obter().CarregarTbl(5, true, nullptr);
    f = def.instancia();
    f->USBtn_Click(6);  // its own navigation: from now on it stays
    EXPECT_FALSE(f->ExibirFormulario());
    f->USBtn_Click(1);
    EXPECT_TRUE(def.instancia());
    EXPECT_EQ(avisos().back(), "Alterações efetuadas com sucesso.");
    f->Unload();
    EXPECT_EQ(inicializar_ + listar_, 2);
}

TEST_P(CincoFormularios, SoOlharNaoAtualizaNada) {
    const Formulario& def = GetParam();
    FLancamento& f = def.obter();
    f.Show();
    f.USBtn_Click(6);
    f.USBtn_Click(5);
    f.USBtn_Click(4);
    EXPECT_EQ(inicializar_ + listar_, 0);
}

// The balloons of txtData and txtValor: one shown by a failed check stays while its box holds
// the focus it gave, goes when the box loses the focus, and one on another control goes when
// either box gains the focus. (The boxes also rewrite their text on a focus change, which
// removes a balloon as any change does: the focus events are raised alone here.)
TEST_P(CincoFormularios, OBalaoSaiQuandoACaixaPerdeOuOutraGanhaOFoco) {
    const Formulario& def = GetParam();
    FLancamento& f = def.obter();
    f.Show();
    const int confere_data = def.parcelado ? 13 : 1;  // the instalment forms check on "add"
    auto& data = caixa(f, "txtData");
    auto& valor = caixa(f, "txtValor");
    data.Text("32/01/2024");
    f.USBtn_Click(confere_data);
    ASSERT_TRUE(UltimoBalao().visivel);
    EXPECT_EQ(UltimoBalao().controle, "txtData");
    EXPECT_EQ(QjBalao().ToolhWnd(), com::call(data, "hWnd").to_int32());
    data.GotFocus.raise();
    EXPECT_TRUE(UltimoBalao().visivel) << "its own box gained the focus";
    data.LostFocus.raise();
    EXPECT_FALSE(UltimoBalao().visivel) << "txtData lost the focus";

    data.Text("10/05/2024");
    valor.Text("0,00");
    f.USBtn_Click(confere_data);
    ASSERT_TRUE(UltimoBalao().visivel);
    EXPECT_EQ(UltimoBalao().controle, "txtValor");
    data.GotFocus.raise();
    EXPECT_FALSE(UltimoBalao().visivel) << "txtData gained the focus";
    f.USBtn_Click(confere_data);
    ASSERT_TRUE(UltimoBalao().visivel);
    valor.LostFocus.raise();
    EXPECT_FALSE(UltimoBalao().visivel) << "txtValor lost the focus";

    // A balloon on the account's button goes when either box gains the focus, as it does
    // when the user moves there.
    valor.Text("5,00");
    auto& conta = combo(f, def.transferencia ? "txtContaOri" : "txtConta");
    for (auto* alvo : {&data, &valor}) {
        conta.Clear();
        f.USBtn_Click(1);
        ASSERT_TRUE(UltimoBalao().visivel);
        EXPECT_EQ(UltimoBalao().controle, "USBtn(7)");
        alvo->GotFocus.raise();
        EXPECT_FALSE(UltimoBalao().visivel);
        f.USBtn_Click(1);
        ASSERT_TRUE(UltimoBalao().visivel);
        alvo->SetFocus();
        EXPECT_FALSE(UltimoBalao().visivel);
        setComboContas(conta, false, true);
    }
    EXPECT_EQ(contar("tbl_financeiro"), 0);
}

// A column the load cannot read (taken away here) fails its own field only: the fields after
// it load all the same, and at the end the load reports its failure once, under its label,
// with the failed step as the report's line.
TEST_P(CincoFormularios, CargaSegueCampoACampoERelataNoFim) {
    const Formulario& def = GetParam();
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT, C_OBSERVACOES, "
        "C_MODO_FORMULARIO) VALUES (5, " + std::to_string(def.tipo) + ", 4, " +
        (def.transferencia ? "1, NULL, NULL" : def.tipo == 1 ? "NULL, 2, 1" : "NULL, 1, 2") + ", 'obs', " +
        (def.parcelado ? "1" : "0") + ")");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) "
        "VALUES (5, '2024-01-02', 'D1', 'hist 1', 7.5, 1)" + std::string(def.parcelado ? ", (5, '2024-02-02', 'D2', 'hist 2', 8, 0)" : ""));
    FLancamento& f = def.obter();
    f.Show();
    const char* primeira = def.transferencia ? "txtContaOri" : "txtConta";
    const std::int32_t conta_antes = combo(f, primeira).CurrentItemData();
    sql("ALTER TABLE tbl_financeiro DROP COLUMN C_CODCTA");
    sql("ALTER TABLE tbl_financeiro_comp DROP COLUMN C_NUMERO_DOCUMENTO");

    // The handler closes every form: what the form held is read when it is called.
    std::int32_t codigo = -1, conta = -1;
    std::string observacoes;
    std::vector<std::string> campos;
    manutencao().CapturarTela = [&] {
        codigo = f.CodigoAtual();
        conta = combo(f, primeira).CurrentItemData();
        observacoes = caixa(f, "txtObservacoes").Text();
        if (def.parcelado) {
            auto& g = ctl<pelisk::USFlexGrid>(f, "GridContas");
            for (std::int32_t r = 0; r < g.ListCount(); ++r)
                for (int c = 0; c <= 4; ++c) campos.push_back(g.CellText(r, c));
        } else {
            for (const char* nome : {"txtData", "txtDocumento", "txtHistorico", "txtValor"})
                campos.push_back(caixa(f, nome).Text());
            campos.push_back(std::to_string(marca(f, "txtConcluido").Value()));
        }
        return std::string();
    };
    finais_ = 0;
    f.CarregarTbl(5, false, nullptr);
    manutencao().CapturarTela = nullptr;

    EXPECT_EQ(finais_, 1);
    EXPECT_EQ(codigo, 5);
    EXPECT_EQ(conta, conta_antes) << "the account's box keeps what it showed";
    EXPECT_EQ(observacoes, "obs");
    if (def.parcelado)
        EXPECT_EQ(campos, (std::vector<std::string>{"02/01/2024 - Ter", "", "hist 1", "7,5", "1",
                                                    "02/02/2024 - Sex", "", "hist 2", "8", "0"}));
    else
        EXPECT_EQ(campos, (std::vector<std::string>{"02/01/2024", "", "hist 1", "7,50", "1"}));
    const std::string relato = FinalizarSemPerguntar;
    EXPECT_NE(relato.find("CarregarTbl(5,False)"), std::string::npos) << relato;
    EXPECT_NE(relato.find(std::string("Formulário: ") + def.nome), std::string::npos) << relato;
    EXPECT_EQ(relato.find("Linha: 0"), std::string::npos) << relato;
    FinalizarSemPerguntar.clear();
}

// Two programs on one server: the other one (a connection of its own) saves 111,00 into the
// entry this form shows; this form's save of 222,00 is then refused, nothing of it written, and
// the form shows the entry as it is now. Its next save, from there, goes in; so does a
// deletion, which was refused the same way first.
TEST_P(CincoFormularios, OutroUsuarioAlterouOLancamentoDepoisDaLeitura) {
    const Formulario& def = GetParam();
    vb::Ref<ado::Connection> outro = outro_programa();
    FLancamento& f = def.obter();
    const std::int32_t k = salvo(def, f);
    ASSERT_GT(k, 0);
    const std::string chave = std::to_string(k);
    const std::string valores = "SELECT C_VALOR FROM tbl_financeiro_comp WHERE C_CODFIN=" + chave;
    // What the form shows of the amount (the instalment forms: their grid's row).
    auto valor = [&] {
        return def.parcelado ? ctl<pelisk::USFlexGrid>(f, "GridContas").CellValue(0, 3).to_double()
                             : caixa(f, "txtValor").TextCdbl();
    };
    auto mudar = [&](double v) {
        caixa(f, "txtObservacoes").Text("B");
        if (!def.parcelado) caixa(f, "txtValor").Text(TextoDeValor(vb::Currency::from_double(v)));
    };

    outro->Execute("UPDATE tbl_financeiro_comp SET C_VALOR=111 WHERE C_CODFIN=" + chave);
    mudar(222);
    avisos();
    // The person lets the typing go.
    respostas_["ainda não foram salvas"] = vb::vbNo;
    f.USBtn_Click(1);
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Confirma as alterações?", TextoSemMarcacao(MsgConflitoLancamento)}));
    EXPECT_EQ(linhas(valores), (Linhas{{"111"}}));
    EXPECT_EQ(linhas("SELECT C_OBSERVACOES FROM tbl_financeiro WHERE C_CODFIN=" + chave), (Linhas{{""}}));
    EXPECT_EQ(f.CodigoAtual(), k);
    EXPECT_EQ(valor(), 111);
    EXPECT_EQ(caixa(f, "txtObservacoes").Text(), "");
    EXPECT_TRUE(f.Carregado());

    mudar(222);
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().back(), "Alterações efetuadas com sucesso.");
    EXPECT_EQ(linhas(valores), (Linhas{{def.parcelado ? "111" : "222"}}));
    EXPECT_EQ(linhas("SELECT C_OBSERVACOES FROM tbl_financeiro WHERE C_CODFIN=" + chave), (Linhas{{"B"}}));

    // The header changed elsewhere: the deletion is refused, then goes through.
    outro->Execute("UPDATE tbl_financeiro SET C_OBSERVACOES='do outro' WHERE C_CODFIN=" + chave);
    f.USBtn_Click(3);
    EXPECT_EQ(avisos().back(), TextoSemMarcacao(MsgExclusaoLancamentoAlterado));
    EXPECT_EQ(contar("tbl_financeiro"), 1);
    EXPECT_EQ(caixa(f, "txtObservacoes").Text(), "do outro");
    f.USBtn_Click(3);
    EXPECT_EQ(contar("tbl_financeiro") + contar("tbl_financeiro_comp"), 0);
    EXPECT_EQ(finais_, 0);
    outro->Close();
}

// The person who loses a conflict keeps the typing: the box offers to save it as a new entry
// (the other's entry stays as the other left it), or to keep editing over the other's change:
// the form reads the other's entry again and puts the person's changes back over it, so the
// next save, confirmed as one over another's change, writes the person's fields and keeps the
// other's where the person changed nothing. Before, the box only told that the typing was
// lost, and the form showed the other's entry.
TEST_P(CincoFormularios, QuemPerdeOConflitoGuardaOQueDigitou) {
    const Formulario& def = GetParam();
    vb::Ref<ado::Connection> outro = outro_programa();
    FLancamento& f = def.obter();
    const std::int32_t k = salvo(def, f);
    ASSERT_GT(k, 0);
    const std::string chave = std::to_string(k);
    const auto do_lancamento = [&](std::int32_t codigo) {
        return linhas("SELECT f.C_OBSERVACOES, CAST(c.C_VALOR AS CHAR), c.C_HISTORICO FROM tbl_financeiro f JOIN "
                      "tbl_financeiro_comp c ON c.C_CODFIN = f.C_CODFIN WHERE f.C_CODFIN=" + std::to_string(codigo) +
                      " ORDER BY c.C_CODFIN_COMP");
    };
    const auto valor = [&] {
        return def.parcelado ? ctl<pelisk::USFlexGrid>(f, "GridContas").CellValue(0, 3).to_double()
                             : caixa(f, "txtValor").TextCdbl();
    };

    // Continuar editando (Esc's button): nothing written, the typing on the form over the
    // other's amount.
    outro->Execute("UPDATE tbl_financeiro_comp SET C_VALOR=111 WHERE C_CODFIN=" + chave);
    caixa(f, "txtObservacoes").Text("B");
    avisos();
    respostas_["ainda não foram salvas"] = vb::vbCancel;
    f.USBtn_Click(1);
    ASSERT_FALSE(mensagens_.empty());
    const vb::MsgBoxRequest caixa_do_conflito = mensagens_.back();
    EXPECT_EQ(caixa_do_conflito.prompt, TextoSemMarcacao(MsgConflitoLancamento));
    EXPECT_EQ(caixa_do_conflito.captions,
              (std::vector<std::string>{BotaoSalvarComoNovo, BotaoDescartar, BotaoContinuarEditando}));
    EXPECT_EQ(caixa_do_conflito.buttons & 7, vb::vbYesNoCancel);
    avisos();
    EXPECT_EQ(do_lancamento(k), (Linhas{{"", "111.00", "hist A"}}));
    EXPECT_EQ(caixa(f, "txtObservacoes").Text(), "B");
    EXPECT_EQ(valor(), 111);
    EXPECT_EQ(f.CodigoAtual(), k);
    EXPECT_TRUE(f.TemAlteracoes());
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().front(), PerguntaSalvarSobreOutro);
    EXPECT_EQ(do_lancamento(k), (Linhas{{"B", "111.00", "hist A"}}));
    EXPECT_FALSE(f.TemAlteracoes());
    // The next save of the entry is an ordinary one again.
    caixa(f, "txtObservacoes").Text("B2");
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().front(), "Confirma as alterações?");
    EXPECT_EQ(do_lancamento(k), (Linhas{{"B2", "111.00", "hist A"}}));

    // The other changes the remarks, the person the amount (the instalment forms: a row added
    // to the list): kept editing, each keeps what each changed.
    outro->Execute("UPDATE tbl_financeiro SET C_OBSERVACOES='do outro' WHERE C_CODFIN=" + chave);
    if (def.parcelado) preencher(def, f, "11/05/2024", 30, "N");
    else caixa(f, "txtValor").Text("222,00");
    respostas_["ainda não foram salvas"] = vb::vbCancel;
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().back(), TextoSemMarcacao(MsgConflitoLancamento));
    EXPECT_EQ(caixa(f, "txtObservacoes").Text(), "do outro");
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().front(), PerguntaSalvarSobreOutro);
    const Linhas depois = def.parcelado ? Linhas{{"do outro", "111.00", "hist A"}, {"do outro", "30.00", "hist N"}}
                                        : Linhas{{"do outro", "222.00", "hist A"}};
    EXPECT_EQ(do_lancamento(k), depois);

    // Salvar como novo: the typing is a new entry of its own, whole; the other's stays.
    outro->Execute("UPDATE tbl_financeiro SET C_OBSERVACOES='de novo do outro' WHERE C_CODFIN=" + chave);
    caixa(f, "txtObservacoes").Text("C");
    respostas_["ainda não foram salvas"] = vb::vbYes;
    f.USBtn_Click(1);
    const std::int32_t copia = f.CodigoAtual();
    EXPECT_NE(copia, k);
    EXPECT_GT(copia, 0);
    Linhas do_outro = depois, da_copia = depois;
    for (auto& l : do_outro) l[0] = "de novo do outro";
    for (auto& l : da_copia) l[0] = "C";
    EXPECT_EQ(do_lancamento(k), do_outro);
    EXPECT_EQ(do_lancamento(copia), da_copia);
    EXPECT_EQ(contar("tbl_financeiro"), 2);
    EXPECT_EQ(contar("tbl_financeiro_comp"), static_cast<std::int64_t>(2 * depois.size()));
    EXPECT_FALSE(f.TemAlteracoes());
    EXPECT_EQ(finais_, 0);
    outro->Close();
}

// The entry's tags are part of the entry as read: another user who only tagged it (their own
// table; no column of the entry moves) is met as any other change, never written over unseen.
// Before, the save wrote the tags the form had read, taking the other's tag off without a word.
TEST_P(CincoFormularios, AsEtiquetasDoOutroUsuarioTambemSaoAlteracao) {
    const Formulario& def = GetParam();
    FLancamento& f = def.obter();
    const std::int32_t k = salvo(def, f);
    ASSERT_GT(k, 0);
    if (!f.controls().find("txtEtiquetas")) GTEST_SKIP() << def.nome << " has no tags";
    vb::Ref<ado::Connection> outro = outro_programa();
    const std::string chave = std::to_string(k);
    const auto etiquetar = [&](const char* nome) {
        outro->Execute(std::string("INSERT IGNORE INTO tbl_etiquetas (C_NOME) VALUES ('") + nome + "')");
        outro->Execute("INSERT INTO tbl_financeiro_etiquetas (C_CODFIN, C_CODETQ) SELECT " + chave +
                       ", C_CODETQ FROM tbl_etiquetas WHERE C_NOME='" + nome + "'");
    };
    const auto etiquetas = [&] {
        return linhas("SELECT t.C_NOME FROM tbl_financeiro_etiquetas l JOIN tbl_etiquetas t ON t.C_CODETQ = l.C_CODETQ "
                      "WHERE l.C_CODFIN=" + chave + " ORDER BY t.C_NOME");
    };
    const auto observacoes = [&] { return linhas("SELECT C_OBSERVACOES FROM tbl_financeiro WHERE C_CODFIN=" + chave); };

    // The other tags it; the person changes the remarks and keeps editing over the other's change:
    // the form shows the other's tag with the person's remarks, and the next save keeps both.
    etiquetar("do-outro");
    caixa(f, "txtObservacoes").Text("B");
    avisos();
    respostas_["ainda não foram salvas"] = vb::vbCancel;
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().back(), TextoSemMarcacao(MsgConflitoLancamento));
    EXPECT_EQ(etiquetas(), (Linhas{{"do-outro"}}));
    EXPECT_EQ(observacoes(), (Linhas{{""}}));
    EXPECT_EQ(caixa(f, "txtEtiquetas").Text(), "do-outro");
    EXPECT_EQ(caixa(f, "txtObservacoes").Text(), "B");
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().front(), PerguntaSalvarSobreOutro);
    EXPECT_EQ(etiquetas(), (Linhas{{"do-outro"}}));
    EXPECT_EQ(observacoes(), (Linhas{{"B"}}));

    // Both change the tags: the person's typing, put back over the other's, is what the confirmed
    // save writes.
    caixa(f, "txtEtiquetas").Text("minha");
    etiquetar("outra");
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().back(), TextoSemMarcacao(MsgConflitoLancamento));
    EXPECT_EQ(etiquetas(), (Linhas{{"do-outro"}, {"outra"}}));
    EXPECT_EQ(caixa(f, "txtEtiquetas").Text(), "minha");
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().front(), PerguntaSalvarSobreOutro);
    EXPECT_EQ(etiquetas(), (Linhas{{"minha"}}));
    // In the entry's history, each tag the person's save took off or added.
    EXPECT_EQ(linhas("SELECT IFNULL(C_ANTES, '-'), IFNULL(C_DEPOIS, '-') FROM tbl_financeiro_historico WHERE C_CODFIN=" +
                     chave + " AND C_CAMPO='C_ETIQUETAS' ORDER BY C_CODHIS"),
              (Linhas{{"do-outro", "-"}, {"outra", "-"}, {"-", "minha"}}));

    // Descartar: the other's tags shown, nothing of the person's written.
    caixa(f, "txtEtiquetas").Text("");
    etiquetar("terceira");
    respostas_["ainda não foram salvas"] = vb::vbNo;
    f.USBtn_Click(1);
    EXPECT_EQ(etiquetas(), (Linhas{{"minha"}, {"terceira"}}));
    EXPECT_EQ(caixa(f, "txtEtiquetas").Text(), "minha, terceira");
    EXPECT_FALSE(f.TemAlteracoes());

    // A deletion after the other only tagged it is refused as after any other change.
    etiquetar("quarta");
    f.USBtn_Click(3);
    EXPECT_EQ(avisos().back(), TextoSemMarcacao(MsgExclusaoLancamentoAlterado));
    EXPECT_EQ(contar("tbl_financeiro"), 1);
    EXPECT_EQ(finais_, 0);
    outro->Close();
}

INSTANTIATE_TEST_SUITE_P(Lancamentos, CincoFormularios, ::testing::ValuesIn(Formularios),
                         [](const auto& info) { return std::string(info.param.nome); });


// The buttons without a caption (previous and next, register and pick beside the combo boxes,
// the grid's add, remove and paid) show their pictures: without them they were blank squares.
TEST_F(Janelas, BotoesSemLegendaMostramSuaFigura) {
    for (const auto& abrir : TelasDeLancamentos()) {
        com::Ref<vb::Form> f = abrir();
        f->Load();
        int sem_legenda = 0;
        for (int i = 0; i < f->controls().Count(); ++i) {
            auto* b = dynamic_cast<pelisk::USButton*>(&f->controls().Item(i));
            if (!b || !b->Caption().empty()) continue;
            ++sem_legenda;
            EXPECT_TRUE(b->Picture()) << f->Name() << " USBtn(" << b->Index() << ")";
        }
        EXPECT_GT(sem_legenda, 0) << f->Name();
        f->Unload();
    }
}

// ---- frame and single forms ----------------------------------------------------------------

TEST_F(Janelas, BaloesDaGravacaoNaOrdemENadaEscrito) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    struct Caso {
        std::function<void()> prepara;
        std::string controle, mensagem;
        int icone;
    };
    const Caso casos[] = {
        {[&] { combo(f, "txtConta").Clear(); combo(f, "txtContato").Clear(); }, "USBtn(7)",
         "Clique no botão ao lado para incluir uma conta.", 3},
        {[&] { setComboContas(combo(f, "txtConta"), false, true); combo(f, "txtCategoria").Clear(); }, "USBtn(9)",
         "Clique no botão ao lado para incluir um fornecedor.", 3},
        {[&] { setComboFornecedores(combo(f, "txtContato"), false); }, "USBtn(11)",
         "Clique no botão ao lado para incluir uma categoria.", 3},
        {[&] { setComboCategorias(combo(f, "txtCategoria"), false); caixa(f, "txtData").Text("31/02/2024"); },
         "txtData", "Data inválida.", 3},
        {[&] { caixa(f, "txtData").Text(""); }, "txtData", "Data inválida.", 3},
        {[&] { caixa(f, "txtData").Text("10/05/2024"); caixa(f, "txtValor").Text("0,00"); }, "txtValor",
         "Informe o valor.", 2},
    };
    for (const auto& c : casos) {
        c.prepara();
        f.USBtn_Click(1);
        EXPECT_EQ(UltimoBalao().controle, c.controle) << c.mensagem;
        EXPECT_EQ(UltimoBalao().mensagem, c.mensagem);
        EXPECT_EQ(UltimoBalao().icone, c.icone);
        EXPECT_TRUE(UltimoBalao().visivel);
    }
    EXPECT_TRUE(avisos().empty());
    EXPECT_EQ(contar("tbl_financeiro"), 0);
    // Typing in the box takes the balloon away.
    caixa(f, "txtValor").Text("5");
    EXPECT_FALSE(UltimoBalao().visivel);
}

TEST_F(Janelas, BotoesAoLadoDosCombosIncluemEEscolhem) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    std::vector<int> grupos;
    servicos().IncluirConta = [&] {
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (9, 'Nova')");
        return 9;
    };
    servicos().SelecionarConta = [] { return 4; };
    servicos().IncluirContato = [&](int g) {
        grupos.push_back(g);
        sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (8, 'Outro', 2)");
        return 8;
    };
    servicos().SelecionarContato = [&](int g) {
        grupos.push_back(g);
        return 3;  // an inactive client: not in the list, nothing changes
    };
    servicos().IncluirCategoria = [] { return -1; };  // deleted there: nothing chosen
    servicos().SelecionarCategoria = [] { return 2; };
    f.USBtn_Click(7);
    EXPECT_EQ(combo(f, "txtConta").CurrentItemData(), 9);
    f.USBtn_Click(8);
    EXPECT_EQ(combo(f, "txtConta").CurrentItemData(), 4);
    f.USBtn_Click(9);
    EXPECT_EQ(combo(f, "txtContato").CurrentItemData(), 8);
    f.USBtn_Click(10);
    EXPECT_EQ(combo(f, "txtContato").CurrentItemData(), 8);
    EXPECT_EQ(grupos, (std::vector<int>{2, 2}));
    f.USBtn_Click(12);
    EXPECT_EQ(combo(f, "txtCategoria").CurrentItemData(), 2);
    f.USBtn_Click(11);
    EXPECT_EQ(combo(f, "txtCategoria").CurrentItemData(), 2);
    // The transfer form's own buttons 7 to 10: each box by itself.
    FLanTransferencias& t = FLanTransferencias::Obter();
    t.Show();
    servicos().SelecionarConta = [] { return 9; };
    t.USBtn_Click(10);
    EXPECT_EQ(combo(t, "txtContaDes").CurrentItemData(), 9);
    EXPECT_EQ(combo(t, "txtContaOri").CurrentItemData(), 1);
}

TEST_F(Janelas, RegistroJaAbertoNaoEAbertoDeNovo) {
    RestaurarServicosPadrao();  // the real registers
    FCadContas::Mostrar();
    ASSERT_TRUE(FCadContas::Carregado());
    FLanReceitasS& f = FLanReceitasS::Obter();
    f.Show();
    std::int32_t antes = combo(f, "txtConta").CurrentItemData();
    f.USBtn_Click(7);
    EXPECT_EQ(combo(f, "txtConta").CurrentItemData(), antes);
    EXPECT_TRUE(FCadContas::Carregado());
}

TEST_F(Janelas, PerguntaDoDiaSegueORelogio) {
    FLanReceitasS& f = FLanReceitasS::Obter();
    f.Show();
    respostas_["cadastrar uma nova"] = vb::vbNo;
    struct Caso {
        const char* data;
        int resposta;
        bool perguntou;
        const char* concluido;
    };
    const Caso casos[] = {{"20/05/2024", vb::vbYes, true, "1"}, {"20/05/2024", vb::vbNo, true, "0"},
                          {"19/05/2024", vb::vbYes, false, "0"}, {"21/05/2024", vb::vbYes, false, "0"}};
    for (const auto& c : casos) {
        f.USBtn_Click(0);
        respostas_["igual à data atual"] = c.resposta;
        caixa(f, "txtData").Text(c.data);
        caixa(f, "txtValor").Text("12,34");
        avisos();
        f.USBtn_Click(1);
        auto vistos = avisos();
        ASSERT_FALSE(vistos.empty());
        EXPECT_EQ(vistos.front() ==
                      "Atenção: A data desta receita é igual à data atual. Você deseja marcar esta receita como concluída?",
                  c.perguntou)
            << c.data;
        EXPECT_EQ(linhas("SELECT C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_CODFIN=" + std::to_string(f.CodigoAtual())),
                  (Linhas{{c.concluido}}))
            << c.data;
    }
    // Tomorrow becomes today.
    vb::Date amanha = vb::DateSerial(2024, 5, 21);
    vb::set_clock_for_testing(&amanha);
    f.USBtn_Click(0);
    caixa(f, "txtData").Text("21/05/2024");
    caixa(f, "txtValor").Text("1");
    avisos();
    f.USBtn_Click(1);
    EXPECT_THAT(avisos().front(), ::testing::HasSubstr("igual à data atual"));
}

TEST_F(Janelas, LancamentoParceladoPassaDoSimplesAoParcelado) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES (9, 1, 1, 2, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (9, '2024-01-01', 1), (9, '2024-02-01', 2)");
    FLanDespesasS& s = FLanDespesasS::Obter();
    s.Show();
    SelecionarLancamentoHook = [](std::int32_t) { return 9; };
    s.USBtn_Click(2);
    EXPECT_EQ(s.CodigoAtual(), 0);
    FLanDespesas* p = FLanDespesas::Instancia();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Visible());
    EXPECT_EQ(p->CodigoAtual(), 9);
    EXPECT_TRUE(p->ExibirFormulario());
    EXPECT_EQ(p->GridContas()->ListCount(), 2);
    EXPECT_EQ(p->GridContas()->CellText(0, 0), "01/01/2024 - Seg");
    p->USBtn_Click(1);
    EXPECT_FALSE(FLanDespesas::Instancia());
    EXPECT_TRUE(FLanDespesasS::Instancia());
    EXPECT_EQ(linhas("SELECT C_MODO_FORMULARIO FROM tbl_financeiro"), (Linhas{{"1"}}));
}

// A click on Fechar that waits while an instalment is added is taken when the list repaints: the
// form asks about what was typed and, answered Não, goes then, and the rest of the adding ends
// quietly (no error report, the program goes on).
TEST_F(Janelas, FecharEsperandoEnquantoUmaParcelaEntraFechaSemErro) {
    FLanReceitas& f = FLanReceitas::Obter();
    f.Show();
    caixa(f, "txtData").Text("10/05/2024");
    caixa(f, "txtValor").Text("5");
    respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
    avisos();
    const win::HWND fechar = f.controls().Item("USBtn", 4).hWnd();
    win::PostMessage(fechar, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(5, 5));
    win::PostMessage(fechar, win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5));
    f.USBtn_Click(13);
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(finais_, 0);
    EXPECT_EQ(avisos(), std::vector<std::string>{PerguntaSalvarAlteracoes});
}

TEST_F(Janelas, ExcluirAteUmParceladoDeixaOParceladoNaFrenteComOFoco) {
    // The neighbour of the deleted expense was saved in instalments: its window opens owned by
    // the single form and stays the active one, above it, with the keys.
    despesas_vizinhas_parcelada_e_simples();
    FLanDespesasS& s = FLanDespesasS::Obter();
    s.Show();
    s.CarregarTbl(10, false, nullptr);
    ASSERT_EQ(s.CodigoAtual(), 10);
    s.USBtn_Click(3);
    EXPECT_EQ(contar("tbl_financeiro"), 1);
    FLanDespesas* p = FLanDespesas::Instancia();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->CodigoAtual(), 9);
    EXPECT_EQ(win::GetActiveWindow(), p->hWnd());
    EXPECT_EQ(win::GetAncestor(win::GetFocus(), win::GA_ROOT), p->hWnd());
    EXPECT_EQ(s.CodigoAtual(), 0);
}

TEST_F(Janelas, ValorRecusadoAvisaOCampoENaoGrava) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    caixa(f, "txtData").Text("01/05/2024");
    caixa(f, "txtValor").Text("3");
    caixa(f, "txtDocumento").Text(std::string(60, '7'));
    avisos();
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().back(),
              "Atenção: A base de dados não aceitou o valor do campo Nº documento. Nenhuma alteração foi salva.");
    EXPECT_EQ(f.CodigoAtual(), 0);
    EXPECT_FALSE(f.Alterado());
    EXPECT_EQ(contar("tbl_financeiro") + contar("tbl_financeiro_comp"), 0);
}

// A fault between the header and the rows of a save, raised there or the server ending the
// session, leaves no row at all, and the user is told (the program then ends in its handler).
TEST_F(Janelas, FalhaEntreCabecalhoEParcelasNaoDeixaNadaEAvisa) {
    const std::string cs = ConexaoDb->ConnectionString;
    struct Caso {
        const char* nome;
        bool matar;  // the server ends the session, else the switch raises
        const char* dito;
    };
    const Caso casos[] = {
        {"interruptor", false, "Função: SalvarTbl"},
        {"servidor", true, "O aplicativo perdeu a conexão com o servidor de dados"},
    };
    // The lost link's question answered No: the program ends as it did before the question
    // (trying again is tested with a server of its own, gravacao_queda_test.cpp).
    respostas_["perdeu a conexão com o servidor de dados e as informações"] = vb::vbNo;
    for (const Formulario* def : {&Formularios[0], &Formularios[2]})
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(def->nome) + " " + c.nome);
            if (!ConexaoDb || ConexaoDb->State() == 0) {  // the handler of the case before closed it
                ConexaoDb = vb::Ref<ado::Connection>(new ado::Connection());
                ConexaoDb->CursorLocation = ado::adUseClient;
                ConexaoDb->Open(cs);
            }
            const std::string sessao = linhas("SELECT CONNECTION_ID()")[0][0];
            FLancamento& f = def->obter();
            f.Show();
            preencher(*def, f, "10/05/2024", 3, "A");
            if (def->parcelado) preencher(*def, f, "10/06/2024", 4, "B");
            AntesDasParcelas = [&] {
                if (c.matar) ado::testing::PrivateServer::shared().admin("KILL " + sessao);
                else throw vb::Error(5, "Invalid procedure call or argument", "teste");
            };
            finais_ = 0;
            avisos();
            f.USBtn_Click(1);
            AntesDasParcelas = nullptr;
            EXPECT_EQ(finais_, 1);
            std::string dito = FinalizarSemPerguntar;
            for (const auto& m : avisos()) dito += m;
            EXPECT_NE(dito.find(c.dito), std::string::npos) << dito;
            FinalizarSemPerguntar.clear();
            FecharTodos();
            if (!ConexaoDb || ConexaoDb->State() == 0) {
                ConexaoDb = vb::Ref<ado::Connection>(new ado::Connection());
                ConexaoDb->CursorLocation = ado::adUseClient;
                ConexaoDb->Open(cs);
            }
            EXPECT_EQ(contar("tbl_financeiro") + contar("tbl_financeiro_comp"), 0);
        }
}

TEST_F(Janelas, CabecalhoExcluidoPorOutroEOferecidoComoNovo) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    respostas_["cadastrar uma nova"] = vb::vbNo;
    caixa(f, "txtData").Text("01/05/2024");
    caixa(f, "txtValor").Text("3");
    f.USBtn_Click(1);
    std::int32_t antigo = f.CodigoAtual();
    sql("DELETE FROM tbl_financeiro");
    respostas_["excluído por outro usuário"] = vb::vbNo;
    avisos();
    f.USBtn_Click(1);
    EXPECT_EQ(avisos().back(), "Atenção: Este lançamento foi excluído por outro usuário. Você deseja salvá-lo como um novo "
                               "lançamento?");
    EXPECT_EQ(contar("tbl_financeiro"), 0);
    EXPECT_EQ(f.CodigoAtual(), antigo);
    respostas_["excluído por outro usuário"] = vb::vbYes;
    f.USBtn_Click(1);
    EXPECT_GT(f.CodigoAtual(), antigo);
    EXPECT_EQ(avisos().back(), "Alterações efetuadas com sucesso. Você deseja cadastrar uma nova despesa?");
    EXPECT_EQ(contar("tbl_financeiro"), 1);
}

TEST_F(Janelas, ContaContatoECategoriaInativosFicamNoLancamento) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (4, 0, 3, 3, 2)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (4, '2024-03-03', 5)");
    FLanReceitasS& f = FLanReceitasS::Obter();
    f.Show();
    f.CarregarTbl(4, false, nullptr);
    EXPECT_EQ(combo(f, "txtConta").CurrentItemData(), 3);
    EXPECT_EQ(combo(f, "txtConta").Item(combo(f, "txtConta").ListIndex()).to_string(), "Antiga (inativo)");
    EXPECT_EQ(combo(f, "txtContato").CurrentItemData(), 3);
    respostas_["igual à data atual"] = vb::vbNo;
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_CODCTA, C_CODCON, C_CODCAT FROM tbl_financeiro"), (Linhas{{"3", "3", "2"}}));
}

TEST_F(Janelas, DatasEValoresIdaEVoltaEmDoisLocais) {
    for (const char* local : {"C", "pt_BR.UTF-8"}) {
        ASSERT_TRUE(std::setlocale(LC_ALL, local)) << local;
        sql("DELETE FROM tbl_financeiro");
        sql("DELETE FROM tbl_financeiro_comp");
        FLanDespesasS& f = FLanDespesasS::Obter();
        f.Show();
        respostas_["cadastrar uma nova"] = vb::vbNo;
        caixa(f, "txtData").Text("29/02/2024");
        caixa(f, "txtValor").Text("1.234.567,89");
        f.USBtn_Click(1);
        EXPECT_EQ(linhas("SELECT C_DATA, C_VALOR FROM tbl_financeiro_comp"), (Linhas{{"2024-02-29", "1234567.89"}})) << local;
        f.USBtn_Click(0);
        f.USBtn_Click(5);
        f.USBtn_Click(6);
        EXPECT_EQ(caixa(f, "txtData").Text(), "29/02/2024") << local;
        EXPECT_EQ(caixa(f, "txtValor").TextCdbl(), 1234567.89) << local;
        f.Unload();
    }
    std::setlocale(LC_ALL, "C");
}

// ---- instalment grid --------------------------------------------------------------------------

class Parcelas : public Janelas {
protected:
    FLanDespesas& abrir() {
        FLanDespesas& f = FLanDespesas::Obter();
        f.Show();
        respostas_["cadastrar uma nova"] = vb::vbNo;
        return f;
    }
    void incluir(FLanDespesas& f, const char* data, const char* doc, const char* valor, bool pago = false) {
        caixa(f, "txtData").Text(data);
        caixa(f, "txtDocumento").Text(doc);
        caixa(f, "txtHistorico").Text("h");
        caixa(f, "txtValor").Text(valor);
        marca(f, "txtConcluido").Value(pago ? 1 : 0);
        f.USBtn_Click(13);
    }
};

TEST_F(Parcelas, IncluirAtualizaAMesmaLinhaEMaiusculasContam) {
    FLanDespesas& f = abrir();
    auto& g = *f.GridContas();
    incluir(f, "31/01/2024", "NF", "10,50");
    EXPECT_EQ(g.ListCount(), 1);
    EXPECT_EQ(g.CellText(0, 0), "31/01/2024 - Qua");
    EXPECT_EQ(g.CellValue(0, 3).to_double(), 10.5);
    EXPECT_EQ(caixa(f, "txtData").Text(), "31/01/2024");  // the date stays for the next one
    EXPECT_EQ(caixa(f, "txtDocumento").Text(), "");
    incluir(f, "31/01/2024", "NF", "10,50", true);
    EXPECT_EQ(g.ListCount(), 1);
    EXPECT_NE(g.CellValue(0, 4).to_double(), 0);
    incluir(f, "31/01/2024", "nf", "10,50");
    EXPECT_EQ(g.ListCount(), 2);
    // Invalid date first, even with a zero amount.
    incluir(f, "32/01/2024", "x", "0");
    EXPECT_EQ(UltimoBalao().mensagem, "Data inválida.");
    incluir(f, "01/02/2024", "x", "0");
    EXPECT_EQ(UltimoBalao().mensagem, "Informe o valor.");
    EXPECT_EQ(UltimoBalao().icone, 2);
    EXPECT_EQ(g.ListCount(), 2);
}

TEST_F(Parcelas, ModoPelaContagemEReGravarIncluiUmaVez) {
    FLanDespesas& f = abrir();
    f.USBtn_Click(1);
    EXPECT_EQ(UltimoBalao().controle, "USBtn(13)");  // an empty grid is refused
    EXPECT_EQ(contar("tbl_financeiro"), 0);
    incluir(f, "01/01/2024", "1", "100");
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_MODO_FORMULARIO FROM tbl_financeiro"), (Linhas{{"0"}}));
    incluir(f, "01/02/2024", "2", "100");
    f.USBtn_Click(1);
    incluir(f, "01/03/2024", "3", "100,01");
    f.USBtn_Click(1);
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_MODO_FORMULARIO FROM tbl_financeiro"), (Linhas{{"1"}}));
    EXPECT_EQ(linhas("SELECT C_DATA, C_NUMERO_DOCUMENTO, C_VALOR FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP"),
              (Linhas{{"2024-01-01", "1", "100"}, {"2024-02-01", "2", "100"}, {"2024-03-01", "3", "100.01"}}));
    auto& g = *f.GridContas();
    for (int r = 0; r < 3; ++r) EXPECT_GT(g.RowData(r), 0);
    // Loaded again: the rows with their keys, row 0 current.
    std::int32_t k = f.CodigoAtual();
    f.USBtn_Click(0);
    EXPECT_EQ(g.ListCount(), 0);
    f.CarregarTbl(k, false, nullptr);
    EXPECT_EQ(g.ListCount(), 3);
    EXPECT_EQ(g.Row(), 0);
}

TEST_F(Parcelas, RemoverEAlternarGravamNaHoraMesmoAposOrdenar) {
    FLanDespesas& f = abrir();
    auto& g = *f.GridContas();
    incluir(f, "01/01/2024", "a", "1");
    incluir(f, "01/02/2024", "b", "2");
    incluir(f, "01/03/2024", "c", "3");
    f.USBtn_Click(1);
    g.Sort(3, 2);  // by value, descending: c, b, a
    g.Row(0);
    ASSERT_EQ(g.CellText(0, 1), "c");
    std::int32_t chave_c = g.RowData(0);
    comandos_.clear();
    f.USBtn_Click(15);
    EXPECT_TRUE(g.CellChecked(0, 4));
    EXPECT_EQ(linhas("SELECT C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_CODFIN_COMP=" + std::to_string(chave_c)),
              (Linhas{{"1"}}));
    EXPECT_TRUE(f.Alterado());
    g.Row(2);
    ASSERT_EQ(g.CellText(2, 1), "a");
    std::int32_t chave_a = g.RowData(2);
    f.USBtn_Click(14);
    EXPECT_EQ(g.ListCount(), 2);
    EXPECT_EQ(contar("tbl_financeiro_comp WHERE C_CODFIN_COMP=" + std::to_string(chave_a)), 0);
    EXPECT_EQ(contar("tbl_financeiro_comp"), 2);
    // A row not stored: nothing runs.
    incluir(f, "01/04/2024", "d", "4");
    comandos_.clear();
    f.USBtn_Click(15);
    f.USBtn_Click(14);
    EXPECT_TRUE(comandos_.empty());
    // Messages of an empty grid and of no current row.
    g.ClearEx();
    g.AddItem("01/01/2024 - Seg\tx\th\t1\t0");  // a row, none current
    ASSERT_EQ(g.Row(), -1);
    avisos();
    f.USBtn_Click(14);
    f.USBtn_Click(15);
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Nenhuma despesa selecionada para exclusão.", "Nenhuma despesa selecionada."}));
    g.ClearEx();
    f.USBtn_Click(14);
    EXPECT_EQ(avisos(), (std::vector<std::string>{"A lista de despesas está vazia."}));
}

// The paid switch and the removal of a stored row change it at once: only while it is as the
// list shows it. Another program changed the row: refused, nothing done, the list read again.
TEST_F(Parcelas, AlternarERemoverUmaParcelaAlteradaPorOutroSaoRecusados) {
    FLanDespesas& f = abrir();
    auto& g = *f.GridContas();
    incluir(f, "01/01/2024", "a", "1");
    incluir(f, "01/02/2024", "b", "2");
    f.USBtn_Click(1);
    const std::int32_t chave_a = g.RowData(0), chave_b = g.RowData(1);
    const std::string a = std::to_string(chave_a), b = std::to_string(chave_b);
    vb::Ref<ado::Connection> outro(new ado::Connection());
    outro->CursorLocation = ado::adUseClient;
    outro->Open(ConexaoDb->ConnectionString);
    struct Caso {
        const char* nome;
        std::string mudanca;
        int botao;
        std::int32_t linhas_depois;
    };
    const Caso casos[] = {
        {"valor mudado, marcar pago", "UPDATE tbl_financeiro_comp SET C_VALOR=5 WHERE C_CODFIN_COMP=" + a, 15, 2},
        {"valor mudado, remover", "UPDATE tbl_financeiro_comp SET C_VALOR=6 WHERE C_CODFIN_COMP=" + a, 14, 2},
        {"removida, marcar pago", "DELETE FROM tbl_financeiro_comp WHERE C_CODFIN_COMP=" + a, 15, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        outro->Execute(c.mudanca);
        const auto antes = linhas("SELECT * FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP");
        g.Row(0);
        avisos();
        f.USBtn_Click(c.botao);
        EXPECT_EQ(avisos().back(), TextoSemMarcacao(MsgParcelaAlterada));
        EXPECT_EQ(linhas("SELECT * FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP"), antes);
        EXPECT_EQ(g.ListCount(), c.linhas_depois);
    }
    // From the list as it is now: row b switches and goes.
    ASSERT_EQ(g.RowData(0), chave_b);
    g.Row(0);
    f.USBtn_Click(15);
    EXPECT_EQ(linhas("SELECT C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_CODFIN_COMP=" + b), (Linhas{{"1"}}));
    EXPECT_TRUE(g.CellChecked(0, 4));
    f.USBtn_Click(14);
    EXPECT_EQ(contar("tbl_financeiro_comp"), 0);
    EXPECT_EQ(finais_, 0);
    outro->Close();
}

TEST_F(Parcelas, LimparComMuitasLinhasEsvaziaAGrade) {
    FLanDespesas& f = abrir();
    auto& g = *f.GridContas();
    for (int i = 0; i < 120; ++i) g.AddItem("01/01/2025 - Qua\tD" + std::to_string(i) + "\th\t1,00\t0");
    f.USBtn_Click(1);
    EXPECT_EQ(contar("tbl_financeiro_comp"), 120);
    f.USBtn_Click(0);
    EXPECT_EQ(g.ListCount(), 0);
}

TEST_F(Parcelas, DuploCliqueEEnterCopiamALinha) {
    FLanDespesas& f = abrir();
    auto& g = *f.GridContas();
    incluir(f, "05/03/2024", "doc", "7,25", true);
    caixa(f, "txtData").Text("");
    f.GridContas_DblClick();
    EXPECT_EQ(caixa(f, "txtData").Text(), "05/03/2024");
    EXPECT_EQ(caixa(f, "txtDocumento").Text(), "doc");
    EXPECT_EQ(caixa(f, "txtValor").TextCdbl(), 7.25);
    EXPECT_EQ(marca(f, "txtConcluido").Value(), 1);
    caixa(f, "txtDocumento").Text("x");
    std::int16_t enter = 13, shift = 0;
    g.KeyDown.raise(enter, shift);
    EXPECT_EQ(caixa(f, "txtDocumento").Text(), "doc");
    g.ClearEx();
    f.GridContas_DblClick();
    EXPECT_EQ(caixa(f, "txtDocumento").Text(), "");
    EXPECT_EQ(marca(f, "txtConcluido").Value(), 0);
}

// ---- transfers -------------------------------------------------------------------------------

TEST_F(Janelas, TransferenciaDuasContasDiferentesEConcluidaPorPadrao) {
    FLanTransferencias& f = FLanTransferencias::Obter();
    f.Show();
    // Active accounts by name: Banco (1), Caixa (2), Poupança (4).
    EXPECT_EQ(combo(f, "txtContaOri").CurrentItemData(), 1);
    EXPECT_EQ(combo(f, "txtContaDes").CurrentItemData(), 2);
    EXPECT_EQ(marca(f, "txtConcluido").Value(), 1);
    setItemIndexByData(combo(f, "txtContaDes"), 1);
    f.USBtn_Click(1);
    EXPECT_EQ(UltimoBalao().controle, "USBtn(10)");
    EXPECT_EQ(UltimoBalao().mensagem,
              "As contas de origem e destino são as mesmas.\r\nClique neste botão para selecionar outra conta de destino.");
    setItemIndexByData(combo(f, "txtContaDes"), 4);
    caixa(f, "txtValor").Text("50");
    respostas_["cadastrar uma nova"] = vb::vbYes;
    f.USBtn_Click(1);
    EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT FROM tbl_financeiro"),
              (Linhas{{"2", "1", "4", "NULL", "NULL"}}));
    EXPECT_EQ(linhas("SELECT C_DATA, C_CONCLUIDO FROM tbl_financeiro_comp"), (Linhas{{"2024-05-20", "1"}}));
    // Yes to "a new one" cleared the fields: the box ticked, dated today, no amount.
    EXPECT_EQ(f.CodigoAtual(), 0);
    EXPECT_EQ(marca(f, "txtConcluido").Value(), 1);
    EXPECT_EQ(caixa(f, "txtData").Text(), "20/05/2024");
    f.USBtn_Click(1);
    EXPECT_EQ(UltimoBalao().mensagem, "Informe o valor.");
}
}  // namespace
}  // namespace fintaro::testing
