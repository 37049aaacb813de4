#pragma once
// The tags box of the income and expense forms: names typed one after another, a comma between
// them. Each letter typed completes the name being typed with the first stored tag that begins
// with it (the rest selected, so that typing on replaces it); a comma or Enter while a
// completion shows takes it, spelled as stored, and starts the next name. Backspace and Delete
// complete nothing, so a name can be typed shorter than a stored one.

#include <vector>

#include "platform/com/event.h"

namespace pelisk {
class USTextBoxEx;
}

namespace fintaro {

void LigarCampoEtiquetas(pelisk::USTextBoxEx& caixa, std::vector<com::ScopedConnection>& conexoes);

}  // namespace fintaro
