#pragma once
// What the main window's X server tests share: the program's controls and screens set up as the
// program sets them up, books of the test's own holding the rows given, 5 March 2013 as today
// and "Ana" logged in; and whether the run started a window manager (PELISK_TEST_WM).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fintaro/maintenance/comum.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/user/user_testing.h"

namespace fintaro::testing {

class PrincipalXvfbTeste : public ProgramaTest {
protected:
    // Call first in SetUp, then return at once when the test skipped (no X server reachable):
    // the books `base` with the rows `linhas` (INSERT statements), today at `hora` (a part of
    // a day) of 5 March 2013.
    void preparar(const std::string& base, const std::vector<std::string>& linhas, double hora = 0.0) {
        if (!win::testing::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        ProgramaTest::SetUp();
        RegistrarControles();
        InstalarManutencao();
        InstalarPrincipal();
        abrir_base(base);
        escrever_config(base);
        hoje_ = vb::DateSerial(2013, 3, 5);
        hoje_.serial += hora;
        vb::set_clock_for_testing(&hoje_);
        for (const std::string& sql : linhas) ConexaoDb->Execute(sql);
        NomeUsuario = "Ana";
    }
    void TearDown() override {
        vb::set_clock_for_testing(nullptr);
        ProgramaTest::TearDown();
    }

    // The window manager the run started, if any ("openbox"; empty: none).
    static std::string gerenciador() {
        const char* wm = std::getenv("PELISK_TEST_WM");
        return wm ? wm : "";
    }
    // Waits until the window manager the run started has come up; true at once without one.
    static bool gerenciador_pronto() {
        return gerenciador().empty() || win::testing::pump_until([] { return win::testing::window_manager_running(); }, 60000);
    }

    vb::Date hoje_;
};

}  // namespace fintaro::testing
