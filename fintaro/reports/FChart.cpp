/*
 * Shows a modeless form with a bar chart of income and expenses and prints that chart through the
 * picture report. Loading the form finds the chart control, wires the two buttons and calls
 * MontarGrafico, which fetches the figures into dados_ and copies them into the chart's data
 * before drawing. Button 0 saves the chart as a temporary JPEG for the report and button 1 unloads
 * the form. Unloading drops the connections and releases the default instance.
 */
#include "fintaro/reports/FChart.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "fintaro/reports/relatorios.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/modErros.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/frame/USForm.h"
#include "platform/base/error.h"
#include "platform/chart/chart_control.h"
#include "platform/system/paths.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using Padrao = InstanciaPadrao<FChart>;

FChart::FChart() {
    chart::ChartControl::register_class();
    Name("FChart");
    form_file(ArquivoFormulario("FChart"));
}

FChart::~FChart() = default;

void FChart::Mostrar(vb::Form* dono) {
    // The local reference keeps the instance alive until Show returns, even if the form is
    // unloaded and the default instance released meanwhile.
    com::Ref<FChart> f(&Padrao::obter());
    f->Show(0, dono);
}

FChart* FChart::Instancia() { return Padrao::atual().get(); }

void FChart::Form_Load() {
    carregado_ = true;
    // Null when the control is missing or of another type; MontarGrafico turns that into an error.
    grafico_ = dynamic_cast<chart::ChartControl*>(controls().find("RMChartX1"));
    for (int i = 0; i <= 1; ++i)
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", i)))
            conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
    MontarGrafico();
    if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->CenterOnScreenEx();
}

void FChart::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

void FChart::Form_Unload(int& Cancel) {
    (void)Cancel;
    // The click handlers capture this, so they are disconnected before the instance is let go.
    conexoes_.clear();
    Padrao::soltar(this);
}

void FChart::MontarGrafico() {
    Rotina("FChart", "MontarGrafico", [&] {
        if (!grafico_) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "FChart");
        grafico_->Reset();
        chart::Chart& c = grafico_->data();
        c.face = "Verdana";
        c.size = 9;
        c.text_color = 0x000000;
        auto nomes = chart::split_items(SeriesGrafico);
        dados_ = MontarDadosGrafico();
        // The series take the texts the chart is given: income in 0x9C321F, expenses in 0x80.
        c.series = {{nomes[0], chart::parse_values(dados_.valores_receitas), 0x9C321F},
                    {nomes[1], chart::parse_values(dados_.valores_despesas), 0x80}};
        c.labels = chart::split_items(MesesGrafico);
        c.axis_max = dados_.maior;
        c.axis_divisions = 5;
        c.footer = dados_.medias;
        c.background = 0xFEFBF7;
        grafico_->Draw();
    });
}

void FChart::USBtn_Click(int Index) {
    Rotina("FChart", "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        if (Index == 0) {
            // The picture goes to the private temporary folder and is gone after the report.
            auto pasta = win::private_temp_folder();
            if (!pasta || !grafico_) vb::raise(vb::ErrorNumber::PathFileAccessError, "FChart");
            std::string caminho = (*pasta / "grafico-XXXXXX.jpg").string();
            // The 4 is the length of ".jpg": the six X before it are replaced in caminho itself,
            // and the file is created at once, so the name is already taken when SaveJpeg writes
            // to it.
            int fd = ::mkstemps(caminho.data(), 4);
            if (fd < 0) vb::raise(vb::ErrorNumber::PathFileAccessError, "FChart");
            ::close(fd);
            bool ok = grafico_->SaveJpeg(caminho, 90);
            if (ok) ReportConfigPicture("Gráfico de receitas e despesas", caminho);
            // The file is removed before the error is raised, so a failed save is cleaned up too;
            // ec keeps a failed removal from throwing.
            std::error_code ec;
            std::filesystem::remove(caminho, ec);
            if (!ok) vb::raise(vb::ErrorNumber::PathFileAccessError, "FChart");
        } else if (Index == 1) {
            Unload();
        }
    });
}

}  // namespace fintaro
