/*
 * Spreads a card's rows and payments over its monthly invoices, in whole centavos. Rows are taken
 * by date and split into instalments kept by row code, so that a refund can take back instalments
 * its purchase placed earlier. Only then are the survivors copied out in code order and the
 * payments assigned, since a payment's default invoice depends on the first month that holds a
 * row. The first and last months reached are tracked along the way and stay unset when nothing is
 * placed.
 */
#include "fintaro/cartoes/colocacao.h"

#include <algorithm>
#include <map>

namespace fintaro::cartoes {

std::string nome_do_tipo(TipoLinha t) {
    switch (t) {
    case TipoLinha::Compra: return "Compra";
    case TipoLinha::Estorno: return "Estorno";
    case TipoLinha::Iof: return "IOF";
    case TipoLinha::Anuidade: return "Anuidade";
    case TipoLinha::Juros: return "Juros";
    case TipoLinha::Multa: return "Multa";
    case TipoLinha::Encargo: return "Encargos";
    case TipoLinha::Ajuste: return "Ajuste";
    case TipoLinha::Parcelamento: return "Parcelamento";
    }
    return {};
}

// The parts add up exactly to centavos: 1000 in 3 gives 334, 333, 333 with resto_em 1, and -1000
// gives -334, -333, -333. A count below 1 or a resto_em outside the parts becomes 1.
std::vector<std::int64_t> dividir(std::int64_t centavos, int parcelas, int resto_em) {
    if (parcelas < 1) parcelas = 1;
    if (resto_em < 1 || resto_em > parcelas) resto_em = 1;
    // The quotient truncates toward zero: a credit divides as a purchase does, signs mirrored.
    const std::int64_t cada = centavos / parcelas;
    std::vector<std::int64_t> v(static_cast<std::size_t>(parcelas), cada);
    v[static_cast<std::size_t>(resto_em - 1)] += centavos - cada * parcelas;
    return v;
}

std::int64_t iof(std::int64_t centavos, std::int64_t taxa) {
    // centavos x taxa / 1 000 000 (percent of ten-thousandths), rounded half away from zero.
    const __int128 p = static_cast<__int128>(centavos) * taxa;
    const __int128 d = 1000000;
    // Division truncates, so the half takes the product's sign: 150 at 10000 gives 1.5 and rounds
    // to 2, -150 to -2.
    const __int128 q = (p >= 0 ? p + d / 2 : p - d / 2) / d;
    return static_cast<std::int64_t>(q);
}

Colocacao colocar(const Ciclo& ciclo, std::vector<LinhaDoCartao> linhas, std::vector<PagamentoDoCartao> pagamentos) {
    Colocacao c;
    auto alcancar = [&](Mes m) {
        if (!c.primeira || m < *c.primeira) c.primeira = m;
        if (!c.ultima || *c.ultima < m) c.ultima = m;
    };
    // A refund only finds a purchase already placed; on the same day the lower code goes first.
    std::stable_sort(linhas.begin(), linhas.end(), [](const LinhaDoCartao& a, const LinhaDoCartao& b) {
        return a.data != b.data ? a.data < b.data : a.codigo < b.codigo;
    });
    // The instalments of each row by row, so that a later refund finds its purchase's.
    std::map<std::int32_t, std::vector<LinhaColocada>> por_linha;
    std::vector<std::int32_t> ordem;
    for (const LinhaDoCartao& l : linhas) {
        const Mes primeira = ciclo.fatura_de(l.data);
        std::vector<LinhaColocada>& suas = por_linha[l.codigo];
        if (suas.empty()) ordem.push_back(l.codigo);
        suas.clear();
        // A purchase of 30000 in March, April and May, refunded 15000 in April, loses May's 10000;
        // April's would exceed the refund, so it stays and the other 5000 becomes a credit in
        // April.
        if (l.tipo == TipoLinha::Estorno && l.cancelar && l.origem != 0 && l.centavos < 0) {
            auto compra = por_linha.find(l.origem);
            std::int64_t cancelado = 0;
            if (compra != por_linha.end()) {
                auto& parcelas = compra->second;
                // From the last instalment back, those still to come that the refund covers.
                while (!parcelas.empty() && !(parcelas.back().mes < primeira) &&
                       cancelado + parcelas.back().centavos <= -l.centavos) {
                    cancelado += parcelas.back().centavos;
                    parcelas.pop_back();
                }
            }
            // Without its purchase the refund is credited whole; one used up exactly by cancelled
            // instalments places nothing.
            if (l.centavos + cancelado != 0) suas.push_back({l.codigo, 1, 1, primeira, l.centavos + cancelado});
            continue;
        }
        if (l.financiado > 0) {
            // The issuer's plan: what the invoice left to pay and the interest, together, in
            // the invoices after it, the invoice itself credited what it left.
            const auto valores = dividir(l.financiado + l.centavos, l.parcelas, l.resto_em);
            const int n = static_cast<int>(valores.size());
            // Number 0 marks the credit. With 90000 financed, 9000 interest and 3 instalments,
            // this is -90000 and each later month gets 33000, so the row adds up to its interest.
            suas.push_back({l.codigo, 0, n, l.parcelada, -l.financiado});
            for (int k = 0; k < n; ++k)
                suas.push_back({l.codigo, k + 1, n, l.parcelada.mais(k + 1), valores[static_cast<std::size_t>(k)]});
            continue;
        }
        const auto valores = dividir(l.centavos, l.parcelas, l.resto_em);
        const int n = static_cast<int>(valores.size());
        for (int k = 0; k < n; ++k)
            suas.push_back({l.codigo, k + 1, n, primeira.mais(k), valores[static_cast<std::size_t>(k)]});
        // The last instalments move, and only to an earlier invoice: of five from March to July,
        // two brought forward into April leave March, April, May and put June's and July's in
        // April.
        if (l.antecipadas > 0 && l.antecipadas_em != 0) {
            const Mes destino = ciclo.fatura_de(l.antecipadas_em);
            for (int k = n - 1, movidas = 0; k >= 0 && movidas < l.antecipadas; --k, ++movidas)
                if (destino < suas[static_cast<std::size_t>(k)].mes) suas[static_cast<std::size_t>(k)].mes = destino;
        }
    }
    std::sort(ordem.begin(), ordem.end());
    for (std::int32_t codigo : ordem)
        for (const LinhaColocada& p : por_linha[codigo]) {
            c.linhas.push_back(p);
            alcancar(p.mes);
        }
    // Copied before the payments widen the range, so that one payment's month does not change
    // where the next one goes.
    const std::optional<Mes> primeira_linha = c.primeira;
    std::sort(pagamentos.begin(), pagamentos.end(), [](const PagamentoDoCartao& a, const PagamentoDoCartao& b) {
        return a.codigo < b.codigo;
    });
    for (const PagamentoDoCartao& p : pagamentos) {
        Mes m;
        if (p.escolhida) {
            m = *p.escolhida;
        } else {
            // A payment made before the card's first invoice closed is a credit on it.
            m = ciclo.fechada_em(p.data);
            // With rows from April on, a payment made while April is open goes to April, not to
            // March, which closed without rows.
            if (!primeira_linha) m = ciclo.fatura_de(p.data);
            else if (m < *primeira_linha) m = std::min(*primeira_linha, ciclo.fatura_de(p.data));
        }
        c.pagamentos.push_back({p.codigo, m, p.escolhida.has_value()});
        alcancar(m);
    }
    return c;
}

}  // namespace fintaro::cartoes
