#include "fintaro/startup/mensagens.h"

#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/vb/control.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/runtime.h"

namespace fintaro {

std::string TextoSemMarcacao(const std::string& prompt) {
    std::string out;
    for (std::size_t i = 0; i < prompt.size();) {
        if (prompt[i] == '<') {
            std::size_t end = prompt.find('>', i);
            if (end != std::string::npos) {
                std::string tag = vb::ascii_lower(prompt.substr(i + 1, end - i - 1));
                if (tag == "br" || tag == "br/" || tag == "br /") out += "\r\n";
                i = end + 1;
                continue;
            }
        }
        out += prompt[i++];
    }
    return out;
}

namespace {
// The standard look is the boxes' own default set of arguments.
pelisk::USMsgBoxArgs padrao(int botoes, const std::string& titulo) {
    pelisk::USMsgBoxArgs a;
    a.Buttons = botoes;
    a.Title = titulo.empty() ? vb::App().Title : titulo;
    return a;
}


// Tests answer the program's boxes through the runtime's message-box hook, which then
// sees the prompt as plain text.
int pela_resposta_de_teste(const std::string& prompt, int botoes, const std::string& titulo) {
    const vb::MsgBoxHook& gancho = vb::msgbox_hook();
    return gancho ? gancho({prompt, botoes, titulo.empty() ? vb::App().Title : titulo}) : -1;
}

}  // namespace

int MsgBoxEx(const std::string& prompt, int botoes, const std::string& titulo) {
    if (int r = pela_resposta_de_teste(TextoSemMarcacao(prompt), botoes, titulo); r >= 0) return r;
    return Qj().USMsgBoxEx(prompt, padrao(botoes, titulo));
}

int MsgBoxSimples(const std::string& prompt, int botoes, const std::string& titulo) {
    if (int r = pela_resposta_de_teste(prompt, botoes, titulo); r >= 0) return r;
    return Qj().USMsgBox(prompt, padrao(botoes, titulo));
}

pelisk::QJ_TOOLTIP& QjBalao() {
    // Never released: the run's end must not reach a window manager already gone.
    static auto* b = new com::Ref<pelisk::QJ_TOOLTIP>(com::make_ref<pelisk::QJ_TOOLTIP>());
    return **b;
}

void BalaoAtencao(vb::Control& controle, const std::string& mensagem, int icone) {
    QjBalao().ShowToolTip("Atenção!", mensagem, controle, static_cast<pelisk::iIconType>(icone), false, 0xE1FFFF, 0);
}

void FecharBalao() { QjBalao().DestroyToolTip(); }

void FecharBalaoDeOutro(vb::Control& controle) {
    // The control's window as the balloon read it: by name (a text box answers its edit box).
    std::int32_t proprio = 0;
    try {
        proprio = com::call(controle, "hWnd").to_int32();
    } catch (const vb::Error&) {
        proprio = static_cast<std::int32_t>(controle.hWnd().id);
    }
    if (QjBalao().ToolhWnd() != proprio) QjBalao().DestroyToolTip();
}

}  // namespace fintaro
