// OFX 1.x (SGML) and 2.x (XML) in one forward pass over the text: each tag is read with the
// text up to the next tag as its value, so leaf tags with or without their closing tag, any
// line ends and indentation, and the whole file on one line read alike. Only the aggregates
// that hold what the import needs are followed; the others are passed over.
#include <cstring>

#include "fintaro/extrato/leitura.h"
#include "platform/base/text.h"

namespace fintaro::extrato::detalhe {

namespace {

enum class Marca {
    Outra, Ofx, Stmtrs, Ccstmtrs, Curdef, Bankacctfrom, Ccacctfrom, Bankacctto, Ccacctto, Bankid, Branchid,
    Acctid, Banktranlist, Stmttrn, Dtposted, Trnamt, Fitid, Name, Memo, Payee, Ledgerbal, Balamt, Dtasof,
    Dtend
};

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
    v = apara(v);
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
    std::string_view data, valor, fitid, nome, memo, nome_favorecido;
    bool tem_data = false, tem_valor = false, tem_fitid = false;
};

struct Leitor {
    std::string_view t;
    Linhas linhas{t};
    Resultado r;
    std::optional<Erro> falha;

    bool em_extrato = false, em_trn = false, em_conta = false, em_destino = false, em_saldo = false,
         em_favorecido = false, em_lista = false;
    Transacao trn;
    std::string_view saldo_valor, saldo_data, data_fim;
    std::size_t pos_saldo = 0;
    bool tem_saldo = false;

    explicit Leitor(std::string_view texto) : t(texto) {}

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
        data_fim = {};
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
        l.descricao = juntar(sem_referencias(trn.nome.empty() ? trn.nome_favorecido : trn.nome),
                             sem_referencias(trn.memo));
        // A daily balance some exports list among the entries is not money that moved.
        if (linha_de_saldo(l.descricao)) return;
        l.documento = sem_referencias(trn.fitid);
        l.chave = l.documento.empty() ? chave_linha(l.data, l.valor, l.descricao) : chave_fitid(l.documento, l.valor);
        l.linha = linhas.em(trn.pos);
        extrato().lancamentos.push_back(std::move(l));
    }

    void fechar_extrato() {
        fechar_trn();
        if (!em_extrato) return;
        em_extrato = em_conta = em_saldo = em_lista = false;
        if (!tem_saldo) return;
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

    void marca(Marca m, bool fecha, std::string_view valor, std::size_t pos) {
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
            if (em_conta && !em_trn) extrato().banco = limpo(sem_referencias(valor));
            return;
        case Marca::Branchid:
            if (em_conta && !em_trn) extrato().agencia = limpo(sem_referencias(valor));
            return;
        case Marca::Acctid:
            if (em_conta && !em_trn) extrato().conta = limpo(sem_referencias(valor));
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
            saldo_valor = saldo_data = {};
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

    Resultado ler() {
        r.formato = "OFX";
        bool viu_ofx = false, fim_ofx = false;
        std::size_t p = 0;
        const char* const base = t.data();
        const std::size_t n = t.size();
        while (!falha) {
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
            const void* fecha = std::memchr(base + lt + 1, '>', n - lt - 1);
            const void* outra = std::memchr(base + lt + 1, '<', n - lt - 1);
            if (!fecha || (outra && outra < fecha)) {
                falhar(lt, "marca sem \">\"");
                break;
            }
            const std::size_t gt = static_cast<const char*>(fecha) - base;
            std::string_view nome = t.substr(lt + 1, gt - lt - 1);
            const std::size_t proxima = outra ? static_cast<const char*>(outra) - base : n;
            const std::string_view valor = t.substr(gt + 1, proxima - gt - 1);
            p = proxima;
            if (nome.empty() || nome[0] == '?' || nome[0] == '!') continue;
            const bool fechando = nome[0] == '/';
            if (fechando) nome.remove_prefix(1);
            const bool vazia = !fechando && nome.back() == '/';
            if (vazia) nome.remove_suffix(1);
            const std::size_t espaco = nome.find_first_of(" \t\r\n");
            if (espaco != std::string_view::npos) nome = nome.substr(0, espaco);
            const Marca m = marca_de(nome);
            if (m == Marca::Ofx) {
                if (fechando) fim_ofx = true;
                else viu_ofx = true;
                continue;
            }
            if (m == Marca::Outra) continue;
            marca(m, fechando, vazia ? std::string_view{} : valor, lt);
        }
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

Resultado ler_ofx(std::string_view texto) {
    Leitor l(texto);
    return l.ler();
}

}  // namespace fintaro::extrato::detalhe
