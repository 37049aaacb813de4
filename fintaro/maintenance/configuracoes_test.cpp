// The settings screen: the service, the start at login and Config.ini.
#include <gtest/gtest.h>

#include <fstream>

#include "fintaro/maintenance/FConfiguracoes.h"
#include "fintaro/maintenance/comum.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/FSplash.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/ini.h"
#include "platform/system/autostart.h"
#include "platform/system/services.h"
#include "platform/system/settings.h"
#include "platform/system/system_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fs = std::filesystem;

namespace {

class Configuracoes : public fintaro::testing::ManutencaoTest {
protected:
    void SetUp() override {
        ManutencaoTest::SetUp();
        casa_ = std::make_unique<win::testing::PrivateHome>();
        fintaro::InicializarFuncoesPrincipal = [this] { ++refrescos_; };
        fintaro::AdministradorWindows = true;
        abrir_base("fintaro_config");
        escrever_config("fintaro_config");
        fintaro::ConexaoDb = nullptr;
    }
    void TearDown() override {
        fintaro::InicializarFuncoesPrincipal = nullptr;
        if (servico_) win::StopServiceAndWait("Fintaro", std::chrono::seconds(5)), win::RemoveService("Fintaro");
        ManutencaoTest::TearDown();
        casa_.reset();
    }
    void servico(win::DWORD tipo) {
        win::ServiceDefinition d;
        d.name = "Fintaro";
        d.display_name = "Fintaro";
        d.command = {"/bin/sleep", "600"};
        d.start_type = tipo;
        ASSERT_TRUE(win::RegisterService(d));
        servico_ = true;
    }
    fintaro::FConfiguracoes& abrir() {
        fintaro::FConfiguracoes::Mostrar();
        return *fintaro::FConfiguracoes::Instancia();
    }
    pelisk::USCheckBox& caixa(fintaro::FConfiguracoes& f, const char* n) {
        return *dynamic_cast<pelisk::USCheckBox*>(f.controls().find(n));
    }
    pelisk::USTextBoxEx& servidor(fintaro::FConfiguracoes& f) {
        return *dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtServidor"));
    }
    pelisk::USTextBoxEx& porta(fintaro::FConfiguracoes& f) {
        return *dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtPorta"));
    }
    std::string ini(const char* secao, const char* chave) { return vb::ini_read(pasta_ / "Config.ini", secao, chave); }

    std::unique_ptr<win::testing::PrivateHome> casa_;
    bool servico_ = false;
    int refrescos_ = 0;
};

TEST_F(Configuracoes, TheServiceStartTypeShowsInTheBoxAndTheNetworkHintComesOnce) {
    servico(win::SERVICE_DEMAND_START);
    auto& f = abrir();
    EXPECT_EQ(caixa(f, "txtDesativarServico").Value(), 1);
    EXPECT_TRUE(mensagens_.empty());
    f.Unload();

    win::RemoveService("Fintaro");
    servico(win::SERVICE_AUTO_START);
    auto& g = abrir();
    EXPECT_EQ(caixa(g, "txtDesativarServico").Value(), 0);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("recomendamos que você marque a opção Desativar o serviço"), std::string::npos);
    g.Unload();
    abrir().Unload();
    EXPECT_EQ(mensagens_.size(), 1u);  // never again for this user

    win::RemoveService("Fintaro");
    servico_ = false;
    auto& h = abrir();
    EXPECT_FALSE(caixa(h, "txtDesativarServico").Enabled());
    auto* ip = dynamic_cast<vb::Label*>(h.controls().find("lblIP"));
    EXPECT_EQ(ip->Caption().rfind("(O seu IP é ", 0), 0u);
    EXPECT_EQ(ip->Caption().back(), ')');
}

TEST_F(Configuracoes, ALocalServerWithTheServiceOffIsRefused) {
    servico(win::SERVICE_DEMAND_START);
    auto& f = abrir();
    servidor(f).Text("LOCALHOST");
    f.USBtn_Click(0);
    EXPECT_EQ(fintaro::UltimoBalao().mensagem,
              "A opção \"Desativar o serviço da base de dados\" foi selecionada. Por favor altere o endereço do servidor.");
    EXPECT_TRUE(mensagens_.empty());  // not even asked
    // A leading blank is not caught: the question comes.
    servidor(f).Text(" 127.0.0.1");
    respostas_padrao_ = vb::vbNo;
    f.USBtn_Click(0);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].prompt, "Confirma as alterações?");
    EXPECT_EQ(mensagens_[0].buttons, 36);
}

TEST_F(Configuracoes, AFailedServerTestLeavesConfigAndPutsTheServiceBack) {
    servico(win::SERVICE_DEMAND_START);
    std::string antes = fintaro::Qj().QJ_INILer((pasta_ / "Config.ini").string(), "Configurações do servidor", "Servidor");
    auto& f = abrir();
    caixa(f, "txtDesativarServico").Value(0);  // wanted on: it would be started and set to start by itself
    caixa(f, "txtMinimizarBandeja").Value(1);
    // Wrong credentials: the server refuses the test connection.
    vb::ini_write(pasta_ / "Config.ini", "Configurações do servidor", "Senha", fintaro::Qj().QJ_Criptografar("errada", ""));
    f.USBtn_Click(0);
    EXPECT_EQ(fintaro::UltimoBalao().mensagem.rfind("O servidor configurado recusou a conta", 0), 0u)
        << fintaro::UltimoBalao().mensagem;
    EXPECT_EQ(ini("Configurações do servidor", "Servidor"), antes);
    EXPECT_EQ(ini("Configurações operacionais", "Minimizar para a bandeja do sistema"), "");
    auto d = win::FindService("Fintaro");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->start_type, win::SERVICE_DEMAND_START);
    EXPECT_TRUE(win::testing::eventually([] { return win::ServiceState("Fintaro") == win::SERVICE_STOPPED; },
                                         std::chrono::seconds(10)));
    EXPECT_TRUE(fintaro::FConfiguracoes::Instancia());  // still open

    // An empty server: its own tip.
    servidor(f).Text("");
    f.USBtn_Click(0);
    EXPECT_EQ(fintaro::UltimoBalao().mensagem, "Informe o servidor.");
}

TEST_F(Configuracoes, TheServerTestPassesEachValueApart) {
    // An account whose password holds the connection string's separators.
    abrir_base("fintaro_config");
    fintaro::ConexaoDb->Execute("CREATE USER IF NOT EXISTS 'cfg_teste'@'%' IDENTIFIED BY 'a;Port=1}{b'");
    fintaro::ConexaoDb->Execute("GRANT ALL ON fintaro_config.* TO 'cfg_teste'@'%'");
    fintaro::ConexaoDb = nullptr;
    fs::path ini = pasta_ / "Config.ini";
    vb::ini_write(ini, "Configurações do servidor", "Usuário", "cfg_teste");
    vb::ini_write(ini, "Configurações do servidor", "Senha", fintaro::Qj().QJ_Criptografar("a;Port=1}{b", ""));
    auto& f = abrir();
    EXPECT_TRUE(f.TestarServidor()) << fintaro::UltimoBalao().mensagem;
    // The same account with another password is refused.
    vb::ini_write(ini, "Configurações do servidor", "Senha", fintaro::Qj().QJ_Criptografar("a", ""));
    EXPECT_FALSE(f.TestarServidor());
}

// A failed test says which failure it was: the server does not answer, it refuses the account,
// the database is not there.
TEST_F(Configuracoes, AFailedServerTestSaysWhy) {
    fs::path ini = pasta_ / "Config.ini";
    const std::string senha = vb::ini_read(ini, "Configurações do servidor", "Senha");
    const std::string porta = vb::ini_read(ini, "Configurações do servidor", "Porta");
    struct Caso {
        const char* o_que;
        const char* chave;
        std::string valor;
        std::string balao;
    } casos[] = {
        {"nothing at the port", "Porta", std::to_string(fintaro::testing::PortaLivre()),
         "O servidor configurado não está respondendo: verifique o endereço, a porta ("},
        {"a wrong password", "Senha", fintaro::Qj().QJ_Criptografar("errada", ""),
         "O servidor configurado recusou a conta \""},
        {"no such database", "Base de dados", "nao_existe",
         "A base de dados \"nao_existe\" não existe no servidor configurado."},
    };
    auto& f = abrir();
    EXPECT_EQ(this->porta(f).Text(), porta) << "the port beside the server, as Config.ini has it";
    for (const auto& c : casos) {
        vb::ini_write(ini, "Configurações do servidor", "Senha", senha);
        vb::ini_write(ini, "Configurações do servidor", "Base de dados", "fintaro_config");
        this->porta(f).Text(porta);
        // The port is typed beside the server; the rest is Config.ini's.
        if (std::string(c.chave) == "Porta")
            this->porta(f).Text(c.valor);
        else
            vb::ini_write(ini, "Configurações do servidor", c.chave, c.valor);
        EXPECT_FALSE(f.TestarServidor()) << c.o_que;
        EXPECT_EQ(fintaro::UltimoBalao().mensagem.rfind(c.balao, 0), 0u) << c.o_que << ": " << fintaro::UltimoBalao().mensagem;
    }
    vb::ini_write(ini, "Configurações do servidor", "Base de dados", "fintaro_config");
    // What is not a port is refused at the field, before any test of the server.
    for (const char* errada : {"", "abc", "0", "70000", "33 06", "-1"}) {
        this->porta(f).Text(errada);
        EXPECT_FALSE(f.TestarServidor()) << errada;
        EXPECT_EQ(fintaro::UltimoBalao().mensagem.rfind("Informe a porta do servidor", 0), 0u)
            << errada << ": " << fintaro::UltimoBalao().mensagem;
    }
    this->porta(f).Text(porta);
    EXPECT_TRUE(f.TestarServidor()) << fintaro::UltimoBalao().mensagem;
}

// A user who does not own the program folder is told whose option it is, in words of this
// system (no Windows account, no Administrator).
TEST_F(Configuracoes, ForAnotherUserThanTheFoldersOwnerTheBackupOptionIsOff) {
    fintaro::AdministradorWindows = false;
    auto& f = abrir();
    EXPECT_FALSE(caixa(f, "txtMostrarOpcaoCopiaSegurancaFinalizar").Enabled());
    ASSERT_EQ(mensagens_.size(), 1u);
    const std::string& p = mensagens_[0].prompt;
    EXPECT_NE(p.find("pertence a outro usuário do sistema"), std::string::npos) << p;
    EXPECT_NE(p.find(vb::App().Path()), std::string::npos) << p;
    EXPECT_EQ(p.find("Windows"), std::string::npos) << p;
    EXPECT_EQ(p.find("dministrador"), std::string::npos) << p;
}

TEST_F(Configuracoes, SavingWritesTheOptionsTheStartAtLoginAndRefreshesOrRestarts) {
    auto& f = abrir();
    EXPECT_EQ(servidor(f).Text(), "127.0.0.1");
    caixa(f, "txtMostrarOpcaoCopiaSegurancaFinalizar").Value(1);
    caixa(f, "txtMinimizarBandeja").Value(1);
    caixa(f, "txtIniciarComWindows").Value(1);
    f.USBtn_Click(0);
    EXPECT_EQ(refrescos_, 1);
    EXPECT_FALSE(fintaro::FConfiguracoes::Instancia());
    EXPECT_EQ(ini("Configurações operacionais", "Mostrar opção de cópia de segurança ao finalizar"), "1");
    EXPECT_EQ(ini("Configurações operacionais", "Minimizar para a bandeja do sistema"), "1");
    EXPECT_EQ(ini("Configurações do servidor", "Servidor"), "127.0.0.1");
    fs::path entrada = win::autostart_file("Fintaro");
    ASSERT_TRUE(fs::exists(entrada));
    {
        // It starts the program itself, which finds its folder by itself.
        std::ifstream in(entrada);
        std::string texto((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(texto.find("Exec=" + fs::read_symlink("/proc/self/exe").string() + " /m"), std::string::npos) << texto;
    }
    auto& g = abrir();
    EXPECT_NE(caixa(g, "txtIniciarComWindows").Value(), 0);  // read back from the Run value
    EXPECT_EQ(caixa(g, "txtMinimizarBandeja").Value(), 1);

    // Clearing the start at login removes it.
    caixa(g, "txtIniciarComWindows").Value(0);
    g.USBtn_Click(0);
    EXPECT_FALSE(fs::exists(entrada));
    EXPECT_EQ(refrescos_, 2);

    // A port typed beside the server is written with it, and the program starts again on it.
    const std::string porta_antes = ini("Configurações do servidor", "Porta");
    fintaro::manutencao().VerificarAtualizacao = [](const std::string&) { return false; };
    auto& p = abrir();
    EXPECT_EQ(porta(p).Text(), porta_antes);
    porta(p).Text(porta_antes);
    p.USBtn_Click(0);
    EXPECT_EQ(ini("Configurações do servidor", "Porta"), porta_antes);
    EXPECT_FALSE(fintaro::Reiniciando) << "the same server and port: refreshed, not started again";
    EXPECT_EQ(refrescos_, 3);

    // Only the letter case of the server changed: that is a change, and the program starts
    // again at the splash.
    vb::ini_write(pasta_ / "Config.ini", "Configurações do servidor", "Servidor", "LocalHost");
    fintaro::manutencao().VerificarAtualizacao = [](const std::string&) { return false; };
    auto& h = abrir();
    servidor(h).Text("LOCALHOST");
    h.USBtn_Click(0);
    EXPECT_TRUE(fintaro::Reiniciando);
    EXPECT_EQ(refrescos_, 3);
    EXPECT_EQ(ini("Configurações do servidor", "Servidor"), "LOCALHOST");

}

}  // namespace

namespace {
// The network guide's link answers the pointer: the first move onto it underlines it, leaving
// drops the underline, and a click without the guide in the program folder says so.
TEST_F(Configuracoes, TheNetworkGuideLinkUnderlinesAsThePointerEntersAndAClickSaysTheGuideIsMissing) {
    namespace t = win::testing;
    auto& f = abrir();
    t::pump();
    auto& rede = *dynamic_cast<pelisk::USLabel*>(f.controls().find("lblRede"));
    win::RECT r{};
    win::GetWindowRect(rede.hWnd(), &r);
    // A point on the first letter's stem: a see-through label answers where it draws.
    const int x = r.left + 10, y = (r.top + r.bottom) / 2;
    t::move_mouse(r.left - 40, r.bottom + 40);
    t::pump();
    t::move_mouse(x, y);
    t::pump();
    EXPECT_TRUE(rede.FontUnderline()) << "one move onto the link";
    t::move_mouse(r.left - 40, r.bottom + 40);
    t::pump();
    EXPECT_FALSE(rede.FontUnderline());
    resposta_caixa_ = 1;
    t::click(x, y);
    t::pump();
    ASSERT_FALSE(textos().empty());
    EXPECT_EQ(textos().back(),
              "Atenção: O tutorial de configuração de rede não foi localizado no diretório especificado.");
}
}  // namespace

namespace {
// Ticking "Desativar o serviço da base de dados" warns, clearing it says nothing.
TEST_F(Configuracoes, TickingTheServiceOffWarnsClearingItIsSilent) {
    servico(win::SERVICE_DEMAND_START);
    auto& f = abrir();
    auto& box = caixa(f, "txtDesativarServico");
    box.Value(0);
    f.txtDesativarServico_Click();
    EXPECT_TRUE(mensagens_.empty());
    box.Value(1);
    f.txtDesativarServico_Click();
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 48);
    EXPECT_EQ(mensagens_[0].prompt.rfind("Atenção: Marque esta opção apenas se você estiver utilizando este aplicativo em "
                                         "rede",
                                         0),
              0u)
        << mensagens_[0].prompt;
    EXPECT_NE(mensagens_[0].prompt.find("este software não irá funcionar."), std::string::npos);
}

// Opened by the start-up after a failed connection, a save starts it again at the splash: the
// main window is neither refreshed nor restarted.
TEST_F(Configuracoes, OpenedByTheStartUpASaveShowsTheSplashAgain) {
    fintaro::manutencao().VerificarAtualizacao = [](const std::string&) { return false; };
    fintaro::FConfiguracoes::Exibir();
    auto* f = fintaro::FConfiguracoes::Instancia();
    ASSERT_TRUE(f);
    servidor(*f).Text("localhost");  // another address: still no restart from here
    f->USBtn_Click(0);
    EXPECT_FALSE(fintaro::FConfiguracoes::Instancia());
    EXPECT_TRUE(fintaro::FSplash::Instancia());
    EXPECT_EQ(refrescos_, 0);
    EXPECT_FALSE(fintaro::Reiniciando);
    EXPECT_EQ(ini("Configurações do servidor", "Servidor"), "localhost");
}
}  // namespace
