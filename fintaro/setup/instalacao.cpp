#include "fintaro/setup/instalacao.h"

#include <mysql.h>
#include <openssl/sha.h>
#include <sodium.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "fintaro/startup/chaveiro.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/servidor_local.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/error.h"
#include "platform/base/ini.h"
#include "platform/base/private_files.h"
#include "platform/base/program_files.h"
#include "platform/data/connection.h"
#include "platform/data/local_server.h"
#include "platform/system/disk.h"
#include "platform/system/services.h"

namespace fintaro {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void falha(const std::string& texto) { throw vb::Error(vb::ErrorNumber::PathFileAccessError, texto, "fintaro-setup"); }

// Sets a value of my.ini only when it differs, so that a rerun leaves the file as it was.
void garantir(const fs::path& ini, const char* secao, const char* chave, const std::string& valor) {
    GarantirOpcao(ini.string(), secao, chave, valor);
}

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 19)) >> 20) + " MB"; }

// Whether a failure came of a full disk: the text says so (the server's and the tools' own
// words), or next to nothing is left on the disk of the program folder.
bool sem_espaco(const fs::path& pasta, const std::string& texto) {
    for (const char* sinal : {"No space left", "Errcode: 28", "errno: 28", "error 28", "Disk full", "disk full",
                              "is full"})
        if (texto.find(sinal) != std::string::npos) return true;
    // A read-only disk's free space tells nothing of why a step failed (one of a read-only
    // image has none at all).
    struct statvfs v {};
    if (::statvfs(pasta.c_str(), &v) == 0 && (v.f_flag & ST_RDONLY)) return false;
    auto livre = win::disk_free_bytes(pasta);
    return livre && *livre < (1u << 20);
}

[[noreturn]] void falta_espaco(const fs::path& pasta) {
    auto livre = win::disk_free_bytes(pasta);
    falha("não há espaço livre bastante no disco da pasta " + pasta.string() + " (restam " +
          megabytes(livre.value_or(0)) + "; o servidor de dados precisa de cerca de " +
          megabytes(EspacoDadosNovos) + "). Libere espaço e execute a instalação de novo: ela continua de onde parou.");
}

// A folder the set-up cannot write (a read-only disk, no permission) is said so at once, with
// its cause, before a step fails on it in the system's own words.
void exigir_pasta_gravavel(const fs::path& pasta) {
    std::error_code ec;
    const bool existia = fs::is_directory(pasta, ec);
    fs::create_directories(pasta, ec);
    int erro = ec.value();
    if (!ec) {
        std::string modelo = (pasta / ".fintaro-setup-XXXXXX").string();
        const int fd = ::mkstemp(modelo.data());
        if (fd < 0) erro = errno;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(modelo.c_str());
        }
    }
    if (erro == ENOSPC || erro == EDQUOT) falta_espaco(existia ? pasta : pasta.parent_path());
    if (std::string causa = MotivoFalhaGravacao(erro); erro && !causa.empty())
        falha(existia ? "não é possível gravar na pasta " + pasta.string() + ": " + causa
                      : "não é possível criar a pasta " + pasta.string() + ": " + causa);
}

// The end of the server's error log, where it says why it did not start.
std::string fim_do_registro(const fs::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    std::streamoff tamanho = in.tellg();
    in.seekg(std::max<std::streamoff>(0, tamanho - 8192));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two starts of a new user's first start (the program started with the desktop and by hand, a
// double click that came twice) would run two set-ups on one folder, each making the server's
// data in the same place. The set-up holds a lock on the folder for its whole run; another set-up
// of the folder waits for it (and says so), then finds the work done. The server the set-up
// starts must not inherit it (O_CLOEXEC), or the lock would last as long as the server.
class TrancaDaPasta {
public:
    TrancaDaPasta(const fs::path& pasta, const std::function<void()>& aguardando) {
        const fs::path arquivo = pasta / ".preparacao.lock";
        fd_ = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) falha("não foi possível criar " + arquivo.string() + ": " + std::strerror(errno));
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) falha("não foi possível trancar " + arquivo.string() + ": " + std::strerror(errno));
            // Told again while it waits: the first start's window stays drawn meanwhile.
            if (aguardando) aguardando();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    ~TrancaDaPasta() { ::close(fd_); }
    TrancaDaPasta(const TrancaDaPasta&) = delete;
    TrancaDaPasta& operator=(const TrancaDaPasta&) = delete;

private:
    int fd_ = -1;
};

std::string senha_aleatoria() {
    static const char letras[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    if (sodium_init() < 0) falha("libsodium não iniciou");
    std::string s;
    for (int i = 0; i < 24; ++i) s += letras[randombytes_uniform(sizeof letras - 1)];
    return s;
}

std::vector<std::string> comando_servidor(const fs::path& my_ini) {
    fs::path programa = ado::LocalServer::server_program();
    if (programa.empty()) falha("mariadbd não foi encontrado");
    // The server carries the program it serves in its environment: removing the package stops
    // the servers of its own program by it (packaging/prerm), and no other user's or build's.
    // Its allocator's setting rides along (ComandoComAlocador).
    std::vector<std::string> c = ComandoComAlocador(
        {"/usr/bin/env", std::string(VariavelProgramaServido) + "=" + (vb::executable_folder() / "fintaro-setup").string(),
         programa.string(), "--defaults-file=" + my_ini.string()});
    if (::geteuid() == 0) c.push_back("--user=root");  // the server refuses root unless told
    return c;
}

// The server's own folders as the installed program has them (its defaults, read from its
// help): with basedir pointing at the program's Servidor folder it would look for them there.
std::vector<std::pair<std::string, std::string>> pastas_do_servidor() {
    fs::path programa = ado::LocalServer::server_program();
    int fds[2];
    if (programa.empty() || ::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        int nulo = ::open("/dev/null", O_RDWR);
        if (nulo >= 0) ::dup2(nulo, 2);
        ::execl(programa.c_str(), programa.c_str(), "--no-defaults", "--verbose", "--help", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string saida;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) saida.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::vector<std::pair<std::string, std::string>> out;
    std::string base;
    std::istringstream linhas(saida);
    for (std::string l; std::getline(linhas, l);) {
        for (const char* chave : {"basedir", "character-sets-dir", "plugin-dir"}) {
            std::string k = chave;
            if (l.rfind(k + " ", 0) != 0) continue;
            std::string v = l.substr(k.size());
            v.erase(0, v.find_first_not_of(' '));
            if (v.empty() || v[0] == '(') continue;
            if (k == "basedir")
                base = v;
            else
                out.emplace_back(k, v);
        }
    }
    if (!base.empty()) out.emplace_back("lc-messages-dir", (fs::path(base) / "share" / "mysql").string());
    return out;
}

// Until the server answers, or it ended (it will not answer then), or the time is up.
bool esperar_servico(std::chrono::seconds limite) {
    auto fim = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fim) {
        win::DWORD estado = win::ServiceState(NomeServico);
        if (estado == win::SERVICE_RUNNING) return true;
        if (estado == win::SERVICE_STOPPED) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Copies `origem` over `alvo` when `alvo` is missing or older. Under another name first,
// renamed when whole: a copy cut short (a full disk) leaves no half file that a later set-up
// would take for an up-to-date one.
void copiar_se_mais_novo(const fs::path& origem, const fs::path& alvo) {
    std::error_code ec;
    if (fs::exists(alvo, ec) && fs::last_write_time(alvo, ec) >= fs::last_write_time(origem, ec) && !ec) return;
    fs::path parcial = alvo.parent_path() / ("." + alvo.filename().string() + ".novo");
    fs::copy_file(origem, parcial, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(parcial, alvo, ec);
    if (ec) {
        std::string motivo = ec.message();
        fs::remove(parcial, ec);
        falha("não foi possível copiar " + origem.string() + ": " + motivo);
    }
}

}  // namespace

std::string MensagemFalhaInstalacao(const std::string& motivo) {
    // A reason of many lines (a system tool's output) would make a box taller than the screen:
    // the box shows its beginning, the terminal gets it whole.
    constexpr std::size_t max_linhas = 6, max_letras = 600;
    std::string curto;
    std::size_t linhas = 1;
    for (std::size_t i = 0; i < motivo.size(); ++i) {
        if (motivo[i] == '\n' && ++linhas > max_linhas) break;
        if (curto.size() >= max_letras) {
            // Cut between characters, never inside one of UTF-8's.
            while (!curto.empty() && (static_cast<unsigned char>(curto.back()) & 0xC0) == 0x80) curto.pop_back();
            if (!curto.empty() && static_cast<unsigned char>(curto.back()) >= 0xC0) curto.pop_back();
            break;
        }
        curto += motivo[i];
    }
    if (curto.size() < motivo.size()) {
        while (!curto.empty() && std::isspace(static_cast<unsigned char>(curto.back()))) curto.pop_back();
        curto += " […]";
    }
    std::string texto = "Atenção: a instalação do " + std::string(NomeProduto) + " parou: " + curto;
    if (!texto.ends_with('.') && !texto.ends_with("[…]")) texto += '.';
    return texto;
}

bool Instalado(const std::string& pasta) {
    fs::path config = fs::path(pasta) / "Config.ini";
    return !vb::ini_read(config, SecaoServidor, "Servidor").empty() && win::FindService(NomeServico).has_value();
}

void CopiarRelatorios(const std::string& origem, const std::string& pasta) {
    std::error_code ec;
    if (origem.empty() || !fs::is_directory(origem, ec)) return;
    fs::path destino = fs::path(pasta) / "Relatórios";
    fs::create_directories(destino, ec);
    if (ec) falha("não foi possível criar " + destino.string() + ": " + ec.message());
    // The program folder may be the program's own (no FINTARO_HOME): nothing to copy then.
    if (fs::equivalent(origem, destino, ec)) return;
    for (const auto& e : fs::directory_iterator(origem, ec)) {
        if (!e.is_regular_file(ec)) continue;
        copiar_se_mais_novo(e.path(), destino / e.path().filename());
    }
}

std::string PararServidor(const std::string& pasta_dada) {
    const fs::path pasta = fs::absolute(pasta_dada);
    std::error_code ec;
    if (!fs::is_regular_file(pasta / "Servidor" / "my.ini", ec))
        falha("a pasta " + pasta.string() + " não tem servidor de dados (Servidor/my.ini)");
    if (auto outra = OutraPastaDoServico(pasta.string()))
        falha("o serviço de dados \"" + std::string(NomeServico) + "\" deste usuário é o da pasta " + *outra +
              "; para parar aquele servidor, indique aquela pasta");
    auto def = win::FindService(NomeServico);
    if (!def || !fs::equivalent(def->working_folder, pasta / "Servidor", ec))
        falha("o servidor de dados da pasta " + pasta.string() + " não é o serviço \"" + std::string(NomeServico) +
              "\" deste usuário; execute a instalação nesta pasta");
    // The stop goes to the process the user's service started, by its recorded process (never
    // through the socket, whose folder another user may have made after a reboot).
    if (win::ServiceState(NomeServico) == win::SERVICE_STOPPED)
        return "o servidor de dados da pasta " + pasta.string() + " já está parado.";
    if (!win::StopServiceAndWait(NomeServico, std::chrono::seconds(60)))
        falha("o servidor de dados não parou em 60 segundos; veja " + (pasta / "Servidor" / "mariadbd.err").string());
    return "o servidor de dados da pasta " + pasta.string() + " parou.";
}

std::string HashSenhaNativa(const std::string& senha) {
    if (senha.empty()) return {};
    unsigned char uma[SHA_DIGEST_LENGTH], duas[SHA_DIGEST_LENGTH];
    ::SHA1(reinterpret_cast<const unsigned char*>(senha.data()), senha.size(), uma);
    ::SHA1(uma, sizeof uma, duas);
    static const char hexa[] = "0123456789ABCDEF";
    std::string out = "*";
    for (unsigned char c : duas) {
        out += hexa[c >> 4];
        out += hexa[c & 15];
    }
    return out;
}

std::string NomeContaDestePc(const std::string& maquina) {
    std::string nome = "fintaro_";
    for (char c : maquina) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) && u < 0x80)
            nome += static_cast<char>(std::tolower(u));
        else if (!nome.ends_with('_'))
            nome += '_';
    }
    while (nome.ends_with('_') && nome.size() > 8) nome.pop_back();
    if (nome.size() == 8) nome += "pc";
    return nome.substr(0, 64);
}

bool NomeDeContaValido(const std::string& nome) {
    if (nome.empty() || nome.size() > 64) return false;
    for (char c : nome) {
        const auto u = static_cast<unsigned char>(c);
        if (!(u < 0x80 && (std::isalnum(u) || c == '_' || c == '-' || c == '.'))) return false;
    }
    return true;
}

namespace {

std::string nome_da_maquina() {
    char h[256] = {};
    if (::gethostname(h, sizeof h - 1) != 0) return {};
    return h;
}

// Config.ini written whole in one rename, 0600: the values given, the others as they were.
void gravar_config(const fs::path& config, const std::vector<std::pair<std::string, std::string>>& valores) {
    fs::path novo = config.parent_path() / ".Config.ini.novo";
    std::error_code ec;
    fs::remove(novo, ec);
    if (fs::exists(config, ec)) fs::copy_file(config, novo, fs::copy_options::overwrite_existing, ec);
    ::chmod(novo.c_str(), 0600);
    bool ok = !ec;
    for (const auto& [chave, valor] : valores) ok = ok && vb::ini_write(novo, SecaoServidor, chave, valor);
    if (ok) ::chmod(novo.c_str(), 0600);
    if (ok) fs::rename(novo, config, ec);
    if (!ok || ec) {
        fs::remove(novo, ec);
        falha("não foi possível gravar " + config.string());
    }
}

}  // namespace

std::string ContaRemota(const std::string& pasta, const std::string& hosts, const std::string& conta_pedida,
                        bool da_estrutura) {
    fs::path config = fs::path(pasta) / "Config.ini";
    std::string base = vb::ini_read(config, SecaoServidor, "Base de dados");
    std::string usuario = vb::ini_read(config, SecaoServidor, "Usuário");
    if (base.empty() || usuario.empty())
        falha("o arquivo " + config.string() + " não tem a conta do programa; execute a instalação antes");
    if (hosts.empty()) falha("--hosts não nomeia computador algum (\"%\" é qualquer um)");
    if (!conta_pedida.empty() && !NomeDeContaValido(conta_pedida))
        falha("--conta \"" + conta_pedida +
              "\" não serve de nome de conta: use até 64 letras sem acento, algarismos, \"_\", \"-\" ou \".\"");
    // This computer's own account: the one asked for, else the one it has already when it is its
    // own (not the single account an earlier version shared among the computers), else one named
    // after the computer.
    const std::string conta = !conta_pedida.empty()       ? conta_pedida
                              : usuario != OpcoesInstalacao{}.usuario ? usuario
                                                                      : NomeContaDestePc(nome_da_maquina());
    std::string senha = SenhaDoServidor(pasta);
    // A new account gets a new password made here, which never leaves this computer: one copied
    // from another computer (as the single shared account had it) would be that one's too.
    if (conta != usuario || senha.empty()) {
        senha = senha_aleatoria();
        auto valores = GuardarSenhaDoServidor(pasta, senha);
        valores.emplace_back("Usuário", conta);
        gravar_config(config, valores);
        // This computer's own server takes the account now, when it runs (else at the start).
        ContaLocalSegueConfig(pasta);
    }
    auto texto = [](const std::string& v) {
        std::string out = "'";
        for (char c : v) {
            if (c == '\\' || c == '\'') out += c;  // doubled: one of it in the value
            out += c;
        }
        return out + "'";
    };
    auto nome = [](const std::string& v, const std::string& sufixo = {}) {
        std::string out = "`";
        for (char c : v + sufixo) {
            if (c == '`') out += '`';
            out += c;
        }
        return out + "`";
    };
    // In a grant's database name "_" and "%" are patterns.
    auto padrao = [&](const std::string& sufixo) {
        std::string p;
        for (char c : base) {
            if (c == '_' || c == '%' || c == '\\') p += '\\';
            p += c;
        }
        return nome(p, sufixo);
    };
    // The password travels as the server keeps it: the statements, saved in a file or read
    // over a shoulder, do not give it away.
    const std::string hash = texto(HashSenhaNativa(senha));
    const std::string conta_sql = texto(conta) + "@" + texto(hosts);
    const std::string papel = nome(PapelDosLivros(base)), estrutura = nome(PapelDaEstrutura(base));
    // The account enters through TLS only, so that the server itself refuses a client that does
    // not ask for it; unless this computer was allowed a link in clear to a server that has no
    // TLS (docs/servidor-compartilhado.md, "A link without TLS").
    const std::string exigir = vb::ini_read(config, SecaoServidor, ChaveSemTls) == "1" ? "REQUIRE NONE" : "REQUIRE SSL";
    // An account of this name with another password (another computer's of the same name, or
    // this one's before a new password) would be locked out by this one or lock it out: nothing
    // is done then. The check comes first and alone, so that what the client prints of it (it
    // echoes a failed statement) is short and its sentence is read first; the block after it
    // checks again, for a client told to go on after errors.
    const std::string outra = "EXISTS (SELECT 1 FROM mysql.user WHERE User = " + texto(conta) +
                              " AND NOT (plugin IN ('', 'mysql_native_password') AND authentication_string = " + hash +
                              "))";
    const std::string recusa = "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = " + texto(MensagemContaComOutraSenha);
    std::string sql = "-- " + std::string(NomeProduto) + ": the account of this computer (" + conta +
                      ") on the books' server, the role that gives the books to every computer's account, and the "
                      "structure. The account enters only through TLS.\n";
    sql += "DELIMITER //\n";
    sql += "BEGIN NOT ATOMIC IF " + outra + " THEN " + recusa + "; END IF; END //\n";
    sql += "BEGIN NOT ATOMIC\n"
           "  IF " + outra + " THEN\n"
           "    " + recusa + ";\n"
           "  END IF;\n"
           "  CREATE DATABASE IF NOT EXISTS " + nome(base) + " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;\n"
           // The books' rows belong to one role that every computer's account takes: an account
           // is made and ended alone, and the grants stay the same for all. It gives what the
           // program does with the books while it runs and no more: no account of a computer
           // changes the structure, drops the books or grants anything. (The role of earlier
           // statements held every right: what it held is taken first, the grant made before
           // so that there is one to take.)
           "  CREATE ROLE IF NOT EXISTS " + papel + ";\n"
           "  GRANT SELECT ON " + nome(base) + ".* TO " + papel + ";\n"
           "  REVOKE ALL PRIVILEGES ON " + nome(base) + ".* FROM " + papel + ";\n"
           "  GRANT " + std::string(DireitosDosLivros) + " ON " + nome(base) + ".* TO " + papel + ";\n";
    // A restore replays a backup into a staging database and keeps the replaced tables in
    // another until the swap is done: those are the program's own, not the books.
    for (const char* sufixo : {"\\_restauracao", "\\_anterior"})
        sql += "  GRANT ALL PRIVILEGES ON " + padrao(sufixo) + ".* TO " + papel + ";\n";
    // The structure (tables, triggers, views) is the role of the administrator, who runs these
    // statements, and of an account named for upgrades (--estrutura) alone. The triggers and
    // views are made as that role: they run with its rights whoever writes, and ending an
    // account never stops them.
    sql += "  CREATE ROLE IF NOT EXISTS " + estrutura + ";\n"
           "  GRANT ALL PRIVILEGES ON " + nome(base) + ".* TO " + estrutura + ";\n"
           "  GRANT " + papel + " TO " + estrutura + ";\n";
    const std::string papel_da_conta = da_estrutura ? estrutura : papel;
    sql += "  CREATE USER IF NOT EXISTS " + conta_sql + " IDENTIFIED BY PASSWORD " + hash + " " + exigir + ";\n"
           // One made by an earlier version's statements is held to TLS too.
           "  ALTER USER " + conta_sql + " " + exigir + ";\n"
           "  GRANT " + papel_da_conta + " TO " + conta_sql + ";\n"
           "  SET DEFAULT ROLE " + papel_da_conta + " FOR " + conta_sql + ";\n"
           "END //\n"
           "DELIMITER ;\n";
    sql += "USE " + nome(base) + ";\n"
           "SET ROLE " + estrutura + ";\n\n";
    // The triggers' bodies hold ";" of their own: the client is told where each statement
    // of the structure ends. A trigger there already is made again: one an earlier version
    // made as the books' role would no longer run once that role lost the right to triggers.
    sql += "DELIMITER //\n";
    for (std::string instrucao : DividirScript(ScriptEstrutura())) {
        if (instrucao.starts_with("CREATE TRIGGER ")) {
            if (const std::string g = NomeDoGatilho(instrucao); !g.empty()) sql += "DROP TRIGGER IF EXISTS " + g + "\n//\n";
            instrucao.insert(7, "DEFINER=CURRENT_ROLE ");
        } else if (instrucao.starts_with("CREATE OR REPLACE VIEW ")) {
            instrucao.insert(18, "DEFINER=CURRENT_ROLE ");
        }
        sql += instrucao + "\n//\n";
    }
    // A save made while a trigger was made again is in no kept sum: the next start of a
    // computer's program makes the sums again from the rows.
    sql += DeclaracaoSaldosParaRefazer() + "\n//\n";
    // The mark that tells each computer's program that the structure is this version's.
    sql += DeclaracaoMarcaEstrutura() + "\n//\n";
    sql += "DELIMITER ;\n";
    return sql;
}

std::string PapelDosLivros(const std::string& base) { return base + "_livros"; }

std::string PapelDaEstrutura(const std::string& base) { return base + "_estrutura"; }

void GravarArquivoPrivado(const std::string& caminho, const std::string& conteudo) {
    const fs::path alvo = fs::absolute(caminho);
    std::string modelo = (alvo.parent_path() / ("." + alvo.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0) falha("não foi possível criar " + alvo.string() + ": " + std::strerror(errno));
    ::fchmod(fd, 0600);
    std::size_t feito = 0;
    while (feito < conteudo.size()) {
        const ssize_t n = ::write(fd, conteudo.data() + feito, conteudo.size() - feito);
        if (n <= 0) break;
        feito += static_cast<std::size_t>(n);
    }
    const bool ok = feito == conteudo.size() && ::fsync(fd) == 0;
    ::close(fd);
    std::error_code ec;
    if (ok) fs::rename(modelo, alvo, ec);
    if (!ok || ec) {
        fs::remove(modelo, ec);
        falha("não foi possível gravar " + alvo.string());
    }
}

namespace {

RelatoInstalacao instalar(const OpcoesInstalacao& o) {
    RelatoInstalacao relato;
    if (o.pasta.empty()) falha("a pasta do programa não foi dada");
    fs::path pasta = fs::absolute(o.pasta);
    const auto passo = [&](int percent, const char* texto) {
        if (o.passo) o.passo(percent, texto);
    };
    passo(0, "Preparando a pasta do programa…");
    exigir_pasta_gravavel(pasta);
    TrancaDaPasta tranca(pasta, [&] { passo(0, MensagemAguardandoOutraPreparacao); });
    // The reports come first: they need no server, so a rerun brings newer templates in even
    // when the server is not running.
    CopiarRelatorios(o.origem_relatorios, pasta.string());
    fs::path servidor = pasta / "Servidor";
    fs::path dados = servidor / "data";
    std::error_code ec;
    // One service per user runs one program folder's server: another folder that still
    // holds its server keeps it, and this one is refused with that folder named.
    if (auto outra = OutraPastaDoServico(pasta.string()))
        falha("o serviço de dados \"" + std::string(NomeServico) + "\" deste usuário já é o da pasta " + *outra +
              "; este programa tem um só servidor de dados por usuário. Use aquela pasta, ou remova-a antes de "
              "instalar nesta.");
    if (!vb::make_private_folder(servidor)) falha("não foi possível criar " + servidor.string());

    // my.ini: the program's own entries, then what this machine needs: no TCP at all,
    // process-id file and error log in the private folder, and its socket (in a folder of
    // its own when the program folder's path is too long for one).
    fs::path my_ini = servidor / "my.ini";
    if (!fs::exists(my_ini)) EscreverMyIni(pasta.string());
    std::string porta = std::to_string(o.porta);
    garantir(my_ini, "client", "port", porta);
    garantir(my_ini, "mysqld", "port", porta);
    garantir(my_ini, "mysqld", "pid-file", OpcaoCaminho((servidor / "mariadbd.pid").string()));
    garantir(my_ini, "mysqld", "log-error", OpcaoCaminho((servidor / "mariadbd.err").string()));
    garantir(my_ini, "mysqld", "bind-address", "127.0.0.1");
    garantir(my_ini, "mysqld", "skip-name-resolve", "1");
    for (const auto& [chave, valor] : pastas_do_servidor())
        garantir(my_ini, "mysqld", chave.c_str(), OpcaoCaminho(valor));
    // A server that runs with other settings (one made by an earlier version listens on
    // TCP) is restarted below to take these.
    bool reiniciar = PrepararMyIniPrivado(pasta.string());
    ProtegerPastaPrograma(pasta.string());
    const std::string socket = SocketLocal("localhost", pasta.string());

    // The data folder is made beside under another name and takes its own only when whole: a
    // set-up cut short (a full disk, the set-up ended) leaves no half folder that the server
    // would then refuse at every start. What such a set-up left behind goes first.
    fs::path nova = servidor / "data.nova";
    fs::path temporario = servidor / "install.cnf";
    fs::path tabelas = servidor / "install.tmp";
    auto limpar = [&] {
        fs::remove(temporario, ec);
        fs::remove_all(tabelas, ec);
        fs::remove_all(nova, ec);
    };
    limpar();
    // A data folder that an earlier version began and never finished: no system tables made
    // whole, no database of the program, no settings. Nothing of the user's is in it.
    if (fs::exists(dados, ec) && !fs::exists(dados / "mysql_upgrade_info", ec) && !fs::exists(dados / o.base, ec) &&
        !fs::exists(pasta / "Config.ini", ec))
        fs::remove_all(dados, ec);
    if (!fs::exists(dados / "mysql", ec)) {
        passo(10, "Preparando o servidor de dados…");
        auto livre = win::disk_free_bytes(servidor);
        if (livre && *livre < EspacoDadosNovos) falta_espaco(pasta);
        // The system tables are made with the installed server's own folders, from an option
        // file of the data folder alone. Its temporary tables go to a folder of their own: in
        // the shared /tmp a file left by another server under the same name stops the
        // creation. The tool cannot take a path with a blank: this one is relative (the
        // server reads it from the data folder).
        fs::create_directories(tabelas, ec);
        {
            std::ofstream out(temporario);
            out << "[mysqld]\ntmpdir=../" << tabelas.filename().string() << "\n";
            // Undo tablespaces are made with the data folder or never.
            for (const OpcaoServidor& o : OpcoesDesfazer) out << o.chave << "=" << o.valor << "\n";
        }
        try {
            ado::create_data_folder(temporario, nova);
        } catch (const vb::Error& e) {
            limpar();
            if (sem_espaco(pasta, e.description())) falta_espaco(pasta);
            // The tool's own words are English and many (a box of them was taller than the
            // screen): they go to a file of the server's folder, which the message names.
            const fs::path registro = servidor / "mariadb-install-db.log";
            std::ofstream(registro, std::ios::binary | std::ios::trunc) << e.description() << "\n";
            falha("não foi possível criar os dados do servidor em " + dados.string() +
                  "; o que a ferramenta do servidor disse está em " + registro.string());
        }
        fs::remove(temporario, ec);
        fs::remove_all(tabelas, ec);
        fs::remove_all(dados, ec);  // an empty folder of an earlier set-up
        fs::rename(nova, dados, ec);
        if (ec) {
            std::string motivo = ec.message();
            limpar();
            falha("não foi possível criar " + dados.string() + ": " + motivo);
        }
        vb::make_private_folder(dados);
        relato.dados_criados = true;
    }

    win::ServiceDefinition def;
    def.name = NomeServico;
    def.display_name = std::string(NomeProduto) + " - servidor de dados";
    def.command = comando_servidor(my_ini);
    def.working_folder = servidor;
    def.start_type = win::SERVICE_AUTO_START;
    def.ready = "unix:" + socket;
    auto atual = win::FindService(NomeServico);
    if (reiniciar && atual && win::ServiceState(NomeServico) != win::SERVICE_STOPPED)
        win::StopServiceAndWait(NomeServico, std::chrono::seconds(60));
    if (!atual || atual->command != def.command || atual->working_folder != def.working_folder ||
        atual->ready != def.ready || atual->display_name != def.display_name) {
        if (atual && win::ServiceState(NomeServico) != win::SERVICE_STOPPED)
            win::StopServiceAndWait(NomeServico, std::chrono::seconds(60));
        std::string erro;
        if (!win::RegisterService(def, &erro)) falha("não foi possível registrar o serviço: " + erro);
        relato.servico_registrado = true;
    }
    if (win::ServiceState(NomeServico) != win::SERVICE_RUNNING) {
        passo(60, "Iniciando o servidor de dados…");
        win::SC_HANDLE scm = win::OpenSCManager(nullptr, nullptr, win::SC_MANAGER_CONNECT);
        win::SC_HANDLE svc = win::OpenService(scm, NomeServico, win::SERVICE_START);
        win::StartService(svc, 0, nullptr);
        win::CloseServiceHandle(svc);
        win::CloseServiceHandle(scm);
        if (!esperar_servico(std::chrono::seconds(60)))
            falha("o servidor de dados não iniciou; veja " + (servidor / "mariadbd.err").string());
    }

    // The database, the program's own account (a random password, kept enciphered in
    // Config.ini) and the structure. An account and a password that Config.ini holds already
    // are the ones the program uses (a computer that joined a shared server took that server's
    // into it): the local account follows them.
    fs::path config = pasta / "Config.ini";
    std::string senha = SenhaDoServidor(pasta.string());
    std::string usuario = vb::ini_read(config, SecaoServidor, "Usuário");
    if (usuario.empty()) usuario = o.usuario;

    passo(75, "Criando a base de dados…");
    AdministradorServidor adm(socket);
    adm.Trancar();
    adm.executar("CREATE DATABASE IF NOT EXISTS `" + o.base + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
    if (senha.empty()) senha = senha_aleatoria();
    relato.conta_criada = SeguirContaDoConfig(adm, o.base, usuario, senha, true);

    ado::Connection conexao;
    conexao.Open(
        MontarStringConexao("127.0.0.1", o.base, usuario, senha, static_cast<std::int32_t>(o.porta), socket));
    ExecutarScript(conexao, ScriptEstrutura());
    conexao.Close();

    if (!o.origem_sql.empty()) {
        fs::path origem = fs::path(o.origem_sql) / "Structure.db";
        if (fs::exists(origem, ec)) {
            fs::create_directories(pasta / "Sql", ec);
            copiar_se_mais_novo(origem, pasta / "Sql" / "Structure.db");
        }
    }

    // Config.ini comes last and whole, in one rename: until then the folder has none (or the
    // one it had), so the next start runs the set-up again and it goes on from where it
    // stopped.
    passo(95, "Gravando as configurações…");
    fs::path novo = pasta / ".Config.ini.novo";
    fs::remove(novo, ec);
    auto escrever = [&](const char* chave, const std::string& valor) {
        if (vb::ini_read(config, SecaoServidor, chave, "\x01") == valor) return;
        if (!relato.config_escrito) {
            if (fs::exists(config, ec)) fs::copy_file(config, novo, fs::copy_options::overwrite_existing, ec);
            relato.config_escrito = true;
        }
        if (ec || !vb::ini_write(novo, SecaoServidor, chave, valor)) {
            fs::remove(novo, ec);
            falha("não foi possível gravar " + config.string());
        }
    };
    // A folder whose program uses a server of another host keeps it, and that server's port:
    // the set-up makes this computer's own server ready for when it comes back to it.
    const std::string servidor_escrito = vb::ini_read(config, SecaoServidor, "Servidor");
    const bool deste = servidor_escrito.empty() || ServidorDestaMaquina(servidor_escrito);
    if (deste) escrever("Servidor", "127.0.0.1");
    escrever("Base de dados", o.base);
    escrever("Usuário", usuario);
    std::string guardada;
    try {
        guardada = SenhaDoServidor(pasta.string());
    } catch (const vb::Error&) {
        // In a keyring that does not answer now: kept as it is (the program says so at its start).
        guardada = senha;
    }
    if (guardada != senha)
        for (const auto& [chave, valor] : GuardarSenhaDoServidor(pasta.string(), senha)) escrever(chave.c_str(), valor);
    if (deste) escrever("Porta", porta);
    if (relato.config_escrito) {
        ::chmod(novo.c_str(), 0600);
        fs::rename(novo, config, ec);
        if (ec) {
            fs::remove(novo, ec);
            falha("não foi possível gravar " + config.string());
        }
    }
    return relato;
}

}  // namespace

RelatoInstalacao Instalar(const OpcoesInstalacao& o) {
    try {
        return instalar(o);
    } catch (const vb::Error& e) {
        // A full disk says so, whichever step met it: the server's own words about it are
        // English and many.
        if (!o.pasta.empty()) {
            fs::path pasta = fs::absolute(o.pasta);
            if (sem_espaco(pasta, e.description() + fim_do_registro(pasta / "Servidor" / "mariadbd.err")))
                falta_espaco(pasta);
        }
        throw;
    }
}

}  // namespace fintaro
