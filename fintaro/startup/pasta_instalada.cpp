/*
 * Answers the informational options, runs the set-up of the program folder as a child process, and
 * detects and words the loss of the installed files. The set-up and the check for lost files apply
 * only to an installed program; for any other they report at once that there is nothing to do. The
 * functions share no state of their own: each looks at the arguments, the environment or the disk
 * again when called.
 */
#include "fintaro/startup/pasta_instalada.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fintaro/startup/formularios.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/base/program_files.h"

extern char** environ;

namespace fintaro {

namespace fs = std::filesystem;

std::optional<int> OpcaoDeLinhaDeComando(int argc, char** argv) {
    // Only the first argument is looked at, so an option placed after a file name is not answered.
    if (argc < 2) return std::nullopt;
    const std::string a = argv[1];
    if (a == "--version") {
        std::printf("%s %s\n", NomeProduto, VersaoPrograma().c_str());
        return 0;
    }
    if (a == "--help" || a == "-h") {
        std::printf(
            "Uso: fintaro [/m | /restore | /config | ARQUIVO.ict | EXTRATO]\n"
            "Gerenciador financeiro para pessoas e pequenas empresas.\n\n"
            "  ARQUIVO.ict  mostra a restauração dessa cópia de segurança\n"
            "  EXTRATO      um extrato bancário (.ofx, .qfx ou .csv): abre a importação dele\n"
            "               depois da entrada; com o programa já aberto, entrega o arquivo a ele\n"
            "  /restore     mostra a restauração de uma cópia de segurança\n"
            "  /config      escreve o my.ini do servidor de dados e termina\n"
            "  /m           começa com a janela principal minimizada\n"
            "  --version    mostra a versão e termina\n"
            "  --help       mostra esta ajuda e termina\n\n"
            "A pasta do programa é $FINTARO_HOME, por padrão ~/.local/share/fintaro; na primeira\n"
            "execução o programa a prepara com o fintaro-setup.\n");
        return 0;
    }
    return std::nullopt;
}

int PrepararPastaInstalada() {
    if (!vb::program_is_installed()) return 0;
    const char* home = std::getenv("FINTARO_HOME");
    if (!home || !*home) return 0;
    const fs::path pasta(home);
    std::error_code ec;
    // On failure file_size returns the largest unsigned value, which passes "> 0", so a missing
    // Config.ini is caught only by !ec. That test must come before is_directory, which overwrites
    // ec.
    if (fs::file_size(pasta / "Config.ini", ec) > 0 && !ec && fs::is_directory(pasta / "Relatórios", ec)) return 0;
    // As scripts/run.sh: the folder the user's alone; where it cannot be made the set-up says why.
    fs::create_directories(pasta.parent_path(), ec);
    ::mkdir(pasta.c_str(), 0700);
    const std::string setup = (vb::executable_folder() / "fintaro-setup").string();
    std::string alvo = pasta.string();
    char* args[] = {const_cast<char*>(setup.c_str()), alvo.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number rather than setting errno, hence strerror(e). Passing
    // environ gives the set-up the same environment as this process.
    if (int e = ::posix_spawn(&pid, setup.c_str(), nullptr, nullptr, args, environ); e != 0) {
        std::fprintf(stderr, "fintaro: não foi possível executar %s: %s\n", setup.c_str(), std::strerror(e));
        return 1;
    }
    int status = 0;
    // A signal can interrupt the wait before the set-up ends; without the retry, status would
    // still be 0 and read as success.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A set-up ended by a signal has no exit status of its own and counts as 1.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 1;
}

bool ArquivosDoProgramaAusentes() {
    if (!vb::program_is_installed()) return false;
    // The folder the forms are read from (FINTARO_FORMS may name another).
    const fs::path formularios = fs::path(ArquivoFormulario("")).parent_path();
    std::error_code ec;
    // A folder that cannot be examined counts as absent too, since is_directory then gives false.
    return !fs::is_directory(formularios, ec);
}

std::string MensagemArquivosAusentes() {
    return "<b>Atenção</b>: Os arquivos do " + std::string(NomeProduto) + " não estão mais em " +
           vb::program_files_folder().string() +
           ": o programa foi removido enquanto estava aberto.<br><br>Os seus dados não foram alterados. Salve o que "
           "estiver aberto e feche o " + std::string(NomeProduto) + "; para voltar a usá-lo, instale-o de novo.";
}

}  // namespace fintaro
