/*
 * Runs a plain main window through one default instance held by InstanciaPadrao. Mostrar obtains
 * and shows it, loading fills in the user name and checks the schema version, and unloading closes
 * other forms, disconnects and releases the instance.
 */
#include "fintaro/startup/PrincipalProvisorio.h"

#include <vector>

#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using Padrao = InstanciaPadrao<PrincipalProvisorio>;

PrincipalProvisorio::PrincipalProvisorio() {
    Name("PrincipalProvisorio");
    form_file(ArquivoFormulario("PrincipalProvisorio"));
}

void PrincipalProvisorio::Mostrar() {
    // The local reference keeps the form alive for the whole of Show.
    com::Ref<PrincipalProvisorio> f(&Padrao::obter());
    f->Show();
}

bool PrincipalProvisorio::Carregado() { return Padrao::atual() && Padrao::atual()->loaded(); }
PrincipalProvisorio* PrincipalProvisorio::Instancia() { return Padrao::atual().get(); }

void PrincipalProvisorio::Form_Load() {
    if (auto* usuario = dynamic_cast<vb::Label*>(controls().find("lblUsuario")))
        usuario->Caption("Usuário: " + NomeUsuario);
    VerificarVersaoDb();
}

void PrincipalProvisorio::Form_Unload(int& Cancel) {
    (void)Cancel;
    // Other forms close while the connection is still open.
    FecharFormularios(this, false);
    DesconectarDb();
    Padrao::soltar(this);
}

}  // namespace fintaro
