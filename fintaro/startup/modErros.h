#pragma once
// The central error handler: every procedure that does work hands its run-time errors here.
// It tells the user what happened (a fixed message for component, memory, automation and
// lost-connection errors; an error report for any other) and ends the program. While an
// ending is under way further errors are ignored.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/base/error.h"

namespace fintaro {

// The support mailbox shown in three of the messages.
inline constexpr const char* EmailSuporte = "suporte@fintaro.com.br";

enum class ClasseErro { Componente, Memoria, Automacao, ConexaoPerdida, Outro };
ClasseErro ClassificarErro(std::int32_t numero, std::string_view descricao);

// The error-report text (nine lines, each ending in CR LF).
std::string RelatorioDeErro(std::string_view objeto, std::string_view procedimento, std::int32_t numero,
                            std::string_view descricao, std::int32_t linha);

// The prompt of the box of a lost connection: the cause in Portuguese first (a full disk of
// the program's own server, a value too large for the server, or the lost link itself), what
// to do, then the driver's text below it.
std::string MensagemConexaoPerdida(std::int32_t numero, std::string_view descricao);

// Returns only when the error is ignored (an ending is under way, or the error report or the
// update wizard is open); otherwise the program ends inside it: the connection is closed and
// this process (and only this one) ends.
void TratarErro(std::string_view objeto, std::string_view procedimento, std::int32_t numero,
                std::string_view descricao, std::int32_t linha);

// What a lost link leaves undone: what the person typed on a form, an action chosen (a delete,
// instalments marked paid), or a read (a list, a report...), each asked in words of its own.
enum class Pendente { Digitado, Acao, Leitura };

// A write or a read lost its link to the server (gravacao.h): the person is asked whether to
// try again, with what was typed still on the screen, or to end the program. When `erro` is not
// the lost link itself but why a new link failed (a server back without TLS...), the question
// says that first. True to try again;
// otherwise the program ends inside it as TratarErro ends it (false is returned only when an
// ending is under way or a test caught it).
bool PerguntarReconexao(std::string_view objeto, std::string_view procedimento, const vb::Error& erro,
                        Pendente pendente = Pendente::Digitado);

// A routine of the program whose run-time errors go to TratarErro: `corpo` runs, and a
// vb::Error it raises is reported as raised in `procedimento` of `objeto` at the step the
// routine had reached. A body that takes an std::int32_t& moves that step on as it goes (it
// starts at `linha`); for one that takes nothing the step is `linha`. The result is what the
// body returned, or a value-initialised one (0, false) after a reported error. `ao_falhar`,
// when given, runs first after a failure: what the routine puts back before the report.
template <class Corpo, class AoFalhar>
auto Rotina(std::string_view objeto, std::string_view procedimento, std::int32_t linha, Corpo&& corpo,
            AoFalhar&& ao_falhar) {
    constexpr bool com_passo = std::is_invocable_v<Corpo&, std::int32_t&>;
    using Resultado = typename std::conditional_t<com_passo, std::invoke_result<Corpo&, std::int32_t&>,
                                                  std::invoke_result<Corpo&>>::type;
    std::int32_t passo = linha;
    try {
        if constexpr (com_passo)
            return corpo(passo);
        else
            return corpo();
    } catch (const vb::Error& e) {
        ao_falhar();
        TratarErro(objeto, procedimento, e.number(), e.description(), passo);
        if constexpr (!std::is_void_v<Resultado>) return Resultado{};
    }
}
template <class Corpo>
auto Rotina(std::string_view objeto, std::string_view procedimento, std::int32_t linha, Corpo&& corpo) {
    return Rotina(objeto, procedimento, linha, std::forward<Corpo>(corpo), [] {});
}
template <class Corpo>
auto Rotina(std::string_view objeto, std::string_view procedimento, Corpo&& corpo) {
    return Rotina(objeto, procedimento, 0, std::forward<Corpo>(corpo));
}

// The short-date format of the regional settings in the system's notation ("dd/MM/yyyy");
// empty when longer than 10 characters.
std::string FormatoDataWindows();

// How the program ends (tests replace it); the default ends this process at once.
inline std::function<void()> EncerrarProcesso;

}  // namespace fintaro
