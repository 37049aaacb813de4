#pragma once
// The one database connection of the program: the settings of Config.ini, the local server's
// service "Fintaro" started when it is installed and set to start by itself, the ADO
// connection, and the database update script.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/object_base.h"
#include "platform/data/connection.h"

namespace fintaro {

inline vb::Ref<ado::Connection> ConexaoDb;
inline std::string StringConexao;
inline std::string VersaoAdo;

inline constexpr const char* NomeServico = "Fintaro";
inline constexpr const char* SecaoServidor = "Configurações do servidor";
// Config.ini, [Configurações do servidor]: "1" lets the program reach a server on another host
// without TLS when that server offers none. Anyone on the way can then read the books and
// pose as the server (and say "no TLS" for a server that has it). Missing or "0": such a
// server is refused.
inline constexpr const char* ChaveSemTls = "Permitir conexão sem TLS";

// How long each of the two waits for the service lasts (15 s; tests shorten it), and how
// often the state is read while the program's messages are handled. A server whose process
// lives but does not answer yet is still starting (a busy or slow disk, a recovery of its
// logs): it is waited for up to LimiteServicoPartindo before the start is called failed. A
// start is under way only while its process lives and no other program listens on its socket
// (the server would wait on that program, or end).
inline std::chrono::milliseconds LimiteEsperaServico{15000};
inline std::chrono::milliseconds LimiteServicoPartindo{120000};
inline std::chrono::milliseconds IntervaloEsperaServico{100};

// A value for the connection string: braces around one that holds ";", "{" or "}" (a "}"
// inside doubled), so that it cannot add or change another key.
std::string ValorConexao(std::string_view valor);
// `socket`: the program's own server's socket (SocketLocal), which the link then takes
// instead of TCP. `sem_tls`: a server on another host may be reached without TLS.
std::string MontarStringConexao(const std::string& servidor, const std::string& base, const std::string& usuario,
                                const std::string& senha, std::int32_t porta, const std::string& socket = {},
                                bool sem_tls = false);
// Whether Config.ini allows a link without TLS (ChaveSemTls is "1").
bool ConexaoSemTlsPermitida();

// The program folder's Config.ini and Servidor/my.ini.
std::string ArquivoConfig();
std::string ArquivoMyIni();

// What the user is to know of a failed open: which of no answer, an untrusted certificate, a
// refused account or a missing database it was, in Portuguese; empty for any other failure.
std::string MotivoFalhaConexao(const vb::Error& erro, const std::string& usuario, const std::string& base,
                               std::int32_t porta);

// The prompt of the box of a failed open: the cause in Portuguese first (MotivoFalhaConexao,
// else the server's failure as CausaFalhaServidor tells it) with `servico` (what the start saw
// of the program's own server, plain text), the driver's text below it.
std::string PromptFalhaConexao(const vb::Error& erro, const std::string& usuario, const std::string& base,
                               std::int32_t porta, const std::string& servico = {});

// The program's own server (the configured one is reached through its socket) has its data
// on a disk with next to no room left: a server whose link was lost may have stopped for it.
bool DiscoDoServidorLocalCheio();

bool ConectarDb(bool MostrarErro);
void DesconectarDb();
// Whether the books on the link's server need a structure of this version that the link's
// account may not make (a computer's account on a shared server, whose administrator has not
// yet run this version's statements). False when that cannot be read.
bool EstruturaDeOutraVersao(ado::Connection& conexao);
// What the person is told then, `conta` being this computer's account.
std::string MensagemEstruturaDeOutraVersao(const std::string& conta);
// The title of the box that says why the books could not be opened.
inline constexpr const char* TituloFalhaConexao = "Falha na conexão com o servidor de dados";
// Why the last ConectarDb could not open its link (empty when it could, or failed before).
inline std::shared_ptr<const vb::Error> UltimaFalhaConexao;
// The program's own server (when the configured one is this machine's) started by its service
// where it is not running, as ConectarDb starts it; nothing for a server of another host.
void PartirServidorLocal();

// A server on another host must answer within this many seconds (reading and writing on the
// link alike): a frozen link is told in that time instead of holding the program. The program's
// own server, reached through its socket, has the connection's usual limit.
inline int LimiteRespostaRemota = 10;

// Err.Number of work asked of a connection the program does not have, as the data
// component numbered it.
inline constexpr int ErroSemConexao = 3709;
// Raises that error ("The connection cannot be used to perform this operation.") under
// `origem` when there is no connection.
void ExigirConexao(const std::string& origem);

// What the last ConectarDb did with the service (tests and the error message read it).
struct RelatoServico {
    bool consultado = false;    // the service was looked up
    int partidas = 0;           // start commands sent
    bool arquivos_limpos = false;
    bool respondeu = false;     // running when the waits ended
    int leituras = 0;           // times the waits read the service's state
    bool migrado = false;       // the server of an earlier version was made private
    std::string outra_pasta;    // the service runs another program folder's server
    std::string sem_socket;     // why the server has no place for its socket
    // Another program listens on the server's socket (its process and name): the server cannot
    // come up while it does.
    int socket_ocupado_por = 0;
    std::string socket_ocupado;
};
inline RelatoServico UltimoRelatoServico;

}  // namespace fintaro
