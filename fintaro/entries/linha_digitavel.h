#pragma once
// The "Linha digitável" box of an expense form: a boleto's typed line (47 or 48 digits, with or
// without dots and blanks) or its 44-digit bar code, typed or pasted, fills the amount and the
// due date as soon as it is whole; a line that cannot be read is refused with a balloon naming
// the field. A boleto without a due date (many utility ones) leaves the date to the person.
// One piece for every form that has the box.

#include <vector>

#include "platform/com/event.h"

namespace pelisk {
class USTextBoxEx;
}

namespace fintaro {

class LinhaDigitavel {
public:
    // Binds the line box to the amount and date boxes it fills, with the balloon handlers of
    // a field; the connections go into `conexoes`, which the form clears when it unloads.
    void ligar(pelisk::USTextBoxEx& linha, pelisk::USTextBoxEx& valor, pelisk::USTextBoxEx& vencimento,
               std::vector<com::ScopedConnection>& conexoes);
    bool ligada() const { return linha_ != nullptr; }
    // Reads the line into the boxes; `avisar` shows the balloon of a line that cannot be read.
    // True when the boleto was read.
    bool ler(bool avisar);
    // Before a save: an empty line, or one that reads; false after the balloon on it.
    bool aceita();
    // Empties the box (an entry loaded is not the boleto typed for another).
    void limpar();

private:
    void mudou();

    pelisk::USTextBoxEx *linha_ = nullptr, *valor_ = nullptr, *vencimento_ = nullptr;
};

}  // namespace fintaro
