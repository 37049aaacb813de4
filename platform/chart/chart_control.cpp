/*
 * Keeps a chart and passes it to the chart functions at the control's current size. Initialization
 * sets the scale to pixels, which the rounded ScaleWidth and ScaleHeight rely on. Painting, layout
 * and JPEG output each read that size anew.
 */
#include "platform/chart/chart_control.h"

#include <cmath>

#include "platform/vb/control.h"

namespace chart {

void ChartControl::register_class() {
    vb::register_control("Chart", [] { return com::Ref<vb::Control>(com::make_ref<ChartControl>()); });
}

void ChartControl::UserControl_Initialize() { ScaleMode(vb::ScaleMode::Pixels); }

void ChartControl::Reset() { chart_ = Chart{}; }

void ChartControl::Draw() {
    // Paints at once, without waiting for a paint event, then refreshes; resizing takes this same
    // path.
    UserControl_Paint();
    Refresh();
}

void ChartControl::UserControl_Paint() {
    win::HDC dc = hDC();
    if (!dc) return;
    int w = static_cast<int>(std::lround(ScaleWidth())), h = static_cast<int>(std::lround(ScaleHeight()));
    if (w > 0 && h > 0) draw(dc, {0, 0, w, h}, chart_);
}

void ChartControl::UserControl_Resize() { Draw(); }

Layout ChartControl::CurrentLayout() {
    int w = static_cast<int>(std::lround(ScaleWidth())), h = static_cast<int>(std::lround(ScaleHeight()));
    return lay_out(hDC(), {0, 0, w, h}, chart_);
}

bool ChartControl::SaveJpeg(const std::string& path, int quality) const {
    int w = static_cast<int>(std::lround(ScaleWidth())), h = static_cast<int>(std::lround(ScaleHeight()));
    return save_jpeg(chart_, w, h, path, quality);
}

}  // namespace chart
