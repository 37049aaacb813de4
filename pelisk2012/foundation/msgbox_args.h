#pragma once
// The optional arguments of the library's message boxes (QJ.USMsgBox, QJ.USMsgBoxEx), with
// the defaults a caller gets when it leaves one out. The box may write `Title` back: an
// empty title becomes the library's title, "Pelisk 2012".

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/font.h"
#include "platform/com/picture.h"

namespace pelisk {

// The button sets and icons of the Buttons argument (the platform's message-box styles),
// and the answers.
inline constexpr std::int32_t MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3, MB_YESNO = 4,
                              MB_RETRYCANCEL = 5, MB_ICONHAND = 16, MB_ICONQUESTION = 32, MB_ICONEXCLAMATION = 48,
                              MB_ICONASTERISK = 64, MB_DEFBUTTON2 = 256;
inline constexpr std::int32_t IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

struct USMsgBoxArgs {
    std::int32_t Buttons = 0;
    std::string Title;
    std::int32_t Theme = 2;  // ENUM_THEME; below 0 colours the buttons with the next nine
    std::uint32_t btnForeColor = 0xB75F31;
    std::uint32_t btnBorderColor = 0xDBC9BA;
    std::uint32_t btnBorderColorDown = 0xB17F3C;
    std::uint32_t btnBorderColorOver = 0xB17F3C;
    std::int32_t GradientColors = 1;  // ENUM_GRADIENT_COLORS
    std::uint32_t GradientColor1 = 0xFFFBF7;
    std::uint32_t GradientColor2 = 0xF6EAE0;
    std::uint32_t GradientColor3 = 0xDBC9BA;
    std::uint32_t GradientColor4 = 0xF6E9DF;
    std::uint32_t FormGradientColor1 = 0xF4E6DC;
    std::uint32_t FormGradientColor2 = 0xFFFFFF;
    com::Ref<com::Font> FontStyle;
    com::Ref<com::Picture> Icon;
    std::uint32_t BackColor = 0xFCEDE1;
    std::uint8_t TranslucentLevel = 0;
    bool FadeIn = false;
    bool FadeOut = false;
    bool Gradient = true;
    bool EscToClose = true;
    std::int32_t WaitTimes = 0;
    bool PlaySound = true;
    // Buttons named after what they do ("&Somente este", "&Este e os seguintes", "&Cancelar"),
    // from the left, in place of the set's own captions; each still answers as the set's
    // button in its place (IDYES, IDNO, IDCANCEL for vbYesNoCancel). Empty: the set's captions.
    std::vector<std::string> ButtonCaptions;
};

}  // namespace pelisk
