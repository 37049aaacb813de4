#include "fintaro/startup/modGlobal.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

#include "fintaro/startup/FSplash.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/pedido_extrato.h"
#include "fintaro/startup/servidor_local.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/dialogs/qj_msgbox.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/user/user.h"
#include "platform/vb/control.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

namespace fintaro {

pelisk::QJ& Qj() {
    static com::Ref<pelisk::QJ> qj = [] {
        pelisk::register_message_boxes();
        return com::make_ref<pelisk::QJ>();
    }();
    return *qj;
}

std::string VersaoPrograma() {
    const auto& app = vb::App();
    std::string revisao = std::to_string(app.Revision);
    if (revisao.size() < 2) revisao = "0" + revisao;
    return std::to_string(app.Major) + "." + std::to_string(app.Minor) + "." + revisao;
}

void IdentificarPrograma() {
    vb::AppObject& app = vb::App();
    app.Title = NomeProduto;
    app.Major = FINTARO_VERSAO_MAIOR;
    app.Minor = FINTARO_VERSAO_MENOR;
    app.Revision = FINTARO_VERSAO_REVISAO;
}

std::string PastaProgramaPadrao() {
    std::string dados;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') {
        dados = x;
    } else {
        std::string casa;
        if (const char* h = std::getenv("HOME"); h && *h) casa = h;
        else if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) casa = pw->pw_dir;
        dados = casa + "/.local/share";
    }
    while (dados.size() > 1 && dados.back() == '/') dados.pop_back();
    return dados + "/fintaro";
}

void FixarPastaPrograma() {
    if (const char* home = std::getenv("FINTARO_HOME"); home && *home) return;
    ::setenv("FINTARO_HOME", PastaProgramaPadrao().c_str(), 1);
}

std::string VersaoTexto() {
    const auto& app = vb::App();
    std::string revisao = std::to_string(app.Revision);
    if (revisao.size() < 2) revisao = "0" + revisao;
    return std::to_string(app.Major) + std::to_string(app.Minor) + revisao;
}

Estrada EstradaDoArgumento(std::string_view argumentos) {
    std::string t = vb::LCase(argumentos);
    if (t == "/restore" || t.find(".ict") != std::string::npos) return Estrada::Restaurar;
    if (t == "/config") return Estrada::Configurar;
    return Estrada::Normal;
}

bool IniciadoParaRestaurar() { return EstradaDoArgumento(vb::Command()) == Estrada::Restaurar; }

bool EscreverMyIni(const std::string& pasta_programa) {
    std::string servidor = pasta_programa + "/Servidor";
    std::string arquivo = servidor + "/my.ini";
    // In double quotes, with a quote or backslash of the folder's name escaped as the server
    // reads them.
    auto barras = [](std::string s) {
        for (char& c : s)
            if (c == '\\') c = '/';
        std::string v = OpcaoCaminho(s);
        return v.front() == '"' ? v : "\"" + v + "\"";
    };
    // The server of this system is MariaDB 10.11: the two InnoDB options it no longer has
    // carry "loose-" (it then skips them), and text is utf8mb4 where latin1 could not hold it.
    const std::string entradas[][3] = {
        {"client", "port", "3370"},
        {"mysql", "default-character-set", "utf8mb4"},
        {"mysqld", "port", "3370"},
        {"mysqld", "basedir", barras(servidor)},
        {"mysqld", "datadir", barras(servidor + "/data")},
        {"mysqld", "character-set-server", "utf8mb4"},
        {"mysqld", "default-storage-engine", "INNODB"},
        {"mysqld", "sql-mode", "\"STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION\""},
        {"mysqld", "max_connections", "100"},
        {"mysqld", "query_cache_size", "0"},
        {"mysqld", "table_cache", "256"},
        {"mysqld", "tmp_table_size", "17M"},
        {"mysqld", "thread_cache_size", "8"},
        {"mysqld", "myisam_max_sort_file_size", "100G"},
        {"mysqld", "myisam_sort_buffer_size", "34M"},
        {"mysqld", "key_buffer_size", "25M"},
        {"mysqld", "read_buffer_size", "64K"},
        {"mysqld", "read_rnd_buffer_size", "256K"},
        {"mysqld", "sort_buffer_size", "256K"},
        {"mysqld", "loose-innodb_additional_mem_pool_size", "2M"},
        {"mysqld", "innodb_flush_log_at_trx_commit", "1"},
        {"mysqld", "innodb_log_buffer_size", "1M"},
        // Sized from the machine, as the server's own packages do (a fixed 46M held a
        // fraction of a year's data).
        {"mysqld", "innodb_buffer_pool_size", TamanhoBufferPool()},
        {"mysqld", "innodb_log_file_size", "23M"},
        {"mysqld", "loose-innodb_thread_concurrency", "8"},
        // The server is this user's alone: its socket in the private Servidor folder, no TCP.
        {"mysqld", "skip-networking", "1"},
    };
    bool todas = true;
    pelisk::QJ& qj = Qj();
    const auto gravar = [&](const std::string& secao, const std::string& chave, const std::string& valor) {
        qj.QJ_INIGravar(arquivo, secao, chave, valor);
        // QJ_INIGravar reports nothing; a refused write is seen by reading back.
        if (qj.QJ_INILer(arquivo, secao, chave) !=
            (valor.size() >= 2 && valor.front() == '"' ? valor.substr(1, valor.size() - 2) : valor))
            todas = false;
    };
    for (const auto& e : entradas) gravar(e[0], e[1], e[2]);
    for (const OpcaoServidor& o : OpcoesDesfazer) gravar("mysqld", o.chave, o.valor);
    return todas;
}

namespace {

// Without the lock of its program folder the program cannot see another instance on the same
// data (two would each start the server and work beside each other): it says why and ends.
bool TravaDaPastaTomada() {
    using S = vb::AppObject::InstanceLockState;
    const vb::AppObject& app = vb::App();
    std::string motivo;
    switch (app.InstanceLock) {
    case S::NotTried:
    case S::Held: return true;
    case S::FolderNotOurs:
        motivo = "A pasta do programa <b>" + app.Path() + "</b> pertence a outro usuário do sistema. O " +
                 std::string(NomeProduto) + " só trabalha com dados numa pasta sua.";
        break;
    case S::FolderOpenToOthers:
        motivo = "Outros usuários do sistema podem criar e apagar arquivos na pasta do programa <b>" + app.Path() +
                 "</b>. Retire essa permissão (por exemplo, <b>chmod go-w</b> nessa pasta) e inicie o " +
                 std::string(NomeProduto) + " de novo.";
        break;
    case S::NoLockFile:
        // The system refused to write there: the folder is named with the cause, whether the
        // file exists or not (a read-only disk refuses an existing file too).
        if (std::string causa = MotivoFalhaGravacao(app.InstanceLockError); !causa.empty()) {
            namespace fs = std::filesystem;
            std::error_code ec;
            const fs::path pasta = app.Path();
            if (fs::is_directory(pasta, ec))
                motivo = "Não é possível gravar na pasta do programa <b>" + pasta.string() + "</b>: " + causa + ".";
            else
                motivo = "Não é possível criar a pasta do programa <b>" + pasta.filename().string() + "</b> na pasta <b>" +
                         pasta.parent_path().string() + "</b>: " + causa + ".";
            motivo += " O " + std::string(NomeProduto) + " precisa gravar nela o arquivo <b>" +
                      fs::path(app.InstanceLockFile).filename().string() +
                      "</b>, que impede que ele seja aberto duas vezes sobre os mesmos dados.";
            break;
        }
        motivo = "Não foi possível criar o arquivo <b>" + app.InstanceLockFile + "</b>, que impede que o " +
                 std::string(NomeProduto) + " seja aberto duas vezes sobre os mesmos dados.";
        break;
    }
    MsgBoxEx("<b>Atenção</b>: " + motivo, vb::vbCritical);
    return false;
}

}  // namespace

bool DonoDaPastaPrograma() {
    struct stat st {};
    if (::geteuid() == 0) return true;
    return ::stat(vb::App().Path().c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

void Main() {
    Rotina("modGlobal", "Main", [&] {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        if (!TravaDaPastaTomada()) return;
        switch (EstradaDoArgumento(vb::Command())) {
        case Estrada::Restaurar:
            if (vb::App().PrevInstance) {
                MsgBoxEx("<b>Atenção</b>: Para restaurar a cópia de segurança é necessário fechar o " +
                             std::string(NomeProduto) + ".",
                         vb::vbCritical);
                return;
            }
            if (ConectarDb(true) && manutencao().MostrarRestauracao) manutencao().MostrarRestauracao();
            return;
        case Estrada::Configurar:
            EscreverMyIni(vb::App().Path());
            return;
        case Estrada::Normal:
            // One instance per program folder: a second one would start the database server
            // again and work on the same data beside the first, whose windows may be hidden.
            if (vb::App().PrevInstance) {
                // Started on a statement (the desktop's "Abrir com"): the running one is handed
                // the file and opens the import with it; when it cannot be, the person is told
                // how to import it there.
                if (std::string extrato = ExtratoDoComando(vb::Command()); !extrato.empty()) {
                    if (!PedirExtrato(vb::App().Path(), extrato)) {
                        MsgBoxEx("<b>Atenção</b>: O " + std::string(NomeProduto) +
                                     " já está em execução e não foi possível entregar a ele o arquivo <b>" + extrato +
                                     "</b>. Arraste o arquivo para a janela principal do " + std::string(NomeProduto) +
                                     " para importá-lo.",
                                 vb::vbExclamation);
                        return;
                    }
                }
                // Started again to get back to it: its window comes to the front; only when none
                // of it is found is the user told that it runs. Started twice at once, the
                // other one has no window yet: a box shown now would go under the window it
                // shows next, with no window manager to bring the box back.
                if (!vb::bring_previous_instance_forward(std::chrono::seconds(20)))
                    MsgBoxEx("<b>Atenção</b>: O " + std::string(NomeProduto) + " já está em execução.", vb::vbExclamation);
                return;
            }
            AdministradorWindows = DonoDaPastaPrograma();
            NomeUsuario = NomeUsuarioPadrao;
            CodigoUsuario = 1;
            PermitirCadastrarUsuarios = true;
            FSplash::Mostrar();
            return;
        }
    });
}

namespace {

std::int32_t contar(const char* sql, const char* procedimento) {
    if (!ConexaoDb) return 0;
    return Rotina("modGlobal", procedimento, [&] {
        auto rs = ConexaoDb->Execute(sql);
        return rs->Fields("Total").Value().to_int32();
    });
}

}  // namespace

std::int32_t TotalUsuarios() { return contar("Select Count(C_CODUSU) As Total From tbl_usuarios;", "TotalUsuarios"); }
std::int32_t TotalContas() { return contar("Select Count(C_CODCTA) As Total From tbl_contas;", "TotalContas"); }

std::string NuloParaVazio(const vb::Variant& valor) {
    if (valor.is_null() || valor.is_empty()) return {};
    try {
        return valor.to_string();
    } catch (const vb::Error&) {
        return {};
    }
}

std::string DuplicarEComercial(std::string_view texto) {
    std::string out;
    for (char c : texto) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

void DefinirFoco(vb::Control& controle) {
    try {
        if (controle.Visible() && controle.Enabled()) controle.SetFocus();
    } catch (...) {
    }
}

void TeclaDaPergunta(std::int16_t& KeyCode, std::int16_t Shift, const std::function<void(int)>& responder) {
    if (Shift != 0) return;
    if (KeyCode == win::VK_ESCAPE) {
        KeyCode = 0;
        responder(1);
    } else if (KeyCode == win::VK_RETURN) {
        KeyCode = 0;
        responder(0);
    }
}

void EnterComoTab(vb::Form& formulario, std::int16_t& KeyCode) {
    try {
        if (KeyCode != win::VK_RETURN && KeyCode != win::VK_ESCAPE) return;
        vb::Control* ativo = formulario.ActiveControl();
        if (!ativo) return;
        if (auto* caixa = dynamic_cast<pelisk::USTextBoxBase*>(ativo)) {
            if (ativo->Tag == "Keep" || caixa->Multiline()) return;
        } else if (auto* lista = dynamic_cast<pelisk::USComboBox*>(ativo)) {
            // An open list takes Esc first: it closes, and the focus stays.
            if (KeyCode == win::VK_ESCAPE && lista->list() && lista->list()->Visible()) return;
        } else if (!dynamic_cast<pelisk::USCheckBox*>(ativo) && !dynamic_cast<pelisk::USOptionButton*>(ativo)) {
            return;  // buttons, grids, pictures keep their keys
        }
        if (KeyCode == win::VK_RETURN) {
            if (vb::Control* proximo = formulario.next_tab_stop(ativo, true); proximo && proximo != ativo)
                proximo->SetFocus();
        } else if (ativo->TabIndex() > 0) {
            if (vb::Control* anterior = formulario.next_tab_stop(ativo, false); anterior && anterior != ativo)
                anterior->SetFocus();
        }
        KeyCode = 0;
    } catch (...) {
    }
}

bool FecharFormularios(vb::Form* manter, bool mostrar_splash) {
    bool todos = true;
    try {
        std::string nome_manter = manter ? manter->Name() : std::string();
        // The list is asked again after each unload: a form may take others with it.
        std::set<vb::Form*> tentados;
        for (;;) {
            vb::Form* proximo = nullptr;
            for (vb::Form* f : vb::Forms()) {
                if ((manter && f->Name() == nome_manter) || tentados.count(f) || !f->loaded()) continue;
                proximo = f;
                break;
            }
            if (!proximo) break;
            tentados.insert(proximo);
            com::Ref<vb::Form> manter_vivo(proximo);
            try {
                proximo->Unload();
            } catch (...) {
            }
            if (proximo->loaded()) todos = false;
        }
        if (mostrar_splash && !FSplash::Carregado()) FSplash::Mostrar();
    } catch (...) {
    }
    return todos;
}

}  // namespace fintaro
