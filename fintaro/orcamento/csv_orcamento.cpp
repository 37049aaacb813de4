/*
 * Writes a year's budget plans as a semicolon-separated sheet and reads such a sheet back. LerCsv
 * decodes the bytes, has `registros` split them into records, then checks each record into a
 * LinhaCsv; the first bad one drops everything read so far and leaves only the error and its line.
 * AplicarCsv then lays the accepted rows over the year's plans built from Dados, setting apart the
 * rows whose category it can't find. It builds and returns plans and saves nothing itself.
 */
#include "fintaro/orcamento/csv_orcamento.h"

#include <set>
#include <utility>

#include "fintaro/startup/planilha_csv.h"
#include "fintaro/startup/valores.h"
#include "pelisk2012/textinput/number_text.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"

namespace fintaro::orcamento {

namespace {

using planilha_csv::Bom;
// LerCsv's fixed indexes follow this layout: 0 kind, 1 category, 2 to 13 the months, 14
// carry-over.
constexpr std::size_t Colunas = 15;  // kind, category, twelve months, carry-over

const char* const MesesDoCabecalho[12] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                          "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// Built once, on first use. Negative amounts are turned off here, so LerCsv has no sign check of
// its own.
const pelisk::textinput::AmountOptions& opcoes() {
    static const pelisk::textinput::AmountOptions o = [] {
        pelisk::textinput::AmountOptions a;
        a.allow_negative = false;
        return a;
    }();
    return o;
}

// A zero month is an empty cell: the plan reads as the window shows it.
std::string valor(vb::Currency c) { return c.scaled == 0 ? std::string() : planilha_csv::Valor(c); }

// Trims blanks and tabs only; a text made of nothing else comes back empty.
std::string aparado(std::string_view s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}

// A record's fields and the line it starts on.
struct Registro {
    std::vector<std::string> campos;
    int linha = 0;
    // A blank line gives a single field with nothing in it. A row of bare separators has several
    // fields, so it isn't blank and goes through LerCsv's checks.
    bool vazio() const { return campos.size() == 1 && aparado(campos[0]).empty(); }
};

// Splits the text into records: ';' between fields, a field in quotes may hold ';', quotes
// (doubled) and line ends. An unclosed quote is refused.
bool registros(std::string_view t, std::vector<Registro>& out, int& linha_ruim) {
    int linha = 1;
    std::size_t i = 0;
    while (i < t.size()) {
        Registro r;
        r.linha = linha;
        std::string atual;
        bool fim = false;
        while (!fim) {
            // A quote opens a quoted field only when nothing but blanks came before it in the
            // field, and those blanks are dropped. Further on, as in `TV 40"`, it is an ordinary
            // character.
            if (i < t.size() && t[i] == '"' && aparado(atual).empty()) {
                atual.clear();
                ++i;
                bool fechou = false;
                while (i < t.size()) {
                    if (t[i] == '"') {
                        // A doubled quote stands for one and the field goes on; a single one
                        // closes it.
                        if (i + 1 < t.size() && t[i + 1] == '"') {
                            atual += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        fechou = true;
                        break;
                    }
                    if (t[i] == '\n') ++linha;
                    atual += t[i++];
                }
                if (!fechou) {
                    // The line where the record starts is reported, since the scan has by now run
                    // to the end of the text.
                    linha_ruim = r.linha;
                    return false;
                }
                // What follows the closing quote up to the separator belongs to the field.
                continue;
            }
            // The end of the text closes the last record, so a final line end is optional. When
            // there is one, the outer loop stops before making an extra empty record.
            if (i >= t.size()) {
                r.campos.push_back(std::move(atual));
                fim = true;
            } else if (t[i] == ';') {
                r.campos.push_back(std::move(atual));
                atual.clear();
                ++i;
            } else if (t[i] == '\r' || t[i] == '\n') {
                // CR and LF together are one line end; counting them apart would double the line
                // numbers in the errors.
                if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
                ++i;
                ++linha;
                r.campos.push_back(std::move(atual));
                fim = true;
            } else {
                atual += t[i++];
            }
        }
        out.push_back(std::move(r));
    }
    return true;
}

std::optional<Tipo> tipo_de(std::string_view s) {
    for (const char* n : {"Despesa", "Despesas"})
        if (vb::text_equal(s, n)) return Tipo::Despesa;
    for (const char* n : {"Receita", "Receitas"})
        if (vb::text_equal(s, n)) return Tipo::Receita;
    return std::nullopt;
}

// Three answers: an empty cell is no, which is what PlanoEmCsv writes for income, and a word that
// is neither yes nor no gives nullopt, so LerCsv can refuse it.
std::optional<bool> sim_ou_nao(std::string_view s) {
    if (s.empty()) return false;
    for (const char* n : {"Sim", "S"})
        if (vb::text_equal(s, n)) return true;
    for (const char* n : {"Não", "Nao", "N"})
        if (vb::text_equal(s, n)) return false;
    return std::nullopt;
}

}  // namespace

bool MesmoNome(std::string_view a, std::string_view b) { return vb::text_equal(a, b); }

// LerCsv must be able to read what this writes: the first two header names are the ones it looks
// for, and the rows keep its fifteen columns, income with its last cell empty.
std::string PlanoEmCsv(const std::vector<const Plano*>& planos) {
    std::string s(Bom);
    s += "Tipo;Categoria";
    for (const char* m : MesesDoCabecalho) s += std::string(";") + m;
    s += ";Acumular\r\n";
    for (const Plano* p : planos)
        for (const LinhaDoPlano& l : p->linhas) {
            s += p->tipo == Tipo::Despesa ? "Despesa;" : "Receita;";
            s += planilha_csv::Campo(l.categoria.nome);
            for (vb::Currency c : l.meses) s += ";" + valor(c);
            s += p->tipo == Tipo::Despesa ? (l.acumular ? ";Sim" : ";Não") : ";";
            s += "\r\n";
        }
    return s;
}

LeituraCsv LerCsv(std::string_view bytes) {
    LeituraCsv r;
    // Clearing the rows makes the reading all or nothing: a caller never gets the rows that came
    // before the bad one.
    auto recusar = [&](int linha, const std::string& por_que) {
        r.linhas.clear();
        r.linha_do_erro = linha;
        r.erro = "Linha " + std::to_string(linha) + ": " + por_que;
        return r;
    };
    // The mark must go before the decoding and splitting, or it would stick to the first header
    // cell and "Tipo" would not match.
    if (bytes.starts_with(Bom)) bytes.remove_prefix(Bom.size());
    const std::string texto = vb::decode_mixed_text(bytes);
    std::vector<Registro> regs;
    int ruim = 0;
    if (!registros(texto, regs, ruim)) return recusar(ruim, "há aspas abertas que não se fecham.");
    bool cabecalho = false;
    std::set<std::pair<int, std::string>> vistas;
    for (const Registro& g : regs) {
        if (g.vazio()) continue;
        // Fields are trimmed after the splitting, so blanks at the ends of a quoted field go too.
        std::vector<std::string> c;
        for (const std::string& s : g.campos) c.push_back(aparado(s));
        if (!cabecalho) {
            if (c.size() < 2 || !vb::text_equal(c[0], "Tipo") || !vb::text_equal(c[1], "Categoria"))
                return recusar(g.linha, "o arquivo não é um orçamento exportado: a primeira linha deve ser "
                                        "\"Tipo;Categoria;Janeiro;...;Dezembro;Acumular\".");
            cabecalho = true;
            continue;
        }
        // A spreadsheet may leave the last column out when it is empty.
        if (c.size() == Colunas - 1) c.emplace_back();
        if (c.size() != Colunas)
            return recusar(g.linha, "são esperadas " + std::to_string(Colunas) + " colunas separadas por \";\", e há " +
                                        std::to_string(c.size()) + ".");
        LinhaCsv l;
        l.linha = g.linha;
        const auto tipo = tipo_de(c[0]);
        if (!tipo) return recusar(g.linha, "o tipo \"" + c[0] + "\" não é Despesa nem Receita.");
        l.tipo = *tipo;
        l.categoria = planilha_csv::SemProtecao(c[1]);
        if (l.categoria.empty()) return recusar(g.linha, "falta o nome da categoria.");
        for (int m = 0; m < 12; ++m) {
            const std::string& t = c[static_cast<std::size_t>(2 + m)];
            const auto lido = pelisk::textinput::read_amount(t, opcoes());
            // `scaled` holds ten-thousandths, so a whole number of cents is a multiple of 100:
            // 950,10 is 9501000 and passes, while 1,005 would be 10050, which leaves 50 and is
            // refused. ValorMaximo itself is accepted.
            if (!lido.value || *lido.value > ValorMaximo || lido.value->scaled % 100 != 0)
                return recusar(g.linha, "o valor de " + vb::LCase(MesesDoCabecalho[m]) + " (\"" + t +
                                            "\") não é um valor como 1.234,56.");
            l.meses[static_cast<std::size_t>(m)] = *lido.value;
        }
        const auto acumular = sim_ou_nao(c[14]);
        if (!acumular) return recusar(g.linha, "em Acumular, \"" + c[14] + "\" não é Sim nem Não.");
        // Only expenses carry over. For income a "Sim" is read and dropped, but a word that is
        // neither yes nor no is refused all the same.
        l.acumular = l.tipo == Tipo::Despesa && *acumular;
        // Keyed by kind and lower-cased name: "Mercado" and "MERCADO" clash as expenses, while an
        // expense and an income may share a name. Without this, the later row would silently
        // replace the earlier one in AplicarCsv.
        if (!vistas.insert({static_cast<int>(l.tipo), vb::LCase(l.categoria)}).second)
            return recusar(g.linha, "a categoria \"" + l.categoria + "\" já apareceu em outra linha do mesmo tipo.");
        r.linhas.push_back(std::move(l));
    }
    // Reached when no record had any content, as with an empty file or one of blank lines.
    if (!cabecalho) return recusar(1, "o arquivo está vazio.");
    return r;
}

// Categories the sheet doesn't list keep what PlanoDoAno gave them. A listed one has all twelve
// months and its carry-over replaced, so an empty month in the sheet doesn't keep the plan's old
// amount.
PlanosImportados AplicarCsv(const Dados& d, int ano, const std::vector<LinhaCsv>& linhas) {
    PlanosImportados r;
    r.despesas = PlanoDoAno(d, Tipo::Despesa, ano);
    r.receitas = PlanoDoAno(d, Tipo::Receita, ano);
    for (const LinhaCsv& l : linhas) {
        Plano& p = l.tipo == Tipo::Despesa ? r.despesas : r.receitas;
        LinhaDoPlano* alvo = nullptr;
        for (LinhaDoPlano& c : p.linhas)
            if (MesmoNome(c.categoria.nome, l.categoria)) {
                alvo = &c;
                break;
            }
        if (!alvo) {
            // Kept whole, with its line number and amounts, and not counted in `categorias`.
            r.desconhecidas.push_back(l);
            continue;
        }
        alvo->meses = l.meses;
        alvo->acumular = l.acumular;
        ++r.categorias;
    }
    return r;
}

}  // namespace fintaro::orcamento
