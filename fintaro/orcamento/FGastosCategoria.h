#pragma once
// FGastosCategoria, "Gráfico de despesas por categoria": what was spent in each category over a
// period the person types, parents with what is under them. The list shows the tree with each
// category's total; a parent folded there takes its children out of the chart too, so the chart
// shows the first level alone, or any parent opened beside its children. The figures are those
// of GastosPorCategoria, the one function the reports' chart and the tests read.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fintaro/orcamento/gastos_por_categoria.h"
#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace chart {
class ChartControl;
}
namespace pelisk {
class USFlexGrid;
class USTextBoxEx;
}  // namespace pelisk

namespace fintaro {

class FGastosCategoria : public vb::Form {
public:
    FGastosCategoria();
    ~FGastosCategoria() override;

    // The default instance, shown modeless owned by `dono` (the main window).
    static void Mostrar(vb::Form* dono = nullptr);
    static FGastosCategoria* Instancia();
    bool Carregado() const { return carregado_; }

    // The period typed read anew; false (after saying why) when it is not a period.
    bool MostrarPeriodo();
    // Folds (or opens) category `categoria`; its row keeps the keyboard.
    void Dobrar(std::int32_t categoria, bool dobrar);
    void AbrirTodas();
    bool Dobrada(std::int32_t categoria) const { return dobradas_.count(categoria) != 0; }

    const std::vector<GastoPorCategoria>& Gastos() const { return gastos_; }
    // The categories in sight, as the chart shows them.
    std::vector<GastoPorCategoria> Visiveis() const;
    pelisk::USFlexGrid* Lista() const { return lista_; }
    chart::ChartControl* Grafico() const { return grafico_; }

    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;
    void USBtn_Click(int Index);

private:
    void mostrar();
    bool tecla_da_arvore(std::int16_t tecla);
    bool tem_filhas(std::size_t i) const;
    std::int32_t pai(std::size_t i) const;

    bool carregado_ = false;
    vb::Date de_{}, ate_{};
    std::vector<GastoPorCategoria> gastos_;
    std::set<std::int32_t> dobradas_;
    pelisk::USTextBoxEx *txt_de_ = nullptr, *txt_ate_ = nullptr;
    pelisk::USFlexGrid* lista_ = nullptr;
    chart::ChartControl* grafico_ = nullptr;
    std::vector<com::ScopedConnection> conexoes_;
};

// "01/03/2027 a 31/03/2027".
std::string TextoDoPeriodo(vb::Date de, vb::Date ate);

}  // namespace fintaro
