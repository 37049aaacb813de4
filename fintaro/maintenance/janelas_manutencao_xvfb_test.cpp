// The maintenance windows on a real X server (CTest runs these under xvfb-run through the
// sdl display): what the server shows equals the frame the headless display gets, and a
// click with the mouse reaches the window's button. Without an X server they skip.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fintaro/maintenance/FConfiguracoes.h"
#include "fintaro/maintenance/FRelatorioErros.h"
#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/XTelaAssistenteAtualizacoes.h"
#include "fintaro/maintenance/XTelaCopiaSeguranca.h"
#include "fintaro/maintenance/comum.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/mensagens.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/system/system_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/vb/runtime.h"

namespace {

namespace t = win::testing;

class JanelasManutencaoXvfb : public fintaro::testing::ManutencaoTest {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        ManutencaoTest::SetUp();
        casa_ = std::make_unique<win::testing::PrivateHome>();
        fintaro::AdministradorWindows = true;
        abrir_base("fintaro_manut_xvfb");
        escrever_config("fintaro_manut_xvfb");
    }
    void TearDown() override {
        ManutencaoTest::TearDown();
        casa_.reset();
    }
    template <class Mostrar, class Janela>
    int comparar(Mostrar mostrar, Janela janela, const char* foto) {
        return fintaro::testing::ComparacaoComXvfb(mostrar, janela, foto, {.fechar = false});
    }
    void fechar() {
        fintaro::FecharFormularios(nullptr, false);
        t::reset_window_manager();
    }
    std::unique_ptr<win::testing::PrivateHome> casa_;
};

TEST_F(JanelasManutencaoXvfb, BackupWindow) {
    int d = comparar([] { fintaro::XTelaCopiaSeguranca::Mostrar(); },
                     [] { return fintaro::XTelaCopiaSeguranca::Instancia()->hWnd(); }, "backup.png");
    if (d == -2) GTEST_SKIP() << "SDL cannot open the display";
    EXPECT_EQ(d, 0);
    fechar();
}

TEST_F(JanelasManutencaoXvfb, RestoreWindowAndAClickOnItsButton) {
    int d = comparar([] { fintaro::FRestaurarCopiaSeguranca::Mostrar(); },
                     [] { return fintaro::FRestaurarCopiaSeguranca::Instancia()->hWnd(); }, "restaurar.png");
    if (d == -2) GTEST_SKIP() << "SDL cannot open the display";
    EXPECT_EQ(d, 0);
    // "&Restaurar" clicked with the mouse and no file chosen: the tip on the file button.
    auto* f = fintaro::FRestaurarCopiaSeguranca::Instancia();
    auto* b = f->controls().find("USBtn", 0);
    ASSERT_TRUE(b);
    win::RECT r{};
    win::GetWindowRect(b->hWnd(), &r);
    std::string cmd = "xdotool mousemove " + std::to_string((r.left + r.right) / 2) + " " +
                      std::to_string((r.top + r.bottom) / 2) + " click 1";
    std::system(cmd.c_str());
    t::pump_until([] { return fintaro::UltimoBalao().visivel; }, 3000);
    EXPECT_EQ(fintaro::UltimoBalao().controle, "USBtn(2)");
    fechar();
}

TEST_F(JanelasManutencaoXvfb, SettingsWindow) {
    int d = comparar([] { fintaro::FConfiguracoes::Mostrar(); },
                     [] { return fintaro::FConfiguracoes::Instancia()->hWnd(); }, "configuracoes.png");
    if (d == -2) GTEST_SKIP() << "SDL cannot open the display";
    EXPECT_EQ(d, 0);
    fechar();
}

TEST_F(JanelasManutencaoXvfb, ErrorReportWindow) {
    fintaro::FRelatorioErros::ValoresSistema() = [] { return win::OsInfo{"Linux", 6.1f, 5}; };
    int d = comparar(
        [] {
            fintaro::FinalizarSemPerguntar = fintaro::RelatorioDeErro("FCadContas", "SalvarTbl", 13, "Tipo incompatível", 0);
            fintaro::InstanciaPadrao<fintaro::FRelatorioErros>::obter().Show();
        },
        [] { return fintaro::FRelatorioErros::Instancia()->hWnd(); }, "relatorio.png");
    fintaro::FRelatorioErros::ValoresSistema() = [] { return win::os_info(); };
    if (d == -2) GTEST_SKIP() << "SDL cannot open the display";
    EXPECT_EQ(d, 0);
    fechar();
}

TEST_F(JanelasManutencaoXvfb, UpdateWizardWindow) {
    int d = comparar([] { fintaro::InstanciaPadrao<fintaro::XTelaAssistenteAtualizacoes>::obter().Show(); },
                     [] { return fintaro::XTelaAssistenteAtualizacoes::Instancia()->hWnd(); }, "assistente.png");
    if (d == -2) GTEST_SKIP() << "SDL cannot open the display";
    EXPECT_EQ(d, 0);
    fechar();
}

}  // namespace
