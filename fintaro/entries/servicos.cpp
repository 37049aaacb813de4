#include "fintaro/entries/servicos.h"

#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "platform/vb/control.h"

namespace fintaro {

namespace {

ServicosLancamentos padrao() {
    ServicosLancamentos s;
    s.IncluirConta = s.SelecionarConta = s.IncluirCategoria = s.SelecionarCategoria = [] { return 0; };
    s.IncluirContato = s.SelecionarContato = [](int) { return 0; };
    s.InicializarFuncoes = s.ListarContas = [] {};
    s.ReportConfig = [](const std::string&, const std::string&, bool, const std::string&) {
        MsgBoxEx("<b>Atenção</b>: O relatório solicitado não existe ou está corrompido. Por favor entre em contato com o "
                 "suporte técnico.",
                 48);
        return false;
    };
    return s;
}

BalaoLancamentos& balao() {
    static BalaoLancamentos b;
    return b;
}
bool mostrando = false;

std::intptr_t& balao_hwnd() {
    static std::intptr_t h = 0;
    return h;
}
// The program's one balloon object, made at first use.
pelisk::QJ_TOOLTIP& dica() {
    static com::Ref<pelisk::QJ_TOOLTIP> t = com::make_ref<pelisk::QJ_TOOLTIP>();
    return *t;
}

}  // namespace

ServicosLancamentos& servicos() {
    static ServicosLancamentos s = padrao();
    return s;
}

void RestaurarServicosPadrao() {
    servicos() = padrao();
    balao() = {};
    balao_hwnd() = 0;
    dica().DestroyToolTip();
}

void MostrarBalao(const std::string& mensagem, vb::Control& controle, int icone) {
    balao() = {controle.display_name(), mensagem, icone, true};
    mostrando = true;
    try {
        dica().ShowToolTip("Atenção!", mensagem, controle, static_cast<pelisk::iIconType>(icone), false, 14811135, 0);
    } catch (...) {
        mostrando = false;
        throw;
    }
    mostrando = false;
    balao_hwnd() = dica().ToolhWnd();
}

void RemoverBalao() {
    balao().visivel = false;
    dica().DestroyToolTip();
}

void RemoverBalaoDaCaixa() {
    if (!mostrando) RemoverBalao();
}

std::intptr_t BalaoToolhWnd() { return balao_hwnd(); }

const BalaoLancamentos& UltimoBalao() { return balao(); }

}  // namespace fintaro
