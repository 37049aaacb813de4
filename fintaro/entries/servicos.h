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

// What other modules have to say of an entry a form just saved (the budget: an expense that took
// its category past its budget); empty for nothing. The form says it beside its category field
// when it stays open, in a message when the save closes it. Set by the budget's module at start.
inline std::function<std::string(const CabecalhoLancamento& cab, const std::vector<ParcelaLancamento>& parcelas)>
    AvisoAoGravarLancamento;

// The validation balloon is the program's one (fintaro/startup/mensagens.h).

}  // namespace fintaro
