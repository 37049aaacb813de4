/*
 * Turns failures into Portuguese explanations and shows the program's message boxes and its
 * warning balloon. The cause functions map a system or server error to a sentence, empty when they
 * know none, and PromptDeFalha joins such a cause to the technical text that TextoTecnico has cut
 * and made fit for a box. The box functions ask the test hook first and open a real box only when
 * it gives no answer. The balloon functions share one balloon with the text boxes and keep a
 * record of the last one shown and its window, by which they tell their own from a box's refusal.
 */
#include "fintaro/startup/mensagens.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/data/ado_error.h"
#include "platform/base/text.h"
#include "platform/user/user.h"
#include "platform/vb/control.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/runtime.h"

namespace fintaro {

// "a<br>b" becomes a and b on two lines, and "<b>x</b>" becomes x. A "<" with no ">" after it is
// kept as text. The br test ignores case, but a br with attributes is dropped like other tags.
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

// Takes an errno value. The result is a clause to be put inside a sentence, without capital or
// full stop, and is empty for a code not listed, so the caller needs wording of its own for that
// case.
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

bool contem(const std::string& texto, std::string_view parte) { return texto.find(parte) != std::string::npos; }

// The server tells a full disk in several ways: a table that cannot grow (1114), a full disk
// (1021), a file it cannot write (3), or the storage engine's "errno: 135" (no more room in
// the file) or the system's 28 (no space left on the device) in its words.
bool disco_cheio(int numero, const std::string& texto) {
    if (numero == 1114 || numero == 1021) return true;
    if (contem(texto, "No space left on device") || contem(texto, "Disk full")) return true;
    // Each place where a marker occurs is tried, since the first number in the text may be another
    // one.
    for (std::string_view marca : {"errno: ", "error ", "Errcode: "}) {
        for (std::size_t at = texto.find(marca); at != std::string::npos; at = texto.find(marca, at + 1)) {
            std::size_t fim = at + marca.size();
            while (fim < texto.size() && texto[fim] >= '0' && texto[fim] <= '9') ++fim;
            // The whole run of digits is compared, so "errno: 28" matches and "errno: 280" does
            // not. A marker with no digits after it gives an empty run and matches nothing.
            const std::string_view n = std::string_view(texto).substr(at + marca.size(), fim - at - marca.size());
            if (n == "135" || n == "28") return true;
        }
    }
    return false;
}

}  // namespace

// The order of the tests matters: the first that fits decides, and those that also read the text
// come before the switch on the number alone. An empty result means no known cause.
std::string CausaFalhaServidor(int numero, const std::string& texto) {
    if (numero == 1153 || numero == 2020 || contem(texto, "max_allowed_packet"))
        return "Um valor é grande demais para o servidor de dados: passa do tamanho que ele aceita de uma vez "
               "(max_allowed_packet).";
    // Tested before the lost link, so an error 2013 whose text says "errno: 28" is told as a full
    // disk.
    if (disco_cheio(numero, texto))
        return "Não há espaço livre bastante no disco do servidor de dados: libere espaço nele e tente de novo.";
    const bool perdida = numero == 2006 || numero == 2013 || numero == 2055 ||
                         contem(texto, "MySQL server has gone away") || contem(texto, "Lost connection to MySQL server");
    if (perdida) {
        // The server's own words are gone with the link; a full disk of the program's own
        // server shows on that disk.
        if (DiscoDoServidorLocalCheio())
            return "O disco do servidor de dados está cheio e ele parou de responder: libere espaço nele e abra o "
                   "aplicativo de novo.";
        return CausaConexaoPerdida;
    }
    switch (numero) {
    case 2002:
    case 2003:
    case 2004:
    case 2005:
        return "O servidor de dados não está respondendo: verifique se ele está em execução, o endereço, a porta e a "
               "rede.";
    // The number alone does not say what failed in the TLS handshake, so the error is built again
    // from its number and text for CausaFalhaTls to classify.
    case 2026: return CausaFalhaTls(ado::DatabaseError(0, texto, numero, "HY000"));
    case 1044:
    case 1045:
    case 1130:
    case 1698:
    case 4151:
        return "O servidor de dados recusou a conta deste computador: ela pode ter sido removida ou bloqueada, ou "
               "sua senha trocada. Peça ao administrador do servidor que a verifique.";
    case 1049: return "A base de dados configurada não existe no servidor de dados.";
    case 1040: return "O servidor de dados recusou a conexão: há conexões demais abertas nele.";
    case 1205:
    case 1213: return "Outro usuário estava alterando os mesmos dados ao mesmo tempo: tente de novo.";
    case 1290:
    case 1036: return "O servidor de dados está somente para leitura: nada pode ser gravado nele agora.";
    case 1406: return "Um texto é mais longo do que o campo em que ele é gravado.";
    case 1366: return "Um valor tem caracteres ou um formato que o servidor de dados não aceita nesse campo.";
    default: return {};
    }
}

// Empty when connect_failure finds none of these kinds, so the error 2026 case above can also end
// without a cause.
std::string CausaFalhaTls(const vb::Error& erro) {
    switch (ado::connect_failure(erro)) {
    case ado::ConnectFailure::NoTls:
        return "O servidor de dados não oferece conexão segura (TLS): a conexão foi recusada. Ative o TLS no servidor.";
    case ado::ConnectFailure::OldTls:
        return "O servidor de dados só oferece uma versão antiga de TLS (1.0 ou 1.1), que não protege mais a conexão: "
               "ela foi recusada. Ative o TLS 1.2 ou 1.3 no servidor.";
    case ado::ConnectFailure::UnknownAuthority:
        return "O certificado do servidor de dados foi assinado por uma autoridade que este computador não conhece: a "
               "conexão segura foi recusada. Adicione a autoridade do servidor a este computador.";
    case ado::ConnectFailure::WrongName:
        return "O certificado do servidor de dados não traz o nome ou o endereço escrito em \"Servidor:\": a conexão "
               "segura foi recusada. Escreva o nome que o certificado traz, ou instale no servidor um certificado com "
               "este.";
    case ado::ConnectFailure::Expired:
        return "O certificado do servidor de dados está vencido: a conexão segura foi recusada. Instale no servidor um "
               "certificado novo.";
    case ado::ConnectFailure::NotYetValid:
        return "O certificado do servidor de dados ainda não é válido: a conexão segura foi recusada. Verifique a data "
               "e a hora deste computador e do servidor.";
    case ado::ConnectFailure::Certificate:
        return "O certificado do servidor de dados não é confiável neste computador: a conexão segura foi recusada.";
    default: return {};
    }
}

std::string CausaFalhaServidor(const vb::Error& erro) {
    return CausaFalhaServidor(ado::native_error_of(erro), erro.description());
}

bool DiscoCheioNoServidor(const vb::Error& erro) { return disco_cheio(ado::native_error_of(erro), erro.description()); }

// Cuts the text to 600 characters, breaks long runs so that a box can wrap them, and with
// `marcacao` keeps the text from being read as tags. Blanks put in here do not count towards the
// 600.
std::string TextoTecnico(const std::string& texto, bool marcacao) {
    // What a box shows at most, and the longest run of characters without a blank that one
    // of its lines holds (a line of a box is about 470 pixels; its widest characters ~9).
    constexpr std::size_t maximo = 600, linha = 48;
    std::string out;
    std::size_t letras = 0, seguidas = 0;
    for (std::size_t i = 0; i < texto.size();) {
        const auto c = static_cast<unsigned char>(texto[i]);
        // The length of a UTF-8 character from its first byte, so that neither the cut nor an
        // added blank falls inside one. A stray continuation byte counts as one character.
        std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // A character cut off at the end of the text must not take the index past it.
        n = std::min(n, texto.size() - i);
        // Tested before the next character is added: a text of exactly 600 ends the loop without
        // the ellipsis, one of 601 gets it.
        if (letras == maximo) {
            out += "…";
            break;
        }
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
            seguidas = 0;
        } else if (++seguidas > linha) {
            // The 49th character in a row gets a blank before it and starts the new run, hence 1
            // and not 0.
            out += ' ';
            seguidas = 1;
        }
        if (marcacao && c == '<') {
            // "< " is no tag, and reads the same.
            out += "< ";
            seguidas = 0;
        } else {
            out.append(texto, i, n);
        }
        i += n;
        ++letras;
    }
    if (marcacao) {
        std::string com_quebras;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Skips the CR of a CR LF pair, so that the pair gives one <br>; a CR or LF alone
            // gives one too.
            if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') ++i;
            if (out[i] == '\r' || out[i] == '\n')
                com_quebras += "<br>";
            else
                com_quebras += out[i];
        }
        return com_quebras;
    }
    return out;
}

// `causa` goes in as it stands, so any markup in it takes effect; only `tecnico` passes through
// TextoTecnico. Without technical text the prompt ends after the cause.
std::string PromptDeFalha(const std::string& causa, const std::string& tecnico, bool marcacao) {
    const std::string quebra = marcacao ? "<br>" : "\r\n";
    std::string prompt = (marcacao ? "<b>Atenção</b>: " : "Atenção: ") + causa;
    if (!tecnico.empty())
        prompt += quebra + quebra + (marcacao ? "<b>Detalhes técnicos</b>: " : "Detalhes técnicos: ") +
                  TextoTecnico(tecnico, marcacao);
    return prompt;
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
int pela_resposta_de_teste(const std::string& prompt, int botoes, const std::string& titulo,
                           const std::vector<std::string>& nomes = {}) {
    // -1 stands for "no hook set". The callers take any result from 0 up as the answer, so a hook
    // can also return a negative number to let the real box open.
    const vb::MsgBoxHook& gancho = vb::msgbox_hook();
    return gancho ? gancho({prompt, botoes, titulo.empty() ? vb::App().Title : titulo, nomes}) : -1;
}

}  // namespace

int MsgBoxEx(const std::string& prompt, int botoes, const std::string& titulo) {
    if (int r = pela_resposta_de_teste(TextoSemMarcacao(prompt), botoes, titulo); r >= 0) return r;
    return Qj().USMsgBoxEx(prompt, padrao(botoes, titulo));
}

// The captions go to the hook as well, so a test can see which buttons were offered.
int MsgBoxComBotoes(const std::string& prompt, int botoes, const std::vector<std::string>& nomes) {
    if (int r = pela_resposta_de_teste(TextoSemMarcacao(prompt), botoes, {}, nomes); r >= 0) return r;
    pelisk::USMsgBoxArgs a = padrao(botoes, {});
    a.ButtonCaptions = nomes;
    return Qj().USMsgBoxEx(prompt, a);
}

// Here the hook gets the prompt unchanged, with no markup removed, unlike in the two functions
// above.
int MsgBoxSimples(const std::string& prompt, int botoes, const std::string& titulo) {
    if (int r = pela_resposta_de_teste(prompt, botoes, titulo); r >= 0) return r;
    return Qj().USMsgBox(prompt, padrao(botoes, titulo));
}

// The boxes' own balloon: one balloon at a time, whether a field failed its check or a box
// refused what was typed or pasted into it.
pelisk::QJ_TOOLTIP& QjBalao() { return pelisk::USTextBoxBase::refusal_balloon(); }

namespace {
// What BalaoAtencao last asked to show. It stays after the balloon closes, until the next one or
// EsquecerBalao.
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
// The test for a null window is needed: before the first balloon both handles may be null, and
// would otherwise compare as equal.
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
    // Read only after the balloon is shown, when its window is known. Handlers that run during
    // ShowToolTip still compare with the window of the previous balloon.
    janela_do_balao() = QjBalao().tip_window();
}

// Leaves a text box's own refusal on screen; only a balloon shown by BalaoAtencao is closed.
void FecharBalao() {
    if (balao_proprio()) QjBalao().DestroyToolTip();
}

// Closes the balloon unless it belongs to `controle`. Unlike FecharBalao it also closes a refusal
// shown by another box, since the focus has moved on.
void FecharBalaoDeOutro(vb::Control& controle) {
    // The control's window as the balloon read it: by name (a text box answers its edit box).
    std::int32_t proprio = 0;
    try {
        proprio = com::call(controle, "hWnd").to_int32();
    } catch (const vb::Error&) {
        // Used when the control does not answer "hWnd" by name.
        proprio = static_cast<std::int32_t>(controle.hWnd().id);
    }
    if (QjBalao().ToolhWnd() != proprio) QjBalao().DestroyToolTip();
}

// Adds four connections to `conexoes`, which the caller keeps for as long as the box should close
// its balloon. `ao_mudar` may be empty.
void LigarBalao(pelisk::USTextBoxBase& caixa, std::vector<com::ScopedConnection>& conexoes,
                std::function<void()> ao_mudar) {
    conexoes.emplace_back(caixa.Change.connect([ao_mudar = std::move(ao_mudar)] {
        // Closed before `ao_mudar` runs, so that a balloon shown by that check is not closed at
        // once.
        FecharBalao();
        if (ao_mudar) ao_mudar();
    }));
    conexoes.emplace_back(caixa.MouseDown.connect([](std::int16_t&, std::int16_t&, float&, float&) { FecharBalao(); }));
    conexoes.emplace_back(caixa.LostFocus.connect([] { FecharBalao(); }));
    // The handler keeps a bare pointer, so the box must outlive its connection.
    pelisk::USTextBoxBase* p = &caixa;
    conexoes.emplace_back(caixa.GotFocus.connect([p] { FecharBalaoDeOutro(*p); }));
}

// Returns a copy of the record. `visivel` is worked out at each call and not stored: true only
// while the tip window is still the program's own and exists.
BalaoMostrado UltimoBalao() {
    BalaoMostrado b = ultimo_balao();
    win::HWND tip = QjBalao().tip_window();
    b.visivel = balao_proprio() && win::IsWindow(tip);
    return b;
}

// Closes whatever balloon is up, a box's refusal included, and empties the record, so UltimoBalao
// then gives blank texts.
void EsquecerBalao() {
    QjBalao().DestroyToolTip();
    ultimo_balao() = {};
}

}  // namespace fintaro
