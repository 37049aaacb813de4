/*
 * Connects the main window to the other modules at run time through three shared sets of
 * callbacks: manutencao(), servicos() and telas(). InstalarPrincipal registers the control
 * classes, runs the installers of the recurrence, card and budget modules, and then fills in the
 * callbacks. Screens go into telas().telas under a text name, each as a pair: a test of whether
 * the screen is loaded and a function that shows it over an owner form. The small templates build
 * those pairs, one for each shape of static interface the screen classes have. Nothing is opened
 * here, and the callbacks must be in place before other code calls through them.
 */
#include "fintaro/cartoes/FFaturaCartao.h"
#include "fintaro/cartoes/instalar_cartoes.h"
#include "fintaro/entries/FLanDemonstrativoFinanceiro.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/FLanTransferencias.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/importacao/FRegrasImportacao.h"
#include "fintaro/maintenance/FConfiguracoes.h"
#include "fintaro/maintenance/XTelaCopiaSeguranca.h"
#include "fintaro/orcamento/FGastosCategoria.h"
#include "fintaro/orcamento/FOrcamento.h"
#include "fintaro/orcamento/instalar_orcamento.h"
#include "fintaro/principal/FLixeira.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/fSobre.h"
#include "fintaro/principal/telas.h"
#include "fintaro/recorrencias/FCadFeriados.h"
#include "fintaro/recorrencias/acoes_nas_telas.h"
#include "fintaro/recorrencias/FContasRecorrentes.h"
#include "fintaro/recorrencias/FLanRecorrente.h"
#include "fintaro/recorrencias/ocorrencias_nas_telas.h"
#include "fintaro/registers/cadastros.h"
#include "fintaro/registers/registros.h"
#include "fintaro/reports/FChart.h"
#include "fintaro/reports/FConfiguracoesRelatorios.h"
#include "fintaro/reports/FFiltros.h"
#include "fintaro/reports/relatorios.h"
#include "fintaro/startup/FLogin.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/frame/USGroupBox.h"
#include "fintaro/exportacao/FExportar.h"
#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/ribbon/USRibbon.h"
#include "pelisk2012/statusbar/USStatusBar.h"
#include "platform/chart/chart_control.h"

namespace fintaro {

namespace {

// An entry screen of the entries module: its instance read, made on showing.
template <class T>
Tela tela_lancamento() {
    // Instancia() is tested before it is followed, so asking about a screen that was never made
    // answers false and does not make one; only the show function goes through Obter().
    return {[] { return T::Instancia() && T::Instancia()->Carregado(); },
            [](vb::Form* dono) { T::Obter().Show(0, dono); }};
}

// For screens whose class answers Carregado() and Mostrar() statically, so no instance pointer is
// handled here. The helper has to match the class: tela_lancamento needs Instancia() and Obter()
// instead.
template <class T>
Tela tela_cadastro() {
    return {[] { return T::Carregado(); }, [](vb::Form* dono) { T::Mostrar(dono); }};
}

// A report screen: its instance read, shown through its own Mostrar.
template <class T>
Tela tela_relatorio() {
    return {[] { return T::Instancia() && T::Instancia()->Carregado(); }, [](vb::Form* dono) { T::Mostrar(dono); }};
}

// Fixes the filter's type at compile time while the grouping stays a run-time argument, which lets
// ExibirFiltro choose among the filters by name.
template <class T>
void exibir_filtro(int agrupamento) {
    T::Obter().Exibir(agrupamento);
}

// A filter that can be asked whether it is loaded but has no show function: its Exibir needs a
// grouping, and a show function receives only the owner. Code that shows screens from the table
// must test for the null; these filters open through ExibirFiltro.
template <class T>
Tela tela_filtro() {
    return {[] { return T::Instancia() && T::Instancia()->Carregado(); }, nullptr};
}

}  // namespace

// Kept apart from InstalarPrincipal and visible outside this unit, so the controls can be
// registered without installing any callback.
void RegistrarControlesDaPrincipal() {
    pelisk::USRibbon::register_class();
    pelisk::USStatusBar::register_class();
    pelisk::USImageList::register_class();
    pelisk::USAlphaImage::register_class();
    pelisk::USGroupBox::register_class();
    chart::ChartControl::register_class();
}

// The lambdas stored here capture nothing and look the window up when they are called. They can
// therefore be installed before the main window exists, and they hold no pointer that a closed
// window would leave dangling.
void InstalarPrincipal() {
    RegistrarControlesDaPrincipal();

    Manutencao& m = manutencao();
    m.PrincipalCarregado = [] { return TPrincipal::Carregado(); };
    m.MostrarPrincipal = [] { TPrincipal::Mostrar(); };

    // The module installers run before the assignments to s below, so if one of them set
    // InicializarFuncoes or ListarContas, the versions given here would replace it.
    ServicosLancamentos& s = servicos();
    InstalarRecorrencias();
    cartoes::InstalarCartoes();
    InstalarOrcamento();
    InstalarAcoesDeRecorrencia();
    s.InicializarFuncoes = [] {
        // With no main window there is nothing to refresh, and the call does nothing.
        if (TPrincipal* p = TPrincipal::Instancia()) p->InicializarFuncoes();
    };
    // The registers' and the settings screen's refresh of the main window.
    InicializarFuncoesPrincipal = [] {
        if (TPrincipal* p = TPrincipal::Instancia()) p->InicializarFuncoes();
    };
    s.ListarContas = [] {
        if (TPrincipal* p = TPrincipal::Instancia()) p->ListarContas();
    };

    // The keys are plain text that the compiler cannot check: a caller must use exactly the same
    // spelling. Assigning to a name already in the table replaces its entry.
    TelasPrincipal& t = telas();
    t.telas["FLanReceitasS"] = tela_lancamento<FLanReceitasS>();
    t.telas["FLanDespesasS"] = tela_lancamento<FLanDespesasS>();
    t.telas["FLanReceitas"] = tela_lancamento<FLanReceitas>();
    t.telas["FLanDespesas"] = tela_lancamento<FLanDespesas>();
    t.telas["FLanTransferencias"] = tela_lancamento<FLanTransferencias>();
    t.telas["FLanDemonstrativoFinanceiro"] = tela_lancamento<FLanDemonstrativoFinanceiro>();
    t.telas["FCadCategorias"] = tela_cadastro<FCadCategorias>();
    t.telas["FCadTiposConta"] = tela_cadastro<FCadTiposConta>();
    t.telas["FCadContas"] = tela_cadastro<FCadContas>();
    t.telas["FCadContatos"] = tela_cadastro<FCadContatos>();
    t.telas["FCadUsuarios"] = tela_cadastro<FCadUsuarios>();
    t.telas["FCadFeriados"] = tela_cadastro<FCadFeriados>();
    t.telas["FLanReceitasR"] = tela_lancamento<FLanReceitasR>();
    t.telas["FLanDespesasR"] = tela_lancamento<FLanDespesasR>();
    t.telas["FLanTransferenciasR"] = tela_lancamento<FLanTransferenciasR>();
    t.telas["FContasRecorrentes"] = tela_cadastro<FContasRecorrentes>();
    t.telas["FConfiguracoes"] = {[] { return FConfiguracoes::Carregado(); },
                                 [](vb::Form* dono) { FConfiguracoes::Mostrar(dono); }};
    t.telas["FConfiguracoesRelatorios"] = tela_relatorio<FConfiguracoesRelatorios>();
    t.telas["FChart"] = tela_relatorio<FChart>();
    t.telas["FOrcamento"] = tela_relatorio<FOrcamento>();
    t.telas["FGastosCategoria"] = tela_relatorio<FGastosCategoria>();
    t.telas["FLixeira"] = tela_relatorio<FLixeira>();
    t.telas["FFiltroContasImp"] = tela_relatorio<FFiltroContasImp>();
    t.telas["FFiltroClientesImp"] = tela_relatorio<FFiltroClientesImp>();
    t.telas["FFiltroFornecedoresImp"] = tela_relatorio<FFiltroFornecedoresImp>();
    // These four entries carry no show function, so each name must also have its line in
    // ExibirFiltro below; a filter added here alone could not be opened by name.
    t.telas["FFiltroReceitasImp"] = tela_filtro<FFiltroReceitasImp>();
    t.telas["FFiltroDespesasImp"] = tela_filtro<FFiltroDespesasImp>();
    t.telas["FFiltroReceitasDespesasImp"] = tela_filtro<FFiltroReceitasDespesasImp>();
    t.telas["FFiltroTransferenciasImp"] = tela_filtro<FFiltroTransferenciasImp>();
    // The name picks the type: "FFiltroDespesasImp" with agrupamento 2 ends in
    // FFiltroDespesasImp::Obter().Exibir(2). The names differ, so at most one line acts, and an
    // unknown name does nothing and reports nothing.
    t.ExibirFiltro = [](const std::string& filtro, int agrupamento) {
        if (filtro == "FFiltroReceitasImp") exibir_filtro<FFiltroReceitasImp>(agrupamento);
        if (filtro == "FFiltroDespesasImp") exibir_filtro<FFiltroDespesasImp>(agrupamento);
        if (filtro == "FFiltroReceitasDespesasImp") exibir_filtro<FFiltroReceitasDespesasImp>(agrupamento);
        if (filtro == "FFiltroTransferenciasImp") exibir_filtro<FFiltroTransferenciasImp>(agrupamento);
    };
    t.CarregarConta = [](std::int32_t codigo, vb::Form* dono) { FCadContas::Exibir(codigo, dono); };
    t.telas["FFaturaCartao"] = {[] { return FFaturaCartao::Carregado(); },
                                [](vb::Form* dono) { FFaturaCartao::Mostrar(dono); }};
    // Opens the same screen as the "FFaturaCartao" entry but passes an account too, which the
    // table's show function has no parameter for.
    t.AbrirFatura = [](std::int32_t conta, vb::Form* dono) { FFaturaCartao::Mostrar(dono, conta); };
    t.telas["FExportar"] = {[] { return FExportar::Carregado(); }, [](vb::Form* dono) { FExportar::Mostrar(dono); }};
    t.telas["fSobre"] = {[] { return fSobre::Carregado(); }, [](vb::Form* dono) { fSobre::Mostrar(dono); }};
    // Opens an existing entry by its code in the form named. Only these four forms are handled:
    // another name, such as "FLanTransferencias", passes every test and returns silently.
    t.CarregarLancamento = [](const std::string& forma, std::int32_t codigo, vb::Form* dono) {
        if (forma == "FLanReceitasS") FLanReceitasS::Obter().CarregarTbl(codigo, true, dono);
        if (forma == "FLanDespesasS") FLanDespesasS::Obter().CarregarTbl(codigo, true, dono);
        if (forma == "FLanReceitas") FLanReceitas::Obter().CarregarTbl(codigo, true, dono);
        if (forma == "FLanDespesas") FLanDespesas::Obter().CarregarTbl(codigo, true, dono);
    };
    t.Relatorio = [](const std::string& titulo, const std::string& sql) { ReportConfig(titulo, sql); };
    t.Login = [](vb::Form* dono) { FLogin::Mostrar(dono); };
    t.CopiaSeguranca = [] { XTelaCopiaSeguranca::Mostrar(); };
    t.telas["FImportarExtrato"] = {[] { return FImportarExtrato::Instancia() && FImportarExtrato::Instancia()->Carregado(); },
                                   [](vb::Form* dono) { FImportarExtrato::Mostrar(dono); }};
    // Mostrar takes no owner here; the unnamed parameter is there only to fit the signature the
    // table's show functions share.
    t.telas["FRegrasImportacao"] = {[] { return FRegrasImportacao::Carregado(); },
                                    [](vb::Form*) { FRegrasImportacao::Mostrar(); }};
    // Keeps the files ArquivoDeExtrato accepts, in the order given. If it accepts a.ofx and b.csv
    // but not foto.png, the list {a.ofx, foto.png, b.csv} goes on as {a.ofx, b.csv}, and the
    // dropped file is not mentioned to the user.
    t.ImportarExtrato = [](const std::vector<std::string>& arquivos, vb::Form* dono) {
        // Every statement among them reaches the import, one review after the other.
        std::vector<std::string> extratos;
        for (const std::string& a : arquivos)
            if (FImportarExtrato::ArquivoDeExtrato(a)) extratos.push_back(a);
        // One accepted file is enough to start the import and skip the warning. The warning
        // appears only when none was accepted, which includes an empty list.
        if (!extratos.empty()) {
            FImportarExtrato::Mostrar(dono, extratos);
            return;
        }
        MsgBoxEx("<b>Atenção</b>: Apenas arquivos de extrato (<b>.ofx</b> ou <b>.csv</b>) podem ser importados.",
                 vb::vbExclamation);
    };
}

}  // namespace fintaro
