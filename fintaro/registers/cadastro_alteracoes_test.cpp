// The five registers closed with a field changed ask "Deseja salvar as alterações?" by each road
// (Sair, the close box, Esc on the first field, the program's end); Sim saves, Não closes,
// Cancelar keeps. Unchanged or just saved, they close at once. Headless.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fintaro/formularios/alteracoes.h"
#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/registers/cadastros.h"
#include "fintaro/registers/registros.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/user/user_testing.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

// Runs the registers through the closing roads with the answers queued beforehand by responder,
// then judges by the messages recorded and the rows in the database.
class CadastrosAoFechar : public CadastroTest {
protected:
    // Counts the save questions since the last call and empties the whole message list, so each
    // check starts from zero.
    int perguntas() {
        int n = 0;
        for (const auto& m : mensagens_) n += m.prompt == PerguntaSalvarAlteracoes;
        mensagens_.clear();
        return n;
    }
};

// One register under test: how to show it, how to reach its instance, the field to change and the
// table that must stay empty.
struct Registro {
    const char* nome;
    std::function<void()> mostrar;
    std::function<Cadastro*()> instancia;
    const char* campo;  // a text field typed into
    const char* tabela;
};

const Registro Registros[] = {
    {"FCadCategorias", [] { FCadCategorias::Mostrar(); }, [] () -> Cadastro* { return FCadCategorias::Instancia(); }, "txtNome", "tbl_categorias"},
    {"FCadTiposConta", [] { FCadTiposConta::Mostrar(); }, [] () -> Cadastro* { return FCadTiposConta::Instancia(); }, "txtNome", "tbl_tipos_contas"},
    {"FCadContas", [] { FCadContas::Mostrar(); }, [] () -> Cadastro* { return FCadContas::Instancia(); }, "txtNome", "tbl_contas"},
    {"FCadContatos", [] { FCadContatos::Mostrar(); }, [] () -> Cadastro* { return FCadContatos::Instancia(); }, "txtNome", "tbl_contatos"},
    {"FCadUsuarios", [] { FCadUsuarios::Mostrar(); }, [] () -> Cadastro* { return FCadUsuarios::Instancia(); }, "txtDicaSenha", "tbl_usuarios"},
};

// One road out of a form; `fechar` takes it as the user would.
struct Caminho {
    const char* nome;
    std::function<void(vb::Form&)> fechar;
};

// The first field of the form in its tab order.
vb::Control* primeiro_campo(vb::Form& f) {
    for (vb::Control* c : f.tab_order())
        if (c->TabIndex() == 0) return c;
    return nullptr;
}

const Caminho Caminhos[] = {
    {"Sair", [](vb::Form& f) {
         // The leave button is index 3 on the list registers and 4 on the record registers. The
         // reference cast throws if a form is neither, so a wrong class cannot pass unnoticed.
         if (auto* l = dynamic_cast<CadastroLista*>(&f)) l->USBtn_Click(3);
         else dynamic_cast<CadastroRegistro&>(f).USBtn_Click(4);
     }},
    {"close box", [](vb::Form& f) {
         // The close travels as a system command; the headless clock is then advanced and the
         // queue pumped so that pending work is done before the checks.
         win::SendMessage(f.hWnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
         t::headless_display().advance(20);
         t::pump();
     }},
    {"Esc", [](vb::Form& f) {
         vb::Control* c = primeiro_campo(f);
         // A failed assertion returns from this lambda only; the test itself goes on to its next
         // check.
         ASSERT_TRUE(c);
         // EscSaiDoFormulario lets a field give up Esc only at TabIndex 0, so the focus must be
         // there before the key goes down.
         win::SetFocus(c->hWnd());
         t::pump();
         t::key_down(win::VK_ESCAPE);
         t::key_up(win::VK_ESCAPE);
         t::pump();
     }},
    {"fim do programa", [](vb::Form&) { FecharFormularios(nullptr, false); }},
};

// Five registers by four roads make twenty rounds, each closing the form unchanged first and then
// changed.
TEST_F(CadastrosAoFechar, CadaRegistroPerguntaPorCadaCaminho) {
    for (const Registro& r : Registros)
        for (const Caminho& c : Caminhos) {
            SCOPED_TRACE(std::string(r.nome) + " / " + c.nome);
            r.mostrar();
            t::pump();
            Cadastro* f = r.instancia();
            ASSERT_TRUE(f && f->loaded());
            ASSERT_FALSE(f->TemAlteracoes());
            // Unchanged: closes at once.
            c.fechar(*f);
            EXPECT_FALSE(f->loaded());
            EXPECT_EQ(perguntas(), 0);
            r.mostrar();
            t::pump();
            f = r.instancia();
            ASSERT_TRUE(f && f->loaded());
            // Holds the object past its closing, so loaded() can still be read after the answer
            // No.
            com::Ref<vb::Form> manter(f);
            dynamic_cast<pelisk::USTextBoxEx&>(f->controls().Item(r.campo)).Text("Novo nome");
            ASSERT_TRUE(f->TemAlteracoes());
            // Cancelar has to leave both the form and the typing in place, as the next close must
            // find the change and ask again.
            responder({vb::vbCancel});
            c.fechar(*f);
            EXPECT_TRUE(f->loaded());
            EXPECT_EQ(perguntas(), 1);
            responder({vb::vbNo});
            c.fechar(*f);
            EXPECT_FALSE(f->loaded());
            EXPECT_EQ(perguntas(), 1);
            // Neither answer may write: the table is still empty after Cancelar and Não.
            EXPECT_EQ(um(std::string("SELECT COUNT(*) FROM ") + r.tabela), "0");
        }
}

// Takes Sim twice through Unload: once with a save that is refused, once with one that succeeds.
TEST_F(CadastrosAoFechar, SimGravaSemPedirConfirmacao) {
    FCadCategorias::Mostrar();
    FCadCategorias* f = FCadCategorias::Instancia();
    ASSERT_TRUE(f);
    com::Ref<vb::Form> manter(f);
    // Nothing typed in the name: the save is refused, the form stays.
    dynamic_cast<pelisk::USTextBoxEx&>(f->controls().Item("txtNome")).Text(" ");
    responder({vb::vbYes});
    f->Unload();
    EXPECT_TRUE(f->loaded());
    EXPECT_EQ(perguntas(), 1);
    // The refused save left the change pending, so a valid name and a second Sim finish the same
    // closing.
    dynamic_cast<pelisk::USTextBoxEx&>(f->controls().Item("txtNome")).Text("Mercado");
    responder({vb::vbYes});
    f->Unload();
    EXPECT_FALSE(f->loaded());
    EXPECT_EQ(perguntas(), 1);  // no "Confirma as alterações?": Sim said so
    EXPECT_EQ(um("SELECT C_DESCRICAO FROM tbl_categorias"), "Mercado");
}

}  // namespace
}  // namespace fintaro::testing
