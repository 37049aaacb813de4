#pragma once
// What the entry screens call of other screens: the register forms and pick lists beside
// their combo boxes, the main window's refreshes and the report driver, and the validation
// balloon. Each stands behind a hook (tests answer through them); by default they call the
// register forms and lists, the main window's refresh hook and the report driver.

#include <cstdint>
#include <functional>
#include <string>

namespace vb {
class Control;
}

namespace fintaro {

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

// The validation balloon: title "Atenção!", the message, the control pointed at, the icon
// (2 warning, 3 error). Showing one removes the one before and gives the control the focus.
void MostrarBalao(const std::string& mensagem, vb::Control& controle, int icone);
void RemoverBalao();
// A change or a mouse press in a box: the balloon goes, unless the change comes from the
// balloon's own showing (the focus it gives may reformat the box).
void RemoverBalaoDaCaixa();
// The window of the control the last balloon pointed at (kept after RemoverBalao).
std::intptr_t BalaoToolhWnd();

struct BalaoLancamentos {
    std::string controle;  // "USBtn(7)", "txtData"
    std::string mensagem;
    int icone = 0;
    bool visivel = false;
};
const BalaoLancamentos& UltimoBalao();

}  // namespace fintaro
