#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/servidor_local.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/ini.h"
#include "platform/user/session_end.h"
#include "platform/user/user_testing.h"
#include "platform/vb/runtime.h"

namespace {

using fintaro::Estrada;
using Programa = fintaro::testing::ProgramaTest;

TEST(CommandLine, TheWholeArgumentTextChoosesTheRoad) {
    struct Case {
        const char* texto;
        Estrada estrada;
    } cases[] = {
        {"", Estrada::Normal},
        {"/restore", Estrada::Restaurar},
        {"/RESTORE", Estrada::Restaurar},
        {"/restore agora", Estrada::Normal},  // the whole text must be equal
        {"/restore x.ICT", Estrada::Restaurar},
        {"\"/home/ana/Backups/Backup (01.02.2024 10.00.00).ict\"", Estrada::Restaurar},
        {"/home/ana/BACKUP.ICT", Estrada::Restaurar},
        {"/config", Estrada::Configurar},
        {"/Config", Estrada::Configurar},
        {"/config x", Estrada::Normal},
        {"/m", Estrada::Normal},
        {"/M", Estrada::Normal},
        {"qualquer", Estrada::Normal},
    };
    for (const auto& c : cases) EXPECT_EQ(fintaro::EstradaDoArgumento(c.texto), c.estrada) << c.texto;
}

std::vector<std::string> linhas(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST_F(Programa, ConfigRoadWritesTheServersEntriesInOrderAndKeepsOtherKeys) {
    // A program folder with blanks and accents.
    auto pasta = pasta_ / "Programas de Finanças";
    std::filesystem::create_directories(pasta / "Servidor");
    {
        std::ofstream out(pasta / "Servidor" / "my.ini");
        out << "[mysqld]\nport=1234\nsocket=/tmp/outro.sock\n";
    }
    EXPECT_TRUE(fintaro::EscreverMyIni(pasta.string()));
    auto ini = pasta / "Servidor" / "my.ini";
    EXPECT_EQ(vb::ini_read(ini, "mysqld", "socket"), "/tmp/outro.sock");  // kept
    EXPECT_EQ(vb::ini_read(ini, "mysqld", "port"), "3370");              // replaced
    auto l = linhas(ini);
    std::string texto;
    for (auto& s : l) texto += s + "\n";
    std::string servidor = (pasta / "Servidor").string();
    EXPECT_NE(texto.find("basedir=\"" + servidor + "\""), std::string::npos) << texto;
    EXPECT_NE(texto.find("datadir=\"" + servidor + "/data\""), std::string::npos) << texto;
    EXPECT_NE(texto.find("sql-mode=\"STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION\""),
              std::string::npos);
    // The entries keep the table's order within their section.
    std::vector<std::string> ordem = {"port=3370", "socket=", "basedir=", "datadir=", "character-set-server=utf8mb4",
                                      "default-storage-engine=INNODB", "sql-mode=", "max_connections=100",
                                      "query_cache_size=0", "table_cache=256", "tmp_table_size=17M",
                                      "thread_cache_size=8", "myisam_max_sort_file_size=100G",
                                      "myisam_sort_buffer_size=34M", "key_buffer_size=25M", "read_buffer_size=64K",
                                      "read_rnd_buffer_size=256K", "sort_buffer_size=256K",
                                      "loose-innodb_additional_mem_pool_size=2M",
                                      "innodb_flush_log_at_trx_commit=1", "innodb_log_buffer_size=1M",
                                      "innodb_buffer_pool_size=" + fintaro::TamanhoBufferPool(), "innodb_log_file_size=23M",
                                      "loose-innodb_thread_concurrency=8", "skip-networking=1"};
    std::size_t at = texto.find("[mysqld]");
    for (const auto& e : ordem) {
        std::size_t p = texto.find("\n" + e, at);
        ASSERT_NE(p, std::string::npos) << e;
        at = p + 1;
    }
    EXPECT_EQ(vb::ini_read(ini, "client", "port"), "3370");
    EXPECT_EQ(vb::ini_read(ini, "mysql", "default-character-set"), "utf8mb4");

    // A missing my.ini in an existing folder is made with the three sections; a missing
    // folder is reported and nothing is made.
    auto nova = pasta_ / "nova";
    std::filesystem::create_directories(nova / "Servidor");
    EXPECT_TRUE(fintaro::EscreverMyIni(nova.string()));
    EXPECT_EQ(vb::ini_sections(nova / "Servidor" / "my.ini"), (std::vector<std::string>{"client", "mysql", "mysqld"}));
    EXPECT_FALSE(fintaro::EscreverMyIni((pasta_ / "sem_servidor").string()));
    EXPECT_FALSE(std::filesystem::exists(pasta_ / "sem_servidor"));
}

TEST_F(Programa, MainRoads) {
    int splash = 0, restauracao = 0;
    // Normal road: the default session, the splash (its connection fails without Config.ini).
    fintaro::manutencao().ExibirConfiguracoes = [&] { ++splash; };
    vb::set_command_line("/M");
    fintaro::Main();
    EXPECT_EQ(fintaro::NomeUsuario, "ADMINISTRADOR DO SISTEMA");
    EXPECT_EQ(fintaro::CodigoUsuario, 1);
    EXPECT_TRUE(fintaro::PermitirCadastrarUsuarios);
    for (int i = 0; i < 5; ++i) vb::DoEvents();
    EXPECT_EQ(splash, 1);
    // Another instance runs: it says so and shows nothing else.
    vb::App().PrevInstance = true;
    mensagens_.clear();
    fintaro::NomeUsuario.clear();
    fintaro::Main();
    for (int i = 0; i < 5; ++i) vb::DoEvents();
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("O Fintaro já está em execução."), std::string::npos);
    EXPECT_EQ(mensagens_[0].buttons, 48);
    EXPECT_EQ(splash, 1);
    EXPECT_TRUE(fintaro::NomeUsuario.empty());
    vb::App().PrevInstance = false;

    // Config road: my.ini, nothing shown.
    std::filesystem::create_directories(pasta_ / "Servidor");
    vb::set_command_line("/CONFIG");
    mensagens_.clear();
    fintaro::Main();
    EXPECT_EQ(vb::ini_read(pasta_ / "Servidor" / "my.ini", "mysqld", "port"), "3370");
    EXPECT_TRUE(mensagens_.empty());

    // Restore road while another instance runs: the message, nothing else.
    fintaro::manutencao().MostrarRestauracao = [&] { return ++restauracao > 0; };
    vb::set_command_line("/restore");
    vb::App().PrevInstance = true;
    fintaro::Main();
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("Para restaurar a cópia de segurança é necessário fechar o Fintaro."),
              std::string::npos);
    EXPECT_EQ(mensagens_[0].buttons, 16);
    EXPECT_EQ(restauracao, 0);
    vb::App().PrevInstance = false;
    // Alone, connected: the restore screen.
    abrir_base("fintaro_main");
    escrever_config("fintaro_main");
    fintaro::Main();
    EXPECT_EQ(restauracao, 1);
    // The restore road leaves the session unset.
    fintaro::NomeUsuario.clear();
    fintaro::Main();
    EXPECT_TRUE(fintaro::NomeUsuario.empty());
}

// The server unreachable and the session ending (SIGTERM) while the connection's error box
// is up: the start still opens its settings window, which nobody can answer now; it must go
// at once so that the program's loop ends, not wait for a second signal.
TEST_F(Programa, ASignalWhileTheStartsErrorBoxIsUpEndsTheProgram) {
    win::watch_session_end();
    // Config.ini names a port where no server listens.
    escrever_config("fintaro_main");
    vb::ini_write(pasta_ / "Config.ini", fintaro::SecaoServidor, "Porta", std::to_string(fintaro::testing::PortaLivre()));
    auto configuracoes = com::make_ref<vb::Form>();
    int caixas = 0;
    fintaro::manutencao().ExibirConfiguracoes = [&] { configuracoes->Show(); };
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        mensagens_.push_back(r);
        // The signal comes while the box waits; the pump answers it before the box ends.
        if (caixas++ == 0) {
            ::raise(SIGTERM);
            win::testing::pump();
        }
        return vb::vbOK;
    });
    // Should a window stay, the loop below would wait for ever: the watchdog ends it.
    bool cao_de_guarda = false;
    win::SetTimer(win::HWND{}, 0, 5000, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND{}, id);
        cao_de_guarda = true;
        fintaro::testing::FecharTodos();
    });
    vb::set_command_line("/M");
    fintaro::Main();
    while (vb::DoEvents() > 0) win::WaitMessage();
    const bool terminando = win::session_ending();
    win::testing::reset_session_end();
    EXPECT_EQ(caixas, 1) << "the connection's error box";
    EXPECT_FALSE(cao_de_guarda) << "a window kept the program running";
    EXPECT_FALSE(configuracoes->loaded());
    EXPECT_TRUE(terminando);
    EXPECT_TRUE(vb::Forms().empty());
}

// Without the lock of its program folder the program cannot tell whether another instance
// works on the same data: on every road it says why and starts nothing.
TEST_F(Programa, WithoutTheLockOfItsFolderTheProgramStartsNothing) {
    using S = vb::AppObject::InstanceLockState;
    int configuracoes = 0, restauracao = 0;
    fintaro::manutencao().ExibirConfiguracoes = [&] { ++configuracoes; };
    fintaro::manutencao().MostrarRestauracao = [&] { return ++restauracao > 0; };
    const std::string pasta = vb::App().Path();
    // The system's refusal names the folder and its cause, not a file that may well exist.
    const std::string sem_gravar = "Atenção: Não é possível gravar na pasta do programa " + pasta + ": ";
    struct Caso {
        S estado;
        int erro;
        std::string texto;
    } casos[] = {
        {S::FolderNotOurs, 0, "pertence a outro usuário do sistema"},
        {S::FolderOpenToOthers, 0, "chmod go-w"},
        {S::NoLockFile, 0, "Não foi possível criar o arquivo " + pasta + "/.trava"},
        {S::NoLockFile, EROFS, sem_gravar + "o disco é somente leitura. O Fintaro precisa gravar nela o arquivo .trava,"},
        {S::NoLockFile, EACCES, sem_gravar + "este usuário do sistema não tem permissão de gravação nela."},
        {S::NoLockFile, ENOSPC, sem_gravar + "o disco está cheio"},
    };
    vb::App().InstanceLockFile = pasta + "/.trava";
    for (const auto& c : casos)
        for (const char* linha : {"", "/restore"}) {
            vb::App().InstanceLock = c.estado;
            vb::App().InstanceLockError = c.erro;
            vb::set_command_line(linha);
            mensagens_.clear();
            fintaro::NomeUsuario.clear();
            fintaro::Main();
            for (int i = 0; i < 5; ++i) vb::DoEvents();
            ASSERT_EQ(mensagens_.size(), 1u) << c.texto;
            EXPECT_NE(mensagens_[0].prompt.find(c.texto), std::string::npos) << mensagens_[0].prompt;
            EXPECT_EQ(mensagens_[0].buttons, 16);
            EXPECT_TRUE(fintaro::NomeUsuario.empty());
            if (c.erro) {
                EXPECT_EQ(mensagens_[0].prompt.find("criar o arquivo"), std::string::npos) << mensagens_[0].prompt;
            }
        }
    EXPECT_EQ(configuracoes, 0);
    EXPECT_EQ(restauracao, 0);
    vb::App().InstanceLock = S::NotTried;
    vb::App().InstanceLockError = 0;
}

// The user who owns the program folder may set every option of its data, also without a sudo
// group; another user may not. Tried as a user made for the test (root only can be another).
TEST_F(Programa, TheOwnerOfTheProgramFolderMaySetItsOptions) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user can only be made as root";
    const uid_t outro = 61000 + static_cast<uid_t>(::getpid() % 1000);
    auto dele = pasta_ / "do outro", minha = pasta_ / "minha";
    std::filesystem::create_directories(dele);
    std::filesystem::create_directories(minha);
    ASSERT_EQ(::chown(pasta_.c_str(), outro, outro), 0);  // to pass through
    ASSERT_EQ(::chown(dele.c_str(), outro, outro), 0);
    auto como_outro = [&](const std::filesystem::path& pasta) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("FINTARO_HOME", pasta.c_str(), 1);
            if (::setgroups(0, nullptr) != 0 || ::setgid(outro) != 0 || ::setuid(outro) != 0) ::_exit(3);
            fintaro::manutencao().ExibirConfiguracoes = [] {};
            fintaro::AdministradorWindows = false;
            vb::set_command_line("");
            fintaro::Main();
            ::_exit(fintaro::AdministradorWindows ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(como_outro(dele), 0);
    EXPECT_EQ(como_outro(minha), 1);
    ::chown(pasta_.c_str(), 0, 0);
}

// Without FINTARO_HOME the program and its set-up take the folder scripts/run.sh names.
TEST(PastaPrograma, WithoutFintaroHomeTheDataFolderOfTheUser) {
    struct Caso {
        const char* home;
        const char* xdg;  // nullptr: unset
        const char* pasta;
    } casos[] = {
        {"/home/ana", nullptr, "/home/ana/.local/share/fintaro"},
        {"/home/ana", "", "/home/ana/.local/share/fintaro"},
        {"/home/ana", "/srv/dados de ana/", "/srv/dados de ana/fintaro"},
        {"/home/ana", "relativo", "/home/ana/.local/share/fintaro"},  // not absolute: ignored
    };
    std::map<std::string, std::optional<std::string>> guardados;
    for (const char* v : {"FINTARO_HOME", "HOME", "XDG_DATA_HOME"})
        guardados[v] = std::getenv(v) ? std::optional<std::string>(std::getenv(v)) : std::nullopt;
    for (const auto& c : casos) {
        ::setenv("HOME", c.home, 1);
        if (c.xdg) ::setenv("XDG_DATA_HOME", c.xdg, 1);
        else ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(fintaro::PastaProgramaPadrao(), c.pasta) << (c.xdg ? c.xdg : "(unset)");
        ::unsetenv("FINTARO_HOME");
        fintaro::FixarPastaPrograma();
        EXPECT_EQ(vb::App().Path(), c.pasta);
        ::setenv("FINTARO_HOME", "/outra", 1);
        fintaro::FixarPastaPrograma();
        EXPECT_EQ(vb::App().Path(), "/outra");
    }
    for (const auto& [nome, valor] : guardados) {
        if (valor) ::setenv(nome.c_str(), valor->c_str(), 1);
        else ::unsetenv(nome.c_str());
    }
}

TEST(Helpers, NullsAmpersandsAndVersions) {
    EXPECT_EQ(fintaro::NuloParaVazio(vb::Variant::null()), "");
    EXPECT_EQ(fintaro::NuloParaVazio(vb::Variant()), "");
    EXPECT_EQ(fintaro::NuloParaVazio(vb::Variant(12.5)), "12,5");
    EXPECT_EQ(fintaro::NuloParaVazio(vb::Variant("a")), "a");
    EXPECT_EQ(fintaro::DuplicarEComercial("A&B"), "A&&B");
    EXPECT_EQ(fintaro::DuplicarEComercial("A&&B"), "A&&&&B");
    EXPECT_EQ(fintaro::DuplicarEComercial(""), "");
    vb::App().Major = 1;
    vb::App().Minor = 0;
    vb::App().Revision = 16;
    EXPECT_EQ(fintaro::VersaoPrograma(), "1.0.16");
    EXPECT_EQ(fintaro::VersaoTexto(), "1016");
    vb::App().Revision = 5;
    EXPECT_EQ(fintaro::VersaoTexto(), "1005");
    // The program as built: the version of the build, whatever was set before.
    fintaro::IdentificarPrograma();
    EXPECT_EQ(vb::App().Title, "Fintaro");
    EXPECT_EQ(fintaro::VersaoPrograma(), "1.0.16");
    EXPECT_EQ(fintaro::VersaoTexto(), "1016");
}

}  // namespace
