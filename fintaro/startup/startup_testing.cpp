/*
 * Puts the program into a known state for each test and takes it apart again. A test's SetUp gives
 * it an empty home folder, resets the program's globals and diverts message boxes and the end of
 * the process into the fixture; TearDown closes the forms and then withdraws those diversions. In
 * between, a test may open a new database on the shared private server, empty or copied from a
 * model, and it becomes ConexaoDb. A small main form and a table of default maintenance callbacks
 * stand in for the full program's. The free functions at the end close forms, find a port, run a
 * step on a disk of its own and compare a window's two renderings.
 */
#include "fintaro/startup/startup_testing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/ini.h"
#include "platform/base/test_folder_testing.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace {

using PadraoProvisorio = InstanciaPadrao<PrincipalProvisorio>;

// Form_Load finds lblUsuario by this name and completes its caption, so the two must change
// together.
constexpr std::string_view formulario_provisorio = R"(PeliskForm 1
Begin Form PrincipalProvisorio
    Caption = "Fintaro"
    ClientWidth = 9600
    ClientHeight = 6000
    BorderStyle = 2
    BackColor = &HFCEDE1
    Font = Font(Name="Verdana", Size=8.25)
    Begin Label lblTitulo
        Left = 480
        Top = 480
        Width = 8640
        Height = 480
        Caption = "Fintaro"
        BackStyle = 0
        Font = Font(Name="Verdana", Size=18, Weight=700)
    End
    Begin Label lblUsuario
        Left = 480
        Top = 1200
        Width = 8640
        Height = 300
        Caption = "Usuário:"
        BackStyle = 0
    End
End
)";

}  // namespace

PrincipalProvisorio::PrincipalProvisorio() {
    Name("PrincipalProvisorio");
    form_text("PrincipalProvisorio", formulario_provisorio);
}

// The reference holds the form while Show runs, because an unload meanwhile lets go of the default
// instance.
void PrincipalProvisorio::Mostrar() {
    com::Ref<PrincipalProvisorio> f(&PadraoProvisorio::obter());
    f->Show();
}

// Asks for the current instance, which may be null, where Mostrar uses obter().
bool PrincipalProvisorio::Carregado() { return PadraoProvisorio::atual() && PadraoProvisorio::atual()->loaded(); }
PrincipalProvisorio* PrincipalProvisorio::Instancia() { return PadraoProvisorio::atual().get(); }

// The user's name is read once, at load; a later change of NomeUsuario does not reach the label.
// Without such a label the caption is skipped and the version check still runs.
void PrincipalProvisorio::Form_Load() {
    if (auto* usuario = dynamic_cast<vb::Label*>(controls().find("lblUsuario")))
        usuario->Caption("Usuário: " + NomeUsuario);
    VerificarVersaoDb();
}

// Cancel is left as it came, so nothing here refuses the unload. The other forms are dealt with
// before the connection goes, and the default instance is let go last, since that may drop a
// reference to this very object.
void PrincipalProvisorio::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharFormularios(this, false);
    DesconectarDb();
    PadraoProvisorio::soltar(this);
}

// The whole table is built first and then replaces the current one, so no callback a test
// installed outlives this call. What would open a window of its own shows a message box instead,
// which the fixture's hook records.
void RestaurarManutencaoPadrao() {
    Manutencao m;
    m.VerificarAtualizacao = [](const std::string&) { return false; };
    m.ExibirAssistenteAtualizacoes = [] { return false; };
    m.AssistenteCarregado = [] { return false; };
    m.ExibirConfiguracoes = [] {
        MsgBoxEx("<b>Atenção</b>: Não foi possível conectar ao servidor de dados. Verifique as configurações do "
                 "servidor no arquivo <b>Config.ini</b> e execute o " +
                     std::string(NomeProduto) + " novamente.",
                 vb::vbExclamation);
    };
    m.AplicarAtualizacoes = [] {};
    // False after the message: nothing was restored.
    m.MostrarRestauracao = [] {
        MsgBoxEx("<b>Atenção</b>: A restauração da cópia de segurança ainda não está disponível nesta versão do " +
                     std::string(NomeProduto) + ".",
                 vb::vbExclamation);
        return false;
    };
    m.MostrarRelatorioErros = [](const std::string& relatorio) { MsgBoxSimples(relatorio, vb::vbCritical); };
    m.RelatorioErrosCarregado = [] { return false; };
    m.CapturarTela = [] { return std::string(); };
    m.PrincipalCarregado = [] { return PrincipalProvisorio::Carregado(); };
    m.MostrarPrincipal = [] { PrincipalProvisorio::Mostrar(); };
    manutencao() = std::move(m);
}

}  // namespace fintaro

namespace fintaro::testing {

// A derived fixture that needs its own surroundings sets them up before calling this, and releases
// them after TearDown.
void ProgramaTest::SetUp() {
    win::testing::reset_window_manager();
    RegistrarControles();
    pasta_ = vb::testing::test_folder("fintaro");
    std::filesystem::remove_all(pasta_);
    std::filesystem::create_directories(pasta_);
    ::setenv("FINTARO_HOME", pasta_.c_str(), 1);
    IdentificarPrograma();
    vb::set_command_line("");
    CodigoUsuario = 0;
    NomeUsuario.clear();
    PermitirCadastrarUsuarios = false;
    FinalizarAplicativo = false;
    FinalizarSemPerguntar.clear();
    Reiniciando = false;
    AdministradorWindows = false;
    ArquivoCapturaTela.clear();
    VersaoAdo.clear();
    StringConexao.clear();
    ConexaoDb = nullptr;
    RestaurarManutencaoPadrao();
    // Set again for each test, as a test may shorten them: one for a held socket uses 1000 and
    // 8000 ms.
    LimiteEsperaServico = std::chrono::milliseconds(15000);
    LimiteServicoPartindo = std::chrono::milliseconds(120000);
    // Counts the requests to end, so the test process lives on to check them.
    EncerrarProcesso = [this] { ++finais_; };
    // The low three bits of buttons hold the set of buttons: vbYesNo with a question icon is 4 +
    // 32 = 36, and 36 & 7 is 4. Such a box gets the test's default answer, with vbOK read as
    // vbYes; any other set is answered vbOK. No box waits for a person.
    vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
        mensagens_.push_back(r);
        if ((r.buttons & 7) == vb::vbYesNo) return respostas_padrao_ == vb::vbOK ? vb::vbYes : respostas_padrao_;
        return vb::vbOK;
    });
}

// The forms close while the message hook is still in place, so a box shown by an unload is
// recorded too. The hook and EncerrarProcesso capture this fixture and must be cleared before it
// is destroyed. The folder is removed through an error code, so a failure there does not throw.
void ProgramaTest::TearDown() {
    FinalizarSemPerguntar = "fim do teste";  // forms close without asking
    FecharTodos();
    win::testing::reset_window_manager();
    FinalizarSemPerguntar.clear();
    ConexaoDb = nullptr;
    vb::set_msgbox_hook({});
    FecharBalao();
    EncerrarProcesso = nullptr;
    RestaurarManutencaoPadrao();
    ::unsetenv("FINTARO_HOME");
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
}

namespace {

// The cursor location is set before opening. abrir_copia runs statements on this connection while
// still walking a list of views from it, which a client-side cursor allows.
vb::Ref<ado::Connection> conectar(const std::string& cs) {
    vb::Ref<ado::Connection> c(new ado::Connection());
    c->CursorLocation = ado::adUseClient;
    c->Open(cs);
    return c;
}

}  // namespace

// ConexaoDb is set only after the structure script has run, so a script that throws leaves it as
// it was.
std::string ProgramaTest::abrir_base(const std::string& nome) {
    std::string cs = ado::testing::PrivateServer::shared().fresh_database(nome);
    vb::Ref<ado::Connection> c = conectar(cs);
    ExecutarScript(*c, ScriptEstrutura());
    ConexaoDb = c;
    return cs;
}

// The model must be a database on the same private server, because its rows are copied by one
// statement across both. Tables and rows come first, then views, and triggers last, so that
// filling the tables fires none of them. Names go into the SQL as given and must be plain ones.
std::string ProgramaTest::abrir_copia(const std::string& modelo, const std::string& nome) {
    std::string cs = ado::testing::PrivateServer::shared().fresh_database(nome);
    // A NULL field reads as empty text.
    const auto texto = [](ado::Recordset& rs, std::size_t i) { return rs.Fields(i).raw().value_or(""); };
    {
        vb::Ref<ado::Connection> c = conectar(cs);
        std::vector<std::string> tabelas;
        // This listing also holds views, which the type filter leaves for the later step.
        for (auto rs = c->Execute("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + modelo +
                                  "' AND TABLE_TYPE = 'BASE TABLE'");
             !rs->EOF_(); rs->MoveNext())
            tabelas.push_back(texto(*rs, 0));
        for (const auto& t : tabelas) {
            // The table's own text keeps its keys, defaults and next AUTO_INCREMENT value.
            auto rs = c->Execute("SHOW CREATE TABLE `" + modelo + "`.`" + t + "`");
            // Column 1 is the CREATE TABLE text. It names the table without a database, so the
            // table is made in the copy, this connection's own.
            c->Execute(texto(*rs, 1));
            c->Execute("INSERT INTO `" + t + "` SELECT * FROM `" + modelo + "`.`" + t + "`");
        }
        // A view's text names the model's tables with their database, which the copy's leave
        // out; one on another view is made after it (each round makes those whose views exist).
        std::vector<std::string> vistas;
        for (auto rs = c->Execute("SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = '" + modelo + "'");
             !rs->EOF_(); rs->MoveNext()) {
            std::string v = texto(*rs, 0);
            auto def = c->Execute("SHOW CREATE VIEW `" + modelo + "`.`" + v + "`");
            std::string sql = texto(*def, 1);
            const std::string nome_modelo = "`" + modelo + "`.";
            // With the model m, "select `m`.`t`.`a`" is found at 7, loses the four characters of
            // "`m`." and becomes "select `t`.`a`". The search resumes at the same position, where
            // the rest of the text now begins.
            for (std::size_t p = sql.find(nome_modelo); p != std::string::npos; p = sql.find(nome_modelo, p))
                sql.erase(p, nome_modelo.size());
            vistas.push_back(std::move(sql));
        }
        // If view a reads view b and they are listed a, b, the first round makes b and keeps a,
        // and the second makes a. The list shrinks with each round that makes a view, so the loop
        // ends.
        while (!vistas.empty()) {
            std::vector<std::string> faltam;
            for (auto& v : vistas) {
                try {
                    c->Execute(v);
                } catch (const vb::Error&) {
                    faltam.push_back(std::move(v));
                }
            }
            // A round that made none would make none again: the next one says why.
            if (faltam.size() == vistas.size()) c->Execute(faltam.front());
            vistas = std::move(faltam);
        }
        // In the model's order of each table's event and time, so that the copies run in its
        // order too; each under the SQL mode it was made with.
        std::vector<std::string> gatilhos;
        for (auto rs = c->Execute("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '" +
                                  modelo +
                                  "' ORDER BY EVENT_OBJECT_TABLE, EVENT_MANIPULATION, ACTION_TIMING, ACTION_ORDER");
             !rs->EOF_(); rs->MoveNext())
            gatilhos.push_back(texto(*rs, 0));
        for (const auto& g : gatilhos) {
            auto rs = c->Execute("SHOW CREATE TRIGGER `" + modelo + "`.`" + g + "`");
            // Column 1 is the trigger's SQL mode and column 2 its statement. The server stores the
            // session's mode with a trigger as it is created, so the mode must be set first.
            c->Execute("SET SESSION sql_mode = '" + texto(*rs, 1) + "'");
            c->Execute(texto(*rs, 2));
        }
    }
    // A new session, because the one above still has the last trigger's SQL mode.
    ConexaoDb = conectar(cs);
    return cs;
}

// An empty password or a port of 0 means the private server's own; other values let a test write
// settings that differ from it. The password is written as QJ_Criptografar returns it.
void ProgramaTest::escrever_config(const std::string& nome, const std::string& senha, unsigned porta) {
    std::filesystem::path config = pasta_ / "Config.ini";
    vb::ini_write(config, SecaoServidor, "Servidor", "127.0.0.1");
    vb::ini_write(config, SecaoServidor, "Base de dados", nome);
    vb::ini_write(config, SecaoServidor, "Usuário", ado::testing::PrivateServer::user);
    vb::ini_write(config, SecaoServidor, "Senha",
                  Qj().QJ_Criptografar(senha.empty() ? ado::testing::PrivateServer::password : senha, ""));
    vb::ini_write(config, SecaoServidor, "Porta", std::to_string(porta ? porta : ado::testing::PrivateServer::shared().port()));
}

// Stops after 100 unloads, so a form that refuses to go cannot hang the test.
void FecharTodos() {
    // One at a time, the latest first, each held while it goes: unloading one may unload and
    // release others, so a list taken before would point at forms already gone.
    for (int i = 0; i < 100 && !vb::Forms().empty(); ++i) {
        com::Ref<vb::Form> f(vb::Forms().back());
        f->Unload();
    }
}

// Binding to port 0 makes the system choose one, and getsockname reads it back in network byte
// order. The socket is closed on return, so the port is not reserved.
unsigned PortaLivre() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The step runs in a forked child: variables it sets and expectations it fails stay there, and
// only its text comes back. An empty onde means a new folder in /tmp. The text starts with SKIP
// where the disk cannot be made.
std::string NumDiscoProprio(const char* opcoes, const std::filesystem::path& onde,
                            const std::function<std::string(const std::filesystem::path& base)>& passo) {
    namespace fs = std::filesystem;
    int canal[2];
    if (::pipe(canal) != 0) return "FAIL: no pipe";
    pid_t filho = ::fork();
    if (filho == 0) {
        ::close(canal[0]);
        // _exit leaves at once, without the exit handlers and static destructors the child
        // inherited from the test process.
        auto fim = [&](const std::string& texto) {
            (void)!::write(canal[1], texto.data(), texto.size());
            ::_exit(0);
        };
        fs::path base = onde;
        char modelo[] = "/tmp/fintaro-disco-XXXXXX";
        if (base.empty()) {
            if (!::mkdtemp(modelo)) fim("SKIP no temporary folder");
            base = modelo;
        }
        // Removes only a folder made here, never the caller's. It must run before fim, which does
        // not return, and after the unmount, while the folder is no longer a mount point.
        auto limpar = [&] {
            if (onde.empty()) fs::remove(base);
        };
        // The order matters: a namespace of its own first, then every mount in it made private, so
        // that the new tmpfs does not spread to the rest of the machine.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", base.c_str(), "tmpfs", 0, opcoes) != 0) {
            limpar();
            fim("SKIP this machine lets no process mount a file system of its own");
        }
        std::string relato = passo(base);
        ::umount2(base.c_str(), MNT_DETACH);
        limpar();
        fim(relato);
    }
    ::close(canal[1]);
    std::string relato;
    char buf[4096];
    // The read ends when the last write end closes, hence the parent's close above. It comes
    // before waitpid, because a report larger than the pipe's buffer would keep the child writing
    // while the parent waited.
    for (ssize_t n; (n = ::read(canal[0], buf, sizeof buf)) > 0;) relato.append(buf, static_cast<std::size_t>(n));
    ::close(canal[0]);
    int status = 0;
    ::waitpid(filho, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) relato += "FAIL: the child ended abnormally";
    return relato;
}

// Returns how many pixels differ, -1 if the headless display has no such window and -2 if no SDL
// display can be made. mostrar runs once for each display, and janela is asked again after each,
// since the first window is gone by then.
int ComparacaoComXvfb(const std::function<void()>& mostrar, const std::function<win::HWND()>& janela,
                      const std::string& foto, ComparacaoTela o) {
    namespace t = win::testing;
    mostrar();
    t::pump();
    auto* w = t::headless_display().window(janela().id);
    EXPECT_NE(w, nullptr);
    if (!w) return -1;
    std::vector<std::uint32_t> referencia;
    // The top byte is dropped, leaving 24 bits of colour to compare. The pixels and size are
    // copied now because the window is closed before the second showing.
    for (auto p : w->frame) referencia.push_back(p & 0xFFFFFF);
    const int largura = w->frame_width, altura = w->frame_height;
    FecharFormularios(nullptr, false);
    t::reset_window_manager();

    auto sdl = display::make_sdl();
    if (!sdl) return -2;
    display::replace(std::move(sdl));
    mostrar();
    std::system("xdotool mousemove 1 1");
    // The condition is never true, so events are handled for the whole of espera_ms.
    t::pump_until([] { return false; }, o.espera_ms);
    win::RECT r{};
    win::GetWindowRect(janela(), &r);
    EXPECT_EQ(r.right - r.left, largura);
    EXPECT_EQ(r.bottom - r.top, altura);
    // Stays -1 unless the comparison writes a count.
    int diferentes = -1;
    t::settled_screen_pixels(r.left, r.top, largura, altura, referencia, &diferentes);
    if (const char* pasta = std::getenv("PELISK_SCREENSHOTS"))
        std::system(("import -window root " + std::string(pasta) + "/" + foto + " 2>/dev/null").c_str());
    // Without fechar the window stays open for the caller to use and close.
    if (o.fechar) {
        FecharFormularios(nullptr, false);
        t::reset_window_manager();
    }
    return diferentes;
}

}  // namespace fintaro::testing
