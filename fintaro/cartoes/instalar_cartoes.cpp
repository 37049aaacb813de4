#include "fintaro/cartoes/instalar_cartoes.h"

#include "fintaro/cartoes/FFaturaCartao.h"
#include "fintaro/cartoes/cartoes.h"
#include "fintaro/cartoes/importacao_cartao.h"
#include "fintaro/cartoes/no_lancamento.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "pelisk2012/grid/USFlexGrid.h"

namespace fintaro::cartoes {

void InstalarCartoes() {
    pelisk::USFlexGrid::register_class();
    InstalarCartoesNosLancamentos();
    InstalarCartoesNaImportacao();
    // Each card's last closed invoice with something left to pay, on the day it can be paid.
    recorrencias::OutrosVencimentos = [](Dia hoje) {
        std::vector<recorrencias::Vencimento> v;
        for (const FaturaAVencer& f : FaturasAVencer(hoje, recorrencias::CalendarioAtual())) {
            recorrencias::Vencimento x;
            x.tipo = 1;
            x.data = f.pagavel;
            x.historico = "Fatura de " + nome_da_fatura(f.mes);
            x.conta = f.nome;
            x.valor = f.restante;
            v.push_back(std::move(x));
        }
        return v;
    };
}

}  // namespace fintaro::cartoes
