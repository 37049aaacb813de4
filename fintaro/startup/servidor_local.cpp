#include "fintaro/startup/servidor_local.h"

#include "fintaro/startup/chaveiro.h"

#include <mysql.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/error.h"
#include "platform/base/ini.h"
#include "platform/base/private_files.h"
#include "platform/data/local_server.h"
#include "platform/data/session.h"
#include "platform/system/services.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void falha(const std::string& texto) { throw vb::Error(vb::ErrorNumber::PathFileAccessError, texto, "fintaro"); }

bool maquina_local(std::string servidor) {
    for (char& c : servidor) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return servidor == "localhost" || servidor == "127.0.0.1" || servidor == "::1";
}

fs::path my_ini_de(const std::string& pasta) { return fs::path(pasta) / "Servidor" / "my.ini"; }

std::string socket_de(const fs::path& my_ini) {
    std::string s = ado::read_server_option(my_ini, "socket");
    if (s.empty()) return s;
    fs::path p(s);
    if (p.is_relative()) {
        std::string dados = ado::read_server_option(my_ini, "datadir");
        p = (dados.empty() ? my_ini.parent_path() : fs::path(dados)) / p;
    }
    return p.string();
}

// Whether two paths name the same folder, also when one of them is gone.
bool mesma_pasta(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return fs::weakly_canonical(a, ec).lexically_normal() == fs::weakly_canonical(b, ec).lexically_normal();
}

}  // namespace

static_assert(LimiteCaminhoSocket == sizeof(sockaddr_un::sun_path) - 1);

namespace {

bool cabe_num_socket(const fs::path& socket) { return socket.native().size() <= LimiteCaminhoSocket; }

std::string prefixo_pasta_socket() { return "fintaro-servidor-" + std::to_string(::geteuid()) + "-"; }

// Whether `socket` is the server's socket in a folder of its own that PastaSocketPrivada
// named (for this folder or, when the folder was moved, for its old path).
bool em_pasta_socket_privada(const fs::path& socket) {
    return socket.filename() == "mariadbd.sock" &&
           socket.parent_path().filename().string().rfind(prefixo_pasta_socket(), 0) == 0;
}

// A folder where nobody else can remove or replace what is ours: ours or the system's, and
// open to others' writing only with the sticky bit (/tmp).
bool base_segura(const fs::path& base) {
    struct stat st {};
    if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return false;
    return (st.st_mode & 022) == 0 || (st.st_mode & S_ISVTX) != 0;
}

// Whether others may make entries in `base` (the shared /tmp): there a name known in advance
// can be taken by another user first.
bool outros_criam_em(const fs::path& base) {
    struct stat st {};
    return ::stat(base.c_str(), &st) == 0 && (st.st_mode & 022) != 0;
}

// A new folder of ours in `base` whose name nobody could know before: made 0700 at once, so no
// one else can have it. Empty (errno set) when it cannot be made there.
fs::path pasta_socket_nova(const fs::path& base) {
    if (!base_segura(base)) {
        errno = EACCES;
        return {};
    }
    std::string modelo = (base / (prefixo_pasta_socket() + "XXXXXX")).string();
    if (!::mkdtemp(modelo.data())) return {};
    return modelo;
}

}  // namespace

fs::path PastaSocketPrivada(const std::string& pasta, const fs::path& base) {
    std::error_code ec;
    std::string caminho = fs::weakly_canonical(fs::absolute(pasta, ec), ec).lexically_normal().string();
    while (caminho.size() > 1 && caminho.back() == '/') caminho.pop_back();
    // libsodium asks to be started before any of its calls (it picks its code for this processor).
    static const bool sodio = sodium_init() >= 0;
    (void)sodio;
    unsigned char resumo[crypto_generichash_BYTES_MIN];
    crypto_generichash(resumo, sizeof resumo, reinterpret_cast<const unsigned char*>(caminho.data()), caminho.size(),
                       nullptr, 0);
    char hexa[2 * 8 + 1];
    sodium_bin2hex(hexa, sizeof hexa, resumo, 8);
    return base / (prefixo_pasta_socket() + hexa);
}

bool PrepararPastaSocket(const fs::path& pasta_socket) {
    return pasta_socket.has_parent_path() && base_segura(pasta_socket.parent_path()) &&
           vb::own_private_folder(pasta_socket, vb::WhenOpenToOthers::refuse);
}

std::optional<int> ProcessoNoSocket(const std::string& socket) {
    if (socket.empty()) return std::nullopt;
    // The listening sockets bound to that path (the kernel's table), then the process that
    // holds one of them open.
    std::vector<std::string> inodes;
    {
        std::ifstream tabela("/proc/net/unix");
        std::string linha;
        std::getline(tabela, linha);  // the titles
        while (std::getline(tabela, linha)) {
            std::istringstream campos(linha);
            std::string num, refs, protocolo, flags, tipo, estado, inode;
            if (!(campos >> num >> refs >> protocolo >> flags >> tipo >> estado >> inode)) continue;
            std::string caminho;
            std::getline(campos >> std::ws, caminho);
            const bool escutando = (std::strtoul(flags.c_str(), nullptr, 16) & 0x10000u) != 0;
            if (escutando && caminho == socket) inodes.push_back("socket:[" + inode + "]");
        }
    }
    if (inodes.empty()) return std::nullopt;
    std::error_code ec;
    for (fs::directory_iterator p("/proc", ec), fim; !ec && p != fim; p.increment(ec)) {
        const std::string nome = p->path().filename().string();
        if (nome.empty() || !std::all_of(nome.begin(), nome.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        std::error_code ec_fd;
        for (fs::directory_iterator fd(p->path() / "fd", ec_fd), fim_fd; !ec_fd && fd != fim_fd; fd.increment(ec_fd)) {
            std::error_code ec_link;
            const fs::path alvo = fs::read_symlink(fd->path(), ec_link);
            if (!ec_link && std::find(inodes.begin(), inodes.end(), alvo.string()) != inodes.end()) return std::stoi(nome);
        }
    }
    return std::nullopt;
}

bool SocketDoUsuario(const std::string& socket) {
    const fs::path s(socket);
    struct stat pasta {}, arquivo {};
    if (!s.has_parent_path() || ::lstat(s.parent_path().c_str(), &pasta) != 0 || ::lstat(s.c_str(), &arquivo) != 0)
        return false;
    return S_ISDIR(pasta.st_mode) && pasta.st_uid == ::geteuid() && (pasta.st_mode & 022) == 0 &&
           S_ISSOCK(arquivo.st_mode) && arquivo.st_uid == ::geteuid();
}

std::string SocketDoServidor(const std::string& pasta) {
    const fs::path atual = socket_de(my_ini_de(pasta));
    const bool privado = em_pasta_socket_privada(atual);
    if (!atual.empty() && cabe_num_socket(atual) && !privado) return atual.string();
    const fs::path proprio = fs::absolute(pasta) / "Servidor" / "mariadbd.sock";
    if (cabe_num_socket(proprio)) return proprio.string();

    // The path of the program folder is too long for a socket in it. The folder my.ini names
    // is kept while it is ours (made again when a reboot emptied it); else one named after the
    // program folder in $XDG_RUNTIME_DIR, which only its user may write to.
    std::vector<fs::path> lugares;
    if (privado) lugares.push_back(atual.parent_path());
    const char* r = std::getenv("XDG_RUNTIME_DIR");
    const fs::path runtime = r && fs::path(r).is_absolute() ? fs::path(r) : fs::path();
    if (!runtime.empty() && !outros_criam_em(runtime)) lugares.push_back(PastaSocketPrivada(pasta, runtime));
    for (const fs::path& lugar : lugares) {
        if (cabe_num_socket(lugar / "mariadbd.sock") && PrepararPastaSocket(lugar))
            return (lugar / "mariadbd.sock").string();
    }
    // Where others may make folders too (/tmp), a name they could know would be theirs to take
    // first (the one my.ini names among them, after a reboot): a new one that nobody could,
    // which my.ini then names.
    std::string motivos;
    std::vector<fs::path> bases;
    if (!runtime.empty() && outros_criam_em(runtime)) bases.push_back(runtime);
    bases.push_back("/tmp");
    for (const fs::path& base : bases) {
        const fs::path nova = pasta_socket_nova(base);
        if (!nova.empty() && cabe_num_socket(nova / "mariadbd.sock")) return (nova / "mariadbd.sock").string();
        const int erro = errno;
        std::error_code ec;
        if (!nova.empty()) fs::remove(nova, ec);
        motivos += (motivos.empty() ? "" : "; ") + base.string() + ": " +
                   (base_segura(base) ? std::string(std::strerror(erro))
                                      : std::string("outros usuários podem apagar o que há nela"));
    }
    falha("não há onde criar o socket do servidor de dados: o caminho da pasta do programa é longo demais para ele (o "
          "de um socket tem no máximo " + std::to_string(LimiteCaminhoSocket) +
          " bytes), e não foi possível criar uma pasta só deste usuário fora dela (" + motivos +
          "). Mova a pasta do programa para um caminho mais curto e indique-o em FINTARO_HOME, ou peça ao "
          "administrador deste computador que corrija a pasta /tmp");
}

bool ServidorDestaMaquina(const std::string& servidor) { return maquina_local(servidor); }

std::string SocketLocal(const std::string& servidor) { return SocketLocal(servidor, vb::App().Path()); }

std::string SocketLocal(const std::string& servidor, const std::string& pasta_programa) {
    if (!maquina_local(servidor)) return {};
    fs::path my_ini = my_ini_de(pasta_programa);
    std::error_code ec;
    if (!fs::is_regular_file(my_ini, ec)) return {};
    return socket_de(my_ini);
}

namespace {

constexpr std::uint64_t MiB = 1ull << 20;
// The pool a fresh server starts with: it holds the whole of books of 30,000 entries (about
// 25 MB of rows and indexes) with room to spare, and larger ones grow it at the program's start.
// A load into a fresh server (a restore, a first import) works in this pool and leaves every
// page of it touched: each 16 MB more was 16 MB more that the server held after such a load.
constexpr std::uint64_t PoolInicial = 48 * MiB;
// The most the pool grows to, whatever the books and the machine. Books of 500,000 entries are
// several hundred MB of rows and indexes, and a pool sized to them made the server the
// largest program of a user's session (270 MB at 500,000 entries, pages of old years that no
// screen reads again); what the screens read of such books (the open rows, the year's rows,
// the kept balances) fits in this one, and what falls out of it comes back from the system's
// file cache. A ceiling of 64 MB made a save of 10,000 imported lines into such books 4-11%
// slower in the server.
constexpr std::uint64_t PoolMaximo = 96 * MiB;
// The steps the pool grows by.
constexpr std::uint64_t PassoPool = 8 * MiB;

std::uint64_t memoria_da_maquina() {
    long paginas = ::sysconf(_SC_PHYS_PAGES), tamanho = ::sysconf(_SC_PAGE_SIZE);
    return paginas > 0 && tamanho > 0 ? static_cast<std::uint64_t>(paginas) * static_cast<std::uint64_t>(tamanho) : 0;
}

std::string em_megabytes(std::uint64_t bytes) { return std::to_string(bytes / MiB) + "M"; }

}  // namespace

std::uint64_t TamanhoMaximoBufferPool(std::uint64_t memoria) {
    return std::clamp(memoria / 8 / PassoPool * PassoPool, PoolInicial, PoolMaximo);
}

std::string TamanhoBufferPool() { return em_megabytes(PoolInicial); }

std::string TamanhoMaximoBufferPool() { return em_megabytes(TamanhoMaximoBufferPool(memoria_da_maquina())); }

std::uint64_t TamanhoBufferPoolParaDados(std::uint64_t dados, std::uint64_t memoria) {
    // The rows and indexes with a quarter more for what the work reads beside them (sorts,
    // the pages a save changes), in whole steps.
    const std::uint64_t desejado = (dados + dados / 4 + PassoPool - 1) / PassoPool * PassoPool;
    return std::clamp(desejado, PoolInicial, TamanhoMaximoBufferPool(memoria));
}

void AjustarBufferPool(const std::string& socket, const std::string& base) {
    AdministradorServidor adm(socket);
    const std::string dados = adm.valor("SELECT IFNULL(SUM(DATA_LENGTH + INDEX_LENGTH), 0) FROM information_schema.TABLES "
                                        "WHERE TABLE_SCHEMA = '" + adm.escapar(base) + "'");
    const std::string atual = adm.valor("SELECT @@innodb_buffer_pool_size");
    const std::uint64_t alvo = TamanhoBufferPoolParaDados(std::stoull(dados.empty() ? "0" : dados), memoria_da_maquina());
    // Only ever larger while it runs: pages another program's work brought in stay theirs.
    if (alvo > std::stoull(atual.empty() ? "0" : atual))
        adm.executar("SET GLOBAL innodb_buffer_pool_size = " + std::to_string(alvo));
}

std::vector<std::string> ComandoComAlocador(std::vector<std::string> comando) {
    const std::string env = "/usr/bin/env", chave = std::string(VariavelAlocador) + "=",
                      ajuste = chave + ValorAlocador;
    if (comando.empty() || comando.front() != env) comando.insert(comando.begin(), env);
    // env's own assignments run up to the program's name (the first word without a '=').
    auto fim = std::find_if(comando.begin() + 1, comando.end(),
                            [](const std::string& a) { return a.find('=') == std::string::npos; });
    auto velho = std::find_if(comando.begin() + 1, fim, [&](const std::string& a) { return a.rfind(chave, 0) == 0; });
    if (velho != fim)
        *velho = ajuste;
    else
        comando.insert(fim, ajuste);
    return comando;
}

bool GarantirOpcao(const std::string& my_ini, const char* secao, const char* chave, const std::string& valor) {
    // The file's reader takes the quotes around a value off, as the server does.
    std::string lido = valor;
    if (lido.size() >= 2 && lido.front() == '"' && lido.back() == '"') lido = lido.substr(1, lido.size() - 2);
    if (vb::ini_read(my_ini, secao, chave, "\x01") == lido) return false;
    if (!vb::ini_write(my_ini, secao, chave, valor)) falha("não foi possível gravar " + my_ini);
    return true;
}

std::string OpcaoCaminho(const std::string& caminho) { return ado::option_value(caminho); }

bool PrepararMyIniPrivado(const std::string& pasta) { return PrepararMyIniPrivado(pasta, SocketDoServidor(pasta)); }

bool PrepararMyIniPrivado(const std::string& pasta, const std::string& socket) {
    fs::path servidor = fs::path(pasta) / "Servidor";
    fs::path my_ini = servidor / "my.ini";
    bool mudou = false;
    auto garantir = [&](const char* secao, const char* chave, const std::string& valor) {
        mudou = GarantirOpcao(my_ini.string(), secao, chave, valor) || mudou;
    };
    if (socket != socket_de(my_ini)) garantir("mysqld", "socket", OpcaoCaminho(socket));
    // The server does not read [client]: a change there alone needs no restart.
    GarantirOpcao(my_ini.string(), "client", "socket", OpcaoCaminho(socket));
    // Only this user reaches the server: through the socket in this 0700 folder, never TCP.
    garantir("mysqld", "skip-networking", "1");
    // The server never reads a file of the client's.
    garantir("mysqld", "local-infile", "0");
    garantir("mysqld", "innodb_buffer_pool_size", TamanhoBufferPool());
    garantir("mysqld", "innodb_buffer_pool_size_max", TamanhoMaximoBufferPool());
    for (const OpcaoServidor& o : OpcoesMemoria) garantir("mysqld", o.chave, o.valor);
    // Its temporary tables hold the user's rows (a long report's, sorted): in this private
    // folder, not in the shared /tmp, where the server's files are its group's to read and
    // where one was removed under a running report.
    fs::path temporario = servidor / "tmp";
    if (!vb::make_private_folder(temporario)) falha("não foi possível criar " + temporario.string());
    garantir("mysqld", "tmpdir", OpcaoCaminho(temporario.string()));
    garantir("mysqld", PassoTablespaceSistema.chave, PassoTablespaceSistema.valor);
    return mudou;
}

void ProtegerPastaPrograma(const std::string& pasta) {
    fs::path p(pasta);
    std::error_code ec;
    // The program's lock lives in the program folder: another user who could make files there
    // could take it away.
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022))
        ::chmod(p.c_str(), st.st_mode & 07755);
    vb::make_private_file(p / "Config.ini");
    if (fs::is_directory(p / "Servidor", ec)) vb::make_private_tree(p / "Servidor");
    if (fs::is_directory(p / "Backups", ec)) vb::make_private_tree(p / "Backups");
}

std::string PastaDoServico() {
    auto def = win::FindService(NomeServico);
    if (!def || def->working_folder.empty()) return {};
    return def->working_folder.parent_path().string();
}

std::optional<std::string> OutraPastaDoServico(const std::string& pasta) {
    auto def = win::FindService(NomeServico);
    if (!def || def->working_folder.empty()) return std::nullopt;
    if (mesma_pasta(def->working_folder, fs::path(pasta) / "Servidor")) return std::nullopt;
    std::error_code ec;
    if (!fs::exists(def->working_folder / "my.ini", ec)) return std::nullopt;
    return def->working_folder.parent_path().string();
}

std::string UsuarioDoSistema() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
    return {};
}

AdministradorServidor::AdministradorServidor(const std::string& socket) {
    // The system user's name goes to whoever listens there: only to a server of this user's.
    if (!SocketDoUsuario(socket))
        falha("o socket " + socket + " não é de um servidor deste usuário (ele não existe, é de outro usuário, ou "
              "outros podem mudar a pasta onde está)");
    std::string erros;
    std::string eu = UsuarioDoSistema();
    for (const std::string& usuario : {eu, std::string("root")}) {
        if (usuario.empty()) continue;
        MYSQL* m = mysql_init(nullptr);
        unsigned protocolo = MYSQL_PROTOCOL_SOCKET;
        mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocolo);
        ado::detail::secure_link(m, false);
        mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (mysql_real_connect(m, "localhost", usuario.c_str(), "", nullptr, 0, socket.c_str(), 0)) {
            m_ = m;
            root_sem_senha_ = usuario == "root" && eu != "root";
            return;
        }
        erros += (erros.empty() ? "" : "; ") + std::string(mysql_error(m));
        mysql_close(m);
        if (usuario == "root") break;
    }
    falha("não foi possível entrar no servidor como administrador: " + erros);
}

AdministradorServidor::~AdministradorServidor() {
    if (m_) mysql_close(m_);
}

void AdministradorServidor::executar(const std::string& sql) {
    if (mysql_real_query(m_, sql.data(), sql.size()) != 0) falha(std::string(mysql_error(m_)) + " em: " + sql);
    if (MYSQL_RES* r = mysql_store_result(m_)) mysql_free_result(r);
}

std::string AdministradorServidor::valor(const std::string& sql) {
    if (mysql_real_query(m_, sql.data(), sql.size()) != 0) falha(std::string(mysql_error(m_)) + " em: " + sql);
    MYSQL_RES* r = mysql_store_result(m_);
    std::string out;
    if (r) {
        if (MYSQL_ROW row = mysql_fetch_row(r); row && mysql_num_fields(r) > 0 && row[0]) out = row[0];
        mysql_free_result(r);
    }
    return out;
}

bool AdministradorServidor::existe_conta(const std::string& usuario) {
    std::string sql = "SELECT 1 FROM mysql.global_priv WHERE User='" + escapar(usuario) + "'";
    if (mysql_real_query(m_, sql.data(), sql.size()) != 0) falha(mysql_error(m_));
    MYSQL_RES* r = mysql_store_result(m_);
    bool tem = r && mysql_num_rows(r) > 0;
    if (r) mysql_free_result(r);
    return tem;
}

std::string AdministradorServidor::escapar(const std::string& t) {
    std::string out(t.size() * 2 + 1, '\0');
    out.resize(mysql_real_escape_string(m_, out.data(), t.data(), static_cast<unsigned long>(t.size())));
    return out;
}

void AdministradorServidor::Trancar() {
    auto linhas = [&](const std::string& sql) {
        std::vector<std::vector<std::string>> out;
        if (mysql_real_query(m_, sql.data(), sql.size()) != 0) falha(mysql_error(m_));
        MYSQL_RES* r = mysql_store_result(m_);
        if (!r) return out;
        unsigned n = mysql_num_fields(r);
        while (MYSQL_ROW row = mysql_fetch_row(r)) {
            std::vector<std::string> l;
            for (unsigned i = 0; i < n; ++i) l.emplace_back(row[i] ? row[i] : "");
            out.push_back(std::move(l));
        }
        mysql_free_result(r);
        return out;
    };
    // The system user's own administrator account, by socket credentials; an account of
    // that name that is something else (the program's own, say) is left alone.
    std::string eu = UsuarioDoSistema();
    bool administrador = eu == "root";
    if (!eu.empty() && eu != "root") {
        auto contas = linhas("SELECT IFNULL(JSON_VALUE(Priv, '$.plugin'), '') FROM mysql.global_priv WHERE User='" +
                             escapar(eu) + "' AND Host='localhost'");
        std::string conta = "'" + escapar(eu) + "'@'localhost'";
        if (contas.empty()) executar("CREATE USER " + conta + " IDENTIFIED VIA unix_socket");
        if (contas.empty() || contas[0][0] == "unix_socket") {
            executar("GRANT ALL PRIVILEGES ON *.* TO " + conta + " WITH GRANT OPTION");
            administrador = true;
        }
    }
    // Without an administrator of its own the server keeps root as it is: locking it would
    // leave nobody to look after the server (only this user reaches the socket anyway).
    if (!administrador) return;
    for (const auto& l : linhas("SELECT User, Host, IFNULL(JSON_VALUE(Priv, '$.plugin'), '') FROM mysql.global_priv "
                                "WHERE User IN ('root', '')")) {
        std::string conta = "'" + escapar(l[0]) + "'@'" + escapar(l[1]) + "'";
        if (l[0] == "root" && l[1] == "localhost") {
            auto alternativas = linhas("SELECT JSON_LENGTH(Priv, '$.auth_or') FROM mysql.global_priv WHERE User='root' "
                                       "AND Host='localhost'");
            bool so_socket = l[2] == "unix_socket" && (alternativas.empty() || alternativas[0][0].empty());
            if (!so_socket) executar("ALTER USER " + conta + " IDENTIFIED VIA unix_socket");
        } else {
            executar("DROP USER " + conta);
        }
    }
}

bool SeguirContaDoConfig(AdministradorServidor& adm, const std::string& base, const std::string& usuario,
                         const std::string& senha, bool conceder) {
    if (base.empty() || usuario.empty() || senha.empty()) return false;
    // In a grant's database name "_" and "%" are patterns.
    std::string padrao;
    for (char c : base) {
        if (c == '_' || c == '%' || c == '\\') padrao += '\\';
        padrao += c;
    }
    const std::string nome = adm.escapar(usuario), texto_senha = adm.escapar(senha);
    bool mudou = false;
    for (const char* host : {"127.0.0.1", "localhost"}) {
        const std::string conta = "'" + nome + "'@'" + host + "'";
        const std::string como = adm.valor(
            "SELECT CASE WHEN JSON_VALUE(Priv, '$.plugin') = 'unix_socket' THEN 'socket' "
            "WHEN IFNULL(JSON_VALUE(Priv, '$.plugin'), '') IN ('', 'mysql_native_password') AND "
            "IFNULL(JSON_VALUE(Priv, '$.authentication_string'), '') = PASSWORD('" + texto_senha +
            "') THEN 'igual' ELSE 'outra' END FROM mysql.global_priv WHERE User = '" + nome + "' AND Host = '" + host +
            "'");
        // An account of that name that enters by socket credentials is the system user's own.
        if (como == "socket" || (como == "igual" && !conceder)) continue;
        if (como.empty())
            adm.executar("CREATE USER " + conta + " IDENTIFIED BY '" + texto_senha + "'");
        else if (como == "outra")
            adm.executar("ALTER USER " + conta + " IDENTIFIED BY '" + texto_senha + "'");
        mudou = mudou || como != "igual";
        // A restore replays a backup into a staging database of its own and keeps the replaced
        // tables in another until the swap is done: the account may make and drop those two.
        adm.executar("GRANT ALL PRIVILEGES ON `" + padrao + "`.* TO " + conta);
        for (const char* sufixo : {"\\_restauracao", "\\_anterior"})
            adm.executar("GRANT ALL PRIVILEGES ON `" + padrao + sufixo + "`.* TO " + conta);
    }
    return mudou;
}

bool ContaLocalSegueConfig(const std::string& pasta) {
    auto def = win::FindService(NomeServico);
    if (!def || !mesma_pasta(def->working_folder, fs::path(pasta) / "Servidor") ||
        win::ServiceState(NomeServico) != win::SERVICE_RUNNING)
        return false;
    const fs::path config = fs::path(pasta) / "Config.ini";
    try {
        const std::string senha = SenhaDoServidor(pasta);
        AdministradorServidor adm(socket_de(my_ini_de(pasta)));
        return SeguirContaDoConfig(adm, vb::ini_read(config, SecaoServidor, "Base de dados"),
                                   vb::ini_read(config, SecaoServidor, "Usuário"), senha, false);
    } catch (const vb::Error&) {
        // Left as it is: the connection that follows says what it meets.
        return false;
    }
}

bool MigrarServidorAntesDePartir(const std::string& pasta) {
    std::error_code ec;
    if (!fs::is_regular_file(my_ini_de(pasta), ec)) return false;
    auto def = win::FindService(NomeServico);
    if (!def || !mesma_pasta(def->working_folder, fs::path(pasta) / "Servidor")) return false;
    // Without a place for its socket the server cannot start: the caller says why. Asked once:
    // a new folder for it is made at each asking until my.ini names it.
    const std::string lugar = SocketDoServidor(pasta);
    bool mudou = false;
    try {
        mudou = PrepararMyIniPrivado(pasta, lugar);
        ProtegerPastaPrograma(pasta);
    } catch (const vb::Error&) {
        // A read-only my.ini stays as it is; the connection goes on through the socket.
    }
    const std::string socket = socket_de(my_ini_de(pasta));
    const win::DWORD estado = win::ServiceState(NomeServico);
    struct stat st {};
    const bool sem_socket = estado == win::SERVICE_RUNNING && !socket.empty() &&
                            (::lstat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode));
    if ((mudou && estado != win::SERVICE_STOPPED) || sem_socket)
        win::StopServiceAndWait(NomeServico, std::chrono::seconds(60));
    // An earlier version's service started the server with the allocator's defaults: it is
    // started again with the setting (the service runs it as the start that follows asks).
    std::vector<std::string> comando = ComandoComAlocador(def->command);
    const bool novo_comando = comando != def->command;
    if (novo_comando && win::ServiceState(NomeServico) != win::SERVICE_STOPPED)
        win::StopServiceAndWait(NomeServico, std::chrono::seconds(60));
    // The service is up when the socket my.ini names answers.
    if (novo_comando || (!socket.empty() && def->ready != "unix:" + socket)) {
        def->command = std::move(comando);
        if (!socket.empty()) def->ready = "unix:" + socket;
        win::RegisterService(*def);
    }
    return mudou;
}

void MigrarServidorDepoisDePartir(const std::string& pasta) {
    std::string socket = socket_de(my_ini_de(pasta));
    if (socket.empty()) return;
    try {
        AdministradorServidor adm(socket);
        adm.Trancar();
    } catch (const vb::Error&) {
        // Left for the next set-up or start.
    }
}

}  // namespace fintaro
