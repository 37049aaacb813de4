#pragma once
// FChart: the paid income and expenses of the current year month by month as a bar chart,
// with the monthly averages, printed through the picture report.

#include <string>
#include <vector>

#include "fintaro/reports/grafico.h"
#include "platform/vb/form.h"

namespace chart {
class ChartControl;
}

namespace fintaro {

class FChart : public vb::Form {
public:
    FChart();
    ~FChart() override;

    // The default instance, shown modeless with an owner.
    static void Mostrar(vb::Form* dono = nullptr);
    static FChart* Instancia();

    bool Carregado() const { return carregado_; }
    const DadosGrafico& Dados() const { return dados_; }
    chart::ChartControl* Grafico() const { return grafico_; }

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;

    void MontarGrafico();
    void USBtn_Click(int Index);

private:
    bool carregado_ = false;
    DadosGrafico dados_;
    chart::ChartControl* grafico_ = nullptr;
    std::vector<com::ScopedConnection> conexoes_;
};

}  // namespace fintaro
