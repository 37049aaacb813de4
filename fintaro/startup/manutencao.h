#pragma once
// What start-up, connection and error handling call of the maintenance screens and of the
// main window. The program sets them before Main runs (InstalarManutencao, InstalarPrincipal);
// a hook left empty does nothing. Tests that run without those screens install stand-ins of
// their own.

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
    // Once connected: what a restore cut short left behind goes.
    std::function<void()> LimparRestauracao;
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

// The hooks in force.
Manutencao& manutencao();

}  // namespace fintaro
