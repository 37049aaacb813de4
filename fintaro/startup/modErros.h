#pragma once
// The central error handler: every procedure that does work hands its run-time errors here.
// It tells the user what happened (a fixed message for component, memory, automation and
// lost-connection errors; an error report for any other) and ends the program. While an
// ending is under way further errors are ignored.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace fintaro {

// The support mailbox shown in three of the messages.
inline constexpr const char* EmailSuporte = "suporte@fintaro.com.br";

enum class ClasseErro { Componente, Memoria, Automacao, ConexaoPerdida, Outro };
ClasseErro ClassificarErro(std::int32_t numero, std::string_view descricao);

// The error-report text (nine lines, each ending in CR LF).
std::string RelatorioDeErro(std::string_view objeto, std::string_view procedimento, std::int32_t numero,
                            std::string_view descricao, std::int32_t linha);

// Returns only when the error is ignored (an ending is under way, or the error report or the
// update wizard is open); otherwise the program ends inside it: the connection is closed and
// this process (and only this one) ends.
void TratarErro(std::string_view objeto, std::string_view procedimento, std::int32_t numero,
                std::string_view descricao, std::int32_t linha);

// The short-date format of the regional settings in the system's notation ("dd/MM/yyyy");
// empty when longer than 10 characters.
std::string FormatoDataWindows();

// How the program ends (tests replace it); the default ends this process at once.
inline std::function<void()> EncerrarProcesso;

}  // namespace fintaro
