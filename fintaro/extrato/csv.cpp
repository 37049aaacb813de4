// The banks' CSV exports: records as RFC 4180 writes them (quotes, doubled quotes, line breaks
// inside quotes), the separator and the bank found from the header line, and any other file
// read through the user's column mapping.
#include <algorithm>
#include <array>

#include "fintaro/extrato/csv.h"
#include "fintaro/extrato/leitura.h"

namespace fintaro::extrato::detalhe {

std::optional<Erro> registros(std::string_view t, char sep, std::vector<Registro>& saida, std::size_t maximo) {
    saida.clear();
    std::size_t p = 0;
    const std::size_t n = t.size();
    int linha = 1;
    // Ends a line at p (CR LF, CR or LF); true when there was one.
    auto fim_de_linha = [&](std::size_t& q) {
        if (q < n && t[q] == '\r') {
            ++q;
            if (q < n && t[q] == '\n') ++q;
            ++linha;
            return true;
        }
        if (q < n && t[q] == '\n') {
            ++q;
            ++linha;
            return true;
        }
        return false;
    };
    while (p < n && saida.size() < maximo) {
        Registro r;
        r.linha = linha;
        while (true) {
            std::string campo;
            std::size_t q = p;
            while (q < n && (t[q] == ' ' || t[q] == '\t') && t[q] != sep) ++q;
            if (q < n && t[q] == '"') {
                const int linha_aspas = linha;
                ++q;
                while (true) {
                    if (q >= n) return erro(linha_aspas, "aspas abertas e não fechadas");
                    const char c = t[q];
                    if (c == '"') {
                        if (q + 1 < n && t[q + 1] == '"') {
                            campo += '"';
                            q += 2;
                            continue;
                        }
                        ++q;
                        break;
                    }
                    if (c == '\r' || c == '\n') {
                        fim_de_linha(q);
                        campo += '\n';
                        continue;
                    }
                    campo += c;
                    ++q;
                }
                while (q < n && (t[q] == ' ' || t[q] == '\t') && t[q] != sep) ++q;
                if (q < n && t[q] != sep && t[q] != '\r' && t[q] != '\n')
                    return erro(linha, "texto depois das aspas que fecham um campo");
            } else {
                q = p;
                while (q < n && t[q] != sep && t[q] != '\r' && t[q] != '\n') ++q;
                campo.assign(t.substr(p, q - p));
            }
            r.campos.push_back(std::move(campo));
            if (q < n && t[q] == sep) {
                p = q + 1;
                continue;
            }
            p = q;
            fim_de_linha(p);
            break;
        }
        const bool vazio = std::all_of(r.campos.begin(), r.campos.end(),
                                       [](const std::string& c) { return apara(c).empty(); });
        if (!vazio) saida.push_back(std::move(r));
    }
    return std::nullopt;
}

namespace {

enum class Perfil { Nenhum, NubankConta, NubankCartao, Inter, BancoDoBrasil };

struct Cabecalho {
    Perfil perfil = Perfil::Nenhum;
    char sep = 0;
    std::size_t indice = 0;  // of the header among the records
    std::vector<Registro> registros;
};

std::vector<std::string> dobrados(const Registro& r) {
    std::vector<std::string> v;
    for (const auto& c : r.campos) v.push_back(dobrado(c));
    while (!v.empty() && v.back().empty()) v.pop_back();
    return v;
}

Perfil perfil_de(const std::vector<std::string>& h) {
    using V = std::vector<std::string>;
    if (h == V{"data", "valor", "identificador", "descricao"}) return Perfil::NubankConta;
    if (h == V{"date", "title", "amount"} || h == V{"date", "category", "title", "amount"}) return Perfil::NubankCartao;
    if (h == V{"data lancamento", "historico", "descricao", "valor", "saldo"}) return Perfil::Inter;
    if (h == V{"data", "lancamento", "detalhes", "n documento", "valor", "tipo lancamento"})
        return Perfil::BancoDoBrasil;
    return Perfil::Nenhum;
}

// The bank's header among the first lines, tried with each separator.
Cabecalho cabecalho(std::string_view t) {
    Cabecalho c;
    for (char sep : {';', ',', '\t'}) {
        // The records before a fault still show the header; the fault is told when the whole
        // file is read.
        std::vector<Registro> rs;
        (void)registros(t, sep, rs, 30);
        for (std::size_t i = 0; i < rs.size(); ++i) {
            const Perfil p = perfil_de(dobrados(rs[i]));
            if (p != Perfil::Nenhum) {
                c.perfil = p;
                c.sep = sep;
                c.indice = i;
                return c;
            }
        }
    }
    return c;
}

// The separator of a file no bank's header names: the one that splits its first line of data
// most, ";" before tab before "," on a tie (a decimal comma is more common than a comma
// separator in Brazilian exports).
char separador_provavel(std::string_view t, int pular) {
    char melhor = ';';
    std::size_t mais = 0;
    for (char sep : {';', '\t', ','}) {
        std::vector<Registro> rs;
        if (registros(t, sep, rs, static_cast<std::size_t>(std::max(pular, 0)) + 2)) continue;
        for (const Registro& r : rs) {
            if (r.linha <= pular) continue;
            if (r.campos.size() > mais) mais = r.campos.size(), melhor = sep;
            break;
        }
    }
    return melhor;
}

struct Leitor {
    Resultado r;
    std::optional<Erro> falha;

    Extrato& extrato() { return r.extratos.back(); }

    // A row of a bank's export wider than its header: a description with an unquoted
    // separator, which would be read cut.
    bool largura(const Registro& reg, std::size_t colunas) {
        std::size_t n = reg.campos.size();
        while (n > colunas && apara(reg.campos[n - 1]).empty()) --n;
        if (n <= colunas) return true;
        if (!falha)
            falha = erro(reg.linha, "colunas a mais (a linha tem " + std::to_string(n) + ", o cabeçalho tem " +
                                        std::to_string(colunas) + ")");
        return false;
    }

    const std::string* coluna(const Registro& reg, int i, std::size_t esperadas) {
        if (i < 0) return nullptr;
        if (static_cast<std::size_t>(i) >= reg.campos.size()) {
            if (!falha)
                falha = erro(reg.linha, "faltam colunas (a linha tem " + std::to_string(reg.campos.size()) +
                                            ", são esperadas " + std::to_string(esperadas) + ")");
            return nullptr;
        }
        return &reg.campos[static_cast<std::size_t>(i)];
    }

    std::optional<vb::Date> data(const Registro& reg, const std::string& texto, std::string_view formato) {
        auto d = data_formato(texto, formato);
        if (!d && !falha) falha = erro(reg.linha, "data inválida " + entre_aspas(apara(texto)));
        return d;
    }

    std::optional<std::int64_t> valor(const Registro& reg, const std::string& texto, char decimal, char grupo) {
        std::string_view v = apara(texto);
        // "R$ 1.234,56" as some spreadsheets write it.
        if (v.substr(0, 2) == "R$") v = apara(v.substr(2));
        else if (v.substr(0, 3) == "-R$") {
            auto c = centavos(apara(v.substr(3)), decimal, grupo);
            if (c && *c >= 0) return -*c;
            if (!falha) falha = erro(reg.linha, "valor inválido " + entre_aspas(apara(texto)));
            return std::nullopt;
        }
        auto c = centavos(v, decimal, grupo);
        if (!c && !falha) falha = erro(reg.linha, "valor inválido " + entre_aspas(apara(texto)));
        return c;
    }

    void lancar(const Registro& reg, vb::Date d, std::int64_t c, std::string descricao, std::string documento,
                bool documento_unico) {
        Lancamento l;
        l.data = d;
        l.valor = moeda(c);
        l.descricao = std::move(descricao);
        l.documento = limpo(documento);
        l.chave = documento_unico && !l.documento.empty() ? chave_fitid(l.documento, l.valor)
                                                          : chave_linha(l.data, l.valor, l.descricao);
        l.linha = reg.linha;
        extrato().lancamentos.push_back(std::move(l));
    }

    void nubank_conta(const std::vector<Registro>& rs, std::size_t de) {
        r.formato = "Nubank conta";
        for (std::size_t i = de; i < rs.size() && !falha; ++i) {
            const Registro& reg = rs[i];
            if (!largura(reg, 4)) return;
            const std::string *d = coluna(reg, 0, 4), *v = coluna(reg, 1, 4), *id = coluna(reg, 2, 4),
                              *desc = coluna(reg, 3, 4);
            if (falha) return;
            const auto data_ = data(reg, *d, "dd/mm/aaaa");
            if (!data_) return;
            const auto c = valor(reg, *v, '.', 0);
            if (!c) return;
            lancar(reg, *data_, *c, limpo(*desc), *id, true);
        }
    }

    void nubank_cartao(const std::vector<Registro>& rs, std::size_t de, bool com_categoria) {
        r.formato = "Nubank cartão";
        extrato().cartao = true;
        const std::size_t n = com_categoria ? 4 : 3;
        for (std::size_t i = de; i < rs.size() && !falha; ++i) {
            const Registro& reg = rs[i];
            if (!largura(reg, n)) return;
            const std::string *d = coluna(reg, 0, n), *titulo = coluna(reg, com_categoria ? 2 : 1, n),
                              *v = coluna(reg, com_categoria ? 3 : 2, n);
            if (falha) return;
            const auto data_ = data(reg, *d, "aaaa-mm-dd");
            if (!data_) return;
            const auto c = valor(reg, *v, '.', 0);
            if (!c) return;
            // On the card's export a purchase is positive: money out of the account.
            lancar(reg, *data_, -*c, limpo(*titulo), {}, false);
        }
    }

    void inter(const std::vector<Registro>& rs, std::size_t de) {
        r.formato = "Inter";
        for (std::size_t i = 0; i < de; ++i) {
            const Registro& reg = rs[i];
            if (reg.campos.size() >= 2 && dobrado(reg.campos[0]) == "conta") extrato().conta = limpo(reg.campos[1]);
        }
        struct Visto {
            vb::Date data;
            std::optional<std::int64_t> saldo;
        };
        std::vector<Visto> vistos;
        for (std::size_t i = de; i < rs.size() && !falha; ++i) {
            const Registro& reg = rs[i];
            if (!largura(reg, 5)) return;
            const std::string *d = coluna(reg, 0, 5), *hist = coluna(reg, 1, 5), *desc = coluna(reg, 2, 5),
                              *v = coluna(reg, 3, 5);
            if (falha) return;
            const auto data_ = data(reg, *d, "dd/mm/aaaa");
            if (!data_) return;
            const auto c = valor(reg, *v, ',', '.');
            if (!c) return;
            std::optional<std::int64_t> saldo;
            if (reg.campos.size() > 4 && !apara(reg.campos[4]).empty()) {
                saldo = valor(reg, reg.campos[4], ',', '.');
                if (!saldo) return;
            }
            vistos.push_back({*data_, saldo});
            lancar(reg, *data_, *c, juntar(*hist, *desc), {}, false);
        }
        // The balance after the latest line: the last row when the export runs forward in
        // time, the first when it lists the newest first.
        if (!vistos.empty()) {
            const Visto& ultimo = vistos.front().data > vistos.back().data ? vistos.front() : vistos.back();
            if (ultimo.saldo) extrato().saldo = Saldo{ultimo.data, moeda(*ultimo.saldo)};
        }
    }

    void banco_do_brasil(const std::vector<Registro>& rs, std::size_t de) {
        r.formato = "Banco do Brasil";
        std::optional<std::int64_t> saldo;
        std::optional<vb::Date> data_saldo, ultima;
        for (std::size_t i = de; i < rs.size() && !falha; ++i) {
            const Registro& reg = rs[i];
            if (!largura(reg, 6)) return;
            const std::string *d = coluna(reg, 0, 6), *lanc = coluna(reg, 1, 6), *det = coluna(reg, 2, 6),
                              *doc = coluna(reg, 3, 6), *v = coluna(reg, 4, 6);
            if (falha) return;
            const std::string tipo = reg.campos.size() > 5 ? dobrado(reg.campos[5]) : std::string();
            auto c = valor(reg, *v, ',', '.');
            if (!c) return;
            // The amount carries its sign, or takes it from "Tipo Lançamento".
            const std::string_view escrito = apara(*v);
            if (!escrito.empty() && escrito[0] != '-' && escrito[0] != '+' && (tipo == "saida" || tipo == "debito"))
                *c = -*c;
            // Balances ("Saldo Anterior", "Saldo do dia", "S A L D O", dated 00/00/0000) are not
            // entries; the last one is the statement's balance.
            if (linha_de_saldo(*lanc)) {
                saldo = *c;
                data_saldo = data_formato(*d, "dd/mm/aaaa");
                continue;
            }
            const auto data_ = data(reg, *d, "dd/mm/aaaa");
            if (!data_) return;
            ultima = std::max(ultima.value_or(*data_), *data_);
            lancar(reg, *data_, *c, juntar(*lanc, *det), *doc, false);
        }
        if (saldo) {
            const auto d = data_saldo ? data_saldo : ultima;
            if (d) extrato().saldo = Saldo{*d, moeda(*saldo)};
        }
    }

    void mapeado(const std::vector<Registro>& rs, const Mapeamento& m) {
        r.formato = "CSV";
        if (m.coluna_data < 0 || (m.coluna_valor < 0 && m.coluna_debito < 0 && m.coluna_credito < 0)) {
            falha = erro(0, "O mapeamento das colunas não diz onde estão a data e o valor.");
            return;
        }
        const char decimal = m.separador_decimal == '.' ? '.' : ',';
        const char grupo = decimal == ',' ? '.' : ',';
        const int maior = std::max({m.coluna_data, m.coluna_valor, m.coluna_debito, m.coluna_credito,
                                    m.coluna_descricao, m.coluna_documento});
        const std::size_t n = static_cast<std::size_t>(maior) + 1;
        for (const Registro& reg : rs) {
            if (falha) return;
            if (reg.linha <= m.linhas_a_pular) continue;
            const std::string* d = coluna(reg, m.coluna_data, n);
            if (falha) return;
            const auto data_ = data(reg, *d, m.formato_data);
            if (!data_) return;
            std::int64_t total = 0;
            bool algum = false;
            if (const std::string* v = coluna(reg, m.coluna_valor, n); v && !apara(*v).empty()) {
                const auto c = valor(reg, *v, decimal, grupo);
                if (!c) return;
                total = *c, algum = true;
            } else {
                // A debit is money out however it is written; a credit money in.
                if (const std::string* v = coluna(reg, m.coluna_debito, n); v && !apara(*v).empty()) {
                    const auto c = valor(reg, *v, decimal, grupo);
                    if (!c) return;
                    total -= *c < 0 ? -*c : *c, algum = true;
                }
                if (const std::string* v = coluna(reg, m.coluna_credito, n); v && !apara(*v).empty()) {
                    const auto c = valor(reg, *v, decimal, grupo);
                    if (!c) return;
                    total += *c < 0 ? -*c : *c, algum = true;
                }
            }
            if (falha) return;
            if (!algum) {
                falha = erro(reg.linha, "lançamento sem valor");
                return;
            }
            const std::string* desc = coluna(reg, m.coluna_descricao, n);
            const std::string* doc = coluna(reg, m.coluna_documento, n);
            if (falha) return;
            lancar(reg, *data_, total, desc ? limpo(*desc) : std::string(), doc ? *doc : std::string(), false);
        }
    }

    Resultado ler(std::string_view t, const Mapeamento* m) {
        r.extratos.emplace_back();
        const Cabecalho c = cabecalho(t);
        std::vector<Registro> rs;
        const char sep = c.perfil != Perfil::Nenhum ? c.sep
                         : m && m->separador ? m->separador
                                             : separador_provavel(t, m ? m->linhas_a_pular : 0);
        if (c.perfil == Perfil::Nenhum && !m) {
            r.formato = "CSV";
            r.precisa_mapeamento = true;
            falha = erro(0, "Arquivo de extrato não reconhecido: indique as colunas de data, valor e descrição.");
        } else if (auto e = registros(t, sep, rs)) {
            falha = e;
        } else {
            switch (c.perfil) {
            case Perfil::NubankConta: nubank_conta(rs, c.indice + 1); break;
            case Perfil::NubankCartao: nubank_cartao(rs, c.indice + 1, dobrados(rs[c.indice]).size() == 4); break;
            case Perfil::Inter: inter(rs, c.indice + 1); break;
            case Perfil::BancoDoBrasil: banco_do_brasil(rs, c.indice + 1); break;
            case Perfil::Nenhum: mapeado(rs, *m); break;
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

char separador_de(std::string_view texto, int pular) {
    const Cabecalho c = cabecalho(texto);
    return c.perfil != Perfil::Nenhum ? c.sep : separador_provavel(texto, pular);
}

Resultado ler_csv(std::string_view texto, const Mapeamento* mapeamento) {
    Leitor l;
    return l.ler(texto, mapeamento);
}

}  // namespace fintaro::extrato::detalhe
