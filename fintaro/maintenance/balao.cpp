// The balloon tips of the maintenance screens, through the library's QJ_TOOLTIP.
#include "fintaro/maintenance/comum.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "platform/vb/control.h"

namespace fintaro {

namespace {
BalaoManutencao& atual() {
    static BalaoManutencao b;
    return b;
}
BalaoManutencao& ultimo() {
    static BalaoManutencao b;
    return b;
}
com::Ref<vb::Control>& dono() {
    static com::Ref<vb::Control> c;
    return c;
}
// The balloon of the maintenance screens (one at a time), kept for the whole run: it is
// never destroyed after the windows it points at are gone.
pelisk::QJ_TOOLTIP& dica() {
    static auto* t = new com::Ref<pelisk::QJ_TOOLTIP>(com::make_ref<pelisk::QJ_TOOLTIP>());
    return **t;
}
}  // namespace

void MostrarBalaoManutencao(vb::Control& controle, const std::string& texto, int icone) {
    RemoverBalaoManutencao();
    atual() = {controle.display_name(), texto, icone};
    ultimo() = atual();
    dono() = com::Ref<vb::Control>(&controle);
    dica().ShowToolTip("Atenção!", texto, controle, static_cast<pelisk::iIconType>(icone), false, 0xE1FFFF, 0);
}

void RemoverBalaoManutencao() {
    if (dono()) dica().DestroyToolTip();
    dono() = nullptr;
    atual() = {};
}

const BalaoManutencao& BalaoAtual() { return atual(); }
const BalaoManutencao& UltimoBalaoManutencao() { return ultimo(); }

}  // namespace fintaro
