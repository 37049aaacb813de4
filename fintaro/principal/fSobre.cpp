/*
 * Runs an about window through one default instance, which the static methods reach through
 * PadraoSobre. Loading fills the version and address labels and connects the link's events to the
 * lblSite handlers, which find the label again by name on each call. Unloading drops those
 * connections, then gives up the default instance.
 */
#include "fintaro/principal/fSobre.h"

#include "fintaro/startup/formularios.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/frame/USLabel.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/system/settings.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using PadraoSobre = InstanciaPadrao<fSobre>;

std::string EnderecoSite() { return vb::GetSetting(NomeProduto, "Principal", "Endereço do site"); }

fSobre::fSobre() {
    Name("fSobre");
    form_file(ArquivoFormulario("fSobre"));
}

fSobre::~fSobre() = default;

fSobre& fSobre::Obter() { return PadraoSobre::obter(); }
fSobre* fSobre::Instancia() { return PadraoSobre::atual().get(); }
// The instance is tested before its flag is read, so with none present the answer is false.
bool fSobre::Carregado() { return PadraoSobre::atual() && PadraoSobre::atual()->carregado_; }

void fSobre::Mostrar(vb::Form* dono) {
    // This reference keeps the form alive through Show, even if an unload meanwhile releases the
    // default instance.
    com::Ref<fSobre> f(&PadraoSobre::obter());
    f->Show(0, dono);
}

void fSobre::Form_Load() {
    Rotina("fSobre", "Form_Load", [&](std::int32_t& passo) {
        passo = 1;
        carregado_ = true;
        passo = 2;
        if (auto* v = dynamic_cast<vb::Label*>(controls().find("lblVersao", 0)))
            v->Caption(std::to_string(vb::App().Major) + "." + std::to_string(vb::App().Minor));
        passo = 3;
        // The revision is padded to two digits: 7 shows as "07", 12 as "12".
        if (auto* r = dynamic_cast<vb::Label*>(controls().find("lblVersao", 1)))
            r->Caption(vb::Format(vb::Variant(std::int32_t(vb::App().Revision)), "00"));
        passo = 4;
        if (auto* site = dynamic_cast<pelisk::USLabel*>(controls().find("lblSite"))) {
            site->Caption(EnderecoSite());
            // The handlers capture this, so their connections are kept in conexoes_ and must not
            // outlive the form.
            conexoes_.emplace_back(site->Click.connect([this] { lblSite_Click(); }));
            conexoes_.emplace_back(site->MouseMove.connect(
                [this](std::int16_t&, std::int16_t&, float&, float&) { lblSite_MouseMove(); }));
            conexoes_.emplace_back(site->MouseExit.connect([this] { lblSite_MouseExit(); }));
        }
    });
}

void fSobre::Form_Unload(int& Cancel) {
    (void)Cancel;
    // Cleared before soltar, which may drop the last reference to this object and its members.
    conexoes_.clear();
    PadraoSobre::soltar(this);
}

// The pointer over the box itself, off the link: the link loses its underline.
void fSobre::Form_MouseMove(std::int16_t, std::int16_t, float, float) { lblSite_MouseExit(); }

void fSobre::lblSite_Click() {
    // Read anew at each click, so a setting changed since the load is followed even though the
    // caption still shows the old one.
    const std::string endereco = EnderecoSite();
    if (!endereco.empty()) Qj().QJ_AbrirUrl(endereco);
}

void fSobre::lblSite_MouseMove() {
    // Moves repeat while the pointer is over the link; the property is written only when the
    // underline is off.
    if (auto* site = dynamic_cast<pelisk::USLabel*>(controls().find("lblSite")))
        if (!site->FontUnderline()) site->FontUnderline(true);
}

void fSobre::lblSite_MouseExit() {
    if (auto* site = dynamic_cast<pelisk::USLabel*>(controls().find("lblSite")))
        if (site->FontUnderline()) site->FontUnderline(false);
}

}  // namespace fintaro
