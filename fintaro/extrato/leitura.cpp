#include "fintaro/extrato/leitura.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include <cerrno>

#include <sodium.h>

#include "platform/base/text.h"

namespace fintaro::extrato::detalhe {

namespace {

bool digito(char c) { return c >= '0' && c <= '9'; }
bool branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Beyond this many cents an amount is not a statement's (and Currency keeps four decimals).
constexpr std::int64_t max_centavos = 9'000'000'000'000'000 / 100;

}  // namespace

std::optional<std::int64_t> centavos(std::string_view t, char decimal, char agrupamento) {
    t = apara(t);
    bool negativo = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negativo = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    std::int64_t inteiro = 0;
    std::size_t i = 0, digitos = 0, grupo = 0;
    bool agrupado = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (digito(c)) {
            if (inteiro > max_centavos / 10) return std::nullopt;
            inteiro = inteiro * 10 + (c - '0');
            ++digitos;
            ++grupo;
            continue;
        }
        if (agrupamento && c == agrupamento) {
            // Groups of three after a first group of one to three digits.
            if (digitos == 0 || (agrupado ? grupo != 3 : grupo > 3)) return std::nullopt;
            agrupado = true;
            grupo = 0;
            continue;
        }
        break;
    }
    if (agrupado && grupo != 3) return std::nullopt;
    std::int64_t fracao = 0;
    if (i < t.size()) {
        const char c = t[i];
        const bool marca = decimal ? c == decimal : (c == '.' || c == ',');
        if (!marca) return std::nullopt;
        const std::string_view resto = t.substr(i + 1);
        if (resto.empty() || resto.size() > 2) return std::nullopt;
        for (char d : resto)
            if (!digito(d)) return std::nullopt;
        fracao = (resto[0] - '0') * 10 + (resto.size() == 2 ? resto[1] - '0' : 0);
    } else if (digitos == 0) {
        return std::nullopt;
    }
    if (inteiro > (max_centavos - fracao) / 100) return std::nullopt;
    const std::int64_t v = inteiro * 100 + fracao;
    return negativo ? -v : v;
}

std::optional<vb::Date> data(int ano, int mes, int dia) {
    if (ano < 1900 || ano > 9999 || mes < 1 || mes > 12 || dia < 1 || dia > vb::days_in_month(ano, mes))
        return std::nullopt;
    return vb::Date{static_cast<double>(vb::days_from_civil(ano, mes, dia))};
}

namespace {

bool numero(std::string_view t, std::size_t de, std::size_t n, int& v) {
    if (de + n > t.size()) return false;
    v = 0;
    for (std::size_t i = de; i < de + n; ++i) {
        if (!digito(t[i])) return false;
        v = v * 10 + (t[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<vb::Date> data_ofx(std::string_view t) {
    t = apara(t);
    int a, m, d;
    if (!numero(t, 0, 4, a) || !numero(t, 4, 2, m) || !numero(t, 6, 2, d)) return std::nullopt;
    // What follows is the time, its fraction and the zone; a ninth digit is part of the time.
    return data(a, m, d);
}

std::optional<vb::Date> data_formato(std::string_view t, std::string_view f) {
    t = apara(t);
    int a, m, d;
    if (f == "aaaa-mm-dd") {
        if (t.size() != 10 || t[4] != '-' || t[7] != '-' || !numero(t, 0, 4, a) || !numero(t, 5, 2, m) ||
            !numero(t, 8, 2, d))
            return std::nullopt;
        return data(a, m, d);
    }
    // The day and month may be written with one digit ("5/3/2026").
    std::size_t p = 0;
    int partes[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const std::size_t de = p;
        while (p < t.size() && digito(t[p]) && p - de < 4) partes[k] = partes[k] * 10 + (t[p++] - '0');
        if (p == de) return std::nullopt;
        if (k < 2) {
            if (p >= t.size() || t[p] != '/') return std::nullopt;
            ++p;
        }
        if (k == 2 && p != t.size()) return std::nullopt;
    }
    const std::size_t digitos_ano = t.size() - t.rfind('/') - 1;
    if (f == "dd/mm/aaaa") {
        if (digitos_ano != 4) return std::nullopt;
        return data(partes[2], partes[1], partes[0]);
    }
    if (f == "mm/dd/aaaa") {
        if (digitos_ano != 4) return std::nullopt;
        return data(partes[2], partes[0], partes[1]);
    }
    if (f == "dd/mm/aa") {
        if (digitos_ano != 2) return std::nullopt;
        return data(2000 + partes[2], partes[1], partes[0]);
    }
    return std::nullopt;
}

vb::Currency moeda(std::int64_t c) { return vb::Currency::from_scaled(c * 100); }
std::int64_t em_centavos(vb::Currency c) { return c.scaled / 100; }

// Both are written for every line of a listing and every key: digits set by hand, one text
// made, no formatting call.
std::string texto_valor(vb::Currency c) {
    std::int64_t v = em_centavos(c);
    char b[32];
    char* p = b + sizeof b;
    const bool negativo = v < 0;
    std::uint64_t u = negativo ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    *--p = static_cast<char>('0' + u % 10);
    *--p = static_cast<char>('0' + u / 10 % 10);
    *--p = '.';
    u /= 100;
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (negativo) *--p = '-';
    return std::string(p, b + sizeof b);
}

std::string texto_data(vb::Date d) {
    int a, m, dia;
    vb::civil_from_days(static_cast<std::int64_t>(d.serial), a, m, dia);
    if (a < 0 || a > 9999) {
        char b[32];
        std::snprintf(b, sizeof b, "%04d-%02d-%02d", a, m, dia);
        return b;
    }
    char b[10] = {static_cast<char>('0' + a / 1000), static_cast<char>('0' + a / 100 % 10),
                  static_cast<char>('0' + a / 10 % 10), static_cast<char>('0' + a % 10), '-',
                  static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10), '-',
                  static_cast<char>('0' + dia / 10), static_cast<char>('0' + dia % 10)};
    return std::string(b, sizeof b);
}

std::string_view apara(std::string_view s) {
    while (!s.empty() && branco(s.front())) s.remove_prefix(1);
    while (!s.empty() && branco(s.back())) s.remove_suffix(1);
    return s;
}

std::string limpo(std::string_view s) {
    s = apara(s);
    std::string r;
    r.reserve(s.size());
    bool espaco = false;
    for (char c : s) {
        if (branco(c)) {
            espaco = true;
            continue;
        }
        if (espaco) r += ' ';
        espaco = false;
        r += c;
    }
    return r;
}

std::string_view limpo(std::string_view s, std::string& lugar) {
    bool antes = true;  // a blank before (the start counts as one, so a leading blank is to mend)
    for (char c : s) {
        // Most bytes are above the blanks: one test for them.
        if (static_cast<unsigned char>(c) > ' ') {
            antes = false;
            continue;
        }
        const bool b = branco(c);
        if (b && (c != ' ' || antes)) {
            lugar = limpo(s);
            return lugar;
        }
        antes = b;
    }
    if (antes && !s.empty()) {
        lugar = limpo(s);
        return lugar;
    }
    return s;
}

std::string dobrado(std::string_view s) {
    static const std::map<char32_t, char> sem_acento = {
        {U'á', 'a'}, {U'à', 'a'}, {U'â', 'a'}, {U'ã', 'a'}, {U'ä', 'a'}, {U'é', 'e'}, {U'ê', 'e'},
        {U'è', 'e'}, {U'í', 'i'}, {U'ì', 'i'}, {U'ó', 'o'}, {U'ô', 'o'}, {U'õ', 'o'}, {U'ò', 'o'},
        {U'ú', 'u'}, {U'ü', 'u'}, {U'ç', 'c'}, {U'Á', 'a'}, {U'À', 'a'}, {U'Â', 'a'}, {U'Ã', 'a'},
        {U'É', 'e'}, {U'Ê', 'e'}, {U'Í', 'i'}, {U'Ó', 'o'}, {U'Ô', 'o'}, {U'Õ', 'o'}, {U'Ú', 'u'},
        {U'Ç', 'c'}};
    std::string r;
    for (char32_t c : vb::utf8_to_u32(limpo(s))) {
        if (c == U'º' || c == U'°' || c == U'ª' || c == 0xFEFF) continue;
        if (c < 0x80) {
            r += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        } else if (auto it = sem_acento.find(c); it != sem_acento.end()) {
            r += it->second;
        } else {
            vb::append_utf8(r, c);
        }
    }
    return r;
}

bool linha_de_saldo(std::string_view descricao) {
    // Every such row begins with an S and is short; most lines are neither.
    if (descricao.empty() || (descricao[0] != 'S' && descricao[0] != 's') || descricao.size() > 20) return false;
    const std::string d = dobrado(descricao);
    return d == "saldo anterior" || d == "saldo do dia" || d == "s a l d o" || d == "saldo" ||
           d == "saldo final" || d == "saldo inicial";
}

std::string juntar(std::string_view a, std::string_view b) {
    std::string x = limpo(a), y = limpo(b);
    if (x.empty()) return y;
    if (y.empty() || x == y) return x;
    return x + " - " + y;
}

bool Contexto::andou(std::size_t pos) {
    if (cancelado) return false;
    if (pos < proximo_) return true;
    proximo_ = pos + (std::size_t{1} << 20);
    if (opcoes && opcoes->cancelar && opcoes->cancelar->load(std::memory_order_relaxed)) {
        cancelado = true;
        return false;
    }
    if (opcoes && opcoes->progresso) opcoes->progresso(base + pos, total);
    return true;
}

int Linhas::em(std::size_t pos) {
    if (pos > t_.size()) pos = t_.size();
    for (; feito_ < pos; ++feito_) {
        const char c = t_[feito_];
        if (c == '\n') ++linha_;
        else if (c == '\r' && (feito_ + 1 >= t_.size() || t_[feito_ + 1] != '\n')) ++linha_;
    }
    return linha_;
}

Janela::Janela(int fd, std::uint64_t de, std::uint64_t total) : fd_(fd), desloc_(de), total_(total) {
    avancar(0, 0);
}

void Janela::avancar(std::size_t de, std::size_t minimo) {
    if (de > t_.size()) de = t_.size();
    if (contar_) {
        linha(de);
        contado_ -= de;
    }
    if (fd_ < 0) {
        t_.remove_prefix(de);
        inicio_ += de;
        return;
    }
    // What is passed is dropped by moving the window's start; the bytes kept are moved down
    // only when the room after them is short of a block, so they are moved about once per
    // room's worth read and never once per read.
    de_ += de;
    inicio_ += de;
    static constexpr std::size_t Bloco = std::size_t{1} << 16;
    while (!fim_ && (ate_ - de_ < minimo || ate_ == de_)) {
        if (capacidade_ - ate_ < Bloco) {
            const std::size_t tem = ate_ - de_;
            if (capacidade_ - tem < Bloco + Bloco / 2) {
                // Room for what must be ahead and two blocks: a larger buffer.
                const std::size_t nova = std::max(2 * capacidade_, tem + 2 * Bloco + minimo);
                auto b = std::make_unique_for_overwrite<char[]>(nova);
                // The first block comes to no buffer at all: nothing to keep.
                if (tem) std::memcpy(b.get(), buf_.get() + de_, tem);
                buf_ = std::move(b);
                capacidade_ = nova;
            } else {
                std::memmove(buf_.get(), buf_.get() + de_, tem);
            }
            de_ = 0;
            ate_ = tem;
        }
        const ssize_t n = ::pread(fd_, buf_.get() + ate_, Bloco, static_cast<off_t>(desloc_ + inicio_ + (ate_ - de_)));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FalhaDeLeitura{errno, false};
        }
        ate_ += static_cast<std::size_t>(n);
        if (n == 0) fim_ = true;
        if (inicio_ + (ate_ - de_) > MaximoBytesArquivo) throw FalhaDeLeitura{0, true};
        if (inicio_ + (ate_ - de_) > total_) total_ = inicio_ + (ate_ - de_);
    }
    t_ = std::string_view(buf_.get() + de_, ate_ - de_);
}

int Janela::linha(std::size_t pos) {
    if (pos > t_.size()) pos = t_.size();
    // A CR ends a line; an LF too, unless it ends a CR LF: nothing ahead is looked at, so a
    // CR LF split between two reads counts once. Every tag asks: the bytes above CR (all but
    // blanks and controls) are passed over with one test each.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(t_.data());
    std::size_t i = contado_;
    while (i < pos) {
        // Eight bytes at a time while none is at or below CR (a test exact for the word as a
        // whole), then byte by byte through a word that holds one.
        while (i + 8 <= pos) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w - 0x0E0E0E0E0E0E0E0EULL) & ~w & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= pos) break;
        if (p[i] > '\r') {
            ++i;
            continue;
        }
        const char c = static_cast<char>(p[i]);
        if (c == '\r' || (c == '\n' && (i == contado_ ? anterior_ : static_cast<char>(p[i - 1])) != '\r')) ++linha_;
        ++i;
    }
    if (pos > contado_) anterior_ = static_cast<char>(p[pos - 1]);
    contado_ = std::max(contado_, pos);
    return linha_;
}

Erro erro(int linha, std::string motivo) {
    if (linha > 0) motivo = "Linha " + std::to_string(linha) + ": " + motivo;
    return Erro{linha, std::move(motivo)};
}

std::string entre_aspas(std::string_view s) {
    std::string r = "\"";
    if (vb::char_count(s) > 60) {
        r += vb::substr_chars(s, 0, 60);
        r += "…";
    } else {
        r += s;
    }
    return r + "\"";
}

namespace {

std::string_view ate(std::string_view s, std::size_t n) {
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

}  // namespace

std::string resumo(std::string_view texto) {
    static const bool iniciado = sodium_init() >= 0;
    (void)iniciado;
    unsigned char h[16];
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), nullptr, 0);
    static const char hex[] = "0123456789abcdef";
    std::string r = "~";
    for (unsigned char c : h) {
        r += hex[c >> 4];
        r += hex[c & 15];
    }
    return r;
}

namespace {

// The key's text: `antes`, then the text as a key keeps it (whole when it fits in `n` bytes,
// else its start and the digest of all of it), then `depois`, with room for the number that
// follows it; `anterior` gets what earlier versions kept (the start alone), only when cut.
std::string com_texto(std::string_view antes, std::string_view texto, std::size_t n, std::string_view depois,
                      std::string* anterior) {
    const std::string_view inicio = ate(texto, n);
    const bool cortado = inicio.size() != texto.size();
    std::string k;
    k.reserve(antes.size() + inicio.size() + (cortado ? 33 : 0) + depois.size() + 12);
    k.append(antes).append(inicio);
    if (cortado) k += resumo(texto);
    k.append(depois);
    if (anterior && cortado) {
        anterior->clear();
        anterior->append(antes).append(inicio).append(depois);
    }
    return k;
}

}  // namespace

std::string chave_fitid(std::string_view fitid, vb::Currency valor, std::string* anterior) {
    return com_texto("F", fitid, 200, "|" + texto_valor(valor), anterior);
}

std::string chave_linha(vb::Date d, vb::Currency valor, std::string_view descricao, std::string* anterior) {
    std::string base = "D";
    base.append(texto_data(d)).append("|").append(texto_valor(valor)).append("|");
    return com_texto(base, descricao, 160, {}, anterior);
}

// The lines of each account (bank, agency, account, card or not) are put in the order of
// their keys before the number, each line's number being how many before it in that order
// (and in the file's) have the same. Lines whose keys are made from their fields are ordered
// by those fields, never by keys made for the purpose: the key of a FITID is "F", the FITID
// and the amount, that of a line "D", its date, amount and description, and two such keys are
// the same text exactly when those are the same (the text kept whole never equals one cut and
// followed by its digest, which is longer than a whole one may be). So a long statement is
// numbered without a key made or held per line: an index of its lines is all it takes.
void numerar_chaves(std::vector<Extrato>& extratos) {
    using Conta = std::tuple<std::string, std::string, std::string, bool>;
    std::map<Conta, std::vector<Extrato*>> contas;
    for (Extrato& e : extratos) contas[Conta{e.banco, e.agencia, e.conta, e.cartao}].push_back(&e);
    // A line by its place among the account's lines (its statement's and those before it) in
    // the low 32 bits, and above them a digest of the fields its key is made of (most lines are
    // told apart by it alone): 8 bytes, for the index of a long statement is the peak of a
    // read's memory, and ordered as plain numbers, several times faster than through a
    // comparison of two fields.
    using Posicao = std::uint64_t;
    const auto indice_de = [](Posicao p) { return static_cast<std::uint32_t>(p); };
    const auto resumo_de = [](Posicao p) { return static_cast<std::uint32_t>(p >> 32); };
    const auto fonte = [](const Lancamento& l, bool anterior) {
        const std::string_view t = l.pelo_documento() ? l.documento.vista() : l.descricao.vista();
        return anterior ? ate(t, l.pelo_documento() ? 200 : 160) : t;
    };
    for (auto& par : contas) {
        std::vector<Extrato*>& es = par.second;  // (a lambda may not take a structured binding in every compiler)
        std::size_t total = 0;
        for (const Extrato* e : es) total += e->lancamentos.size();
        std::vector<Posicao> ordem;
        ordem.reserve(total);
        // Where each statement's lines begin among the account's.
        std::vector<std::uint32_t> inicio;
        inicio.reserve(es.size());
        bool campos = true, outras = false;
        for (std::uint32_t x = 0; x < es.size(); ++x) {
            inicio.push_back(static_cast<std::uint32_t>(ordem.size()));
            for (std::uint32_t i = 0; i < es[x]->lancamentos.size(); ++i) {
                ordem.push_back(ordem.size());
                const Lancamento& l = es[x]->lancamentos[i];
                campos = campos && l.dos_campos();
                // A key made from a FITID or description longer than what earlier versions
                // kept has an earlier key of its own.
                outras = outras || (l.dos_campos() ? fonte(l, true).size() != fonte(l, false).size()
                                                   : !l.chave_anterior().empty());
            }
        }
        const auto linha = [&](Posicao p) -> Lancamento& {
            const std::size_t x =
                es.size() == 1
                    ? 0
                    : static_cast<std::size_t>(std::upper_bound(inicio.begin(), inicio.end(), indice_de(p)) - inicio.begin() - 1);
            return es[x]->lancamentos[indice_de(p) - inicio[x]];
        };
        const auto antes = [&](Posicao a, Posicao b) { return indice_de(a) < indice_de(b); };

        if (!campos) {
            // Lines given their keys as texts: numbered as texts.
            std::vector<std::string> ks(total), as(total);
            for (std::size_t i = 0; i < total; ++i) {
                ks[i] = linha(ordem[i]).chave();
                as[i] = linha(ordem[i]).chave_anterior();
                if (as[i].empty()) as[i] = ks[i];
            }
            const auto numerar = [&](const std::vector<std::string>& t) {
                std::vector<std::uint32_t> o(total), n(total);
                for (std::uint32_t i = 0; i < total; ++i) o[i] = i;
                std::stable_sort(o.begin(), o.end(), [&](std::uint32_t a, std::uint32_t b) { return t[a] < t[b]; });
                for (std::size_t i = 0; i < total; ++i) n[o[i]] = i > 0 && t[o[i]] == t[o[i - 1]] ? n[o[i - 1]] + 1 : 1;
                return n;
            };
            const auto n = numerar(ks);
            const auto m = outras ? numerar(as) : n;
            for (std::size_t i = 0; i < total; ++i) {
                const std::string k = ks[i] + "#" + std::to_string(n[i]);
                const std::string a = outras ? as[i] + "#" + std::to_string(m[i]) : std::string();
                linha(ordem[i]).guardar(k, a == k ? std::string() : a);
            }
            continue;
        }

        // -1, 0 or 1 as the key of a is before, the same as or after that of b.
        const auto comparar = [&](const Lancamento& a, const Lancamento& b, bool anterior) {
            if (a.pelo_documento() != b.pelo_documento()) return a.pelo_documento() ? -1 : 1;
            if (!a.pelo_documento()) {
                const auto da = static_cast<std::int64_t>(a.data.serial), db = static_cast<std::int64_t>(b.data.serial);
                if (da != db) return da < db ? -1 : 1;
            }
            const std::int64_t va = em_centavos(a.valor), vb = em_centavos(b.valor);
            if (va != vb) return va < vb ? -1 : 1;
            const int c = fonte(a, anterior).compare(fonte(b, anterior));
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        };
        const auto resumo = [&](const Lancamento& l, bool anterior) {
            std::uint64_t h = std::hash<std::string_view>{}(fonte(l, anterior));
            const auto misturar = [&h](std::uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
            misturar(l.pelo_documento());
            if (!l.pelo_documento()) misturar(static_cast<std::uint64_t>(static_cast<std::int64_t>(l.data.serial)));
            misturar(static_cast<std::uint64_t>(em_centavos(l.valor)));
            return static_cast<std::uint32_t>(h ^ (h >> 32));
        };
        // Each line's number among those of equal key, given to it by `dar`: the lines ordered
        // by the digest of their key's fields and their place, then each run of one digest by
        // the fields themselves (two keys may share a digest), so equal keys lie together in
        // the file's order. Every line is first given 1 in the file's order, and only the
        // lines of a repeated digest are reached again in the digest's order, which is no
        // order of the lines in memory (a long statement's lines are far larger than the
        // processor's caches).
        const auto numerar = [&](bool anterior, auto dar) {
            for (Posicao& p : ordem) {
                Lancamento& l = linha(p);
                p = std::uint64_t{resumo(l, anterior)} << 32 | indice_de(p);
                dar(l, 1);
            }
            std::sort(ordem.begin(), ordem.end());
            for (std::size_t i = 0, j; i < ordem.size(); i = j) {
                for (j = i + 1; j < ordem.size() && resumo_de(ordem[j]) == resumo_de(ordem[i]);) ++j;
                if (j - i == 1) continue;
                std::sort(ordem.begin() + i, ordem.begin() + j, [&](Posicao a, Posicao b) {
                    const int c = comparar(linha(a), linha(b), anterior);
                    return c ? c < 0 : antes(a, b);
                });
                std::uint32_t n = 1;
                for (std::size_t k = i + 1; k < j; ++k) {
                    n = comparar(linha(ordem[k]), linha(ordem[k - 1]), anterior) == 0 ? n + 1 : 1;
                    if (n > 1) dar(linha(ordem[k]), n);
                }
            }
        };
        numerar(false, [](Lancamento& l, std::uint32_t n) { l.numerar(n, n); });
        // The earlier keys are numbered among themselves only where some line has one of its own.
        if (outras) numerar(true, [](Lancamento& l, std::uint32_t m) { l.numerar(l.numero(), m); });
    }
}

// Room for the statement's lines made once, from how many the first ones took of the file,
// so that a long statement is not held twice while its list grows: estimated from the first
// 256 lines with a margin, and again at 4,096 only when that fell short (a second room is made
// while the first is still held).
void reservar(std::vector<Lancamento>& ls, std::size_t pos, std::size_t total) {
    if (ls.size() != 256 && ls.size() != 4096) return;
    if (pos == 0 || total <= pos) return;
    const double por_byte = static_cast<double>(ls.size()) / static_cast<double>(pos);
    const double previstas = por_byte * static_cast<double>(total);
    const double margem = ls.size() == 256 ? 1.08 : 1.03;
    if (previstas > static_cast<double>(ls.capacity()))
        ls.reserve(static_cast<std::size_t>(previstas * margem) + 16);
}

}  // namespace fintaro::extrato::detalhe
