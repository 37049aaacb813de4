#pragma once
// A closed list of names (a category, a contact) chosen by typing the start of a name: the
// letters typed one after another (a pause of a second starts over) take the first name that
// begins with them, without regard to case or accents ("ac" takes "Academia", "aç" and "ac"
// take "Açougue"). One letter alone is the list's own (the next name with that letter).

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/event.h"

namespace pelisk {
class USComboBox;
}

namespace fintaro {

void LigarBuscaPorInicio(pelisk::USComboBox& lista, std::vector<com::ScopedConnection>& conexoes);

// A name folded for that comparison: lower case, without accents.
std::string SemAcentos(std::string_view utf8);

}  // namespace fintaro
