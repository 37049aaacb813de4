/*
 * Gives the maintenance screens their folder paths, a warning box, random text and button wiring.
 * Paths are asked for at each call, not cached. Two parts touch state of the whole process: the
 * SIGXFSZ guard and the one-time control registration.
 */
#include "fintaro/maintenance/comum.h"

#include <csignal>

#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "platform/system/paths.h"
#include "platform/vb/control.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

namespace fintaro {

std::string PastaProgramaManutencao() { return vb::App().Path(); }
std::string PastaBackups() { return PastaProgramaManutencao() + "/Backups"; }

void AvisarOpcaoCopiaDoDono() {
    MsgBoxEx("<B>Atenção</B>: A opção <B>Mostrar opção de cópia de segurança ao finalizar</B> foi desabilitada "
             "porque a pasta do programa, <b>" +
                 PastaProgramaManutencao() +
                 "</b>, <u>pertence a outro usuário do sistema</u>. Somente o dono dessa pasta pode alterar as "
                 "opções dos seus dados: abra o programa com a conta desse usuário.",
             vb::vbExclamation);
}

std::string PastaTemporaria() { return win::Environ("TEMP"); }

// Signal handling is process-wide, so nested guards must end in reverse order for the first
// handler to come back.
LimiteDeTamanhoSemFim::LimiteDeTamanhoSemFim() : antes_(std::signal(SIGXFSZ, SIG_IGN)) {}
LimiteDeTamanhoSemFim::~LimiteDeTamanhoSemFim() {
    // SIG_ERR means the constructor changed nothing, so there is no handler to restore.
    if (antes_ != SIG_ERR) std::signal(SIGXFSZ, antes_);
}

std::string TextoAleatorio() { return Qj().QJ_GerarNumeroAleatorio(".", 4, 99); }


void LigarBotoes(vb::Form& f, int ultimo, std::vector<com::ScopedConnection>& conexoes,
                 const std::function<void(int)>& clique) {
    // The bound is inclusive: `ultimo` 2 tries indexes 0, 1 and 2, and an index without a USButton
    // is skipped. The handler copies `clique` and `i`, so it doesn't depend on this call's
    // variables.
    for (int i = 0; i <= ultimo; ++i)
        if (auto* b = dynamic_cast<pelisk::USButton*>(f.controls().find("USBtn", i)))
            conexoes.emplace_back(b->Click.connect([clique, i] { clique(i); }));
}

void RegistrarControlesManutencao() {
    static bool feito = false;
    if (feito) return;
    feito = true;
    pelisk::USProgressBar::register_class();
    pelisk::USAlphaImage::register_class();
}

}  // namespace fintaro
