#pragma once
// What start-up, connection and error handling call of the maintenance screens and of the
// main window. Those screens set these when they are part of the program; until then the
// stand-ins below serve: no program update, the update script left in place, a message and
// the end where the settings or restore screen would open, the error report in a plain box,
// no screen capture, and a plain main window.

#include <functional>
#include <string>

namespace vb {
class Form;
}

namespace fintaro {

struct Manutencao {
    // VerificarAtualizacao(application id): a newer version is offered.
    std::function<bool(const std::string&)> VerificarAtualizacao;
    // XTelaAssistenteAtualizacoes.Exibir: True when an installer was started.
    std::function<bool()> ExibirAssistenteAtualizacoes;
    std::function<bool()> AssistenteCarregado;
    // FConfiguracoes.Exibir after a failed connection.
    std::function<void()> ExibirConfiguracoes;
    // FAplicarAtualizacoes shown modally on the open connection ("\Sql\update.sql").
    std::function<void()> AplicarAtualizacoes;
    // FRestaurarCopiaSeguranca shown modeless; false when nothing was shown.
    std::function<bool()> MostrarRestauracao;
    // FRelatorioErros shown modally with the report text.
    std::function<void(const std::string&)> MostrarRelatorioErros;
    std::function<bool()> RelatorioErrosCarregado;
    // XScreen.CapturarTela: the path of the capture, empty when none was made.
    std::function<std::string()> CapturarTela;

    // TPrincipal: loaded, and shown modeless.
    std::function<bool()> PrincipalCarregado;
    std::function<void()> MostrarPrincipal;
};

// The hooks in force (the stand-ins until someone replaces them).
Manutencao& manutencao();
// Puts every stand-in back (tests).
void RestaurarManutencaoPadrao();

}  // namespace fintaro
