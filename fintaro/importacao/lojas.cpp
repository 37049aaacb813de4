#include "fintaro/importacao/lojas.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fintaro::importacao {

namespace {

// --- characters ----------------------------------------------------------------------------

// One character of UTF-8 text: its code and length; a byte that starts no valid sequence is
// a character of its own (U+FFFD), so no text stops the work.
struct Car {
    char32_t cp;
    std::size_t n;
};

Car ler_car(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return {c, 1};
    const auto seguinte = [&](std::size_t k) { return i + k < s.size() && (b(i + k) & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF && seguinte(1)) return {static_cast<char32_t>(((c & 0x1F) << 6) | (b(i + 1) & 0x3F)), 2};
    if (c >= 0xE0 && c <= 0xEF && seguinte(1) && seguinte(2)) {
        const char32_t cp = ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
        if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) return {cp, 3};
    }
    if (c >= 0xF0 && c <= 0xF4 && seguinte(1) && seguinte(2) && seguinte(3)) {
        const char32_t cp = ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
        if (cp >= 0x10000 && cp <= 0x10FFFF) return {cp, 4};
    }
    return {0xFFFD, 1};
}

bool digito(char32_t c) { return c >= '0' && c <= '9'; }

// Letters: ASCII, the accented letters of Portuguese and its neighbours (Latin-1), and other
// alphabets' letters as they come; punctuation, symbols, the masks banks put in CPFs ("•")
// and emoji are not.
bool letra(char32_t c) {
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    if (c < 0xC0) return false;
    if (c == 0xD7 || c == 0xF7) return false;
    if (c < 0x2000) return true;
    if (c < 0x2C00) return false;                    // punctuation, arrows, symbols
    if (c >= 0x3000 && c <= 0x303F) return false;    // CJK punctuation
    if (c >= 0xD800 && c <= 0xF8FF) return false;    // surrogates, private use
    if (c >= 0xFE00 && c <= 0xFE0F) return false;    // variation selectors
    if (c == 0xFEFF || c == 0xFFFD) return false;
    if (c >= 0x1F000 && c <= 0x1FAFF) return false;  // emoji
    return true;
}

// Kept inside a word ("S.A.", "C&A", "D'AVILA"), never at its ends.
bool juntura(char32_t c) { return c == '.' || c == '&' || c == '\'' || c == 0x2019; }

// A letter as a key holds it: lower case without its accent (ASCII for Latin-1).
void dobrar_letra(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return;
    }
    if (c >= 0xC0 && c <= 0xFF) {
        static constexpr const char* base[64] = {
            "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  //
            "d", "n", "o", "o", "o", "o", "o", "x", "o", "u", "u", "u", "u", "y", "th", "ss",  //
            "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  //
            "d", "n", "o", "o", "o", "o", "o", "/", "o", "u", "u", "u", "u", "y", "th", "y"};
        out += base[c - 0xC0];
        return;
    }
    // Other letters as they are.
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// --- words ---------------------------------------------------------------------------------

struct Palavra {
    std::string texto;  // as written, without its digits when it mixed them with letters
    std::string chave;  // folded
    bool numero = false;  // no letter at all (a date, time, amount, card, CPF, "•••")
};

// The words of a piece of the description: split at blanks and at every character that is
// neither a letter, a digit nor a juntura. A word that mixes digits with letters loses the
// digits ("S01/12" -> "S", "237.1234JOAO" -> "JOAO", "3produtos" -> "produtos"), and a single
// letter left after leading digits ("24H") is dropped, unless `manter_numeros`.
void palavras(std::string_view s, std::vector<Palavra>& out, bool manter_numeros) {
    std::size_t i = 0;
    while (i < s.size()) {
        // One run of letters, digits and junturas.
        std::size_t ini = i, fim = i;
        bool tem_letra = false, tem_digito = false;
        while (fim < s.size()) {
            const Car c = ler_car(s, fim);
            if (letra(c.cp)) tem_letra = true;
            else if (digito(c.cp)) tem_digito = true;
            else if (!juntura(c.cp)) break;
            fim += c.n;
        }
        if (fim == ini) {
            i += ler_car(s, i).n;
            continue;
        }
        i = fim;
        Palavra p;
        if (!tem_letra) {
            if (!tem_digito || !manter_numeros) continue;  // "•••", ".", "&"; numbers
            for (std::size_t k = ini; k < fim; ++k)
                if (digito(static_cast<unsigned char>(s[k]))) p.texto += s[k];
            p.chave = p.texto;
            p.numero = true;
            out.push_back(std::move(p));
            continue;
        }
        const bool digitos_antes = digito(static_cast<unsigned char>(s[ini]));
        // The letters and junturas, digits out unless kept; junturas only between letters.
        std::string texto;
        for (std::size_t k = ini; k < fim;) {
            const Car c = ler_car(s, k);
            if (!digito(c.cp) || manter_numeros) texto.append(s.substr(k, c.n));
            k += c.n;
        }
        std::size_t a = 0, b = texto.size();
        while (a < b) {
            const Car c = ler_car(texto, a);
            if (letra(c.cp) || digito(c.cp)) break;
            a += c.n;
        }
        while (b > a) {
            std::size_t k = b - 1;
            while (k > a && (static_cast<unsigned char>(texto[k]) & 0xC0) == 0x80) --k;
            const Car c = ler_car(texto, k);
            if (letra(c.cp) || digito(c.cp)) break;
            b = k;
        }
        p.texto = texto.substr(a, b - a);
        for (std::size_t k = 0; k < p.texto.size();) {
            const Car c = ler_car(p.texto, k);
            if (letra(c.cp)) dobrar_letra(p.chave, c.cp);
            else if (digito(c.cp)) p.chave += static_cast<char>(c.cp);
            k += c.n;
        }
        if (p.chave.empty()) continue;
        if (!manter_numeros && tem_digito && digitos_antes && p.chave.size() == 1) continue;
        out.push_back(std::move(p));
    }
}

// --- the banks' wording --------------------------------------------------------------------

// A set of words, looked up by hash: each word of every line passes through several.
class Palavras {
public:
    Palavras(std::initializer_list<std::string_view> ws) : ws_(ws) {}
    bool operator()(std::string_view w) const { return ws_.count(w) > 0; }

private:
    std::unordered_set<std::string_view> ws_;
};

// What the banks write before the shop or the payee: the kind of line, the card, the way of
// paying. Dropped at the start of a piece only ("COMPRA CARTAO PADARIA"), never inside a name.
const Palavras palavra_de_tipo{
    "compra", "compras", "cp", "no", "na", "nos", "em", "com", "de", "do", "da", "dos", "das", "ao", "via", "nupay",
    "debito", "deb", "credito", "cred", "cartao", "card", "elo", "maestro", "visa", "electron", "mastercard", "mc",
    "rshop", "pay", "pag", "pagto", "pgto", "pagamento", "pagamentos", "boleto", "efetuado", "efetuada", "tit",
    "titulo", "int", "eletron", "eletronico", "cobranca", "transf", "transferencia", "enviada", "recebida", "enviado",
    "recebido", "pelo", "pela", "pix", "ted", "doc", "qrs", "qr", "code", "estatico", "dinamico", "envio", "sispag",
    "rem", "des", "estabelecimento", "automatico", "aut", "internacional", "nacional", "final"};

// Words that say the line moves money to or from a person (or a firm) named after them.
const Palavras palavra_de_transferencia{"pix", "ted", "doc", "transf", "transferencia", "sispag"};

// An instalment marker, wherever it stands ("Parcela 2/3", "PARC 02/10").
const Palavras palavra_de_parcela{"parcela", "parc", "parcelas"};

// Payment services written before the shop with a "*" ("PAG*JOSE", "MP *LOJA", "IFD*BAR"): the
// shop is what follows.
const Palavras intermediario{"pag", "pg", "mp", "ec", "ifd", "paypal", "pp", "sumup", "sq", "dl", "ebanx",
                             "pagseguro", "mercpago", "ton", "stone", "zp", "pic", "pay"};

const Palavras pais{"br", "bra", "brasil", "brazil"};

const Palavras uf{"ac", "al", "ap", "am", "ba", "ce", "df", "es", "go", "ma", "mt", "ms", "mg", "pa",
                  "pb", "pr", "pe", "pi", "rj", "rn", "rs", "ro", "rr", "sc", "sp", "se", "to"};

const Palavras sufixo_empresa{"ltda", "me", "mei", "epp", "eireli", "sa"};

// Cities card terminals write after the shop: the capitals and the largest cities, but for
// names that are also common words or surnames ("Natal", "Santos", "Vitória"). By their last
// word, so that a line's last word finds the few that may end it.
class Cidades {
public:
    Cidades(std::initializer_list<std::string_view> nomes) {
        for (std::string_view n : nomes) {
            std::vector<std::string_view> ws;
            for (std::size_t i = 0; i <= n.size();) {
                std::size_t fim = std::min(n.find(' ', i), n.size());
                ws.push_back(n.substr(i, fim - i));
                i = fim + 1;
            }
            por_ultima_[ws.back()].push_back(std::move(ws));
        }
    }
    // How many words at the end of `ps` are a city (0 when none); one word at least is left.
    template <class P>
    std::size_t no_fim(const std::vector<P>& ps) const {
        auto it = por_ultima_.find(ps.back().chave);
        if (it == por_ultima_.end()) return 0;
        std::size_t melhor = 0;
        for (const auto& ws : it->second) {
            if (ws.size() >= ps.size() || ws.size() <= melhor) continue;
            bool igual = true;
            for (std::size_t k = 0; k < ws.size() && igual; ++k) igual = ps[ps.size() - ws.size() + k].chave == ws[k];
            if (igual) melhor = ws.size();
        }
        return melhor;
    }

private:
    std::unordered_map<std::string_view, std::vector<std::vector<std::string_view>>> por_ultima_;
};

const Cidades cidades{
    "sao paulo", "rio de janeiro", "belo horizonte", "porto alegre", "curitiba", "salvador", "fortaleza", "recife",
    "brasilia", "manaus", "belem", "goiania", "campinas", "sao luis", "maceio", "teresina", "joao pessoa", "aracaju",
    "cuiaba", "campo grande", "florianopolis", "porto velho", "macapa", "rio branco", "guarulhos", "sao goncalo",
    "duque de caxias", "nova iguacu", "sao bernardo do campo", "santo andre", "osasco", "sorocaba", "ribeirao preto",
    "uberlandia", "contagem", "juiz de fora", "joinville", "londrina", "niteroi", "sao jose dos campos", "jundiai",
    "maringa", "barueri", "blumenau", "caxias do sul", "feira de santana", "jaboatao dos guararapes", "olinda",
    "petropolis", "mogi das cruzes", "diadema", "carapicuiba", "piracicaba", "bauru", "anapolis", "aparecida de goiania"};

// --- pieces --------------------------------------------------------------------------------

// The description's pieces: parts between " - " (or "–", "—") and after ": ", as the banks
// separate the kind of line, the name, the document and the bank.
std::vector<std::string_view> pedacos(std::string_view s) {
    std::vector<std::string_view> out;
    const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t ini = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::size_t tamanho = 0;
        if (s[i] == '-') tamanho = 1;
        else if (s.substr(i, 3) == "\xE2\x80\x93" || s.substr(i, 3) == "\xE2\x80\x94") tamanho = 3;
        if (tamanho && i > 0 && branco(s[i - 1]) && i + tamanho < s.size() && branco(s[i + tamanho])) {
            out.push_back(s.substr(ini, i - ini));
            ini = i + tamanho;
            i = ini - 1;
            continue;
        }
        if (s[i] == ':' && i + 1 < s.size() && branco(s[i + 1])) {
            out.push_back(s.substr(ini, i - ini));
            ini = i + 1;
        }
    }
    out.push_back(s.substr(ini));
    return out;
}

struct Pedaco {
    std::vector<Palavra> nucleo;  // what is left: the shop or the name
    bool transferencia = false;   // its wording says PIX/TED/transfer
};

// A piece's words without numbers and instalment markers, the payment service before a "*",
// and the kind-of-line words at its start.
Pedaco ler_pedaco(std::string_view s) {
    Pedaco p;
    // "INTERMEDIARIO*LOJA": the service goes.
    std::string limpo;
    std::size_t ini = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != '*') continue;
        std::string_view parte = s.substr(ini, i - ini);
        if (i < s.size()) {
            // The last word before the "*".
            std::size_t b = parte.find_last_not_of(" \t");
            std::size_t a = b == std::string_view::npos ? std::string_view::npos : parte.find_last_of(" \t", b);
            a = a == std::string_view::npos ? 0 : a + 1;
            if (b != std::string_view::npos && intermediario(dobrar(parte.substr(a, b + 1 - a))))
                parte = parte.substr(0, a);
        }
        limpo.append(parte);
        limpo += ' ';
        ini = i + 1;
    }
    std::vector<Palavra> ps;
    palavras(limpo, ps, false);
    std::size_t k = 0;
    for (; k < ps.size(); ++k) {
        if (palavra_de_parcela(ps[k].chave)) continue;
        if (!palavra_de_tipo(ps[k].chave)) break;
        if (palavra_de_transferencia(ps[k].chave)) p.transferencia = true;
    }
    for (; k < ps.size(); ++k)
        if (!palavra_de_parcela(ps[k].chave)) p.nucleo.push_back(std::move(ps[k]));
    return p;
}

void tirar_do_fim(std::vector<Palavra>& ps, bool nome) {
    for (bool mudou = true; mudou && ps.size() > 1;) {
        mudou = false;
        const std::string& ultima = ps.back().chave;
        std::size_t tirar = 0;
        if (sufixo_empresa(ultima)) tirar = 1;
        else if (ultima == "a" && ps[ps.size() - 2].chave == "s" && ps.size() > 2) tirar = 2;  // "S/A", "S A"
        else if (!nome && (pais(ultima) || uf(ultima))) tirar = 1;
        else if (!nome) tirar = cidades.no_fim(ps);
        if (tirar) {
            ps.resize(ps.size() - tirar);
            mudou = true;
        }
    }
}

// A word said twice in a row once ("IFOOD *IFOOD"), before the end is looked at.
void sem_repetidas(std::vector<Palavra>& ps) {
    ps.erase(std::unique(ps.begin(), ps.end(), [](const Palavra& a, const Palavra& b) { return a.chave == b.chave; }),
             ps.end());
}

void juntar(const std::vector<Palavra>& ps, std::string& texto, std::string& chave) {
    for (const Palavra& p : ps) {
        if (!chave.empty()) {
            texto += ' ';
            chave += ' ';
        }
        texto += p.texto;
        chave += p.chave;
    }
}

}  // namespace

std::string dobrar(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const Car c = ler_car(s, i);
        if (letra(c.cp) && c.cp < 0x100) dobrar_letra(out, c.cp);
        else out.append(s.substr(i, c.n));
        i += c.n;
    }
    return out;
}

std::string chave_texto(std::string_view texto) {
    std::vector<Palavra> ps;
    palavras(texto, ps, true);
    std::string chave;
    for (const Palavra& p : ps) {
        if (!chave.empty()) chave += ' ';
        chave += p.chave;
    }
    return chave;
}

bool contem_palavras(std::string_view chave, std::string_view parte) {
    if (parte.empty() || parte.size() > chave.size()) return false;
    for (std::size_t p = chave.find(parte); p != std::string_view::npos; p = chave.find(parte, p + 1)) {
        const bool inicio = p == 0 || chave[p - 1] == ' ';
        const bool fim = p + parte.size() == chave.size() || chave[p + parte.size()] == ' ';
        if (inicio && fim) return true;
    }
    return false;
}

Loja loja(std::string_view descricao) {
    Loja out;
    // A transfer's wording before the name: the name alone is the payee (its document and bank
    // follow in further pieces). Otherwise every piece that says more than the wording.
    bool transferencia = false;
    std::vector<Palavra> nucleo;
    for (std::string_view s : pedacos(descricao)) {
        Pedaco p = ler_pedaco(s);
        transferencia = transferencia || p.transferencia;
        if (p.nucleo.empty()) continue;
        if (transferencia && !nucleo.empty()) break;
        for (Palavra& w : p.nucleo) nucleo.push_back(std::move(w));
        if (transferencia) break;
    }
    if (!nucleo.empty()) {
        sem_repetidas(nucleo);
        tirar_do_fim(nucleo, transferencia);
        juntar(nucleo, out.texto, out.chave);
        if (transferencia) out.nome = out.texto;
        return out;
    }
    // Nothing but the wording ("PIX RECEBIDO", "Pagamento de boleto efetuado"): the wording
    // without its numbers is what the lines of that kind share.
    std::vector<Palavra> todas;
    palavras(descricao, todas, false);
    sem_repetidas(todas);
    juntar(todas, out.texto, out.chave);
    out.sem_loja = true;
    return out;
}

}  // namespace fintaro::importacao
