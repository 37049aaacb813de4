// The main window's end and "Trocar Usuário" close the user's open forms first: a form with
// unsaved input asks "Deseja salvar as alterações?", and Cancelar keeps it and stops the end or
// the change of user. Headless.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fintaro/entries/FLanSimples.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/telas.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/registers/cadastros.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/user/user_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro {
namespace {

namespace t = win::testing;

class FecharAlteracoes : public testing::ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        t::reset_window_manager();
        RegistrarControles();
        InstalarPrincipal();
        abrir_base("fintaro_fechar_alteracoes");
        hoje_ = vb::DateSerial(2013, 3, 5);
        vb::set_clock_for_testing(&hoje_);
        telas().Login = [this](vb::Form*) { ++logins_; };
        telas().CopiaSeguranca = [] {};
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            perguntas_.push_back(r.prompt);
            if (r.prompt == PerguntaSalvarAlteracoes) return resposta_;
            return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
        });
    }
    void TearDown() override {
        testing::FecharTodos();
        vb::set_clock_for_testing(nullptr);
        telas() = TelasPrincipal{};
        ProgramaTest::TearDown();
        t::reset_window_manager();
    }
    // The main window with the expense form it opened, "Conta de luz" typed in its Histórico.
    TPrincipal& principal_com_formulario_alterado() {
        TPrincipal& p = TPrincipal::Obter();
        p.Show();
        t::pump();
        AbrirTela("FLanDespesasS", &p, false);
        t::pump();
        FLanDespesasS* f = FLanDespesasS::Instancia();
        EXPECT_TRUE(f && f->loaded());
        if (f) dynamic_cast<pelisk::USTextBoxEx&>(f->controls().Item("txtHistorico")).Text("Conta de luz");
        return p;
    }
    int vezes(const std::string& prompt) const {
        int n = 0;
        for (const std::string& p : perguntas_) n += p == prompt;
        return n;
    }

    vb::Date hoje_;
    int resposta_ = vb::vbCancel;
    int logins_ = 0;
    std::vector<std::string> perguntas_;
};

TEST_F(FecharAlteracoes, OFimDaJanelaPrincipalParaNumFormularioMantido) {
    TPrincipal& p = principal_com_formulario_alterado();
    com::Ref<vb::Form> manter(&p);
    resposta_ = vb::vbCancel;
    EXPECT_FALSE(p.Unload());
    EXPECT_TRUE(p.loaded());
    EXPECT_TRUE(FLanDespesasS::Instancia() && FLanDespesasS::Instancia()->loaded());
    EXPECT_EQ(vezes(PerguntaSalvarAlteracoes), 1);
    // Nothing of the end ran: the connection is still there.
    EXPECT_TRUE(ConexaoDb);
    // Não: the form goes, and the main window with it.
    resposta_ = vb::vbNo;
    EXPECT_TRUE(p.Unload());
    EXPECT_FALSE(p.loaded());
    EXPECT_EQ(vezes(PerguntaSalvarAlteracoes), 2);
}

TEST_F(FecharAlteracoes, TrocarUsuarioFechaOsFormulariosECancelarMantemOUsuario) {
    ConexaoDb->Execute("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('Ana', 'ANA', 'x')");
    TPrincipal& p = principal_com_formulario_alterado();
    resposta_ = vb::vbCancel;
    p.Ribbon_ButtonClick(12, 0, 0);
    EXPECT_EQ(logins_, 0) << "the switch went on past a form kept";
    EXPECT_TRUE(p.Visible());
    EXPECT_TRUE(FLanDespesasS::Instancia() && FLanDespesasS::Instancia()->loaded());
    EXPECT_EQ(vezes(PerguntaSalvarAlteracoes), 1);
    // Não: the form closes before the next user logs in, who never finds it.
    resposta_ = vb::vbNo;
    p.Ribbon_ButtonClick(12, 0, 0);
    EXPECT_EQ(logins_, 1);
    EXPECT_FALSE(FLanDespesasS::Instancia() && FLanDespesasS::Instancia()->loaded());
    EXPECT_TRUE(p.Visible());
    // Unchanged forms close without a word.
    perguntas_.clear();
    AbrirTela("FLanReceitasS", &p, false);
    t::pump();
    p.Ribbon_ButtonClick(12, 0, 0);
    EXPECT_EQ(logins_, 2);
    EXPECT_FALSE(FLanReceitasS::Instancia() && FLanReceitasS::Instancia()->loaded());
    EXPECT_EQ(vezes(PerguntaSalvarAlteracoes), 0);
}

}  // namespace
}  // namespace fintaro
