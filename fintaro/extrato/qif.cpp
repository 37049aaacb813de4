// The QIF reader. A file is gone over twice: first for what only the whole file tells (the
// order its dates are written in, the decimal mark its amounts use), then to read it.

#include "fintaro/extrato/qif.h"

#include <set>
#include <utility>

#include "fintaro/extrato/leitura.h"

namespace fintaro::extrato::qif {

namespace {

using detalhe::apara;
using detalhe::entre_aspas;
using detalhe::erro;

// Reads a QIF text, records of lines whose first character names the field, into accounts with
// their transactions. ler first collects in Habitos what the dates and amounts prove about the
// file; from that and the caller's choice it settles the order of day and month, or returns
// examples to choose from. Leitor then goes through the same bytes again, gathers fields in one
// open record and files it when it closes. Both passes must follow sections by the same rule, or
// the habits would come from lines not read as transactions. The first fault ends the reading.
bool digito(char c) { return c >= '0' && c <= '9'; }

// Lowers ASCII letters alone and leaves other bytes as they are, which is enough for the fixed
// names in section headers and does not depend on the locale.
char minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool iguais(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (minuscula(a[i]) != minuscula(b[i])) return false;
    return true;
}

// The file's lines: CR LF, a lone CR and a lone LF each end one.
class Linhas {
public:
    // Holds a view, so the text must outlive the object. The UTF-8 byte order mark is dropped
    // because it would otherwise stand before the first line's "!" or field letter.
    explicit Linhas(std::string_view t) : t_(t) {
        if (t_.starts_with("\xEF\xBB\xBF")) t_.remove_prefix(3);
    }
    // False at the end, or with `falha` set for a line over the bound.
    bool proxima(std::string_view& linha, int& numero, std::optional<Erro>& falha) {
        if (p_ >= t_.size()) return false;
        std::size_t fim = p_;
        while (fim < t_.size() && t_[fim] != '\r' && t_[fim] != '\n') ++fim;
        numero = ++numero_;
        // The false returned here looks like the end of the file, so a caller has to look at falha
        // after its loop.
        if (fim - p_ > MaximoBytesLinha) {
            falha = erro(numero, "a linha tem mais de " + std::to_string(MaximoBytesLinha) + " bytes");
            return false;
        }
        linha = t_.substr(p_, fim - p_);
        p_ = fim;
        // Taking an optional CR and then an optional LF makes CR LF one end. LF followed by CR
        // gives two, with an empty line between them.
        if (p_ < t_.size() && t_[p_] == '\r') ++p_;
        if (p_ < t_.size() && t_[p_] == '\n') ++p_;
        return true;
    }

private:
    std::string_view t_;
    std::size_t p_ = 0;
    int numero_ = 0;
};

enum class Secao { transacoes, contas, ignorada };

// What one header line means. The AutoSwitch flags have to be tested before secao, which stays at
// ignorada for those lines although they do not change the section.
struct Cabecalho {
    Secao secao = Secao::ignorada;
    std::string tipo;  // of a transactions' section
    std::string aviso;
    bool autoswitch = false, fim_autoswitch = false;
};

Cabecalho cabecalho(std::string_view linha) {
    Cabecalho c;
    linha = apara(linha);
    if (iguais(linha, "!Account")) {
        c.secao = Secao::contas;
        return c;
    }
    if (iguais(linha, "!Option:AutoSwitch")) {
        c.autoswitch = true;
        return c;
    }
    if (iguais(linha, "!Clear:AutoSwitch")) {
        c.fim_autoswitch = true;
        return c;
    }
    if (linha.size() >= 6 && iguais(linha.substr(0, 6), "!Type:")) {
        const std::string_view tipo = apara(linha.substr(6));
        for (std::string_view t : {"Bank", "Cash", "CCard", "Oth A", "Oth L"})
            if (iguais(tipo, t)) {
                c.secao = Secao::transacoes;
                // Keeps the spelling from the list, not the file's, so that !type:bank and
                // !Type:Bank give the same tipo and conta_sem_nome finds the same account for
                // both.
                c.tipo = std::string(t);
                return c;
            }
        // Investment sections and unknown types are skipped with a warning; the three lists named
        // below are skipped in silence.
        if (iguais(tipo, "Invst"))
            c.aviso = "transações de investimento (!Type:Invst) não são lidas";
        else if (!iguais(tipo, "Cat") && !iguais(tipo, "Class") && !iguais(tipo, "Memorized"))
            c.aviso = "seção " + entre_aspas(detalhe::texto(linha)) + " não lida";
        return c;
    }
    c.aviso = "linha " + entre_aspas(detalhe::texto(linha)) + " não reconhecida, ignorada";
    c.secao = Secao::ignorada;
    c.tipo = "?";  // keeps the section it is in
    return c;
}

// A date's fields as written: day and month in either order, or year first.
struct Partes {
    int a = 0, b = 0, ano = 0;
    bool ano_primeiro = false;
};

// Splits a date into three numbers without deciding which is day and which is month. n is the
// field being filled, 0 before the first digit. 1/ 5'27 gives a = 1, b = 5 and the year 2027.
// Whether the numbers form a real date is left to data.
std::optional<Partes> partes(std::string_view t) {
    int campos[3] = {0, 0, 0};
    std::size_t tamanhos[3] = {0, 0, 0};
    char separador_do_ano = 0;
    int n = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == ' ' || c == '\t') continue;  // "1/ 5'27" pads with blanks
        if (digito(c)) {
            if (n == 0) n = 1;
            // At most four digits go into a field, which also keeps the number far from
            // overflowing an int.
            if (tamanhos[n - 1] >= 4) return std::nullopt;
            campos[n - 1] = campos[n - 1] * 10 + (c - '0');
            ++tamanhos[n - 1];
        } else if (c == '/' || c == '\'' || c == '-' || c == '.') {
            // Refuses a separator before the first digit, directly after another one, or after the
            // third field has begun.
            if (n == 0 || n == 3 || tamanhos[n - 1] == 0) return std::nullopt;
            // The mark before the third field decides the century of a short year: 5/1/98 is 1998
            // and 5/1'98 is 2098.
            if (n == 2) separador_do_ano = c;
            ++n;
        } else {
            return std::nullopt;
        }
    }
    if (n != 3 || tamanhos[2] == 0) return std::nullopt;
    Partes p;
    // Four digits in front mean year, month, day: 2026-04-05 gives a = 4 and b = 5, with no order
    // left to settle.
    if (tamanhos[0] == 4) {
        if (tamanhos[1] > 2 || tamanhos[2] > 2) return std::nullopt;
        p.ano_primeiro = true;
        p.ano = campos[0];
        p.a = campos[1];
        p.b = campos[2];
        return p;
    }
    if (tamanhos[0] > 2 || tamanhos[1] > 2 || tamanhos[2] == 3) return std::nullopt;
    p.a = campos[0];
    p.b = campos[1];
    p.ano = campos[2];
    // Two digits: after an apostrophe the 2000s (as the programs that write it mean), else
    // the nearest century's, 70 to 99 being the 1900s.
    if (tamanhos[2] <= 2) p.ano += separador_do_ano == '\'' || p.ano < 70 ? 2000 : 1900;
    return p;
}

std::optional<vb::Date> data(const Partes& p, Ordem ordem) {
    if (p.ano_primeiro) return detalhe::data(p.ano, p.a, p.b);
    // With 5/4/2026, mes_dia gives 4 May and dia_mes gives 5 April. Ordem::nenhuma would fall in
    // with day first, so callers settle the order beforehand.
    return ordem == Ordem::mes_dia ? detalhe::data(p.ano, p.a, p.b) : detalhe::data(p.ano, p.b, p.a);
}

// The amount's text with its blanks for grouping, its sign apart; false when it holds
// anything else.
bool normalizar(std::string_view t, bool& negativo, std::string& s) {
    // "-1 234,50" comes out as "1 234,50" with negativo true. The marks are passed on for
    // marca_certa and centavos to judge, and a sign anywhere but in front makes the text no
    // amount.
    t = apara(t);
    negativo = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negativo = t[0] == '-';
        t.remove_prefix(1);
    }
    s.clear();
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (digito(c) || c == '.' || c == ',') {
            s += c;
        } else if (c == ' ' || c == '\t' || c == '\xA0') {
            s += ' ';
        } else if (c == '\xC2' && i + 1 < t.size() && t[i + 1] == '\xA0') {  // a no-break space in UTF-8
            s += ' ';
            // Skips the second byte, which would otherwise add another blank for the same
            // character.
            ++i;
        } else {
            return false;
        }
    }
    return !s.empty();
}

// The decimal mark a value shows beyond doubt: the later of two marks, or a single mark
// not followed by exactly three digits. 0 when it shows none.
char marca_certa(std::string_view s) {
    // 1.234,56 has the comma later and gives a comma; 12,5 has one mark before a single digit and
    // gives it too. 1.234 may be grouped or not and 1.234.567 repeats its mark, so both give 0.
    const std::size_t ponto = s.rfind('.'), virgula = s.rfind(',');
    if (ponto != std::string_view::npos && virgula != std::string_view::npos) return ponto > virgula ? '.' : ',';
    const std::size_t p = ponto != std::string_view::npos ? ponto : virgula;
    if (p == std::string_view::npos || s.find(s[p]) != p) return 0;
    return s.size() - p - 1 == 3 ? 0 : s[p];
}

// Counts of the habits a file shows, from its first reading.
struct Habitos {
    int virgulas = 0, pontos = 0;
    bool dia_mes = false, mes_dia = false;
    // The lines where each order was first proved; ler compares them when a file proves both.
    int linha_dia_mes = 0, linha_mes_dia = 0;
    std::vector<Exemplo> exemplos;
    // A tie goes to the point: two of each gives '.'. Without a telling amount the result is 0.
    char decimal() const { return virgulas > pontos ? ',' : pontos ? '.' : 0; }
};

// Unreadable amounts are passed over here because the second reading refuses them with their line.
void notar_valor(std::string_view texto, Habitos& h) {
    bool negativo;
    std::string s;
    if (!normalizar(texto, negativo, s)) return;
    const char m = marca_certa(s);
    if (m == ',') ++h.virgulas;
    if (m == '.') ++h.pontos;
}

// 25/12/2026 proves day first and 12/25/2026 month first. 05/04/2026 fits both, as 5 April or 4
// May, and becomes an example, while 05/05/2026 reads the same both ways and proves nothing.
void notar_data(std::string_view texto, int linha, Habitos& h) {
    const auto p = partes(texto);
    if (!p || p->ano_primeiro) return;
    if (p->a > 12 && p->b <= 12 && !h.dia_mes) {
        h.dia_mes = true;
        h.linha_dia_mes = linha;
    } else if (p->b > 12 && p->a <= 12 && !h.mes_dia) {
        h.mes_dia = true;
        h.linha_mes_dia = linha;
    } else if (p->a <= 12 && p->b <= 12 && p->a != p->b && h.exemplos.size() < 2) {
        const auto dm = data(*p, Ordem::dia_mes), md = data(*p, Ordem::mes_dia);
        const std::string escrito = detalhe::texto(apara(texto));
        if (dm && md && (h.exemplos.empty() || h.exemplos[0].texto != escrito))
            h.exemplos.push_back(Exemplo{linha, escrito, *dm, *md});
    }
}

// Food:Market/Home gives the categories Food and Market and the class Home; [Savings] gives a
// transfer and no categories. The views point into t, which is local, so the parts are copied into
// d.
Destino destino(std::string_view bruto) {
    Destino d;
    const std::string t = detalhe::texto(apara(bruto));
    std::string_view v = t;
    // The class is cut off first, so that in [Savings]/Home it does not hide the closing bracket.
    if (const std::size_t barra = v.find('/'); barra != std::string_view::npos) {
        d.classe = std::string(apara(v.substr(barra + 1)));
        v = apara(v.substr(0, barra));
    }
    if (v.size() >= 2 && v.front() == '[' && v.back() == ']') {
        d.transferencia = std::string(apara(v.substr(1, v.size() - 2)));
        return d;
    }
    while (!v.empty()) {
        const std::size_t dois = v.find(':');
        const std::string_view parte = apara(v.substr(0, dois));
        // Empty parts are dropped, so A::B gives A and B.
        if (!parte.empty()) d.categoria.emplace_back(parte);
        if (dois == std::string_view::npos) break;
        v.remove_prefix(dois + 1);
    }
    return d;
}

// Writes cents with a decimal comma for messages: -123456 becomes -1234,56 and 5 becomes 0,05. The
// wide type takes sums of splits, which may exceed 64 bits.
std::string texto_centavos(__int128 c) {
    const bool negativo = c < 0;
    if (negativo) c = -c;
    std::string r;
    const int fracao = static_cast<int>(c % 100);
    c /= 100;
    do {
        r.insert(r.begin(), static_cast<char>('0' + static_cast<int>(c % 10)));
        c /= 10;
    } while (c > 0);
    r += ',';
    r += static_cast<char>('0' + fracao / 10);
    r += static_cast<char>('0' + fracao % 10);
    return negativo ? "-" + r : r;
}

// The second pass, good for one call of ler since the results are moved out. registro_ holds the
// open record, secao_ and tipo_ the section, and atual_ the account that receives transactions. A
// fault is left in falha_, which stops the loop. The bytes and the habits are not copied and must
// outlive the object.
class Leitor {
public:
    Leitor(std::string_view bytes, const Habitos& h, Ordem ordem) : bytes_(bytes), habitos_(h), ordem_(ordem) {}

    Resultado ler() {
        Linhas linhas(bytes_);
        std::string_view linha;
        int n = 0;
        std::optional<Erro> falha;
        while (!falha_ && linhas.proxima(linha, n, falha)) {
            if (apara(linha).empty()) continue;
            if (linha[0] == '!') {
                // Closes the record before the header changes tipo_, which fechar may need for an
                // account without a name.
                fechar();
                abrir_secao(linha, n);
            } else if (linha[0] == '^') {
                fechar();
            } else if (secao_ != Secao::ignorada) {
                campo(linha, n);
            }
        }
        // An overlong line ends the loop as the end of the file does, so its fault is taken over
        // before the last record could be filed.
        if (falha) falha_ = falha;
        if (!falha_) fechar();  // a last record without its "^"
        Resultado r;
        r.ordem = ordem_;
        // After a fault the accounts gathered so far are left out, so a refused file yields no
        // part of its data.
        if (falha_) {
            r.erro = falha_;
            return r;
        }
        r.contas = std::move(contas_);
        r.avisos = std::move(avisos_);
        return r;
    }

private:
    // One open record of either kind: t is set for a transaction and empty for an account, and
    // fechar tells them apart by it. The two vectors of flags run parallel to the transaction's
    // divisoes.
    struct Registro {
        int linha = 0;
        std::optional<Transacao> t;
        std::optional<std::int64_t> valor, valor_u;
        int linha_valor = 0;
        bool tem_data = false;
        std::vector<bool> divisao_com_valor, divisao_com_memo;
        Conta conta;
        bool aberto = false;
    };

    void avisar(int linha, const std::string& s) { avisos_.push_back(erro(linha, s).motivo); }

    void abrir_secao(std::string_view linha, int n) {
        const Cabecalho c = cabecalho(linha);
        // Taken and cleared at each header, so an account read inside AutoSwitch can become
        // current just for the header that follows it directly. A !Clear:AutoSwitch in between
        // drops it, and the list stays a mere list.
        const int da_lista = std::exchange(da_lista_, -1);
        if (c.autoswitch) {
            autoswitch_ = true;
            return;
        }
        if (c.fim_autoswitch) {
            autoswitch_ = false;
            return;
        }
        if (!c.aviso.empty()) avisar(n, c.aviso);
        if (c.tipo == "?") return;  // an unknown "!" line leaves the section as it was
        secao_ = c.secao;
        tipo_ = c.tipo;
        // Files that never clear AutoSwitch still name each account in a record of its own right
        // before its transactions: that record is their account, not an account of no name.
        if (secao_ == Secao::transacoes && da_lista >= 0) atual_ = da_lista;
        if (secao_ == Secao::transacoes && atual_ >= 0 && contas_[atual_].tipo.empty()) contas_[atual_].tipo = tipo_;
    }

    std::optional<std::int64_t> valor(std::string_view texto, int n) {
        const auto c = centavos(texto, habitos_.decimal());
        if (!c) falha_ = erro(n, "valor inválido " + entre_aspas(detalhe::texto(apara(texto))));
        return c;
    }

    void campo(std::string_view linha, int n) {
        Registro& r = registro_;
        // A record opens with its first field, so a lone "^" creates none, and its line number is
        // that of this field.
        if (!r.aberto) {
            r = Registro{};
            r.aberto = true;
            r.linha = n;
            if (secao_ == Secao::transacoes) {
                r.t.emplace();
                r.t->linha = n;
            }
        }
        const char letra = linha[0];
        const std::string_view v = linha.substr(1);
        if (secao_ == Secao::contas) {
            switch (letra) {
            case 'N': r.conta.nome = detalhe::texto(apara(v)); return;
            case 'T': r.conta.tipo = detalhe::texto(apara(v)); return;
            case 'D': r.conta.descricao = detalhe::texto(apara(v)); return;
            case 'L': case '$': case '/': case 'B': return;  // credit limit, balance and its date: not kept
            default: desconhecida(letra, n); return;
            }
        }
        // t is set here because the section cannot change while a record is open: ler closes the
        // record before each header.
        Transacao& t = *r.t;
        switch (letra) {
        case 'D': {
            const auto p = partes(v);
            const auto d = p ? data(*p, ordem_) : std::nullopt;
            if (!d) {
                std::string motivo = "data inválida " + entre_aspas(detalhe::texto(apara(v)));
                // Under day/month, 04/25/2026 has no month 25 but reads as 25 April the other way;
                // the message then adds which order the file's dates follow.
                if (p && !p->ano_primeiro && data(*p, ordem_ == Ordem::mes_dia ? Ordem::dia_mes : Ordem::mes_dia))
                    motivo += ordem_ == Ordem::mes_dia ? " (as outras datas do arquivo são mês/dia)"
                                                       : " (as outras datas do arquivo são dia/mês)";
                falha_ = erro(n, motivo);
                return;
            }
            t.data = *d;
            r.tem_data = true;
            return;
        }
        case 'T': case 'U': {
            const auto c = valor(v, n);
            if (!c) return;
            // T and U are kept apart, and fechar prefers T whichever comes first; linha_valor
            // follows the same preference.
            if (letra == 'T') {
                r.valor = c;
                r.linha_valor = n;
            } else {
                r.valor_u = c;
                if (!r.linha_valor) r.linha_valor = n;
            }
            return;
        }
        case 'P': t.favorecido = detalhe::texto(apara(v)); return;
        case 'M': t.memo = detalhe::texto(apara(v)); return;
        case 'N': t.numero = detalhe::texto(apara(v)); return;
        case 'L': t.destino = destino(v); return;
        case 'A': t.endereco.push_back(detalhe::texto(apara(v))); return;
        case 'C': {
            const std::string_view c = apara(v);
            if (c.empty()) t.situacao = Situacao::aberta;
            else if (c == "*" || c == "c") t.situacao = Situacao::compensada;
            else if (c == "X" || c == "R") t.situacao = Situacao::conciliada;
            else avisar(n, "situação " + entre_aspas(detalhe::texto(c)) + " desconhecida, ignorada");
            return;
        }
        case 'S': nova_divisao(n).destino = destino(v); return;
        case 'E': {
            // A memo goes to the latest split, unless there is none or it already has one; then it
            // starts a new split. The flag decides, so even an empty E line counts as a memo.
            if (t.divisoes.empty() || r.divisao_com_memo.back()) nova_divisao(n);
            t.divisoes.back().memo = detalhe::texto(apara(v));
            r.divisao_com_memo.back() = true;
            return;
        }
        case '$': {
            // Same rule as for the memo: S, $10, $20 gives two splits, the second without a
            // destination.
            if (t.divisoes.empty() || r.divisao_com_valor.back()) nova_divisao(n);
            const auto c = valor(v, n);
            if (!c) return;
            t.divisoes.back().valor = detalhe::moeda(*c);
            r.divisao_com_valor.back() = true;
            return;
        }
        default: desconhecida(letra, n); return;
        }
    }

    // Adds a split and its two flags together, so that back() speaks of the same split in all
    // three vectors.
    Divisao& nova_divisao(int n) {
        Transacao& t = *registro_.t;
        t.divisoes.emplace_back().linha = n;
        registro_.divisao_com_valor.push_back(false);
        registro_.divisao_com_memo.push_back(false);
        return t.divisoes.back();
    }

    void desconhecida(char letra, int n) {
        // Warns once per letter for the whole file, whatever the section, so a field repeated in
        // many records does not flood the warnings.
        if (!letras_.insert(letra).second) return;
        avisar(n, "campo " + entre_aspas(detalhe::texto(std::string_view(&letra, 1))) + " desconhecido, ignorado");
    }

    int conta_sem_nome() {
        // Transactions under two !Type:Bank headers land in one nameless account, while a CCard
        // section gets its own.
        for (std::size_t i = 0; i < contas_.size(); ++i)
            if (contas_[i].nome.empty() && contas_[i].tipo == tipo_) return static_cast<int>(i);
        Conta c;
        c.tipo = tipo_;
        c.linha = registro_.linha;
        contas_.push_back(std::move(c));
        return static_cast<int>(contas_.size() - 1);
    }

    // The record is whole: at its "^", at a section's header or at the end of the file.
    void fechar() {
        Registro& r = registro_;
        if (!r.aberto || falha_) {
            r.aberto = false;
            return;
        }
        // Cleared before the checks, so that returning early cannot file the same record again at
        // the next header.
        r.aberto = false;
        if (!r.t) {
            if (r.conta.nome.empty()) {
                avisar(r.linha, "conta sem nome, ignorada");
                return;
            }
            // Looks the account up by its exact name. A repeated record fills in a type or
            // description that was empty and adds no second account.
            int i = 0;
            for (; i < static_cast<int>(contas_.size()); ++i)
                if (contas_[i].nome == r.conta.nome) break;
            if (i == static_cast<int>(contas_.size())) {
                r.conta.linha = r.linha;
                contas_.push_back(std::move(r.conta));
            } else {
                if (contas_[i].tipo.empty()) contas_[i].tipo = r.conta.tipo;
                if (contas_[i].descricao.empty()) contas_[i].descricao = r.conta.descricao;
            }
            // Outside AutoSwitch the account receives the transactions that follow. Inside,
            // records form a list, and the last one waits in da_lista_ for the next header.
            if (!autoswitch_) atual_ = i;
            else da_lista_ = i;
            return;
        }
        Transacao& t = *r.t;
        if (!r.tem_data) {
            falha_ = erro(r.linha, "transação sem data");
            return;
        }
        for (std::size_t i = 0; i < t.divisoes.size(); ++i)
            if (!r.divisao_com_valor[i]) {
                falha_ = erro(t.divisoes[i].linha, "divisão sem valor");
                return;
            }
        __int128 soma = 0;
        for (const Divisao& d : t.divisoes) soma += detalhe::em_centavos(d.valor);
        // T goes before U. When either is there it stands as the amount, and splits that add up to
        // something else, say 90,00 under 100,00, just draw a warning.
        const auto valor = r.valor ? r.valor : r.valor_u;
        if (valor) {
            t.valor = detalhe::moeda(*valor);
            if (!t.divisoes.empty() && soma != *valor)
                avisar(r.linha_valor, "as divisões somam " + texto_centavos(soma) + " e a transação, " +
                                          texto_centavos(*valor));
        } else if (!t.divisoes.empty()) {
            // The range is checked on the wide sum, in both signs, before the cast to 64 bits. The
            // limit is 90,000,000,000,000 cents.
            if (soma > (std::int64_t{9'000'000'000'000'000} / 100) || -soma > (std::int64_t{9'000'000'000'000'000} / 100)) {
                falha_ = erro(r.linha, "valor inválido: as divisões somam " + texto_centavos(soma));
                return;
            }
            t.valor = detalhe::moeda(static_cast<std::int64_t>(soma));
        } else {
            falha_ = erro(r.linha, "transação sem valor");
            return;
        }
        // An index and not a reference, since conta_sem_nome may add to contas_ and move its
        // elements.
        const int i = atual_ >= 0 ? atual_ : conta_sem_nome();
        contas_[i].transacoes.push_back(std::move(t));
    }

    std::string_view bytes_;
    const Habitos& habitos_;
    Ordem ordem_;
    Secao secao_ = Secao::transacoes;  // a file may begin with its transactions
    std::string tipo_;
    bool autoswitch_ = false;
    int atual_ = -1;
    // The account record just read inside AutoSwitch, until the next "!" line.
    int da_lista_ = -1;
    std::vector<Conta> contas_;
    std::vector<std::string> avisos_;
    std::set<char> letras_;
    Registro registro_;
    std::optional<Erro> falha_;
};

}  // namespace

// Turns an amount into cents, with habito as the file's usual decimal mark or 0. 1.234,56 gives
// 123456. 1.234 gives 123400 when habito is a comma or 0, whereas a habito of '.' makes the point
// its decimal mark.
std::optional<std::int64_t> centavos(std::string_view texto, char habito) {
    bool negativo;
    std::string s;
    if (!normalizar(texto, negativo, s)) return std::nullopt;
    char decimal = marca_certa(s), grupo = 0;
    const bool pontos = s.find('.') != std::string::npos, virgulas = s.find(',') != std::string::npos;
    if (decimal) {
        grupo = decimal == '.' ? ',' : '.';
        if (!(decimal == '.' ? virgulas : pontos)) grupo = 0;
    } else if (pontos || virgulas) {
        // Just one kind of mark is present here, since marca_certa decides whenever both are.
        const char m = pontos ? '.' : ',';
        // Repeated, or alone before three digits: the grouping mark, unless the file's other
        // amounts use that mark as their decimal mark.
        if (s.find(m) == s.rfind(m) && habito == m) decimal = m;
        else grupo = m;
    }
    // Blanks can group, as in 1 234,56, but not beside another grouping mark: 1 234.567,89 is
    // refused.
    if (s.find(' ') != std::string::npos) {
        if (grupo) return std::nullopt;
        grupo = ' ';
    }
    // The value shows no decimal mark, yet one has to be passed on, and it must differ from the
    // grouping mark.
    if (!decimal) decimal = grupo == '.' ? ',' : '.';
    const auto c = detalhe::centavos(s, decimal, grupo);
    if (!c || *c < 0) return std::nullopt;  // a sign inside is no amount
    return negativo ? -*c : *c;
}

Resultado ler(std::string_view bytes, const Opcoes& opcoes) {
    if (bytes.size() > MaximoBytesArquivo) {
        Resultado r;
        r.erro = erro(0, "O arquivo passa do tamanho que um arquivo QIF tem (" + std::to_string(MaximoBytesArquivo >> 20) +
                             " MiB).");
        return r;
    }
    // First: the habits of the file's dates and amounts, from its transactions' sections.
    Habitos h;
    {
        Linhas linhas(bytes);
        std::string_view linha;
        int n = 0;
        std::optional<Erro> falha;
        bool transacoes = true;
        while (linhas.proxima(linha, n, falha)) {
            if (linha.empty()) continue;
            if (linha[0] == '!') {
                const Cabecalho c = cabecalho(linha);
                // The same conditions as in abrir_secao: AutoSwitch lines and unknown headers
                // leave the section alone. In an account list a D line is a description and must
                // not be noted as a date.
                if (!c.autoswitch && !c.fim_autoswitch && c.tipo != "?") transacoes = c.secao == Secao::transacoes;
            } else if (transacoes && linha[0] == 'D') {
                notar_data(linha.substr(1), n, h);
            } else if (transacoes && (linha[0] == 'T' || linha[0] == 'U' || linha[0] == '$')) {
                notar_valor(linha.substr(1), h);
            }
        }
        if (falha) {
            Resultado r;
            r.erro = falha;
            return r;
        }
    }
    // What the dates prove goes before the caller's choice, which counts when no date proves an
    // order.
    Ordem ordem = h.dia_mes ? Ordem::dia_mes : h.mes_dia ? Ordem::mes_dia : opcoes.ordem;
    // Neither accounts nor a fault go back here, just up to two examples with both readings. A
    // call with the order set in opcoes gets past this point.
    if (ordem == Ordem::nenhuma && !h.exemplos.empty()) {
        Resultado r;
        r.ambiguas = std::move(h.exemplos);
        return r;
    }
    if (h.dia_mes && h.mes_dia) {
        // The later of the two tells the fault: dates read in the order the first one gave.
        ordem = h.linha_dia_mes < h.linha_mes_dia ? Ordem::dia_mes : Ordem::mes_dia;
    }
    if (ordem == Ordem::nenhuma) ordem = Ordem::dia_mes;  // every date reads the same both ways
    return Leitor(bytes, h, ordem).ler();
}

}  // namespace fintaro::extrato::qif
