#pragma once
// Message boxes and balloon tips of the application: the library's themed boxes with the
// application's standard look (QJ.USMsgBox, and QJ.USMsgBoxEx for prompts with the mark-up
// <b>, <u> and <br>), and the one balloon-tip object of the whole run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vb/msgbox.h"

namespace pelisk {
class QJ_TOOLTIP;
class USTextBoxBase;
}  // namespace pelisk
namespace com {
class ScopedConnection;
}
namespace vb {
class Control;
class Error;
}

namespace fintaro {

// QJ.USMsgBoxEx with the standard look; `titulo` empty: the program's title. `botoes` and the
// answer in the runtime's message-box codes (vb::vbYesNo + vb::vbQuestion ... vb::vbYes).
int MsgBoxEx(const std::string& prompt, int botoes, const std::string& titulo = {});
// QJ.USMsgBox: the prompt is plain text.
int MsgBoxSimples(const std::string& prompt, int botoes, const std::string& titulo = {});
// MsgBoxEx with buttons named after what they do (`nomes`, from the left, "&" before the
// letter that presses each) in place of the set's captions; each answers as the set's button
// in its place (vbYesNoCancel: vbYes, vbNo, vbCancel).
int MsgBoxComBotoes(const std::string& prompt, int botoes, const std::vector<std::string>& nomes);

// The prompt as plain text: "<br>" (any case) as CR LF, other tags dropped.
std::string TextoSemMarcacao(const std::string& prompt);

// Why a file could not be written, from the system's error number, in words a person can act
// on ("o disco está cheio", "o disco é somente leitura", ...); empty for any other cause.
std::string MotivoFalhaGravacao(int erro);

// Why the database server or the link to it failed, in words a person can act on, from the
// server's (or the client library's) own error number and its text: a value too large for
// the server's packet, a full disk at the server, a lost link, a refused account ... Empty
// when the failure is none the program knows. Every box that shows a database failure says
// this first.
std::string CausaFalhaServidor(int numero_do_servidor, const std::string& texto);
// Why a secure link to the server was refused, in words a person (or the server's
// administrator) can act on: no TLS at all, TLS older than 1.2, a certificate of an authority
// unknown here, for another name, expired or not valid yet. Empty for a failure of another kind.
std::string CausaFalhaTls(const vb::Error& erro);
// Its words for a lost link, when nothing tells why it was lost.
inline constexpr const char* CausaConexaoPerdida =
    "A conexão com o servidor de dados foi perdida: o servidor parou ou a rede entre ele e este computador caiu.";
std::string CausaFalhaServidor(const vb::Error& erro);
// Whether the server refused for want of disk space (a table that cannot grow, a full disk):
// nothing of the statement was kept, and the same work goes through once space is freed.
bool DiscoCheioNoServidor(const vb::Error& erro);

// A technical text (a driver's message, a statement) as a box shows it below the cause: a
// run without blanks longer than a box's line is broken where the box may wrap it, the text
// is cut (with "…") past what a box can show, and, for a prompt with mark-up, a "<" that
// would start a tag cannot.
std::string TextoTecnico(const std::string& texto, bool marcacao);

// A box's prompt for a failure: the cause in Portuguese first ("<b>Atenção</b>: " and
// `causa`, with mark-up), then `tecnico` below it as TextoTecnico gives it.
std::string PromptDeFalha(const std::string& causa, const std::string& tecnico, bool marcacao = true);

// The application's balloon-tip object, made at first use and kept for the whole run. Every
// screen of the program shows its balloons through the calls below, so one balloon at most
// is up at a time.
pelisk::QJ_TOOLTIP& QjBalao();
// The balloon every form of the application shows on a field that failed its check: title
// "Atenção!", `icone` 2 (warning) or 3 (error), not centred, background &HE1FFFF, black text.
// The control receives the focus first when it is enabled.
void BalaoAtencao(vb::Control& controle, const std::string& mensagem, int icone = 2);
// The handlers of a field: Change, MouseDown and losing the focus remove the balloon;
// gaining the focus removes it only when it points at another control.
void FecharBalao();
void FecharBalaoDeOutro(vb::Control& controle);
// Connects those four handlers of a text box (`ao_mudar` runs after a change removed the
// balloon); the connections go into `conexoes`, which the form clears when it unloads.
void LigarBalao(pelisk::USTextBoxBase& caixa, std::vector<com::ScopedConnection>& conexoes,
                std::function<void()> ao_mudar = {});

// What the last balloon showed, kept after it went; `visivel` while its window is up.
struct BalaoMostrado {
    std::string controle;  // "txtNome", "USBtn(7)"
    std::string titulo, mensagem;
    int icone = 0;
    std::uint32_t cor_fundo = 0, cor_texto = 0;
    bool visivel = false;
};
BalaoMostrado UltimoBalao();
// Removes the balloon and forgets the last one (tests start from nothing).
void EsquecerBalao();

}  // namespace fintaro
