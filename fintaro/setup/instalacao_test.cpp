#include "fintaro/setup/instalacao.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <mysql.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <functional>
#include <csignal>
#include <cstring>
#include <set>

#include <chrono>
#include <thread>
#include <fstream>
#include <sstream>

#include "fintaro/entries/FLanSimples.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/comum.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/telas.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/linha_lida.h"
#include "fintaro/startup/livros_compartilhados.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/servidor_local.h"
#include "fintaro/startup/startup_testing.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/vb/intrinsics.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/error.h"
#include "platform/base/ini.h"
#include "platform/data/connection.h"
#include "platform/data/local_server.h"
#include "platform/data/other_host_testing.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "platform/system/services.h"
#include "platform/system/system_testing.h"
#include "platform/display/display.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/runtime.h"

namespace {

namespace fs = std::filesystem;

std::string conteudo(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}


mode_t modo(const fs::path& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// A user id that no account of this machine has: another user, made for the test alone.
uid_t usuario_estranho() {
    for (uid_t u = 61000 + static_cast<uid_t>(::getpid() % 1000);; ++u)
        if (!::getpwuid(u) && !::getgrgid(u)) return u;
}

// Runs a program as `uid` (its own group, no other groups); its exit status.
int executar_como(uid_t uid, const std::vector<std::string>& args) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int nulo = ::open("/dev/null", O_RDWR);
        ::dup2(nulo, 0);
        ::dup2(nulo, 1);
        ::dup2(nulo, 2);
        if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(120);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A server of another user's: a folder of theirs in /tmp with a socket in it that takes every
// connection and counts it. Ended with the test.
class ServidorFalso {
public:
    ServidorFalso(const fs::path& pasta, uid_t dono) : pasta_(pasta) {
        int contagem[2], pronto[2];
        if (::pipe(contagem) != 0 || ::pipe(pronto) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(contagem[0]);
            ::close(pronto[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(dono) != 0 || ::setuid(dono) != 0) ::_exit(120);
            if (::mkdir(pasta.c_str(), 0755) != 0) ::_exit(121);
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            const std::string caminho = (pasta / "mariadbd.sock").string();
            std::memcpy(a.sun_path, caminho.c_str(), std::min(caminho.size(), sizeof a.sun_path - 1));
            if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 8) != 0) ::_exit(122);
            ::chmod(caminho.c_str(), 0777);
            (void)!::write(pronto[1], "1", 1);
            for (;;) {
                const int c = ::accept(s, nullptr, nullptr);
                if (c < 0) continue;
                (void)!::write(contagem[1], "x", 1);
                ::close(c);
            }
        }
        ::close(contagem[1]);
        ::close(pronto[1]);
        char b = 0;
        pronto_ = ::read(pronto[0], &b, 1) == 1;
        ::close(pronto[0]);
        canal_ = contagem[0];
        ::fcntl(canal_, F_SETFL, O_NONBLOCK);
    }
    ~ServidorFalso() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (canal_ >= 0) ::close(canal_);
        std::error_code ec;
        fs::remove_all(pasta_, ec);
    }
    bool pronto() const { return pronto_; }
    // The connections it took so far.
    int ligacoes() {
        char buf[64];
        for (ssize_t n; (n = ::read(canal_, buf, sizeof buf)) > 0;) contadas_ += static_cast<int>(n);
        return contadas_;
    }

private:
    fs::path pasta_;
    pid_t pid_ = -1;
    int canal_ = -1;
    bool pronto_ = false;
    int contadas_ = 0;
};

// A link of the test's own: as `usuario` without a password, through the socket or TCP.
MYSQL* ligar(const std::string& usuario, const std::string& socket, unsigned porta = 0) {
    MYSQL* m = mysql_init(nullptr);
    unsigned protocolo = porta ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocolo);
    unsigned espera = 3;
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &espera);
    if (mysql_real_connect(m, porta ? "127.0.0.1" : "localhost", usuario.c_str(), "", nullptr, porta,
                           porta ? nullptr : socket.c_str(), 0))
        return m;
    mysql_close(m);
    return nullptr;
}

std::vector<std::string> valores(MYSQL* m, const std::string& sql) {
    std::vector<std::string> out;
    if (mysql_query(m, sql.c_str()) != 0) return {"erro: " + std::string(mysql_error(m))};
    MYSQL_RES* r = mysql_store_result(m);
    if (!r) return out;
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        std::string l;
        for (unsigned i = 0; i < mysql_num_fields(r); ++i) l += (i ? "|" : "") + std::string(row[i] ? row[i] : "NULL");
        out.push_back(l);
    }
    mysql_free_result(r);
    return out;
}

// The TCP ports a process listens on (from /proc: its sockets against the kernel's tables).
std::vector<unsigned> portas_ouvidas(int pid) {
    std::set<std::string> inodes;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::string alvo = fs::read_symlink(e.path(), ec).string();
        if (alvo.rfind("socket:[", 0) == 0) inodes.insert(alvo.substr(8, alvo.size() - 9));
    }
    std::vector<unsigned> portas;
    for (const char* tabela : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(tabela);
        std::string linha;
        std::getline(in, linha);
        while (std::getline(in, linha)) {
            std::istringstream c(linha);
            std::string sl, local, remoto, estado, filas, tempo, retransmissoes, uid, espera, inode;
            c >> sl >> local >> remoto >> estado >> filas >> tempo >> retransmissoes >> uid >> espera >> inode;
            if (estado == "0A" && inodes.count(inode))
                portas.push_back(static_cast<unsigned>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16)));
        }
    }
    return portas;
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
// every state of its service. The folder's path holds blanks, quotes and accents, as a
// user's ("Minhas Finanças") may: every tool and setting is handed it.
class Instalacao : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        casa_ = new win::testing::PrivateHome();
        pasta_ = fs::path("/tmp") / ("fintaro setup 'Minhas Finanças\"-" + std::to_string(::getpid()));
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
    // Runs `sql` on `servidor` through the mariadb client as its administrator does (README);
    // its exit status, and what it wrote in `dito`.
    int preparar(ado::testing::PrivateServer& servidor, const std::string& sql, std::string* dito = nullptr,
                 const char* opcao = nullptr) {
        const fs::path arquivo = pasta_ / "conta-remota.sql", saida = pasta_ / "conta-remota.txt";
        std::ofstream(arquivo) << sql;
        pid_t pid = ::fork();
        if (pid == 0) {
            int entrada = ::open(arquivo.c_str(), O_RDONLY);
            int escrita = ::open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(entrada, 0);
            ::dup2(escrita, 1);
            ::dup2(escrita, 2);
            ::execl("/usr/bin/mariadb", "mariadb", "--no-defaults", "--protocol=tcp", "-h127.0.0.1",
                    ("-P" + std::to_string(servidor.port())).c_str(), ("-u" + std::string(servidor.user)).c_str(),
                    ("-p" + std::string(servidor.password)).c_str(), opcao, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (dito) *dito = conteudo(saida);
        fs::remove(arquivo);
        fs::remove(saida);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // What `servidor` holds of accounts, grants and databases.
    static std::vector<std::string> estado_do_servidor(ado::testing::PrivateServer& servidor) {
        MYSQL* m = mysql_init(nullptr);
        if (!mysql_real_connect(m, "localhost", servidor.user, servidor.password, nullptr, 0, servidor.socket().c_str(), 0))
            return std::vector<std::string>{"erro: " + std::string(mysql_error(m))};
        std::vector<std::string> tudo;
        for (const char* sql : {"SELECT User, Host, plugin, authentication_string FROM mysql.user ORDER BY 1, 2",
                                "SELECT Host, Db, User FROM mysql.db ORDER BY 1, 2, 3", "SHOW DATABASES"})
            for (std::string& l : valores(m, sql)) tudo.push_back(std::move(l));
        mysql_close(m);
        return tudo;
    }
    static std::string senha_de(const fs::path& pasta) {
        return fintaro::Qj().QJ_Decriptografar(vb::ini_read(pasta / "Config.ini", fintaro::SecaoServidor, "Senha"), "");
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
    // The server, on the written my.ini, with the program it serves in its environment.
    ASSERT_GE(def->command.size(), 5u);
    EXPECT_EQ(def->command.at(1).rfind(std::string(fintaro::VariavelProgramaServido) + "=/", 0), 0u) << def->command.at(1);
    // Then the allocator's setting (ComandoComAlocador), the server and its my.ini.
    EXPECT_EQ(def->command.at(2), std::string(fintaro::VariavelAlocador) + "=" + fintaro::ValorAlocador);
    EXPECT_EQ(def->command.at(4), "--defaults-file=" + (pasta_ / "Servidor" / "my.ini").string());

    auto my_ini = pasta_ / "Servidor" / "my.ini";
    EXPECT_EQ(vb::ini_read(my_ini, "mysqld", "bind-address"), "127.0.0.1");
    EXPECT_EQ(vb::ini_read(my_ini, "mysqld", "table_cache"), "256");
    EXPECT_EQ(ado::read_server_option(my_ini, "socket"), (pasta_ / "Servidor" / "mariadbd.sock").string());
    EXPECT_EQ(ado::read_server_option(my_ini, "datadir"), (pasta_ / "Servidor" / "data").string());
    // The server's undo in tablespaces of their own, made with the data folder.
    EXPECT_EQ(ado::read_server_option(my_ini, "innodb_undo_tablespaces"), "3");
    EXPECT_EQ(ado::read_server_option(my_ini, "innodb_undo_log_truncate"), "ON");
    EXPECT_TRUE(fs::exists(pasta_ / "Servidor" / "data" / "undo001"));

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
    // The account reaches its own database only, and the two a restore stages in.
    EXPECT_THROW(fintaro::ConexaoDb->Execute("SELECT COUNT(*) FROM mysql.user"), vb::Error);
    for (const char* sufixo : {"_restauracao", "_anterior"}) {
        const std::string nome = "`" + opcoes_.base + sufixo + "`";
        EXPECT_NO_THROW(fintaro::ConexaoDb->Execute("CREATE DATABASE " + nome)) << nome;
        EXPECT_NO_THROW(fintaro::ConexaoDb->Execute("DROP DATABASE " + nome)) << nome;
    }
    EXPECT_THROW(fintaro::ConexaoDb->Execute("CREATE DATABASE `" + opcoes_.base + "Xrestauracao`"), vb::Error);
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

// A socket that my.ini names and that fits stays where it is: the set-up keeps it as the
// start does, registers the service to wait for it there, and the program reaches it there.
TEST_F(Instalacao, TheSetUpKeepsTheSocketMyIniNames) {
    const auto my_ini = pasta_ / "Servidor" / "my.ini";
    const std::string antes = conteudo(my_ini);
    const std::string outro = (pasta_ / "Servidor" / "outro.sock").string();
    ASSERT_TRUE(win::StopServiceAndWait(fintaro::NomeServico, std::chrono::seconds(60)));
    for (const char* secao : {"client", "mysqld"})
        fintaro::GarantirOpcao(my_ini.string(), secao, "socket", fintaro::OpcaoCaminho(outro));
    auto r = fintaro::Instalar(opcoes_);
    EXPECT_TRUE(r.servico_registrado);
    EXPECT_EQ(ado::read_server_option(my_ini, "socket"), outro);
    EXPECT_EQ(vb::ini_read(my_ini, "client", "socket"), vb::ini_read(my_ini, "mysqld", "socket"));
    EXPECT_EQ(win::FindService(fintaro::NomeServico)->ready, "unix:" + outro);
    ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_[0].prompt);
    EXPECT_NE(fintaro::StringConexao.find("Socket=" + outro), std::string::npos);
    EXPECT_EQ(fintaro::ConexaoDb->Execute("SELECT @@socket")->Fields(0).Value().to_string(), outro);
    fintaro::DesconectarDb();

    // my.ini as it was: the next start follows it, the service too.
    ASSERT_TRUE(win::StopServiceAndWait(fintaro::NomeServico, std::chrono::seconds(60)));
    std::ofstream(my_ini, std::ios::binary) << antes;
    ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_[0].prompt);
    fintaro::DesconectarDb();
    EXPECT_EQ(win::FindService(fintaro::NomeServico)->ready, "unix:" + (pasta_ / "Servidor" / "mariadbd.sock").string());
    EXPECT_EQ(conteudo(my_ini), antes);
}

TEST_F(Instalacao, TheServerIsTheUsersAloneNoTcpRootBySocketCredentialsOnly) {
    auto servidor = pasta_ / "Servidor";
    std::string socket = (servidor / "mariadbd.sock").string();
    EXPECT_EQ(vb::ini_read(servidor / "my.ini", "mysqld", "skip-networking"), "1");
    EXPECT_EQ(vb::ini_read(servidor / "my.ini", "mysqld", "innodb_buffer_pool_size"), fintaro::TamanhoBufferPool());
    auto pid = win::ServiceProcess(fintaro::NomeServico);
    ASSERT_TRUE(pid);
    EXPECT_TRUE(portas_ouvidas(*pid).empty());
    EXPECT_EQ(modo(servidor), 0700u);
    EXPECT_EQ(modo(servidor / "data"), 0700u);
    EXPECT_EQ(modo(servidor / "my.ini"), 0600u);
    EXPECT_EQ(modo(pasta_ / "Config.ini"), 0600u);

    // The program's link goes through the socket.
    ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_[0].prompt);
    EXPECT_NE(fintaro::StringConexao.find("Socket=" + socket), std::string::npos);
    auto rs = fintaro::ConexaoDb->Execute(
        "SELECT USER() LIKE '%@localhost', @@skip_networking, @@local_infile, @@tmpdir");
    EXPECT_EQ(rs->Fields(0).Value().to_int32(), 1);
    EXPECT_EQ(rs->Fields(1).Value().to_int32(), 1);
    EXPECT_EQ(rs->Fields(2).Value().to_int32(), 0);
    // Its temporary tables (the user's rows, sorted) stay in the private folder too.
    EXPECT_EQ(rs->Fields(3).Value().to_string(), (servidor / "tmp").string());
    EXPECT_EQ(modo(servidor / "tmp"), 0700u);

    // root exists for this machine's socket only, and only by socket credentials; no
    // account is without a password.
    MYSQL* m = ligar(fintaro::UsuarioDoSistema(), socket);
    ASSERT_TRUE(m);
    EXPECT_EQ(valores(m, "SELECT User, Host, JSON_VALUE(Priv, '$.plugin'), IFNULL(JSON_LENGTH(Priv, '$.auth_or'), 0) "
                         "FROM mysql.global_priv WHERE User IN ('root', '')"),
              (std::vector<std::string>{"root|localhost|unix_socket|0"}));
    EXPECT_EQ(valores(m, "SELECT User FROM mysql.user WHERE authentication_string = '' AND plugin IN "
                         "('', 'mysql_native_password') AND User <> 'mariadb.sys'"),
              std::vector<std::string>{});
    mysql_close(m);
}

// Another user of the machine reaches nothing of the server: not its folder, its settings,
// its socket or a TCP port; and were the folder open, neither root nor the program's
// account lets it in without a password.
TEST_F(Instalacao, TheServerStartsWithASmallPoolThatTheProgramGrowsWhileItRuns) {
    auto servidor = pasta_ / "Servidor";
    const std::string socket = (servidor / "mariadbd.sock").string();
    EXPECT_EQ(vb::ini_read(servidor / "my.ini", "mysqld", "innodb_buffer_pool_size"), "48M");
    EXPECT_EQ(vb::ini_read(servidor / "my.ini", "mysqld", "innodb_buffer_pool_size_max"),
              fintaro::TamanhoMaximoBufferPool());
    MYSQL* m = ligar(fintaro::UsuarioDoSistema(), socket);
    ASSERT_TRUE(m);
    EXPECT_EQ(valores(m, "SELECT @@innodb_buffer_pool_size"), (std::vector<std::string>{"50331648"}));
    // A smaller pool (as a server left by another start may have) grows back to what the books
    // need while the server runs, and the program's start does it.
    ASSERT_EQ(mysql_query(m, "SET GLOBAL innodb_buffer_pool_size = 33554432"), 0) << mysql_error(m);
    EXPECT_EQ(valores(m, "SELECT @@innodb_buffer_pool_size"), (std::vector<std::string>{"33554432"}));
    fintaro::AjustarBufferPool(socket, opcoes_.base);
    EXPECT_EQ(valores(m, "SELECT @@innodb_buffer_pool_size"), (std::vector<std::string>{"50331648"}));
    ASSERT_EQ(mysql_query(m, "SET GLOBAL innodb_buffer_pool_size = 33554432"), 0) << mysql_error(m);
    ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_[0].prompt);
    EXPECT_EQ(valores(m, "SELECT @@innodb_buffer_pool_size"), (std::vector<std::string>{"50331648"}));
    fintaro::DesconectarDb();
    mysql_close(m);
}

TEST_F(Instalacao, AnotherUserReachesNothingOfTheServer) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user can only be made as root";
    if (::access("/usr/bin/mariadb", X_OK) != 0) GTEST_SKIP() << "no mariadb client";
    uid_t outro = usuario_estranho();
    auto servidor = pasta_ / "Servidor";
    std::string socket = (servidor / "mariadbd.sock").string();
    ::chmod(pasta_.c_str(), 0755);  // the program folder itself may be seen; what is inside may not
    auto cliente = [&](const std::string& usuario) {
        return std::vector<std::string>{"/usr/bin/mariadb", "--no-defaults", "-S", socket, "-u", usuario,
                                        "--skip-password", "-e", "SELECT 1"};
    };
    // As ourselves the client gets in (the checks below fail for the right reason).
    ASSERT_EQ(executar_como(::geteuid(), cliente(fintaro::UsuarioDoSistema())), 0);

    EXPECT_NE(executar_como(outro, {"/bin/cat", (pasta_ / "Config.ini").string()}), 0);
    EXPECT_NE(executar_como(outro, {"/bin/ls", servidor.string()}), 0);
    EXPECT_NE(executar_como(outro, {"/bin/cat", (servidor / "my.ini").string()}), 0);
    EXPECT_NE(executar_como(outro, cliente("root")), 0);
    EXPECT_NE(executar_como(outro, {"/usr/bin/mariadb", "--no-defaults", "--protocol=tcp", "-h127.0.0.1",
                                    "-P" + std::to_string(opcoes_.porta), "-uroot", "--skip-password", "-e",
                                    "SELECT 1"}),
              0);

    // With the folder opened up, the accounts still hold.
    ::chmod(servidor.c_str(), 0711);
    EXPECT_NE(executar_como(outro, cliente("root")), 0);
    EXPECT_NE(executar_como(outro, cliente("fintaro")), 0);
    EXPECT_NE(executar_como(outro, cliente(fintaro::UsuarioDoSistema())), 0);
    ::chmod(servidor.c_str(), 0700);
}

// A folder made by an earlier version: the server on TCP, root without a password on
// 127.0.0.1, the settings, the backups and the buffer pool as they were. The next start of
// the program makes it private and goes on working.
TEST_F(Instalacao, AnEarlierVersionsServerIsMadePrivateAtTheNextStart) {
    auto servidor = pasta_ / "Servidor";
    auto my_ini = servidor / "my.ini";
    std::string socket = (servidor / "mariadbd.sock").string();
    unsigned porta = fintaro::testing::PortaLivre();
    {
        MYSQL* m = ligar(fintaro::UsuarioDoSistema(), socket);
        ASSERT_TRUE(m);
        for (const char* sql : {"ALTER USER root@localhost IDENTIFIED VIA mysql_native_password USING PASSWORD('')",
                                "CREATE USER root@'127.0.0.1'", "GRANT ALL ON *.* TO root@'127.0.0.1' WITH GRANT OPTION"})
            ASSERT_EQ(mysql_query(m, sql), 0) << mysql_error(m);
        mysql_close(m);
    }
    ASSERT_TRUE(win::StopServiceAndWait(fintaro::NomeServico, std::chrono::seconds(60)));
    vb::ini_delete_key(my_ini, "mysqld", "skip-networking");
    vb::ini_delete_key(my_ini, "mysqld", "local-infile");
    vb::ini_delete_key(my_ini, "mysqld", "tmpdir");
    vb::ini_write(my_ini, "mysqld", "port", std::to_string(porta));
    vb::ini_write(my_ini, "mysqld", "innodb_buffer_pool_size", "46M");
    // Its memory as it was: the key cache its my.ini named, a pool allowed an eighth of a large
    // machine, the Aria cache and the performance schema left to the server.
    vb::ini_write(my_ini, "mysqld", "key_buffer_size", "25M");
    vb::ini_write(my_ini, "mysqld", "innodb_buffer_pool_size_max", "2944M");
    for (const char* chave : {"aria_pagecache_buffer_size", "performance_schema"})
        vb::ini_delete_key(my_ini, "mysqld", chave);
    fs::create_directories(pasta_ / "Backups");
    std::ofstream(pasta_ / "Backups" / "copia.zip") << "linhas";
    ::chmod((pasta_ / "Backups").c_str(), 0755);
    ::chmod((pasta_ / "Backups" / "copia.zip").c_str(), 0644);
    ::chmod((pasta_ / "Config.ini").c_str(), 0644);
    ::chmod(my_ini.c_str(), 0644);
    {
        auto scm = win::OpenSCManager(nullptr, nullptr, win::SC_MANAGER_ALL_ACCESS);
        auto svc = win::OpenService(scm, fintaro::NomeServico, win::SERVICE_START);
        win::StartService(svc, 0, nullptr);
        win::CloseServiceHandle(svc);
        win::CloseServiceHandle(scm);
    }
    MYSQL* velho = nullptr;
    for (int i = 0; i < 300 && !velho; ++i) {
        velho = ligar("root", "", porta);
        if (!velho) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(velho) << "the earlier form: root without a password on TCP";
    mysql_close(velho);

    ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_[0].prompt);
    EXPECT_TRUE(fintaro::UltimoRelatoServico.migrado);
    EXPECT_EQ(fintaro::ConexaoDb->Execute("SELECT COUNT(*) FROM tbl_bancos")->Fields(0).Value().to_int32(), 27);
    fintaro::DesconectarDb();

    EXPECT_FALSE(ligar("root", "", porta)) << "no TCP any more";
    auto pid = win::ServiceProcess(fintaro::NomeServico);
    ASSERT_TRUE(pid);
    EXPECT_TRUE(portas_ouvidas(*pid).empty());
    EXPECT_EQ(vb::ini_read(my_ini, "mysqld", "skip-networking"), "1");
    EXPECT_EQ(vb::ini_read(my_ini, "mysqld", "innodb_buffer_pool_size"), fintaro::TamanhoBufferPool());
    EXPECT_EQ(ado::read_server_option(my_ini, "tmpdir"), (servidor / "tmp").string());
    MYSQL* m = ligar(fintaro::UsuarioDoSistema(), socket);
    ASSERT_TRUE(m);
    EXPECT_EQ(valores(m, "SELECT User, Host, JSON_VALUE(Priv, '$.plugin') FROM mysql.global_priv WHERE User = 'root'"),
              (std::vector<std::string>{"root|localhost|unix_socket"}));
    // The running server took the small memory settings.
    std::string pool = fintaro::TamanhoBufferPool(), pool_max = fintaro::TamanhoMaximoBufferPool();
    pool.pop_back();
    pool_max.pop_back();
    EXPECT_EQ(valores(m, "SELECT @@key_buffer_size DIV 1024, @@aria_pagecache_buffer_size DIV 1048576, "
                         "@@performance_schema, @@innodb_buffer_pool_size DIV 1048576, "
                         "@@innodb_buffer_pool_size_max DIV 1048576"),
              (std::vector<std::string>{"1024|8|0|" + pool + "|" + pool_max}));
    mysql_close(m);
    EXPECT_EQ(modo(pasta_ / "Config.ini"), 0600u);
    EXPECT_EQ(modo(my_ini), 0600u);
    EXPECT_EQ(modo(pasta_ / "Backups"), 0700u);
    EXPECT_EQ(modo(pasta_ / "Backups" / "copia.zip"), 0600u);

    // The next start finds nothing left to do.
    ASSERT_TRUE(fintaro::ConectarDb(true));
    EXPECT_FALSE(fintaro::UltimoRelatoServico.migrado);
    EXPECT_EQ(fintaro::UltimoRelatoServico.partidas, 0);
    fs::remove_all(pasta_ / "Backups");
}

// Whether the process runs with the allocator's setting in its environment. The C library
// cuts the variable's text at each ':' in place as it reads it, so /proc shows its parts
// one after another: each part is looked for whole.
bool com_ajuste_do_alocador(int pid) {
    const std::string ambiente = '\0' + conteudo("/proc/" + std::to_string(pid) + "/environ");
    std::vector<std::string> partes;
    std::istringstream in(std::string(fintaro::VariavelAlocador) + "=" + fintaro::ValorAlocador);
    for (std::string v; std::getline(in, v, ':');) partes.push_back(v);
    std::size_t onde = ambiente.find('\0' + partes.front());
    if (onde == std::string::npos) return false;
    ++onde;
    for (const std::string& parte : partes) {
        const std::string lido = ambiente.substr(onde, parte.size() + 1);
        if (lido != parte + ':' && lido != parte + '\0') return false;
        onde += parte.size() + 1;
    }
    return true;
}

// The server runs with the allocator's setting in its environment: the set-up's service starts
// it so, and the service of an earlier version (the server started without it) is given it at
// the program's next start, which starts the server again with it.
TEST_F(Instalacao, TheServerRunsWithTheAllocatorsSettingAlsoAfterAnEarlierVersion) {
    const std::string ajuste = std::string(fintaro::VariavelAlocador) + "=" + fintaro::ValorAlocador;
    ASSERT_TRUE(fintaro::ConectarDb(true));
    fintaro::DesconectarDb();
    auto pid = win::ServiceProcess(fintaro::NomeServico);
    ASSERT_TRUE(pid);
    EXPECT_TRUE(com_ajuste_do_alocador(*pid));

    auto def = win::FindService(fintaro::NomeServico);
    ASSERT_TRUE(def);
    ASSERT_TRUE(win::StopServiceAndWait(fintaro::NomeServico, std::chrono::seconds(60)));
    const auto sem = std::remove(def->command.begin(), def->command.end(), ajuste);
    ASSERT_NE(sem, def->command.end());
    def->command.erase(sem, def->command.end());
    ASSERT_TRUE(win::RegisterService(*def));
    {
        auto scm = win::OpenSCManager(nullptr, nullptr, win::SC_MANAGER_ALL_ACCESS);
        auto svc = win::OpenService(scm, fintaro::NomeServico, win::SERVICE_START);
        win::StartService(svc, 0, nullptr);
        win::CloseServiceHandle(svc);
        win::CloseServiceHandle(scm);
    }
    for (int i = 0; i < 600 && win::ServiceState(fintaro::NomeServico) != win::SERVICE_RUNNING; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pid = win::ServiceProcess(fintaro::NomeServico);
    ASSERT_TRUE(pid);
    ASSERT_FALSE(com_ajuste_do_alocador(*pid)) << "the earlier form: the allocator's defaults";

    ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_[0].prompt);
    EXPECT_EQ(fintaro::ConexaoDb->Execute("SELECT COUNT(*) FROM tbl_bancos")->Fields(0).Value().to_int32(), 27);
    fintaro::DesconectarDb();
    def = win::FindService(fintaro::NomeServico);
    ASSERT_TRUE(def);
    EXPECT_EQ(std::count(def->command.begin(), def->command.end(), ajuste), 1);
    pid = win::ServiceProcess(fintaro::NomeServico);
    ASSERT_TRUE(pid);
    EXPECT_TRUE(com_ajuste_do_alocador(*pid));

    // The next start finds nothing left to do.
    ASSERT_TRUE(fintaro::ConectarDb(true));
    EXPECT_EQ(fintaro::UltimoRelatoServico.partidas, 0);
    EXPECT_EQ(win::ServiceProcess(fintaro::NomeServico), pid);
}

// One service per user runs one program folder's server: a set-up of a second folder is
// refused with the first one named, and the first keeps working; a program started in the
// second folder says whose the service is.
TEST_F(Instalacao, ASecondProgramFolderIsRefusedWithTheFirstNamed) {
    fs::path segunda = pasta_.string() + "-segunda";
    fs::remove_all(segunda);
    fintaro::OpcoesInstalacao o = opcoes_;
    o.pasta = segunda.string();
    try {
        fintaro::Instalar(o);
        ADD_FAILURE() << "a second folder took the service over";
    } catch (const vb::Error& e) {
        EXPECT_NE(e.description().find(pasta_.string()), std::string::npos) << e.description();
    }
    EXPECT_FALSE(fs::exists(segunda / "Servidor" / "data" / "mysql"));
    auto def = win::FindService(fintaro::NomeServico);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->working_folder, pasta_ / "Servidor");
    ASSERT_TRUE(fintaro::ConectarDb(true));
    fintaro::DesconectarDb();

    // A copy of the settings in the second folder: the program there does not start the
    // first folder's server and names it.
    fs::create_directories(segunda / "Servidor");
    fs::copy_file(pasta_ / "Config.ini", segunda / "Config.ini");
    std::ofstream(segunda / "Servidor" / "my.ini")
        << "[mysqld]\nsocket=" << ado::option_value((segunda / "Servidor" / "mariadbd.sock").string()) << "\n";
    ASSERT_TRUE(win::StopServiceAndWait(fintaro::NomeServico, std::chrono::seconds(60)));
    ::setenv("FINTARO_HOME", segunda.c_str(), 1);
    mensagens_.clear();
    EXPECT_FALSE(fintaro::ConectarDb(true));
    ::setenv("FINTARO_HOME", pasta_.c_str(), 1);
    EXPECT_EQ(fintaro::UltimoRelatoServico.partidas, 0);
    EXPECT_EQ(fintaro::UltimoRelatoServico.outra_pasta, pasta_.string());
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("é o da pasta " + pasta_.string()), std::string::npos) << mensagens_[0].prompt;

    // A service left behind by a folder that is gone belongs to nobody.
    auto guardado = *def;
    def->working_folder = segunda / "sumiu" / "Servidor";
    ASSERT_TRUE(win::RegisterService(*def));
    EXPECT_FALSE(fintaro::OutraPastaDoServico(segunda.string()));
    ASSERT_TRUE(win::RegisterService(guardado));
    EXPECT_EQ(fintaro::OutraPastaDoServico(segunda.string()), pasta_.string());
    fs::remove_all(segunda);
    EXPECT_TRUE(fintaro::ConectarDb(true));
}

// A server of another host as docs/servidor-compartilhado.md sets it up: TLS with a certificate
// of an authority (a test's own), reached here on 127.0.0.1 by its administrator's client and by
// links that ask for TLS themselves.
class ServidorComTls {
public:
    explicit ServidorComTls(const std::string& opcoes = {}) {
        char modelo[] = "/tmp/fintaro-tls-XXXXXX";
        if (!::mkdtemp(modelo)) throw std::runtime_error("mkdtemp");
        pasta_ = modelo;
        autoridade_.emplace(pasta_);
        const auto [certificado, chave] = autoridade_->issue("servidor", {"IP:127.0.0.1"});
        servidor_.emplace("ssl-cert=" + certificado.string() + "\nssl-key=" + chave.string() + "\n" + opcoes);
    }
    ~ServidorComTls() {
        servidor_.reset();
        std::error_code ec;
        fs::remove_all(pasta_, ec);
    }
    ado::testing::PrivateServer& operator*() { return *servidor_; }
    ado::testing::PrivateServer* operator->() { return &*servidor_; }

private:
    fs::path pasta_;
    std::optional<ado::testing::TestAuthority> autoridade_;
    std::optional<ado::testing::PrivateServer> servidor_;
};

// `sql` run as `conta` on `servidor` over TCP, through TLS (or in clear with `claro`): its rows,
// or "erro: " and why the server refused.
std::vector<std::string> como_conta(ado::testing::PrivateServer& servidor, const std::string& conta,
                                    const std::string& senha, const std::string& sql, bool claro = false) {
    MYSQL* m = mysql_init(nullptr);
    unsigned tcp = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &tcp);
    if (!claro) {
        my_bool sim = 1;
        mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &sim);
    }
    std::vector<std::string> out;
    if (!mysql_real_connect(m, "127.0.0.1", conta.c_str(), senha.c_str(), nullptr, servidor.port(), nullptr, 0))
        out = {"erro: " + std::string(mysql_error(m))};
    else
        out = valores(m, sql);
    mysql_close(m);
    return out;
}

// A computer of its own for the tests: a program folder with a copy of this one's Config.ini
// (its server is the suite's; a folder not the service's own leaves the service's accounts be).
fs::path outro_computador(const fs::path& pasta, const std::string& nome) {
    const fs::path pc = pasta.string() + "-" + nome;
    fs::remove_all(pc);
    fs::create_directories(pc);
    fs::copy_file(pasta / "Config.ini", pc / "Config.ini");
    return pc;
}

// A server of another host, prepared as the page says: the statements printed on a computer run
// there by its administrator through the mariadb client. The computer now has an account of its
// own, named after it, with a password made for it on it (never printed); the account reaches
// the books and may stage a restore through the role, and only through TLS: a link in clear is
// refused by the server (also with require_secure_transport). Printing again changes nothing.
TEST_F(Instalacao, TheStatementsPrintedPrepareThisComputersOwnAccountReachableOnlyThroughTls) {
    if (::access("/usr/bin/mariadb", X_OK) != 0) GTEST_SKIP() << "no mariadb client";
    if (!ado::testing::have_openssl()) GTEST_SKIP() << "no openssl";
    ServidorComTls outro;
    const fs::path pc = outro_computador(pasta_, "pc");
    const std::string senha_antes = senha_de(pc);
    const std::string sql = fintaro::ContaRemota(pc.string(), "%");
    const std::string conta = vb::ini_read(pc / "Config.ini", fintaro::SecaoServidor, "Usuário");
    char maquina[256] = {};
    ::gethostname(maquina, sizeof maquina - 1);
    EXPECT_EQ(conta, fintaro::NomeContaDestePc(maquina));
    const std::string senha = senha_de(pc);
    EXPECT_NE(senha, senha_antes) << "a password of its own, not the one it had (maybe copied)";
    EXPECT_EQ(senha.size(), 24u);
    EXPECT_EQ(modo(pc / "Config.ini"), 0600u);
    EXPECT_EQ(fintaro::ContaRemota(pc.string(), "%"), sql) << "printed again: the same account and password";
    std::string dito;
    ASSERT_EQ(preparar(*outro, sql, &dito), 0) << dito;
    ASSERT_EQ(preparar(*outro, sql, &dito), 0) << "a second run: " << dito;

    EXPECT_EQ(como_conta(*outro, conta, senha, "SELECT COUNT(*) FROM `" + opcoes_.base + "`.tbl_bancos"),
              std::vector<std::string>{"27"});
    EXPECT_EQ(como_conta(*outro, conta, senha, "SELECT CURRENT_ROLE()"), std::vector<std::string>{"fintaro_livros"});
    for (const char* sufixo : {"_restauracao", "_anterior"})
        for (const char* verbo : {"CREATE", "DROP"})
            EXPECT_EQ(como_conta(*outro, conta, senha, std::string(verbo) + " DATABASE `" + opcoes_.base + sufixo + "`"),
                      std::vector<std::string>{})
                << verbo << sufixo;
    EXPECT_EQ(como_conta(*outro, conta, senha, "SELECT COUNT(*) FROM mysql.user").at(0).rfind("erro: ", 0), 0u);
    // The account writes the books' rows and no more: every change of the structure, a drop
    // of the books and a grant are refused; what the program does while it runs is not.
    const std::string livros = "`" + opcoes_.base + "`.";
    for (const std::string& sql : std::vector<std::string>{"DROP DATABASE `" + opcoes_.base + "`", "DROP TABLE " + livros + "tbl_contas",
          "TRUNCATE TABLE " + livros + "tbl_contas", "ALTER TABLE " + livros + "tbl_contas ADD COLUMN C_X INT",
          "CREATE TABLE " + livros + "tbl_x (a INT)", "CREATE INDEX ix_x ON " + livros + "tbl_contas (C_NOME)",
          "DROP TRIGGER " + livros + "trg_alteracao_contas_inclusao",
          "CREATE TRIGGER " + livros + "trg_x AFTER INSERT ON " + livros + "tbl_contas FOR EACH ROW SET @x = 1",
          "CREATE OR REPLACE VIEW " + livros + "SALDOCONTAS AS SELECT 1", "DROP VIEW " + livros + "SALDOCONTAS",
          "RENAME TABLE " + livros + "tbl_contas TO " + livros + "tbl_y",
          "GRANT SELECT ON " + livros + "* TO " + conta, "GRANT fintaro_estrutura TO " + conta,
          "SET ROLE fintaro_estrutura"}) {
        const auto r = como_conta(*outro, conta, senha, sql);
        EXPECT_TRUE(!r.empty() && r[0].rfind("erro: ", 0) == 0) << sql << ": " << ::testing::PrintToString(r);
    }
    for (const std::string& sql : std::vector<std::string>{"INSERT INTO " + livros + "tbl_contas (C_NOME) VALUES ('Conta da conta')",
          "UPDATE " + livros + "tbl_contas SET C_NOME = 'Conta' WHERE C_NOME = 'Conta da conta'",
          "DELETE FROM " + livros + "tbl_contas WHERE C_NOME = 'Conta'",
          "CREATE TEMPORARY TABLE " + livros + "tmp_x (a INT)", "LOCK TABLES " + livros + "tbl_contas WRITE",
          "SHOW CREATE VIEW " + livros + "SALDOCONTAS"}) {
        const auto r = como_conta(*outro, conta, senha, sql);
        EXPECT_TRUE(r.empty() || r[0].rfind("erro: ", 0) != 0) << sql << ": " << ::testing::PrintToString(r);
    }
    // The issue's own check: a client that refuses TLS gets nothing for the account.
    const auto claro = como_conta(*outro, conta, senha, "SELECT COUNT(*) FROM `" + opcoes_.base + "`.tbl_financeiro", true);
    ASSERT_EQ(claro.size(), 1u);
    EXPECT_NE(claro[0].find("Access denied"), std::string::npos) << claro[0];
    // Neither the statements nor the file they are saved in give the password away; the file is
    // readable by its user alone.
    EXPECT_EQ(sql.find(senha), std::string::npos);
    EXPECT_NE(sql.find("IDENTIFIED BY PASSWORD '" + fintaro::HashSenhaNativa(senha) + "' REQUIRE SSL"), std::string::npos);
    const fs::path arquivo = pc / "conta-remota.sql";
    ::umask(022);
    fintaro::GravarArquivoPrivado(arquivo.string(), sql);
    EXPECT_EQ(modo(arquivo), 0600u);
    EXPECT_EQ(conteudo(arquivo), sql);

    // A server prepared by an earlier version's statements (the role held every right) loses
    // the structure's rights when this version's run there.
    outro->admin("GRANT ALL PRIVILEGES ON `" + opcoes_.base + "`.* TO fintaro_livros");
    EXPECT_EQ(como_conta(*outro, conta, senha, "CREATE TABLE " + livros + "tbl_x (a INT)"), std::vector<std::string>{});
    EXPECT_EQ(como_conta(*outro, conta, senha, "DROP TABLE " + livros + "tbl_x"), std::vector<std::string>{});
    ASSERT_EQ(preparar(*outro, sql, &dito), 0) << dito;
    EXPECT_EQ(como_conta(*outro, conta, senha, "DROP DATABASE `" + opcoes_.base + "`").at(0).rfind("erro: ", 0), 0u);
    EXPECT_EQ(como_conta(*outro, conta, senha, "INSERT INTO " + livros + "tbl_contas (C_NOME) VALUES ('Depois')"),
              std::vector<std::string>{});
    // The statements leave the mark of this version's structure, which the computers' programs
    // read; only the structure's role could change it.
    EXPECT_EQ(como_conta(*outro, conta, senha,
                         "SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + opcoes_.base +
                             "' AND TABLE_NAME = 'tbl_alteracoes'"),
              std::vector<std::string>{fintaro::MarcaDaEstrutura()});
    // The one account named for upgrades (--estrutura) holds the structure: it may change it
    // (here: leaves the mark again), and the triggers it makes are the structure's role's.
    const fs::path pc_estrutura = outro_computador(pasta_, "pc-estrutura");
    std::string dito_estrutura;
    ASSERT_EQ(preparar(*outro, fintaro::ContaRemota(pc_estrutura.string(), "%", "atualizacoes", true), &dito_estrutura), 0)
        << dito_estrutura;
    const std::string senha_estrutura = senha_de(pc_estrutura);
    EXPECT_EQ(como_conta(*outro, "atualizacoes", senha_estrutura, "SELECT CURRENT_ROLE()"),
              std::vector<std::string>{"fintaro_estrutura"});
    EXPECT_EQ(como_conta(*outro, "atualizacoes", senha_estrutura, "ALTER TABLE " + livros + "tbl_alteracoes COMMENT = '" +
                                                                       fintaro::MarcaDaEstrutura() + "'"),
              std::vector<std::string>{});
    EXPECT_EQ(como_conta(*outro, "atualizacoes", senha_estrutura, "SELECT COUNT(*) FROM " + livros + "tbl_bancos"),
              std::vector<std::string>{"27"});
    fs::remove_all(pc_estrutura);

    // The server as the page configures it refuses every link in clear, whatever the account
    // (here one that would take it).
    outro->admin("CREATE USER 'em_claro'@'%' IDENTIFIED BY 'em claro'");
    EXPECT_EQ(como_conta(*outro, "em_claro", "em claro", "SELECT 1", true), std::vector<std::string>{"1"});
    outro->restart("require_secure_transport=ON");
    const auto recusado = como_conta(*outro, "em_claro", "em claro", "SELECT 1", true);
    // (MariaDB 10.11 words it as a refused account, as for a wrong password.)
    ASSERT_EQ(recusado.size(), 1u);
    EXPECT_NE(recusado[0].find("Access denied"), std::string::npos) << recusado[0];
    EXPECT_EQ(como_conta(*outro, conta, senha, "SELECT 1"), std::vector<std::string>{"1"});
    fs::remove_all(pc);
}

// Each computer its own account, the books given to all through one role: a second computer's
// statements add its account beside the first's (whatever hosts either names); one that claims
// an account name of another's with its own password is refused first thing, changing nothing
// (also run by a client told to go on after errors). The administrator lists the computers'
// accounts and ends one (a stolen laptop): its links end, it cannot come back, and the others
// go on writing, triggers and views included, also those the ended one had made again.
TEST_F(Instalacao, EachComputerHasItsOwnAccountAndEndingOneLeavesTheOthersWorking) {
    if (::access("/usr/bin/mariadb", X_OK) != 0) GTEST_SKIP() << "no mariadb client";
    if (!ado::testing::have_openssl()) GTEST_SKIP() << "no openssl";
    ServidorComTls outro;
    const fs::path pc1 = outro_computador(pasta_, "pc1"), pc2 = outro_computador(pasta_, "pc2"),
                   intruso = outro_computador(pasta_, "intruso");
    const auto estado = [&] { return estado_do_servidor(*outro); };
    std::string dito;
    ASSERT_EQ(preparar(*outro, fintaro::ContaRemota(pc1.string(), "%", "notebook-ana"), &dito), 0) << dito;
    ASSERT_EQ(preparar(*outro, fintaro::ContaRemota(pc2.string(), "192.0.2.%", "caixa.loja"), &dito), 0) << dito;
    ASSERT_EQ(preparar(*outro, fintaro::ContaRemota(pc2.string(), "127.0.0.1", "caixa.loja"), &dito), 0) << dito;
    EXPECT_NE(senha_de(pc1), senha_de(pc2));
    const auto livros = "`" + opcoes_.base + "`.";
    EXPECT_EQ(como_conta(*outro, "notebook-ana", senha_de(pc1), "SELECT COUNT(*) FROM " + livros + "tbl_bancos"),
              std::vector<std::string>{"27"});
    EXPECT_EQ(como_conta(*outro, "caixa.loja", senha_de(pc2), "SELECT COUNT(*) FROM " + livros + "tbl_bancos"),
              std::vector<std::string>{"27"});

    // Another computer that claims the first's name, with its own password: refused, and the
    // refusal is the first thing the client prints.
    const auto antes = estado();
    for (const char* opcao : {static_cast<const char*>(nullptr), "--force"}) {
        const int saida = preparar(*outro, fintaro::ContaRemota(intruso.string(), "%", "notebook-ana"), &dito, opcao);
        if (!opcao) {
            EXPECT_NE(saida, 0);
        }
        const std::size_t frase = dito.find(fintaro::MensagemContaComOutraSenha);
        ASSERT_NE(frase, std::string::npos) << dito;
        EXPECT_LT(frase, 700u) << dito;
        EXPECT_EQ(dito.substr(0, frase).find("CREATE"), std::string::npos) << dito;
        EXPECT_EQ(estado(), antes) << (opcao ? opcao : "");
    }
    EXPECT_EQ(como_conta(*outro, "notebook-ana", senha_de(intruso), "SELECT 1").at(0).rfind("erro: ", 0), 0u);

    // What the statements made of the structure is made as the role, not as the account that
    // ran them.
    MYSQL* adm = mysql_init(nullptr);
    ASSERT_TRUE(mysql_real_connect(adm, "localhost", outro->user, outro->password, nullptr, 0, outro->socket().c_str(), 0));
    EXPECT_EQ(valores(adm, "SELECT DISTINCT DEFINER FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '" +
                               opcoes_.base + "'"),
              std::vector<std::string>{"fintaro_estrutura@"});

    // The administrator's list, and the end of one.
    EXPECT_EQ(valores(adm, "SELECT User, Host FROM mysql.roles_mapping WHERE Role IN ('fintaro_livros', "
                           "'fintaro_estrutura') AND Host <> '' AND User <> '" +
                               std::string(outro->user) + "' ORDER BY User, Host"),
              (std::vector<std::string>{"caixa.loja|127.0.0.1", "caixa.loja|192.0.2.%", "notebook-ana|%"}));
    EXPECT_EQ(valores(adm, "DROP USER 'notebook-ana'@'%'"), std::vector<std::string>{});
    EXPECT_EQ(valores(adm, "KILL USER 'notebook-ana'"), std::vector<std::string>{});
    mysql_close(adm);
    EXPECT_EQ(como_conta(*outro, "notebook-ana", senha_de(pc1), "SELECT 1").at(0).rfind("erro: ", 0), 0u);
    // The others write on, the change-counting triggers firing as the role.
    EXPECT_EQ(como_conta(*outro, "caixa.loja", senha_de(pc2), "INSERT INTO " + livros + "tbl_contas (C_NOME) VALUES ('Caixa')"),
              std::vector<std::string>{});
    EXPECT_EQ(como_conta(*outro, "caixa.loja", senha_de(pc2), "SELECT C_NOME_CONTA FROM " + livros + "SALDOCONTAS"),
              std::vector<std::string>{"Caixa"});
    for (const fs::path& p : {pc1, pc2, intruso}) fs::remove_all(p);
}

// A computer that joined a shared server took that server's password into its Config.ini (the
// README's step); its own server's account follows Config.ini at each start, so the program
// reaches its own books again when "Servidor" names this machine once more, and the set-up
// run again works (and keeps the shared server named while the program uses it).
TEST_F(Instalacao, AComputerThatJoinedASharedServerComesBackToItsOwnBooks) {
    const fs::path config = pasta_ / "Config.ini";
    const std::string original = conteudo(config);
    const std::string senha_original = senha_de(pasta_);
    const auto escrever = [&](const char* chave, const std::string& valor) {
        ASSERT_TRUE(vb::ini_write(config, fintaro::SecaoServidor, chave, valor));
    };
    // Which books the program opened: the shared server's have a bank more.
    const auto livros = [&]() -> std::string {
        mensagens_.clear();
        if (!fintaro::ConectarDb(true)) return "recusado: " + (mensagens_.empty() ? "" : mensagens_.back().prompt);
        const int bancos = fintaro::ConexaoDb->Execute("SELECT COUNT(*) FROM tbl_bancos")->Fields(0).Value().to_int32();
        fintaro::DesconectarDb();
        return bancos == 27 ? "próprios" : bancos == 28 ? "outros" : std::to_string(bancos);
    };

    // Only Senha= changed, the program on its own books: the start opens them.
    escrever("Senha", fintaro::Qj().QJ_Criptografar("Senha do primeiro computador, com ç", ""));
    EXPECT_EQ(livros(), "próprios");
    fintaro::RelatoInstalacao r;
    ASSERT_NO_THROW(r = fintaro::Instalar(opcoes_));
    EXPECT_FALSE(r.conta_criada || r.config_escrito);
    EXPECT_EQ(senha_de(pasta_), "Senha do primeiro computador, com ç");

    // The whole road: a shared server (here one on another loopback address) prepared from the
    // first computer's folder; this one copies Usuário= and Senha=, joins it, and comes back.
    ado::testing::PrivateServer compartilhado("bind-address=127.0.0.1,127.0.0.2");
    const fs::path primeira = pasta_.string() + "-primeiro";
    fs::create_directories(primeira);
    for (const char* chave : {"Servidor", "Base de dados", "Usuário", "Porta"})
        vb::ini_write(primeira / "Config.ini", fintaro::SecaoServidor, chave, vb::ini_read(config, fintaro::SecaoServidor, chave));
    vb::ini_write(primeira / "Config.ini", fintaro::SecaoServidor, "Senha",
                  fintaro::Qj().QJ_Criptografar("A senha do servidor comum", ""));
    if (::access("/usr/bin/mariadb", X_OK) == 0) {
        // The single account an earlier version's statements made, which took links in clear
        // (this server, on a loopback address, is reached without TLS).
        ASSERT_EQ(preparar(compartilhado, fintaro::ContaRemota(primeira.string(), "%", "fintaro")), 0);
        compartilhado.admin("ALTER USER 'fintaro'@'%' REQUIRE NONE");
        compartilhado.admin("INSERT INTO `" + opcoes_.base + "`.tbl_bancos (C_NOME) VALUES ('Banco do servidor comum')");
        for (const char* chave : {"Usuário", "Senha"})
            escrever(chave, vb::ini_read(primeira / "Config.ini", fintaro::SecaoServidor, chave));
        escrever("Servidor", "127.0.0.2");
        escrever("Porta", std::to_string(compartilhado.port()));
        EXPECT_EQ(livros(), "outros");
        // The set-up run again while the program uses the shared server keeps it named.
        ASSERT_NO_THROW(r = fintaro::Instalar(opcoes_));
        EXPECT_EQ(vb::ini_read(config, fintaro::SecaoServidor, "Servidor"), "127.0.0.2");
        EXPECT_EQ(vb::ini_read(config, fintaro::SecaoServidor, "Porta"), std::to_string(compartilhado.port()));
        EXPECT_EQ(senha_de(pasta_), "A senha do servidor comum");
        EXPECT_EQ(livros(), "outros");
        // Back to its own books ("Ajustes" writes "Servidor"), with the shared server's password.
        escrever("Servidor", "127.0.0.1");
        EXPECT_EQ(livros(), "próprios");
        ASSERT_NO_THROW(r = fintaro::Instalar(opcoes_));
        EXPECT_EQ(vb::ini_read(config, fintaro::SecaoServidor, "Porta"), std::to_string(opcoes_.porta));
        EXPECT_EQ(livros(), "próprios");
    }
    fs::remove_all(primeira);

    // Config.ini as it was: the next start gives the account its password back.
    std::ofstream(config, std::ios::trunc) << original;
    EXPECT_EQ(livros(), "próprios");
    EXPECT_EQ(senha_de(pasta_), senha_original);
}

// What a shell command printed on its standard output.
std::string saida_de(const std::string& comando) {
    std::string out;
    if (FILE* p = ::popen(comando.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    return out;
}

// `texto` as one word of a shell command, whatever it holds.
std::string citado(const std::string& texto) {
    std::string c = "'";
    for (char ch : texto) c += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return c + "'";
}

// The set-up's own tool, as a person runs it, with `argumentos`: what it printed.
std::string saida_do_setup(const std::string& argumentos) {
    const char* binarios = std::getenv("PELISK_BINARY_DIR");
    return saida_de(citado(std::string(binarios ? binarios : ".") + "/fintaro/fintaro-setup") + " " + argumentos);
}

// A server of another host (in the test's network namespace, OtherHost) with TLS, its
// certificate of an authority this computer trusts meanwhile; also on that namespace's
// 127.0.0.1, where its administrator's client reaches it.
struct ServidorDeOutroHost {
    explicit ServidorDeOutroHost(const fs::path& pasta)
        : autoridade(pasta),
          certificado(autoridade.issue("servidor", {"IP:" + std::string(ado::testing::OtherHost::address)})),
          confia(autoridade.certificate()),
          servidor("bind-address=" + std::string(ado::testing::OtherHost::address) + ",127.0.0.1\nssl-cert=" +
                   certificado.first.string() + "\nssl-key=" + certificado.second.string() + "\n") {}
    ado::testing::TestAuthority autoridade;
    std::pair<fs::path, fs::path> certificado;
    ado::testing::TrustedAuthority confia;
    ado::testing::PrivateServer servidor;
};

// Two computers on one server of another host that offers TLS with a certificate of an
// authority they trust (an address in a network namespace of the test's own), each with an
// account of its own made by its set-up's statements: a client in clear is refused for the
// account by the server itself; a computer that claims the other's account name is refused and
// changes nothing. A save of the second whose link was lost (the server stopped, then started
// while it asks) is stored once; the first restores a backup, told of the second's session, and
// the second sees the restore; the first computer's account ended (a stolen laptop), the second
// writes on; the server started again without TLS is refused until Config.ini allows a plain link
// and that computer's account takes one; the second computer goes back to its own books.
TEST_F(Instalacao, TwoComputersOnOneTlsServerOffThisMachine) {
    using ado::testing::OtherHost;
    if (!ado::testing::have_openssl()) GTEST_SKIP() << "no openssl";
    if (::access("/usr/bin/mariadb", X_OK) != 0) GTEST_SKIP() << "no mariadb client";
    const fs::path config2 = pasta_ / "Config.ini";
    const std::string original = conteudo(config2);
    // Whatever stops the test, the installation's folder and Config.ini are left as they were
    // for the tests after it.
    struct Volta {
        const fs::path& config;
        const std::string& original;
        ~Volta() {
            ::setenv("FINTARO_HOME", pasta_.c_str(), 1);
            pelisk::frmMsg::set_shown_hook({});
            vb::set_command_line("");
            fintaro::DesconectarDb();
            if (conteudo(config) != original) std::ofstream(config, std::ios::trunc) << original;
        }
    } volta{config2, original};
    std::optional<OtherHost> outro_host;
    outro_host.emplace();
    if (!outro_host->ready()) GTEST_SKIP() << outro_host->why();
    char modelo[] = "/tmp/fintaro-dois-XXXXXX";
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    const fs::path temporaria = modelo, primeira = temporaria / "primeiro computador";
    fs::create_directories(primeira);
    const fs::path config1 = primeira / "Config.ini";
    std::vector<std::string> perguntas;
    std::function<void()> ao_perder;
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        mensagens_.push_back(r);
        if (r.prompt.find("perdeu a conexão") != std::string::npos) {
            perguntas.push_back(r.prompt);
            if (ao_perder) ao_perder();
        }
        return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
    });
    const auto como = [&](const fs::path& pasta) { ::setenv("FINTARO_HOME", pasta.c_str(), 1); };
    const auto cifra = [] {
        auto rs = fintaro::ConexaoDb->Execute(
            "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME = 'Ssl_cipher'");
        return rs->Fields(0).Value().to_string();
    };
    const auto um = [](ado::Connection& c, const std::string& sql) {
        auto rs = c.Execute(sql);
        return rs->EOF_() || rs->Fields(std::size_t{0}).Value().is_null() ? std::string("-")
                                                                            : rs->Fields(std::size_t{0}).Value().to_string();
    };
    {
        ServidorDeOutroHost outro(temporaria);
        ado::testing::PrivateServer& servidor = outro.servidor;
        const auto no_servidor = [&](const fs::path& config) {
            vb::ini_write(config, fintaro::SecaoServidor, "Servidor", OtherHost::address);
            vb::ini_write(config, fintaro::SecaoServidor, "Porta", std::to_string(servidor.port()));
        };
        // The first computer: a folder of its own, its account of its own, its statements
        // written to a file as the page says (readable by its user alone) and run.
        for (const char* c : {"Base de dados", "Usuário"})
            vb::ini_write(config1, fintaro::SecaoServidor, c, vb::ini_read(config2, fintaro::SecaoServidor, c));
        vb::ini_write(config1, fintaro::SecaoServidor, "Senha",
                      fintaro::Qj().QJ_Criptografar("A senha do primeiro computador", ""));
        no_servidor(config1);
        const fs::path arquivo = temporaria / "conta-remota.sql";
        saida_do_setup("--conta-remota --conta pc1 --saida " + citado(arquivo.string()) + " " + citado(primeira.string()));
        EXPECT_EQ(modo(arquivo), 0600u);
        std::string sql = conteudo(arquivo);
        ASSERT_EQ(preparar(servidor, sql), 0) << sql.substr(0, 400);
        EXPECT_EQ(vb::ini_read(config1, fintaro::SecaoServidor, "Usuário"), "pc1");
        como(primeira);
        ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_.back().prompt);
        EXPECT_NE(cifra(), "");
        fintaro::DesconectarDb();
        // The issue's check: the mariadb client told to refuse TLS is refused for the account.
        const std::string claro = saida_de("/usr/bin/mariadb --no-defaults -h " + std::string(OtherHost::address) +
                                           " -P " + std::to_string(servidor.port()) + " -u pc1 -p" +
                                           citado(senha_de(primeira)) + " --skip-ssl " + opcoes_.base +
                                           " -e 'SELECT COUNT(*) FROM tbl_financeiro' 2>&1; echo saida=$?");
        EXPECT_NE(claro.find("Access denied"), std::string::npos) << claro;
        EXPECT_EQ(claro.find("saida=0"), std::string::npos) << claro;

        // The second computer claims the first's account with its own password: refused, the
        // sentence first, nothing changed, the first still in.
        const auto antes = estado_do_servidor(servidor);
        no_servidor(config2);
        sql = saida_do_setup("--conta-remota --conta pc1 --hosts '192.0.2.%' " + citado(pasta_.string()));
        std::string dito;
        EXPECT_NE(preparar(servidor, sql, &dito), 0);
        EXPECT_NE(dito.find(fintaro::MensagemContaComOutraSenha), std::string::npos) << dito;
        EXPECT_EQ(dito.find("CREATE"), std::string::npos) << dito;
        EXPECT_EQ(estado_do_servidor(servidor), antes);
        como(primeira);
        ASSERT_TRUE(fintaro::ConectarDb(false));
        fintaro::DesconectarDb();

        // Joined as the page says: an account of its own, a password made on it that never left it.
        sql = saida_do_setup("--conta-remota --conta pc2 --hosts '192.0.2.%' " + citado(pasta_.string()));
        EXPECT_EQ(preparar(servidor, sql, &dito), 0) << dito;
        EXPECT_NE(senha_de(pasta_), senha_de(primeira));
        como(pasta_);
        ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_.back().prompt);
        EXPECT_NE(cifra(), "");
        // The books' structure as this version's statements left it: the start changes none of
        // it (the account could not), and the program works on.
        EXPECT_TRUE(fintaro::EstruturaEmDia(*fintaro::ConexaoDb));
        EXPECT_NO_THROW(fintaro::VerificarVersaoDb());
        // The sums the statements marked (saves while a trigger was made again are in none) are
        // made again from the rows by that start, through this account.
        EXPECT_TRUE(fintaro::SomasMantidas(*fintaro::ConexaoDb));
        const auto instrucoes = fintaro::DividirScript(fintaro::ScriptEstrutura());
        EXPECT_EQ(um(*fintaro::ConexaoDb, "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = "
                                          "DATABASE()"),
                  std::to_string(std::count_if(instrucoes.begin(), instrucoes.end(), [](const std::string& i) {
                      return i.starts_with("CREATE TRIGGER ");
                  })));
        // Books whose structure is another version's (a new version here, the server's
        // statements not yet run): this computer's account may not change it, so the program
        // opens nothing and says so, asking for the administrator; nothing of the books changes.
        fintaro::DesconectarDb();
        const std::string tabela_marca = "`" + opcoes_.base + "`.tbl_alteracoes";
        servidor.admin("ALTER TABLE " + tabela_marca + " COMMENT = 'Fintaro estrutura de outra versão'");
        mensagens_.clear();
        EXPECT_FALSE(fintaro::ConectarDb(true));
        ASSERT_EQ(mensagens_.size(), 1u);
        EXPECT_NE(mensagens_[0].prompt.find("precisam de uma mudança na sua estrutura"), std::string::npos)
            << mensagens_[0].prompt;
        EXPECT_NE(mensagens_[0].prompt.find("\"pc2\""), std::string::npos) << mensagens_[0].prompt;
        EXPECT_NE(mensagens_[0].prompt.find("administrador do servidor"), std::string::npos) << mensagens_[0].prompt;
        EXPECT_EQ(mensagens_[0].title, fintaro::TituloFalhaConexao);
        // The administrator runs this version's statements: the books open again.
        EXPECT_EQ(preparar(servidor, sql, &dito), 0) << dito;
        ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_.back().prompt);

        // The second's save with the server stopped: asked, the server started meanwhile, tried
        // again over TLS, stored once.
        servidor.server().Stop();
        ao_perder = [&] {
            ao_perder = nullptr;
            servidor.server().Start();
            ASSERT_TRUE(servidor.server().WaitUntilReady(std::chrono::seconds(60)));
        };
        EXPECT_FALSE(fintaro::GravarComReconexao("FCadContas", "SalvarTbl", [] {
            fintaro::TransacaoDb tx;
            fintaro::ConexaoDb->Execute("INSERT INTO tbl_contas (C_NOME) VALUES ('Conta do segundo computador')");
            fintaro::MarcarGravacao("");
            tx.confirmar();
        }));
        EXPECT_EQ(perguntas.size(), 1u);
        EXPECT_NE(cifra(), "");
        EXPECT_EQ(um(*fintaro::ConexaoDb, "SELECT COUNT(*) FROM tbl_contas WHERE C_NOME = 'Conta do segundo computador'"),
                  "1");
        // A statement imported and undone through this computer's account (its batch's locks,
        // keys, sums and count), a budget's cell and a card written, a report's temporary table.
        {
            const std::int32_t conta = std::stoi(
                um(*fintaro::ConexaoDb, "SELECT C_CODCTA FROM tbl_contas WHERE C_NOME = 'Conta do segundo computador'"));
            fintaro::extrato::Extrato e;
            fintaro::extrato::Lancamento l;
            l.data = vb::DateSerial(2026, 3, 4);
            l.valor = vb::Currency::from_scaled(-1234600);
            l.descricao = "Mercado";
            l.definir_chave("D20260304|-123.46|Mercado#1");
            e.lancamentos.push_back(l);
            std::int64_t lote = 0;
            EXPECT_NO_THROW(lote = fintaro::importacao::salvar(*fintaro::ConexaoDb,
                                                       fintaro::importacao::revisar(*fintaro::ConexaoDb, conta, e)));
            EXPECT_GT(lote, 0);
            EXPECT_NO_THROW(fintaro::importacao::desfazer(*fintaro::ConexaoDb, lote));
            for (const char* sql : {"INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 0, "
                                    "2026, 3, 10.00) ON DUPLICATE KEY UPDATE C_VALOR = 10.00",
                                    "DELETE FROM tbl_orcamento", "CREATE TEMPORARY TABLE tmp_relatorio (a INT)",
                                    "DROP TEMPORARY TABLE tmp_relatorio"})
                EXPECT_NO_THROW(fintaro::ConexaoDb->Execute(sql)) << sql;
            EXPECT_NO_THROW(fintaro::ConexaoDb->Execute("INSERT INTO tbl_cartoes (C_CODCTA) VALUES (" +
                                                        std::to_string(conta) + ")"));
            EXPECT_NO_THROW(fintaro::ConexaoDb->Execute("DELETE FROM tbl_cartoes"));
        }
        // The second computer's session stays on while the first restores.
        vb::Ref<ado::Connection> segunda(fintaro::ConexaoDb);
        fintaro::ConexaoDb = nullptr;
        fintaro::MarcasLivros dela;
        dela.ler(*segunda);

        // The first restores a backup made before the second's account: told of the other
        // session; the second's next look finds the books restored.
        como(primeira);
        ASSERT_TRUE(fintaro::ConectarDb(false));
        fintaro::ConexaoDb->Execute("DELETE FROM tbl_contas WHERE C_NOME = 'Conta do segundo computador'");
        fintaro::ConexaoDb->Execute("INSERT INTO tbl_contas (C_NOME) VALUES ('Conta da cópia')");
        const fs::path ict = temporaria / "livros.ict";
        ASSERT_TRUE(fintaro::testing::CopiaCompactada(ict));
        segunda->Execute("INSERT INTO tbl_contas (C_NOME) VALUES ('Salva depois da cópia')");
        EXPECT_FALSE(dela.ler(*segunda).restaurados);
        fintaro::RegistrarControles();
        fintaro::InstalarManutencao();
        pelisk::frmMsg::set_shown_hook([](pelisk::frmMsg& caixa) {
            caixa.Answer = vb::vbOK;
            caixa.Unload();
        });
        mensagens_.clear();
        bool restaurado = false;
        ASSERT_NO_FATAL_FAILURE(fintaro::testing::RestaurarPelaJanela(ict, restaurado));
        EXPECT_TRUE(restaurado);
        auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia();
        tela->BloquearBotoes(false);
        tela->Unload();
        pelisk::frmMsg::set_shown_hook({});
        vb::set_command_line("");
        bool avisou = false;
        for (const auto& m : mensagens_)
            if (m.prompt.find("Deseja realmente iniciar a restauração") != std::string::npos)
                avisou = m.prompt.find("1 outra sessão do Fintaro está conectada a esta base de dados") != std::string::npos;
        EXPECT_TRUE(avisou);
        EXPECT_TRUE(dela.ler(*segunda).restaurados);
        EXPECT_EQ(um(*segunda, "SELECT GROUP_CONCAT(C_NOME) FROM tbl_contas"), "Conta da cópia");
        // The restore, through an account that may write rows only, wrote the backup's rows and
        // left the structure as it was: its triggers and views are the structure's role's. The
        // first computer's account ended (a stolen laptop), its link with it, the second writes
        // on.
        fintaro::DesconectarDb();
        {
            MYSQL* adm = mysql_init(nullptr);
            ASSERT_TRUE(mysql_real_connect(adm, "localhost", servidor.user, servidor.password, nullptr, 0,
                                           servidor.socket().c_str(), 0));
            EXPECT_EQ(valores(adm, "SELECT DISTINCT DEFINER FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '" +
                                       opcoes_.base + "'"),
                      std::vector<std::string>{"fintaro_estrutura@"});
            mysql_close(adm);
        }
        // Neither computer's account sees the triggers' text: only the structure's role does.
        EXPECT_EQ(um(*segunda, "SELECT GROUP_CONCAT(DISTINCT DEFINER) FROM information_schema.TRIGGERS WHERE "
                               "TRIGGER_SCHEMA = DATABASE()"),
                  "-");
        servidor.admin("DROP USER 'pc1'@'%'");
        servidor.admin("KILL USER 'pc1'");
        EXPECT_NO_THROW(segunda->Execute("INSERT INTO tbl_contas (C_NOME) VALUES ('Depois do notebook roubado')"));
        EXPECT_EQ(um(*segunda, "SELECT COUNT(*) FROM SALDOCONTAS"), "2");
        segunda->Close();
        como(primeira);
        mensagens_.clear();
        EXPECT_FALSE(fintaro::ConectarDb(true));
        ASSERT_FALSE(mensagens_.empty());
        EXPECT_NE(mensagens_[0].prompt.find("recusou a conta \"pc1\""), std::string::npos) << mensagens_[0].prompt;

        // The first computer back (its statements run again), its program open on the books;
        // its account ended again while it runs, as the page says (DROP USER, KILL USER): its
        // next read asks, saying that the server refused this computer's account, and the
        // program does not end. The account made again meanwhile, "Sim" reads on.
        const std::string sql1 = saida_do_setup("--conta-remota --conta pc1 " + citado(primeira.string()));
        ASSERT_EQ(preparar(servidor, sql1, &dito), 0) << dito;
        mensagens_.clear();
        ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_.back().prompt);
        servidor.admin("DROP USER 'pc1'@'%'");
        servidor.admin("KILL USER 'pc1'");
        bool recusada = false;
        int perguntas_da_conta = 0;
        perguntas.clear();
        ao_perder = nullptr;
        std::function<void()> refazer = [&] {
            ++perguntas_da_conta;
            if (perguntas.back().find("recusou a conta deste computador") != std::string::npos) recusada = true;
            // Made again once told (or, the cause never told, after a few questions).
            if (recusada || perguntas_da_conta >= 4) {
                std::string d;
                ASSERT_EQ(preparar(servidor, sql1, &d), 0) << d;
            } else {
                ao_perder = refazer;
            }
        };
        ao_perder = refazer;
        std::string contas;
        EXPECT_NO_THROW(contas = um(*fintaro::ConexaoDb, "SELECT COUNT(*) FROM tbl_contas"));
        EXPECT_TRUE(recusada) << ::testing::PrintToString(perguntas);
        EXPECT_EQ(contas, "2");
        EXPECT_EQ(fintaro::FinalizarSemPerguntar, "");
        for (const auto& m : mensagens_) EXPECT_EQ(m.prompt.find("Access denied"), std::string::npos) << m.prompt;
        fintaro::DesconectarDb();

        // The server started again without TLS: refused, saying why; Config.ini allowing a plain
        // link, the account (made to take TLS only) still refuses it, until that computer's
        // statements, printed with the plain link allowed, run.
        como(pasta_);
        servidor.restart("skip-ssl");
        mensagens_.clear();
        EXPECT_FALSE(fintaro::ConectarDb(true));
        ASSERT_FALSE(mensagens_.empty());
        EXPECT_NE(mensagens_[0].prompt.find("não oferece conexão segura (TLS)"), std::string::npos)
            << mensagens_[0].prompt;
        vb::ini_write(config2, fintaro::SecaoServidor, fintaro::ChaveSemTls, "1");
        EXPECT_FALSE(fintaro::ConectarDb(false));
        sql = saida_do_setup("--conta-remota --hosts '192.0.2.%' " + citado(pasta_.string()));
        EXPECT_EQ(sql.find("REQUIRE SSL"), std::string::npos);
        EXPECT_EQ(preparar(servidor, sql, &dito), 0) << dito;
        ASSERT_TRUE(fintaro::ConectarDb(false))
            << (fintaro::UltimaFalhaConexao ? fintaro::UltimaFalhaConexao->description() : std::string());
        EXPECT_EQ(cifra(), "");
        fintaro::DesconectarDb();
    }
    outro_host.reset();
    vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
        mensagens_.push_back(r);
        return vb::vbOK;
    });

    // The second computer back on its own books, its own account and password on its own server.
    como(pasta_);
    vb::ini_write(config2, fintaro::SecaoServidor, "Servidor", "127.0.0.1");
    vb::ini_write(config2, fintaro::SecaoServidor, "Porta", std::to_string(opcoes_.porta));
    ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_.back().prompt);
    EXPECT_EQ(fintaro::ConexaoDb->Execute("SELECT COUNT(*) FROM tbl_contas WHERE C_NOME = 'Conta da cópia'")
                  ->Fields(0).Value().to_int32(), 0);
    fintaro::DesconectarDb();
    std::ofstream(config2, std::ios::trunc) << original;
    EXPECT_TRUE(fintaro::ConectarDb(true));
    fintaro::DesconectarDb();
    fs::remove_all(temporaria);
}

// The shared server's own nightly copy, made as docs/servidor-compartilhado.md has its
// administrator make it (mariadb-dump of the books, gzipped), brought back on a computer by the
// program's restore through that computer's account over TLS, which may write rows only: the
// books are the copy's rows again (texts with quotes, accents and line breaks, exact amounts,
// bytes), their structure as it was, and another session learns of the restore. A copy cut short, one of another database, one of a newer
// version and one with a value the tool never writes are refused saying why, with nothing of the
// books changed. (The restore took the program's own backups only.)
TEST_F(Instalacao, TheServersNightlyCopyIsRestoredThroughAComputersAccount) {
    using ado::testing::OtherHost;
    if (!ado::testing::have_openssl()) GTEST_SKIP() << "no openssl";
    for (const char* p : {"/usr/bin/mariadb", "/usr/bin/mariadb-dump", "/usr/bin/gzip"})
        if (::access(p, X_OK) != 0) GTEST_SKIP() << "no " << p;
    struct Volta {
        ~Volta() {
            ::setenv("FINTARO_HOME", pasta_.c_str(), 1);
            pelisk::frmMsg::set_shown_hook({});
            vb::set_command_line("");
            fintaro::DesconectarDb();
        }
    } volta;
    std::optional<OtherHost> outro_host;
    outro_host.emplace();
    if (!outro_host->ready()) GTEST_SKIP() << outro_host->why();
    char modelo[] = "/tmp/fintaro-copia-servidor-XXXXXX";
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    const fs::path temporaria = modelo, pc = temporaria / "computador";
    fs::create_directories(pc);
    const fs::path config = pc / "Config.ini", config2 = pasta_ / "Config.ini";
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        mensagens_.push_back(r);
        return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
    });
    std::vector<std::string> caixas;
    pelisk::frmMsg::set_shown_hook([&](pelisk::frmMsg& caixa) {
        caixas.push_back(caixa.markup_box() ? caixa.markup_label().Caption() : caixa.plain_label().Caption());
        caixa.Answer = vb::vbOK;
        caixa.Unload();
    });
    {
        ServidorDeOutroHost outro(temporaria);
        ado::testing::PrivateServer& servidor = outro.servidor;
        for (const char* c : {"Base de dados", "Usuário"})
            vb::ini_write(config, fintaro::SecaoServidor, c, vb::ini_read(config2, fintaro::SecaoServidor, c));
        vb::ini_write(config, fintaro::SecaoServidor, "Senha", fintaro::Qj().QJ_Criptografar("A senha do computador", ""));
        vb::ini_write(config, fintaro::SecaoServidor, "Servidor", OtherHost::address);
        vb::ini_write(config, fintaro::SecaoServidor, "Porta", std::to_string(servidor.port()));
        std::string dito;
        ASSERT_EQ(preparar(servidor, saida_do_setup("--conta-remota --conta pc1 " + citado(pc.string())), &dito), 0) << dito;
        ::setenv("FINTARO_HOME", pc.c_str(), 1);
        ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_.back().prompt);
        ado::Connection& db = *fintaro::ConexaoDb;
        const std::string contato = "D'Ávila; \"Ltda\"\nfilial \\ 2";
        db.Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Conta da cópia')");
        db.Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (5, '" + db.escape(contato) + "', 2)");
        db.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON) VALUES (7, 1, 1, 5)");
        db.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (7, '2026-03-04', "
                   "1234.56, 1)");
        db.Execute("INSERT INTO tbl_importacao_lotes (C_CODLOTE, C_CODCTA) VALUES (3, 1)");
        db.Execute("INSERT INTO tbl_importacao_chaves (C_CODCTA, C_CHAVE, C_CODLOTE) VALUES (1, 0x00FF27205C0A, 3)");
        const auto estado = [&] {
            std::vector<std::string> v;
            for (const char* sql :
                 {"SELECT GROUP_CONCAT(C_NOME ORDER BY C_CODCTA) FROM tbl_contas",
                  "SELECT GROUP_CONCAT(C_NOME ORDER BY C_CODCON) FROM tbl_contatos",
                  "SELECT GROUP_CONCAT(CAST(C_VALOR AS CHAR) ORDER BY C_CODFIN_COMP) FROM tbl_financeiro_comp",
                  "SELECT GROUP_CONCAT(HEX(C_CHAVE)) FROM tbl_importacao_chaves",
                  "SELECT CAST(C_SALDO AS CHAR) FROM SALDOCONTAS WHERE C_CODCTA = 1"}) {
                auto rs = db.Execute(sql);
                v.push_back(rs->EOF_() || rs->Fields(std::size_t{0}).Value().is_null()
                                ? "-"
                                : rs->Fields(std::size_t{0}).Value().to_string());
            }
            return v;
        };
        const std::vector<std::string> na_copia = estado();
        ASSERT_EQ(na_copia[1], contato);

        // The administrator's nightly copy, as the page's cron line makes it (on the server,
        // through its socket), and a copy of another database of the same server.
        const std::string ferramenta = "/usr/bin/mariadb-dump --no-defaults -S " + citado(servidor.socket()) +
                                       " -u " + citado(servidor.user) + " -p" + citado(servidor.password) +
                                       " --single-transaction --routines --triggers ";
        const fs::path copia = temporaria / "fintaro-Mon.sql.gz";
        ASSERT_EQ(std::system((ferramenta + citado(opcoes_.base) + " | /usr/bin/gzip > " + citado(copia.string())).c_str()), 0);
        servidor.admin("CREATE DATABASE outra_base");
        servidor.admin("CREATE TABLE outra_base.tbl_versao (C_VERSAO VARCHAR(20))");
        const fs::path outra = temporaria / "outra.sql";
        ASSERT_EQ(std::system((ferramenta + "outra_base > " + citado(outra.string())).c_str()), 0);
        const std::string texto = saida_de("/usr/bin/gzip -dc " + citado(copia.string()));
        ASSERT_NE(texto.find("-- Dump completed"), std::string::npos);

        // After the copy the books go on.
        db.Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (2, 'Depois da cópia')");
        db.Execute("UPDATE tbl_financeiro_comp SET C_VALOR = 99.99 WHERE C_CODFIN = 7");
        const std::vector<std::string> depois = estado();
        ASSERT_NE(depois, na_copia);

        fintaro::RegistrarControles();
        fintaro::InstalarManutencao();
        const auto restaurar = [&](const fs::path& arquivo) {
            caixas.clear();
            bool restaurado = false;
            fintaro::testing::RestaurarPelaJanela(arquivo, restaurado);
            if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) {
                tela->BloquearBotoes(false);
                tela->Unload();
            }
            return restaurado;
        };
        const auto escrito = [&](const std::string& nome, const std::string& bytes) {
            const fs::path p = temporaria / nome;
            std::ofstream(p, std::ios::binary) << bytes;
            return p;
        };
        const std::string gz = conteudo(copia);
        // The version row of a newer program's books (the books here may have none yet).
        std::string versao_nova = texto;
        const std::string trava = "LOCK TABLES `tbl_versao` WRITE;";
        const std::size_t v = versao_nova.find(trava);
        ASSERT_NE(v, std::string::npos);
        const std::size_t linhas_da_versao = versao_nova.find("INSERT INTO `tbl_versao`", v);
        if (linhas_da_versao != std::string::npos && linhas_da_versao < versao_nova.find("UNLOCK TABLES;", v))
            versao_nova.erase(linhas_da_versao, versao_nova.find(";\n", linhas_da_versao) + 2 - linhas_da_versao);
        versao_nova.insert(v + trava.size(), "\nINSERT INTO `tbl_versao` VALUES ('999999999');");
        std::string funcao = texto;
        funcao.replace(funcao.find("1234.56"), 7, "NOW()");
        struct Caso {
            const char* nome;
            fs::path arquivo;
            const char* motivo;
        };
        for (const Caso& caso :
             {Caso{"cut short", escrito("cortada.sql.gz", gz.substr(0, gz.size() / 2)), "incompleto"},
              Caso{"its last line missing", escrito("sem_fim.sql", texto.substr(0, texto.find("-- Dump completed"))),
                   "incompleto"},
              Caso{"another database", outra, "da base de dados \"outra_base\""},
              Caso{"a newer version", escrito("nova.sql", versao_nova), "versão mais nova"},
              Caso{"a value the tool never writes", escrito("funcao.sql", funcao), "não escreve"}}) {
            SCOPED_TRACE(caso.nome);
            EXPECT_FALSE(restaurar(caso.arquivo));
            ASSERT_FALSE(caixas.empty());
            EXPECT_NE(caixas.back().find(caso.motivo), std::string::npos) << caixas.back();
            EXPECT_NE(caixas.back().find("A base de dados não foi alterada."), std::string::npos) << caixas.back();
            EXPECT_EQ(estado(), depois);
        }

        // Another session on the books (another computer's program) learns of the restore.
        vb::Ref<ado::Connection> segunda(new ado::Connection());
        segunda->CursorLocation = ado::adUseClient;
        segunda->Open(db.ConnectionString);
        fintaro::MarcasLivros dela;
        dela.ler(*segunda);
        EXPECT_TRUE(restaurar(copia)) << ::testing::PrintToString(caixas);
        EXPECT_EQ(estado(), na_copia);
        EXPECT_TRUE(dela.ler(*segunda).restaurados);
        segunda->Close();
        // Written as rows through an account that may not change the structure: the triggers
        // are still the structure's role's, and the books still keep their sums.
        EXPECT_TRUE(fintaro::EstruturaEmDia(db));
        db.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (8, 1, 1)");
        db.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (8, '2026-03-05', 0.44, 1)");
        EXPECT_EQ(estado()[4], "-1235.00");
        fintaro::DesconectarDb();
    }
    outro_host.reset();
    fs::remove_all(temporaria);
}

// Two computers, each through its own account over TLS, on one entry: the first has the entry's
// form open while the second adds a supplier (the first's main window, at its look at the
// books, has the form offer it, the choice and the typing kept) and then changes the entry; the
// first's save, refused, keeps the typing as a new entry, written through its account whole.
TEST_F(Instalacao, TwoComputersOnOneEntryThroughTheirOwnAccounts) {
    using ado::testing::OtherHost;
    if (!ado::testing::have_openssl()) GTEST_SKIP() << "no openssl";
    if (::access("/usr/bin/mariadb", X_OK) != 0) GTEST_SKIP() << "no mariadb client";
    struct Volta {
        ~Volta() {
            fintaro::testing::FecharTodos();
            fintaro::telas() = fintaro::TelasPrincipal{};
            ::setenv("FINTARO_HOME", pasta_.c_str(), 1);
            fintaro::DesconectarDb();
            win::testing::reset_window_manager();
        }
    } volta;
    std::optional<OtherHost> outro_host;
    outro_host.emplace();
    if (!outro_host->ready()) GTEST_SKIP() << outro_host->why();
    char modelo[] = "/tmp/fintaro-um-lancamento-XXXXXX";
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    const fs::path temporaria = modelo;
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        mensagens_.push_back(r);
        if (r.prompt.find("ainda não foram salvas") != std::string::npos) return vb::vbYes;
        if (r.prompt.find(fintaro::PerguntaCadastrarNova) != std::string::npos) return vb::vbNo;
        return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
    });
    {
        ServidorDeOutroHost outro(temporaria);
        ado::testing::PrivateServer& servidor = outro.servidor;
        // Each computer its folder, its account and its password, its statements run there.
        const auto computador = [&](const std::string& nome) {
            const fs::path pc = temporaria / nome;
            fs::create_directories(pc);
            const fs::path config = pc / "Config.ini";
            for (const char* c : {"Base de dados", "Usuário"})
                vb::ini_write(config, fintaro::SecaoServidor, c, vb::ini_read(pasta_ / "Config.ini", fintaro::SecaoServidor, c));
            vb::ini_write(config, fintaro::SecaoServidor, "Senha", fintaro::Qj().QJ_Criptografar("Senha de " + nome, ""));
            vb::ini_write(config, fintaro::SecaoServidor, "Servidor", OtherHost::address);
            vb::ini_write(config, fintaro::SecaoServidor, "Porta", std::to_string(servidor.port()));
            std::string dito;
            EXPECT_EQ(preparar(servidor, saida_do_setup("--conta-remota --conta " + nome + " " + citado(pc.string())), &dito), 0)
                << dito;
            return pc;
        };
        const fs::path pc1 = computador("pc1"), pc2 = computador("pc2");
        ::setenv("FINTARO_HOME", pc2.c_str(), 1);
        ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_.back().prompt);
        vb::Ref<ado::Connection> segundo(fintaro::ConexaoDb);
        fintaro::ConexaoDb = nullptr;
        ::setenv("FINTARO_HOME", pc1.c_str(), 1);
        ASSERT_TRUE(fintaro::ConectarDb(true)) << (mensagens_.empty() ? "" : mensagens_.back().prompt);
        ado::Connection& db = *fintaro::ConexaoDb;
        const auto um = [](ado::Connection& c, const std::string& sql) {
            auto rs = c.Execute(sql);
            return rs->EOF_() || rs->Fields(std::size_t{0}).Value().is_null() ? std::string("-")
                                                                                : rs->Fields(std::size_t{0}).Value().to_string();
        };
        EXPECT_EQ(um(db, "SELECT CURRENT_USER()").rfind("pc1@", 0), 0u);
        EXPECT_EQ(um(*segundo, "SELECT CURRENT_USER()").rfind("pc2@", 0), 0u);
        db.Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
        db.Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Mercado')");
        db.Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (7, 'Padaria', 2)");
        db.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (10, 1, 1, 7, 1)");
        db.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (10, '2026-03-04', 3.00)");

        fintaro::RegistrarControles();
        fintaro::InstalarPrincipal();
        fintaro::TPrincipal& p = fintaro::TPrincipal::Obter();
        p.Show();
        win::testing::pump();
        fintaro::FLanDespesasS& f = fintaro::FLanDespesasS::Obter();
        f.CarregarTbl(10, false, nullptr);
        f.Show();
        win::testing::pump();
        auto& contato = dynamic_cast<pelisk::USComboBox&>(f.controls().Item("txtContato"));
        auto& observacoes = dynamic_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtObservacoes"));
        ASSERT_EQ(contato.CurrentItemData(), 7);
        observacoes.Text("Digitado no primeiro");

        // The second adds a supplier; the first's look at the books offers it.
        segundo->Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (8, 'Açougue', 2)");
        p.ConferirLivros();
        std::vector<std::string> nomes;
        for (int i = 0; i < contato.ListCount(); ++i) nomes.push_back(contato.Item(i).to_string());
        EXPECT_EQ(nomes, (std::vector<std::string>{"Açougue", "Padaria"}));
        EXPECT_EQ(contato.CurrentItemData(), 7);
        EXPECT_EQ(observacoes.Text(), "Digitado no primeiro");

        // The second changes the entry; the first's save keeps its typing as a new entry.
        segundo->Execute("UPDATE tbl_financeiro_comp SET C_VALOR = 111.00 WHERE C_CODFIN = 10");
        mensagens_.clear();
        f.USBtn_Click(1);
        bool conflito = false;
        for (const auto& m : mensagens_) conflito = conflito || m.prompt.find("ainda não foram salvas") != std::string::npos;
        EXPECT_TRUE(conflito);
        const std::int32_t copia = f.CodigoAtual();
        EXPECT_GT(copia, 10);
        EXPECT_EQ(um(*segundo, "SELECT CONCAT(f.C_OBSERVACOES, '|', c.C_VALOR) FROM tbl_financeiro f JOIN "
                               "tbl_financeiro_comp c ON c.C_CODFIN = f.C_CODFIN WHERE f.C_CODFIN = " +
                                   std::to_string(copia)),
                  "Digitado no primeiro|3.00");
        EXPECT_EQ(um(*segundo, "SELECT CONCAT(IFNULL(f.C_OBSERVACOES, ''), '|', c.C_VALOR) FROM tbl_financeiro f JOIN "
                               "tbl_financeiro_comp c ON c.C_CODFIN = f.C_CODFIN WHERE f.C_CODFIN = 10"),
                  "|111.00");
        f.Lembrar();
        f.Unload();
        segundo->Close();
        fintaro::testing::FecharTodos();
        fintaro::DesconectarDb();
    }
    outro_host.reset();
    fs::remove_all(temporaria);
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
    EXPECT_FALSE(fintaro::ConectarDb(true));
    double parede = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();

    EXPECT_EQ(fintaro::UltimoRelatoServico.partidas, 2);
    EXPECT_TRUE(fintaro::UltimoRelatoServico.arquivos_limpos);
    EXPECT_GE(parede, 3.0);
    // The state is read once a tick, not in a busy loop: a tick is 100 ms, so the two waits of
    // about 1.5 s each read it some thirty times (a spinning wait reads it thousands of times).
    // Counting the reads holds on a loaded machine, where a processor-time share does not.
    const double ticks = parede / (fintaro::IntervaloEsperaServico.count() / 1000.0);
    EXPECT_GE(fintaro::UltimoRelatoServico.leituras, 2);
    EXPECT_LE(fintaro::UltimoRelatoServico.leituras, ticks + 6)
        << fintaro::UltimoRelatoServico.leituras << " reads in " << parede << " s";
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

// A server slow to start (a busy disk, a recovery of its logs) lives but does not answer yet:
// the start waits for it past the short wait, as one start that answered (what follows an
// answer, such as making an earlier version's server private, runs), with no second start sent
// and no box shown.
TEST_F(Instalacao, AServerStillStartingIsWaitedForPastTheShortWait) {
    const fs::path lento = fs::path("/tmp") / ("fintaro-lento-" + std::to_string(::getpid()) + ".sql");
    const fs::path my_ini = pasta_ / "Servidor" / "my.ini";
    const std::string antes = conteudo(my_ini);
    ASSERT_TRUE(win::StopServiceAndWait(fintaro::NomeServico, std::chrono::seconds(60)));
    std::ofstream(lento) << "SELECT SLEEP(4);\n";
    vb::ini_write(my_ini, "mysqld", "init-file", lento.string());
    fintaro::LimiteEsperaServico = std::chrono::milliseconds(1000);
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_TRUE(fintaro::ConectarDb(true));
    const double parede = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    EXPECT_GE(parede, 3.0);
    EXPECT_TRUE(fintaro::UltimoRelatoServico.respondeu);
    EXPECT_EQ(fintaro::UltimoRelatoServico.partidas, 1);
    EXPECT_TRUE(mensagens_.empty());
    std::ofstream(my_ini, std::ios::binary) << antes;
    fs::remove(lento);
}

}  // namespace

// The report files go into the program folder, where the report driver looks for them: new
// and newer files are copied, a file the program does not ship is kept.
// A system tool's output as the reason (a data folder the server's tool could not make: its
// English, line after line) made a box taller than the screen: the box shows the reason's
// beginning, cut between characters; a short reason stays whole.
TEST(MensagemFalha, AReasonOfManyLinesIsCutToAFewForTheBox) {
    std::string longo = "não foi possível criar os dados do servidor: ";
    for (int i = 0; i < 200; ++i) longo += "2026-12-17 18:00:00 0 [ERROR] InnoDB: linha número " + std::to_string(i) + " ção\n";
    // The cut falls inside a character of two bytes.
    std::string cedilhas(301, 'a');
    for (int i = 0; i < 300; ++i) cedilhas += "ç";
    struct Caso {
        std::string motivo;
        bool inteiro;
    };
    for (const Caso& c : {Caso{"o disco é somente leitura", true}, Caso{longo, false},
                          Caso{std::string(5000, 'x'), false}, Caso{cedilhas, false}}) {
        const std::string texto = fintaro::MensagemFalhaInstalacao(c.motivo);
        EXPECT_LE(std::count(texto.begin(), texto.end(), '\n'), 5) << c.motivo.substr(0, 40);
        EXPECT_LE(texto.size(), 700u) << c.motivo.substr(0, 40);
        EXPECT_EQ(texto.find(c.motivo) != std::string::npos, c.inteiro) << c.motivo.substr(0, 40);
        EXPECT_EQ(texto.ends_with(" […]"), !c.inteiro) << texto;
        // Whole characters of UTF-8 only.
        for (std::size_t i = 0; i < texto.size();) {
            const auto b = static_cast<unsigned char>(texto[i]);
            const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
            ASSERT_GT(n, 0u) << "a continuation byte without its start at " << i;
            ASSERT_LE(i + n, texto.size());
            for (std::size_t k = 1; k < n; ++k) ASSERT_EQ(static_cast<unsigned char>(texto[i + k]) & 0xC0, 0x80) << i;
            i += n;
        }
    }
    EXPECT_EQ(fintaro::MensagemFalhaInstalacao("o disco é somente leitura"),
              "Atenção: a instalação do Fintaro parou: o disco é somente leitura.");
}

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

// A HOME of 150 bytes with blanks and accents: the program folder in it is too long for the
// server's socket (a socket's path has at most 107 bytes), which goes to a folder of the user's
// own in $XDG_RUNTIME_DIR. The set-up and the program's start agree on it, make it again when a
// reboot or the user's logout emptied it, move it to /tmp when the session has no runtime
// folder, and never use one that others may reach.
TEST(InstalacaoCaminhoLongo, TheServerRunsFromAProgramFolderUnderAHomeOf150Bytes) {
    win::testing::PrivateHome casa;
    fintaro::RestaurarManutencaoPadrao();
    fintaro::LimiteEsperaServico = std::chrono::seconds(60);
    fintaro::ConexaoDb = nullptr;
    std::vector<vb::MsgBoxRequest> mensagens;
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        mensagens.push_back(r);
        return vb::vbOK;
    });
    std::string nome = "Usuário de Finanças Pessoais ";
    while ((casa.folder() / nome).native().size() + 2 <= 150) nome += "ç";
    if ((casa.folder() / nome).native().size() < 150) nome += "x";
    const fs::path home = casa.folder() / nome;
    ASSERT_EQ(home.native().size(), 150u);
    const fs::path pasta = home / ".local" / "share" / "fintaro";
    const fs::path my_ini = pasta / "Servidor" / "my.ini";
    fs::create_directories(pasta);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("FINTARO_HOME", pasta.c_str(), 1);
    const fs::path runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path lugar = fintaro::PastaSocketPrivada(pasta.string(), runtime);
    struct Limpeza {
        std::vector<fs::path> em_tmp;
        ~Limpeza() {
            win::StopServiceAndWait(fintaro::NomeServico, std::chrono::seconds(60));
            win::RemoveService(fintaro::NomeServico);
            fintaro::DesconectarDb();
            vb::set_msgbox_hook({});
            ::unsetenv("FINTARO_HOME");
            std::error_code ec;
            for (const fs::path& p : em_tmp) fs::remove_all(p, ec);
        }
    } limpeza;
    auto prompt = [&] { return mensagens.empty() ? std::string() : mensagens.back().prompt; };
    auto conectar_e_contar = [&]() -> int {
        if (!fintaro::ConectarDb(true)) return -1;
        int bancos = fintaro::ConexaoDb->Execute("SELECT COUNT(*) FROM tbl_bancos")->Fields(0).Value().to_int32();
        fintaro::DesconectarDb();
        return bancos;
    };

    fintaro::OpcoesInstalacao o;
    o.pasta = pasta.string();
    o.porta = fintaro::testing::PortaLivre();
    fintaro::RelatoInstalacao r;
    ASSERT_NO_THROW(r = fintaro::Instalar(o));
    EXPECT_TRUE(r.dados_criados && r.servico_registrado && r.conta_criada && r.config_escrito);
    const std::string socket = (lugar / "mariadbd.sock").string();
    EXPECT_EQ(ado::read_server_option(my_ini, "socket"), socket);
    EXPECT_EQ(vb::ini_read(my_ini, "client", "socket"), socket);
    EXPECT_EQ(modo(lugar), 0700u);
    auto def = win::FindService(fintaro::NomeServico);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->ready, "unix:" + socket);
    EXPECT_EQ(win::ServiceState(fintaro::NomeServico), win::SERVICE_RUNNING);

    // The program's start reaches it through that socket, and so does the administrator's link.
    EXPECT_EQ(conectar_e_contar(), 27) << prompt();
    EXPECT_NE(fintaro::StringConexao.find("Socket=" + socket), std::string::npos) << fintaro::StringConexao;
    EXPECT_EQ(fintaro::AdministradorServidor(socket).valor("SELECT @@socket"), socket);
    // The server's own tools find it through my.ini, as the README shows.
    if (::access("/usr/bin/mariadb-admin", X_OK) == 0)
        EXPECT_EQ(executar_como(::geteuid(), {"/usr/bin/mariadb-admin", "--defaults-file=" + my_ini.string(), "ping"}), 0);

    // A reboot: no server, no folder in /run. The start makes the folder and starts the server.
    ASSERT_TRUE(win::StopServiceAndWait(fintaro::NomeServico, std::chrono::seconds(60)));
    fs::remove_all(lugar);
    EXPECT_EQ(conectar_e_contar(), 27) << prompt();
    EXPECT_EQ(fintaro::UltimoRelatoServico.partidas, 1);
    EXPECT_EQ(modo(lugar), 0700u);
    // The user's logout took the folder away under the running server: the start starts it again.
    fs::remove_all(lugar);
    EXPECT_EQ(conectar_e_contar(), 27) << prompt();
    EXPECT_EQ(fintaro::UltimoRelatoServico.partidas, 1);
    // A session without a runtime folder: the socket moves to /tmp, into a folder whose name
    // nobody could know before, and the service waits there.
    fs::remove_all(runtime);
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(conectar_e_contar(), 27) << prompt();
    const auto pasta_do_socket = [&] { return fs::path(ado::read_server_option(my_ini, "socket")).parent_path(); };
    const fs::path em_tmp = pasta_do_socket();
    limpeza.em_tmp.push_back(em_tmp);
    EXPECT_EQ(em_tmp.parent_path(), "/tmp");
    EXPECT_NE(em_tmp, fintaro::PastaSocketPrivada(pasta.string(), "/tmp"));
    EXPECT_EQ(win::FindService(fintaro::NomeServico)->ready, "unix:" + (em_tmp / "mariadbd.sock").string());
    EXPECT_EQ(modo(em_tmp), 0700u);
    // The set-up run again agrees and changes nothing.
    const std::string antes = conteudo(my_ini);
    ASSERT_NO_THROW(r = fintaro::Instalar(o));
    EXPECT_FALSE(r.dados_criados || r.servico_registrado || r.conta_criada || r.config_escrito);
    EXPECT_EQ(conteudo(my_ini), antes);

    // A reboot, and another user, who saw the name in /tmp, made a folder of it first with a
    // server of theirs listening there. The start takes a new folder and starts the server; the
    // start, the set-up and the stop never talk to theirs (which takes whatever comes: the
    // server's own tool, reading the name it had, would have gone there).
    if (::geteuid() != 0) GTEST_SKIP() << "another user can only be made as root";
    ASSERT_TRUE(win::StopServiceAndWait(fintaro::NomeServico, std::chrono::seconds(60)));
    fs::remove_all(em_tmp);
    ServidorFalso falso(em_tmp, usuario_estranho());
    ASSERT_TRUE(falso.pronto());
    EXPECT_EQ(conectar_e_contar(), 27) << prompt();
    const fs::path nova = pasta_do_socket();
    limpeza.em_tmp.push_back(nova);
    EXPECT_NE(nova, em_tmp);
    EXPECT_EQ(nova.parent_path(), "/tmp");
    EXPECT_EQ(modo(nova), 0700u);
    EXPECT_EQ(vb::ini_read(my_ini, "client", "socket"), (nova / "mariadbd.sock").string());
    EXPECT_EQ(win::FindService(fintaro::NomeServico)->ready, "unix:" + (nova / "mariadbd.sock").string());
    ASSERT_NO_THROW(r = fintaro::Instalar(o));
    EXPECT_EQ(pasta_do_socket(), nova);
    // The stop the README gives, as a user runs it.
    const char* binarios = std::getenv("PELISK_BINARY_DIR");
    const std::string programa = std::string(binarios ? binarios : "") + "/fintaro/fintaro-setup";
    if (binarios && ::access(programa.c_str(), X_OK) == 0) {
        EXPECT_EQ(executar_como(::geteuid(), {programa, "--parar-servidor", pasta.string()}), 0);
        EXPECT_EQ(win::ServiceState(fintaro::NomeServico), win::SERVICE_STOPPED);
        EXPECT_EQ(executar_como(::geteuid(), {programa, "--parar-servidor", pasta.string()}), 0) << "stopped already";
    } else {
        ADD_FAILURE() << "no fintaro-setup at " << programa;
    }
    // Without the folder of its socket (another reboot), the stop has nothing to talk to either.
    EXPECT_EQ(conectar_e_contar(), 27) << prompt();
    fs::remove_all(nova);
    EXPECT_EQ(fintaro::PararServidor(pasta.string()), "o servidor de dados da pasta " + pasta.string() + " parou.");
    EXPECT_EQ(falso.ligacoes(), 0);
    // The other user's server does answer whoever comes.
    if (::access("/usr/bin/mariadb-admin", X_OK) == 0) {
        executar_como(::geteuid(), {"/usr/bin/mariadb-admin", "--no-defaults", "--connect-timeout=5",
                                    "--socket=" + (em_tmp / "mariadbd.sock").string(), "ping"});
        EXPECT_TRUE(win::testing::eventually([&] { return falso.ligacoes() > 0; }, std::chrono::seconds(10)));
    }
}

namespace {

std::string num_disco_proprio(const char* opcoes, const std::function<std::string(const fs::path& base)>& passo) {
    return fintaro::testing::NumDiscoProprio(opcoes, {}, passo);
}

}  // namespace

// A full disk at the set-up: it says in Portuguese what is missing, leaves nothing half made,
// and once room is made the next set-up finishes - also over a data folder that an earlier
// version began on a full disk and never finished. The disk is a small file system of the
// test's own; where this machine does not let a process mount one, the case is skipped.
TEST(InstalacaoDiscoCheio, SaysWhatIsMissingAndTheNextSetUpFinishes) {
    std::string relato = num_disco_proprio("size=48m,mode=0700", [](const fs::path& base) {
        std::string relato;
        auto falhou = [&](const std::string& o_que) { relato += "FAIL: " + o_que + "\n"; };
        {
            win::testing::PrivateHome casa;
            const fs::path pasta = base / "Minhas Finanças";
            ::setenv("FINTARO_HOME", pasta.c_str(), 1);
            fintaro::OpcoesInstalacao o;
            o.pasta = pasta.string();
            o.porta = fintaro::testing::PortaLivre();
            auto deixou_nada_pela_metade = [&](const std::string& quando) {
                for (const char* resto : {"Servidor/data", "Servidor/data.nova", "Servidor/install.tmp",
                                          "Servidor/install.cnf", "Config.ini", ".Config.ini.novo"})
                    if (fs::exists(pasta / resto)) falhou(quando + ": " + resto + " was left");
            };
            auto espera_falta_de_espaco = [&](const std::string& quando) {
                try {
                    fintaro::Instalar(o);
                    falhou(quando + ": the set-up went through");
                } catch (const vb::Error& e) {
                    const std::string& d = e.description();
                    if (d.find("não há espaço livre bastante no disco da pasta " + pasta.string()) == std::string::npos ||
                        d.find(" MB") == std::string::npos || d.find("InnoDB") != std::string::npos ||
                        d.find("mariadb") != std::string::npos)
                        falhou(quando + ": " + d);
                }
            };
            // The tool runs and meets the full disk half way.
            fintaro::EspacoDadosNovos = 0;
            espera_falta_de_espaco("half way");
            deixou_nada_pela_metade("half way");
            // Asked first, the set-up does not even begin the data folder.
            fintaro::EspacoDadosNovos = 160ull << 20;
            espera_falta_de_espaco("asked first");
            deixou_nada_pela_metade("asked first");

            // What an earlier version left on a full disk: system tables begun, no redo log.
            fs::create_directories(pasta / "Servidor" / "data" / "mysql");
            std::ofstream(pasta / "Servidor" / "data" / "aria_log_control") << "x";
            // Room is made.
            if (::mount(nullptr, base.c_str(), nullptr, MS_REMOUNT, "size=600m,mode=0700") != 0)
                falhou("no remount");
            try {
                auto r = fintaro::Instalar(o);
                if (!r.dados_criados || !r.config_escrito) falhou("the data or Config.ini were not made");
                if (!fintaro::ConectarDb(false)) falhou("no connection after the set-up");
                else if (fintaro::ConexaoDb->Execute("SELECT COUNT(*) FROM tbl_bancos")->Fields(0).Value().to_int32() != 27)
                    falhou("the structure is not whole");
                fintaro::DesconectarDb();
            } catch (const vb::Error& e) {
                falhou("after room was made: " + e.description());
            }
            win::StopServiceAndWait(fintaro::NomeServico, std::chrono::seconds(60));
            win::RemoveService(fintaro::NomeServico);
            ::unsetenv("FINTARO_HOME");
        }
        return relato;
    });
    if (relato.rfind("SKIP ", 0) == 0) GTEST_SKIP() << relato.substr(5);
    EXPECT_EQ(relato, "");
}

// A program folder on a read-only disk, or one to make there: the set-up says at once that the
// folder cannot be written or made and why, in Portuguese, not the system's English of the
// first step that met it. The disk has less than the 1 MB free that the set-up takes for a
// full one.
TEST(InstalacaoSomenteLeitura, SaysTheFolderCannotBeWrittenAndWhy) {
    struct Caso {
        const char* pasta;
        bool existe;
        const char* inicio;
    } casos[] = {
        {"Minhas Finanças", true, "não é possível gravar na pasta "},
        {"casa/.local/share/fintaro", false, "não é possível criar a pasta "},
    };
    for (const auto& c : casos) {
        std::string relato = num_disco_proprio("size=512k,mode=0700", [&](const fs::path& base) -> std::string {
            const fs::path pasta = base / c.pasta;
            if (c.existe) fs::create_directories(pasta);
            if (::mount(nullptr, base.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=512k,mode=0700") != 0)
                return "FAIL: no read-only remount";
            fintaro::OpcoesInstalacao o;
            o.pasta = pasta.string();
            try {
                fintaro::Instalar(o);
                return "FAIL: the set-up went through";
            } catch (const vb::Error& e) {
                const std::string esperado = c.inicio + pasta.string() + ": o disco é somente leitura";
                return e.description() == esperado ? "" : "FAIL: " + e.description() + "\n  expected: " + esperado;
            }
        });
        if (relato.rfind("SKIP ", 0) == 0) GTEST_SKIP() << relato.substr(5);
        EXPECT_EQ(relato, "") << c.pasta;
    }
}

namespace {

}  // namespace

// The set-up started from a desktop launcher has no terminal: where a display is there, why it
// stopped shows in the program's message box, as the program itself draws that box, and it
// ends once the box is answered. The real fintaro-setup on the X server, its folder on a
// read-only disk.
TEST(InstalacaoXvfb, AFailedSetUpShowsWhyInABox) {
    namespace t = win::testing;
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    const char* binarios = std::getenv("PELISK_BINARY_DIR");
    ASSERT_TRUE(binarios) << "PELISK_BINARY_DIR";
    const std::string programa = std::string(binarios) + "/fintaro/fintaro-setup";
    ASSERT_EQ(::access(programa.c_str(), X_OK), 0) << programa;

    char modelo[] = "/tmp/fintaro-caixa-XXXXXX";
    ASSERT_TRUE(::mkdtemp(modelo));
    const fs::path base = modelo, pasta = base / "Minhas Finanças";
    const std::string motivo = "não é possível gravar na pasta " + pasta.string() + ": o disco é somente leitura";

    // The box as the program draws it, on the headless display, and where its "OK" is.
    auto tela = display::replace(display::make_headless());
    t::reset_window_manager();
    fintaro::IdentificarPrograma();
    std::vector<std::uint32_t> esperado;
    int w = 0, h = 0;
    win::POINT ok{};
    pelisk::frmMsg::set_shown_hook([&](pelisk::frmMsg& caixa) {
        esperado = t::composed_frame(caixa.hWnd(), &w, &h);
        for (auto& px : esperado) px &= 0xFFFFFF;
        win::RECT janela{}, botao{};
        win::GetWindowRect(caixa.hWnd(), &janela);
        win::GetClientRect(caixa.button(0).hWnd(), &botao);
        win::POINT p = t::screen_point(caixa.button(0).hWnd(), botao.right / 2, botao.bottom / 2);
        ok = {p.x - janela.left, p.y - janela.top};
    });
    fintaro::MsgBoxSimples(fintaro::MensagemFalhaInstalacao(motivo), vb::vbCritical);
    pelisk::frmMsg::set_shown_hook({});
    t::reset_window_manager();
    display::replace(std::move(tela));
    ASSERT_FALSE(esperado.empty());

    int erros[2];
    ASSERT_EQ(::pipe(erros), 0);
    pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        ::close(erros[0]);
        ::dup2(erros[1], 2);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", base.c_str(), "tmpfs", 0, "size=64m,mode=0700") != 0)
            ::_exit(77);
        fs::create_directories(pasta);
        if (::mount(nullptr, base.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64m,mode=0700") != 0) ::_exit(78);
        ::execl(programa.c_str(), programa.c_str(), pasta.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(erros[1]);
    // The child's status, once it is reaped (by the wait for the box or at the end): reaped twice,
    // the second wait finds no child and would read as an exit with 0.
    int status = 0;
    bool terminou = false;
    auto terminar = [&]() -> std::pair<int, std::string> {
        std::string texto;
        char buf[4096];
        for (ssize_t n; (n = ::read(erros[0], buf, sizeof buf)) > 0;) texto.append(buf, static_cast<std::size_t>(n));
        ::close(erros[0]);
        if (!terminou) ::waitpid(filho, &status, 0);
        terminou = true;
        fs::remove(base);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, texto};
    };

    std::string janela;
    for (int i = 0; i < 600 && janela.empty(); ++i) {
        janela = saida_de("xdotool search --onlyvisible --name '^Fintaro$' 2>/dev/null | head -1");
        if (janela.empty()) {
            if (::waitpid(filho, &status, WNOHANG) == filho) {
                terminou = true;
                break;
            }
            ::usleep(100 * 1000);
        }
    }
    if (janela.empty()) {
        if (!terminou) ::kill(filho, SIGTERM);
        auto [codigo, texto] = terminar();
        if (codigo == 77) GTEST_SKIP() << "this machine lets no process mount a file system of its own";
        FAIL() << "no box came; the set-up ended with " << codigo << ": " << texto;
    }
    while (!janela.empty() && janela.back() == '\n') janela.pop_back();
    std::string geometria = saida_de("xdotool getwindowgeometry --shell " + janela);
    auto valor = [&](const char* nome) {
        auto p = geometria.find(std::string(nome) + "=");
        return p == std::string::npos ? -1 : std::atoi(geometria.c_str() + p + std::strlen(nome) + 1);
    };
    const int x = valor("X"), y = valor("Y");
    EXPECT_EQ(valor("WIDTH"), w);
    EXPECT_EQ(valor("HEIGHT"), h);
    int diferentes = -1;
    t::settled_screen_pixels(x, y, w, h, esperado, &diferentes);
    EXPECT_EQ(diferentes, 0) << "the screen does not show the box with the set-up's message";
    // Answered, the set-up ends with its failure, told in the terminal too.
    std::string clique = "xdotool mousemove " + std::to_string(x + ok.x) + " " + std::to_string(y + ok.y) + " click 1";
    EXPECT_EQ(std::system(clique.c_str()), 0);
    auto [codigo, texto] = terminar();
    EXPECT_EQ(codigo, 1);
    EXPECT_EQ(texto, "fintaro-setup: " + motivo + "\n");
}
