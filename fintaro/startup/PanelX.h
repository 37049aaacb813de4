#pragma once
// PanelX: the application's hint panel ("Fintaro.PanelX"): a framed band with a gradient, an
// information icon at the left and a short text with mark-up. It grows in height when its
// text needs more lines and never shrinks by itself.
//
// Its stored design: the back colour round a one-pixel frame, `imgBackEx` (a plain image of
// a 1 x 52 gradient stretched over the panel), `Icone` (a windowless USAlphaImage of a
// 32 x 32 PNG icon) and `lblM` (a USLabel with mark-up). The pictures are made by
// tools/fintaro/make_pictures.py and built into the program.

#include <string>

#include "platform/vb/user_control.h"

namespace pelisk {
class USAlphaImage;
class USLabel;
}  // namespace pelisk
namespace vb {
class Image;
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

    // Where the gradient and the icon lie now (pixels of the control).
    struct Retangulo {
        int left = 0, top = 0, width = 0, height = 0;
    };
    Retangulo Fundo() const;
    Retangulo Icone() const;
    pelisk::USLabel* lblM() const { return lblM_; }
    vb::Image* imgBackEx() const { return imgBackEx_; }
    pelisk::USAlphaImage* IconeImagem() const { return Icone_; }

    static constexpr std::uint32_t CorFundo = 0xDBC9BA;
    static constexpr int Margem = 14;

private:
    void AjustarLayout();
    vb::Image* imgBackEx_ = nullptr;
    pelisk::USAlphaImage* Icone_ = nullptr;
    pelisk::USLabel* lblM_ = nullptr;
};

}  // namespace fintaro
