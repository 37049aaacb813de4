#include "fintaro/maintenance/XTelaCopiaSeguranca.h"

#include "fintaro/startup/gravacao.h"
#include "platform/user/user.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "fintaro/maintenance/comum.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/foundation/qj_mysql.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/imagecontrols/USAnimatedImage.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "platform/archive/zip_archive.h"
#include "platform/base/convert.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/private_files.h"
#include "platform/base/random.h"
#include "platform/base/work_folder.h"
#include "platform/system/paths.h"
#include "platform/system/processes.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using Padrao = InstanciaPadrao<XTelaCopiaSeguranca>;

namespace {
constexpr const char* SecaoOperacional = "Configurações operacionais";
constexpr const char* ChaveOpcao = "Mostrar opção de cópia de segurança ao finalizar";

// A backup works in a folder of its own in the temporary folder (the dump, whole or being
// written, holds every row of the books), which notes there the archive it packs into
// before it starts it: what a killed backup left, in both places, goes at the next start.
constexpr const char* PrefixoPasta = "copia.";
constexpr const char* NotaArquivo = "arquivo";

// The packing writes the archive under its name and six random characters, and renames it.
bool ArquivoEmConstrucao(const std::string& nome, const std::string& arquivo) {
    if (nome.size() != arquivo.size() + 7 || nome.compare(0, arquivo.size(), arquivo) != 0 || nome[arquivo.size()] != '.')
        return false;
    for (std::size_t i = arquivo.size() + 1; i < nome.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(nome[i]))) return false;
    return true;
}

// Why the packing failed. A full disk is named with the file it could not hold; a write the
// system refused otherwise (a folder made read-only, taken away or closed to the user while
// the dump ran) with the file and its folder, and the system's reason.
std::string FalhaAoCompactar(int r, int erro, const std::string& arquivo) {
    if (r == archive::DiscoCheio) return archive::descrever(r) + " " + arquivo + ".";
    if (r != archive::ErroEscrita || erro == 0) return archive::descrever(r) + ".";
    const std::filesystem::path p(arquivo);
    std::string causa = erro == ENOENT || erro == ENOTDIR ? "a pasta não existe mais" : MotivoFalhaGravacao(erro);
    if (causa.empty()) causa = std::strerror(erro);
    return "Não foi possível gravar o arquivo " + p.filename().string() + " na pasta " + p.parent_path().string() +
           ": " + causa + ".";
}
}  // namespace

void LimparCopiaInterrompida() {
    namespace fs = std::filesystem;
    if (const std::string temp = PastaTemporaria(); !temp.empty())
        vb::remove_cut_work_folders(temp, PrefixoPasta, [](const fs::path& pasta) {
            std::string arquivo;
            std::getline(std::ifstream(pasta / NotaArquivo), arquivo);
            if (arquivo.empty()) return;
            const fs::path alvo(arquivo);
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(alvo.parent_path(), ec)) {
                struct stat st {};
                if (ArquivoEmConstrucao(e.path().filename().string(), alvo.filename().string()) &&
                    ::lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
                    fs::remove(e.path(), ec);
            }
        });
    // A killed process's stand-in temporary folder, with whatever a backup or a restore left in it.
    win::remove_cut_stand_ins();
}

XTelaCopiaSeguranca::XTelaCopiaSeguranca() {
    Name("XTelaCopiaSeguranca");
    form_file(ArquivoFormulario("XTelaCopiaSeguranca"));
}

XTelaCopiaSeguranca::~XTelaCopiaSeguranca() = default;

void XTelaCopiaSeguranca::Mostrar() {
    com::Ref<XTelaCopiaSeguranca> f(&Padrao::obter());
    f->Show();
}

XTelaCopiaSeguranca* XTelaCopiaSeguranca::Instancia() { return Padrao::atual().get(); }

void XTelaCopiaSeguranca::Form_Load() {
    Rotina(Name(), "Form_Load", [&] {
        if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("USForm1")))
            frame->Caption(std::string(NomeProduto) + " - Cópia de segurança");
        mySql_ = com::make_ref<pelisk::QJ_MYSQL>();
        auto* opcao = dynamic_cast<pelisk::USCheckBox*>(controls().find("txtMostrarOpcaoCopiaSegurancaFinalizar"));
        if (opcao) {
            if (AdministradorWindows) {
                double v = vb::Val(Qj().QJ_INILer(ArquivoConfig(), SecaoOperacional, ChaveOpcao));
                opcao->Value(static_cast<std::int16_t>(std::nearbyint(v)));
            } else {
                opcao->Enabled(false);
                AvisarOpcaoCopiaDoDono();
            }
            conexoes_.emplace_back(opcao->Click.connect([this] { txtMostrarOpcaoCopiaSegurancaFinalizar_Click(); }));
        }
        LigarBotoes(*this, 1, conexoes_, [this](int i) { USBtn_Click(i); });
        if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("USForm1"))) frame->CenterOnScreenEx();
    });
}

void XTelaCopiaSeguranca::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

void XTelaCopiaSeguranca::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    if (KeyCode != win::VK_ESCAPE || Shift != 0 || copiando_) return;
    KeyCode = 0;
    Unload();
}

void XTelaCopiaSeguranca::Form_QueryUnload(int& Cancel, int UnloadMode) {
    (void)UnloadMode;
    if (copiando_) Cancel = 1;
}

void XTelaCopiaSeguranca::Form_Unload(int& Cancel) {
    (void)Cancel;
    DesconectarDb();
    conexoes_.clear();
    mySql_ = nullptr;
    Padrao::soltar(this);
}

void XTelaCopiaSeguranca::txtMostrarOpcaoCopiaSegurancaFinalizar_Click() {
    auto* opcao = dynamic_cast<pelisk::USCheckBox*>(controls().find("txtMostrarOpcaoCopiaSegurancaFinalizar"));
    if (!opcao) return;
    Qj().QJ_INIGravar(ArquivoConfig(), SecaoOperacional, ChaveOpcao, std::to_string(opcao->Value()));
}

int XTelaCopiaSeguranca::CompactarArquivo(const std::string& ArquivoOrigem, const std::string& ArquivoDestino,
                                          int& erro_do_sistema) {
    auto* barra = dynamic_cast<pelisk::USProgressBar*>(controls().find("XPProgressBar"));
    int r = archive::Ok;
    erro_do_sistema = 0;
    try {
        std::string membro = std::filesystem::path(ArquivoOrigem).filename().string();
        r = archive::compactar(ArquivoOrigem, ArquivoDestino, membro, [&](int pct) {
            if (barra) {
                barra->Max(100);
                barra->Value(pct);
            }
            vb::DoEvents();
            return true;
        }, &erro_do_sistema);
    } catch (const std::exception&) {
        r = archive::ErroEscrita;
    }
    Qj().QJ_ApagarArquivo(ArquivoOrigem);
    // The archive is written under a temporary name and renamed only when whole, so a
    // failed packing leaves no archive; an archive of that name made before stays.
    return r;
}

void XTelaCopiaSeguranca::USBtn_Click(int Index) {
    // A click that arrives while the backup pumps messages (a double click, an impatient
    // second one) waits for it like the rest of the window.
    if (copiando_) return;
    Rotina(Name(), "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        if (Index == 0) {
            com::Ref<XTelaCopiaSeguranca> manter(this);
            pelisk::FlagGuard copiando(copiando_);
            LimiteDeTamanhoSemFim limite;
            vb::Randomize();
            if (auto* c = controls().find("XPProgressBar")) c->Visible(true);
            if (auto* c = controls().find("USAnimatedImage1")) c->Visible(true);
            // Backups hold every row of the database: for the user alone, whatever the
            // process's umask.
            vb::make_private_folder(PastaBackups());
            std::string temp = PastaTemporaria();
            vb::WorkFolder pasta(temp, PrefixoPasta);
            if (pasta.path().empty()) temp.clear();
            std::string dump = pasta.path().string() + "/~" + TextoAleatorio() + "-" +
                               std::to_string(static_cast<long>(std::nearbyint(vb::Rnd() * 99999.0))) + ".zip";
            ultimo_dump_ = dump;
            com::Ref<com::Object> progresso;
            if (auto* c = controls().find("XPProgressBar")) progresso = com::Ref<com::Object>(c);
            com::Ref<pelisk::QJ_MYSQL> mysql = mySql_;
            // A lost link stops the backup and is told by its own message (no half archive
            // stays); the dump is not asked about statement by statement.
            LeituraSilenciosa silencio;
            bool feito = !temp.empty() && ConexaoDb && mysql &&
                         mysql->Backup(dump, *ConexaoDb, progresso, false, true, false, 50, vb::App().Title,
                                       "Pelisk 2012 - Interface gráfica de objetos");
            if (!feito) {
                // A dump that stopped half-way is no backup: it does not stay.
                Qj().QJ_ApagarArquivo(dump);
                std::string motivo = mysql ? mysql->ErrDescription() : std::string();
                if (temp.empty()) motivo = "A pasta temporária não pôde ser criada.";
                else if (!ConexaoDb) motivo = "Não há conexão com a base de dados.";
                MsgBoxEx("<b>Atenção</b>: Erro ao efetuar a cópia de segurança.<br><br>" + motivo, vb::vbCritical);
            } else {
                // The archive's name takes the clock of the moment the packing starts.
                vb::Date agora = vb::Now();
                std::string arquivo = PastaBackups() + "/Backup (" + vb::Format(vb::Variant(agora), "dd.mm.yyyy") +
                                      " " + vb::Format(vb::Variant(agora), "hh.nn.ss") + ").ict";
                ultimo_arquivo_ = arquivo;
                std::ofstream(pasta.path() / NotaArquivo) << arquivo << '\n';
                int erro = 0;
                int r = CompactarArquivo(dump, arquivo, erro);
                if (r == archive::Ok) vb::make_private_file(arquivo);
                if (r != archive::Ok)
                    MsgBoxEx("<b>Atenção</b>: Erro ao compactar a cópia de segurança.<br><br>" +
                                 FalhaAoCompactar(r, erro, arquivo),
                             vb::vbCritical);
            }
            copiando_ = false;
            Unload();
        } else if (Index == 1) {
            AbrirPastaBackups();
        }
    });
}

void XTelaCopiaSeguranca::AbrirPastaBackups() {
    const std::string pasta = PastaBackups();
    std::string motivo;
    if (!vb::make_private_folder(pasta)) {
        const int erro = errno;
        motivo = MotivoFalhaGravacao(erro);
        if (motivo.empty()) motivo = std::strerror(erro);
        motivo = "ela não pôde ser criada (" + motivo + ")";
    } else {
        // The desktop's opener answers within moments when it has no program for folders.
        motivo = win::ShellOpenFailure(pasta, std::chrono::milliseconds(3000), [] { vb::DoEvents(); });
    }
    if (motivo.empty()) return;
    MsgBoxEx("<b>Atenção</b>: Não foi possível abrir o diretório de backups: " + motivo +
                 ".<br><br>As cópias de segurança ficam em:<br>" + pasta,
             vb::vbExclamation);
}

}  // namespace fintaro
