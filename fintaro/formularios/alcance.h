#pragma once
// The question of an entry that is one of the due dates of a recurring bill, when it is saved
// or deleted: only this due date, or this one and the following. One box whose buttons say
// what each does ("Somente este", "Este e os seguintes", "Cancelar"), which is also the
// confirmation of the save or the delete: nothing else is asked.

#include <optional>

namespace fintaro {

enum class Alcance { SomenteEste, EsteEOsSeguintes };

enum class AcaoNaOcorrencia { Alterar, Excluir };

// The question; nullopt for Cancelar (or the box closed without an answer).
std::optional<Alcance> PerguntarAlcance(AcaoNaOcorrencia acao);

// The buttons, from the left ("&" before the letter that presses each).
inline constexpr const char* BotaoSomenteEste = "&Somente este";
inline constexpr const char* BotaoEsteEOsSeguintes = "&Este e os seguintes";
inline constexpr const char* BotaoCancelar = "&Cancelar";
// What the box says (plain, as tests read it), per action.
inline constexpr const char* PerguntaAlcanceAlterar =
    "Atenção: Este lançamento é um dos vencimentos de um lançamento recorrente. Você deseja alterar somente este "
    "vencimento ou este e os seguintes?";
inline constexpr const char* PerguntaAlcanceExcluir =
    "Atenção: Este lançamento é um dos vencimentos de um lançamento recorrente. Você deseja excluir somente este "
    "vencimento ou este e os seguintes? Esta operação não poderá ser desfeita.";

}  // namespace fintaro
