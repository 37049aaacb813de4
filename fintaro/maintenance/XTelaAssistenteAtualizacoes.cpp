/*
 * Runs the update wizard, from showing the two versions to putting the new files in place.
 * Form_Load prepares the download object and connects its events; the first button checks the
 * signature and starts the download, which leads to concluido or erro_download, and both unload
 * the window. InstalarPacote does the file work without the window: it unpacks into a staging
 * folder, moves the files in one by one and undoes the moves when one fails. descartado_ carries
 * the outcome to Exibir.
 */
#include "fintaro/maintenance/XTelaAssistenteAtualizacoes.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "fintaro/maintenance/DownloadCls.h"
#include "fintaro/maintenance/comum.h"
#include "fintaro/maintenance/modUpdates.h"
#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "platform/archive/zip_archive.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace fs = std::filesystem;
using Padrao = InstanciaPadrao<XTelaAssistenteAtualizacoes>;

namespace {

// What an update never replaces: the settings, the database server and the backups.
bool protegido(const std::string& nome) {
    // Names are compared in lower case and from the package's root, so CONFIG.INI matches while
    // sub/config.ini does not. The slash in the prefixes keeps a neighbour such as servidor2/a out
    // of the match.
    std::string n = vb::ascii_lower(nome);
    return n == "config.ini" || n.rfind("servidor/", 0) == 0 || n == "servidor" || n.rfind("backups/", 0) == 0 ||
           n == "backups";
}

// mkdtemp writes the six random characters into the string it is given, so modelo holds the real
// path once the call succeeds; an empty string tells the caller that no folder was made.
std::string pasta_propria(const fs::path& dentro, const char* prefixo) {
    std::string modelo = (dentro / (std::string(prefixo) + "XXXXXX")).string();
    return ::mkdtemp(modelo.data()) ? modelo : std::string();
}

}  // namespace

std::string InstalarPacote(const std::string& pacote, const std::string& pasta_programa,
                           const std::string& pasta_dados) {
    fs::path programa(pasta_programa);
    // Both working folders are made inside the program folder, so that the moves below can be
    // renames within one file system, which change a name without copying data.
    std::string estagio = pasta_propria(programa, ".atualizacao.");
    if (estagio.empty()) return "Não foi possível preparar a pasta da atualização.";
    std::error_code ec;
    std::vector<std::string> arquivos;
    int r = archive::extrair_tudo(pacote, estagio, [](const std::string& n) { return !protegido(n); }, arquivos);
    if (r != archive::Ok) {
        fs::remove_all(estagio, ec);
        return "O pacote de atualização não pôde ser descompactado: " + archive::descrever(r) + ".";
    }
    std::string anterior = pasta_propria(programa, ".anterior.");
    if (anterior.empty()) {
        fs::remove_all(estagio, ec);
        return "Não foi possível preparar a pasta da atualização.";
    }
    // Each file moves in by a rename; the one it replaces is kept aside until all are in.
    struct Feito {
        // An empty guardado means that the package brought a file that was not there before:
        // undoing it is a removal alone, with nothing to put back.
        fs::path alvo, guardado;
    };
    std::vector<Feito> feitos;
    std::string falha;
    for (const auto& rel : arquivos) {
        fs::path alvo = programa / rel, novo = fs::path(estagio) / rel, guardado;
        fs::create_directories(alvo.parent_path(), ec);
        // symlink_status does not follow links, so a link whose target is gone still counts as
        // present and is kept aside like a file.
        if (fs::exists(fs::symlink_status(alvo, ec))) {
            guardado = fs::path(anterior) / rel;
            fs::create_directories(guardado.parent_path(), ec);
            fs::rename(alvo, guardado, ec);
            if (ec) {
                falha = "Não foi possível substituir " + rel + ".";
                break;
            }
        }
        fs::rename(novo, alvo, ec);
        if (ec) {
            // This file is not in feitos yet, so the undo below would miss it; its old version
            // goes back here.
            if (!guardado.empty()) fs::rename(guardado, alvo, ec);
            falha = "Não foi possível substituir " + rel + ".";
            break;
        }
        feitos.push_back({alvo, guardado});
    }
    // The database script runs from the program folder at the next start.
    std::error_code ec2;
    // equivalent compares the folders themselves, not their spelling, so two paths to one folder
    // cause no second copy. It answers false on an error, so a data folder that does not exist yet
    // counts as another one.
    bool outra_pasta = !pasta_dados.empty() && !fs::equivalent(pasta_dados, programa, ec2);
    for (const auto& rel : arquivos) {
        if (!falha.empty() || !outra_pasta || vb::ascii_lower(rel) != "sql/update.sql") continue;
        fs::path alvo = fs::path(pasta_dados) / "Sql" / "update.sql", guardado;
        fs::create_directories(alvo.parent_path(), ec);
        fs::path temporario = alvo.parent_path() / ".update.sql.novo";
        // The script is copied from the program folder, where the first loop has already placed
        // it. It is written under a temporary name beside its target, so that the rename puts a
        // complete file under the final name.
        fs::copy_file(programa / rel, temporario, fs::copy_options::overwrite_existing, ec);
        if (!ec && fs::exists(alvo, ec)) {
            guardado = fs::path(anterior) / ".dados-update.sql";
            fs::rename(alvo, guardado, ec);
        }
        if (!ec) fs::rename(temporario, alvo, ec);
        if (ec) {
            fs::remove(temporario, ec2);
            if (!guardado.empty()) fs::rename(guardado, alvo, ec2);
            falha = "Não foi possível substituir " + alvo.string() + ".";
            break;
        }
        feitos.push_back({alvo, guardado});
    }
    if (!falha.empty()) {
        // Undone from the last to the first, the script's copy included, as feitos holds the files
        // of both loops. With a replaced and then b added, b is removed first, then the new a, and
        // the old a is renamed back.
        for (auto it = feitos.rbegin(); it != feitos.rend(); ++it) {
            fs::remove(it->alvo, ec);
            if (!it->guardado.empty()) fs::rename(it->guardado, it->alvo, ec);
        }
    }
    fs::remove_all(estagio, ec);
    fs::remove_all(anterior, ec);
    return falha;
}

XTelaAssistenteAtualizacoes::XTelaAssistenteAtualizacoes() {
    Name("XTelaAssistenteAtualizacoes");
    form_file(ArquivoFormulario("XTelaAssistenteAtualizacoes"));
}

XTelaAssistenteAtualizacoes::~XTelaAssistenteAtualizacoes() = default;

std::function<bool(const std::string&)>& XTelaAssistenteAtualizacoes::AbrirEndereco() {
    static std::function<bool(const std::string&)> f = [](const std::string& url) { return Qj().QJ_AbrirUrl(url); };
    return f;
}

// Show(1) is modal and comes back once the window is gone. Form_Unload has let go of the default
// instance by then, so f keeps the object alive for the read of descartado_.
bool XTelaAssistenteAtualizacoes::Exibir() {
    com::Ref<XTelaAssistenteAtualizacoes> f(&Padrao::obter());
    f->Show(1);
    return !f->descartado_;
}

bool XTelaAssistenteAtualizacoes::Carregado() { return Padrao::atual() && Padrao::atual()->carregado_; }
XTelaAssistenteAtualizacoes* XTelaAssistenteAtualizacoes::Instancia() { return Padrao::atual().get(); }

void XTelaAssistenteAtualizacoes::Form_Load() {
    Rotina(Name(), "Form_Load", [&] {
        carregado_ = true;
        if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("USForm1")))
            frame->Caption(std::string(NomeProduto) + " - Assistente de atualizações");
        auto rotulo = [&](int i, const std::string& t) {
            if (auto* l = dynamic_cast<vb::Label*>(controls().find("lbl", i))) l->Caption(t);
        };
        rotulo(0, DetalhesVersao());
        rotulo(1, VersaoPrograma());
        // The old digits-only form ("1017") is shown dotted as before; a dotted one as it is.
        std::string v = VersaoDisponivel();
        bool digitos = !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
        // Fewer than 12 digits always fit the number stoll gives, so the conversion cannot
        // overflow; an empty, dotted or longer text is shown as it came.
        rotulo(2, digitos && v.size() < 12 ? FormatarVersaoBase(std::stoll(v)) : v);
        caminho_ = PastaTemporaria() + "/" + NomeProduto + "_" + TextoAleatorio() + ".zip";
        download_ = com::make_ref<DownloadCls>();
        ConfiguracaoAtualizacoes cfg = LerConfiguracaoAtualizacoes();
        download_->Opcoes.https_only = true;
        download_->Opcoes.ca_file = cfg.certificados;
        // No more than the signed size, and no crawl: a server that sends less than 1 KB a
        // second for half a minute is given up.
        download_->LimiteBytes = std::min<std::uint64_t>(PacoteDisponivel().tamanho, TetoPacote);
        download_->Opcoes.low_speed_bytes = 1024;
        download_->Opcoes.idle_timeout = std::chrono::seconds(30);
        // An installation this user cannot replace is not offered a download.
        std::string motivo = MotivoSemAtualizacao(PastaInstalacao());
        if (!motivo.empty()) {
            if (auto* b = controls().find("USBtn", 0)) b->Visible(false);
            if (auto* l = dynamic_cast<vb::Label*>(controls().find("lblDownload"))) l->Caption(motivo);
        }
        conexoes_.emplace_back(download_->DownloadProgress.connect([this](double pct, const std::string& m) {
            if (auto* b = dynamic_cast<pelisk::USProgressBar*>(controls().find("XPProgress")))
                b->Value(static_cast<std::int32_t>(std::nearbyint(pct)));
            if (auto* l = dynamic_cast<vb::Label*>(controls().find("lblDownload"))) l->Caption(m);
        }));
        conexoes_.emplace_back(download_->DownloadErrors.connect([this](const std::string& m) { erro_download(m); }));
        conexoes_.emplace_back(download_->DowloadComplete.connect([this] { concluido(); }));
        LigarBotoes(*this, 1, conexoes_, [this](int i) { USBtn_Click(i); });
        if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("USForm1"))) frame->CenterOnScreenEx();
    });
}

void XTelaAssistenteAtualizacoes::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

// The download is stopped before its file is deleted, and the connections are cleared so that no
// late event reaches a window that is closing.
void XTelaAssistenteAtualizacoes::Form_Unload(int& Cancel) {
    (void)Cancel;
    if (download_) download_->Cancel();
    conexoes_.clear();
    if (!caminho_.empty()) Qj().QJ_ApagarArquivo(caminho_);
    Padrao::soltar(this);
}

void XTelaAssistenteAtualizacoes::USBtn_Click(int Index) {
    Rotina(Name(), "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        if (Index == 1) {
            // During the download this is its Cancel: the program goes on as it was.
            if (baixando_) {
                // This click arrives while DownloadFile is still running further down the stack.
                // It only marks the cancel; the outer call unloads the window once DownloadFile
                // has returned.
                cancelado_ = true;
                if (download_) download_->Cancel();
                return;
            }
            descartado_ = true;
            Unload();
            return;
        }
        if (Index != 0 || !download_ || baixando_) return;
        if (!MotivoSemAtualizacao(PastaInstalacao()).empty()) return;
        // The update list's signature first: nothing is fetched on unsigned fields, and the
        // download is bounded by the size they sign.
        std::string motivo;
        if (!VerificarAssinatura(PacoteDisponivel(), LerConfiguracaoAtualizacoes().chave_publica, motivo)) {
            descartado_ = true;
            MsgBoxEx("<b>Atenção</b>: A atualização não foi instalada.<br><br>" + motivo, vb::vbCritical);
            Unload();
            return;
        }
        if (auto* c = controls().find("USAnimatedImage1")) c->Visible(true);
        if (auto* c = controls().find("XPProgress")) c->Visible(true);
        if (auto* b = controls().find("USBtn", 0)) b->Visible(false);
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", 1))) b->Caption("&Cancelar");
        // Events raised inside DownloadFile can unload the window, and Form_Unload releases the
        // default instance; these two references keep the form and the download object alive until
        // the code after the call has run.
        com::Ref<XTelaAssistenteAtualizacoes> manter(this);
        com::Ref<DownloadCls> d = download_;
        baixando_ = true;
        d->DownloadFile(EnderecoInstalador(), caminho_);
        baixando_ = false;
        if (cancelado_ && loaded()) {
            descartado_ = true;
            Unload();
        }
    });
}

void XTelaAssistenteAtualizacoes::erro_download(const std::string& texto) {
    if (erro_mostrado_ || !loaded()) return;
    // Set before the message box opens, so another error event raised while it is up does not show
    // a second one. descartado_ stays false here, which makes Exibir return True.
    erro_mostrado_ = true;
    MsgBoxEx("<b>Atenção</b>: Erro ao efetuar o download:<br>" + texto, vb::vbCritical);
    // The user may fetch the package by hand from a secure address; nothing is run here.
    if (vb::ascii_lower(EnderecoInstalador()).rfind("https://", 0) == 0) AbrirEndereco()(EnderecoInstalador());
    Unload();
}

void XTelaAssistenteAtualizacoes::concluido() {
    if (!loaded()) return;
    std::string motivo;
    // Installing starts only on a package that passed this check. The reason given by whichever
    // step failed ends up in motivo, which decides between the two messages below.
    bool ok = VerificarPacote(caminho_, PacoteDisponivel(), LerConfiguracaoAtualizacoes().chave_publica, motivo);
    if (ok) motivo = InstalarPacote(caminho_, PastaInstalacao(), vb::App().Path());
    Qj().QJ_ApagarArquivo(caminho_);
    if (!motivo.empty()) {
        // Nothing was changed: the program goes on as it is.
        descartado_ = true;
        MsgBoxEx("<b>Atenção</b>: A atualização não foi instalada.<br><br>" + motivo, vb::vbCritical);
    } else {
        MsgBoxEx("A atualização para a versão <b>" + VersaoDisponivel() + "</b> foi instalada com sucesso. Por favor "
                 "<u>inicie o aplicativo " + std::string(NomeProduto) + "</u> novamente.",
                 vb::vbInformation);
    }
    Unload();
}

}  // namespace fintaro
