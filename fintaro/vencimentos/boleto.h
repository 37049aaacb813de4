#pragma once
// A boleto read from its typed line (linha digitável: 47 digits for a bank's, 48 for a
// utility's or a tax's) or its 44-digit bar code, as typed or pasted: dots, hyphens, blanks
// and line breaks between the digits are allowed (the no-break, thin and figure spaces a PDF
// puts in a pasted line too). Every check digit is checked; the amount and the due date come
// from the numbers themselves. A line and its bar code are always read as the same kind: a
// utility's begins with 8, a bank's never does (its fourth digit is the currency, 9 for the
// real).

#include <optional>
#include <string>
#include <string_view>

#include "fintaro/vencimentos/calendario.h"
#include "platform/base/currency.h"

namespace fintaro::vencimentos {

enum class TipoBoleto : int { Bancario = 0, Arrecadacao = 1 };

struct Boleto {
    TipoBoleto tipo = TipoBoleto::Bancario;
    std::string codigo_de_barras;       // the 44 digits
    std::optional<vb::Currency> valor;  // none when the boleto leaves it blank (zeros) or
                                        // carries a reference quantity instead of an amount
    std::optional<Dia> vencimento;      // none without a due-date factor (and for utility
                                        // boletos, whose layout has no due date of its own)
    std::string banco;                  // a bank boleto's three-digit bank code
};

struct ErroBoleto {
    std::string campo;   // the field the person must look at: "campo 1" ... "campo 5", "bloco 1" ...
    std::string motivo;  // Portuguese, whole sentence
};

struct LeituraBoleto {
    std::optional<Boleto> boleto;
    ErroBoleto erro;  // when boleto is empty
};

// How far a text typed into a line's box has come. A bank line typed digit by digit passes 44
// digits on its way to 47, and that prefix may well pass as a bar code: a bar code is 44
// digits with nothing between them, and a text of 44 digits with dots or blanks between them
// is a line cut short.
enum class Completude : int {
    Incompleta = 0,      // fewer digits than a line, or 44 with separators between them
    CodigoDeBarras = 1,  // 44 digits alone
    Linha = 2,           // 47 or 48 digits (or more: refused when read)
};
Completude completude(std::string_view texto);
// The digits of a text as ler_boleto sees them (separators and blanks left out); the text up
// to its first character that is neither.
std::string digitos_do_boleto(std::string_view texto);

// hoje picks which of the factor's dates is meant: the factor restarted at 1000 on
// 22/02/2025 (9999 was 21/02/2025), so one factor names dates 9000 days apart and the one
// nearest today is the boleto's.
LeituraBoleto ler_boleto(std::string_view texto, Dia hoje);

// The typed line of a bar code read (47 digits for a bank's, 48 for a utility's), grouped as
// boletos print it: "00190.00009 02222.333342 44455.556603 1 16670000123456",
// "81850000000-3 45991234567-0 ...". Empty when `barras` is not 44 digits.
std::string linha_do_codigo_de_barras(std::string_view barras);

// The date of a due-date factor nearest hoje; none for factor 0 (no due date).
std::optional<Dia> data_do_fator(int fator, Dia hoje);

// Check digits, as the layouts define them (digits only).
int modulo10(std::string_view digitos);
int modulo11_bancario(std::string_view digitos);     // the general digit of a bank boleto
int modulo11_arrecadacao(std::string_view digitos);  // a utility boleto's digits by modulo 11

}  // namespace fintaro::vencimentos
