#pragma once
// The screens the main window and its tray menu open, each behind a hook that the program
// sets from the screen's own module (InstalarPrincipal); tests put recorders in their place.
// A screen that is not set opens nothing and reads as not loaded.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vb {
class Form;
}

namespace fintaro {

struct Tela {
    std::function<bool()> Carregado;
    // Shown modeless, owned by `dono`.
    std::function<void(vb::Form* dono)> Mostrar;
};

struct TelasPrincipal {
    // By form name: "FCadUsuarios", "FCadContas", "FLanReceitasS", "FConfiguracoes", "FChart",
    // "fSobre", "FFiltroContasImp", ...
    std::map<std::string, Tela> telas;
    // FCadContas.CarregarTbl(code, True, owner).
    std::function<void(std::int32_t codigo, vb::Form* dono)> CarregarConta;
    // The invoice window on card `conta` (a card's row of the balances), owned by `dono`.
    std::function<void(std::int32_t conta, vb::Form* dono)> AbrirFatura;
    // CarregarTbl(code, True, owner) of an entry form ("FLanDespesas", "FLanDespesasS", ...).
    std::function<void(const std::string& formulario, std::int32_t codigo, vb::Form* dono)> CarregarLancamento;
    // Exibir(grouping) of a statement filter ("FFiltroReceitasImp", ...): modal, no owner.
    std::function<void(const std::string& filtro, int agrupamento)> ExibirFiltro;
    // ReportConfig(title, sql, mode 0, no PDF).
    std::function<void(const std::string& titulo, const std::string& sql)> Relatorio;
    // FLogin shown modally, owned by the main window.
    std::function<void(vb::Form* dono)> Login;
    // XTelaCopiaSeguranca shown modeless without owner (it closes the connection).
    std::function<void()> CopiaSeguranca;
    // Files dropped on the main window or handed over by second starts: the bank statements
    // among them (.ofx, .csv) to FImportarExtrato, owned by `dono`, the first opened and the
    // others waiting their turn.
    std::function<void(const std::vector<std::string>& arquivos, vb::Form* dono)> ImportarExtrato;
};

TelasPrincipal& telas();

// True when the screen is set and loaded.
bool TelaCarregada(const std::string& nome);
// The opening pattern of a command: a loaded screen is brought to the front; otherwise the
// busy pointer first (`ampulheta`) and the screen shown modeless owned by `dono`.
void AbrirTela(const std::string& nome, vb::Form* dono, bool ampulheta);

}  // namespace fintaro
