#pragma once
// A boleto read from its typed line (linha digitável: 47 digits for a bank's, 48 for a
// utility's or a tax's) or its 44-digit bar code, as typed or pasted: dots, blanks and
// hyphens between the digits are allowed. Every check digit is checked; the amount and the
// due date come from the numbers themselves.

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

// hoje picks which of the factor's dates is meant: the factor restarted at 1000 on
// 22/02/2025 (9999 was 21/02/2025), so one factor names dates 9000 days apart and the one
// nearest today is the boleto's.
LeituraBoleto ler_boleto(std::string_view texto, Dia hoje);

// The date of a due-date factor nearest hoje; none for factor 0 (no due date).
std::optional<Dia> data_do_fator(int fator, Dia hoje);

// Check digits, as the layouts define them (digits only).
int modulo10(std::string_view digitos);
int modulo11_bancario(std::string_view digitos);     // the general digit of a bank boleto
int modulo11_arrecadacao(std::string_view digitos);  // a utility boleto's digits by modulo 11

}  // namespace fintaro::vencimentos
