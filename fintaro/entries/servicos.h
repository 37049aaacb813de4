#pragma once
// What the entry screens call of other screens: the register forms and pick lists beside
// their combo boxes, the main window's refreshes and the report driver, and the validation
// balloon. Each stands behind a hook (tests answer through them); by default they call the
// register forms and lists, the main window's refresh hook and the report driver.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vb {
class Form;
}

namespace fintaro {

struct CabecalhoLancamento;
struct ParcelaLancamento;

struct ServicosLancamentos {
    // Register forms (Incluir) and pick lists (Selecionar): each does nothing and returns 0
    // while its form is open; the form object is released after the call.
    std::function<std::int32_t()> IncluirConta, SelecionarConta, IncluirCategoria, SelecionarCategoria;
    std::function<std::int32_t(int grupo)> IncluirContato, SelecionarContato;
    // TPrincipal.InicializarFuncoes and TPrincipal.ListarContas.
    std::function<void()> InicializarFuncoes, ListarContas;
    // ReportConfig (titulo, sql, exportar em PDF, arquivo): true when the report ran.
    std::function<bool(const std::string&, const std::string&, bool, const std::string&)> ReportConfig;
};

ServicosLancamentos& servicos();

void RestaurarServicosPadrao();

// Runs after an entry form saved an entry and stays open with it (before it offers a new one):
// what was saved, for a word about it beside the form (the budget's balloon for an expense that
// took its category past its budget). Set by the budget's module at start.
inline std::function<void(vb::Form& formulario, const CabecalhoLancamento& cab,
                          const std::vector<ParcelaLancamento>& parcelas)>
    AoGravarLancamento;

// The validation balloon is the program's one (fintaro/startup/mensagens.h).

}  // namespace fintaro
