// OFX 1.x (SGML) and 2.x (XML) in one forward pass over the text: each tag is read with the
// text up to the next tag as its value, so leaf tags with or without their closing tag, any
// line ends and indentation, and the whole file on one line read alike. Only the aggregates
// that hold what the import needs are followed; the others are passed over. The file's bytes
// are read where they lie: only the values the import takes are copied, each decoded by itself
// (UTF-8 or Windows-1252, sequence by sequence) and none longer than a bank's line, so memory
// follows the statement's lines and not the file.
#include <algorithm>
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

Marca marca_de(std::string_view n) {
    char maiusculas[16];
    if (n.size() < 3 || n.size() > sizeof maiusculas) return Marca::Outra;
    for (std::size_t i = 0; i < n.size(); ++i) {
        const char c = n[i];
        maiusculas[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    for (const Nome& x : nomes) {
        if (x.texto.size() == n.size() && std::memcmp(x.texto.data(), maiusculas, n.size()) == 0) return x.marca;
    }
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
    std::size_t pos = 0, pos_data = 0, pos_valor = 0;
    std::string data, valor, fitid, nome, memo, nome_favorecido;
    bool tem_data = false, tem_valor = false, tem_fitid = false;
};

struct Leitor {
    std::string_view t;
    Contexto& contexto;
    Linhas linhas{t};
    Resultado r;
    std::optional<Erro> falha;
    std::string valor_;  // the value of the tag being read

    bool em_extrato = false, em_trn = false, em_conta = false, em_destino = false, em_saldo = false,
         em_favorecido = false, em_lista = false;
    Transacao trn;
    std::string saldo_valor, saldo_data, data_fim, data_inicio;
    std::size_t pos_saldo = 0;
    bool tem_saldo = false;

    Leitor(std::string_view texto, Contexto& c) : t(texto), contexto(c) {}

    int linha_de(std::size_t pos) const {
        Linhas l(t);
        return l.em(pos);
    }
    void falhar(std::size_t pos, std::string motivo) {
        if (!falha) falha = erro(linha_de(pos), std::move(motivo));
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
        if (!trn.tem_data) return falhar(trn.pos, "lançamento sem data (DTPOSTED)");
        const auto d = data_ofx(trn.data);
        if (!d) return falhar(trn.pos_data, "data inválida " + entre_aspas(apara(trn.data)));
        if (!trn.tem_valor) return falhar(trn.pos, "lançamento sem valor (TRNAMT)");
        const auto c = centavos(trn.valor, 0, 0);
        if (!c) return falhar(trn.pos_valor, "valor inválido " + entre_aspas(apara(trn.valor)));
        Lancamento l;
        l.data = *d;
        l.valor = moeda(*c);
        l.descricao = juntar(trn.nome.empty() ? trn.nome_favorecido : trn.nome, trn.memo);
        // A daily balance some exports list among the entries is not money that moved.
        if (linha_de_saldo(l.descricao)) return;
        l.documento = std::string(apara(trn.fitid));
        l.chave = l.documento.empty() ? chave_linha(l.data, l.valor, l.descricao, &l.chave_anterior)
                                      : chave_fitid(l.documento, l.valor, &l.chave_anterior);
        l.linha = linhas.em(trn.pos);
        extrato().lancamentos.push_back(std::move(l));
        reservar(extrato().lancamentos, trn.pos, t.size());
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
        if (!c) return falhar(pos_saldo, "saldo inválido " + entre_aspas(apara(saldo_valor)));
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

    void marca(Marca m, bool fecha, const std::string& valor, std::size_t pos) {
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
                falhar(pos, "moeda " + entre_aspas(moeda_do_arquivo) + " não aceita: só extratos em reais (BRL)");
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
            return;
        case Marca::Ledgerbal:
            fechar_trn();
            em_lista = false;
            em_saldo = true;
            tem_saldo = true;
            pos_saldo = pos;
            saldo_valor.clear();
            saldo_data.clear();
            return;
        case Marca::Balamt:
            if (em_saldo) saldo_valor = valor, pos_saldo = pos;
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
            return falhar(pos, "dados de lançamento fora de um <STMTTRN>: falta uma linha do arquivo");
        if (!em_trn || em_destino) return;
        if ((m == Marca::Dtposted && trn.tem_data) || (m == Marca::Trnamt && trn.tem_valor) ||
            (m == Marca::Fitid && trn.tem_fitid))
            return falhar(pos, "dois lançamentos sem o <STMTTRN> que os separa: falta uma linha do arquivo");
        switch (m) {
        case Marca::Dtposted: trn.data = valor, trn.pos_data = pos, trn.tem_data = true; return;
        case Marca::Trnamt: trn.valor = valor, trn.pos_valor = pos, trn.tem_valor = true; return;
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

    // The text after a tag up to the next tag, <![CDATA[...]]> sections in it taken as text
    // (a "<" in them included), into valor_ when `guardar`; where the next tag begins.
    std::optional<std::size_t> valor(std::size_t de, bool guardar, std::size_t pos_marca) {
        const char* const base = t.data();
        const std::size_t n = t.size();
        valor_.clear();
        std::size_t q = de;
        while (true) {
            const void* achado = q < n ? std::memchr(base + q, '<', n - q) : nullptr;
            const std::size_t e = achado ? static_cast<const char*>(achado) - base : n;
            if (guardar && e > q) {
                // Blanks of any length around the text are no part of it; the text itself is
                // bounded, so a file of one endless value is refused, not held.
                const std::string_view trecho = t.substr(q, e - q), nu = apara(trecho);
                if (valor_.size() + nu.size() > MaximoBytesLinha) {
                    falhar(pos_marca, "valor com mais de " + std::to_string(MaximoBytesLinha) +
                                          " bytes: não é o de um extrato");
                    return std::nullopt;
                }
                if (nu.size() != trecho.size() && trecho.data() != nu.data()) valor_ += ' ';
                valor_ += sem_referencias(texto(nu));
                if (!nu.empty() && nu.data() + nu.size() != trecho.data() + trecho.size()) valor_ += ' ';
            }
            if (e < n && t.compare(e, 9, "<![CDATA[") == 0) {
                const std::size_t fim = t.find("]]>", e + 9);
                if (fim == std::string_view::npos) {
                    falhar(e, "seção <![CDATA[ sem fim");
                    return std::nullopt;
                }
                if (guardar) {
                    if (valor_.size() + (fim - e - 9) > MaximoBytesLinha) {
                        falhar(pos_marca, "valor com mais de " + std::to_string(MaximoBytesLinha) +
                                              " bytes: não é o de um extrato");
                        return std::nullopt;
                    }
                    valor_ += texto(t.substr(e + 9, fim - e - 9));
                }
                q = fim + 3;
                continue;
            }
            return e;
        }
    }

    Resultado ler() {
        r.formato = "OFX";
        bool viu_ofx = false, fim_ofx = false;
        std::size_t p = 0;
        const char* const base = t.data();
        const std::size_t n = t.size();
        while (!falha) {
            if (!contexto.andou(p)) break;
            const void* achado = p < n ? std::memchr(base + p, '<', n - p) : nullptr;
            if (!achado) break;
            const std::size_t lt = static_cast<const char*>(achado) - base;
            if (t.compare(lt, 4, "<!--") == 0) {
                const std::size_t fim = t.find("-->", lt + 4);
                if (fim == std::string_view::npos) {
                    falhar(lt, "comentário sem fim");
                    break;
                }
                p = fim + 3;
                continue;
            }
            if (t.compare(lt, 9, "<![CDATA[") == 0) {
                // Text between aggregates: passed over like the blanks there.
                if (!valor(lt, false, lt)) break;
                const std::size_t fim = t.find("]]>", lt + 9);
                p = fim + 3;
                continue;
            }
            const void* fecha = std::memchr(base + lt + 1, '>', n - lt - 1);
            const void* outra = std::memchr(base + lt + 1, '<', n - lt - 1);
            if (!fecha || (outra && outra < fecha)) {
                falhar(lt, "marca sem \">\"");
                break;
            }
            const std::size_t gt = static_cast<const char*>(fecha) - base;
            std::string_view nome = t.substr(lt + 1, gt - lt - 1);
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
            const auto proxima = valor(gt + 1, guardar, lt);
            if (!proxima) break;
            p = *proxima;
            if (!guardar) valor_.clear();
            if (m == Marca::Ofx) {
                if (fechando) fim_ofx = true;
                else viu_ofx = true;
                continue;
            }
            if (m == Marca::Outra) continue;
            marca(m, fechando, valor_, lt);
        }
        if (contexto.cancelado) return std::move(r);
        if (!falha) {
            if (!viu_ofx) {
                falha = erro(0, "O arquivo não é um extrato OFX: não tem a marca <OFX>.");
            } else if (em_trn || em_extrato || !fim_ofx) {
                falhar(n, std::string("o arquivo termina antes de ") +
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

Resultado ler_ofx(std::string_view bytes, Contexto& contexto) {
    Leitor l(bytes, contexto);
    return l.ler();
}

}  // namespace fintaro::extrato::detalhe
