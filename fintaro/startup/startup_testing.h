#pragma once
// Fixtures of the start-up tests: a program folder of the test's own ($FINTARO_HOME), the
// session put back to its zero values, message boxes answered by a hook that records them,
// the error handler's ending caught, and a database with the program's structure on the
// private test server.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "platform/vb/form.h"
#include "platform/vb/msgbox.h"

namespace fintaro {

// The main window's stand-in where the main window itself is not linked in (the start-up's
// own tests): a plain window that records the schema version when it loads and closes the
// connection (and every other form) when it closes.
class PrincipalProvisorio : public vb::Form {
public:
    PrincipalProvisorio();
    static void Mostrar();
    static bool Carregado();
    static PrincipalProvisorio* Instancia();

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
};

// The program's screens are not linked into these tests: every maintenance hook gets a
// stand-in again (no program update, the update script left in place, a message where the
// settings or restore screen would open, the error report in a plain box, no screen
// capture, and PrincipalProvisorio as the main window).
void RestaurarManutencaoPadrao();

}  // namespace fintaro

namespace fintaro::testing {

class ProgramaTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh database with the structure, opened as ConexaoDb; its connection string.
    std::string abrir_base(const std::string& nome = "fintaro_test");
    // A fresh database `nome` that is a copy of `modelo` (one that abrir_base made and the test
    // filled), opened as ConexaoDb; its connection string. Large books are made once in
    // `modelo` and each case gets its own copy: the rows go in before the copy's triggers are
    // made, a fraction of the time they took through them.
    std::string abrir_copia(const std::string& modelo, const std::string& nome);
    // Config.ini of the program folder pointing at the private server's database `nome` (on
    // `porta` where given: a relay's, or a server of the test's own).
    void escrever_config(const std::string& nome, const std::string& senha_cifrada_de = {}, unsigned porta = 0);

    std::filesystem::path pasta_;
    std::vector<vb::MsgBoxRequest> mensagens_;
    int respostas_padrao_ = vb::vbOK;
    int finais_ = 0;  // times the error handler ended the program
};

// Unloads every loaded form (those that refuse stay).
void FecharTodos();

// A TCP port on 127.0.0.1 that nothing listens on now (for a database server of a test's own).
unsigned PortaLivre();

// Runs `passo` in a child with a small file system of its own (a tmpfs with `opcoes`, in a
// mount namespace of the child) at `onde`, or at a new folder when `onde` is empty, given to
// `passo`: what it returns comes back, "" when all went well, or "SKIP ..." where this machine
// lets no process mount one.
std::string NumDiscoProprio(const char* opcoes, const std::filesystem::path& onde,
                            const std::function<std::string(const std::filesystem::path& base)>& passo);

// A window on a real X server against the frame the headless display composes for it:
// `mostrar` shows it (once on each display), `janela` gives its handle then. Between the two
// every form is closed; the sdl display stays in place afterwards. With PELISK_SCREENSHOTS
// set to a folder the screenshot stays there as `foto`.
struct ComparacaoTela {
    int espera_ms = 300;  // time the X server gets to show the window
    bool fechar = true;   // close every form at the end
};
// The number of pixels that differ; -1 when the headless display has no such window, -2
// when SDL cannot open the display.
int ComparacaoComXvfb(const std::function<void()>& mostrar, const std::function<win::HWND()>& janela,
                      const std::string& foto, ComparacaoTela opcoes = {});

}  // namespace fintaro::testing
