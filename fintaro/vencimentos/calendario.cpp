/*
 * Turns dates into day numbers and back and decides on which days banks work. The moves to a
 * business day and sem_expediente rest on dia_util, which refuses Saturdays, Sundays and what
 * feriado finds, in the user's list or among the national holidays. The movable ones are counted
 * from pascoa. The user's list is set in the constructor, and the const methods only read it.
 */
#include "fintaro/vencimentos/calendario.h"

#include <algorithm>

#include "platform/base/datetime.h"

namespace fintaro::vencimentos {

Dia dia_de(int ano, int mes, int dia) { return static_cast<Dia>(vb::days_from_civil(ano, mes, dia)); }

void partes_de(Dia d, int& ano, int& mes, int& dia) { vb::civil_from_days(d, ano, mes, dia); }

int dia_da_semana(Dia d) {
    // Day 0 (30 December 1899) was a Saturday.
    int r = static_cast<int>((static_cast<std::int64_t>(d) + 6) % 7);
    // In C++ the remainder of a negative number is negative: day -7, also a Saturday, gives -1,
    // and adding 7 makes it 6.
    return r < 0 ? r + 7 : r;
}

Dia pascoa(int ano) {
    // For 2026: a = 12, h = 12, l = 2 and m = 0, so h + l - 7 * m + 114 is 128, which gives month
    // 128 / 31 = 4 and day 128 % 31 + 1 = 5, the 5th of April.
    const int a = ano % 19, b = ano / 100, c = ano % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int mes = (h + l - 7 * m + 114) / 31, dia = (h + l - 7 * m + 114) % 31 + 1;
    return dia_de(ano, mes, dia);
}

std::vector<Feriado> feriados_nacionais(int ano) {
    std::vector<Feriado> f = {
        {ano, 1, 1, "Confraternização Universal"},  {ano, 4, 21, "Tiradentes"},
        {ano, 5, 1, "Dia do Trabalho"},             {ano, 9, 7, "Independência do Brasil"},
        {ano, 10, 12, "Nossa Senhora Aparecida"},   {ano, 11, 2, "Finados"},
        {ano, 11, 15, "Proclamação da República"},  {ano, 12, 25, "Natal"},
    };
    if (ano >= 2024) f.push_back({ano, 11, 20, "Dia Nacional de Zumbi e da Consciência Negra"});
    const Dia p = pascoa(ano);
    auto movel = [&](int deslocamento, const char* nome) {
        int a, m, d;
        partes_de(p + deslocamento, a, m, d);
        f.push_back({a, m, d, nome});
    };
    movel(-48, "Carnaval");
    movel(-47, "Carnaval");
    movel(-2, "Sexta-feira Santa");
    movel(60, "Corpus Christi");
    // The year is left out because all entries share it. Two holidays may fall on one day (in 2000
    // Sexta-feira Santa was 21 April, Tiradentes) and both stay in the list.
    std::sort(f.begin(), f.end(), [](const Feriado& x, const Feriado& y) {
        return x.mes != y.mes ? x.mes < y.mes : x.dia < y.dia;
    });
    return f;
}

Calendario::Calendario(std::vector<Feriado> do_usuario) : do_usuario_(std::move(do_usuario)) {}

std::string Calendario::nome_do_feriado(Dia d) const {
    int ano, mes, dia;
    partes_de(d, ano, mes, dia);
    for (const auto& f : do_usuario_)
        if ((f.ano == 0 || f.ano == ano) && f.mes == mes && f.dia == dia) return f.nome;
    // Holidays of one year lie in that year, so only its own list is looked at.
    for (const auto& f : feriados_nacionais(ano))
        if (f.mes == mes && f.dia == dia) return f.nome;
    return {};
}

std::string Calendario::sem_expediente(Dia d) const {
    if (dia_util(d)) return {};
    std::string porque = nome_do_feriado(d);
    // A holiday's name comes before the weekday: 25/12/2027, a Saturday, gives "Natal".
    if (!porque.empty()) return porque;
    static const char* const dias[] = {"domingo", "segunda-feira", "terça-feira", "quarta-feira",
                                       "quinta-feira", "sexta-feira", "sábado"};
    return dias[dia_da_semana(d)];
}

bool Calendario::feriado(Dia d) const {
    int ano, mes, dia;
    partes_de(d, ano, mes, dia);
    for (const auto& f : do_usuario_)
        if ((f.ano == 0 || f.ano == ano) && f.mes == mes && f.dia == dia) return true;
    // The same rules as feriados_nacionais, without building its list for each day asked, so a
    // holiday changed there must be changed here too. Month and day make one number: 25 December
    // is 1225.
    switch (mes * 100 + dia) {
    case 101: case 421: case 501: case 907: case 1012: case 1102: case 1115: case 1225: return true;
    case 1120: return ano >= 2024;
    default: break;
    }
    const Dia p = pascoa(ano);
    return d == p - 48 || d == p - 47 || d == p - 2 || d == p + 60;
}

bool Calendario::dia_util(Dia d) const {
    const int s = dia_da_semana(d);
    return s != 0 && s != 6 && !feriado(d);
}

Dia Calendario::proximo_dia_util(Dia d) const {
    while (!dia_util(d)) ++d;
    return d;
}

Dia Calendario::dia_util_anterior(Dia d) const {
    while (!dia_util(d)) --d;
    return d;
}

Dia Calendario::ajustar(Dia d, Ajuste ajuste) const {
    switch (ajuste) {
    case Ajuste::Proximo: return proximo_dia_util(d);
    case Ajuste::Anterior: return dia_util_anterior(d);
    case Ajuste::Manter: break;
    }
    return d;
}

Dia Calendario::ultimo_dia_util(int ano, int mes) const {
    // In February 2028 the walk passes the 29th and 28th (Carnaval), then Sunday and Saturday, and
    // stops at the 25th.
    return dia_util_anterior(dia_de(ano, mes, vb::days_in_month(ano, mes)));
}

}  // namespace fintaro::vencimentos
