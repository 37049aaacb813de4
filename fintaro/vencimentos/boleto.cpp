#include "fintaro/vencimentos/boleto.h"

#include <cstdlib>

namespace fintaro::vencimentos {

namespace {

// Sum of d_i x weight, weights 2, 3, ... 9, 2, ... from the rightmost digit.
int soma_pesos_2_a_9(std::string_view d) {
    int soma = 0, peso = 2;
    for (auto it = d.rbegin(); it != d.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    return soma;
}

std::optional<vb::Currency> valor_de(std::string_view digitos) {
    std::int64_t centavos = 0;
    for (char c : digitos) centavos = centavos * 10 + (c - '0');
    if (centavos == 0) return std::nullopt;
    return vb::Currency::from_scaled(centavos * 100);
}

LeituraBoleto recusa(std::string campo, std::string motivo) {
    LeituraBoleto r;
    r.erro = {std::move(campo), std::move(motivo)};
    return r;
}

std::string campo_errado(const std::string& campo) {
    return "O dígito verificador do " + campo + " não confere. Confira os números digitados.";
}

// A bank boleto's bar code, its general digit checked.
LeituraBoleto bancario(const std::string& barras, Dia hoje, const char* campo_do_geral) {
    const std::string sem_dv = barras.substr(0, 4) + barras.substr(5);
    if (modulo11_bancario(sem_dv) != barras[4] - '0')
        return recusa(campo_do_geral, std::string("O dígito verificador geral do boleto não confere. Confira os números digitados."));
    Boleto b;
    b.tipo = TipoBoleto::Bancario;
    b.codigo_de_barras = barras;
    b.banco = barras.substr(0, 3);
    b.vencimento = data_do_fator(std::atoi(barras.substr(5, 4).c_str()), hoje);
    b.valor = valor_de(std::string_view(barras).substr(9, 10));
    LeituraBoleto r;
    r.boleto = std::move(b);
    return r;
}

// A utility boleto's bar code, its general digit checked by the modulo its third digit names.
LeituraBoleto arrecadacao(const std::string& barras, const char* campo_do_geral) {
    const char id = barras[2];
    if (id != '6' && id != '7' && id != '8' && id != '9')
        return recusa(campo_do_geral, "O terceiro dígito de um boleto de concessionária ou tributo deve ser 6, 7, 8 ou 9.");
    const bool mod10 = id == '6' || id == '7';
    const std::string sem_dv = barras.substr(0, 3) + barras.substr(4);
    const int dv = mod10 ? modulo10(sem_dv) : modulo11_arrecadacao(sem_dv);
    if (dv != barras[3] - '0')
        return recusa(campo_do_geral, "O dígito verificador geral do boleto não confere. Confira os números digitados.");
    Boleto b;
    b.tipo = TipoBoleto::Arrecadacao;
    b.codigo_de_barras = barras;
    // 7 and 9 say the eleven digits are a reference quantity, not an amount in reais.
    if (id == '6' || id == '8') b.valor = valor_de(std::string_view(barras).substr(4, 11));
    LeituraBoleto r;
    r.boleto = std::move(b);
    return r;
}


std::string moeda_errada() {
    return "O código da moeda (o quarto número da linha) deve ser 9, o real: confira os números digitados.";
}

// The blanks a line may carry besides ASCII's: copied from a PDF or a web page it comes with
// no-break, thin or figure spaces and line breaks between its groups. Returns the length of
// the UTF-8 sequence at `s` when it is one of them, else 0.
std::size_t espaco_unicode(std::string_view s) {
    auto u = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.size() >= 2 && u(0) == 0xC2 && (u(1) == 0xA0 || u(1) == 0x85)) return 2;  // no-break space, NEL
    if (s.size() >= 3 && u(0) == 0xE2 && u(1) == 0x80) {
        const unsigned c = u(2);
        // U+2000-U+200B (en quad ... figure, thin, hair and zero-width spaces), U+2028/9
        // (line and paragraph separators), U+202F (narrow no-break space).
        if ((c >= 0x80 && c <= 0x8B) || c == 0xA8 || c == 0xA9 || c == 0xAF) return 3;
    }
    if (s.size() >= 3 && u(0) == 0xE2 && u(1) == 0x81 && u(2) == 0x9F) return 3;  // U+205F
    if (s.size() >= 3 && u(0) == 0xE3 && u(1) == 0x80 && u(2) == 0x80) return 3;  // U+3000
    if (s.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) return 3;  // U+FEFF
    return 0;
}

struct Varredura {
    std::string digitos;
    bool so_digitos_e_separadores = true;
    bool separada = false;  // a separator between two digits
};

Varredura varrer(std::string_view texto) {
    Varredura v;
    bool separador_pendente = false;
    for (std::size_t i = 0; i < texto.size();) {
        const char c = texto[i];
        if (c >= '0' && c <= '9') {
            if (separador_pendente && !v.digitos.empty()) v.separada = true;
            separador_pendente = false;
            v.digitos += c;
            ++i;
            // More than any layout has: read no further (a pasted page stops here).
            if (v.digitos.size() > 48) break;
            continue;
        }
        std::size_t n = 0;
        if (c == '.' || c == ' ' || c == '-' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') n = 1;
        else n = espaco_unicode(texto.substr(i));
        if (n == 0) {
            v.so_digitos_e_separadores = false;
            break;
        }
        separador_pendente = true;
        i += n;
    }
    return v;
}

}  // namespace

Completude completude(std::string_view texto) {
    const Varredura v = varrer(texto);
    if (v.digitos.size() >= 47 || !v.so_digitos_e_separadores) return Completude::Linha;
    if (v.digitos.size() == 44 && !v.separada) return Completude::CodigoDeBarras;
    return Completude::Incompleta;
}

std::string digitos_do_boleto(std::string_view texto) { return varrer(texto).digitos; }

std::string linha_do_codigo_de_barras(std::string_view b) {
    if (b.size() != 44) return {};
    for (char c : b)
        if (c < '0' || c > '9') return {};
    const std::string barras(b);
    auto dv10 = [](const std::string& campo) { return campo + static_cast<char>('0' + modulo10(campo)); };
    if (barras[0] == '8') {
        const bool mod10 = barras[2] == '6' || barras[2] == '7';
        std::string linha;
        for (int i = 0; i < 4; ++i) {
            const std::string bloco = barras.substr(static_cast<std::size_t>(i) * 11, 11);
            const int dv = mod10 ? modulo10(bloco) : modulo11_arrecadacao(bloco);
            linha += (i ? " " : "") + bloco + "-" + static_cast<char>('0' + dv);
        }
        return linha;
    }
    const std::string c1 = dv10(barras.substr(0, 4) + barras.substr(19, 5));
    const std::string c2 = dv10(barras.substr(24, 10));
    const std::string c3 = dv10(barras.substr(34, 10));
    return c1.substr(0, 5) + "." + c1.substr(5) + " " + c2.substr(0, 5) + "." + c2.substr(5) + " " + c3.substr(0, 5) +
           "." + c3.substr(5) + " " + barras.substr(4, 1) + " " + barras.substr(5, 14);
}

int modulo10(std::string_view d) {
    int soma = 0;
    bool dobra = true;
    for (auto it = d.rbegin(); it != d.rend(); ++it) {
        int p = (*it - '0') * (dobra ? 2 : 1);
        soma += p / 10 + p % 10;
        dobra = !dobra;
    }
    return (10 - soma % 10) % 10;
}

int modulo11_bancario(std::string_view d) {
    const int dv = 11 - soma_pesos_2_a_9(d) % 11;
    return (dv == 0 || dv == 10 || dv == 11) ? 1 : dv;
}

int modulo11_arrecadacao(std::string_view d) {
    const int resto = soma_pesos_2_a_9(d) % 11;
    if (resto == 0 || resto == 1) return 0;
    if (resto == 10) return 1;
    return 11 - resto;
}

std::optional<Dia> data_do_fator(int fator, Dia hoje) {
    if (fator < 1000 || fator > 9999) return std::nullopt;
    // 1000 was 03/07/2000 and again 22/02/2025; the cycle is 9000 days.
    const Dia base = dia_de(1997, 10, 7);
    Dia melhor = base + fator;
    for (Dia d = melhor + 9000; d - 9000 <= hoje + 9000; d += 9000) {
        if (std::llabs(static_cast<long long>(d) - hoje) < std::llabs(static_cast<long long>(melhor) - hoje)) melhor = d;
    }
    return melhor;
}

LeituraBoleto ler_boleto(std::string_view texto, Dia hoje) {
    const Varredura v = varrer(texto);
    if (!v.so_digitos_e_separadores)
        return recusa("linha digitável", "A linha digitável deve ter só números (com ou sem pontos e espaços).");
    const std::string& d = v.digitos;
    if (d.size() == 44 && v.separada)
        return recusa("linha digitável",
                      "A linha digitável está incompleta: tem 44 números; a de um boleto bancário tem 47 e a de "
                      "concessionária ou tributo 48. O código de barras tem 44 números sem pontos nem espaços.");
    if (d.size() == 44) {
        // A bar code read or typed whole: only its general digit can be checked.
        if (d[0] == '8') return arrecadacao(d, "código de barras");
        if (d[3] != '9') return recusa("código de barras", moeda_errada());
        return bancario(d, hoje, "código de barras");
    }
    if (d.size() == 47) {
        // A utility line begins with 8, which no bank line does (its first field opens with
        // the bank's code and the currency): short of a digit, it is no bank line to check.
        if (d[0] == '8')
            return recusa("linha digitável",
                          "Uma linha digitável que começa com 8 é de concessionária ou tributo e tem 48 números: "
                          "esta tem 47, falta um número. Confira a linha.");
        if (d[3] != '9') return recusa("campo 1", moeda_errada());
        // Fields 1-3 carry the bar code's digits 1-4 and 20-44, each with its own digit.
        const struct { int inicio, tamanho; const char* nome; } campos[] = {
            {0, 9, "campo 1"}, {10, 10, "campo 2"}, {21, 10, "campo 3"}};
        for (const auto& c : campos)
            if (modulo10(std::string_view(d).substr(c.inicio, c.tamanho)) != d[c.inicio + c.tamanho] - '0')
                return recusa(c.nome, campo_errado(c.nome));
        const std::string barras = d.substr(0, 4) + d.substr(32, 1) + d.substr(33, 14) + d.substr(4, 5) +
                                   d.substr(10, 10) + d.substr(21, 10);
        LeituraBoleto r = bancario(barras, hoje, "campo 4");
        if (!r.boleto)
            r.erro.motivo = "O dígito verificador geral (campo 4) não confere com os outros números; confira os campos 4 e 5.";
        return r;
    }
    if (d.size() == 48) {
        if (d[0] != '8')
            return recusa("linha digitável", "Uma linha digitável de 48 números é de concessionária ou tributo e começa com 8.");
        const char id = d[2];
        if (id != '6' && id != '7' && id != '8' && id != '9')
            return recusa("bloco 1", "O terceiro dígito de um boleto de concessionária ou tributo deve ser 6, 7, 8 ou 9.");
        const bool mod10 = id == '6' || id == '7';
        std::string barras;
        for (int b = 0; b < 4; ++b) {
            const std::string_view bloco = std::string_view(d).substr(b * 12, 11);
            const int dv = mod10 ? modulo10(bloco) : modulo11_arrecadacao(bloco);
            if (dv != d[b * 12 + 11] - '0') {
                const std::string nome = "bloco " + std::to_string(b + 1);
                return recusa(nome, campo_errado(nome));
            }
            barras += bloco;
        }
        return arrecadacao(barras, "bloco 1");
    }
    return recusa("linha digitável",
                  "A linha digitável tem " + std::to_string(d.size()) +
                      " números; a de um boleto bancário tem 47, a de concessionária ou tributo 48 e o código de barras 44.");
}

}  // namespace fintaro::vencimentos
