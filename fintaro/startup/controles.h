#pragma once

namespace fintaro {

// Registers the control classes the program's form files use (the library's and PanelX).
void RegistrarControles();

}  // namespace fintaro
