/*
 * Drives start-up through window events on one default instance, which the static methods reach
 * through Padrao and Form_Unload gives up. Form_Load has to find the timer before Form_Activate
 * can enable it, because its tick leads on to the next window.
 */
#include "fintaro/startup/FSplash.h"

#include "fintaro/startup/FLogin.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using Padrao = InstanciaPadrao<FSplash>;

FSplash::FSplash() {
    Name("FSplash");
    form_file(ArquivoFormulario("FSplash"));
}

FSplash::~FSplash() = default;

void FSplash::Mostrar() {
    // A new instance for each showing.
    if (Padrao::atual() && !Padrao::atual()->loaded()) Padrao::soltar(Padrao::atual().get());
    com::Ref<FSplash> f(&Padrao::obter());
    f->Show();
}

FSplash* FSplash::Instancia() { return Padrao::atual().get(); }

bool FSplash::Carregado() { return Padrao::atual() && Padrao::atual()->carregado_; }

void FSplash::Esconder() {
    if (Padrao::atual()) Padrao::atual()->Hide();
}

void FSplash::Reexibir() {
    if (Padrao::atual()) {
        Padrao::atual()->Visible(true);
        vb::DoEvents();
    }
}

void FSplash::Form_Load() {
    // Centres the form: a width of 6000 on a screen of 15360 gives a left edge of 4680.
    Move((vb::Screen().Width() - Width()) / 2, (vb::Screen().Height() - Height()) / 2);
    TI = dynamic_cast<vb::TimerControl*>(controls().find("TI"));
    if (TI) conexoes_.emplace_back(TI->TimerEvent.connect([this] { TI_Timer(); }));
}

void FSplash::Form_Activate() {
    // Showing the form again can activate it again; the flag, set before DoEvents, keeps the
    // start-up from running twice.
    if (carregado_) return;
    carregado_ = true;
    vb::Screen().MousePointer = vb::vbArrowHourglass;
    vb::DoEvents();
    Manutencao& m = manutencao();
    if (m.VerificarAtualizacao && m.VerificarAtualizacao("013")) {
        Hide();
        // True ends the start-up here; false, or no assistant set, brings the splash back and goes
        // on to connect.
        if (m.ExibirAssistenteAtualizacoes && m.ExibirAssistenteAtualizacoes()) {
            Unload();
            return;
        }
        Visible(true);
        vb::DoEvents();
    }
    if (ConectarDb(true)) {
        if (TI) TI->Enabled(true);
    } else {
        if (m.ExibirConfiguracoes) m.ExibirConfiguracoes();
        Unload();
    }
}

void FSplash::TI_Timer() {
    // Stopped first, so that the next window opens once.
    if (TI) TI->Enabled(false);
    // Form_Unload drops Padrao's reference; this one keeps the object alive until the method
    // returns.
    com::Ref<FSplash> manter(this);
    if (FinalizarSemPerguntar.empty()) {
        if (TotalUsuarios() < 1) {
            if (manutencao().MostrarPrincipal) manutencao().MostrarPrincipal();
        } else {
            FLogin::Mostrar();
        }
    }
    Unload();
}

void FSplash::Form_Unload(int& Cancel) {
    (void)Cancel;
    conexoes_.clear();
    Padrao::soltar(this);
}

}  // namespace fintaro
