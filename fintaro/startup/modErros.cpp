/*
 * Turns a run-time error into one last message or report for the person, then ends the process.
 * TratarErro sorts the error by number and text, shows a fixed message or hands a report to a
 * hook, deletes the picture of the screen and calls encerrar. The global FinalizarSemPerguntar is
 * both the sign that an ending is under way and the place of the report text, so it must be filled
 * before anything that can fail again. PerguntarReconexao offers another try after a lost link,
 * and on refusal uses the same sign and the same ending.
 */
#include "fintaro/startup/modErros.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/pasta_instalada.h"
#include "platform/base/error.h"
#include "platform/base/locale.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/vb/runtime.h"

namespace fintaro {

// Numbers are tested before texts, so 7 with "Automation error" is Memoria. The description is
// upper-cased once, so a phrase added here must be in upper case or it never matches. The phrases
// are English: the same failure told in another language falls to Outro, unless its number
// decides.
ClasseErro ClassificarErro(std::int32_t numero, std::string_view descricao) {
    if (numero == 372 || numero == 429 || numero == 339) return ClasseErro::Componente;
    if (numero == 7) return ClasseErro::Memoria;
    std::string d = vb::UCase(descricao);
    if (d.find("AUTOMATION ERROR") != std::string::npos) return ClasseErro::Automacao;
    // The quotes around SHUTDOWN are part of the phrase: "Server 'shutdown' in progress" matches,
    // the bare word does not.
    for (const char* frase : {"MYSQL SERVER HAS GONE AWAY", "LOST CONNECTION TO MYSQL SERVER", "'SHUTDOWN'",
                              "CAN'T CONNECT TO MYSQL SERVER ON"})
        if (d.find(frase) != std::string::npos) return ClasseErro::ConexaoPerdida;
    return ClasseErro::Outro;
}

std::string FormatoDataWindows() {
    // The regional picture uses "m" for months; the system's notation writes them "M".
    std::string f = vb::current_locale().short_date;
    for (char& c : f)
        if (c == 'm') c = 'M';
    // "dd/MM/yyyy" has exactly 10 characters and is kept; "ddd dd/MM/yyyy" is longer and gives an
    // empty text, which leaves the report's line with its label alone.
    return vb::Len(f) > 10 ? std::string() : f;
}

std::string RelatorioDeErro(std::string_view objeto, std::string_view procedimento, std::int32_t numero,
                            std::string_view descricao, std::int32_t linha) {
    const std::string fim = "\r\n";
    // Only this title is upper-cased; the lines below keep the letter case they came in. The empty
    // line after it counts as one of the nine.
    std::string t = vb::UCase("RELATÓRIO DE ERROS - " + std::string(NomeProduto) + " " + VersaoPrograma()) + fim;
    t += fim;
    t += "Formulário: " + std::string(objeto) + fim;
    t += "Função: " + std::string(procedimento) + fim;
    t += "Linha: " + std::to_string(linha) + fim;
    t += "Número do erro: " + std::to_string(numero) + fim;
    t += "Descrição do erro: " + std::string(descricao) + fim;
    t += "Formato da data do Windows: " + FormatoDataWindows() + fim;
    t += "Versão do ADODB: " + VersaoAdo + fim;
    return t;
}

namespace {

// The text brings its own blank line in front, so callers append it directly. The advice to
// reinstall is given for component and memory errors, not for automation ones.
std::string rodape(bool reinstalar) {
    return std::string("\r\n\r\nSe o problema presistir ") + (reinstalar ? "reinstale o aplicativo ou " : "") +
           "entre em contato com o suporte técnico através do e-mail: " + EmailSuporte + ".";
}

// Only this process ends: another instance of the program is no part of this error. The
// connection is closed first, so the server ends the session at once.
void encerrar() {
    vb::step([] { DesconectarDb(); });
    // A replacement may return, and then encerrar returns too. Its callers therefore have nothing
    // after it that relies on the process being gone.
    if (EncerrarProcesso) {
        EncerrarProcesso();
        return;
    }
    // _Exit runs no destructors and no exit handlers and need not flush the streams, so pending
    // output is written out first. The process ends with code 1.
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

std::string MensagemConexaoPerdida(std::int32_t numero, std::string_view descricao) {
    (void)numero;  // the data component's number: the server's own is in the text
    const std::string texto(descricao);
    std::string causa = CausaFalhaServidor(0, texto);
    // An unknown cause and the plain lost link share this longer text, which also says what to do.
    // A more precise cause is kept as it came.
    if (causa.empty() || causa == CausaConexaoPerdida)
        causa = "O aplicativo perdeu a conexão com o servidor de dados. Por favor verifique o status do servidor e "
                "execute este aplicativo novamente.";
    return PromptDeFalha(causa, texto);
}

void TratarErro(std::string_view objeto, std::string_view procedimento, std::int32_t numero,
                std::string_view descricao, std::int32_t linha) {
    Manutencao& m = manutencao();
    // A filled FinalizarSemPerguntar means an ending has begun: an error raised while forms unload
    // or a box is open would otherwise start a second one inside the first.
    bool ignorar = !FinalizarSemPerguntar.empty();
    // The hook may be unset, so it is tested before the call. The "ignorar ||" keeps an earlier
    // true and then skips the hook.
    vb::step([&] { ignorar = ignorar || (m.RelatorioErrosCarregado && m.RelatorioErrosCarregado()); });
    vb::step([&] { ignorar = ignorar || (m.AssistenteCarregado && m.AssistenteCarregado()); });
    if (ignorar) return;
    // The package removed while the program runs: no form loads any more (the error report's
    // neither), which no report mends; ending would drop what the open forms hold. The person
    // is told why and the program goes on without the step that failed.
    if (ClassificarErro(numero, descricao) == ClasseErro::Outro && ArquivosDoProgramaAusentes()) {
        // This leaves before FinalizarSemPerguntar is filled, so the next error is handled in full
        // rather than ignored.
        vb::step([] { MsgBoxEx(MensagemArquivosAusentes(), vb::vbExclamation); });
        return;
    }

    // Taken before any box opens or any form closes, so that the picture shows the screen as the
    // error found it.
    vb::step([&] { ArquivoCapturaTela = m.CapturarTela ? m.CapturarTela() : std::string(); });
    // A routine that failed midway may have left a busy pointer, which would otherwise stay over
    // the message.
    vb::step([] { vb::Screen().MousePointer = vb::vbDefault; });
    // Filled before the first box, because boxes and unloading forms run more code whose errors
    // must find the sign set. Only its being non-empty counts; the branch for Outro puts the
    // report in its place.
    FinalizarSemPerguntar = "Esta variável tem que conter dados para que o sistema finalize sem perguntar";

    const std::string crlf = "\r\n";
    switch (ClassificarErro(numero, descricao)) {
    case ClasseErro::Componente:
        vb::step([&] {
            // Of the fixed messages only this one names module, procedure and step, so a component
            // error can be traced although no report is made.
            MsgBoxEx("<b>Atenção</b>: O aplicativo retornou um erro de ActiveX e para resolver este problema "
                     "recomendamos que você reinicie o seu computador." +
                         crlf + crlf + "Descrição: " + std::string(descricao) + crlf + "Módulo: " + std::string(objeto) +
                         crlf + "Função: " + std::string(procedimento) + crlf + "Linha: " + std::to_string(linha) +
                         rodape(true),
                     vb::vbCritical);
        });
        break;
    case ClasseErro::Memoria:
        vb::step([&] {
            MsgBoxEx("<b>Atenção</b>: Memória insuficiente para executar este aplicativo. Para resolver este "
                     "problema, reinicie o seu computador." +
                         rodape(true),
                     vb::vbCritical);
        });
        break;
    case ClasseErro::Automacao:
        vb::step([&] {
            MsgBoxEx("<b>Atenção</b>: O aplicativo retornou um erro de automação e para resolver este problema "
                     "recomendamos que você reinicie o seu computador." +
                         rodape(false),
                     vb::vbCritical);
        });
        break;
    case ClasseErro::ConexaoPerdida:
        vb::step([&] {
            MsgBoxEx(MensagemConexaoPerdida(numero, descricao), vb::vbCritical);
        });
        break;
    case ClasseErro::Outro:
        // The report is built before the forms are unloaded. It always holds its labels, so the
        // variable stays non-empty and still marks the ending.
        vb::step([&] { FinalizarSemPerguntar = RelatorioDeErro(objeto, procedimento, numero, descricao, linha); });
        vb::step([] { FecharFormularios(nullptr, false); });
        vb::step([&] {
            // With no hook set nothing is shown, but the program still ends.
            if (m.MostrarRelatorioErros) m.MostrarRelatorioErros(FinalizarSemPerguntar);
        });
        break;
    }
    // The picture of the screen may show private data: it does not outlive the handling (the
    // report, the one user of it, is closed by now).
    vb::step([] {
        if (ArquivoCapturaTela.empty()) return;
        std::error_code ec;
        // The error_code form does not throw when the file cannot be removed, so the path below is
        // cleared in either case.
        std::filesystem::remove(ArquivoCapturaTela, ec);
        ArquivoCapturaTela.clear();
    });
    encerrar();
}

bool PerguntarReconexao(std::string_view objeto, std::string_view procedimento, const vb::Error& erro,
                        Pendente pendente) {
    if (!FinalizarSemPerguntar.empty()) return false;
    // Starts as No, so only an explicit Sim leads to another try.
    int resposta = vb::vbNo;
    vb::step([&] { vb::Screen().MousePointer = vb::vbDefault; });
    vb::step([&] {
        std::string texto;
        // The question is put together in three parts: here what was lost, then the cause if it
        // adds something, and in the second switch what Sim and Não will do. A new value of
        // Pendente needs its text in both switches.
        switch (pendente) {
        case Pendente::Digitado:
            texto = "<b>Atenção</b>: O aplicativo perdeu a conexão com o servidor de dados e as informações "
                    "digitadas <u>ainda não foram salvas</u>.";
            break;
        case Pendente::Acao:
            texto = "<b>Atenção</b>: O aplicativo perdeu a conexão com o servidor de dados e a operação solicitada "
                    "<u>ainda não foi confirmada</u>.";
            break;
        case Pendente::Leitura:
            texto = "<b>Atenção</b>: O aplicativo perdeu a conexão com o servidor de dados ao ler as informações "
                    "pedidas. O que está digitado nas janelas abertas continua nelas.";
            break;
        }
        // Why the new link failed, when it is more than the link lost again.
        const std::string causa = CausaFalhaServidor(erro);
        // The opening sentence already tells of the lost link, so that cause would only be said
        // twice.
        if (!causa.empty() && causa != CausaConexaoPerdida) texto += "<br><br>" + causa;
        switch (pendente) {
        case Pendente::Digitado:
            texto += "<br><br>Verifique o servidor de dados e clique em <b>Sim</b> para conectar novamente e salvar. "
                     "Se clicar em <b>Não</b>, o aplicativo será encerrado e as informações digitadas serão perdidas.";
            break;
        case Pendente::Acao:
            texto += "<br><br>Verifique o servidor de dados e clique em <b>Sim</b> para conectar novamente e concluir "
                     "a operação. Se clicar em <b>Não</b>, o aplicativo será encerrado sem concluí-la.";
            break;
        case Pendente::Leitura:
            texto += "<br><br>Verifique o servidor de dados e clique em <b>Sim</b> para conectar novamente e "
                     "continuar. Se clicar em <b>Não</b>, o aplicativo será encerrado e o que ainda não foi salvo "
                     "será perdido.";
            break;
        }
        texto += "<br><br>Deseja tentar novamente?";
        resposta = MsgBoxEx(texto, vb::vbYesNo + vb::vbQuestion);
    });
    if (resposta == vb::vbYes) return true;
    // The same ending as any lost link's, its message already given by the question.
    if (!FinalizarSemPerguntar.empty()) return false;
    // The sign was tested again just above because an ending can begin while the question is open.
    // The report is stored but not shown, and its step is 0 because the caller passes none.
    FinalizarSemPerguntar = RelatorioDeErro(objeto, procedimento, erro.number(), erro.description(), 0);
    encerrar();
    // Reached only when EncerrarProcesso was replaced by something that returns.
    return false;
}

}  // namespace fintaro
