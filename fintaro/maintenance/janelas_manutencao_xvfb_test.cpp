// The maintenance windows on a real X server (CTest runs these under xvfb-run through the
// sdl display): what the server shows equals the frame the headless display gets, and a
// click with the mouse reaches the window's button. Without an X server they skip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <set>

#include "fintaro/maintenance/FAplicarAtualizacoes.h"
#include "fintaro/maintenance/FConfiguracoes.h"
#include "fintaro/maintenance/FRelatorioErros.h"
#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/XTelaAssistenteAtualizacoes.h"
#include "fintaro/maintenance/XTelaCopiaSeguranca.h"
#include "fintaro/maintenance/comum.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/imagecontrols/USAnimatedImage.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/archive/zip_archive.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/system/system_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/x_client_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/runtime.h"

namespace {

namespace fs = std::filesystem;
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
    t::x_click_at({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    t::pump_until([] { return fintaro::UltimoBalao().visivel; }, 3000);
    EXPECT_EQ(fintaro::UltimoBalao().controle, "USBtn(2)");
    fechar();
}

TEST_F(JanelasManutencaoXvfb, SettingsWindow) {
    int d = comparar([] { fintaro::FConfiguracoes::Mostrar(); },
                     [] { return fintaro::FConfiguracoes::Instancia()->hWnd(); }, "configuracoes.png");
    if (d == -2) GTEST_SKIP() << "SDL cannot open the display";
    EXPECT_EQ(d, 0);
    // By keyboard: the server's name, Tab to "Porta:" beside it, the port typed over the one there.
    auto* f = fintaro::FConfiguracoes::Instancia();
    auto& porta = dynamic_cast<pelisk::USTextBoxEx&>(f->controls().Item("txtPorta"));
    t::x_keys("ctrl+a s e r v i d o r Tab ctrl+a 3 3 0 6");
    t::settle(300);
    EXPECT_EQ(dynamic_cast<pelisk::USTextBoxEx&>(f->controls().Item("txtServidor")).Text(), "servidor");
    EXPECT_EQ(porta.Text(), "3306");
    if (const char* pasta = std::getenv("PELISK_SCREENSHOTS"))
        std::system(("import -window root " + std::string(pasta) + "/configuracoes_porta.png 2>/dev/null").c_str());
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

// The update window, shown modally, runs at once and closes itself; its busy animation turns
// while it runs and stands at the end, when the screen shows the window's own frame.
TEST_F(JanelasManutencaoXvfb, UpdateWindowRunsAtOnceItsAnimationTurnsAndTheScreenShowsItsFrame) {
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    const fs::path roteiro = script("INSERT INTO tbl_bancos (C_NOME) VALUES ('Xvfb');\r\n");

    std::vector<std::string> vistos;
    std::set<std::uint64_t> quadros_animacao;  // the animation's pictures seen while running
    int diferentes = -1;
    bool parada = false;
    fintaro::FAplicarAtualizacoes::AoMostrarMensagem() = [&](fintaro::FAplicarAtualizacoes& f) {
        vistos.push_back(f.Log().back());
        auto* anim = dynamic_cast<pelisk::USAnimatedImage*>(f.controls().find("USAnimatedImage1"));
        if (!anim) return;
        if (f.Log().back() != "Finalizado...") {
            // While it runs the ring turns: the window's pixels under the (windowless)
            // animation change from one message to the next.
            vb::Control& c = *anim;
            win::POINT origem{0, 0};
            win::ClientToScreen(f.hWnd(), &origem);
            win::RECT janela{};
            win::GetWindowRect(f.hWnd(), &janela);
            const int x0 = origem.x - janela.left + static_cast<int>(c.Left() / 15);
            const int y0 = origem.y - janela.top + static_cast<int>(c.Top() / 15);
            std::uint64_t soma = 14695981039346656037ull;
            int tinta = 0;
            for (int y = 0; y < static_cast<int>(c.Height() / 15); ++y)
                for (int x = 0; x < static_cast<int>(c.Width() / 15); ++x) {
                    win::COLORREF p = t::surface_pixel(f.hWnd(), x0 + x, y0 + y);
                    tinta += (p & 0xFFFFFF) != 0xFFFFFF;
                    soma = (soma ^ p) * 1099511628211ull;
                }
            if (tinta > 0) quadros_animacao.insert(soma);
            return;
        }
        // At the end the animation stands: the screen settles on the window's own frame.
        parada = true;
        int w = 0, h = 0;
        const auto quadro = t::shown_frame(f.hWnd(), &w, &h);
        win::RECT r{};
        win::GetWindowRect(f.hWnd(), &r);
        EXPECT_EQ(r.right - r.left, w);
        EXPECT_EQ(r.bottom - r.top, h);
        t::settled_screen_pixels(r.left, r.top, w, h, quadro, &diferentes);
        t::screenshot_if_asked("atualizacao.png");
    };
    fintaro::manutencao().AplicarAtualizacoes();  // modal: returns when the window closed itself
    fintaro::FAplicarAtualizacoes::AoMostrarMensagem() = nullptr;

    EXPECT_FALSE(fintaro::InstanciaPadrao<fintaro::FAplicarAtualizacoes>::atual());
    ASSERT_FALSE(vistos.empty());
    EXPECT_EQ(vistos.back(), "Finalizado...");
    EXPECT_FALSE(fs::exists(roteiro));
    EXPECT_TRUE(parada);
    EXPECT_EQ(diferentes, 0);
    EXPECT_GT(quadros_animacao.size(), 1u) << "the busy animation did not turn";
    fechar();
}

// The restore's closing box on the X server: the window stays mapped under it until it is
// answered, then goes (it used to vanish the moment the box showed, leaving the box alone).
TEST_F(JanelasManutencaoXvfb, TheRestoreWindowStaysOnTheScreenUnderItsClosingBox) {
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    const fs::path dump = pasta_ / "fica.sql", ict = pasta_ / "fica.ict";
    ASSERT_TRUE(fintaro::testing::DespejarBase(dump));
    ASSERT_EQ(archive::compactar(dump, ict, dump.filename().string()), archive::Ok);
    vb::set_command_line("\"" + ict.string() + "\"");
    fintaro::FRestaurarCopiaSeguranca::Mostrar();
    com::Ref<fintaro::FRestaurarCopiaSeguranca> tela(fintaro::FRestaurarCopiaSeguranca::Instancia());
    ASSERT_TRUE(tela);
    const unsigned long janela = t::x_window_id(tela->hWnd());
    ASSERT_NE(janela, 0u);
    t::pump_until([&] { return t::x_window_facts(janela).viewable; }, 5000);
    ASSERT_TRUE(t::x_window_facts(janela).viewable);
    bool viu = false, na_tela = false;
    pelisk::frmMsg::set_shown_hook([&](pelisk::frmMsg& box) {
        const std::string texto = box.markup_box() ? box.markup_label().Caption() : box.plain_label().Caption();
        if (texto.find("foi restaurada com sucesso") != std::string::npos) {
            viu = true;
            // Time for an unmapping to reach the server, had there been one.
            t::settle(300);
            na_tela = t::x_window_facts(janela).viewable;
            t::screenshot_if_asked("restaurada.png");
        }
        box.Answer = vb::vbOK;
        box.Unload();
    });
    respostas_padrao_ = vb::vbYes;
    tela->USBtn_Click(0);
    EXPECT_TRUE(viu);
    EXPECT_TRUE(na_tela) << "the window left the screen while its box was up";
    EXPECT_FALSE(fintaro::FRestaurarCopiaSeguranca::Instancia());
    t::pump_until([&] { return !t::x_window_facts(janela).viewable; }, 5000);
    EXPECT_FALSE(t::x_window_facts(janela).viewable);
    fechar();
}

}  // namespace
