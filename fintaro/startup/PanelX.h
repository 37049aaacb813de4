#pragma once
// PanelX: the application's hint panel ("Fintaro.PanelX"): a framed band with a gradient, an
// information icon at the left and a short text with mark-up. It grows in height when its
// text needs more lines and never shrinks by itself.

#include <string>

#include "platform/vb/user_control.h"

namespace pelisk {
class USLabel;
}

namespace fintaro {

class PanelX : public vb::UserControl {
public:
    static void register_class();
    std::string class_name() const override { return "PanelX"; }

    std::string Texto() const;
    void Texto(const std::string& valor);

    void UserControl_Initialize() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Paint() override;

    // Where the gradient and the icon lie now (pixels of the control).
    struct Retangulo {
        int left = 0, top = 0, width = 0, height = 0;
    };
    Retangulo Fundo() const { return fundo_; }
    Retangulo Icone() const { return icone_; }
    pelisk::USLabel* lblM() const { return lblM_; }

    static constexpr std::uint32_t CorFundo = 0xDBC9BA;
    static constexpr int Margem = 14;

private:
    void AjustarLayout();
    pelisk::USLabel* lblM_ = nullptr;
    Retangulo fundo_, icone_{Margem, 0, 32, 32};
};

}  // namespace fintaro
