#pragma once
// What the maintenance screens share: the program folder's paths, names in the private
// temporary folder, the balloon tips of the screens, and putting the screens behind the
// start-up's hooks.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/event.h"

namespace vb {
class Control;
class Form;
}  // namespace vb

namespace fintaro {

// The program folder (App.Path) and its parts.
std::string PastaProgramaManutencao();
std::string PastaBackups();

// The private temporary folder ("TEMP"); empty when it cannot be made.
std::string PastaTemporaria();
// Four two-digit groups joined by "." (QJ_GerarNumeroAleatorio(".", 4, 99)).
std::string TextoAleatorio();

// The balloon tip of a screen: title "Atenção!", background &HE1FFFF, not centred; icon 2
// warning, 3 error. Until the library's balloon is part of the program the text shows as
// the control's tip; tests read the last one.
struct BalaoManutencao {
    std::string controle;  // "Name" or "Name(i)"; empty when none is open
    std::string texto;
    int icone = 0;
};
void MostrarBalaoManutencao(vb::Control& controle, const std::string& texto, int icone = 2);
void RemoverBalaoManutencao();
const BalaoManutencao& BalaoAtual();
// The last balloon shown, also after it was removed (tests).
const BalaoManutencao& UltimoBalaoManutencao();

// Connects the Click of the form's button array "USBtn", indexes 0 to `ultimo`, to `clique`.
void LigarBotoes(vb::Form& f, int ultimo, std::vector<com::ScopedConnection>& conexoes,
                 const std::function<void(int)>& clique);

// Registers the control classes the maintenance forms use beyond the start-up's.
void RegistrarControlesManutencao();

// Puts the maintenance screens behind the start-up's hooks (update check and wizard,
// settings, update script, restore, error report, screen capture).
void InstalarManutencao();

}  // namespace fintaro
