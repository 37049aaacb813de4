/*
 * Works out when each card invoice closes and falls due, and which invoice a given day belongs to.
 * Default dates come from the card's two days, fitted to the length of the month; a month with
 * dates of its own takes those whole instead. The search by day and the check of new dates both
 * read through datas(), so they see moved invoices too. The search counts on closings that grow
 * from month to month, which the check demands of new dates.
 */
#include "fintaro/cartoes/ciclo.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/datetime.h"

namespace fintaro::cartoes {

namespace {

int dias_no_mes(int ano, int mes) {
    // mais carries December into January of the next year, so the difference between the two first
    // days holds there too.
    const Mes seguinte = Mes{ano, mes}.mais(1);
    return vencimentos::dia_de(seguinte.ano, seguinte.mes, 1) - vencimentos::dia_de(ano, mes, 1);
}

// A day past the month's end becomes its last one: 31 in April gives the 30th.
Dia dia_no_mes(Mes m, int dia) { return vencimentos::dia_de(m.ano, m.mes, std::min(dia, dias_no_mes(m.ano, m.mes))); }

std::string dd_mm_aaaa(Dia d) {
    int a, m, dia;
    vencimentos::partes_de(d, a, m, dia);
    char t[16];
    std::snprintf(t, sizeof t, "%02d/%02d/%04d", dia, m, a);
    return t;
}

}  // namespace

Mes Mes::de(Dia d) {
    int a, m, dia;
    vencimentos::partes_de(d, a, m, dia);
    return Mes{a, m};
}

std::string nome_do_mes(int mes) {
    static const char* const nomes[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                        "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
    return mes >= 1 && mes <= 12 ? nomes[mes - 1] : std::string();
}

std::string nome_da_fatura(Mes m) { return nome_do_mes(m.mes) + "/" + std::to_string(m.ano); }

bool dias_validos(const DiasDoCartao& d, std::string* motivo) {
    auto recusar = [&](const char* t) {
        if (motivo) *motivo = t;
        return false;
    };
    if (d.fechamento < 1 || d.fechamento > 31) return recusar("O dia do fechamento vai de 1 a 31.");
    if (d.vencimento < 1 || d.vencimento > 31) return recusar("O dia do vencimento vai de 1 a 31.");
    if (d.fechamento == d.vencimento) return recusar("A fatura não fecha no dia em que vence.");
    return true;
}

DatasDaFatura datas_padrao(const DiasDoCartao& dias, Mes m) {
    DatasDaFatura d;
    d.vencimento = dia_no_mes(m, dias.vencimento);
    // Closing 25 and due 5 put the March closing on 25 February; closing 3 and due 10 keep both in
    // March.
    d.fechamento = dia_no_mes(dias.fechamento < dias.vencimento ? m : m.mais(-1), dias.fechamento);
    // Day 30 closing and day 31 due meet on the 28th of February: it closes the day before.
    if (d.fechamento >= d.vencimento) d.fechamento = d.vencimento - 1;
    return d;
}

Dia pagavel_ate(Dia vencimento, const vencimentos::Calendario& cal) { return cal.proximo_dia_util(vencimento); }

Ciclo::Ciclo(DiasDoCartao dias, std::map<int, DatasDaFatura> proprias) : dias_(dias), proprias_(std::move(proprias)) {}

DatasDaFatura Ciclo::datas(Mes m) const {
    auto it = proprias_.find(m.indice());
    return it != proprias_.end() ? it->second : datas_padrao(dias_, m);
}

Mes Ciclo::fatura_de(Dia d) const {
    // Closings run in order, each within a month or so of its due month: the first after the
    // day is among these.
    const Mes m = Mes::de(d);
    // The comparison is strict, so a purchase on the closing day goes to the next invoice: with
    // closing 3 and due 10, 2 March lands in March and 3 March in April.
    for (int i = -2; i <= 3; ++i)
        if (datas(m.mais(i)).fechamento > d) return m.mais(i);
    return m.mais(4);
}

bool Ciclo::datas_aceitas(Mes m, const DatasDaFatura& novas, std::string* motivo) const {
    auto recusar = [&](const std::string& t) {
        if (motivo) *motivo = t;
        return false;
    };
    if (novas.fechamento >= novas.vencimento) return recusar("A fatura fecha antes de vencer.");
    if (novas.vencimento - novas.fechamento > 40)
        return recusar("A fatura vence no máximo 40 dias depois de fechar.");
    // An equal closing is refused as well as a crossed one: it would leave an invoice with no
    // days.
    const Dia anterior = datas(m.mais(-1)).fechamento, seguinte = datas(m.mais(1)).fechamento;
    if (novas.fechamento <= anterior)
        return recusar("A fatura de " + nome_da_fatura(m.mais(-1)) + " fecha em " + dd_mm_aaaa(anterior) +
                       ": esta fecha depois.");
    if (novas.fechamento >= seguinte)
        return recusar("A fatura de " + nome_da_fatura(m.mais(1)) + " fecha em " + dd_mm_aaaa(seguinte) +
                       ": esta fecha antes.");
    return true;
}

}  // namespace fintaro::cartoes
