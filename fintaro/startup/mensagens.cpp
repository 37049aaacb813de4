#include "fintaro/startup/mensagens.h"

#include "platform/base/text.h"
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

int MsgBoxEx(const std::string& prompt, int botoes, const std::string& titulo) {
    return MsgBoxSimples(TextoSemMarcacao(prompt), botoes, titulo);
}

int MsgBoxSimples(const std::string& prompt, int botoes, const std::string& titulo) {
    return vb::MsgBox(prompt, botoes, titulo.empty() ? vb::App().Title : titulo);
}

}  // namespace fintaro
