#include "fintaro/startup/PanelX.h"

#include <algorithm>

#include "pelisk2012/frame/USLabel.h"
#include "platform/base/vbstring.h"
#include "platform/com/font.h"
#include "platform/com/property_bag.h"
#include "platform/vb/control.h"

namespace fintaro {

void PanelX::register_class() {
    pelisk::USLabel::register_class();
    vb::register_control("PanelX", [] { return com::Ref<vb::Control>(com::make_ref<PanelX>()); });
}

void PanelX::UserControl_Initialize() {
    ScaleMode(vb::ScaleMode::Pixels);
    BackColor(CorFundo);
    auto verdana = com::make_ref<com::Font>();
    verdana->Name("Verdana");
    verdana->Size(8.25);
    Font(verdana);
    com::PropertyBag design;
    design.put("Left", vb::Variant(58));
    design.put("Top", vb::Variant(Margem));
    design.put("Width", vb::Variant(200));
    design.put("Height", vb::Variant(20));
    design.put("ForeColor", vb::Variant(static_cast<std::int32_t>(0x80000012u)));
    design.put("Font", vb::Variant(com::Ref<com::Font>(verdana)));
    lblM_ = static_cast<pelisk::USLabel*>(&controls().load("USLabel", "lblM", -1, nullptr, design));
    lblM_->WordWrap(true);
    lblM_->AutoSize(true);
    lblM_->Visible(true);
}

std::string PanelX::Texto() const { return lblM_ ? lblM_->Caption() : std::string(); }

void PanelX::Texto(const std::string& valor) {
    if (!lblM_) return;
    lblM_->WordWrap(false);
    lblM_->AutoSize(false);
    lblM_->Caption(vb::Trim(valor));
    lblM_->WordWrap(true);
    lblM_->AutoSize(true);
    AjustarLayout();
    PropertyChanged("Texto");
}

void PanelX::UserControl_ReadProperties(com::PropertyBag& PropBag) {
    if (lblM_) lblM_->Caption(PropBag.read_string("Texto", ""));
}

void PanelX::UserControl_WriteProperties(com::PropertyBag& PropBag) {
    PropBag.WriteProperty("Texto", vb::Variant(Texto()), vb::Variant(std::string()));
}

void PanelX::UserControl_Resize() { AjustarLayout(); }

void PanelX::AjustarLayout() {
    if (!lblM_) return;
    float largura = ScaleWidth() - (lblM_->Left() + Margem);
    if (largura > 0) lblM_->Width(largura);
    float altura = lblM_->Top() + lblM_->Height() + Margem;
    if (altura > ScaleHeight() && ScaleHeight() > 0) {
        // The container measures the control in its own units: keep their ratio to pixels.
        float por_pixel = Height() / ScaleHeight();
        Height(altura * por_pixel);
    }
    int w = static_cast<int>(ScaleWidth()), h = static_cast<int>(ScaleHeight());
    fundo_ = {1, 1, w - 2, h - 2};
    icone_ = {Margem, (h - icone_.height) / 2, 32, 32};
    Refresh();
}

void PanelX::UserControl_Paint() {
    // The gradient inside a one-pixel frame of the back colour: white at the top to a light
    // blue at the bottom.
    Line(0, 0, ScaleWidth() - 1, ScaleHeight() - 1, CorFundo, vb::LineBox::Box);
    const int r0 = 0xFF, g0 = 0xFF, b0 = 0xFF;
    const int r1 = 0xDC, g1 = 0xE6, b1 = 0xF4;
    for (int y = 0; y < fundo_.height; ++y) {
        int r = r0 + (r1 - r0) * y / std::max(1, fundo_.height - 1);
        int g = g0 + (g1 - g0) * y / std::max(1, fundo_.height - 1);
        int b = b0 + (b1 - b0) * y / std::max(1, fundo_.height - 1);
        std::uint32_t cor = static_cast<std::uint32_t>(r | (g << 8) | (b << 16));
        Line(static_cast<float>(fundo_.left), static_cast<float>(fundo_.top + y),
             static_cast<float>(fundo_.left + fundo_.width - 1), static_cast<float>(fundo_.top + y), cor,
             vb::LineBox::BoxFill);
    }
    // The information icon: a blue tile with a white "i".
    const std::uint32_t azul = 0xB17F3C, branco = 0xFFFFFF;
    float x = static_cast<float>(icone_.left), y = static_cast<float>(icone_.top);
    Line(x + 1, y, x + 30, y + 31, azul, vb::LineBox::BoxFill);
    Line(x, y + 1, x + 31, y + 30, azul, vb::LineBox::BoxFill);
    Line(x + 14, y + 6, x + 17, y + 9, branco, vb::LineBox::BoxFill);
    Line(x + 14, y + 12, x + 17, y + 25, branco, vb::LineBox::BoxFill);
    Line(x + 12, y + 12, x + 14, y + 13, branco, vb::LineBox::BoxFill);
    Line(x + 12, y + 24, x + 19, y + 25, branco, vb::LineBox::BoxFill);
}

}  // namespace fintaro
