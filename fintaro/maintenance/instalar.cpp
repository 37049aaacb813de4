/*
 * Connects the start-up code to the maintenance screens by filling the hooks of the object
 * manutencao() returns with lambdas that forward to windows and functions declared here. A caller
 * then needs only the hooks' header, but InstalarManutencao has to run before it uses them, as the
 * test fixture does in its SetUp.
 */
#include "fintaro/maintenance/FAplicarAtualizacoes.h"
#include "fintaro/maintenance/FConfiguracoes.h"
#include "fintaro/maintenance/FRelatorioErros.h"
#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/XScreen.h"
#include "fintaro/maintenance/XTelaAssistenteAtualizacoes.h"
#include "fintaro/maintenance/XTelaCopiaSeguranca.h"
#include "fintaro/maintenance/comum.h"
#include "fintaro/maintenance/modUpdates.h"
#include "fintaro/startup/manutencao.h"

namespace fintaro {

void InstalarManutencao() {
    RegistrarControlesManutencao();
    Manutencao& m = manutencao();
    m.VerificarAtualizacao = [](const std::string& id) { return VerificarAtualizacao(id); };
    m.ExibirAssistenteAtualizacoes = [] { return XTelaAssistenteAtualizacoes::Exibir(); };
    m.AssistenteCarregado = [] { return XTelaAssistenteAtualizacoes::Carregado(); };
    m.ExibirConfiguracoes = [] { FConfiguracoes::Exibir(); };
    m.AplicarAtualizacoes = [] { FAplicarAtualizacoes::Mostrar(); };
    m.LimparRestauracao = [] {
        // One hook covers two clean-ups: the interrupted restore's, then the interrupted copy's.
        LimparRestauracaoInterrompida();
        LimparCopiaInterrompida();
    };
    m.MostrarRestauracao = [] {
        FRestaurarCopiaSeguranca::Mostrar();
        // True whatever came of the window; the hook does not tell whether anything was restored.
        return true;
    };
    m.MostrarRelatorioErros = [](const std::string&) { FRelatorioErros::Mostrar(); };
    m.RelatorioErrosCarregado = [] { return FRelatorioErros::Carregado(); };
    m.CapturarTela = [] { return XScreen::CapturarTela(); };
}

}  // namespace fintaro
