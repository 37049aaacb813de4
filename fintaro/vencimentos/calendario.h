#pragma once
// Brazilian business days. A day is a whole number of days from 30 December 1899 (the
// runtime's date serial without its time), so dates pass to and from vb::Date exactly.

#include <cstdint>
#include <string>
#include <vector>

namespace fintaro::vencimentos {

using Dia = std::int32_t;

Dia dia_de(int ano, int mes, int dia);
void partes_de(Dia d, int& ano, int& mes, int& dia);
// 0 Sunday ... 6 Saturday.
int dia_da_semana(Dia d);

// Easter Sunday of a Gregorian year (the anonymous computus).
Dia pascoa(int ano);

// What a due date that falls on a day without banking does. Stored as its number.
enum class Ajuste : int { Manter = 0, Proximo = 1, Anterior = 2 };

struct Feriado {
    int ano = 0;  // 0: every year on that day (a city's anniversary); else that year only
    int mes = 0, dia = 0;
    std::string nome;
};

// The national holidays of a year, in date order: the fixed ones (Consciência Negra from 2024,
// when it became national), Carnaval's Monday and Tuesday, Sexta-feira Santa and Corpus
// Christi, on which banks do not clear payments.
std::vector<Feriado> feriados_nacionais(int ano);

class Calendario {
public:
    // The user's own holidays (state, city) add to the national ones.
    explicit Calendario(std::vector<Feriado> do_usuario = {});

    bool feriado(Dia d) const;
    // The holiday's name, empty when the day is none.
    std::string nome_do_feriado(Dia d) const;
    // Why a day has no banking: its holiday's name, else its weekday ("sábado"); empty for a
    // business day.
    std::string sem_expediente(Dia d) const;
    bool dia_util(Dia d) const;
    Dia ajustar(Dia d, Ajuste ajuste) const;
    Dia proximo_dia_util(Dia d) const;   // d itself when it is one
    Dia dia_util_anterior(Dia d) const;  // d itself when it is one
    Dia ultimo_dia_util(int ano, int mes) const;

private:
    std::vector<Feriado> do_usuario_;
};

}  // namespace fintaro::vencimentos
