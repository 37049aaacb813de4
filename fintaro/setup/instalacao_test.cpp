#include "fintaro/setup/instalacao.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/error.h"
#include "platform/base/ini.h"
#include "platform/system/services.h"
#include "platform/system/system_testing.h"
#include "platform/vb/msgbox.h"

namespace {

namespace fs = std::filesystem;

std::string conteudo(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

double cpu_segundos() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

void tipo_de_partida(win::DWORD tipo) {
    auto scm = win::OpenSCManager(nullptr, nullptr, win::SC_MANAGER_ALL_ACCESS);
    auto svc = win::OpenService(scm, fintaro::NomeServico, win::SERVICE_ALL_ACCESS);
    ASSERT_TRUE(win::ChangeServiceConfig(svc, win::SERVICE_NO_CHANGE, tipo, win::SERVICE_NO_CHANGE, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr));
    win::CloseServiceHandle(svc);
    win::CloseServiceHandle(scm);
}

// One installation for the whole program: made from an empty folder, then driven through
// every state of its service.
class Instalacao : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        casa_ = new win::testing::PrivateHome();
        pasta_ = fs::path("/tmp") / ("fintaro-setup-" + std::to_string(::getpid()));
        fs::remove_all(pasta_);
        fs::create_directories(pasta_);
        ::setenv("FINTARO_HOME", pasta_.c_str(), 1);
        opcoes_.pasta = pasta_.string();
        opcoes_.porta = fintaro::testing::PortaLivre();
        relato_ = fintaro::Instalar(opcoes_);
    }
    static void TearDownTestSuite() {
        win::StopServiceAndWait(fintaro::NomeServico, std::chrono::seconds(60));
        win::RemoveService(fintaro::NomeServico);
        ::unsetenv("FINTARO_HOME");
        fs::remove_all(pasta_);
        delete casa_;
    }
    void SetUp() override {
        fintaro::RestaurarManutencaoPadrao();
        fintaro::LimiteEsperaServico = std::chrono::seconds(60);
        fintaro::ConexaoDb = nullptr;
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            mensagens_.push_back(r);
            return vb::vbOK;
        });
    }
    void TearDown() override {
        fintaro::DesconectarDb();
        vb::set_msgbox_hook({});
    }
    static inline win::testing::PrivateHome* casa_ = nullptr;
    static inline fs::path pasta_;
    static inline fintaro::OpcoesInstalacao opcoes_;
    static inline fintaro::RelatoInstalacao relato_;
    std::vector<vb::MsgBoxRequest> mensagens_;
};

TEST_F(Instalacao, FromAnEmptyFolderTheServerRunsOnTheWrittenMyIniAndTheProgramConnects) {
    EXPECT_TRUE(relato_.dados_criados && relato_.servico_registrado && relato_.conta_criada && relato_.config_escrito);
    EXPECT_EQ(win::ServiceState(fintaro::NomeServico), win::SERVICE_RUNNING);
    auto def = win::FindService(fintaro::NomeServico);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->start_type, win::SERVICE_AUTO_START);
    EXPECT_EQ(def->command.at(1), "--defaults-file=" + (pasta_ / "Servidor" / "my.ini").string());

    auto my_ini = pasta_ / "Servidor" / "my.ini";
    EXPECT_EQ(vb::ini_read(my_ini, "mysqld", "bind-address"), "127.0.0.1");
    EXPECT_EQ(vb::ini_read(my_ini, "mysqld", "table_cache"), "256");
    EXPECT_EQ(vb::ini_read(my_ini, "mysqld", "socket"), (pasta_ / "Servidor" / "mariadbd.sock").string());

    // Config.ini: only this user may read it; the password is not there in clear.
    auto config = pasta_ / "Config.ini";
    struct stat st{};
    ASSERT_EQ(::stat(config.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string cifrada = vb::ini_read(config, fintaro::SecaoServidor, "Senha");
    std::string senha = fintaro::Qj().QJ_Decriptografar(cifrada, "");
    EXPECT_EQ(senha.size(), 24u);
    EXPECT_EQ(conteudo(config).find(senha), std::string::npos);
    EXPECT_EQ(vb::ini_read(config, fintaro::SecaoServidor, "Porta"), std::to_string(opcoes_.porta));

    ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_[0].prompt);
    EXPECT_EQ(fintaro::UltimoRelatoServico.partidas, 0);  // running already: no start, no files
    EXPECT_FALSE(fintaro::UltimoRelatoServico.arquivos_limpos);
    auto rs = fintaro::ConexaoDb->Execute("SELECT @@character_set_server, @@sql_mode, COUNT(*) FROM tbl_bancos");
    EXPECT_EQ(rs->Fields(0).Value().to_string(), "utf8mb4");
    EXPECT_NE(rs->Fields(1).Value().to_string().find("STRICT_TRANS_TABLES"), std::string::npos);
    EXPECT_EQ(rs->Fields(2).Value().to_int32(), 27);
    // The account reaches its own database only.
    EXPECT_THROW(fintaro::ConexaoDb->Execute("SELECT COUNT(*) FROM mysql.user"), vb::Error);
}

TEST_F(Instalacao, ARerunChangesNothing) {
    std::string my_ini = conteudo(pasta_ / "Servidor" / "my.ini");
    std::string config = conteudo(pasta_ / "Config.ini");
    auto r = fintaro::Instalar(opcoes_);
    EXPECT_FALSE(r.dados_criados || r.servico_registrado || r.conta_criada || r.config_escrito);
    EXPECT_EQ(conteudo(pasta_ / "Servidor" / "my.ini"), my_ini);
    EXPECT_EQ(conteudo(pasta_ / "Config.ini"), config);
    EXPECT_TRUE(fintaro::Instalado(pasta_.string()));
}

TEST_F(Instalacao, ServiceStatesAsTheConnectionStepMeetsThem) {
    // Stopped and automatic: started, then connected.
    ASSERT_TRUE(win::StopServiceAndWait(fintaro::NomeServico, std::chrono::seconds(60)));
    EXPECT_TRUE(fintaro::ConectarDb(true));
    EXPECT_EQ(fintaro::UltimoRelatoServico.partidas, 1);
    EXPECT_FALSE(fintaro::UltimoRelatoServico.arquivos_limpos);
    fintaro::DesconectarDb();

    // Manual or disabled: left alone; the open fails with the driver's message.
    for (win::DWORD tipo : {win::SERVICE_DEMAND_START, win::SERVICE_DISABLED}) {
        ASSERT_TRUE(win::StopServiceAndWait(fintaro::NomeServico, std::chrono::seconds(60)));
        tipo_de_partida(tipo);
        mensagens_.clear();
        EXPECT_FALSE(fintaro::ConectarDb(true));
        EXPECT_EQ(fintaro::UltimoRelatoServico.partidas, 0);
        EXPECT_EQ(win::ServiceState(fintaro::NomeServico), win::SERVICE_STOPPED);
        ASSERT_EQ(mensagens_.size(), 1u);
        EXPECT_NE(mensagens_[0].prompt.find("Can't connect to MySQL server"), std::string::npos);
    }
    tipo_de_partida(win::SERVICE_AUTO_START);

    // Missing: nothing is asked of the service manager beyond the look-up.
    auto def = *win::FindService(fintaro::NomeServico);
    ASSERT_TRUE(win::RemoveService(fintaro::NomeServico));
    EXPECT_FALSE(fintaro::ConectarDb(false));
    EXPECT_TRUE(fintaro::UltimoRelatoServico.consultado);
    EXPECT_EQ(fintaro::UltimoRelatoServico.partidas, 0);
    ASSERT_TRUE(win::RegisterService(def));
}

TEST_F(Instalacao, AServerThatCannotStartKeepsItsLogsAndIsWaitedForOnATimer) {
    ASSERT_TRUE(win::StopServiceAndWait(fintaro::NomeServico, std::chrono::seconds(60)));
    auto servidor = pasta_ / "Servidor";
    auto my_ini = servidor / "my.ini";
    std::string antes = conteudo(my_ini);
    // The server cannot start: its data folder is not there.
    vb::ini_write(my_ini, "mysqld", "datadir", (pasta_ / "sem-dados").string());
    std::ofstream(servidor / "mariadbd.pid") << "999999\n";             // stale
    std::ofstream(servidor / "data" / "vivo.pid") << ::getpid() << "\n";  // a live process
    std::string innodb = conteudo(servidor / "data" / "ib_logfile0");
    ASSERT_FALSE(innodb.empty());

    fintaro::LimiteEsperaServico = std::chrono::milliseconds(1500);
    auto inicio = std::chrono::steady_clock::now();
    double cpu = cpu_segundos();
    EXPECT_FALSE(fintaro::ConectarDb(true));
    cpu = cpu_segundos() - cpu;
    double parede = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();

    EXPECT_EQ(fintaro::UltimoRelatoServico.partidas, 2);
    EXPECT_TRUE(fintaro::UltimoRelatoServico.arquivos_limpos);
    EXPECT_GE(parede, 3.0);
    EXPECT_LT(cpu, parede / 10) << "cpu " << cpu << " s of " << parede << " s";
    EXPECT_FALSE(fs::exists(servidor / "mariadbd.pid"));
    EXPECT_TRUE(fs::exists(servidor / "data" / "vivo.pid"));
    EXPECT_EQ(conteudo(servidor / "data" / "ib_logfile0"), innodb);
    EXPECT_TRUE(fs::exists(servidor / "mariadbd.err"));
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("Veja o registro de erros do servidor: " + (servidor / "mariadbd.err").string()),
              std::string::npos)
        << mensagens_[0].prompt;

    std::ofstream(my_ini, std::ios::binary) << antes;
    fs::remove(servidor / "data" / "vivo.pid");
    fintaro::LimiteEsperaServico = std::chrono::seconds(60);
    EXPECT_TRUE(fintaro::ConectarDb(true));
}

}  // namespace

// The report files go into the program folder, where the report driver looks for them: new
// and newer files are copied, a file the program does not ship is kept.
TEST(RelatoriosInstalados, NewAndNewerFilesAreCopiedOthersKept) {
    fs::path raiz = fs::path("/tmp") / ("fintaro-rel-" + std::to_string(::getpid()));
    fs::remove_all(raiz);
    fs::path origem = raiz / "programa" / "Relatórios", pasta = raiz / "casa";
    fs::create_directories(origem);
    fs::create_directories(pasta / "Relatórios");
    auto escrever = [](const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; };
    escrever(origem / "Saldo atual das contas.fr3", "novo");
    escrever(origem / "Logo.jpg", "logo");
    escrever(pasta / "Relatórios" / "Saldo atual das contas.fr3", "velho");
    escrever(pasta / "Relatórios" / "Meu modelo.fr3", "meu");
    fs::last_write_time(pasta / "Relatórios" / "Saldo atual das contas.fr3",
                        fs::last_write_time(origem / "Logo.jpg") - std::chrono::hours(1));
    fintaro::CopiarRelatorios(origem.string(), pasta.string());
    EXPECT_EQ(conteudo(pasta / "Relatórios" / "Saldo atual das contas.fr3"), "novo");
    EXPECT_EQ(conteudo(pasta / "Relatórios" / "Logo.jpg"), "logo");
    EXPECT_EQ(conteudo(pasta / "Relatórios" / "Meu modelo.fr3"), "meu");
    // The program folder is the program's own: the files stay as they are.
    fintaro::CopiarRelatorios(origem.string(), (raiz / "programa").string());
    EXPECT_EQ(conteudo(origem / "Logo.jpg"), "logo");
    // No program folder of reports: nothing to do, nothing made.
    fintaro::CopiarRelatorios((raiz / "nada").string(), (raiz / "outra").string());
    EXPECT_FALSE(fs::exists(raiz / "outra"));
    fs::remove_all(raiz);
}
