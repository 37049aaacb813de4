#include "fintaro/principal/telas.h"

#include "platform/user/user.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

namespace fintaro {

TelasPrincipal& telas() {
    static TelasPrincipal t;
    return t;
}

bool TelaCarregada(const std::string& nome) {
    auto it = telas().telas.find(nome);
    return it != telas().telas.end() && it->second.Carregado && it->second.Carregado();
}

void AbrirTela(const std::string& nome, vb::Form* dono, bool ampulheta) {
    auto it = telas().telas.find(nome);
    if (it == telas().telas.end() || !it->second.Mostrar) return;
    if (it->second.Carregado && it->second.Carregado()) {
        // The open screen comes to the front, over whatever hid it (another program, or a
        // desktop that stacked the main window over it).
        for (vb::Form* f : vb::Forms()) {
            if (f->Name() != nome || !f->loaded() || !f->Visible()) continue;
            if (f->WindowState() == 1) f->WindowState(0);
            // Raised also when it is the active window already: a program's window mapped
            // over it, where no window manager runs, tells this program nothing.
            win::BringWindowToTop(f->hWnd());
            win::SetActiveWindow(f->hWnd());
            break;
        }
        return;
    }
    if (ampulheta) vb::Screen().MousePointer = vb::vbArrowHourglass;
    it->second.Mostrar(dono);
}

}  // namespace fintaro
