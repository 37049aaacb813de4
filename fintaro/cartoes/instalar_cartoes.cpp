#include "fintaro/cartoes/instalar_cartoes.h"

#include <algorithm>

#include "fintaro/cartoes/FFaturaCartao.h"
#include "fintaro/cartoes/cartoes.h"
#include "fintaro/cartoes/importacao_cartao.h"
#include "fintaro/cartoes/no_lancamento.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/orcamento/previsao.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/datetime.h"

namespace fintaro::cartoes {

void InstalarCartoes() {
    pelisk::USFlexGrid::register_class();
    InstalarCartoesNosLancamentos();
    InstalarCartoesNaImportacao();
    // The cards whose rows a write changed are placed in that write's transaction.
    ColocarAoConfirmar();
    // Each card's last closed invoice with something left to pay, on the day it can be paid.
    recorrencias::OutrosVencimentos = [](Dia hoje) {
        std::vector<recorrencias::Vencimento> v;
        for (const FaturaAVencer& f : FaturasAVencer(hoje, recorrencias::CalendarioAtual)) {
            recorrencias::Vencimento x;
            x.tipo = 1;
            x.data = f.pagavel;
            x.historico = "Fatura de " + nome_da_fatura(f.mes);
            // Where the due date falls on no business day the row is dated the day it can be
            // paid without charges; the invoice's own date is said too.
            if (f.vencimento != f.pagavel)
                x.historico += " (vence " + TextoDeData(vb::Date{static_cast<double>(f.vencimento)}) + ")";
            x.conta = f.nome;
            x.valor = f.restante;
            x.pagar = [conta = f.conta, mes = f.mes](vb::Form* dono) { FFaturaCartao::MostrarParaPagar(dono, conta, mes); };
            v.push_back(std::move(x));
        }
        return v;
    };
    // The forecast: a card's purchases are paid by its invoice, counted in the month it is due
    // by its own lines, paid or not (an invoice in credit asks for nothing).
    orcamento::CartoesNaPrevisao().contas = [] {
        std::vector<std::int32_t> v;
        for (const Cartao& c : Cartoes()) v.push_back(c.conta);
        return v;
    };
    orcamento::CartoesNaPrevisao().faturas_do_mes = [](orcamento::Mes m) {
        const Dia hoje = static_cast<Dia>(vb::Today().serial);
        std::int64_t soma = 0;
        for (const Cartao& c : Cartoes())
            if (auto f = FaturaDoMes(c.conta, Mes{m.ano, m.mes}, hoje))
                soma += std::max<std::int64_t>(0, centavos(f->lancamentos));
        return moeda(soma);
    };
}

}  // namespace fintaro::cartoes
