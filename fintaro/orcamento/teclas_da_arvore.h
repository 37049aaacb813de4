#pragma once
// The keys of a list that shows the categories' tree with parents folded or open (the budget's
// month, the spending by category): one rule for every such list, so a person's hands learn it
// once. Right or + opens a folded parent; Left or - folds an open one; Left on a row that folds
// nothing goes to its parent; * opens every parent.

#include <cstdint>

#include "platform/user/user.h"

namespace fintaro {

enum class AcaoDaArvore { Nenhuma = 0, Abrir = 1, Dobrar = 2, IrAoPai = 3, AbrirTodas = 4 };

struct LinhaDaArvore {
    bool tem_filhas = false, dobrada = false, tem_pai = false;
};

// What key `tecla` does on that row; Nenhuma leaves the key to the list.
inline AcaoDaArvore AcaoDaTecla(std::int16_t tecla, LinhaDaArvore l, bool alguma_dobrada) {
    switch (tecla) {
        case win::VK_MULTIPLY: return alguma_dobrada ? AcaoDaArvore::AbrirTodas : AcaoDaArvore::Nenhuma;
        case win::VK_RIGHT:
        case win::VK_ADD: return l.tem_filhas && l.dobrada ? AcaoDaArvore::Abrir : AcaoDaArvore::Nenhuma;
        case win::VK_LEFT:
        case win::VK_SUBTRACT:
            if (l.tem_filhas && !l.dobrada) return AcaoDaArvore::Dobrar;
            return tecla == win::VK_LEFT && l.tem_pai ? AcaoDaArvore::IrAoPai : AcaoDaArvore::Nenhuma;
        default: return AcaoDaArvore::Nenhuma;
    }
}

}  // namespace fintaro
