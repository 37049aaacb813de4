// The report settings closed with a line, the logo or an option changed ask "Deseja salvar as
// alterações?": Sim saves (the form stays when the save is refused), Não closes, Cancelar keeps.
// Unchanged, they close at once. Headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fintaro/formularios/alteracoes.h"
#include "fintaro/reports/FConfiguracoesRelatorios.h"
#include "fintaro/reports/reports_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/vb/msgbox.h"

namespace {

namespace fs = std::filesystem;
namespace t = win::testing;
using fintaro::ConexaoDb;
using fintaro::FConfiguracoesRelatorios;
using fintaro::PerguntaSalvarAlteracoes;

// Drives the report settings form through its own buttons and window messages while a message box
// hook answers in place of a user. The hook counts the save question in perguntas_ and replies
// with resposta_, so a test sets the reply before it triggers a close. The form is reached through
// its static instance, which tells whether a close went through. The database is then read back to
// see what was stored.
class AjustesAoFechar : public fintaro::testing::RelatoriosTest {
protected:
    void SetUp() override {
        RelatoriosTest::SetUp();
        // The base SetUp runs first; the hook keeps a pointer to this fixture, since it reads and
        // writes its fields.
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            if (r.prompt == PerguntaSalvarAlteracoes) ++perguntas_;
            if (r.prompt == PerguntaSalvarAlteracoes) return resposta_;
            // The low three bits hold the button set, the rest icon and default flags: vbYesNo
            // with vbQuestion is 4 + 32 = 36, and 36 & 7 gives 4 again.
            return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
        });
    }
    // First column of the first row as text; the markers keep a missing row and a NULL apart from
    // an empty string.
    std::string um(const std::string& sql) {
        auto rs = ConexaoDb->Execute(sql);
        if (rs->EOF_()) return "<none>";
        auto v = rs->Fields(0).Value();
        return v.is_null() ? "<null>" : v.to_string();
    }
    FConfiguracoesRelatorios& abrir() {
        FConfiguracoesRelatorios::Mostrar();
        t::pump();
        return *FConfiguracoesRelatorios::Instancia();
    }
    int perguntas_ = 0;
    int resposta_ = vb::vbCancel;
};

TEST_F(AjustesAoFechar, CadaMudancaPerguntaECadaRespostaFazOQueDiz) {
    abrir_base("rel_ajustes_fechar");
    const fs::path logo = pasta_ / "logo.png";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the drop uses it.
    std::ofstream(logo, std::ios::binary) << fintaro::testing::png_liso(40, 20, 0x3366CC);
    struct Caso {
        const char* nome;
        std::function<void(FConfiguracoesRelatorios&)> mudar;
    };
    const Caso casos[] = {
        {"linha", [](FConfiguracoesRelatorios& f) { f.Linha(2)->Text("Rua Nova, 1"); }},
        {"logo", [&](FConfiguracoesRelatorios& f) { f.picDrag_OLEDragDrop({logo.string()}); }},
        {"opção", [](FConfiguracoesRelatorios& f) {
             dynamic_cast<pelisk::USCheckBox&>(f.controls().Item("txtComprimirArquivo")).Value(1);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        FConfiguracoesRelatorios& f = abrir();
        perguntas_ = 0;
        // Unchanged: its Sair closes at once.
        f.USBtn_Click(1);
        EXPECT_FALSE(FConfiguracoesRelatorios::Instancia());
        EXPECT_EQ(perguntas_, 0);
        FConfiguracoesRelatorios& g = abrir();
        c.mudar(g);
        ASSERT_TRUE(g.TemAlteracoes());
        resposta_ = vb::vbCancel;
        // Closes by the system command instead of the button, so both ways out meet the question.
        win::SendMessage(g.hWnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
        // Lets time pass and messages run, so a close that came late would show in the checks
        // below.
        t::headless_display().advance(20);
        t::pump();
        EXPECT_EQ(perguntas_, 1);
        ASSERT_TRUE(FConfiguracoesRelatorios::Instancia());
        resposta_ = vb::vbNo;
        g.USBtn_Click(1);
        EXPECT_EQ(perguntas_, 2);
        EXPECT_FALSE(FConfiguracoesRelatorios::Instancia());
        // The table is still empty after Não, so the next case starts from the same state.
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_configuracoes_relatorios"), "0");
    }
}

TEST_F(AjustesAoFechar, SimGravaOuMantemQuandoRecusado) {
    abrir_base("rel_ajustes_fechar_sim");
    FConfiguracoesRelatorios& f = abrir();
    resposta_ = vb::vbYes;
    // A line left empty is refused (its balloon says why): the form stays.
    f.Linha(1)->Text("");
    f.USBtn_Click(1);
    EXPECT_EQ(perguntas_, 1);
    // Stops the test here if the form has gone, because f is used again below.
    ASSERT_TRUE(FConfiguracoesRelatorios::Instancia());
    EXPECT_TRUE(fintaro::UltimoBalao().visivel);
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_configuracoes_relatorios"), "0");
    // Filled in, Sim saves without asking to confirm, and the form goes.
    f.Linha(1)->Text("Minha Empresa");
    f.USBtn_Click(1);
    EXPECT_EQ(perguntas_, 2);
    EXPECT_FALSE(FConfiguracoesRelatorios::Instancia());
    EXPECT_EQ(um("SELECT C_LINHA1 FROM tbl_configuracoes_relatorios"), "Minha Empresa");
}

}  // namespace
