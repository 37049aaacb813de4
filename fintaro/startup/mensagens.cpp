#include "fintaro/startup/mensagens.h"

#include <cerrno>

#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/user/user.h"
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

std::string MotivoFalhaGravacao(int erro) {
    switch (erro) {
    case ENOSPC: return "o disco está cheio (não há espaço livre nele)";
    case EDQUOT: return "a cota de espaço em disco deste usuário acabou";
    case EROFS: return "o disco é somente leitura";
    case EACCES:
    case EPERM: return "este usuário do sistema não tem permissão de gravação nela";
    case EFBIG: return "o arquivo passou do tamanho máximo que o sistema permite";
    default: return {};
    }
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

// The boxes' own balloon: one balloon at a time, whether a field failed its check or a box
// refused what was typed or pasted into it.
pelisk::QJ_TOOLTIP& QjBalao() { return pelisk::USTextBoxBase::refusal_balloon(); }

namespace {
BalaoMostrado& ultimo_balao() {
    static BalaoMostrado b;
    return b;
}
// The tip window of the program's latest balloon: the one balloon may since show a box's own
// refusal, which the program's handlers leave to the box.
win::HWND& janela_do_balao() {
    static win::HWND j{};
    return j;
}
bool balao_proprio() {
    const win::HWND tip = QjBalao().tip_window();
    return tip && tip == janela_do_balao();
}
}  // namespace

void BalaoAtencao(vb::Control& controle, const std::string& mensagem, int icone) {
    constexpr std::uint32_t fundo = 0xE1FFFF;
    // Noted before it shows: the focus it gives may already run the fields' handlers.
    ultimo_balao() = {controle.display_name(), "Atenção!", mensagem, icone, fundo, 0, false};
    QjBalao().ShowToolTip("Atenção!", mensagem, controle, static_cast<pelisk::iIconType>(icone), false, fundo, 0);
    janela_do_balao() = QjBalao().tip_window();
}

void FecharBalao() {
    if (balao_proprio()) QjBalao().DestroyToolTip();
}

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

void LigarBalao(pelisk::USTextBoxBase& caixa, std::vector<com::ScopedConnection>& conexoes,
                std::function<void()> ao_mudar) {
    conexoes.emplace_back(caixa.Change.connect([ao_mudar = std::move(ao_mudar)] {
        FecharBalao();
        if (ao_mudar) ao_mudar();
    }));
    conexoes.emplace_back(caixa.MouseDown.connect([](std::int16_t&, std::int16_t&, float&, float&) { FecharBalao(); }));
    conexoes.emplace_back(caixa.LostFocus.connect([] { FecharBalao(); }));
    pelisk::USTextBoxBase* p = &caixa;
    conexoes.emplace_back(caixa.GotFocus.connect([p] { FecharBalaoDeOutro(*p); }));
}

BalaoMostrado UltimoBalao() {
    BalaoMostrado b = ultimo_balao();
    win::HWND tip = QjBalao().tip_window();
    b.visivel = balao_proprio() && win::IsWindow(tip);
    return b;
}

void EsquecerBalao() {
    QjBalao().DestroyToolTip();
    ultimo_balao() = {};
}

}  // namespace fintaro
