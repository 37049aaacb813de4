#pragma once
// XScreen: the picture of the screen taken when an error happens, as a JPEG file in the
// private temporary folder. The screen shows this program's own windows (the desktop
// window's device context composes them); nothing of other programs is read.

#include <string>

#include "platform/vb/form.h"

namespace fintaro {

class XScreen : public vb::Form {
public:
    XScreen();
    // The path of the JPEG file; empty when a step failed. The intermediate bitmap is
    // deleted at once.
    static std::string CapturarTela();
};

}  // namespace fintaro
