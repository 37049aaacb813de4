// The program's own server started at the program's start while another program listens on
// its socket and never answers (a real MariaDB server as the user's service): the server
// cannot come up, so it is not waited for as a start still under way; the person is told which
// program holds the socket.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/servidor_local.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/ini.h"
#include "platform/system/services.h"
#include "platform/system/system_testing.h"

namespace {

// A listener on `caminho` that accepts nobody, its short queue filled: a server started there
// waits on it (or ends at once when the queue has room).
class Ocupante {
public:
    explicit Ocupante(const std::string& caminho) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, caminho.c_str(), caminho.size());
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 0) == 0;
        for (int i = 0; ok_ && i < 4; ++i) {
            const int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) fila_.push_back(c);
            else ::close(c);
        }
    }
    ~Ocupante() {
        for (int c : fila_) ::close(c);
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return ok_ && !fila_.empty(); }

private:
    int fd_ = -1;
    bool ok_ = false;
    std::vector<int> fila_;
};

class ServidorOcupado : public fintaro::testing::ProgramaTest {
protected:
    void SetUp() override {
        casa_ = std::make_unique<win::testing::PrivateHome>();
        ProgramaTest::SetUp();
        servico_ = std::make_unique<win::testing::MariaDbService>(fintaro::NomeServico);
        // The service runs this program folder's server.
        auto def = *win::FindService(fintaro::NomeServico);
        def.working_folder = pasta_ / "Servidor";
        std::filesystem::create_directories(def.working_folder);
        ASSERT_TRUE(win::RegisterService(def));
        const auto config = pasta_ / "Config.ini";
        vb::ini_write(config, fintaro::SecaoServidor, "Servidor", "127.0.0.1");
        vb::ini_write(config, fintaro::SecaoServidor, "Base de dados", "fintaro");
        vb::ini_write(config, fintaro::SecaoServidor, "Usuário", "fintaro");
        vb::ini_write(config, fintaro::SecaoServidor, "Porta", std::to_string(fintaro::testing::PortaLivre()));
    }
    void TearDown() override {
        // The server this test started, waiting on the other program, takes no stop.
        if (ocupante_)
            if (auto pid = win::ServiceProcess(fintaro::NomeServico)) ::kill(*pid, SIGKILL);
        ocupante_.reset();
        servico_.reset();
        ProgramaTest::TearDown();
        casa_.reset();
    }
    std::unique_ptr<win::testing::PrivateHome> casa_;
    std::unique_ptr<win::testing::MariaDbService> servico_;
    std::unique_ptr<Ocupante> ocupante_;
};

TEST_F(ServidorOcupado, AServerWhoseSocketAnotherProgramHoldsIsNotWaitedForAsStarting) {
    ocupante_ = std::make_unique<Ocupante>(servico_->socket());
    ASSERT_TRUE(ocupante_->ok());
    EXPECT_EQ(fintaro::ProcessoNoSocket(servico_->socket()), ::getpid());
    // Waits short enough for a test; a start under way would be waited for much longer.
    fintaro::LimiteEsperaServico = std::chrono::milliseconds(1000);
    fintaro::LimiteServicoPartindo = std::chrono::milliseconds(8000);

    EXPECT_FALSE(fintaro::ConectarDb(true));
    EXPECT_EQ(fintaro::UltimoRelatoServico.partidas, 1) << "a second start meets the same program";
    EXPECT_EQ(fintaro::UltimoRelatoServico.socket_ocupado_por, ::getpid());
    // Read once a tick (100 ms) while waited for: no more than the short wait's worth.
    EXPECT_LE(fintaro::UltimoRelatoServico.leituras, 16);
    ASSERT_EQ(mensagens_.size(), 1u);
    const std::string& dito = mensagens_[0].prompt;
    EXPECT_NE(dito.find("O servidor de dados não pode iniciar: o socket " + servico_->socket() +
                        " está em uso por outro programa"),
              std::string::npos)
        << dito;
    EXPECT_NE(dito.find("processo " + std::to_string(::getpid())), std::string::npos) << dito;
}

// Nobody on the socket, or the server itself: no one else holds it.
TEST_F(ServidorOcupado, TheProcessOnASocketIsFoundOnlyWhileItListens) {
    EXPECT_FALSE(fintaro::ProcessoNoSocket(servico_->socket()));
    ASSERT_TRUE(win::StartService(win::OpenService(win::OpenSCManager(nullptr, nullptr, win::SC_MANAGER_CONNECT),
                                                   fintaro::NomeServico, win::SERVICE_START),
                                  0, nullptr));
    ASSERT_TRUE(win::testing::eventually(
        [] { return win::ServiceState(fintaro::NomeServico) == win::SERVICE_RUNNING; }, std::chrono::seconds(60)));
    EXPECT_EQ(fintaro::ProcessoNoSocket(servico_->socket()), win::ServiceProcess(fintaro::NomeServico));
}

}  // namespace
