// The program's main road, from an empty folder to a restart that shows what was saved. The
// installer fintaro-setup (the real program) makes the folder: its own database server as the
// per-user service, the account, the structure and Config.ini. The program then runs as main()
// runs it, headless, driven by injected mouse and keys only, its message boxes answered by their
// hook: the splash, the main window with no user, the first user, a log-off and a login, an
// account, a contact, a category, a single expense, the exit, and a restart at the login with
// the last login chosen and the data on the main window.
//
// Every step is written down as it is taken (the window's caption and a point in it, keys and
// text, the answer given to each message box), and the frames of the login and of the main
// window with data are kept. Under an X server the same script then drives the real program
// (fintaro, on the sdl display) with xdotool, on a second folder made by the installer, and
// what the server shows equals the headless frames; SIGTERM then ends it through its closing
// road. Without an X server that half skips. With PELISK_SCREENSHOTS set to a folder the X
// server's screenshots stay there. A frame that never shows leaves the screen, the expected
// frame and their differences under the build tree's Testing/caminho/, named in the failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fintaro/maintenance/comum.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/startup/FLogin.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/codecs/png_writer.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/ribbon/USRibbon.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/base/format.h"
#include "platform/base/test_folder_testing.h"
#include "platform/com/dispatch.h"
#include "platform/data/connection.h"
#include "platform/display/headless.h"
#include "platform/system/services.h"
#include "platform/system/system_testing.h"
#include "platform/user/menu_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/runtime.h"

namespace fintaro {
namespace {

namespace fs = std::filesystem;
namespace t = win::testing;

struct Passo {
    // Ativar: the desktop gives the window the keyboard (texto: "alt+Tab", or "activate" for a
    // task bar's request); Fechada: the window has gone.
    enum class Tipo { Clique, Texto, Tecla, Resposta, Foto, Fora, Reinicio, Ativar, Fechada };
    Tipo tipo = Tipo::Clique;
    std::string janela;  // the caption of the window it happens in (a message box's title)
    int x = 0, y = 0;    // the point in that window (Clique)
    std::string texto;   // typed text, xdotool key names, or the frame's name (Foto)
    int largura = 0, altura = 0;  // that window's size, which tells it from others of its name
};

struct Quadro {
    std::string nome;
    int largura = 0, altura = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top-down
};

std::string binario(const char* nome) {
    const char* pasta = std::getenv("PELISK_BINARY_DIR");
    return std::string(pasta && *pasta ? pasta : ".") + "/fintaro/" + nome;
}

// Starts a program (an argument vector, never a shell); its output goes to `log`.
pid_t iniciar_processo(const std::vector<std::string>& argv, const fs::path& log) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        std::vector<char*> a;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        ::execv(a[0], a.data());
        ::_exit(127);
    }
    return pid;
}

// The exit status of a process, waiting up to `limite`; -1 when it is still running then.
int esperar_processo(pid_t pid, std::chrono::seconds limite, int* sinal = nullptr) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (sinal) *sinal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (r < 0 || std::chrono::steady_clock::now() > fim) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}


vb::Form* formulario(const std::string& nome) {
    for (vb::Form* f : vb::Forms())
        if (f->Name() == nome && f->loaded()) return f;
    return nullptr;
}

class Caminho : public testing::ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        casa_ = std::make_unique<win::testing::PrivateHome>();
        InstalarManutencao();
        InstalarPrincipal();
        // As main() has it.
        IdentificarPrograma();
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) { return responder(r); });
    }
    void TearDown() override {
        FinalizarSemPerguntar = "fim do teste";
        testing::FecharTodos();
        t::reset_window_manager();
        desinstalar();
        ProgramaTest::TearDown();
        casa_.reset();
    }

    // ---- the installer and the program ---------------------------------------------------
    // fintaro-setup on the empty folder `pasta`, as a user runs it.
    void instalar(const fs::path& pasta) {
        ASSERT_TRUE(fs::exists(binario("fintaro-setup"))) << binario("fintaro-setup");
        porta_ = fintaro::testing::PortaLivre();
        const fs::path log = pasta_.parent_path() / ("fintaro-setup-" + std::to_string(::getpid()) + ".log");
        pid_t pid = iniciar_processo({binario("fintaro-setup"), "--port", std::to_string(porta_), pasta.string()}, log);
        int r = esperar_processo(pid, std::chrono::seconds(120));
        std::string saida = vb::testing::read_file(log);
        fs::remove(log);
        ASSERT_EQ(r, 0) << saida;
        instalado_ = true;
        ASSERT_TRUE(fs::exists(pasta / "Config.ini"));
    }
    void desinstalar() {
        if (!instalado_) return;
        win::StopServiceAndWait(NomeServico, std::chrono::seconds(60));
        win::RemoveService(NomeServico);
        instalado_ = false;
    }
    // The program's start as main() makes it, pumped until `pronto`.
    bool iniciar(const std::function<bool()>& pronto) {
        vb::set_command_line("");
        Main();
        return ate(pronto);
    }
    // Pumps (each wait moves the virtual clock on to the next timer) until `feito`.
    bool ate(const std::function<bool()>& feito, int voltas = 600) {
        for (int i = 0; i < voltas; ++i) {
            vb::DoEvents();
            if (feito()) return true;
            win::WaitMessage();
        }
        return feito();
    }
    // The names of the loaded forms, for messages.
    static std::string abertos() {
        std::string out;
        for (vb::Form* f : vb::Forms()) out += f->Name() + (f->Visible() ? "(shown) " : " ");
        return out;
    }
    void assentar() {
        // Windows fade in on their frame's timer: the clock runs past that.
        t::headless_display().advance(1000);
        for (int i = 0; i < 6; ++i) {
            vb::DoEvents();
            win::WaitMessage();
        }
        vb::DoEvents();
    }

    // ---- the steps, taken and written down -----------------------------------------------
    static std::string legenda(win::HWND h) { return win::GetWindowText(win::GetAncestor(h, win::GA_ROOT)); }
    // A step in the window that holds `janela` (at a screen point of it for a click).
    static Passo passo_em(Passo::Tipo tipo, win::HWND janela, win::POINT p = {}, const std::string& texto = {}) {
        win::HWND topo = win::GetAncestor(janela, win::GA_ROOT);
        win::RECT r{};
        win::GetWindowRect(topo, &r);
        return {tipo, win::GetWindowText(topo), tipo == Passo::Tipo::Clique ? p.x - r.left : 0,
                tipo == Passo::Tipo::Clique ? p.y - r.top : 0, texto, r.right - r.left, r.bottom - r.top};
    }
    void clicar_tela(win::HWND janela, win::POINT p) {
        roteiro_.push_back(passo_em(Passo::Tipo::Clique, janela, p));
        t::move_mouse(p.x, p.y);
        t::pump();
        t::click(p.x, p.y);
    }
    void clicar(vb::Control& c) {
        win::RECT r{};
        win::GetWindowRect(c.hWnd(), &r);
        clicar_tela(c.hWnd(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        assentar();
    }
    void clicar(vb::Form& f, const char* nome, int indice = -1) {
        vb::Control* c = indice < 0 ? f.controls().find(nome) : f.controls().find(nome, indice);
        ASSERT_TRUE(c) << f.Name() << "." << nome;
        clicar(*c);
    }
    // A ribbon button, by its index in the command table.
    void clicar_ribbon(int indice) {
        TPrincipal* p = TPrincipal::Instancia();
        ASSERT_TRUE(p);
        pelisk::USRibbon& r = *p->Ribbon();
        // The ribbon lays its buttons out category by category: the area of a button is the
        // element whose tag is its id (element 0 of each array is the template), whatever the
        // order the buttons were added in.
        const int elementos = static_cast<int>(r.elements("ButMouse").Count());
        for (int n = 1; n < elementos; ++n) {
            vb::Label& area = r.label("ButMouse", n);
            const std::string tag = area.Tag;
            if (tag.empty() || std::stoi(tag) != indice) continue;
            // On the caption, under the button's icon.
            win::POINT centro = t::screen_point(r.hWnd(), static_cast<int>((area.Left() + area.Width() / 2) / 15),
                                                static_cast<int>((area.Top() + area.Height()) / 15) - 8);
            clicar_tela(r.hWnd(), centro);
            return;
        }
        FAIL() << "no ribbon button " << indice;
    }
    // Keys and text go to the active window; steps may run inside a modal loop (run_steps).
    Passo na_ativa(Passo::Tipo tipo, const std::string& texto) {
        win::HWND a = win::GetActiveWindow();
        win::RECT r{};
        win::GetWindowRect(a, &r);
        return {tipo, win::GetWindowText(a), 0, 0, texto, r.right - r.left, r.bottom - r.top};
    }
    void digitar(const std::string& texto) {
        roteiro_.push_back(na_ativa(Passo::Tipo::Texto, texto));
        t::type_text(texto);
    }
    void tecla(int vk, const char* nome) {
        roteiro_.push_back(na_ativa(Passo::Tipo::Tecla, nome));
        t::key_down(vk);
        t::key_up(vk);
    }
    // A key with Ctrl held ("ctrl+a" on the X server).
    void com_ctrl(int vk, const char* nome) {
        roteiro_.push_back(na_ativa(Passo::Tipo::Tecla, std::string("ctrl+") + nome));
        t::key_down(win::VK_CONTROL);
        t::key_down(vk);
        t::key_up(vk);
        t::key_up(win::VK_CONTROL);
    }
    // Lançar Despesas, its first item: the single expense form.
    vb::Form* despesa_simples() {
        t::run_steps({[this] { tecla(win::VK_DOWN, "Down"); }, [this] { tecla(win::VK_RETURN, "Return"); }});
        clicar_ribbon(5);
        if (!ate([] { return formulario("FLanDespesasS"); })) return nullptr;
        assentar();
        return formulario("FLanDespesasS");
    }
    // The first item of each combo box of an entry form.
    void primeiros(vb::Form& f, std::initializer_list<const char*> combos) {
        for (const char* combo : combos) {
            clicar(f, combo);
            tecla(win::VK_DOWN, "Down");
            tecla(win::VK_RETURN, "Return");
            assentar();
        }
    }
    // The desktop's window manager gives the form the keyboard (`como`: "alt+Tab" or "activate").
    void ativar(vb::Form& f, const std::string& como) {
        roteiro_.push_back(passo_em(Passo::Tipo::Ativar, f.hWnd(), {}, como));
        display::Event ev;
        ev.kind = display::EventKind::Activated;
        ev.window = f.hWnd().id;
        display::current().post_event(ev);
        assentar();
    }
    void fora() {
        roteiro_.push_back({Passo::Tipo::Fora, {}, 0, 0, {}});
        t::move_mouse(1, 1);
        assentar();
    }
    void foto(const std::string& nome, win::HWND janela) {
        assentar();
        t::pump();
        auto* w = t::headless_display().window(janela.id);
        ASSERT_TRUE(w) << nome;
        Quadro q{nome, w->frame_width, w->frame_height, {}};
        for (auto p : w->frame) q.pixels.push_back(p & 0xFFFFFF);
        const int lq = q.largura, aq = q.altura;
        quadros_.push_back(std::move(q));
        roteiro_.push_back({Passo::Tipo::Foto, win::GetWindowText(janela), 0, 0, nome, lq, aq});
    }

    // Message boxes: Yes (or OK) unless a text's start is listed; the keys that give the same
    // answer on the screen go into the script.
    int responder(const vb::MsgBoxRequest& r) {
        mensagens_.push_back(r);
        // Steps taken on the screen while the box waits, before its answer.
        if (auto antes = std::exchange(antes_da_resposta_, nullptr)) antes();
        const bool sim_nao = (r.buttons & 7) == vb::vbYesNo;
        int resposta = sim_nao ? vb::vbYes : vb::vbOK;
        for (const auto& [inicio, valor] : respostas_)
            if (r.prompt.rfind(inicio, 0) == 0) resposta = valor;
        // The program's boxes answer to the second letter of a button's caption ("&Sim").
        const std::string teclas = resposta == vb::vbYes ? "s" : resposta == vb::vbNo ? "n" : "o";
        roteiro_.push_back({Passo::Tipo::Resposta, r.title, 0, 0, teclas});
        return resposta;
    }

    std::string um(const std::string& sql) {
        auto rs = ConexaoDb->Execute(sql);
        if (rs->EOF_()) return "<none>";
        vb::Variant v = rs->Fields(0).Value();
        return v.is_null() ? "<null>" : v.to_string();
    }

    // ---- the road ------------------------------------------------------------------------
    void caminho() {
        ASSERT_NO_FATAL_FAILURE(instalar(pasta_));
        respostas_ = {{"Alterações efetuadas com sucesso", vb::vbNo}, {"Deseja salvar as alterações?", vb::vbNo}};

        // The splash, then (no user yet) the main window.
        ASSERT_TRUE(iniciar([] { return TPrincipal::Carregado(); }));
        EXPECT_FALSE(FLogin::Instancia());
        assentar();

        // The first user, through ribbon button 0.
        clicar_ribbon(0);
        ASSERT_TRUE(ate([] { return formulario("FCadUsuarios"); })) << abertos();
        vb::Form& usuarios = *formulario("FCadUsuarios");
        assentar();
        clicar(usuarios, "txtNome");
        digitar("Ana Souza");
        clicar(usuarios, "txtLogin");
        digitar("ana");
        clicar(usuarios, "txtSenha");
        digitar("segredo1");
        clicar(usuarios, "USBtn", 1);
        EXPECT_EQ(um("SELECT CONCAT(C_NOME,'|',C_LOGIN) FROM tbl_usuarios"), "Ana Souza|ana");
        ASSERT_TRUE(fechar(usuarios, 4));

        // Log-off, and the login (modal) for the new user.
        t::run_steps({[this] { tecla(win::VK_DOWN, "Down"); },
                      [this] { tecla(win::VK_RETURN, "Return"); },
                      [this] { digitar("segredo1"); },
                      [this] { tecla(win::VK_RETURN, "Return"); }});
        clicar_ribbon(12);
        ASSERT_TRUE(ate([] { return TPrincipal::Instancia() && TPrincipal::Instancia()->Visible() && !FLogin::Instancia(); }));
        EXPECT_EQ(NomeUsuario, "Ana Souza");

        // An account type, from the drop-down of button 1 (its first item).
        t::run_steps({[this] { tecla(win::VK_DOWN, "Down"); }, [this] { tecla(win::VK_RETURN, "Return"); }});
        clicar_ribbon(1);
        ASSERT_TRUE(ate([] { return formulario("FCadTiposConta"); })) << abertos();
        registrar(*formulario("FCadTiposConta"), "Conta bancária", 3);
        EXPECT_EQ(um("SELECT GROUP_CONCAT(C_DESCRICAO) FROM tbl_tipos_contas"), "Conta bancária");
        // Two accounts, from the same drop-down (its second item).
        for (const char* conta : {"Conta corrente", "Poupança"}) {
            t::run_steps({[this] { tecla(win::VK_DOWN, "Down"); },
                          [this] { tecla(win::VK_DOWN, "Down"); },
                          [this] { tecla(win::VK_RETURN, "Return"); }});
            clicar_ribbon(1);
            ASSERT_TRUE(ate([] { return formulario("FCadContas"); }));
            registrar(*formulario("FCadContas"), conta, 4);
        }
        // A contact and a category.
        // Two contacts: a client (the register's default group) and a supplier.
        clicar_ribbon(2);
        ASSERT_TRUE(ate([] { return formulario("FCadContatos"); }));
        registrar(*formulario("FCadContatos"), "Construtora Alfa", 4);
        clicar_ribbon(2);
        ASSERT_TRUE(ate([] { return formulario("FCadContatos"); }));
        {
            vb::Form& contatos = *formulario("FCadContatos");
            assentar();
            clicar(contatos, "txtGrupo");
            tecla(win::VK_DOWN, "Down");
            tecla(win::VK_RETURN, "Return");
            registrar(contatos, "Mercado Central", 4);
        }
        EXPECT_EQ(um("SELECT GROUP_CONCAT(CONCAT(C_NOME,'/',C_GRUPO) ORDER BY C_NOME) FROM tbl_contatos"),
                  "Construtora Alfa/1,Mercado Central/2");
        clicar_ribbon(3);
        ASSERT_TRUE(ate([] { return formulario("FCadCategorias"); }));
        registrar(*formulario("FCadCategorias"), "Alimentação", 3);
        EXPECT_EQ(um("SELECT CONCAT((SELECT GROUP_CONCAT(C_NOME ORDER BY C_CODCTA) FROM tbl_contas),'|',"
                     "(SELECT C_DESCRICAO FROM tbl_categorias))"),
                  "Conta corrente,Poupança|Alimentação");

        // A single expense dated today, marked paid when asked, on the first account by name.
        vb::Form* aberta = despesa_simples();
        ASSERT_TRUE(aberta) << abertos();
        vb::Form& despesa = *aberta;
        // The account stays the one the form chose (the first by name).
        primeiros(despesa, {"txtContato", "txtCategoria"});
        // The click selects the box's amount, so the digits typed replace it.
        clicar(despesa, "txtValor");
        digitar("2500");
        assentar();
        clicar(despesa, "USBtn", 1);
        EXPECT_EQ(um("SELECT CONCAT(f.C_TIPO,'|',f.C_MODO_FORMULARIO,'|',c.C_VALOR,'|',c.C_CONCLUIDO,'|',"
                     "c.C_DATA=CURDATE()) FROM tbl_financeiro f JOIN tbl_financeiro_comp c ON c.C_CODFIN=f.C_CODFIN"),
                  "1|0|2500.00|1|1");
        ASSERT_TRUE(fechar(despesa, 4));

        // An income in three instalments: today (paid), in one month and in two months.
        t::run_steps({[this] { tecla(win::VK_DOWN, "Down"); },
                      [this] { tecla(win::VK_DOWN, "Down"); },
                      [this] { tecla(win::VK_RETURN, "Return"); }});
        clicar_ribbon(4);
        ASSERT_TRUE(ate([] { return formulario("FLanReceitas"); })) << abertos();
        vb::Form& receita = *formulario("FLanReceitas");
        assentar();
        primeiros(receita, {"txtContato", "txtCategoria"});
        const vb::Date hoje = vb::DateValueOf(vb::Now());
        const char* valores[] = {"1000", "1200,5", "800"};
        for (int i = 0; i < 3; ++i) {
            const vb::Date dia = vb::DateAdd("m", i, hoje);
            clicar(receita, "txtData");
            com_ctrl('A', "a");
            tecla(win::VK_BACK, "BackSpace");
            digitar(vb::Format(vb::Variant(dia), "ddmmyyyy"));
            tecla(win::VK_TAB, "Tab");
            digitar("P" + std::to_string(i + 1));
            tecla(win::VK_TAB, "Tab");
            tecla(win::VK_TAB, "Tab");
            com_ctrl('A', "a");
            digitar(valores[i]);
            assentar();
            if (i == 0) {
                // On the box itself, at the control's left.
                vb::Control& marca = receita.controls().Item("txtConcluido");
                win::RECT r{};
                win::GetWindowRect(marca.hWnd(), &r);
                clicar_tela(marca.hWnd(), {r.left + 7, (r.top + r.bottom) / 2});
                assentar();
            }
            EXPECT_EQ(static_cast<pelisk::USCheckBox&>(receita.controls().Item("txtConcluido")).Value(), i == 0 ? 1 : 0);
            clicar(receita, "USBtn", 13);
        }
        clicar(receita, "USBtn", 1);
        EXPECT_EQ(um("SELECT GROUP_CONCAT(CONCAT(c.C_NUMERO_DOCUMENTO,'=',c.C_VALOR,'/',c.C_CONCLUIDO,'/',"
                     "TIMESTAMPDIFF(MONTH,CURDATE(),c.C_DATA)) ORDER BY c.C_DATA SEPARATOR ' ') FROM tbl_financeiro f "
                     "JOIN tbl_financeiro_comp c ON c.C_CODFIN=f.C_CODFIN WHERE f.C_TIPO=0 AND f.C_MODO_FORMULARIO=1"),
                  "P1=1000.00/1/0 P2=1200.50/0/1 P3=800.00/0/2");
        ASSERT_TRUE(fechar(receita, 4));

        // A transfer from the first account to the second, done (the form's default).
        clicar_ribbon(6);
        ASSERT_TRUE(ate([] { return formulario("FLanTransferencias"); })) << abertos();
        vb::Form& transferencia = *formulario("FLanTransferencias");
        assentar();
        clicar(transferencia, "txtValor");
        digitar("300");
        assentar();
        clicar(transferencia, "USBtn", 1);
        EXPECT_EQ(um("SELECT CONCAT(o.C_NOME,'>',d.C_NOME,'|',c.C_VALOR,'|',c.C_CONCLUIDO) FROM tbl_financeiro f "
                     "JOIN tbl_financeiro_comp c ON c.C_CODFIN=f.C_CODFIN JOIN tbl_contas o ON o.C_CODCTA=f.C_CODCTA "
                     "JOIN tbl_contas d ON d.C_CODCTA=f.C_CODCTA_DEST WHERE f.C_TIPO=2"),
                  "Conta corrente>Poupança|300.00|1");
        ASSERT_TRUE(fechar(transferencia, 4));

        // The main window, refreshed by the forms that closed: every open instalment listed.
        TPrincipal& principal = *TPrincipal::Instancia();
        clicar(principal, "USBtn", 4);  // "Todo Período"
        ASSERT_NO_FATAL_FAILURE(conferir_principal(principal));

        // The statement of every movement: its rows and signed total are the rows' own.
        clicar_ribbon(7);
        ASSERT_TRUE(ate([] { return formulario("FLanDemonstrativoFinanceiro"); })) << abertos();
        vb::Form& demonstrativo = *formulario("FLanDemonstrativoFinanceiro");
        assentar();
        clicar(demonstrativo, "USBtn", 0);
        {
            // The movements the statement's default criteria ask for (no period, the situation
            // its option buttons show), by the test's own query.
            auto& g = static_cast<pelisk::USFlexGrid&>(demonstrativo.controls().Item("GridConsulta"));
            auto& ini = static_cast<pelisk::USTextBoxEx&>(demonstrativo.controls().Item("txtDataIni"));
            EXPECT_EQ(ini.TextTrim().find_first_of("0123456789"), std::string::npos) << ini.Text();
            int situacao = -1;
            for (int i = 0; i < 3; ++i)
                if (static_cast<pelisk::USOptionButton&>(demonstrativo.controls().Item("Opcao", i)).Value()) situacao = i;
            ASSERT_GE(situacao, 0);
            double soma = 0;
            int n = 0;
            auto rs = ConexaoDb->Execute(
                "SELECT f.C_TIPO, c.C_VALOR FROM tbl_financeiro f JOIN tbl_financeiro_comp c ON c.C_CODFIN=f.C_CODFIN "
                "WHERE f.C_TIPO < 2" +
                std::string(situacao == 1 ? " AND c.C_CONCLUIDO=1" : situacao == 2 ? " AND c.C_CONCLUIDO=0" : ""));
            for (; !rs->EOF_(); rs->MoveNext(), ++n) {
                const double v = rs->Fields("C_VALOR").Value().to_double();
                soma += rs->Fields("C_TIPO").Value().to_int32() == 0 ? v : -v;
            }
            EXPECT_EQ(n, situacao == 0 ? 4 : 2);
            EXPECT_EQ(g.ListCount(), n);
            EXPECT_NEAR(g.TotalColumns(5), soma, 0.005);
        }
        fora();
        foto("demonstrativo", demonstrativo.hWnd());
        ASSERT_TRUE(fechar(demonstrativo, 3));

        // The exit, asked and answered.
        clicar_ribbon(13);
        ASSERT_TRUE(ate([] { return vb::Forms().empty(); }));
        EXPECT_FALSE(ConexaoDb);

        // The restart: the login with the last login chosen, then the main window with data.
        roteiro_.push_back({Passo::Tipo::Reinicio, {}, 0, 0, {}});
        ASSERT_TRUE(iniciar([] { return FLogin::Instancia() && FLogin::Instancia()->Visible(); }));
        FLogin& login = *FLogin::Instancia();
        EXPECT_EQ(static_cast<pelisk::USComboBox&>(login.controls().Item("txtLogin")).Text(), "ANA");
        fora();
        foto("login", login.hWnd());
        tecla(win::VK_RETURN, "Return");  // from the login to the password
        digitar("segredo1");
        tecla(win::VK_RETURN, "Return");
        ASSERT_TRUE(ate([] { return TPrincipal::Carregado() && TPrincipal::Instancia()->Visible(); }));
        TPrincipal& p = *TPrincipal::Instancia();
        fora();
        ASSERT_NO_FATAL_FAILURE(conferir_principal(p));
        foto("principal", p.hWnd());
    }

    // The main window against the rows: each account's balance is its paid income less its
    // paid expenses, less what it transferred and plus what it received; the entries grid
    // lists the open income and expense instalments of the remembered period (up to that many
    // days from today, or all).
    void conferir_principal(TPrincipal& p) {
        std::map<std::string, double> saldos;
        auto rs = ConexaoDb->Execute(
            "SELECT f.C_TIPO, o.C_NOME AS O, d.C_NOME AS D, c.C_VALOR, c.C_CONCLUIDO, DATEDIFF(c.C_DATA, CURDATE()) AS "
            "DIAS FROM tbl_financeiro f "
            "JOIN tbl_financeiro_comp c ON c.C_CODFIN=f.C_CODFIN JOIN tbl_contas o ON o.C_CODCTA=f.C_CODCTA "
            "LEFT JOIN tbl_contas d ON d.C_CODCTA=f.C_CODCTA_DEST");
        int abertas = 0;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const int tipo = rs->Fields("C_TIPO").Value().to_int32();
            const double v = rs->Fields("C_VALOR").Value().to_double();
            const bool pago = rs->Fields("C_CONCLUIDO").Value().to_int32() == 1;
            if (!pago) {
                const int dias = rs->Fields("DIAS").Value().to_int32();
                if (tipo < 2 && (p.DiasLancamentos() == 99999 || dias <= p.DiasLancamentos())) ++abertas;
                continue;
            }
            saldos[rs->Fields("O").Value().to_string()] += tipo == 0 ? v : -v;
            if (tipo == 2) saldos[rs->Fields("D").Value().to_string()] += v;
        }
        pelisk::USFlexGrid& contas = *p.GridContas();
        ASSERT_EQ(contas.ListCount(), 2);
        for (int r = 0; r < contas.ListCount(); ++r)
            EXPECT_NEAR(contas.CellValue(r, 1).to_double(), saldos[contas.CellText(r, 0)], 0.005) << contas.CellText(r, 0);
        EXPECT_NEAR(saldos["Conta corrente"], -2500 + 1000 - 300, 0.005);
        EXPECT_NEAR(saldos["Poupança"], 300, 0.005);
        EXPECT_EQ(p.GridLancamentos()->ListCount(), abertas);
        if (p.DiasLancamentos() == 99999) EXPECT_EQ(abertas, 2);
        // The version the program was built as, in the database and on the tray.
        EXPECT_EQ(um("SELECT GROUP_CONCAT(C_VERSAO) FROM tbl_versao"), "1016");
        EXPECT_EQ(TPrincipal::TextoBandeja(), "Fintaro 1.0.16");
    }

    // A register: the name, Save (answered), and the close button.
    void registrar(vb::Form& f, const std::string& nome, int botao_fechar) {
        assentar();
        clicar(f, "txtNome");
        digitar(nome);
        assentar();
        clicar(f, "USBtn", 1);
        const std::string n = f.Name();
        EXPECT_TRUE(fechar(f, botao_fechar)) << n;
    }

    // The form closed by its button. The script then waits until the X server no longer shows
    // it: a loaded program closes it late, and the next click, where the form still lay (or
    // while it still held the pointer), went to the form and was lost.
    bool fechar(vb::Form& f, int botao) {
        const Passo fechada = passo_em(Passo::Tipo::Fechada, f.hWnd());
        const std::string n = f.Name();
        clicar(f, "USBtn", botao);
        if (!ate([n] { return !formulario(n); })) return false;
        roteiro_.push_back(fechada);
        return true;
    }

    std::unique_ptr<win::testing::PrivateHome> casa_;
    unsigned porta_ = 0;
    bool instalado_ = false;
    std::vector<std::pair<std::string, int>> respostas_;
    std::function<void()> antes_da_resposta_;
    std::vector<Passo> roteiro_;
    std::vector<Quadro> quadros_;
};

TEST_F(Caminho, FromAnEmptyFolderToARestartThatShowsWhatWasSaved) {
    ASSERT_NO_FATAL_FAILURE(caminho());
    // What was asked on the way, in order.
    std::vector<std::string> perguntas;
    for (const auto& m : mensagens_) perguntas.push_back(m.prompt.substr(0, 40));
    EXPECT_GE(perguntas.size(), 8u);
}

// ---- the same script on the real program under an X server ------------------------------------

// xdotool with an argument vector; its standard output.
std::string xdotool(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        int nulo = ::open("/dev/null", O_WRONLY);
        if (nulo >= 0) ::dup2(nulo, 2);
        std::vector<char*> a{const_cast<char*>("xdotool")};
        for (const auto& s : args) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        ::execvp("xdotool", a.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

void pausa(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// 0x00RRGGBB rows, top-down, as a PNG by the library's own encoder.
void gravar_png(const fs::path& arquivo, int largura, int altura, const std::vector<std::uint32_t>& px) {
    pelisk::Raster r;
    if (!r.allocate(largura, altura)) return;
    for (int y = 0; y < altura; ++y) {
        std::uint8_t* linha = r.row(altura - 1 - y);
        for (int x = 0; x < largura; ++x) {
            const std::uint32_t p = px[static_cast<std::size_t>(y) * largura + x];
            linha[4 * x] = static_cast<std::uint8_t>(p);
            linha[4 * x + 1] = static_cast<std::uint8_t>(p >> 8);
            linha[4 * x + 2] = static_cast<std::uint8_t>(p >> 16);
            linha[4 * x + 3] = 0xFF;
        }
    }
    const std::vector<std::uint8_t> bytes = pelisk::png::write(pelisk::view_of(r), nullptr);
    std::ofstream(arquivo, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
}

// A frame that never showed leaves what tells why in `pasta`: the screen there, the expected
// frame, the two overlaid (differing pixels red, the rest faded) and the differing pixels as
// row runs, each with its first expected>shown colours. The answer is the bounding box of the
// differences, for the message.
std::string guardar_diferenca(const fs::path& pasta, const std::string& nome, int largura, int altura,
                              const std::vector<std::uint32_t>& tela, const std::vector<std::uint32_t>& esperado) {
    gravar_png(pasta / (nome + "_esperado.png"), largura, altura, esperado);
    if (tela.size() != esperado.size()) return "the screen could not be read";
    gravar_png(pasta / (nome + "_tela.png"), largura, altura, tela);
    std::vector<std::uint32_t> sobreposto(tela.size());
    std::ofstream lista(pasta / (nome + "_diferencas.txt"));
    int x0 = largura, y0 = altura, x1 = -1, y1 = -1, corridas = 0;
    for (int r = 0; r < altura; ++r) {
        for (int c = 0; c < largura;) {
            const std::size_t i = static_cast<std::size_t>(r) * largura + c;
            if (tela[i] == esperado[i]) {
                const std::uint32_t p = esperado[i];
                // Faded to a quarter of its contrast with white.
                auto canal = [p](int s) { return ((0xFF * 3 + ((p >> s) & 0xFF)) / 4) << s; };
                sobreposto[i] = canal(16) | canal(8) | canal(0);
                ++c;
                continue;
            }
            int fim = c;
            while (fim < largura && tela[static_cast<std::size_t>(r) * largura + fim] !=
                                        esperado[static_cast<std::size_t>(r) * largura + fim]) {
                sobreposto[static_cast<std::size_t>(r) * largura + fim] = 0xFF0000;
                ++fim;
            }
            // A whole window off would make a list nobody reads: the first runs tell enough.
            if (++corridas <= 5000) {
                lista << "y " << r << " x " << c << ".." << fim - 1 << ":";
                for (int k = c; k < fim && k < c + 8; ++k) {
                    const std::size_t j = static_cast<std::size_t>(r) * largura + k;
                    char par[40];
                    std::snprintf(par, sizeof par, " %06x>%06x", esperado[j], tela[j]);
                    lista << par;
                }
                lista << "\n";
            }
            x0 = std::min(x0, c), x1 = std::max(x1, fim - 1), y0 = std::min(y0, r), y1 = std::max(y1, r);
            c = fim;
        }
    }
    if (corridas > 5000) lista << corridas - 5000 << " more runs\n";
    gravar_png(pasta / (nome + "_diferenca.png"), largura, altura, sobreposto);
    if (x1 < 0) return "no pixel differs now";
    return "differing pixels within x " + std::to_string(x0) + ".." + std::to_string(x1) + ", y " + std::to_string(y0) +
           ".." + std::to_string(y1) + " of the window";
}

struct JanelaX {
    std::string id, nome;
    int x = 0, y = 0, largura = 0, altura = 0;
};

// The visible windows of a process on the X server, from one xdotool: their names, then their
// geometry. A window that goes while it runs cuts the answer short: none this time.
std::vector<JanelaX> janelas_x(pid_t pid) {
    std::istringstream saida(xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid), ".", "getwindowname",
                                      "%@", "getwindowgeometry", "--shell", "%@"}));
    std::vector<std::string> linhas;
    for (std::string l; std::getline(saida, l);) linhas.push_back(l);
    std::size_t nomes = 0;
    for (const auto& l : linhas) nomes += l.rfind("WINDOW=", 0) == 0;
    std::vector<JanelaX> out;
    for (std::size_t i = nomes; i < linhas.size(); ++i) {
        const std::string& l = linhas[i];
        const auto eq = l.find('=');
        if (eq == std::string::npos) return {};
        const std::string k = l.substr(0, eq);
        const int v = std::atoi(l.c_str() + eq + 1);
        if (k == "WINDOW") {
            if (out.size() == nomes) return {};
            JanelaX j;
            j.id = l.substr(eq + 1);
            j.nome = linhas[out.size()];
            out.push_back(j);
        } else if (out.empty()) {
            return {};
        } else if (k == "X") {
            out.back().x = v;
        } else if (k == "Y") {
            out.back().y = v;
        } else if (k == "WIDTH") {
            out.back().largura = v;
        } else if (k == "HEIGHT") {
            out.back().altura = v;
        }
    }
    return out.size() == nomes ? out : std::vector<JanelaX>{};
}

std::optional<JanelaX> esperar_janela_x(pid_t pid, const Passo& p, int ms) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        std::optional<JanelaX> achada;
        for (const auto& j : janelas_x(pid))
            if (j.nome == p.janela && (p.largura == 0 || (j.largura == p.largura && j.altura == p.altura))) achada = j;
        if (achada) return achada;
        pausa(100);
    } while (std::chrono::steady_clock::now() < fim);
    return std::nullopt;
}

bool existe_janela_x(pid_t pid, const std::string& id) {
    for (const auto& j : janelas_x(pid))
        if (j.id == id) return true;
    return false;
}

// Keys go where the pointer is (no window manager gives the focus): the pointer goes into the
// window first unless it is there already.
void apontar(const JanelaX& j) {
    std::istringstream m(xdotool({"getmouselocation", "--shell"}));
    int x = -1, y = -1;
    for (std::string l; std::getline(m, l);) {
        if (l.rfind("X=", 0) == 0) x = std::atoi(l.c_str() + 2);
        if (l.rfind("Y=", 0) == 0) y = std::atoi(l.c_str() + 2);
    }
    if (x >= j.x && x < j.x + j.largura && y >= j.y && y < j.y + j.altura) return;
    xdotool({"mousemove", std::to_string(j.x + j.largura / 2), std::to_string(j.y + 6)});
    pausa(150);
}

class CaminhoXvfb : public Caminho {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        if (xdotool({"version"}).empty()) GTEST_SKIP() << "no xdotool";
        // Every wait of the road ends by this moment, so a road that cannot go on fails with
        // its step and its screen before CTest's limit kills it: killed, it printed nothing
        // (its failures were still in the output's buffer) and left no screen behind.
        limite_ = std::chrono::steady_clock::now() + std::chrono::seconds(segundos_ - 90);
        vigia_ = std::thread([this] { vigiar(); });
        Caminho::SetUp();
    }
    void TearDown() override {
        {
            std::lock_guard<std::mutex> l(mutex_vigia_);
            fim_vigia_ = true;
        }
        cv_vigia_.notify_all();
        if (vigia_.joinable()) vigia_.join();
        if (programa_ > 0) {
            ::kill(programa_, SIGKILL);
            esperar_processo(programa_, std::chrono::seconds(10));
        }
        Caminho::TearDown();
        std::error_code ec;
        if (!pasta_x_.empty()) fs::remove_all(pasta_x_, ec);
    }

    // A wait of `segundos` cut at the road's own limit.
    std::chrono::steady_clock::time_point ate_no_maximo(int segundos) const {
        return std::min(std::chrono::steady_clock::now() + std::chrono::seconds(segundos), limite_);
    }
    int ms_ate_no_maximo(int segundos) const {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    ate_no_maximo(segundos) - std::chrono::steady_clock::now())
                                    .count());
    }
    // The last resort when even a step's own wait never returns (a call that hangs): the step
    // the road was at is said, the output written out and the program ended before CTest's
    // limit, which then reports a failure with its output instead of a silent timeout.
    void vigiar() {
        std::unique_lock<std::mutex> l(mutex_vigia_);
        if (cv_vigia_.wait_until(l, limite_ + std::chrono::seconds(60), [this] { return fim_vigia_; })) return;
        std::fflush(stdout);
        std::fprintf(stderr, "\nThe road did not end within %d s; it was at: %s\n", segundos_ - 30,
                     onde_.empty() ? "the headless road or the installs" : onde_.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    void marcar(const std::string& onde) {
        std::lock_guard<std::mutex> l(mutex_vigia_);
        onde_ = onde;
    }

    void repetir(const std::vector<Passo>& roteiro) {
        const char* fotos = std::getenv("PELISK_SCREENSHOTS");
        // "Alimentação" and "Poupança" typed on a loaded machine came as "Alimentao" and
        // "Poupana" (see keys_for_text): their letters get keys of their own first.
        std::string letras;
        for (const Passo& p : roteiro)
            if (p.tipo == Passo::Tipo::Texto) letras += p.texto;
        ASSERT_TRUE(t::keys_for_text(letras));
        int passo = 0;
        for (const Passo& p : roteiro) {
            ++passo;
            SCOPED_TRACE("step " + std::to_string(passo) + ": " + p.janela + " " + p.texto);
            marcar("step " + std::to_string(passo) + " of the real program's road: " + p.janela + " " + p.texto);
            if (p.tipo == Passo::Tipo::Fora) {
                xdotool({"mousemove", "1", "1"});
                pausa(300);
                continue;
            }
            if (p.tipo == Passo::Tipo::Fechada) {
                // A form that stays (under a box nobody answers, or a click that was lost)
                // leaves every later step waiting on it: the road stops here.
                const auto fim = ate_no_maximo(60);
                while (esperar_janela_x(programa_, p, 0) && std::chrono::steady_clock::now() < fim) pausa(100);
                ASSERT_FALSE(esperar_janela_x(programa_, p, 0))
                    << "\"" << p.janela << "\" did not close; the screen and the program's windows are in "
                    << guardar_passo(roteiro, passo).string();
                continue;
            }
            if (p.tipo == Passo::Tipo::Reinicio) {
                // The exit ended the program by itself; it starts again.
                const int r = esperar_processo(
                    programa_, std::chrono::duration_cast<std::chrono::seconds>(ate_no_maximo(60) -
                                                                                std::chrono::steady_clock::now()));
                programa_ = -1;
                ASSERT_EQ(r, 0) << "the exit did not end the program";
                lancar();
                continue;
            }
            auto j = esperar_janela_x(programa_, p, ms_ate_no_maximo(passo == 1 ? 120 : 60));
            ASSERT_TRUE(j) << "no window \"" << p.janela << "\" of " << p.largura << "x" << p.altura
                           << " on the screen; the screen and the program's windows are in "
                           << guardar_passo(roteiro, passo).string();
            switch (p.tipo) {
            case Passo::Tipo::Clique:
                xdotool({"mousemove", std::to_string(j->x + p.x), std::to_string(j->y + p.y)});
                pausa(150);
                xdotool({"click", "1"});
                pausa(500);
                break;
            case Passo::Tipo::Texto:
                apontar(*j);
                xdotool({"type", "--delay", "40", p.texto});
                pausa(300);
                break;
            case Passo::Tipo::Tecla:
            case Passo::Tipo::Resposta: {
                apontar(*j);
                std::vector<std::string> args{"key", "--delay", "150"};
                std::istringstream k(p.texto);
                for (std::string nome; k >> nome;) args.push_back(nome);
                xdotool(args);
                pausa(400);
                if (p.tipo == Passo::Tipo::Resposta) {
                    // The next box may bear the same title: this one goes first. A box the
                    // keys did not answer holds every later step: the road stops here.
                    const auto fim = ate_no_maximo(60);
                    while (existe_janela_x(programa_, j->id) && std::chrono::steady_clock::now() < fim) pausa(100);
                    ASSERT_FALSE(existe_janela_x(programa_, j->id))
                        << "the box \"" << p.janela << "\" stayed after \"" << p.texto
                        << "\"; the screen and the program's windows are in " << guardar_passo(roteiro, passo).string();
                }
                break;
            }
            case Passo::Tipo::Foto: {
                const Quadro* q = nullptr;
                for (const auto& c : quadros_)
                    if (c.nome == p.texto) q = &c;
                ASSERT_TRUE(q);
                // The frame reaches the screen when the program has drawn it: up to a minute
                // on a loaded machine.
                int diferentes = -1;
                std::vector<std::uint32_t> tela;
                const auto fim = ate_no_maximo(60);
                for (;;) {
                    tela = t::screen_pixels(j->x, j->y, q->largura, q->altura);
                    if (tela.size() == q->pixels.size()) {
                        diferentes = 0;
                        for (std::size_t i = 0; i < tela.size(); ++i) diferentes += tela[i] != q->pixels[i];
                    }
                    if (diferentes == 0 || std::chrono::steady_clock::now() >= fim) break;
                    pausa(200);
                }
                if (fotos)
                    std::system(("import -window root " + std::string(fotos) + "/caminho_" + p.texto + ".png 2>/dev/null")
                                    .c_str());
                if (diferentes != 0) {
                    const fs::path pasta = guardar_passo(roteiro, passo);
                    const std::string onde = guardar_diferenca(pasta, p.texto, q->largura, q->altura, tela, q->pixels);
                    ADD_FAILURE() << p.texto << ": " << diferentes << " pixels differ, " << onde << "; the screen, the "
                                  << "expected frame and their differences are in " << pasta.string();
                }
                break;
            }
            case Passo::Tipo::Ativar:
                if (p.texto == "activate") xdotool({"windowactivate", j->id});
                else xdotool({"key", p.texto});
                pausa(500);
                break;
            case Passo::Tipo::Fora:
            case Passo::Tipo::Reinicio:
            case Passo::Tipo::Fechada: break;
            }
        }
    }

    // What a failed step leaves, in the build tree's Testing folder (which outlives the test's
    // own folders): the whole screen (a menu or a tip may lie outside the step's window), the
    // program's windows on it, its log and the script up to that step, in order.
    fs::path guardar_passo(const std::vector<Passo>& roteiro, int passo) {
        const char* binarios = std::getenv("PELISK_BINARY_DIR");
        const fs::path pasta = fs::path(binarios && *binarios ? binarios : ".") / "Testing" / "caminho" /
                               (std::to_string(::getpid()) + "_passo" + std::to_string(passo));
        std::error_code ec;
        fs::create_directories(pasta, ec);
        std::istringstream g(xdotool({"getdisplaygeometry"}));
        int largura = 0, altura = 0;
        if (g >> largura >> altura; largura > 0 && altura > 0)
            if (auto tudo = t::screen_pixels(0, 0, largura, altura); !tudo.empty())
                gravar_png(pasta / "tela_inteira.png", largura, altura, tudo);
        std::ofstream janelas(pasta / "janelas.txt");
        for (const auto& j : janelas_x(programa_))
            janelas << j.id << " \"" << j.nome << "\" " << j.largura << "x" << j.altura << " at " << j.x << "," << j.y << "\n";
        static const char* const tipos[] = {"click", "type", "key", "answer", "frame", "away",
                                            "restart", "activate", "closed"};
        std::ofstream script(pasta / "roteiro.txt");
        for (int i = 0; i < passo && i < static_cast<int>(roteiro.size()); ++i) {
            const Passo& p = roteiro[static_cast<std::size_t>(i)];
            script << i + 1 << " " << tipos[static_cast<int>(p.tipo)] << " \"" << p.janela << "\" " << p.largura << "x"
                   << p.altura << " (" << p.x << "," << p.y << ") " << p.texto << "\n";
        }
        fs::copy_file(pasta_x_ / "fintaro.log", pasta / "fintaro.log", fs::copy_options::overwrite_existing, ec);
        return pasta;
    }

    // The headless run's program and server go; a second empty folder and home, made by the
    // installer, for the real program, which starts.
    void lancar_em_pasta_nova() {
        FinalizarSemPerguntar = "fim do caminho";
        testing::FecharTodos();
        FinalizarSemPerguntar.clear();
        t::reset_window_manager();
        desinstalar();
        casa_.reset();
        casa_ = std::make_unique<win::testing::PrivateHome>();
        pasta_x_ = pasta_.parent_path() / ("fintaro_x_" + std::to_string(::getpid()));
        fs::remove_all(pasta_x_);
        fs::create_directories(pasta_x_);
        ASSERT_NO_FATAL_FAILURE(instalar(pasta_x_));
        lancar();
        ASSERT_GT(programa_, 0);
    }
    // The real program on the X server, in the second folder.
    void lancar() {
        ::setenv("FINTARO_HOME", pasta_x_.c_str(), 1);
        ::setenv("PELISK_DISPLAY", "sdl", 1);
        programa_ = iniciar_processo({binario("fintaro")}, pasta_x_ / "fintaro.log");
        ::setenv("FINTARO_HOME", pasta_.c_str(), 1);
    }

    pid_t programa_ = -1;
    fs::path pasta_x_;
    // CTest's limit for the entry (the desktop road's is shorter).
    int segundos_ = 900;
    std::chrono::steady_clock::time_point limite_;
    std::thread vigia_;
    std::mutex mutex_vigia_;
    std::condition_variable cv_vigia_;
    bool fim_vigia_ = false;
    std::string onde_;
};

TEST_F(CaminhoXvfb, TheRealProgramTakesTheSameRoadAndEndsOnSigterm) {
    ASSERT_NO_FATAL_FAILURE(caminho());
    const std::vector<Passo> roteiro = roteiro_;
    ASSERT_NO_FATAL_FAILURE(lancar_em_pasta_nova());
    const fs::path log = pasta_x_ / "fintaro.log";
    repetir(roteiro);
    EXPECT_FALSE(HasFailure()) << vb::testing::read_file(log);

    // SIGTERM: the program closes its forms (no backup offered, no question) and ends.
    ::kill(programa_, SIGTERM);
    int sinal = -1;
    const int r = esperar_processo(programa_, std::chrono::seconds(30), &sinal);
    programa_ = -1;
    EXPECT_EQ(r, 0) << vb::testing::read_file(log);
    EXPECT_EQ(sinal, 0);
}

// ---- the program on a desktop with a window manager ----------------------------------------

// The real program where a window manager runs (PELISK_TEST_WM): an entry form left for the main
// window and brought back by the manager takes clicks and typing with its title active and
// closes by its own close box; a message box over a register keeps the keyboard when the main
// window is clicked; a click on a register goes to the register, not to the main window's
// button that lies beneath it on the screen.
class AreaDeTrabalhoXvfb : public CaminhoXvfb {
protected:
    void SetUp() override {
        const char* wm = std::getenv("PELISK_TEST_WM");
        if (!wm || !*wm) GTEST_SKIP() << "Alt+Tab and a task bar's activation belong to a window manager";
        segundos_ = 600;
        CaminhoXvfb::SetUp();
        if (IsSkipped()) return;
        const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!t::window_manager_running() && std::chrono::steady_clock::now() < fim) pausa(100);
        ASSERT_TRUE(t::window_manager_running()) << wm << " never came up";
    }

    void area_de_trabalho() {
        ASSERT_NO_FATAL_FAILURE(instalar(pasta_));
        respostas_ = {{"Alterações efetuadas com sucesso", vb::vbNo}, {"Deseja salvar as alterações?", vb::vbNo}};
        ASSERT_TRUE(iniciar([] { return TPrincipal::Carregado(); }));
        assentar();
        TPrincipal& principal = *TPrincipal::Instancia();
        // The main window away from the forms: the empty entries grid's lower left.
        win::RECT grade{};
        win::GetWindowRect(principal.GridLancamentos()->hWnd(), &grade);
        const win::POINT na_principal{grade.left + 20, grade.bottom - 20};

        vb::Form* aberta = despesa_simples();
        ASSERT_TRUE(aberta) << abertos();
        vb::Form& despesa = *aberta;
        clicar(despesa, "txtHistorico");
        digitar("Mercado");
        // The main window clicked takes the keyboard and the form stays in front of it; the
        // manager brings the form back with the keyboard in Histórico, and a click into
        // Histórico and typing reach it too.
        struct Volta {
            const char* como;
            const char* ao_voltar;
            const char* no_clique;
        };
        for (const Volta& v : {Volta{"alt+Tab", " Central", " da"}, Volta{"activate", " Praça", " Nova"}}) {
            clicar_tela(principal.hWnd(), na_principal);
            assentar();
            EXPECT_EQ(win::GetActiveWindow(), principal.hWnd());
            foto(std::string("atras_") + v.como, despesa.hWnd());
            ativar(despesa, v.como);
            digitar(v.ao_voltar);
            clicar(despesa, "txtHistorico");
            digitar(v.no_clique);
            foto(std::string("despesa_") + v.como, despesa.hWnd());
        }

        // What was typed is taken back, so the close box closes the form at once (the question
        // about unsaved input has tests of its own).
        clicar(despesa, "txtHistorico");
        com_ctrl('A', "a");
        tecla(win::VK_DELETE, "Delete");
        ASSERT_TRUE(ate([&] { return static_cast<pelisk::USTextBoxBase&>(despesa.controls().Item("txtHistorico")).Text().empty(); }));

        // The form's own close box.
        auto& moldura = static_cast<pelisk::USForm&>(despesa.controls().Item("Formulario"));
        win::RECT titulo{};
        win::GetWindowRect(moldura.title_bar()->hWnd(), &titulo);
        const int meio = (titulo.top + titulo.bottom) / 2;
        int direita = 0, esquerda = 0;
        for (int x = titulo.right - 1; x > titulo.right - 120; --x) {
            t::move_mouse(x, meio);
            t::pump();
            if (moldura.button_under_mouse() != 3) {
                if (direita) break;
                continue;
            }
            if (!direita) direita = x;
            esquerda = x;
        }
        ASSERT_GT(direita, 0) << "no close box on the title";
        const Passo fechada = passo_em(Passo::Tipo::Fechada, despesa.hWnd());
        clicar_tela(moldura.title_bar()->hWnd(), {(esquerda + direita) / 2, meio});
        ASSERT_TRUE(ate([] { return !formulario("FLanDespesasS"); })) << abertos();
        roteiro_.push_back(fechada);

        // The contact register, clicked on "Nome" where the main window's print button lies
        // beneath it.
        clicar_ribbon(2);
        ASSERT_TRUE(ate([] { return formulario("FCadContatos"); })) << abertos();
        vb::Form& contatos = *formulario("FCadContatos");
        assentar();
        vb::Control& nome = contatos.controls().Item("txtNome");
        win::RECT n{}, b{}, c{}, p{};
        win::GetWindowRect(contatos.hWnd(), &c);
        win::GetWindowRect(principal.hWnd(), &p);
        contatos_na_principal_ = {c.left - p.left, c.top - p.top};
        win::GetWindowRect(nome.hWnd(), &n);
        win::GetWindowRect(principal.controls().Item("Botao", 0).hWnd(), &b);
        const win::RECT sob{std::max(n.left, b.left), std::max(n.top, b.top), std::min(n.right, b.right),
                            std::min(n.bottom, b.bottom)};
        ASSERT_TRUE(sob.left < sob.right && sob.top < sob.bottom) << "the print button is not beneath \"Nome\"";
        clicar_tela(nome.hWnd(), {(sob.left + sob.right) / 2, (sob.top + sob.bottom) / 2});
        assentar();
        digitar("Construtora Alfa");
        // Saved: the question waits while the main window is clicked, then takes its answer.
        antes_da_resposta_ = [this, &principal, na_principal] {
            roteiro_.push_back(passo_em(Passo::Tipo::Clique, principal.hWnd(), na_principal));
        };
        clicar(contatos, "USBtn", 1);
        EXPECT_EQ(um("SELECT GROUP_CONCAT(C_NOME) FROM tbl_contatos"), "Construtora Alfa");
        clicar(contatos, "txtNome");
        digitar("Mercado Central");
        foto("contatos", contatos.hWnd());
    }

    win::POINT contatos_na_principal_{};
};

TEST_F(AreaDeTrabalhoXvfb, FormsBroughtBackByTheWindowManagerTakeClicksAndTyping) {
    ASSERT_NO_FATAL_FAILURE(area_de_trabalho());
    const std::vector<Passo> roteiro = roteiro_;
    ASSERT_NO_FATAL_FAILURE(lancar_em_pasta_nova());
    repetir(roteiro);
    // Nothing else opened on the way (the main window's print button shows a report), and the
    // register lay over the main window as it did headless, so the button was beneath "Nome".
    std::vector<std::string> nomes;
    std::map<std::string, JanelaX> por_nome;
    for (const auto& j : janelas_x(programa_)) {
        nomes.push_back(j.nome);
        por_nome[j.nome] = j;
    }
    std::sort(nomes.begin(), nomes.end());
    ASSERT_EQ(nomes, (std::vector<std::string>{"Cadastro - Contatos", "Fintaro - Gerenciador financeiro"}));
    const JanelaX& c = por_nome["Cadastro - Contatos"];
    const JanelaX& p = por_nome["Fintaro - Gerenciador financeiro"];
    EXPECT_EQ(c.x - p.x, contatos_na_principal_.x);
    EXPECT_EQ(c.y - p.y, contatos_na_principal_.y);
    EXPECT_FALSE(HasFailure()) << vb::testing::read_file(pasta_x_ / "fintaro.log");
}

}  // namespace
}  // namespace fintaro
