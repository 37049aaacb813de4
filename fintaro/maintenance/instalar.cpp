#include "fintaro/maintenance/FAplicarAtualizacoes.h"
#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/comum.h"
#include "fintaro/startup/manutencao.h"

namespace fintaro {

void InstalarManutencao() {
    RegistrarControlesManutencao();
    Manutencao& m = manutencao();
    m.AplicarAtualizacoes = [] { FAplicarAtualizacoes::Mostrar(); };
    m.MostrarRestauracao = [] {
        FRestaurarCopiaSeguranca::Mostrar();
        return true;
    };
}

}  // namespace fintaro
