#include "fintaro/entries/servicos.h"

#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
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
std::intptr_t& balao_hwnd() {
    static std::intptr_t h = 0;
    return h;
}
vb::Control*& balao_controle() {
    static vb::Control* c = nullptr;
    return c;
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
    balao_controle() = nullptr;
}

void MostrarBalao(const std::string& mensagem, vb::Control& controle, int icone) {
    RemoverBalao();
    balao() = {controle.display_name(), mensagem, icone, true};
    balao_hwnd() = static_cast<std::intptr_t>(controle.hWnd().id);
    // Until the library's balloon is in the program the message shows as the control's tip.
    controle.ToolTipText = "Atenção!\r\n" + mensagem;
    balao_controle() = &controle;
    DefinirFoco(controle);
}

void RemoverBalao() {
    if (!balao().visivel) return;
    balao().visivel = false;
    if (vb::Control* c = balao_controle(); c && c->alive()) c->ToolTipText.clear();
    balao_controle() = nullptr;
}

std::intptr_t BalaoToolhWnd() { return balao_hwnd(); }

const BalaoLancamentos& UltimoBalao() { return balao(); }

}  // namespace fintaro
