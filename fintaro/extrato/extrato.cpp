#include "fintaro/extrato/extrato.h"

#include <charconv>

#include "fintaro/extrato/csv.h"
#include "fintaro/extrato/leitura.h"
#include "platform/base/text.h"

namespace fintaro::extrato {

using namespace detalhe;

namespace {

// OFX by its header or its first tag, whatever comes before them; anything else is CSV.
bool parece_ofx(std::string_view t) {
    const std::string inicio = vb::ascii_upper(t.substr(0, 4096));
    return inicio.find("OFXHEADER") != std::string::npos || inicio.find("<OFX") != std::string::npos ||
           inicio.find("<?OFX") != std::string::npos;
}

}  // namespace

Resultado ler(std::string_view bytes, const Mapeamento* mapeamento) {
    std::string guarda;
    const std::string_view texto = texto_utf8(bytes, guarda);
    Resultado r;
    if (apara(texto).empty()) {
        r.erro = erro(0, "O arquivo está vazio.");
        return r;
    }
    // A statement is text: a zero byte is a damaged or crafted file (or one saved as UTF-16),
    // and would cut a description short wherever it is shown or stored.
    const bool ofx = parece_ofx(texto);
    if (const std::size_t nulo = texto.find('\0'); nulo != std::string_view::npos) {
        Linhas linhas(texto);
        r.formato = ofx ? "OFX" : "CSV";
        r.erro = erro(linhas.em(nulo), "caractere nulo (byte 0) no arquivo: não é o texto de um extrato");
        return r;
    }
    r = ofx ? ler_ofx(texto) : ler_csv(texto, mapeamento);
    if (!r.erro) numerar_chaves(r.extratos);
    return r;
}

std::vector<std::vector<std::string>> primeiras_linhas(std::string_view bytes, int quantas, char separador) {
    std::string guarda;
    const std::string_view texto = texto_utf8(bytes, guarda);
    std::vector<std::vector<std::string>> linhas;
    if (quantas <= 0 || parece_ofx(texto)) return linhas;
    std::vector<Registro> rs;
    const char sep = separador ? separador : separador_de(texto, 0);
    // A quote left open further on does not keep the first rows from being shown.
    (void)registros(texto, sep, rs, static_cast<std::size_t>(quantas));
    for (auto& r : rs) linhas.push_back(std::move(r.campos));
    return linhas;
}

namespace {

const char* nome_separador(char c) {
    switch (c) {
    case ';': return "ponto-e-virgula";
    case ',': return "virgula";
    case '\t': return "tab";
    default: return "auto";
    }
}

std::optional<int> inteiro(std::string_view v, int minimo, int maximo) {
    int n = 0;
    const auto [fim, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || fim != v.data() + v.size() || n < minimo || n > maximo) return std::nullopt;
    return n;
}

}  // namespace

std::string Mapeamento::para_texto() const {
    std::string s;
    auto par = [&](const char* nome, const std::string& valor) {
        if (!s.empty()) s += '|';
        s += nome;
        s += '=';
        s += valor;
    };
    par("data", std::to_string(coluna_data));
    par("valor", std::to_string(coluna_valor));
    par("debito", std::to_string(coluna_debito));
    par("credito", std::to_string(coluna_credito));
    par("descricao", std::to_string(coluna_descricao));
    par("documento", std::to_string(coluna_documento));
    par("formato", formato_data);
    par("decimal", separador_decimal == '.' ? "ponto" : "virgula");
    par("pular", std::to_string(linhas_a_pular));
    par("separador", nome_separador(separador));
    return s;
}

std::optional<Mapeamento> Mapeamento::de_texto(std::string_view texto) {
    Mapeamento m;
    constexpr int max_coluna = 999;
    while (!texto.empty()) {
        const std::size_t barra = texto.find('|');
        const std::string_view par = texto.substr(0, barra);
        texto = barra == std::string_view::npos ? std::string_view{} : texto.substr(barra + 1);
        const std::size_t igual = par.find('=');
        if (igual == std::string_view::npos) return std::nullopt;
        const std::string_view nome = par.substr(0, igual), valor = par.substr(igual + 1);
        int* coluna = nome == "data"        ? &m.coluna_data
                      : nome == "valor"     ? &m.coluna_valor
                      : nome == "debito"    ? &m.coluna_debito
                      : nome == "credito"   ? &m.coluna_credito
                      : nome == "descricao" ? &m.coluna_descricao
                      : nome == "documento" ? &m.coluna_documento
                                            : nullptr;
        if (coluna) {
            const auto n = inteiro(valor, -1, max_coluna);
            if (!n) return std::nullopt;
            *coluna = *n;
        } else if (nome == "formato") {
            if (valor != "dd/mm/aaaa" && valor != "aaaa-mm-dd" && valor != "dd/mm/aa" && valor != "mm/dd/aaaa")
                return std::nullopt;
            m.formato_data = std::string(valor);
        } else if (nome == "decimal") {
            if (valor != "ponto" && valor != "virgula") return std::nullopt;
            m.separador_decimal = valor == "ponto" ? '.' : ',';
        } else if (nome == "pular") {
            const auto n = inteiro(valor, 0, 100000);
            if (!n) return std::nullopt;
            m.linhas_a_pular = *n;
        } else if (nome == "separador") {
            if (valor == "ponto-e-virgula") m.separador = ';';
            else if (valor == "virgula") m.separador = ',';
            else if (valor == "tab") m.separador = '\t';
            else if (valor == "auto") m.separador = 0;
            else return std::nullopt;
        }
        // A name this version does not know is left for the version that wrote it.
    }
    return m;
}

}  // namespace fintaro::extrato
