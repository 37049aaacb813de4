/*
 * Holds the program's single set of hooks, built at first call.
 */
#include "fintaro/startup/manutencao.h"

namespace fintaro {

Manutencao& manutencao() {
    static Manutencao m;
    return m;
}

}  // namespace fintaro
