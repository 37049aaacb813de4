#pragma once
// The program's own database server, private to its user: it listens on a Unix socket in
// the program folder's Servidor/ (mode 0700), or in a 0700 folder of the user's outside it when
// that path is too long for a socket (SocketDoServidor), and on no TCP port; its root account
// authenticates by socket credentials only, and the administrator's work is done through an
// account of the same name as the system user, also by socket credentials. Folders that
// earlier versions made (TCP on a fixed port, root without a password, files others could
// read) are brought to that form by the set-up and at the program's next start.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

typedef struct st_mysql MYSQL;

namespace fintaro {

// The Unix socket of the program folder's own server, for a connection to `servidor`: the
// socket that Servidor/my.ini names when `servidor` is this machine ("localhost",
// "127.0.0.1", "::1") and the file exists; empty otherwise (another host: TCP).
std::string SocketLocal(const std::string& servidor);
// Whether "Servidor:" names this machine ("localhost", "127.0.0.1", "::1"): the program's own
// server.
bool ServidorDestaMaquina(const std::string& servidor);
std::string SocketLocal(const std::string& servidor, const std::string& pasta_programa);

// The longest path a Unix socket may have (the system's sun_path, less its closing zero).
inline constexpr std::size_t LimiteCaminhoSocket = 107;

// The socket the server of `pasta` listens on, one rule for the set-up and every start:
// - the socket Servidor/my.ini names, when its path fits a socket (an install keeps its own);
// - else Servidor/mariadbd.sock, when that fits;
// - else (a program folder whose path is too long for a socket there) mariadbd.sock in a
//   folder of its own outside the program folder: the one my.ini names while it is ours (made
//   again when a reboot emptied /run or /tmp), else the one PastaSocketPrivada names in
//   $XDG_RUNTIME_DIR (which only its user may write to), else a new folder in /tmp with a name
//   nobody could know before (fintaro-servidor-<uid>-<6 random characters>, made 0700 at
//   once), which my.ini then names. Another user who made a folder of a name my.ini named
//   first (one seen in /tmp before a reboot) only makes the server take a new one.
// A folder that is not ours, a link, or open to others is never used. Raises vb::Error, saying
// why and what the user can do, when no place can be used. Each call that reaches /tmp makes a
// new folder there: ask once, and let my.ini keep it (PrepararMyIniPrivado).
std::string SocketDoServidor(const std::string& pasta);
// The folder of its own in `base` for the socket of the server of `pasta`:
// fintaro-servidor-<uid>-<16 hexadecimal digits of a hash of the program folder's path>, so
// that each program folder of a user has one, and the same one at every start.
std::filesystem::path PastaSocketPrivada(const std::string& pasta, const std::filesystem::path& base);
// Makes that folder (0700) or checks the one there. False when it is not a folder of ours (a
// link, another user's), others may reach it, or it sits where others may replace it.
bool PrepararPastaSocket(const std::filesystem::path& pasta_socket);
// Whether `socket` is a socket of this user's in a folder of this user's that nobody else may
// change: only there is the server one of ours (in a folder another user made first, whoever
// listens is theirs). Checked before anything connects to the server as its administrator.
bool SocketDoUsuario(const std::string& socket);
// The process listening on the Unix socket `socket`, among those this user may look into;
// none when no process does.
std::optional<int> ProcessoNoSocket(const std::string& socket);

// The InnoDB buffer pool: a fresh server starts with one that holds books of 30,000 entries
// ("48M", as my.ini writes it), and the program grows it to its books at each start
// (AjustarBufferPool) up to an eighth of the machine's memory in 8 MB steps, never below the
// pool it starts with nor above 96 MB (innodb_buffer_pool_size_max), so that the program and
// its server stay a small part of the machine at any size of books, also right after a load.
std::string TamanhoBufferPool();
std::string TamanhoMaximoBufferPool();
std::uint64_t TamanhoMaximoBufferPool(std::uint64_t memoria_bytes);
// The pool for books of `dados` bytes of rows and indexes on a machine of `memoria` bytes.
std::uint64_t TamanhoBufferPoolParaDados(std::uint64_t dados, std::uint64_t memoria);
// Grows the running server's pool (at `socket`, through the administrator's link) to what
// the database `base` needs, while it runs; never shrinks it. Raises vb::Error when the
// server cannot be reached or refuses.
void AjustarBufferPool(const std::string& socket, const std::string& base);

// The server's undo in tablespaces of its own, which it truncates once they are purged, and
// not in its system tablespace (ibdata1): that grows to hold the undo of a large load (a
// restore's rows) and never gives the room back. A data folder made with them has them; an
// older one whose my.ini gets them makes them at a start after a shutdown that left no undo
// to purge (else it keeps its own and says so).
struct OpcaoServidor {
    const char* chave;
    const char* valor;
};
inline constexpr OpcaoServidor OpcoesDesfazer[] = {{"innodb_undo_tablespaces", "3"}, {"innodb_undo_log_truncate", "ON"}};

// The server's other memory, besides its pool, as small as the program's work lets it be:
// - the Aria page cache (the server's own system tables and the temporary tables a large
//   sort writes out) and the MyISAM key cache (no table of the program's is MyISAM) were
//   128 MB and 25 MB, and the server touches part of each at its start and more with each
//   large sort: 8 MB and 1 MB;
// - the performance schema, which keeps its tables in memory, stays off whatever the
//   server's own default.
inline constexpr OpcaoServidor OpcoesMemoria[] = {
    {"aria_pagecache_buffer_size", "8M"}, {"key_buffer_size", "1M"}, {"performance_schema", "OFF"}};

// The server's allocator (the C library's, set only through the server's environment): a
// large load's statements free tens of megabytes that its defaults keep in the process for
// good - an arena of their own for each group of the server's threads (up to eight for each
// processor), only the top of each given back, and the size at which a freed block is given
// back raised by every large one freed. With two arenas and fixed thresholds of 1 MB what a
// load frees goes back to the system. A single user's server seldom runs two statements at
// once, so its threads rarely wait for an arena.
inline constexpr const char* VariavelAlocador = "GLIBC_TUNABLES";
inline constexpr const char* ValorAlocador =
    "glibc.malloc.arena_max=2:glibc.malloc.trim_threshold=1048576:glibc.malloc.mmap_threshold=1048576";
// The service's command `comando` with that setting in its environment: "/usr/bin/env" and
// VariavelAlocador=ValorAlocador before the program (in place of any other value it had),
// the rest as it was.
std::vector<std::string> ComandoComAlocador(std::vector<std::string> comando);

// The step (MB) the system tablespace grows by when it is full. The server's own step of 64 MB
// was taken whole for the little a restore's staging tables needed there (their entries in
// the server's dictionary, the undo not yet purged) and never given back: 64 MB gone from a
// small disk for a restore that was refused. The room it takes is used again by the server.
inline constexpr OpcaoServidor PassoTablespaceSistema = {"innodb_autoextend_increment", "4"};

// Sets `chave` of `secao` in my.ini to `valor` (a path goes through OpcaoCaminho) unless it
// holds that already. True when the file changed; raises vb::Error when it cannot be written.
bool GarantirOpcao(const std::string& my_ini, const char* secao, const char* chave, const std::string& valor);
// A path as my.ini holds it, so that the server and its tools read it back whole (blanks,
// quotes and accents of the user's folder).
std::string OpcaoCaminho(const std::string& caminho);

// Puts the server's private settings into `pasta`/Servidor/my.ini: its socket (SocketDoServidor,
// in [mysqld] and [client]; its folder made), no TCP
// (skip-networking), no LOCAL INFILE, the buffer pool a fresh server starts with and the most
// it may grow to, its other memory (OpcoesMemoria), its temporary tables
// in Servidor/tmp (made 0700), the system tablespace's small step (PassoTablespaceSistema). True when the file changed (a running server then needs a
// restart to take it). Raises vb::Error when a value cannot be written.
bool PrepararMyIniPrivado(const std::string& pasta);
// The same with the socket SocketDoServidor gave already.
bool PrepararMyIniPrivado(const std::string& pasta, const std::string& socket);

// Makes the files of the program folder that hold data the user's alone: Config.ini,
// Servidor/ (its data, logs and settings) and Backups/ become 0700 folders of 0600 files, and
// no one else may make or remove files in the program folder itself.
void ProtegerPastaPrograma(const std::string& pasta);

// The service folder that the per-user service runs the server from ("" when there is no
// service); another program folder's when it is not `pasta`'s.
std::string PastaDoServico();
// The program folder whose server the service runs, when that is not `pasta` and that
// folder still holds its server; nothing when the service is `pasta`'s own, missing, or
// left behind by a folder that is gone.
std::optional<std::string> OutraPastaDoServico(const std::string& pasta);

// An administrator's link to the server through its socket: the system user's own account
// (socket credentials), or - on a server made by an earlier version - root without a
// password. Raises vb::Error with the server's answer when neither gets in.
class AdministradorServidor {
public:
    explicit AdministradorServidor(const std::string& socket);
    ~AdministradorServidor();
    AdministradorServidor(const AdministradorServidor&) = delete;
    AdministradorServidor& operator=(const AdministradorServidor&) = delete;

    void executar(const std::string& sql);
    bool existe_conta(const std::string& usuario);
    // The first value of the first row of `sql`'s result ("" when none or Null).
    std::string valor(const std::string& sql);
    std::string escapar(const std::string& texto);
    // True when the link was made as root without a password (a server not yet locked).
    bool root_sem_senha() const { return root_sem_senha_; }

    // The system user gets an account of its name that authenticates by socket credentials
    // with every privilege; root authenticates by socket credentials only and exists only
    // for "localhost"; no account is left without a password.
    void Trancar();

private:
    MYSQL* m_ = nullptr;
    bool root_sem_senha_ = false;
};

// The system user's name (the account the administrator's link uses).
std::string UsuarioDoSistema();

// The program's account on its own server follows Config.ini: the account `usuario` for
// "127.0.0.1" and "localhost" is made, or given `senha`, when it has another password (a
// computer that joined a shared server took that server's password into Config.ini, and comes
// back to its own books with it), through the administrator's link. An account of that name
// that enters by socket credentials (the system user's own) is left alone; nothing is done
// for an empty `senha`. `conceder`: the grants (the database and a restore's two) are given
// again also to an account that had the password. True when an account was made or changed.
bool SeguirContaDoConfig(AdministradorServidor& adm, const std::string& base, const std::string& usuario,
                         const std::string& senha, bool conceder);
// At the program's start: SeguirContaDoConfig with `pasta`'s Config.ini, when the service runs
// this folder's server. Never raises (the connection that follows says what fails).
bool ContaLocalSegueConfig(const std::string& pasta);

// At the program's start, for a folder whose own server the service runs: a my.ini of an
// earlier version is brought to the private form (the running server is stopped, so that
// the start that follows takes it), the files are made private, and after the start the
// root account is locked. Each step that fails is left for the next start, but for the
// socket's place: with none that can be used the server cannot start, and vb::Error says why.
// A server whose socket is gone (its folder in /run was removed at the user's logout) is
// stopped, so that the start that follows makes it again; the service waits for the socket
// my.ini names.
bool MigrarServidorAntesDePartir(const std::string& pasta);
void MigrarServidorDepoisDePartir(const std::string& pasta);

}  // namespace fintaro
