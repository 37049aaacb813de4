// The database password at rest: in the session's Secret Service where it runs one (a real
// gnome-keyring-daemon on a private session bus here), else in Config.ini, readable by its user
// alone; and the program's start reaching its books either way.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "fintaro/startup/chaveiro.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/ini.h"
#include "platform/data/private_server_testing.h"
#include "platform/system/bus_testing.h"

namespace fintaro::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* Daemon = "/usr/bin/gnome-keyring-daemon";

// A Secret Service as a desktop session runs it: gnome-keyring-daemon on the bus the test
// names, its keyrings in a folder of its own, the login keyring made and unlocked with a
// password given on its input.
class ChaveiroDeTeste {
public:
    explicit ChaveiroDeTeste(const fs::path& pasta) : pasta_(pasta) {
        fs::create_directories(pasta_ / "dados");
        fs::create_directories(pasta_ / "execucao");
        ::chmod((pasta_ / "execucao").c_str(), 0700);
        int entrada[2];
        if (::pipe(entrada) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(entrada[0], 0);
            ::close(entrada[0]);
            ::close(entrada[1]);
            const int nulo = ::open("/dev/null", O_WRONLY);
            ::dup2(nulo, 1);
            ::dup2(nulo, 2);
            ::setenv("HOME", pasta_.c_str(), 1);
            ::setenv("XDG_DATA_HOME", (pasta_ / "dados").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", (pasta_ / "execucao").c_str(), 1);
            ::execl(Daemon, Daemon, "--foreground", "--components=secrets", "--unlock", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(entrada[0]);
        (void)!::write(entrada[1], "senha do chaveiro", 17);
        ::close(entrada[1]);
    }
    ~ChaveiroDeTeste() { parar(); }
    // Until the service is on the bus (or ten seconds went by).
    bool pronto() {
        for (int i = 0; i < 100; ++i) {
            if (ChaveiroDisponivel()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    void parar() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        // The bus lets the name go a moment later.
        for (int i = 0; i < 50 && ChaveiroDisponivel(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

private:
    fs::path pasta_;
    pid_t pid_ = -1;
};

class Chaveiro : public ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        if (const char* v = std::getenv("DBUS_SESSION_BUS_ADDRESS")) endereco_ = v;
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        base_ = ado::testing::PrivateServer::shared().fresh_database("fintaro_chaveiro");
    }
    void TearDown() override {
        DesconectarDb();
        if (endereco_)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", endereco_->c_str(), 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ProgramaTest::TearDown();
    }
    fs::path config() const { return pasta_ / "Config.ini"; }
    std::string ler(const char* chave) const { return vb::ini_read(config(), SecaoServidor, chave); }
    void gravar(const std::vector<std::pair<std::string, std::string>>& valores) {
        for (const auto& [chave, valor] : valores) ASSERT_TRUE(vb::ini_write(config(), SecaoServidor, chave, valor));
    }
    static unsigned modo(const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    std::optional<std::string> endereco_;
    std::string base_;
};

// No Secret Service in the session: the password stays in Config.ini, which only its user reads.
TEST_F(Chaveiro, WithoutASecretServiceThePasswordStaysInConfigIniReadableByItsUserAlone) {
    escrever_config("fintaro_chaveiro");
    ::chmod(config().c_str(), 0600);
    EXPECT_FALSE(ChaveiroDisponivel());
    const auto valores = GuardarSenhaDoServidor(pasta_.string(), ado::testing::PrivateServer::password);
    EXPECT_EQ(valores.back(), (std::pair<std::string, std::string>{ChaveSenhaNoChaveiro, ""}));
    gravar(valores);
    EXPECT_FALSE(MoverSenhaParaOChaveiro(pasta_.string()));
    EXPECT_NE(ler("Senha"), "");
    EXPECT_EQ(SenhaDoServidor(pasta_.string()), ado::testing::PrivateServer::password);
    ASSERT_TRUE(ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_.back().prompt);
    EXPECT_EQ(modo(config()), 0600u);
}

// A session with a Secret Service: the password goes there (one item per program folder),
// Config.ini keeps only the mark; a password Config.ini still holds moves there at the start;
// the program reaches its books with it; and when the session's keyring is gone, the start
// says so in Portuguese instead of being refused by the server.
TEST_F(Chaveiro, InTheSessionsSecretServiceConfigIniHoldsNoPassword) {
    ASSERT_EQ(::access(Daemon, X_OK), 0) << Daemon << " is missing: scripts/deps.sh installs gnome-keyring";
    win::testing::PrivateSessionBus barramento;
    ASSERT_TRUE(barramento.running()) << "dbus-daemon is missing: scripts/deps.sh installs it";
    EXPECT_FALSE(ChaveiroDisponivel()) << "a bus without a Secret Service has none";
    ChaveiroDeTeste chaveiro(pasta_ / "chaveiro");
    ASSERT_TRUE(chaveiro.pronto());

    // The start moves a password of Config.ini into the keyring.
    escrever_config("fintaro_chaveiro");
    ASSERT_TRUE(ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_.back().prompt);
    DesconectarDb();
    EXPECT_EQ(ler(ChaveSenhaNoChaveiro), "1");
    EXPECT_EQ(ler("Senha"), "");
    std::ifstream arquivo(config());
    const std::string texto((std::istreambuf_iterator<char>(arquivo)), {});
    EXPECT_EQ(texto.find(Qj().QJ_Criptografar(ado::testing::PrivateServer::password, "")), std::string::npos);
    EXPECT_EQ(SenhaDoServidor(pasta_.string()), ado::testing::PrivateServer::password);
    ASSERT_TRUE(ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_.back().prompt);
    DesconectarDb();

    // Another program folder of the user keeps a password of its own there.
    const fs::path outra = pasta_ / "outra pasta";
    fs::create_directories(outra);
    const auto valores = GuardarSenhaDoServidor(outra.string(), "A outra, com ç");
    EXPECT_EQ(valores.front(), (std::pair<std::string, std::string>{"Senha", ""}));
    for (const auto& [chave, valor] : valores) vb::ini_write(outra / "Config.ini", SecaoServidor, chave, valor);
    EXPECT_EQ(SenhaDoServidor(outra.string()), "A outra, com ç");
    EXPECT_EQ(SenhaDoServidor(pasta_.string()), ado::testing::PrivateServer::password);

    // The keyring gone: the reason, not a refused account.
    chaveiro.parar();
    EXPECT_THROW(SenhaDoServidor(pasta_.string()), vb::Error);
    mensagens_.clear();
    EXPECT_FALSE(ConectarDb(true));
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("está guardada no chaveiro da sessão"), std::string::npos) << mensagens_[0].prompt;
    EXPECT_EQ(mensagens_[0].prompt.find("recusou a conta"), std::string::npos) << mensagens_[0].prompt;
}

}  // namespace
}  // namespace fintaro::testing
