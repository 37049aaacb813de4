#include "fintaro/extrato/extrato.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "fintaro/extrato/csv.h"
#include "fintaro/extrato/leitura.h"
#include "platform/base/text.h"

namespace fintaro::extrato {

using namespace detalhe;

namespace {

std::string_view sem_bom(std::string_view t) {
    if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    return t;
}

// OFX by its header or its first tag, whatever comes before them; anything else is CSV.
bool parece_ofx(std::string_view t) {
    const std::string inicio = vb::ascii_upper(t.substr(0, 4096));
    return inicio.find("OFXHEADER") != std::string::npos || inicio.find("<OFX") != std::string::npos ||
           inicio.find("<?OFX") != std::string::npos;
}

bool comeca(std::string_view t, std::string_view com) {
    return t.size() >= com.size() && vb::ascii_iequal(t.substr(0, com.size()), com);
}

// A date as the messages show it.
std::string data_br(vb::Date d) {
    const std::string iso = texto_data(d);
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
}

vb::Date hoje_local() {
    const std::time_t agora = std::time(nullptr);
    std::tm tm{};
    localtime_r(&agora, &tm);
    return *data(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

vb::Date anos_de(vb::Date d, int anos) {
    int a, m, dia;
    vb::civil_from_days(static_cast<std::int64_t>(d.serial), a, m, dia);
    a += anos;
    if (dia > vb::days_in_month(a, m)) dia = vb::days_in_month(a, m);
    return vb::Date{static_cast<double>(vb::days_from_civil(a, m, dia))};
}

// A date no statement holds (31/12/9999, a year typed wrong) would stand in the books as if
// it were true: each line's date within the bounds, or the file refused naming the line.
std::optional<Erro> datas_fora(const Resultado& r, vb::Date hoje) {
    const vb::Date min = anos_de(hoje, -AnosAntes), max = anos_de(hoje, AnosDepois);
    // A bank lists a few days before the period it names, and after it the entries scheduled
    // ("lançamentos futuros") for the coming weeks.
    constexpr double MargemAntes = 31, MargemDepois = 92;
    for (const Extrato& e : r.extratos) {
        vb::Date de = min, ate = max;
        const bool periodo = e.inicio && e.fim && *e.inicio >= min && *e.fim <= max;
        if (periodo) {
            de = std::max(de, vb::Date{e.inicio->serial - MargemAntes});
            ate = std::min(ate, vb::Date{e.fim->serial + MargemDepois});
        }
        for (const Lancamento& l : e.lancamentos) {
            if (l.data >= de && l.data <= ate) continue;
            if (periodo)
                return erro(l.linha, "data " + data_br(l.data) + " fora do período do extrato (" +
                                         data_br(*e.inicio) + " a " + data_br(*e.fim) + ")");
            return erro(l.linha, "data " + data_br(l.data) + " improvável: mais de " +
                                     std::to_string(l.data < min ? AnosAntes : AnosDepois) + " anos " +
                                     (l.data < min ? "antes" : "depois") + " de hoje");
        }
    }
    return std::nullopt;
}

}  // namespace

bool em_utf16(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
    // Without its byte-order mark: the zero high bytes of its letters, on one side of most pairs
    // of the first bytes and on the other side of almost none (a file of zeros is not text).
    const std::size_t pares = std::min<std::size_t>(bytes.size(), 4096) / 2;
    if (pares < 2) return false;
    std::size_t zeros[2] = {0, 0};
    for (std::size_t i = 0; i < 2 * pares; ++i)
        if (bytes[i] == '\0') ++zeros[i % 2];
    const std::size_t mais = std::max(zeros[0], zeros[1]), menos = std::min(zeros[0], zeros[1]);
    return 4 * mais >= 3 * pares && 8 * menos < pares;
}

std::string outro_tipo(std::string_view bytes) {
    const std::string_view t = sem_bom(bytes);
    if (t.starts_with("%PDF")) return "um PDF";
    if (t.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return "uma planilha";
    if (t.starts_with("PK\x03\x04")) {
        // XLSX and ODS are zip files named by their first members.
        const std::string_view inicio = t.substr(0, 4096);
        if (inicio.find("xl/") != std::string_view::npos || inicio.find("[Content_Types].xml") != std::string_view::npos ||
            inicio.find("opendocument.spreadsheet") != std::string_view::npos)
            return "uma planilha";
        return "um arquivo compactado (ZIP)";
    }
    std::string_view x = apara(t.substr(0, 4096));
    if (comeca(x, "<?xml")) {
        // An OFX 2 file is XML too; a spreadsheet saved as XML names its program.
        if (vb::ascii_lower(x).find("<?ofx") != std::string::npos) return {};
        const std::string minusculo = vb::ascii_lower(x);
        if (minusculo.find("excel.sheet") != std::string::npos || minusculo.find("<workbook") != std::string::npos)
            return "uma planilha";
        if (minusculo.find("<html") != std::string::npos) return "uma página HTML";
        return {};
    }
    if (comeca(x, "<!doctype html") || comeca(x, "<html") || comeca(x, "<head") || comeca(x, "<body") ||
        (comeca(x, "<!--") && vb::ascii_lower(x).find("<html") != std::string::npos))
        return "uma página HTML";
    return {};
}

Resultado ler(std::string_view bytes, const Mapeamento* mapeamento) {
    Opcoes o;
    o.mapeamento = mapeamento;
    return ler(bytes, o);
}

namespace {

// What is known of a file before a reader runs: a file of another kind, an empty one, a zero
// byte (on line `nulo`). `inicio` is its first bytes (byte-order mark left out), 4 KiB or all.
std::optional<Resultado> recusa_previa(std::string_view inicio, bool vazio, std::optional<int> nulo) {
    Resultado r;
    if (const std::string tipo = outro_tipo(inicio); !tipo.empty()) {
        // Banks offer these beside OFX and CSV; a statement in them is for reading, not importing.
        r.formato = tipo == "um PDF" ? "PDF" : tipo == "uma planilha" ? "planilha" : tipo == "uma página HTML" ? "HTML" : "ZIP";
        r.erro = erro(0, "Este arquivo é " + tipo + ": exporte o extrato em OFX ou CSV no site do banco.");
        return r;
    }
    // Saved as UTF-16 (a spreadsheet's "Texto Unicode"): every other byte a zero, which no
    // reader takes; said as such rather than as the zero byte it meets first.
    if (em_utf16(inicio)) {
        r.formato = "UTF-16";
        r.erro = erro(0, "Este arquivo está em UTF-16: salve-o como UTF-8 ou exporte o extrato em OFX ou CSV no site do banco.");
        return r;
    }
    if (vazio) {
        r.erro = erro(0, "O arquivo está vazio.");
        return r;
    }
    // A statement is text: a zero byte is a damaged or crafted file (or one saved as UTF-16),
    // and would cut a description short wherever it is shown or stored.
    if (nulo) {
        r.formato = parece_ofx(inicio) ? "OFX" : "CSV";
        r.erro = erro(*nulo, "caractere nulo (byte 0) no arquivo: não é o texto de um extrato");
        return r;
    }
    return std::nullopt;
}

// The lines a reader gave checked for their dates and given their keys' numbers.
Resultado concluir(Resultado r, const Opcoes& opcoes, const Contexto& contexto) {
    if (contexto.cancelado) {
        Resultado c;
        c.formato = r.formato;
        c.cancelado = true;
        c.erro = erro(0, "A leitura do arquivo foi cancelada.");
        return c;
    }
    if (!r.erro) {
        if (auto e = datas_fora(r, opcoes.hoje.value_or(hoje_local()))) {
            r.extratos.clear();
            r.avisos.clear();
            r.erro = e;
        }
    }
    if (!r.erro) numerar_chaves(r.extratos);
    return r;
}

Resultado ler_com(std::string_view bytes, const Opcoes& opcoes, Contexto& contexto) {
    const std::string_view texto = sem_bom(bytes);
    std::optional<int> nulo;
    if (const std::size_t n = texto.find('\0'); n != std::string_view::npos) nulo = Linhas(texto).em(n);
    if (auto r = recusa_previa(texto.substr(0, 4096), apara(texto).empty(), nulo)) return std::move(*r);
    const bool ofx = parece_ofx(texto);
    return concluir(ofx ? ler_ofx(texto, contexto) : ler_csv(texto, opcoes.mapeamento, contexto), opcoes, contexto);
}

}  // namespace

namespace detalhe {

Resultado ler_em(std::string_view bytes, const Opcoes& opcoes, std::uint64_t base, std::uint64_t total) {
    Contexto contexto;
    contexto.opcoes = &opcoes;
    contexto.base = base;
    contexto.total = total;
    Resultado r = ler_com(bytes, opcoes, contexto);
    if (opcoes.progresso && !r.cancelado) opcoes.progresso(total, total);
    return r;
}

Resultado ler_fonte(const Fonte& fonte, std::string_view inicio, bool vazio, std::optional<int> nulo,
                    const Opcoes& opcoes, std::uint64_t base, std::uint64_t total) {
    inicio = sem_bom(inicio).substr(0, 4096);
    Resultado r;
    if (auto recusa = recusa_previa(inicio, vazio, nulo)) {
        r = std::move(*recusa);
    } else {
        Contexto contexto;
        contexto.opcoes = &opcoes;
        contexto.base = base;
        contexto.total = total;
        if (parece_ofx(inicio)) {
            const auto janela = fonte.abrir();
            r = concluir(ler_ofx(*janela, contexto), opcoes, contexto);
        } else {
            r = concluir(ler_csv(fonte, opcoes.mapeamento, contexto), opcoes, contexto);
        }
    }
    if (opcoes.progresso && !r.cancelado) opcoes.progresso(total, total);
    return r;
}

}  // namespace detalhe

Resultado ler(std::string_view bytes, const Opcoes& opcoes) {
    return ler_em(bytes, opcoes, 0, bytes.size());
}

std::vector<std::vector<std::string>> primeiras_linhas(std::string_view bytes, int quantas, char separador) {
    const std::string_view texto = sem_bom(bytes);
    std::vector<std::vector<std::string>> linhas;
    if (quantas <= 0 || parece_ofx(texto) || !outro_tipo(texto).empty() || em_utf16(texto)) return linhas;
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
