#pragma once
// Message boxes of the application, with the prompt's mark-up (<b>, <u>, <br>) and the
// application's standard look. Until the library's themed message box is in the program,
// they show in the runtime's plain box: the mark-up becomes plain text and "<br>" a line break.

#include <string>

namespace fintaro {

// QJ.USMsgBoxEx with the standard look; `titulo` empty: the program's title. The answer in
// the message-box codes (1 OK, 6 Yes, 7 No).
int MsgBoxEx(const std::string& prompt, int botoes, const std::string& titulo = {});
// QJ.USMsgBox: the prompt is plain text.
int MsgBoxSimples(const std::string& prompt, int botoes, const std::string& titulo = {});

// The prompt as plain text: "<br>" (any case) as CR LF, other tags dropped.
std::string TextoSemMarcacao(const std::string& prompt);

}  // namespace fintaro
