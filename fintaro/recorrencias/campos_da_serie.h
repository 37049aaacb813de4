#pragma once
// The rule's part of the recurring form: how often (every N days; every N weeks on a weekday;
// every two weeks; every N months on day N or the last business day; every N years), what a
// due date on a day without banking does, how it ends, the days of notice, how many months ahead
// its bills are made, whether the amount is an estimate or paid by automatic debit, and, for a series begun in the past, what to do with what fell due already.
// Beside them a preview of the next due dates, the moves off weekends and holidays shown,
// kept up to date as the boxes change.

#include <optional>
#include <string>
#include <vector>

#include "fintaro/recorrencias/recorrencias.h"
#include "platform/com/event.h"

namespace vb {
class Control;
class Form;
}  // namespace vb
namespace pelisk {
class USCheckBox;
class USComboBox;
class USFlexGrid;
class USTextBoxEx;
}  // namespace pelisk

namespace fintaro {

// The kinds of the "Repetir" box, in its order; Quinzenal is weekly every two weeks.
enum class Frequencia : int { Mensal = 0, Anual = 1, Semanal = 2, Quinzenal = 3, Diaria = 4 };

class CamposDaSerie {
public:
    // The preview of the next dates: written by the form, a while after the typing, never
    // anything the person typed (no unsaved change).
    static constexpr const char* GradeDaPrevia = "GridPrevia";
    // Binds the boxes of the form by their names and fills the lists.
    void ligar(vb::Form& f, std::vector<com::ScopedConnection>& conexoes);
    // A new series: first date today, monthly on that day, no end, a week's notice.
    void limpar();
    // A stored series shown to be edited from its first date `inicio` (its next due date): its
    // past is not asked about.
    void mostrar(const recorrencias::Recorrencia& r, recorrencias::Dia inicio);
    // The rule, notice and estimate into `r`, and what to do with what fell due; false after
    // a balloon on the box that is wrong.
    bool montar(recorrencias::Recorrencia& r, recorrencias::Passadas& passadas);
    // An edit of a stored series asks nothing about the past.
    void editando(bool sim) { editando_ = sim; }
    // The boxes' enabling and the preview, as the boxes now say.
    void atualizar();
    // The preview's texts (tests), written now if the typing's pause has not come yet.
    std::vector<std::string> previa();

private:
    // A box that makes no series: the balloon the form shows on it.
    struct Recusa {
        vb::Control* caixa = nullptr;
        std::string motivo;
        int icone = 2;
    };
    // The rule as the boxes say it; nullopt while a box says none, and then, with `recusa`, the
    // box and why. The preview reads it quietly.
    std::optional<vencimentos::Serie> ler(Recusa* recusa = nullptr) const;
    void frequencia_mudou();
    void escrever_previa();

    vb::Form* form_ = nullptr;
    pelisk::USComboBox *periodo_ = nullptr, *dia_ = nullptr, *dia_semana_ = nullptr, *ajuste_ = nullptr, *fim_ = nullptr,
                       *passadas_ = nullptr;
    pelisk::USTextBoxEx *inicio_ = nullptr, *intervalo_ = nullptr, *ate_ = nullptr, *quantidade_ = nullptr,
                        *lembrete_ = nullptr, *horizonte_ = nullptr;
    pelisk::USCheckBox *variavel_ = nullptr, *debito_ = nullptr;
    pelisk::USFlexGrid* grade_ = nullptr;
    // The calendar read once for the form: the preview changes with every key.
    std::optional<vencimentos::Calendario> calendario_;
    Frequencia anterior_ = Frequencia::Mensal;
    recorrencias::Passado passado_;
    bool previa_pendente_ = false;
    bool editando_ = false;
    bool dia_semana_escolhido_ = false;
    bool atualizando_ = false;
};

}  // namespace fintaro
