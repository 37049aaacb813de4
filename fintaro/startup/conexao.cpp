#include "fintaro/startup/conexao.h"

#include <signal.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include "fintaro/startup/FSplash.h"
#include "fintaro/startup/chaveiro.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/identidade.h"
#include "fintaro/startup/livros_compartilhados.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/servidor_local.h"
#include "pelisk2012/foundation/qj.h"
#include "fintaro/startup/pasta_instalada.h"
#include "pelisk2012/foundation/qj_ntservices.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/data/ado_error.h"
#include "platform/data/ado_types.h"
#include "platform/data/connection.h"
#include "platform/data/local_server.h"
#include "platform/display/display.h"
#include "platform/system/services.h"
#include "platform/user/user.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace fs = std::filesystem;

std::string ValorConexao(std::string_view valor) {
    if (valor.find_first_of(";{}") == std::string_view::npos) return std::string(valor);
    std::string out = "{";
    for (char c : valor) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

std::string MontarStringConexao(const std::string& servidor, const std::string& base, const std::string& usuario,
                                const std::string& senha, std::int32_t porta, const std::string& socket,
                                bool sem_tls) {
    return "Driver={MySQL ODBC 5.1 Driver}" + std::string(";Server=") + ValorConexao(servidor) +
           ";Database=" + ValorConexao(base) + ";User=" + ValorConexao(usuario) + ";Pwd=" + ValorConexao(senha) +
           ";Port=" + std::to_string(porta) + (socket.empty() ? "" : ";Socket=" + ValorConexao(socket)) +
           ";Auto_Reconnect=1" + ";FOUND_ROWS=1" + (sem_tls ? ";Allow_Plain_Link=1" : "");
}

bool ConexaoSemTlsPermitida() {
    try {
        return vb::Trim(Qj().QJ_INILer(ArquivoConfig(), SecaoServidor, ChaveSemTls)) == "1";
    } catch (const vb::Error&) {
        return false;
    }
}

std::string ArquivoConfig() { return vb::App().Path() + "/Config.ini"; }
std::string ArquivoMyIni() { return vb::App().Path() + "/Servidor/my.ini"; }

namespace {

using pelisk::ENUM_SERVICE_START_TYPE;
using pelisk::ENUM_SERVICE_STATUS;
using pelisk::ENUM_SERVICE_STATUS_CONTROLS;

// Whether the service's start is under way: its process lives, and no other program listens
// on the socket it is waited on (the server would wait on that program, or end). Another
// program there is noted for the message.
bool partida_em_curso() {
    const auto processo = win::ServiceProcess(NomeServico);
    if (!processo) return false;
    const auto def = win::FindService(NomeServico);
    if (!def || def->ready.rfind("unix:", 0) != 0) return true;
    const std::string socket = def->ready.substr(5);
    const auto dono = ProcessoNoSocket(socket);
    if (!dono || *dono == *processo) return true;
    UltimoRelatoServico.socket_ocupado_por = *dono;
    std::ifstream comm("/proc/" + std::to_string(*dono) + "/comm");
    std::string programa;
    std::getline(comm, programa);
    UltimoRelatoServico.socket_ocupado = "o socket " + socket + " está em uso por outro programa (" +
                                         (programa.empty() ? std::string("processo ") : programa + ", processo ") +
                                         std::to_string(*dono) + ")";
    return false;
}

// Waits until the service runs or the time is up, handling the program's messages; the
// state is read on a timer's tick, so the wait costs next to no processor time.
bool esperar_servico(pelisk::QJ_NTSERVICES& servico) {
    auto inicio = std::chrono::steady_clock::now();
    win::UINT_PTR timer = win::SetTimer(nullptr, 0, static_cast<win::UINT>(IntervaloEsperaServico.count()));
    bool pronto = false;
    const bool sem_tela = std::string_view(display::current().name()) == "headless";
    for (;;) {
        ++UltimoRelatoServico.leituras;
        const ENUM_SERVICE_STATUS estado = servico.Status();
        if (estado == ENUM_SERVICE_STATUS::Status_Running) {
            pronto = true;
            break;
        }
        // A start cut off while the server works on it would only be told to the person as a
        // server that does not answer, and the second start refused as one already under way.
        const bool em_curso = estado == ENUM_SERVICE_STATUS::Status_StartPending && partida_em_curso();
        if (UltimoRelatoServico.socket_ocupado_por) break;
        const auto limite = em_curso ? std::max(LimiteEsperaServico, LimiteServicoPartindo) : LimiteEsperaServico;
        if (std::chrono::steady_clock::now() - inicio > limite) break;
        win::WaitMessage();
        vb::DoEvents();
        // Without a display nothing arrives to wait for and the virtual clock just jumps:
        // the real time passes here instead.
        if (sem_tela) std::this_thread::sleep_for(IntervaloEsperaServico);
    }
    if (timer) win::KillTimer(nullptr, timer);
    return pronto;
}

void partir(pelisk::QJ_NTSERVICES& servico) {
    ENUM_SERVICE_STATUS_CONTROLS comando = ENUM_SERVICE_STATUS_CONTROLS::StatusControl_Start;
    servico.Control(comando);
    ++UltimoRelatoServico.partidas;
}

bool processo_vivo(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// A server that did not come up: a process-id file whose process is gone is stale and goes;
// the error log stays (the message points at it) and so do the InnoDB logs, which hold
// committed data.
void limpar_pid_velhos() {
    std::vector<fs::path> arquivos;
    std::string my_ini = ArquivoMyIni();
    std::string pid_file = ado::read_server_option(my_ini, "pid-file");
    if (!pid_file.empty()) {
        fs::path p(pid_file);
        if (p.is_relative()) p = fs::path(vb::App().Path()) / "Servidor" / "data" / p;
        arquivos.push_back(p);
    }
    std::error_code ec;
    fs::path dados = fs::path(vb::App().Path()) / "Servidor" / "data";
    for (fs::directory_iterator it(dados, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".pid") arquivos.push_back(it->path());
    for (const fs::path& p : arquivos) {
        std::ifstream in(p);
        long pid = 0;
        if (!(in >> pid)) pid = 0;
        in.close();
        if (!processo_vivo(pid)) fs::remove(p, ec);
    }
    UltimoRelatoServico.arquivos_limpos = true;
}

void servico_local() {
    // A program whose package was removed while it ran starts no server: the removal stopped
    // the user's server, and nothing of a removed program is left running.
    if (ArquivosDoProgramaAusentes()) return;
    pelisk::QJ_NTSERVICES servico;
    std::string nome = NomeServico;
    servico.Init(nome);
    UltimoRelatoServico.consultado = true;
    if (!servico.Exists()) return;
    // The one service of this user runs another program folder's server: starting it here
    // would serve that folder, not this one.
    if (auto outra = OutraPastaDoServico(vb::App().Path())) {
        UltimoRelatoServico.outra_pasta = *outra;
        return;
    }
    ENUM_SERVICE_START_TYPE tipo = servico.StartType();
    if (tipo == ENUM_SERVICE_START_TYPE::DemandStart || tipo == ENUM_SERVICE_START_TYPE::Disable) return;
    if (servico.Status() == ENUM_SERVICE_STATUS::Status_Running) {
        UltimoRelatoServico.respondeu = true;
        return;
    }
    partir(servico);
    if (esperar_servico(servico)) {
        UltimoRelatoServico.respondeu = true;
        return;
    }
    // Nothing will answer there while the other program holds the socket.
    if (UltimoRelatoServico.socket_ocupado_por) return;
    limpar_pid_velhos();
    partir(servico);
    UltimoRelatoServico.respondeu = esperar_servico(servico);
}

std::string registro_de_erros() {
    std::string log = ado::read_server_option(ArquivoMyIni(), "log-error");
    if (log.empty()) return {};
    fs::path p(log);
    if (p.is_relative()) p = fs::path(vb::App().Path()) / "Servidor" / "data" / p;
    return p.string();
}

}  // namespace

std::string MotivoFalhaConexao(const vb::Error& erro, const std::string& usuario, const std::string& base,
                               std::int32_t porta) {
    switch (ado::connect_failure(erro)) {
    case ado::ConnectFailure::NoAnswer:
        return "O servidor configurado não está respondendo: verifique o endereço, a porta (" + std::to_string(porta) +
               ") e a rede.";
    case ado::ConnectFailure::Certificate:
    case ado::ConnectFailure::UnknownAuthority:
    case ado::ConnectFailure::WrongName:
    case ado::ConnectFailure::Expired:
    case ado::ConnectFailure::NotYetValid:
    case ado::ConnectFailure::OldTls:
    case ado::ConnectFailure::NoTls: return CausaFalhaTls(erro);
    case ado::ConnectFailure::AccountRefused:
        return "O servidor configurado recusou a conta \"" + usuario +
               "\": ela não existe nele, a senha é outra ou ela não pode entrar deste computador.";
    case ado::ConnectFailure::NoDatabase:
        return "A base de dados \"" + base + "\" não existe no servidor configurado.";
    case ado::ConnectFailure::Other: break;
    }
    return {};
}

std::string PromptFalhaConexao(const vb::Error& erro, const std::string& usuario, const std::string& base,
                               std::int32_t porta, const std::string& servico) {
    std::string causa = MotivoFalhaConexao(erro, usuario, base, porta);
    if (causa.empty()) causa = CausaFalhaServidor(erro);
    if (causa.empty()) causa = "Não foi possível conectar ao servidor de dados.";
    // What the start saw of the program's own server belongs to the cause (a path in it may
    // be long: it is wrapped as technical text is).
    if (!servico.empty()) causa += "<br>" + TextoTecnico(servico, true);
    return PromptDeFalha(causa, erro.description());
}

bool DiscoDoServidorLocalCheio() {
    // Only the program's own server: its data are in the program folder.
    if (StringConexao.find(";Socket=") == std::string::npos) return false;
    struct statvfs v {};
    const std::string dados = vb::App().Path() + "/Servidor/data";
    if (::statvfs(dados.c_str(), &v) != 0) return false;
    // The server needs room for its logs and temporary files to go on: a few MiB are none.
    constexpr unsigned long long pouco = 8ull << 20;
    return static_cast<unsigned long long>(v.f_bavail) * v.f_frsize < pouco;
}

bool ConectarDb(bool MostrarErro) {
    UltimoRelatoServico = {};
    pelisk::QJ& qj = Qj();
    std::string config = ArquivoConfig();
    std::string servidor = qj.QJ_INILer(config, SecaoServidor, "Servidor");
    if (servidor.empty()) return false;
    std::string base = qj.QJ_INILer(config, SecaoServidor, "Base de dados");
    if (base.empty()) return false;
    std::string usuario = qj.QJ_INILer(config, SecaoServidor, "Usuário");
    if (usuario.empty()) return false;
    std::string senha;
    try {
        senha = SenhaDoServidor(vb::App().Path());
    } catch (const vb::Error& e) {
        // In the session's keyring, which cannot give it: the account would only be refused.
        ConexaoDb = nullptr;
        if (MostrarErro) {
            if (FSplash::Carregado()) FSplash::Esconder();
            MsgBoxEx("<b>Atenção</b>: " + e.description(), vb::vbCritical);
        }
        return false;
    }
    double numero = vb::Val(qj.QJ_INILer(config, SecaoServidor, "Porta"));
    std::int32_t porta = 0;
    if (std::isfinite(numero) && std::fabs(numero) < 2147483647.0) porta = static_cast<std::int32_t>(std::nearbyint(numero));
    if (porta == 0) return false;

    // A server made by an earlier version (TCP on a fixed port, root without a password) is
    // made private first; the start below then takes its new settings.
    bool migrar = false;
    try {
        if (!SocketLocal(servidor).empty()) migrar = MigrarServidorAntesDePartir(vb::App().Path());
    } catch (const vb::Error& e) {
        migrar = false;
        UltimoRelatoServico.sem_socket = e.description();
    }
    UltimoRelatoServico.migrado = migrar;
    // Neither started nor reached: the socket would be in a folder someone else may hold.
    if (!UltimoRelatoServico.sem_socket.empty()) {
        ConexaoDb = nullptr;
        if (MostrarErro) {
            if (FSplash::Carregado()) FSplash::Esconder();
            MsgBoxEx("<b>Atenção</b>: O servidor de dados não pode iniciar: " + UltimoRelatoServico.sem_socket + ".",
                     vb::vbCritical);
        }
        return false;
    }

    StringConexao =
        MontarStringConexao(servidor, base, usuario, senha, porta, SocketLocal(servidor), ConexaoSemTlsPermitida());

    try {
        servico_local();
    } catch (const vb::Error&) {
        // A failing service call is skipped; the open below tells whether the server answers.
    }
    // The other program on the socket would be asked for the books (and might never answer).
    if (!UltimoRelatoServico.socket_ocupado.empty()) {
        ConexaoDb = nullptr;
        UltimaFalhaConexao = std::make_shared<vb::Error>(
            vb::ErrorNumber::InvalidProcedureCall, "O servidor de dados não pode iniciar: " + UltimoRelatoServico.socket_ocupado);
        if (MostrarErro) {
            if (FSplash::Carregado()) FSplash::Esconder();
            MsgBoxEx("<b>Atenção</b>: O servidor de dados não pode iniciar: " + UltimoRelatoServico.socket_ocupado +
                         ". Feche esse programa e abra o Fintaro de novo.",
                     vb::vbCritical);
        }
        return false;
    }
    if (migrar && UltimoRelatoServico.respondeu) MigrarServidorDepoisDePartir(vb::App().Path());
    // The account on the program's own server follows Config.ini, also while the program uses
    // another host's: a computer that took a shared server's password comes back to its books.
    if (UltimoRelatoServico.respondeu) ContaLocalSegueConfig(vb::App().Path());

    vb::Ref<ado::Connection> conexao(new ado::Connection());
    conexao->CursorLocation = ado::adUseClient;
    conexao->ConnectionString = StringConexao;
    if (SocketLocal(servidor).empty()) {
        conexao->ConnectionTimeout = LimiteRespostaRemota;
        conexao->CommandTimeout = LimiteRespostaRemota;
    }
    UltimaFalhaConexao.reset();
    try {
        conexao->Open();
    } catch (const vb::Error& e) {
        if (auto* db = dynamic_cast<const ado::DatabaseError*>(&e))
            UltimaFalhaConexao = std::make_shared<ado::DatabaseError>(*db);
        else
            UltimaFalhaConexao = std::make_shared<vb::Error>(e);
        ConexaoDb = nullptr;
        if (MostrarErro) {
            if (FSplash::Carregado()) FSplash::Esconder();
            // The cause first, in words the user can act on; the driver's text below it.
            std::string servico;
            if (!UltimoRelatoServico.outra_pasta.empty())
                servico += "O serviço de dados \"" + std::string(NomeServico) + "\" deste usuário é o da pasta " +
                           UltimoRelatoServico.outra_pasta + ".";
            if (UltimoRelatoServico.partidas > 0 && !UltimoRelatoServico.respondeu) {
                std::string log = registro_de_erros();
                if (!log.empty())
                    servico += std::string(servico.empty() ? "" : "\n") +
                               "O servidor de dados não iniciou. Veja o registro de erros do servidor: " + log;
            }
            const std::string prompt = PromptFalhaConexao(e, usuario, base, porta, servico);
            // A title a person reads, not the driver's error number (the box says the cause).
            MsgBoxEx(prompt, vb::vbCritical, TituloFalhaConexao);
        }
        return false;
    }
    // Books whose structure is another version's, on a server where this computer's account
    // may only write rows: this program would meet tables, columns or triggers it does not
    // know. Only the server's administrator (or the account named for upgrades) can change
    // the structure, and the person is told so instead of meeting failures later.
    if (EstruturaDeOutraVersao(*conexao)) {
        UltimaFalhaConexao = std::make_shared<vb::Error>(vb::ErrorNumber::PermissionDenied,
                                                         MensagemEstruturaDeOutraVersao(usuario), "ConectarDb");
        try {
            conexao->Close();
        } catch (const vb::Error&) {
        }
        ConexaoDb = nullptr;
        if (MostrarErro) {
            if (FSplash::Carregado()) FSplash::Esconder();
            MsgBoxEx(MensagemEstruturaDeOutraVersao(usuario), vb::vbExclamation, TituloFalhaConexao);
        }
        return false;
    }
    ConexaoDb = conexao;
    // Each change of an entry made through this link is kept under the person and this computer.
    IdentificarSessaoDoPrograma();
    // A password still in Config.ini goes to the session's keyring where there is one.
    MoverSenhaParaOChaveiro(vb::App().Path());
    // A read that loses its link from now on asks to try again instead of ending the program.
    InstalarLeiturasComReconexao();
    // Counted among the sessions on these books (a restore elsewhere warns of this one).
    MarcarPresenca(*ConexaoDb);
    if (manutencao().LimparRestauracao) manutencao().LimparRestauracao();
    // The program's own server grows its pool to the books it holds (it starts small).
    if (const std::string socket = SocketLocal(servidor); !socket.empty()) {
        try {
            AjustarBufferPool(socket, base);
        } catch (const std::exception&) {
            // The books are read all the same, from a smaller pool.
        }
    }

    fs::path script = fs::path(vb::App().Path()) / "Sql" / "update.sql";
    std::error_code ec;
    bool existe = fs::is_regular_file(script, ec);
    if (existe && AdministradorWindows && FinalizarSemPerguntar.empty() && !IniciadoParaRestaurar()) {
        if (FSplash::Carregado()) FSplash::Esconder();
        if (manutencao().AplicarAtualizacoes) manutencao().AplicarAtualizacoes();
        if (FSplash::Carregado()) FSplash::Reexibir();
    }
    if (existe) vb::DoEvents();
    VersaoAdo = ConexaoDb ? ConexaoDb->Version() : std::string();
    return true;
}

bool EstruturaDeOutraVersao(ado::Connection& conexao) {
    try {
        return !EstruturaEmDia(conexao) && EstruturaSomenteLeitura(conexao);
    } catch (const vb::Error&) {
        // What cannot be read here is met, and told, where the program reads it.
        return false;
    }
}

std::string MensagemEstruturaDeOutraVersao(const std::string& conta) {
    return "<b>Atenção</b>: Os livros deste servidor de dados precisam de uma mudança na sua estrutura para esta "
           "versão do " + std::string(NomeProduto) + ", e a conta deste computador (\"" + conta +
           "\") não tem o direito de fazê-la.<br><br>Peça ao administrador do servidor que execute nele os comandos "
           "de \"fintaro-setup --conta-remota\" desta versão (ou que abra o " + std::string(NomeProduto) +
           " pela conta nomeada para as atualizações) e abra o programa de novo. Nada foi alterado nos livros.";
}

void PartirServidorLocal() {
    try {
        const std::string servidor = Qj().QJ_INILer(ArquivoConfig(), SecaoServidor, "Servidor");
        if (servidor.empty() || SocketLocal(servidor).empty()) return;
        servico_local();
    } catch (const vb::Error&) {
        // The new link tells whether the server answers.
    }
}

void ExigirConexao(const std::string& origem) {
    if (!ConexaoDb) throw vb::Error(ErroSemConexao, "The connection cannot be used to perform this operation.", origem);
}

void DesconectarDb() {
    if (!ConexaoDb) return;
    try {
        if (ConexaoDb->State() == ado::adStateOpen) ConexaoDb->Close();
    } catch (...) {
    }
    ConexaoDb = nullptr;
}

}  // namespace fintaro
