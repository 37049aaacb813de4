#pragma once
// Files dropped from the desktop anywhere on a window: the form's own procedure hands a drop
// only to a control that takes drops; a window that means every drop on it (the main window
// imports a statement, an entry form attaches a receipt) takes them all here.

#include <functional>
#include <string>
#include <vector>

namespace vb {
class Form;
}

namespace fintaro {

// From now until its window goes, files dropped on `janela` (or on a control of it that takes
// no drops) are handed to `tomar`, which may unload the window. Again on the same window does
// nothing.
void AceitarArquivosSoltos(vb::Form& janela, std::function<void(const std::vector<std::string>&)> tomar);

}  // namespace fintaro
