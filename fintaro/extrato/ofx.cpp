// OFX 1.x (SGML) and 2.x (XML) in one forward pass over the text: each tag is read with the
// text up to the next tag as its value, so leaf tags with or without their closing tag, any
// line ends and indentation, and the whole file on one line read alike. Only the aggregates
// that hold what the import needs are followed; the others are passed over. The file's bytes
// are read where they lie, in a window that moves on through the file (Janela): only the values
// the import takes are copied, each decoded by itself (UTF-8 or Windows-1252, sequence by
// sequence) and none longer than a bank's line, so memory follows the statement's lines and not
// the file. What a fault must name later is kept as its line number, never as a position.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "fintaro/extrato/leitura.h"
#include "platform/base/text.h"

namespace fintaro::extrato::detalhe {

namespace {

enum class Marca {
    Outra, Ofx, Stmtrs, Ccstmtrs, Curdef, Bankacctfrom, Ccacctfrom, Bankacctto, Ccacctto, Bankid, Branchid,
    Acctid, Banktranlist, Stmttrn, Dtposted, Trnamt, Fitid, Name, Memo, Payee, Ledgerbal, Balamt, Dtasof,
    Dtend, Dtstart
};

// The tags whose text the reader takes; the others' text is passed over.
bool tem_valor(Marca m) {
    switch (m) {
    case Marca::Curdef: case Marca::Bankid: case Marca::Branchid: case Marca::Acctid: case Marca::Dtposted:
    case Marca::Trnamt: case Marca::Fitid: case Marca::Name: case Marca::Memo: case Marca::Balamt:
    case Marca::Dtasof: case Marca::Dtend: case Marca::Dtstart: return true;
    default: return false;
    }
}

struct Nome {
    std::string_view texto;
    Marca marca;
};

constexpr Nome nomes[] = {
    {"OFX", Marca::Ofx},           {"STMTRS", Marca::Stmtrs},       {"CCSTMTRS", Marca::Ccstmtrs},
    {"CURDEF", Marca::Curdef},     {"BANKACCTFROM", Marca::Bankacctfrom},
    {"CCACCTFROM", Marca::Ccacctfrom}, {"BANKACCTTO", Marca::Bankacctto}, {"CCACCTTO", Marca::Ccacctto},
    {"BANKID", Marca::Bankid},     {"BRANCHID", Marca::Branchid},   {"ACCTID", Marca::Acctid},
    {"BANKTRANLIST", Marca::Banktranlist}, {"STMTTRN", Marca::Stmttrn}, {"DTPOSTED", Marca::Dtposted},
    {"TRNAMT", Marca::Trnamt},     {"FITID", Marca::Fitid},         {"NAME", Marca::Name},
    {"MEMO", Marca::Memo},         {"PAYEE", Marca::Payee},         {"LEDGERBAL", Marca::Ledgerbal},
    {"BALAMT", Marca::Balamt},     {"DTASOF", Marca::Dtasof},       {"DTEND", Marca::Dtend},
    {"DTSTART", Marca::Dtstart},
};

// A name of up to 16 bytes as two numbers (its bytes, zeros after them), in capitals when
// `maiusculas`: every tag's name is looked up, so it is compared as two numbers, not as text.
struct Chave16 {
    std::uint64_t a = 0, b = 0;
    bool operator==(const Chave16&) const = default;
};

Chave16 chave16(std::string_view n, bool maiusculas) {
    unsigned char b[16] = {};
    for (std::size_t i = 0; i < n.size(); ++i) {
        const auto c = static_cast<unsigned char>(n[i]);
        b[i] = maiusculas && c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
    }
    Chave16 k;
    std::memcpy(&k.a, b, 8);
    std::memcpy(&k.b, b + 8, 8);
    return k;
}

Marca marca_de(std::string_view n) {
    static const auto tabela = [] {
        std::array<Chave16, std::size(nomes)> t{};
        for (std::size_t i = 0; i < std::size(nomes); ++i) t[i] = chave16(nomes[i].texto, false);
        return t;
    }();
    if (n.size() < 3 || n.size() > 16) return Marca::Outra;
    const Chave16 k = chave16(n, true);
    for (std::size_t i = 0; i < tabela.size(); ++i)
        if (tabela[i] == k) return nomes[i].marca;
    return Marca::Outra;
}

// The text of a value: XML's and SGML's character references made characters.
std::string sem_referencias(std::string_view v) {
    if (v.find('&') == std::string_view::npos) return std::string(v);
    std::string r;
    r.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '&') {
            r += v[i];
            continue;
        }
        const std::size_t fim = v.find(';', i);
        if (fim == std::string_view::npos || fim - i > 10) {
            r += '&';
            continue;
        }
        const std::string_view ref = v.substr(i + 1, fim - i - 1);
        char32_t c = 0;
        if (ref == "amp") c = '&';
        else if (ref == "lt") c = '<';
        else if (ref == "gt") c = '>';
        else if (ref == "quot") c = '"';
        else if (ref == "apos") c = '\'';
        else if (ref == "nbsp") c = ' ';
        else if (ref.size() > 1 && ref[0] == '#') {
            const bool hex = ref[1] == 'x' || ref[1] == 'X';
            std::uint32_t n = 0;
            bool ok = ref.size() > (hex ? 2u : 1u);
            for (char d : ref.substr(hex ? 2 : 1)) {
                int x = d >= '0' && d <= '9' ? d - '0'
                        : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                        : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                        : -1;
                if (x < 0 || n > 0x10FFFF) { ok = false; break; }
                n = n * (hex ? 16 : 10) + static_cast<std::uint32_t>(x);
            }
            if (ok && n > 0 && n <= 0x10FFFF && !(n >= 0xD800 && n <= 0xDFFF)) c = n;
        }
        if (c == 0) {
            r += '&';
            continue;
        }
        vb::append_utf8(r, c);
        i = fim;
    }
    return r;
}

struct Transacao {
    std::uint64_t pos = 0;  // where it begins in the whole file (for the lines' room)
    int linha = 0, linha_data = 0, linha_valor = 0;
    std::string data, valor, fitid, nome, memo, nome_favorecido;
    bool tem_data = false, tem_valor = false, tem_fitid = false;
};

// Bytes kept ahead of the reader: a tag and the value it keeps fit in it, so the window moves
// on only between tags, or while text the reader passes over is longer than it.
constexpr std::size_t Folga = 2 * MaximoBytesLinha + (std::size_t{1} << 16);

// One stretch of a value's text (up to a tag or a CDATA section), given piece by piece as the
// window moves: blanks around it are no part of it (but say a blank was there), and the text
// between them is bounded, so an endless value is refused, not held.
struct Trecho {
    bool visto = false, antes = false;
    std::string cru, brancos;  // the raw text so far; the blanks after it not yet followed by text

    bool juntar(std::string_view s, std::size_t folga) {
        std::size_t i = 0;
        if (!visto) {
            while (i < s.size() && branco(s[i])) ++i;
            if (i > 0) antes = true;
            if (i == s.size()) return true;
            visto = true;
        }
        std::size_t k = s.size();
        while (k > i && branco(s[k - 1])) --k;
        if (k > i) {
            if (cru.size() + brancos.size() + (k - i) > folga) return false;
            cru += brancos;
            brancos.clear();
            cru.append(s.substr(i, k - i));
        }
        // Blanks past the bound need not be kept: text after them is refused anyway.
        if (brancos.size() <= folga) brancos.append(s.substr(k, std::min(s.size() - k, folga + 1 - brancos.size())));
        return true;
    }
    bool depois() const { return visto && !brancos.empty(); }
    // Empty again, its texts' room kept for the next value.
    void limpar() {
        visto = antes = false;
        cru.clear();
        brancos.clear();
    }

    static bool branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
};

struct Leitor {
    Janela& j;
    Contexto& contexto;
    Resultado r;
    std::optional<Erro> falha;
    std::string valor_;  // the value of the tag being read
    std::string decodificado_;  // a stretch of it as text, before its references
    Trecho trecho_;             // a stretch of it as the file has it

    bool em_extrato = false, em_trn = false, em_conta = false, em_destino = false, em_saldo = false,
         em_favorecido = false, em_lista = false;
    Transacao trn;
    std::string saldo_valor, saldo_data, data_fim, data_inicio;
    int linha_saldo = 0;
    bool tem_saldo = false;

    Leitor(Janela& janela, Contexto& c) : j(janela), contexto(c) {}

    std::string_view t() const { return j.texto(); }

    void falhar(int linha, std::string motivo) {
        if (!falha) falha = erro(linha, std::move(motivo));
    }

    // `pos` and n bytes after it present when the file has them: what lies before `pos` is
    // dropped when more must be read.
    void garantir(std::size_t& pos, std::size_t n) {
        if (j.no_fim() || t().size() - pos >= n) return;
        j.avancar(pos, std::max(n, Folga));
        pos = 0;
    }

    // The next `padrao` at or after `de` (moved with the window), reading on as needed and
    // dropping what is passed; nothing when the file ends first. `trecho` gets the bytes passed.
    // `ja_visto`: where the pattern is known to be next in the window as it stands (a tag's
    // search already went past it), so its bytes are not searched twice.
    std::optional<std::size_t> achar(std::size_t de, std::string_view padrao, Trecho* trecho = nullptr,
                                     std::string* cru = nullptr, bool* longo = nullptr,
                                     std::size_t ja_visto = std::string_view::npos) {
        while (true) {
            const std::string_view s = t();
            de = std::min(de, s.size());
            const std::size_t e =
                ja_visto >= de && ja_visto < s.size() ? ja_visto
                : padrao.size() == 1
                    ? [&] {
                          const void* a = de < s.size() ? std::memchr(s.data() + de, padrao[0], s.size() - de) : nullptr;
                          return a ? static_cast<std::size_t>(static_cast<const char*>(a) - s.data()) : std::string_view::npos;
                      }()
                    : s.find(padrao, de);
            // What can be given now: up to the find, or all but a start of the pattern cut by the read.
            const std::size_t corte = e != std::string_view::npos ? e
                                      : j.no_fim()                ? s.size()
                                                                  : std::max(de, s.size() - std::min(s.size(), padrao.size() - 1));
            if (trecho && !trecho->juntar(s.substr(de, corte - de), MaximoBytesLinha)) {
                if (longo) *longo = true;
                return std::nullopt;
            }
            if (cru) {
                if (cru->size() + (corte - de) > MaximoBytesLinha) {
                    if (longo) *longo = true;
                    return std::nullopt;
                }
                cru->append(s.substr(de, corte - de));
            }
            if (e != std::string_view::npos) return e;
            if (j.no_fim()) return std::nullopt;
            j.avancar(corte, Folga);
            de = 0;
            ja_visto = std::string_view::npos;
        }
    }

    Extrato& extrato() { return r.extratos.back(); }

    void abrir_extrato(bool cartao) {
        fechar_extrato();
        r.extratos.emplace_back();
        extrato().cartao = cartao;
        em_extrato = true;
        tem_saldo = false;
        data_fim.clear();
        data_inicio.clear();
    }

    void fechar_trn() {
        if (!em_trn) return;
        em_trn = em_destino = em_favorecido = false;
        if (!trn.tem_data) return falhar(trn.linha, "lançamento sem data (DTPOSTED)");
        const auto d = data_ofx(trn.data);
        if (!d) return falhar(trn.linha_data, "data inválida " + entre_aspas(apara(trn.data)));
        if (!trn.tem_valor) return falhar(trn.linha, "lançamento sem valor (TRNAMT)");
        const auto c = centavos(trn.valor, 0, 0);
        if (!c) return falhar(trn.linha_valor, "valor inválido " + entre_aspas(apara(trn.valor)));
        Lancamento l;
        l.data = *d;
        l.valor = moeda(*c);
        const std::string descricao = juntar(trn.nome.empty() ? trn.nome_favorecido : trn.nome, trn.memo);
        // A daily balance some exports list among the entries is not money that moved.
        if (linha_de_saldo(descricao)) return;
        const std::string_view fitid = apara(trn.fitid);
        l.descricao = contexto.textos.guardar(descricao);
        l.documento = contexto.textos.guardar(fitid);
        l.chave_dos_campos(!fitid.empty());
        l.linha = trn.linha;
        extrato().lancamentos.push_back(std::move(l));
        reservar(extrato().lancamentos, trn.pos, j.total());
    }

    void fechar_extrato() {
        fechar_trn();
        if (!em_extrato) return;
        em_extrato = em_conta = em_saldo = em_lista = false;
        const auto inicio = data_ofx(data_inicio), fim = data_ofx(data_fim);
        if (inicio && fim && *inicio <= *fim) extrato().inicio = inicio, extrato().fim = fim;
        // The balance is optional: a file without it (or with <BALAMT> empty, as some banks
        // write it) is read, and the result says it gives none.
        if (!tem_saldo || apara(saldo_valor).empty()) {
            const std::string aviso = "O arquivo não informa o saldo do extrato.";
            if (std::find(r.avisos.begin(), r.avisos.end(), aviso) == r.avisos.end()) r.avisos.push_back(aviso);
            return;
        }
        const auto c = centavos(saldo_valor, 0, 0);
        if (!c) return falhar(linha_saldo, "saldo inválido " + entre_aspas(apara(saldo_valor)));
        // A balance written without its date (or with zeros) is dated by the statement's end or
        // its last entry, so the file is still taken.
        std::optional<vb::Date> d = data_ofx(saldo_data);
        if (!d) d = data_ofx(data_fim);
        if (!d) {
            for (const Lancamento& l : extrato().lancamentos)
                if (!d || l.data > *d) d = l.data;
        }
        if (!d) return;
        extrato().saldo = Saldo{*d, moeda(*c)};
    }

    // A tag read: `linha` is the line it begins on, `pos` where in the whole file.
    void marca(Marca m, bool fecha, const std::string& valor, int linha, std::uint64_t pos) {
        if (fecha) {
            switch (m) {
            case Marca::Stmttrn: fechar_trn(); break;
            case Marca::Banktranlist:
                fechar_trn();
                em_lista = false;
                break;
            case Marca::Stmtrs:
            case Marca::Ccstmtrs: fechar_extrato(); break;
            case Marca::Bankacctfrom:
            case Marca::Ccacctfrom: em_conta = false; break;
            case Marca::Bankacctto:
            case Marca::Ccacctto: em_destino = false; break;
            case Marca::Ledgerbal: em_saldo = false; break;
            case Marca::Payee: em_favorecido = false; break;
            default: break;
            }
            return;
        }
        switch (m) {
        case Marca::Stmtrs: abrir_extrato(false); return;
        case Marca::Ccstmtrs: abrir_extrato(true); return;
        default: break;
        }
        if (!em_extrato) return;
        switch (m) {
        case Marca::Curdef: {
            const std::string moeda_do_arquivo = vb::ascii_upper(apara(valor));
            if (!moeda_do_arquivo.empty() && moeda_do_arquivo != "BRL" && moeda_do_arquivo != "BRC")
                falhar(linha, "moeda " + entre_aspas(moeda_do_arquivo) + " não aceita: só extratos em reais (BRL)");
            return;
        }
        case Marca::Bankacctfrom:
        case Marca::Ccacctfrom:
            if (!em_trn) em_conta = true;
            return;
        case Marca::Bankacctto:
        case Marca::Ccacctto: em_destino = true; return;
        case Marca::Bankid:
            if (em_conta && !em_trn) extrato().banco = limpo(valor);
            return;
        case Marca::Branchid:
            if (em_conta && !em_trn) extrato().agencia = limpo(valor);
            return;
        case Marca::Acctid:
            if (em_conta && !em_trn) extrato().conta = limpo(valor);
            return;
        case Marca::Banktranlist: em_lista = true; return;
        case Marca::Stmttrn:
            fechar_trn();
            em_trn = true;
            trn = Transacao{};
            trn.pos = pos;
            trn.linha = linha;
            return;
        case Marca::Ledgerbal:
            fechar_trn();
            em_lista = false;
            em_saldo = true;
            tem_saldo = true;
            linha_saldo = linha;
            saldo_valor.clear();
            saldo_data.clear();
            return;
        case Marca::Balamt:
            if (em_saldo) saldo_valor = valor, linha_saldo = linha;
            return;
        case Marca::Dtasof:
            if (em_saldo) saldo_data = valor;
            return;
        case Marca::Dtend:
            if (!em_trn) data_fim = valor;
            return;
        case Marca::Dtstart:
            if (!em_trn) data_inicio = valor;
            return;
        default: break;
        }
        const bool da_linha = m == Marca::Dtposted || m == Marca::Trnamt || m == Marca::Fitid || m == Marca::Name ||
                              m == Marca::Memo || m == Marca::Payee;
        // A line's tags among the lines but outside one, or twice in one: a <STMTTRN> is
        // missing, and with it a line that would be silently lost or merged into another.
        if (!em_trn && em_lista && da_linha)
            return falhar(linha, "dados de lançamento fora de um <STMTTRN>: falta uma linha do arquivo");
        if (!em_trn || em_destino) return;
        if ((m == Marca::Dtposted && trn.tem_data) || (m == Marca::Trnamt && trn.tem_valor) ||
            (m == Marca::Fitid && trn.tem_fitid))
            return falhar(linha, "dois lançamentos sem o <STMTTRN> que os separa: falta uma linha do arquivo");
        switch (m) {
        case Marca::Dtposted: trn.data = valor, trn.linha_data = linha, trn.tem_data = true; return;
        case Marca::Trnamt: trn.valor = valor, trn.linha_valor = linha, trn.tem_valor = true; return;
        case Marca::Fitid: trn.fitid = valor, trn.tem_fitid = true; return;
        case Marca::Name:
            if (em_favorecido) trn.nome_favorecido = valor;
            else trn.nome = valor;
            return;
        case Marca::Memo: trn.memo = valor; return;
        case Marca::Payee: em_favorecido = true; return;
        default: return;
        }
    }

    void longo_demais(int linha_marca) {
        falhar(linha_marca, "valor com mais de " + std::to_string(MaximoBytesLinha) + " bytes: não é o de um extrato");
    }

    // The text after a tag up to the next tag, <![CDATA[...]]> sections in it taken as text
    // (a "<" in them included), into valor_ when `guardar`; where the next tag begins (the
    // window moved on as needed).
    // `proxima`: where the next "<" is when the tag's search saw it.
    std::optional<std::size_t> valor(std::size_t de, bool guardar, int linha_marca,
                                     std::size_t proxima = std::string_view::npos) {
        valor_.clear();
        std::size_t q = de;
        while (true) {
            Trecho& trecho = trecho_;
            trecho.limpar();
            bool longo = false;
            const auto achado = achar(q, "<", guardar ? &trecho : nullptr, nullptr, &longo, proxima);
            proxima = std::string_view::npos;
            if (longo) {
                longo_demais(linha_marca);
                return std::nullopt;
            }
            std::size_t e = achado ? *achado : t().size();
            if (guardar && (trecho.visto || trecho.antes)) {
                // Blanks of any length around the text are no part of it.
                if (valor_.size() + trecho.cru.size() > MaximoBytesLinha) {
                    longo_demais(linha_marca);
                    return std::nullopt;
                }
                if (trecho.antes) valor_ += ' ';
                decodificado_.clear();
                vb::append_mixed_text(decodificado_, trecho.cru);
                if (decodificado_.find('&') == std::string::npos) valor_ += decodificado_;
                else valor_ += sem_referencias(decodificado_);
                if (trecho.depois()) valor_ += ' ';
            }
            if (!achado) return e;
            garantir(e, 9);
            if (e + 1 < t().size() && t()[e + 1] == '!' && t().compare(e, 9, "<![CDATA[") == 0) {
                const int linha_cdata = j.linha(e);
                std::string cru;
                const auto fim = achar(e + 9, "]]>", nullptr, guardar ? &cru : nullptr, &longo);
                if (longo) {
                    longo_demais(linha_marca);
                    return std::nullopt;
                }
                if (!fim) {
                    falhar(linha_cdata, "seção <![CDATA[ sem fim");
                    return std::nullopt;
                }
                if (guardar) {
                    if (valor_.size() + cru.size() > MaximoBytesLinha) {
                        longo_demais(linha_marca);
                        return std::nullopt;
                    }
                    valor_ += texto(cru);
                }
                q = *fim + 3;
                continue;
            }
            return e;
        }
    }

    Resultado ler() {
        r.formato = "OFX";
        bool viu_ofx = false, fim_ofx = false;
        std::size_t p = 0;
        while (!falha) {
            if (!contexto.andou(j.inicio() + p)) break;
            const auto achado = achar(p, "<");
            if (!achado) break;
            std::size_t lt = *achado;
            garantir(lt, Folga);
            const std::string_view s = t();
            const std::size_t n = s.size();
            // "<!--" and "<![CDATA[" are rare: the byte after "<" tells most tags from them.
            const bool exclamacao = lt + 1 < n && s[lt + 1] == '!';
            if (exclamacao && s.compare(lt, 4, "<!--") == 0) {
                const int linha = j.linha(lt);
                const auto fim = achar(lt + 4, "-->");
                if (!fim) {
                    falhar(linha, "comentário sem fim");
                    break;
                }
                p = *fim + 3;
                continue;
            }
            if (exclamacao && s.compare(lt, 9, "<![CDATA[") == 0) {
                // Text between aggregates: passed over like the blanks there.
                const auto proxima = valor(lt, false, j.linha(lt));
                if (!proxima) break;
                p = *proxima;
                continue;
            }
            // A tag runs to its ">" before any other "<", within a line's bound: a longer one is
            // no bank's. The bound, not the window, decides, so that where the window happens
            // to end never changes the answer (it always holds the bound's bytes after "<").
            const std::size_t resto = n - lt - 1, alcance = std::min(resto, MaximoBytesLinha);
            const void* fecha = std::memchr(s.data() + lt + 1, '>', alcance);
            const void* outra = std::memchr(s.data() + lt + 1, '<', alcance);
            if (!fecha && !outra && resto > alcance) {
                falhar(j.linha(lt), "marca com mais de " + std::to_string(MaximoBytesLinha) + " bytes: não é a de um extrato");
                break;
            }
            if (!fecha || (outra && outra < fecha)) {
                falhar(j.linha(lt), "marca sem \">\"");
                break;
            }
            const std::size_t gt = static_cast<const char*>(fecha) - s.data();
            std::string_view nome = s.substr(lt + 1, gt - lt - 1);
            if (nome.empty() || nome[0] == '?' || nome[0] == '!') {
                p = gt + 1;
                continue;
            }
            const bool fechando = nome[0] == '/';
            if (fechando) nome.remove_prefix(1);
            const bool vazia = !fechando && !nome.empty() && nome.back() == '/';
            if (vazia) nome.remove_suffix(1);
            const std::size_t espaco = nome.find_first_of(" \t\r\n");
            if (espaco != std::string_view::npos) nome = nome.substr(0, espaco);
            const Marca m = marca_de(nome);
            const bool guardar = !fechando && !vazia && tem_valor(m);
            const std::uint64_t pos = j.inicio() + lt;
            const int linha = j.linha(lt);
            const auto proxima = valor(gt + 1, guardar, linha, outra ? static_cast<const char*>(outra) - s.data() : std::string_view::npos);
            if (!proxima) break;
            p = *proxima;
            if (!guardar) valor_.clear();
            if (m == Marca::Ofx) {
                if (fechando) fim_ofx = true;
                else viu_ofx = true;
                continue;
            }
            if (m == Marca::Outra) continue;
            marca(m, fechando, valor_, linha, pos);
        }
        if (contexto.cancelado) return std::move(r);
        if (!falha) {
            if (!viu_ofx) {
                falha = erro(0, "O arquivo não é um extrato OFX: não tem a marca <OFX>.");
            } else if (em_trn || em_extrato || !fim_ofx) {
                falhar(j.linha(t().size()), std::string("o arquivo termina antes de ") +
                                                (em_trn ? "</STMTTRN>" : em_extrato ? "</STMTRS>" : "</OFX>") +
                                                ": está incompleto");
            } else if (r.extratos.empty()) {
                falha = erro(0, "O arquivo OFX não tem extrato de conta nem de cartão.");
            }
        }
        if (falha) {
            r.extratos.clear();
            r.erro = falha;
        }
        return std::move(r);
    }
};

}  // namespace

Resultado ler_ofx(Janela& janela, Contexto& contexto) {
    Leitor l(janela, contexto);
    return l.ler();
}

Resultado ler_ofx(std::string_view bytes, Contexto& contexto) {
    Janela j(bytes);
    return ler_ofx(j, contexto);
}

}  // namespace fintaro::extrato::detalhe
