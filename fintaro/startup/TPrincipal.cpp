/*
 * Keeps the main window as a single default instance that Mostrar shows and Form_Unload gives up.
 * Between the two, Carregado and Instancia look at that instance without creating it through
 * obter.
 */
#include "fintaro/startup/TPrincipal.h"

#include <vector>

#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using Padrao = InstanciaPadrao<TPrincipal>;

TPrincipal::TPrincipal() {
    Name("TPrincipal");
    form_file(ArquivoFormulario("TPrincipal"));
}

void TPrincipal::Mostrar() {
    com::Ref<TPrincipal> f(&Padrao::obter());
    f->Show();
}

// The first test covers the time when no instance is held.
bool TPrincipal::Carregado() { return Padrao::atual() && Padrao::atual()->loaded(); }
TPrincipal* TPrincipal::Instancia() { return Padrao::atual().get(); }

void TPrincipal::Form_Load() {
    if (auto* usuario = dynamic_cast<vb::Label*>(controls().find("lblUsuario")))
        usuario->Caption("Usuário: " + NomeUsuario);
    VerificarVersaoDb();
}

void TPrincipal::Form_Unload(int& Cancel) {
    (void)Cancel;
    // The connection outlasts the other forms' closing, and the instance is released last.
    FecharFormularios(this, false);
    DesconectarDb();
    Padrao::soltar(this);
}

}  // namespace fintaro
