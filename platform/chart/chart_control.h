#pragma once
// The chart as a control of form files (class "Chart"): a child window that draws its chart
// (chart.h) over its whole client area and repaints with it; the form fills the chart and
// calls Draw, and can write the drawn chart as a JPEG file.

#include <string>

#include "platform/chart/chart.h"
#include "platform/vb/user_control.h"

namespace chart {

class ChartControl : public vb::UserControl {
public:
    static void register_class();
    std::string class_name() const override { return "Chart"; }

    Chart& data() { return chart_; }
    const Chart& data() const { return chart_; }
    // Starts empty (no series, no labels, no footer).
    void Reset();
    // Draws the chart as it now stands.
    void Draw();
    // The chart drawn at the control's size, as a JPEG file.
    bool SaveJpeg(const std::string& path, int quality = 90) const;
    // Where the bars fall now (tests).
    Layout CurrentLayout();

    void UserControl_Initialize() override;
    void UserControl_Paint() override;
    void UserControl_Resize() override;

private:
    Chart chart_;
};

}  // namespace chart
