#pragma once
// Fixtures of the report tests: the program's test fixture with a recording report engine in
// place of the real one, templates written into the test's program folder, and the real
// templates of the source tree.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fintaro/reports/motor_relatorio.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/system/system_testing.h"

namespace fintaro::testing {

// Notes every call it receives as a line of text.
struct Gravador {
    std::vector<std::string> chamadas;
    int criados = 0;
    std::set<std::string> sem;       // object names the template lacks
    bool exportar_ok = true;
    std::string bytes_figura;        // what the picLogo file held when it was given
};

// A PNG file's bytes: one colour (0xRRGGBB) over w x h pixels.
std::string png_liso(int w, int h, unsigned cor);

class RelatoriosTest : public ProgramaTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // An empty template file of that title (the recording engine reads nothing).
    void modelo_vazio(const std::string& titulo);
    // The real templates into the program folder's "Relatórios", and the real engine.
    void modelos_reais();

    Gravador gravador_;
    // The registry store and the temporary folder of the test's own.
    std::optional<win::testing::PrivateHome> casa_;
};

}  // namespace fintaro::testing
