#pragma once
// FOrcamento, "Orçamento": the budget of a year. Above, the plan: a row per category of the
// kind chosen (expenses or income), the amount planned for each month typed in its cell
// ("1.234,56", as the entry forms take it) and, for expenses, whether what is left of a month
// carries into the next; filled at once by "Copiar do mês anterior", "Mesmo valor no ano" and
// the average of what was spent in the 3 or the 12 months before, on every category or, with
// "Só nas selecionadas", on those selected in the plan; exported to and imported from a CSV
// file a spreadsheet opens. Below, the month chosen (the plan's column follows it): planned
// beside what was spent, what is left and the share used for each category, those past the
// budget marked, with the month's totals; or the chart of the month, or of the plan's category
// over the year. The figures are the budget's one function (Calcular) on the plan as typed, so
// what the window shows is what the reports print and the main window warns of once saved.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fintaro/orcamento/orcamento.h"
#include "fintaro/orcamento/planejamento.h"
#include "fintaro/formularios/alteracoes.h"
#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace chart {
class ChartControl;
}
namespace pelisk {
class USComboBox;
class USFlexGrid;
class USOptionButton;
}  // namespace pelisk

namespace fintaro {

class FOrcamento : public vb::Form, public FormularioEditavel {
public:
    FOrcamento();
    ~FOrcamento() override;

    // The default instance, shown modeless owned by `dono` (the main window).
    static void Mostrar(vb::Form* dono = nullptr);
    static FOrcamento* Instancia();
    bool Carregado() const { return carregado_; }

    // What the lower part shows.
    enum class Vista { Tabela = 0, GraficoDoMes = 1, GraficoDoAno = 2 };

    int AnoAtual() const { return plano_.ano; }
    orcamento::Tipo TipoAtual() const { return plano_.tipo; }
    int MesAtual() const { return mes_; }
    Vista VistaAtual() const { return vista_; }
    const orcamento::Plano& PlanoAtual() const { return plano_; }
    const orcamento::Figuras& FigurasAtuais() const { return figuras_; }
    // The figures of every month of the year, the plan as typed (the year's chart).
    std::vector<orcamento::Figuras> FigurasDoAnoAtual() const;
    // Whether the plan differs from what was read (typing not saved).
    bool Alterado() const;

    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_KeyPress(std::int16_t& KeyAscii) override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

    // The year and kind read anew (after the question about typing not saved, when any).
    void MudarPlano(int ano, orcamento::Tipo t);
    void MudarMes(int mes);
    void MudarVista(Vista v);
    // Stores what was typed; true when all of it was stored (or there was nothing to store):
    // false too when cells another computer changed meanwhile were left as it saved them.
    bool Salvar();
    bool SalvarAlteracoes() override { return Salvar(); }
    void USBtn_Click(int Index);

    // The categories the three ways of filling change: those selected in the plan (the current
    // row at least) while "Só nas selecionadas" is ticked; nothing for every category.
    std::optional<orcamento::Categorias> CategoriasDoPreenchimento() const;
    pelisk::USFlexGrid* GridPlano() const { return grid_plano_; }
    pelisk::USFlexGrid* GridMes() const { return grid_mes_; }
    chart::ChartControl* Grafico() const { return grafico_; }
    // The month's figures as the categories' tree: a category with others under it shows them
    // open or folded (Right or "+" opens, Left or "-" folds, "*" opens all; Left on one inside
    // another goes to that one). Every category starts open.
    bool Dobrada(std::int32_t categoria) const { return dobradas_.count(categoria) > 0; }
    void Dobrar(std::int32_t categoria, bool dobrar);
    // The month's totals line under the figures: 0 its caption, 1 to 5 planned, carried,
    // available, spent and left.
    std::string TotalDoMes(int coluna);

private:
    void ligar_eventos();
    void preencher_listas();
    void ler();
    void mostrar_plano();
    void mostrar_linha_do_plano(std::int32_t linha);
    void totais_do_plano();
    // The figures of the month from the plan as typed, into the grid or the chart.
    void recalcular();
    void mostrar_figuras();
    void mostrar_totais();
    void mostrar_dobras();
    bool tecla_da_arvore(std::int16_t tecla);
    void mostrar_grafico();
    orcamento::Dados dados_com_plano() const;
    void depois_de_editar(std::int32_t linha, std::int32_t coluna, std::string& texto, bool& cancelar);
    void celula_mudou();
    void combos_mudaram();
    void preencher(int botao);
    void relatorio(bool ano, bool pdf);
    // The year's plans to a CSV file, and from one into the books (csv_orcamento.h).
    void exportar_csv();
    void importar_csv();

    bool carregado_ = false;
    bool mudando_ = false;
    std::int16_t tecla_comida_ = 0;  // Enter or Esc the plan took at its key down  // the window sets its own lists: their events are not the person's
    int mes_ = 1;
    Vista vista_ = Vista::Tabela;
    orcamento::Dados dados_;
    orcamento::Plano plano_;
    orcamento::Figuras figuras_;
    std::set<std::int32_t> dobradas_;
    pelisk::USComboBox* cmb_ano_ = nullptr;
    pelisk::USComboBox* cmb_tipo_ = nullptr;
    pelisk::USComboBox* cmb_mes_ = nullptr;
    pelisk::USFlexGrid* grid_plano_ = nullptr;
    pelisk::USFlexGrid* grid_mes_ = nullptr;
    chart::ChartControl* grafico_ = nullptr;
    std::vector<com::ScopedConnection> conexoes_;
};

}  // namespace fintaro
