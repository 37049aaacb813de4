#include "fintaro/vencimentos/serie.h"

#include <algorithm>
#include <string>

#include "platform/base/datetime.h"

namespace fintaro::vencimentos {

bool serie_valida(const Serie& s, std::string* motivo) {
    auto recusa = [&](const char* m) {
        if (motivo) *motivo = m;
        return false;
    };
    if (s.intervalo < 1 || s.intervalo > 120) return recusa("O intervalo deve ser de 1 a 120.");
    if (s.fim == Fim::Quantidade && (s.quantidade < 1 || s.quantidade > 1200))
        return recusa("A quantidade de vezes deve ser de 1 a 1200.");
    if (s.fim == Fim::AteData && s.ate < s.inicio)
        return recusa("A data final não pode ser anterior à primeira data.");
    int ano, mes, dia;
    partes_de(s.inicio, ano, mes, dia);
    if (ano < 1900 || ano > 9000) return recusa("A primeira data é inválida.");
    if (s.dia_do_mes < 0 || s.dia_do_mes > 31) return recusa("O dia do mês deve ser de 1 a 31.");
    return true;
}

Ocorrencia ocorrencia(const Serie& s, const Calendario& cal, int numero) {
    int ano, mes, dia;
    partes_de(s.inicio, ano, mes, dia);
    if (s.dia_do_mes > 0) dia = s.dia_do_mes;
    const int passos = (numero - 1) * std::max(1, s.intervalo);
    int meses = (ano * 12 + (mes - 1)) + (s.periodo == Periodo::Mensal ? passos : passos * 12);
    const int a = meses / 12, m = meses % 12 + 1;
    Ocorrencia o;
    o.numero = numero;
    if (s.periodo == Periodo::Mensal && s.ultimo_dia_util) {
        o.nominal = o.vencimento = cal.ultimo_dia_util(a, m);
        return o;
    }
    o.nominal = dia_de(a, m, std::min(dia, vb::days_in_month(a, m)));
    o.vencimento = cal.ajustar(o.nominal, s.ajuste);
    return o;
}

std::vector<Ocorrencia> ocorrencias(const Serie& s, const Calendario& cal, Dia horizonte, int desde) {
    std::vector<Ocorrencia> r;
    if (!serie_valida(s)) return r;
    for (int n = std::max(1, desde);; ++n) {
        if (s.fim == Fim::Quantidade && n > s.quantidade) break;
        Ocorrencia o = ocorrencia(s, cal, n);
        if (o.nominal > horizonte) break;
        if (s.fim == Fim::AteData && o.nominal > s.ate) break;
        r.push_back(o);
    }
    return r;
}

Serie parte_anterior(const Serie& s, int numero) {
    Serie a = s;
    a.fim = Fim::Quantidade;
    a.quantidade = std::max(0, numero - 1);
    if (s.fim == Fim::Quantidade) a.quantidade = std::min(a.quantidade, s.quantidade);
    return a;
}

Serie parte_seguinte(const Serie& s, int numero) {
    Serie b = s;
    int ano, mes, dia;
    partes_de(s.inicio, ano, mes, dia);
    b.dia_do_mes = s.dia_do_mes > 0 ? s.dia_do_mes : dia;
    b.inicio = ocorrencia(s, Calendario{}, numero).nominal;
    if (s.fim == Fim::Quantidade) b.quantidade = std::max(0, s.quantidade - (numero - 1));
    return b;
}

}  // namespace fintaro::vencimentos
