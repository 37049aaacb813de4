// fintaro: the finance manager. Main takes one of the three roads of the command line; the
// program runs while a form is loaded.
#include "fintaro/maintenance/comum.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/pasta_instalada.h"
#include "platform/base/private_files.h"
#include "platform/user/user.h"
#include "platform/vb/runtime.h"

int main(int argc, char** argv) {
    fintaro::IdentificarPrograma();
    if (auto fim = fintaro::OpcaoDeLinhaDeComando(argc, argv)) return *fim;
    fintaro::FixarPastaPrograma();
    if (int falha = fintaro::PrepararPastaInstalada()) return falha;
    vb::start_program(argc, argv);
    fintaro::RegistrarControles();
    fintaro::InstalarManutencao();
    fintaro::InstalarPrincipal();
    // The program's files hold the user's money: whatever it creates is the user's alone.
    vb::use_private_umask();
    fintaro::Main();
    // The program runs while a form is loaded.
    while (vb::DoEvents() > 0) win::WaitMessage();
    return 0;
}
