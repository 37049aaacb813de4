#include "fintaro/startup/conexao.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/retransmissor_testing.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/error.h"
#include "platform/base/ini.h"
#include "platform/data/ado_error.h"
#include "platform/data/connection_string.h"
#include "platform/data/other_host_testing.h"
#include "platform/data/private_server_testing.h"
#include "platform/vb/runtime.h"

namespace {

using Programa = fintaro::testing::ProgramaTest;
using ado::testing::PrivateServer;

TEST(ConnectionString, ValuesWithSeparatorsAreBraceQuoted) {
    struct Case {
        const char* valor;
        const char* escrito;
    } cases[] = {
        {"simples", "simples"}, {"a;b", "{a;b}"}, {"a}b", "{a}}b}"}, {"{x}", "{{x}}}"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fintaro::ValorConexao(c.valor), c.escrito) << c.valor;
    std::string s = fintaro::MontarStringConexao("127.0.0.1", "base", "ana", "p;w}d;Server=evil", 3370);
    EXPECT_EQ(s, "Driver={MySQL ODBC 5.1 Driver};Server=127.0.0.1;Database=base;User=ana;Pwd={p;w}}d;Server=evil};"
                 "Port=3370;Auto_Reconnect=1;FOUND_ROWS=1");
    auto lido = ado::parse_connection_string(s);
    EXPECT_EQ(lido.password, "p;w}d;Server=evil");
    EXPECT_EQ(lido.server, "127.0.0.1");
    EXPECT_EQ(fintaro::MontarStringConexao("h", "b", "u", "", 1), "Driver={MySQL ODBC 5.1 Driver};Server=h;Database=b;User=u;Pwd=;Port=1;Auto_Reconnect=1;FOUND_ROWS=1");
}

TEST(ConnectionString, WorkWithoutAConnectionRaises3709UnderItsCallersSource) {
    auto antes = fintaro::ConexaoDb;
    fintaro::ConexaoDb = nullptr;
    for (const char* origem : {"FLogin", "Fintaro", "ADODB.Connection"}) {
        try {
            fintaro::ExigirConexao(origem);
            ADD_FAILURE() << origem;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 3709);
            EXPECT_EQ(e.description(), "The connection cannot be used to perform this operation.");
            EXPECT_EQ(e.source(), origem);
        }
    }
    fintaro::ConexaoDb = vb::Ref<ado::Connection>(new ado::Connection);
    EXPECT_NO_THROW(fintaro::ExigirConexao("Fintaro"));
    fintaro::ConexaoDb = antes;
}

TEST_F(Programa, MissingSettingsReturnFalseWithoutAMessage) {
    EXPECT_FALSE(fintaro::ConectarDb(true));  // no Config.ini
    escrever_config("fintaro_cfg");
    auto config = pasta_ / "Config.ini";
    for (const char* chave : {"Servidor", "Base de dados", "Usuário"}) {
        std::string antes = vb::ini_read(config, fintaro::SecaoServidor, chave);
        vb::ini_write(config, fintaro::SecaoServidor, chave, "");
        fintaro::StringConexao = "intocada";
        EXPECT_FALSE(fintaro::ConectarDb(true)) << chave;
        EXPECT_EQ(fintaro::StringConexao, "intocada");
        vb::ini_write(config, fintaro::SecaoServidor, chave, antes);
    }
    for (const char* porta : {"", "0", "abc"}) {
        vb::ini_write(config, fintaro::SecaoServidor, "Porta", porta);
        EXPECT_FALSE(fintaro::ConectarDb(true)) << porta;
    }
    EXPECT_TRUE(mensagens_.empty());
}

TEST_F(Programa, ConnectsWithoutAServiceAndReadsThePortsLeadingNumber) {
    abrir_base("fintaro_conn");
    fintaro::ConexaoDb = nullptr;
    escrever_config("fintaro_conn");
    auto config = pasta_ / "Config.ini";
    vb::ini_write(config, fintaro::SecaoServidor, "Porta", std::to_string(PrivateServer::shared().port()) + "abc");
    ASSERT_TRUE(fintaro::ConectarDb(true));
    EXPECT_TRUE(fintaro::UltimoRelatoServico.consultado);
    EXPECT_EQ(fintaro::UltimoRelatoServico.partidas, 0);  // no service "Fintaro" here
    EXPECT_EQ(fintaro::VersaoAdo, "2.8");
    EXPECT_NE(fintaro::StringConexao.find(";Port=" + std::to_string(PrivateServer::shared().port()) + ";"),
              std::string::npos);
    fintaro::DesconectarDb();
    EXPECT_FALSE(fintaro::ConexaoDb);
    fintaro::DesconectarDb();  // twice: nothing
}

TEST_F(Programa, APasswordWithSemicolonAndBraceConnects) {
    abrir_base("fintaro_pw");
    std::string senha = "p;a}ss{w=rd";
    PrivateServer::shared().admin("CREATE USER IF NOT EXISTS 'chave'@'127.0.0.1' IDENTIFIED BY 'x'");
    PrivateServer::shared().admin("ALTER USER 'chave'@'127.0.0.1' IDENTIFIED BY 'p;a}ss{w=rd'");
    PrivateServer::shared().admin("GRANT ALL ON fintaro_pw.* TO 'chave'@'127.0.0.1'");
    escrever_config("fintaro_pw", senha);
    vb::ini_write(pasta_ / "Config.ini", fintaro::SecaoServidor, "Usuário", "chave");
    EXPECT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_[0].prompt);
}

// The box of a failed open says the cause in Portuguese first and the driver's text below it,
// without the position and number a person cannot use.
TEST_F(Programa, AFailedOpenSaysTheCauseFirstAndTheDriversTextBelow) {
    escrever_config("fintaro_fail");
    vb::ini_write(pasta_ / "Config.ini", fintaro::SecaoServidor, "Porta", "1");  // nothing listens there
    EXPECT_FALSE(fintaro::ConectarDb(true));
    EXPECT_FALSE(fintaro::ConexaoDb);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].title, "Falha na conexão com o servidor de dados");
    EXPECT_EQ(mensagens_[0].buttons, 16);
    const std::string& p = mensagens_[0].prompt;
    EXPECT_EQ(p.rfind("Atenção: O servidor configurado não está respondendo: verifique o endereço, a porta (1) e a rede."
                      "\r\n\r\nDetalhes técnicos: [MySQL][ODBC 5.1 Driver]Can't connect to MySQL server on '127.0.0.1'",
                      0),
              0u)
        << p;
    EXPECT_EQ(p.find("Posição"), std::string::npos) << p;
    EXPECT_EQ(p.find("Erro:"), std::string::npos) << p;
    mensagens_.clear();
    EXPECT_FALSE(fintaro::ConectarDb(false));
    EXPECT_TRUE(mensagens_.empty());
}

// A server that does not answer, refuses the account or lacks the database: the start-up's
// message says which, in Portuguese, after the driver's own text.
TEST_F(Programa, AFailedOpenSaysWhichFailureItWas) {
    abrir_base("fintaro_motivo");
    fintaro::ConexaoDb = nullptr;
    escrever_config("fintaro_motivo");
    auto config = pasta_ / "Config.ini";
    const std::string senha = vb::ini_read(config, fintaro::SecaoServidor, "Senha");
    const std::string porta = vb::ini_read(config, fintaro::SecaoServidor, "Porta");
    struct Caso {
        const char* chave;
        std::string valor;
        std::string motivo;
    } casos[] = {
        {"Porta", "1", "O servidor configurado não está respondendo: verifique o endereço, a porta (1) e a rede."},
        {"Senha", fintaro::Qj().QJ_Criptografar("errada", ""), "O servidor configurado recusou a conta \""},
        {"Base de dados", "nao_existe", "A base de dados \"nao_existe\" não existe no servidor configurado."},
    };
    for (const auto& c : casos) {
        vb::ini_write(config, fintaro::SecaoServidor, "Senha", senha);
        vb::ini_write(config, fintaro::SecaoServidor, "Porta", porta);
        vb::ini_write(config, fintaro::SecaoServidor, "Base de dados", "fintaro_motivo");
        vb::ini_write(config, fintaro::SecaoServidor, c.chave, c.valor);
        mensagens_.clear();
        EXPECT_FALSE(fintaro::ConectarDb(true)) << c.chave;
        ASSERT_EQ(mensagens_.size(), 1u) << c.chave;
        EXPECT_EQ(mensagens_[0].prompt.rfind("Atenção: " + c.motivo, 0), 0u) << mensagens_[0].prompt;
        EXPECT_NE(mensagens_[0].prompt.find("Detalhes técnicos: [MySQL][ODBC 5.1 Driver]"), std::string::npos)
            << mensagens_[0].prompt;
    }
    // A certificate this machine does not trust (the link refuses it before any account).
    EXPECT_EQ(fintaro::MotivoFalhaConexao(ado::DatabaseError(-2147467259, "SSL connection error", 2026, "HY000"), "fintaro",
                                          "fintaro", 3306),
              "O certificado do servidor de dados não é confiável neste computador: a conexão segura foi recusada.");
}

// This thread on another host (a network namespace of the test's own, OtherHost::address)
// whose certificate, for that address, is signed by an authority this machine trusts while the
// object lives. `pronto` false (and `motivo`) where no namespace can be made.
struct OutroHost {
    OutroHost() {
        // The test program's shared server is started (if it is not yet) in this machine's own
        // network, where the other tests reach it, before this thread leaves it.
        PrivateServer::shared();
        host.emplace();
        if (!host->ready()) {
            motivo = host->why();
            return;
        }
        char modelo[] = "/tmp/fintaro-outro-XXXXXX";
        if (!::mkdtemp(modelo)) throw std::runtime_error("mkdtemp");
        pasta = modelo;
        autoridade.emplace(pasta);
        std::tie(certificado, chave) =
            autoridade->issue("servidor", {"IP:" + std::string(ado::testing::OtherHost::address)});
        confia.emplace(autoridade->certificate());
        pronto = true;
    }
    ~OutroHost() {
        confia.reset();
        autoridade.reset();
        host.reset();
        std::error_code ec;
        if (!pasta.empty()) std::filesystem::remove_all(pasta, ec);
    }
    // The TLS lines of a server's configuration.
    std::string tls() const { return "ssl-cert=" + certificado.string() + "\nssl-key=" + chave.string() + "\n"; }
    std::optional<ado::testing::OtherHost> host;
    std::filesystem::path pasta, certificado, chave;
    std::optional<ado::testing::TestAuthority> autoridade;
    std::optional<ado::testing::TrustedAuthority> confia;
    bool pronto = false;
    std::string motivo;
};

// The start's road to a server on another host (an address in a network namespace of the
// test's own): TLS with a certificate of an authority this machine trusts; the same server
// restarted without TLS refused, saying why, until Config.ini allows a plain link.
TEST_F(Programa, AServerOffThisMachineWithoutTlsIsRefusedUnlessConfigIniAllowsIt) {
    if (!ado::testing::have_openssl()) GTEST_SKIP() << "no openssl";
    using ado::testing::OtherHost;
    OutroHost outro;
    if (!outro.pronto) GTEST_SKIP() << outro.motivo;
    {
        PrivateServer servidor("bind-address=" + std::string(OtherHost::address) + "\n" + outro.tls());
        servidor.admin("CREATE USER 'pelisk'@'" + std::string(OtherHost::address) + "' IDENTIFIED BY '" +
                       PrivateServer::password + "'");
        servidor.admin("GRANT ALL PRIVILEGES ON *.* TO 'pelisk'@'" + std::string(OtherHost::address) + "'");
        servidor.fresh_database("fintaro_remoto");
        escrever_config("fintaro_remoto");
        const auto config = pasta_ / "Config.ini";
        vb::ini_write(config, fintaro::SecaoServidor, "Servidor", OtherHost::address);
        vb::ini_write(config, fintaro::SecaoServidor, "Porta", std::to_string(servidor.port()));
        auto cifra = [] {
            auto rs = fintaro::ConexaoDb->Execute(
                "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME = 'Ssl_cipher'");
            return rs->Fields(0).Value().to_string();
        };

        ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_[0].prompt);
        EXPECT_NE(cifra(), "");
        fintaro::DesconectarDb();

        servidor.restart("skip-ssl");
        mensagens_.clear();
        EXPECT_FALSE(fintaro::ConectarDb(true));
        ASSERT_EQ(mensagens_.size(), 1u);
        EXPECT_EQ(mensagens_[0].prompt.rfind("Atenção: O servidor de dados não oferece conexão segura (TLS): a "
                                             "conexão foi recusada. Ative o TLS no servidor.",
                                             0),
                  0u)
            << mensagens_[0].prompt;
        for (const char* valor : {"0", "sim", ""}) {
            vb::ini_write(config, fintaro::SecaoServidor, fintaro::ChaveSemTls, valor);
            EXPECT_FALSE(fintaro::ConectarDb(false)) << valor;
        }

        vb::ini_write(config, fintaro::SecaoServidor, fintaro::ChaveSemTls, "1");
        ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.size() > 1 ? mensagens_[1].prompt : "");
        EXPECT_EQ(cifra(), "");
        fintaro::DesconectarDb();
    }
}

// A frozen link to a server of another host, reached through TLS (a relay at that host's
// address stops passing anything, the links left open): the read ends with the lost link once
// the remote limit has passed since it went out, not later. The second link that asks the
// server whether it is still at the statement, itself through TLS and frozen too, counts
// in the limit (it took the wait to about twice the limit).
TEST_F(Programa, AFrozenLinkToAServerOffThisMachineIsToldByTheRemoteLimit) {
    if (!ado::testing::have_openssl()) GTEST_SKIP() << "no openssl";
    using ado::testing::OtherHost;
    OutroHost outro;
    if (!outro.pronto) GTEST_SKIP() << outro.motivo;
    // A limit of a few seconds tells the same as the program's ten (the limit it has is pinned
    // by LeiturasQueda): the wait ends at the limit, and a wait of twice it (the second link's)
    // is still past the bound below. The ten were waited out for nothing.
    struct Limite {
        Limite() { fintaro::LimiteRespostaRemota = 4; }
        ~Limite() { fintaro::LimiteRespostaRemota = 10; }
    } limite;
    {
        PrivateServer servidor("bind-address=127.0.0.1\n" + outro.tls());
        servidor.fresh_database("fintaro_congelado");
        fintaro::testing::Retransmissor rede(servidor.port(), OtherHost::address);
        escrever_config("fintaro_congelado");
        const auto config = pasta_ / "Config.ini";
        vb::ini_write(config, fintaro::SecaoServidor, "Servidor", OtherHost::address);
        vb::ini_write(config, fintaro::SecaoServidor, "Porta", std::to_string(rede.porta()));
        ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_[0].prompt);
        ASSERT_EQ(fintaro::ConexaoDb->CommandTimeout, fintaro::LimiteRespostaRemota);
        ASSERT_NE(fintaro::ConexaoDb->Execute("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE "
                                              "VARIABLE_NAME = 'Ssl_cipher'")
                      ->Fields(0).Value().to_string(),
                  "");
        rede.congelado = true;
        const auto antes = std::chrono::steady_clock::now();
        bool perdida = false;
        try {
            fintaro::LeituraSilenciosa silencio;
            fintaro::ConexaoDb->Execute("SELECT COUNT(*) FROM tbl_contas");
        } catch (const vb::Error& e) {
            perdida = fintaro::ErroDeConexao(e);
        }
        const auto passou = std::chrono::steady_clock::now() - antes;
        EXPECT_TRUE(perdida);
        EXPECT_GE(passou, std::chrono::seconds(fintaro::LimiteRespostaRemota) - std::chrono::milliseconds(100));
        EXPECT_LE(passou, std::chrono::seconds(fintaro::LimiteRespostaRemota) + std::chrono::milliseconds(1500))
            << std::chrono::duration_cast<std::chrono::milliseconds>(passou).count() << " ms";
        rede.congelado = false;
        fintaro::DesconectarDb();
    }
}

TEST_F(Programa, TheUpdateScriptGate) {
    abrir_base("fintaro_gate");
    escrever_config("fintaro_gate");
    int aplicadas = 0;
    fintaro::manutencao().AplicarAtualizacoes = [&] { ++aplicadas; };
    std::filesystem::create_directories(pasta_ / "Sql");
    struct Case {
        bool script, admin;
        const char* fim;
        const char* linha;
        int aplica;
    } cases[] = {
        {true, true, "", "", 1},   {true, false, "", "", 0},        {true, true, "fim", "", 0},
        {true, true, "", "/restore", 0}, {true, true, "", "x.ict", 0}, {false, true, "", "", 0},
        {true, true, "", "/m", 1},
    };
    for (const auto& c : cases) {
        aplicadas = 0;
        if (c.script)
            std::ofstream(pasta_ / "Sql" / "update.sql") << "SELECT 1;";
        else
            std::filesystem::remove(pasta_ / "Sql" / "update.sql");
        fintaro::AdministradorWindows = c.admin;
        fintaro::FinalizarSemPerguntar = c.fim;
        vb::set_command_line(c.linha);
        EXPECT_TRUE(fintaro::ConectarDb(true));
        EXPECT_EQ(aplicadas, c.aplica) << c.script << c.admin << c.fim << c.linha;
        EXPECT_EQ(std::filesystem::exists(pasta_ / "Sql" / "update.sql"), c.script);  // kept
    }
    fintaro::FinalizarSemPerguntar.clear();
}

}  // namespace
