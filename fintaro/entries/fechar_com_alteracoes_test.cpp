// An entry form closed with input not saved asks "Deseja salvar as alterações?" on every road it
// is closed by (its Sair, the close box, Alt+F4, Esc, the main window's end); Sim saves, Não
// closes, Cancelar keeps the form. Unchanged forms close at once. Headless.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/FLanTransferencias.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class FecharComAlteracoes : public AlteracoesNaoSalvasTest {};

struct Formulario {
    const char* nome;
    std::function<FLancamento&()> obter;
    bool salva_sem_parcelas;  // Sim saves with the fields alone (the instalment forms need a list)
};

const Formulario Formularios[] = {
    {"FLanDespesasS", [] () -> FLancamento& { return FLanDespesasS::Obter(); }, true},
    {"FLanReceitasS", [] () -> FLancamento& { return FLanReceitasS::Obter(); }, true},
    {"FLanDespesas", [] () -> FLancamento& { return FLanDespesas::Obter(); }, false},
    {"FLanReceitas", [] () -> FLancamento& { return FLanReceitas::Obter(); }, false},
    {"FLanTransferencias", [] () -> FLancamento& { return FLanTransferencias::Obter(); }, true},
};

// The form's first field in its tab order (the account of an entry, the origin of a transfer).
vb::Control& primeiro_campo(vb::Form& f) {
    for (vb::Control* c : f.tab_order())
        if (c->TabIndex() == 0) return *c;
    return f.controls().Item("txtData");
}

// The roads by which a user closes a form.
struct Caminho {
    const char* nome;
    std::function<void(vb::Form&)> fechar;
};

const Caminho Caminhos[] = {
    {"Sair", [](vb::Form& f) { static_cast<FLancamento&>(f).USBtn_Click(4); }},
    {"close box", [](vb::Form& f) {
         win::SendMessage(f.hWnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
         t::headless_display().advance(20);
         t::pump();
     }},
    {"Alt+F4", [](vb::Form& f) {
         win::SetFocus(primeiro_campo(f).hWnd());
         t::key_down(win::VK_MENU);
         t::key_down(win::VK_F4);
         t::key_up(win::VK_F4);
         t::key_up(win::VK_MENU);
         t::pump();
         t::headless_display().advance(20);
         t::pump();
     }},
    {"Esc", [](vb::Form& f) {
         // On the first field, where Esc has no field to go back to.
         win::SetFocus(primeiro_campo(f).hWnd());
         t::key_down(win::VK_ESCAPE);
         t::key_up(win::VK_ESCAPE);
         t::pump();
     }},
    {"fim do programa", [](vb::Form&) { FecharFormularios(nullptr, false); }},
};

pelisk::USTextBoxEx& caixa(vb::Form& f, const char* nome) { return ctl<pelisk::USTextBoxEx>(f, nome); }

// A key pressed and let go, where the keyboard is; `em`: in that control first.
void tecla(int vk) {
    t::key_down(vk);
    t::key_up(vk);
    t::pump();
}
void tecla(int vk, vb::Control& em) {
    win::SetFocus(em.hWnd());
    t::pump();
    tecla(vk);
}

// Every entry form closed by every road: `antes` runs first, then the form is shown anew and
// `caso` is the case; a failure names the form and the road.
void EmCadaFormularioECaminho(const std::function<void(const Formulario&, const Caminho&, FLancamento&)>& caso,
                              const std::function<void()>& antes = {}) {
    for (const Formulario& fo : Formularios)
        for (const Caminho& c : Caminhos) {
            SCOPED_TRACE(std::string(fo.nome) + " / " + c.nome);
            if (antes) antes();
            FLancamento& f = fo.obter();
            f.Show();
            t::pump();
            caso(fo, c, f);
            if (::testing::Test::HasFatalFailure()) return;
        }
}

TEST_F(FecharComAlteracoes, UmFormularioSemAlteracoesFechaSemPerguntarPorTodoCaminho) {
    EmCadaFormularioECaminho([&](const Formulario&, const Caminho& c, FLancamento& f) {
        ASSERT_FALSE(f.TemAlteracoes());
        c.fechar(f);
        EXPECT_FALSE(f.loaded());
        EXPECT_EQ(perguntas(), 0);
    });
}

// An entry opened from the database, walked through by the keyboard (each field given the
// focus and left), is still unchanged.
TEST_F(FecharComAlteracoes, UmLancamentoAbertoEPercorridoNaoEstaAlterado) {
    despesas_vizinhas_parcelada_e_simples();
    const struct {
        std::int32_t codigo;
        int modo;  // the form it was saved on: 1 in instalments, 0 in one amount
        std::function<FLancamento&()> obter;
    } casos[] = {
        {9, 1, [] () -> FLancamento& { return FLanDespesas::Obter(); }},
        {10, 0, [] () -> FLancamento& { return FLanDespesasS::Obter(); }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.codigo);
        AbrirLancamento(caso.codigo, 1, caso.modo, nullptr);
        t::pump();
        FLancamento& f = caso.obter();
        ASSERT_TRUE(f.loaded());
        for (const char* nome : {"txtConta", "txtContato", "txtCategoria", "txtData", "txtDocumento", "txtHistorico",
                                 "txtValor", "txtObservacoes", "txtConta"})
            win::SetFocus(f.controls().Item(nome).hWnd()), t::pump();
        EXPECT_FALSE(f.TemAlteracoes());
        f.USBtn_Click(4);
        EXPECT_FALSE(f.loaded());
        EXPECT_EQ(perguntas(), 0);
    }
}

TEST_F(FecharComAlteracoes, CancelarMantemOFormularioENaoGrava) {
    EmCadaFormularioECaminho([&](const Formulario&, const Caminho& c, FLancamento& f) {
        caixa(f, "txtHistorico").Text("Conta de luz");
        ASSERT_TRUE(f.TemAlteracoes());
        respostas_[PerguntaSalvarAlteracoes] = vb::vbCancel;
        c.fechar(f);
        EXPECT_TRUE(f.loaded());
        EXPECT_EQ(perguntas(), 1);
        EXPECT_EQ(caixa(f, "txtHistorico").Text(), "Conta de luz");
        // The box closed without an answer keeps it too.
        respostas_[PerguntaSalvarAlteracoes] = 0;
        c.fechar(f);
        EXPECT_TRUE(f.loaded());
        EXPECT_EQ(perguntas(), 1);
        // Não lets it go, nothing stored.
        respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
        c.fechar(f);
        EXPECT_FALSE(f.loaded());
        EXPECT_EQ(perguntas(), 1);
        EXPECT_EQ(contar("tbl_financeiro"), 0);
    });
}

TEST_F(FecharComAlteracoes, SimGravaEFechaOuMantemQuandoAGravacaoERecusada) {
    EmCadaFormularioECaminho(
        [&](const Formulario& fo, const Caminho& c, FLancamento& f) {
            respostas_[PerguntaSalvarAlteracoes] = vb::vbYes;
            // A save refused (no amount): the balloon says why and the form stays.
            caixa(f, "txtHistorico").Text("Conta de luz");
            caixa(f, "txtValor").Text("0,00");
            c.fechar(f);
            EXPECT_TRUE(f.loaded());
            EXPECT_EQ(perguntas(), 1);
            EXPECT_TRUE(UltimoBalao().visivel);
            EXPECT_EQ(contar("tbl_financeiro"), 0);
            caixa(f, "txtValor").Text("123,45");
            c.fechar(f);
            EXPECT_EQ(perguntas(), 1);
            if (fo.salva_sem_parcelas) {
                // Saved without the confirmation the Salvar button asks (Sim was the answer).
                EXPECT_FALSE(f.loaded());
                EXPECT_EQ(contar("tbl_financeiro"), 1);
                EXPECT_EQ(linhas("SELECT C_HISTORICO, C_VALOR FROM tbl_financeiro_comp"),
                          (std::vector<std::vector<std::string>>{{"Conta de luz", "123.45"}}));
            } else {
                // The instalment forms save their list: an empty one is refused, and the form stays.
                EXPECT_TRUE(f.loaded());
                EXPECT_EQ(contar("tbl_financeiro"), 0);
                respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
                c.fechar(f);
                EXPECT_FALSE(f.loaded());
                EXPECT_EQ(perguntas(), 1);
            }
            respostas_.clear();
        },
        [&] {
            sql("DELETE FROM tbl_financeiro_comp");
            sql("DELETE FROM tbl_financeiro");
        });
}

// After a save the fields are what is stored: closing asks nothing more.
TEST_F(FecharComAlteracoes, DepoisDeSalvarFechaSemPerguntar) {
    respostas_["cadastrar uma nova"] = vb::vbNo;
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    caixa(f, "txtHistorico").Text("Aluguel");
    caixa(f, "txtValor").Text("1.234,56");
    f.USBtn_Click(1);
    ASSERT_EQ(contar("tbl_financeiro"), 1);
    EXPECT_FALSE(f.TemAlteracoes());
    f.USBtn_Click(4);
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(perguntas(), 0);
}

// The end of the program stops at a form the user keeps (Cancelar): FecharFormularios says so.
TEST_F(FecharComAlteracoes, OFimDoProgramaParaNumFormularioMantido) {
    FLanDespesasS& a = FLanDespesasS::Obter();
    a.Show();
    FLanReceitasS& b = FLanReceitasS::Obter();
    b.Show();
    caixa(b, "txtHistorico").Text("Salário");
    respostas_[PerguntaSalvarAlteracoes] = vb::vbCancel;
    EXPECT_FALSE(FecharFormularios(nullptr, false));
    EXPECT_FALSE(a.loaded());
    EXPECT_TRUE(b.loaded());
    EXPECT_EQ(perguntas(), 1);
    // Ending without asking (after an error report) asks nothing.
    FinalizarSemPerguntar = "erro";
    EXPECT_TRUE(FecharFormularios(nullptr, false));
    FinalizarSemPerguntar.clear();
    EXPECT_FALSE(b.loaded());
    EXPECT_EQ(perguntas(), 0);
}

// Esc on a field further on goes back to the field before it, as Enter goes on; on the first
// field (and on a button) it leaves the form.
TEST_F(FecharComAlteracoes, EscVoltaUmCampoEDoPrimeiroSai) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    t::pump();
    tecla(win::VK_ESCAPE, caixa(f, "txtHistorico"));
    EXPECT_TRUE(f.loaded());
    EXPECT_EQ(f.ActiveControl(), &f.controls().Item("txtDocumento"));
    tecla(win::VK_ESCAPE, f.controls().Item("USBtn", 1));
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(perguntas(), 0);
}

}  // namespace
}  // namespace fintaro::testing

namespace fintaro::testing {
namespace {

// In an instalment entry opened again, the grid's paid mark and its removal write at once:
// nothing of them is left unsaved, and closing asks nothing; it closes and refreshes the main
// window. Typing beside them is still typing: it is asked about.
TEST_F(FecharComAlteracoes, AsEscritasImediatasDaListaDeParcelasNaoSaoAlteracoes) {
    despesas_vizinhas_parcelada_e_simples();
    int refrescos = 0;
    servicos().InicializarFuncoes = [&] { ++refrescos; };
    for (bool com_digitacao : {false, true}) {
        SCOPED_TRACE(com_digitacao ? "with typing beside" : "the grid's writes alone");
        sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = 9");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (9, '2024-01-01', 1), (9, '2024-02-01', "
            "2), (9, '2024-03-01', 3)");
        refrescos = 0;
        AbrirLancamento(9, 1, 1, nullptr);
        t::pump();
        FLanDespesas& f = FLanDespesas::Obter();
        ASSERT_TRUE(f.loaded());
        auto& g = *f.GridContas();
        ASSERT_EQ(g.ListCount(), 3);
        ASSERT_FALSE(f.TemAlteracoes());
        if (com_digitacao) caixa(f, "txtObservacoes").Text("Parcelas da obra");
        g.Row(0);
        f.USBtn_Click(15);  // paid
        g.Row(1);
        f.USBtn_Click(15);  // paid, and back to open
        f.USBtn_Click(15);
        g.Row(2);
        f.USBtn_Click(14);  // removed
        EXPECT_EQ(linhas("SELECT C_VALOR, C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_CODFIN = 9 ORDER BY C_DATA"),
                  (std::vector<std::vector<std::string>>{{"1", "1"}, {"2", "0"}}));
        avisos();
        EXPECT_EQ(f.TemAlteracoes(), com_digitacao);
        respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
        f.USBtn_Click(4);
        EXPECT_FALSE(f.loaded());
        EXPECT_EQ(perguntas(), com_digitacao ? 1 : 0);
        EXPECT_EQ(refrescos, 1) << "the main window shows what the grid wrote";
        respostas_.clear();
    }
}

}  // namespace
}  // namespace fintaro::testing

namespace fintaro::testing {
namespace {

// Esc on an open drop-down list closes the list, and only the list: the form stays, the
// focus on the list (on the first field as on a later one); the next Esc does what Esc does
// there.
TEST_F(FecharComAlteracoes, EscFechaAListaAbertaAntesDoFormulario) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    t::pump();
    for (const char* nome : {"txtConta", "txtCategoria"}) {
        SCOPED_TRACE(nome);
        auto& lista = ctl<pelisk::USComboBox>(f, nome);
        tecla(win::VK_F4, lista);
        ASSERT_TRUE(lista.list() && lista.list()->Visible()) << "F4 did not open the list";
        tecla(win::VK_ESCAPE);
        EXPECT_TRUE(f.loaded());
        EXPECT_FALSE(lista.list()->Visible()) << "Esc left the list open";
        EXPECT_EQ(f.ActiveControl(), &lista) << "Esc moved the focus";
    }
    // The list closed, Esc on the first field leaves the form.
    tecla(win::VK_ESCAPE, f.controls().Item("txtConta"));
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(perguntas(), 0);
}

}  // namespace
}  // namespace fintaro::testing
