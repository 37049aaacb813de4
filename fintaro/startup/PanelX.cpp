/*
 * Builds and lays out a panel of three child controls: a stretched gradient, an icon and a
 * wrapping label. UserControl_Initialize creates them from pictures embedded by the assembler, and
 * AjustarLayout places them again whenever the text is set or the control is resized. Layout runs
 * from the panel's width to the label's height to the panel's height, and only then to the
 * gradient and the icon.
 */
#include "fintaro/startup/PanelX.h"

#include <algorithm>

#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "platform/base/vbstring.h"
#include "platform/com/font.h"
#include "platform/com/property_bag.h"
#include "platform/vb/control.h"
#include "platform/vb/intrinsics.h"

namespace fintaro {

// The stored pictures, built into the program.
__asm__(".section .rodata\n"
        ".balign 16\nfintaro_panelx_fundo_begin:\n.incbin \"" FINTARO_IMAGENS "/PanelX_fundo.bmp\"\nfintaro_panelx_fundo_end:\n"
        ".balign 16\nfintaro_panelx_icone_begin:\n.incbin \"" FINTARO_IMAGENS "/PanelX_icone.png\"\nfintaro_panelx_icone_end:\n"
        ".previous\n");
// Declared as arrays, not pointers: the symbols mark the data itself, so a pointer declaration
// would read picture bytes as an address.
extern "C" const unsigned char fintaro_panelx_fundo_begin[], fintaro_panelx_fundo_end[];
extern "C" const unsigned char fintaro_panelx_icone_begin[], fintaro_panelx_icone_end[];

namespace {
vb::ByteArray bytes_de(const unsigned char* begin, const unsigned char* end) { return vb::ByteArray(begin, end); }
}  // namespace

// UserControl_Initialize loads its label and icon by class name, so those classes are registered
// along with the panel.
void PanelX::register_class() {
    pelisk::USLabel::register_class();
    pelisk::USAlphaImage::register_class();
    vb::register_control("PanelX", [] { return com::Ref<vb::Control>(com::make_ref<PanelX>()); });
}

// Each cast relies on the class name passed to load matching the type of the member that receives
// the result.
void PanelX::UserControl_Initialize() {
    ScaleMode(vb::ScaleMode::Pixels);
    BackColor(CorFundo);
    auto verdana = com::make_ref<com::Font>();
    verdana->Name("Verdana");
    verdana->Size(8.25);
    Font(verdana);

    // Back to front: the gradient, the icon, the text.
    com::PropertyBag fundo;
    fundo.put("Left", vb::Variant(1));
    fundo.put("Top", vb::Variant(1));
    fundo.put("Width", vb::Variant(1));
    fundo.put("Height", vb::Variant(52));
    fundo.put("Stretch", vb::Variant(true));
    imgBackEx_ = static_cast<vb::Image*>(&controls().load("Image", "imgBackEx", -1, nullptr, fundo));
    imgBackEx_->Picture(com::Picture::from_bytes(bytes_de(fintaro_panelx_fundo_begin, fintaro_panelx_fundo_end)));
    imgBackEx_->Visible(true);

    com::PropertyBag icone;
    icone.put("Left", vb::Variant(Margem));
    icone.put("Top", vb::Variant(0));
    icone.put("Width", vb::Variant(32));
    icone.put("Height", vb::Variant(32));
    Icone_ = static_cast<pelisk::USAlphaImage*>(&controls().load("USAlphaImage", "Icone", -1, nullptr, icone));
    vb::ByteArray png = bytes_de(fintaro_panelx_icone_begin, fintaro_panelx_icone_end);
    Icone_->LoadImage_FromArray(png);
    Icone_->Visible(true);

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
    // Wrapping and auto-size are off while the caption changes and on again before AjustarLayout,
    // which needs the label's height for the new text.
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
    // The width comes first because the wrapped label's height depends on it. A panel 400 pixels
    // wide leaves 400 - (58 + 14) = 328 for the text.
    float largura = ScaleWidth() - (lblM_->Left() + Margem);
    if (largura > 0) lblM_->Width(largura);
    float altura = lblM_->Top() + lblM_->Height() + Margem;
    // Only growth is handled, so a shorter text keeps the present height. The second test also
    // keeps the division below from a zero ScaleHeight.
    if (altura > ScaleHeight() && ScaleHeight() > 0) {
        // The container measures the control in its own units: keep their ratio to pixels.
        float por_pixel = Height() / ScaleHeight();
        // With Height 900 for 60 pixels the ratio is 15, so a needed height of 80 pixels sets
        // 1200.
        Height(altura * por_pixel);
    }
    // Read after the possible growth, so the gradient and icon are placed for the final height.
    const float w = ScaleWidth(), h = ScaleHeight();
    // One pixel stays free on each side: 400 x 60 gives 398 x 58. The max keeps a panel under two
    // pixels from yielding a negative size.
    if (imgBackEx_) imgBackEx_->Move(1, 1, std::max(0.0f, w - 2), std::max(0.0f, h - 2));
    if (Icone_) Icone_->Move(static_cast<float>(Margem), (h - Icone_->Height()) / 2);
}

PanelX::Retangulo PanelX::Fundo() const {
    if (!imgBackEx_) return {};
    return {static_cast<int>(imgBackEx_->Left()), static_cast<int>(imgBackEx_->Top()),
            static_cast<int>(imgBackEx_->Width()), static_cast<int>(imgBackEx_->Height())};
}

PanelX::Retangulo PanelX::Icone() const {
    if (!Icone_) return {};
    return {static_cast<int>(Icone_->Left()), static_cast<int>(Icone_->Top()), static_cast<int>(Icone_->Width()),
            static_cast<int>(Icone_->Height())};
}

}  // namespace fintaro
