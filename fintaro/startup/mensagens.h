#pragma once
// Message boxes and balloon tips of the application: the library's themed boxes with the
// application's standard look (QJ.USMsgBox, and QJ.USMsgBoxEx for prompts with the mark-up
// <b>, <u> and <br>), and the one balloon-tip object of the whole run.

#include <string>

namespace pelisk {
class QJ_TOOLTIP;
}
namespace vb {
class Control;
}

namespace fintaro {

// QJ.USMsgBoxEx with the standard look; `titulo` empty: the program's title. The answer in
// the message-box codes (1 OK, 6 Yes, 7 No).
int MsgBoxEx(const std::string& prompt, int botoes, const std::string& titulo = {});
// QJ.USMsgBox: the prompt is plain text.
int MsgBoxSimples(const std::string& prompt, int botoes, const std::string& titulo = {});

// The prompt as plain text: "<br>" (any case) as CR LF, other tags dropped.
std::string TextoSemMarcacao(const std::string& prompt);

// The application's balloon-tip object, made at first use and kept for the whole run.
pelisk::QJ_TOOLTIP& QjBalao();
// The balloon every form of the application shows on a field that failed its check: title
// "Atenção!", `icone` 2 (warning) or 3 (error), not centred, background &HE1FFFF, black text.
void BalaoAtencao(vb::Control& controle, const std::string& mensagem, int icone = 2);
// The handlers of a field: Change, MouseDown and losing the focus remove the balloon;
// gaining the focus removes it only when it points at another control.
void FecharBalao();
void FecharBalaoDeOutro(vb::Control& controle);

}  // namespace fintaro
