#include "fintaro/setup/FPrimeiroUso.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fintaro/startup/controles.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "platform/display/display.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

FPrimeiroUso::FPrimeiroUso() {
    Name("FPrimeiroUso");
    form_file(ArquivoFormulario("FPrimeiroUso"));
}

void FPrimeiroUso::Form_Load() {
    Move((vb::Screen().Width() - Width()) / 2, (vb::Screen().Height() - Height()) / 2);
    if (auto* passo = dynamic_cast<vb::Label*>(controls().find("lblPasso"))) passo_ = passo->Caption();
}

void FPrimeiroUso::Passo(int percent, const std::string& texto) {
    passo_ = texto;
    if (auto* passo = dynamic_cast<vb::Label*>(controls().find("lblPasso"))) passo->Caption(texto);
    if (auto* barra = dynamic_cast<pelisk::USProgressBar*>(controls().find("pgbPreparo")))
        barra->Percent(std::clamp(percent, 0, 100));
    Refresh();
    vb::DoEvents();
}

bool AbrirTelaDoInstalador() {
    static const bool aberta = [] {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* escolha = std::getenv("PELISK_DISPLAY");
        if ((!x11 || !*x11) && (!wayland || !*wayland)) return false;
        if (escolha && std::strcmp(escolha, "headless") == 0) return false;
        // The program's windows are of the class its menu entry names; this program's name is
        // another, and SDL would take it.
        ::setenv("SDL_VIDEO_X11_WMCLASS", "fintaro", 1);
        // Only on a display that opened: a window on no display would wait for good.
        auto tela = display::make_sdl();
        if (!tela) return false;
        display::replace(std::move(tela));
        IdentificarPrograma();
        return true;
    }();
    return aberta;
}

com::Ref<FPrimeiroUso> MostrarPrimeiroUso() {
    if (!AbrirTelaDoInstalador()) return {};
    RegistrarControles();
    // The program's own forms take it from the maintenance screens; this one is the set-up's.
    pelisk::USProgressBar::register_class();
    com::Ref<FPrimeiroUso> f = com::make_ref<FPrimeiroUso>();
    try {
        f->Show();
        vb::DoEvents();
    } catch (const vb::Error& e) {
        // A form file that cannot be read (a damaged installation) takes nothing from the
        // set-up: it goes on without its window, and says why.
        std::fprintf(stderr, "fintaro-setup: a janela da preparação não abriu: %s\n", e.description().c_str());
        return {};
    }
    return f;
}

}  // namespace fintaro
