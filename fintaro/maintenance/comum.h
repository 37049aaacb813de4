#pragma once
// What the maintenance screens share: the program folder's paths, names in the private
// temporary folder, and putting the screens behind the start-up's hooks.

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

// The box that tells a user who is not the program folder's owner why the backup option on
// exit cannot be changed (the option is the owner's, as is every option of the data).
void AvisarOpcaoCopiaDoDono();

// The private temporary folder ("TEMP"); empty when it cannot be made.
std::string PastaTemporaria();
// Four two-digit groups joined by "." (QJ_GerarNumeroAleatorio(".", 4, 99)).
std::string TextoAleatorio();

// While it lives, a file-size limit the user's session sets (ulimit -f) makes a write past it
// fail (EFBIG), which the backup and the restore tell, instead of ending the program on the spot
// (SIGXFSZ) with the user told nothing.
class LimiteDeTamanhoSemFim {
public:
    LimiteDeTamanhoSemFim();
    ~LimiteDeTamanhoSemFim();
    LimiteDeTamanhoSemFim(const LimiteDeTamanhoSemFim&) = delete;
    LimiteDeTamanhoSemFim& operator=(const LimiteDeTamanhoSemFim&) = delete;

private:
    void (*antes_)(int) = nullptr;
};

// Connects the Click of the form's button array "USBtn", indexes 0 to `ultimo`, to `clique`.
void LigarBotoes(vb::Form& f, int ultimo, std::vector<com::ScopedConnection>& conexoes,
                 const std::function<void(int)>& clique);

// Registers the control classes the maintenance forms use beyond the start-up's.
void RegistrarControlesManutencao();

// Puts the maintenance screens behind the start-up's hooks (update check and wizard,
// settings, update script, restore, error report, screen capture).
void InstalarManutencao();

}  // namespace fintaro
