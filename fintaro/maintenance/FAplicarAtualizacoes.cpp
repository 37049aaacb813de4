#include "fintaro/maintenance/FAplicarAtualizacoes.h"

#include <chrono>
#include <thread>

#include "fintaro/maintenance/comum.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/foundation/qj_mysql.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/imagecontrols/USAnimatedImage.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "platform/base/error.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using Padrao = InstanciaPadrao<FAplicarAtualizacoes>;

namespace {
std::vector<std::string>& ultimo_log() {
    static std::vector<std::string> v;
    return v;
}
}  // namespace

FAplicarAtualizacoes::FAplicarAtualizacoes() {
    Name("FAplicarAtualizacoes");
    form_file(ArquivoFormulario("FAplicarAtualizacoes"));
}

FAplicarAtualizacoes::~FAplicarAtualizacoes() = default;

const std::vector<std::string>& FAplicarAtualizacoes::UltimoLog() { return ultimo_log(); }

std::function<void(FAplicarAtualizacoes&)>& FAplicarAtualizacoes::AoMostrarMensagem() {
    static std::function<void(FAplicarAtualizacoes&)> f;
    return f;
}

void FAplicarAtualizacoes::Mostrar() {
    com::Ref<FAplicarAtualizacoes> f(&Padrao::obter());
    f->Show(1);
}

void FAplicarAtualizacoes::Form_Load() { ultimo_log().clear(); }

void FAplicarAtualizacoes::Form_QueryUnload(int& Cancel, int UnloadMode) {
    (void)UnloadMode;
    if (executando_) Cancel = 1;
}

void FAplicarAtualizacoes::Form_Unload(int& Cancel) {
    (void)Cancel;
    conexoes_.clear();
    mySql_ = nullptr;
    Padrao::soltar(this);
}

void FAplicarAtualizacoes::Aguardar() {
    for (int i = 0; i < 101; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        vb::DoEvents();
    }
}

void FAplicarAtualizacoes::MostrarMensagem(const std::string& texto) {
    log_.push_back(texto);
    ultimo_log().push_back(texto);
    if (AoMostrarMensagem()) AoMostrarMensagem()(*this);
    auto* l = dynamic_cast<pelisk::USLabel*>(controls().find("lblLog"));
    if (!l) return;
    win::LockWindowUpdate(hWnd());
    l->Caption(texto);
    win::LockWindowUpdate(win::HWND{});
}

void FAplicarAtualizacoes::negrito(int indice, bool sim) {
    if (auto* l = dynamic_cast<vb::Label*>(controls().find("lblInfo", indice))) {
        if (auto f = l->Font()) {
            f->Bold(sim);
            l->Font(f);
        }
    }
}

void FAplicarAtualizacoes::Form_Activate() {
    if (iniciado_) return;
    iniciado_ = true;
    com::Ref<FAplicarAtualizacoes> manter(this);
    executando_ = true;
    try {
        executar();
    } catch (const vb::Error& e) {
        // The run stops here; the script stays for the next start, and the user is told.
        try {
            MsgBoxEx("<b>Atenção</b>: Finalizado com erros.<br><br>" + e.description(), 48);
        } catch (const vb::Error&) {
        }
    }
    executando_ = false;
    mySql_ = nullptr;
    Unload();
}

void FAplicarAtualizacoes::executar() {
    mySql_ = com::make_ref<pelisk::QJ_MYSQL>();
    com::Ref<pelisk::QJ_MYSQL> mysql = mySql_;
    conexoes_.emplace_back(mysql->Status.connect([this](const std::string& m) { MostrarMensagem(m); }));
    conexoes_.emplace_back(mysql->ErrorsOnExecuteSqlByLines.connect([this](std::int32_t total, std::int32_t erros) {
        total_ = total;
        erros_ = erros;
    }));
    auto barra = [&](int i) { return dynamic_cast<pelisk::USProgressBar*>(controls().find("PB", i)); };
    auto progresso = [&](int i) {
        auto* b = barra(i);
        return b ? com::Ref<com::Object>(b) : com::Ref<com::Object>();
    };
    const std::string aguarde = "As atualizações estão sendo aplicadas, por favor aguarde...";
    Aguardar();

    if (auto* b = barra(0)) b->Value(100);
    negrito(0, false);
    negrito(1, true);
    MostrarMensagem(aguarde);
    Aguardar();

    std::string script = PastaProgramaManutencao() + "/Sql/update.sql";
    if (!ConexaoDb) throw vb::Error(3709, "Não há conexão com a base de dados.", Name());
    mysql->ExecuteSqlByLine(script, *ConexaoDb, progresso(1));
    negrito(1, false);
    negrito(2, true);
    MostrarMensagem(aguarde);
    Aguardar();

    mysql->AlterTablesEngine(*ConexaoDb, pelisk::MYSQL_TABLE_ENGINE::INNODB, progresso(2));
    negrito(2, false);
    negrito(3, true);
    MostrarMensagem(aguarde);
    Aguardar();

    mysql->Flush(*ConexaoDb, pelisk::MYSQL_FLUSH::FLUSH_HOSTS);
    mysql->Flush(*ConexaoDb, pelisk::MYSQL_FLUSH::FLUSH_LOGS);
    mysql->Flush(*ConexaoDb, pelisk::MYSQL_FLUSH::FLUSH_TABLES);
    mysql->Flush(*ConexaoDb, pelisk::MYSQL_FLUSH::FLUSH_QUERY_CACHE);
    mysql->OptimizeTables(*ConexaoDb, progresso(3));
    if (auto* b = barra(4)) b->Value(100);
    negrito(3, false);
    negrito(4, true);
    MostrarMensagem("Finalizando o assistente...");
    Aguardar();

    if (auto* a = dynamic_cast<pelisk::USAnimatedImage*>(controls().find("USAnimatedImage1"))) a->Action(0);

    bool falhou = false;
    for (int i = 0; i <= 4; ++i)
        if (auto* b = barra(i); !b || b->Value() == 0) falhou = true;
    // A script whose every statement failed changed nothing: it counts as failed and stays.
    bool todas_falharam = total_ > 0 && erros_ == total_;
    if (falhou || todas_falharam) {
        std::string texto = "<b>Atenção</b>: Finalizado com erros.";
        if (erros_ > 0)
            texto += "<br><br>" + std::to_string(erros_) + " de " + std::to_string(total_) +
                     " comando(s) da atualização falharam.";
        MsgBoxEx(texto, 48);
    } else {
        MostrarMensagem("Finalizado...");
        Qj().QJ_ApagarArquivo(script);
    }
}

}  // namespace fintaro
