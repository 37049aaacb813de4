#pragma once
// QIF files as other personal-finance programs export them (their account lists and the
// transactions of bank, cash, card and other asset and liability accounts), read into plain
// values: no database, no window. A file is taken whole or refused whole, with the line and why.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "platform/base/currency.h"
#include "platform/base/datetime.h"

namespace fintaro::extrato::qif {

// A file writes its dates day first or month first and says neither: the order is told from
// any date with a field over 12, else the caller asks the person once.
enum class Ordem { nenhuma, dia_mes, mes_dia };

enum class Situacao { aberta, compensada, conciliada };  // C: none; "*" or "c"; "X" or "R"

// Where money goes: a category (its path: "Casa:Aluguel" is {"Casa", "Aluguel"}) or, for
// "[Poupança]", a transfer to that account; "/Viagem" after either is the class.
struct Destino {
    std::vector<std::string> categoria;
    std::string transferencia;
    std::string classe;
};

struct Divisao {  // S, E and $ lines
    Destino destino;
    std::string memo;
    vb::Currency valor;
    int linha = 0;  // of its first line
};

struct Transacao {
    vb::Date data;
    vb::Currency valor;            // exact; negative = money out of the account
    std::string favorecido, memo, numero;
    Destino destino;
    Situacao situacao = Situacao::aberta;
    std::vector<std::string> endereco;  // A lines
    std::vector<Divisao> divisoes;
    int linha = 0;                 // of its first line
};

struct Conta {
    std::string nome;              // empty: the transactions of a file that names no account
    std::string tipo;              // as written: "Bank", "Cash", "CCard", "Oth A", "Oth L", "Invst" ...
    std::string descricao;
    std::vector<Transacao> transacoes;
    int linha = 0;                 // where the file first names it (or its first transaction)
};

// A date that reads both ways, shown to the person so the order can be asked.
struct Exemplo {
    int linha = 0;
    std::string texto;             // the date as written
    vb::Date dia_mes, mes_dia;
};

struct Resultado {
    std::vector<Conta> contas;     // in the order the file names them; empty when erro is set
    std::optional<Erro> erro;
    std::vector<std::string> avisos;  // what was left out or looked wrong, with its line
    Ordem ordem = Ordem::nenhuma;  // the order the dates were read in
    // Set (with no accounts and no erro) when no date tells the order and Opcoes::ordem gave
    // none: up to two dates, each read both ways. Read the file again with the order chosen.
    std::vector<Exemplo> ambiguas;
};

struct Opcoes {
    Ordem ordem = Ordem::nenhuma;  // for a file whose dates do not tell; a file's own dates win
};

// Reads a QIF file. Text is read as the statement readers do (valid UTF-8 as UTF-8, every
// other byte as Windows-1252); lines and the file are bounded as theirs are.
Resultado ler(std::string_view bytes, const Opcoes& opcoes = {});

// An amount as QIF files write it: either decimal mark, thousands grouped by the other mark,
// by a space or not at all ("1.234,56", "1,234.56", "-1234.5", "1 234,56"). A single mark
// before exactly three digits ("1,234") is the decimal mark only when `habito` (the mark the
// file's other amounts use) is that mark. In cents; nothing when not an amount to the cent.
std::optional<std::int64_t> centavos(std::string_view texto, char habito);

}  // namespace fintaro::extrato::qif
