// The main window with data on a real X server (CTest runs this under xvfb-run through the
// sdl display): what the server shows equals the frame the headless display composes.
// Without an X server it skips. With PELISK_SCREENSHOTS set to a folder the screenshot stays
// there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "fintaro/maintenance/XTelaCopiaSeguranca.h"
#include "fintaro/maintenance/comum.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"

namespace {

namespace t = win::testing;

class PrincipalXvfb : public fintaro::testing::ProgramaTest {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        ProgramaTest::SetUp();
        fintaro::RegistrarControles();
        fintaro::InstalarManutencao();
        fintaro::InstalarPrincipal();
        abrir_base("fintaro_principal_xvfb");
        escrever_config("fintaro_principal_xvfb");
        hoje_ = vb::DateSerial(2013, 3, 5);
        vb::set_clock_for_testing(&hoje_);
        auto sql = [](const char* s) { fintaro::ConexaoDb->Execute(s); };
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco do Brasil', 0), (2, 'Caixa', 500)");
        sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Cliente Um', 1), (2, 'Imobiliária', 2)");
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel'), (2, 'Salário')");
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
            "(1, 0, 1, 1, 2, 1), (2, 1, 2, 2, 1, 0)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
            "(1, '2013-01-10', 2500, 1), (1, '2013-02-10', 2500, 1), (1, '2013-03-10', 2500, 0), "
            "(2, '2013-02-01', 900, 1), (2, '2013-03-01', 900, 0)");
        fintaro::NomeUsuario = "Ana";
    }
    void TearDown() override {
        vb::set_clock_for_testing(nullptr);
        ProgramaTest::TearDown();
    }
    vb::Date hoje_;
};

TEST_F(PrincipalXvfb, TheMainWindowWithDataAsTheHeadlessFrame) {
    // Closing the window closes the connection: each showing opens it again.
    auto mostrar = [] {
        if (!fintaro::ConexaoDb) ASSERT_TRUE(fintaro::ConectarDb(true));
        fintaro::TPrincipal::Mostrar();
    };
    int d = fintaro::testing::ComparacaoComXvfb(mostrar, [] { return fintaro::TPrincipal::Instancia()->hWnd(); },
                                                "principal.png", {.espera_ms = 400});
    if (d == -2) GTEST_SKIP() << "SDL cannot open the display";
    EXPECT_EQ(d, 0);
}

TEST_F(PrincipalXvfb, AltF4ClosesTheMainWindowAndThenTheBackupWindowItLeaves) {
    std::ofstream((pasta_ / "Config.ini").string(), std::ios::app)
        << "[Configurações operacionais]\r\nMostrar opção de cópia de segurança ao finalizar=1\r\n";
    fintaro::AdministradorWindows = true;
    auto sdl = display::make_sdl();
    if (!sdl) GTEST_SKIP() << "SDL cannot open the display";
    t::reset_window_manager();
    display::replace(std::move(sdl));
    if (!fintaro::ConexaoDb) ASSERT_TRUE(fintaro::ConectarDb(true));
    fintaro::TPrincipal::Mostrar();
    ASSERT_TRUE(t::wait_shown(fintaro::TPrincipal::Instancia()->hWnd()));
    auto alt_f4 = [] { EXPECT_EQ(std::system("xdotool key alt+F4 >/dev/null 2>&1"), 0); };
    alt_f4();
    // The main window goes and leaves the backup question, which the keyboard reaches.
    ASSERT_TRUE(t::pump_until([] { return fintaro::XTelaCopiaSeguranca::Instancia() && !fintaro::TPrincipal::Instancia(); }, 5000));
    ASSERT_TRUE(t::wait_shown(fintaro::XTelaCopiaSeguranca::Instancia()->hWnd()));
    alt_f4();
    EXPECT_TRUE(t::pump_until([] { return !fintaro::XTelaCopiaSeguranca::Instancia(); }, 5000));
    EXPECT_FALSE(fintaro::ConexaoDb) << "the backup window closed the connection";
    if (auto* f = fintaro::XTelaCopiaSeguranca::Instancia()) f->Unload();
    t::reset_window_manager();
}

}  // namespace
