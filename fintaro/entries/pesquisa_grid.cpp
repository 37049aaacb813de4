/*
 * Builds the criteria of an entry search from a window's boxes, runs the statement and turns the
 * rows into tab-joined grid lines. PesquisarNoGrid drives a search: it executes the query and
 * hands the recordset to encher, which calls the window's callbacks row by row and then settles
 * the column widths. The date and amount writers first try to copy the server's raw text directly,
 * and fall back to the slower Campo functions when its form is not the expected one. The direct
 * readers append nothing until the whole text is accepted, so the fallback can write to the same
 * line.
 */
#include "fintaro/entries/pesquisa_grid.h"

#include <algorithm>
#include <array>
#include <vector>

#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/valores.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/base/locale.h"
#include "platform/data/recordset.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace {
template <class T>
T* achar(const vb::Form& f, const char* nome, int indice = -1) {
    // The cast gives null for a control of another class, so callers test the pointer before using
    // it.
    return dynamic_cast<T*>(f.controls().find(nome, indice));
}
}  // namespace

CriteriosLancamentos CriteriosComuns(const vb::Form& janela) {
    CriteriosLancamentos c;
    auto* ini = achar<pelisk::USTextBoxEx>(janela, "txtDataIni");
    auto* fim = achar<pelisk::USTextBoxEx>(janela, "txtDataFim");
    // One valid date alone sets neither end: the period is taken whole or left out.
    if (ini && fim && ini->IsValidDate() && fim->IsValidDate()) {
        c.data_ini = ini->TextTrim();
        c.data_fim = fim->TextTrim();
    }
    if (auto* t = achar<pelisk::USTextBoxEx>(janela, "txtDocumento"); t && t->TextLenEx() != 0) c.documento = t->TextTrim();
    if (auto* t = achar<pelisk::USTextBoxEx>(janela, "txtHistorico"); t && t->TextLenEx() != 0) c.historico = t->TextTrim();
    auto* o1 = achar<pelisk::USOptionButton>(janela, "Opcao", 1);
    auto* o2 = achar<pelisk::USOptionButton>(janela, "Opcao", 2);
    // Option 1 is looked at first; with neither option present and chosen the state is 0.
    c.situacao = o1 && o1->Value() ? 1 : o2 && o2->Value() ? 2 : 0;
    return c;
}

std::string CelulaData(const ado::Field& campo) {
    std::string data;
    // A refused text leaves `data` untouched, and the long way below then replaces it.
    if (auto v = campo.raw_view(); v && campo.info().type == ado::adDBDate && AnexarCelulaData(*v, data)) return data;
    data = CampoData(campo);
    // Text that does not read as a date is returned as it came, without a weekday.
    if (auto d = DataDeTexto(data)) {
        data += " - ";
        data += Qj().QJ_NomeDia(*d, true);
    }
    return data;
}

bool AnexarCelulaData(std::string_view iso, std::string& linha) {
    // The abbreviated days from Sunday as QJ_NomeDia writes them (day 1 was a Sunday).
    static const std::array<std::string, 7> dias = [] {
        // Built once, at the first call, so later rows only index the table: entry 0 is Sunday and
        // entry 6 Saturday.
        std::array<std::string, 7> d;
        for (int i = 0; i < 7; ++i) d[static_cast<std::size_t>(i)] = Qj().QJ_NomeDia(vb::Date{1.0 + i}, true);
        return d;
    }();
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return false;
    int numeros[3] = {0, 0, 0};
    // Each hyphen moves on to the next number: "2024-03-15" gives 2024, 3 and 15.
    for (std::size_t i = 0, n = 0; i < 10; ++i) {
        if (i == 4 || i == 7) {
            ++n;
            continue;
        }
        if (iso[i] < '0' || iso[i] > '9') return false;
        numeros[n] = numeros[n] * 10 + (iso[i] - '0');
    }
    const int ano = numeros[0], mes = numeros[1], dia = numeros[2];
    // The month is checked before days_in_month is asked about it. Years under 1000 are left to
    // the long way.
    if (ano < 1000 || mes < 1 || mes > 12 || dia < 1 || dia > vb::days_in_month(ano, mes)) return false;
    const std::int64_t serial = vb::days_from_civil(ano, mes, dia);
    // No terminating zero here: sizeof is exactly the 13 characters to append.
    const char texto[] = {iso[8], iso[9], '/', iso[5], iso[6], '/', iso[0], iso[1], iso[2], iso[3], ' ', '-', ' '};
    linha.append(texto, sizeof texto);
    // Serial 1 gives index 0 (Sunday) and serial 2 index 1. C++ keeps the sign in a remainder, so
    // the added 7 serves dates before serial 1: serial 0 gives -1, then 6 (Saturday).
    linha += dias[static_cast<std::size_t>(((serial - 1) % 7 + 7) % 7)];
    return true;
}

std::string CelulaData(ado::Recordset& rs) { return CelulaData(rs.Fields("C_DATA")); }

bool AnexarValorDecimal(std::string_view decimal, std::string& linha) {
    std::string_view s = decimal;
    // The sign is set aside so that the checks below see digits alone; a lone "-" then fails for
    // its empty whole part.
    const bool negativo = !s.empty() && s.front() == '-';
    if (negativo) s.remove_prefix(1);
    const std::size_t ponto = s.find('.');
    std::string_view inteiro = s.substr(0, ponto), fracao = ponto == std::string_view::npos ? std::string_view() : s.substr(ponto + 1);
    auto digitos = [](std::string_view d) {
        for (char ch : d)
            if (ch < '0' || ch > '9') return false;
        return true;
    };
    // Up to 14 whole digits and 4 places: what a Currency holds, read without it.
    if (inteiro.empty() || inteiro.size() > 14 || fracao.size() > 4 || !digitos(inteiro) || !digitos(fracao) ||
        (ponto != std::string_view::npos && fracao.empty()))
        return false;
    while (inteiro.size() > 1 && inteiro.front() == '0') inteiro.remove_prefix(1);
    while (!fracao.empty() && fracao.back() == '0') fracao.remove_suffix(1);
    // Tested after the zeros are stripped, so "-0.00" becomes "0" while "-0.50" keeps its sign.
    if (negativo && (inteiro != "0" || !fracao.empty())) linha += '-';
    linha += inteiro;
    if (!fracao.empty()) {
        linha += vb::current_locale().decimal_symbol;
        linha += fracao;
    }
    return true;
}

void AnexarCelulaValor(const ado::Field& campo, std::string& linha) {
    const auto v = campo.raw_view();
    const ado::ColumnInfo& info = campo.info();
    // NULL, other column types and columns of more than 4 decimals go through CampoValor.
    if (v && info.type == ado::adNumeric && info.decimals <= 4 && AnexarValorDecimal(*v, linha)) return;
    linha += CampoValor(campo);
}

CamposLancamento::CamposLancamento(ado::Recordset& rs)
    : data(rs.Fields("C_DATA")), documento(rs.Fields("C_NUMERO_DOCUMENTO")), conta(rs.Fields("C_CONTA")),
      contato(rs.Fields("C_CONTATO")), categoria(rs.Fields("C_CATEGORIA")) {}

std::string CelulasLancamento(const CamposLancamento& c) {
    std::string linha = CelulaData(c.data);
    // The tab goes in before each text, even an empty one, so a NULL never shifts the later cells
    // to another column.
    for (const ado::Field* campo : {&c.documento, &c.conta, &c.contato, &c.categoria}) {
        linha += '\t';
        AnexarCelulaTexto(*campo, linha);
    }
    return linha;
}

void AnexarCelulaTexto(const ado::Field& campo, std::string& linha) {
    // A text column's value is the server's text itself (nothing for NULL), taken without the
    // Variant and its copies.
    const int tipo = campo.info().type;
    if (tipo == ado::adVarChar || tipo == ado::adChar || tipo == ado::adLongVarChar) {
        if (auto v = campo.raw_view()) linha += *v;
    } else {
        linha += CampoTexto(campo);
    }
}

std::string CelulasLancamento(ado::Recordset& rs) { return CelulasLancamento(CamposLancamento(rs)); }

namespace {

vb::Ref<ado::Recordset> executar_com_ampulheta(const Consulta& consulta) {
    vb::Screen().MousePointer = vb::vbArrowHourglass;
    // The destructor puts the pointer back on leaving, also when Executar throws.
    struct Volta {
        ~Volta() { vb::Screen().MousePointer = vb::vbDefault; }
    } volta;
    return Executar(consulta.sql, consulta.valores);
}

void encher(pelisk::USFlexGrid& g, ado::Recordset& rs, const PreenchimentoGrid& p) {
    g.WindowUpdate(false);
    g.ClearEx();
    g.Redraw(false);
    if (p.preparar) p.preparar(rs);
    // Found once and read again after each MoveNext, when it gives the current row's key.
    const ado::Field& chave = rs.Fields("C_CODFIN");
    for (; !rs.EOF_(); rs.MoveNext()) {
        std::int32_t r = g.AddItem(p.celulas(rs));
        g.RowData(r, CampoInteiro(chave));
        // With `ultima_coluna_texto` at 4, columns 0 to 4 are set as texts and column 5 as the
        // amount.
        for (int c = 0; c <= p.ultima_coluna_texto; ++c) g.CellAlignment(r, c, 4);
        g.CellAlignment(r, p.ultima_coluna_texto + 1, 6);
        if (p.formatar) p.formatar(g, r, rs);
    }
    if (p.depois) p.depois(g);
    g.Redraw(true);
    // The order matters: the fit shares out the grid's width, the dates and amounts then take what
    // they need, and the last step measures the widths those two left.
    g.ColumnsForceFit();
    MostrarValoresInteiros(g);
    CabecalhosETextosInteiros(g);
    // An empty grid is told apart first, because clamp needs an upper bound not below 0. With 5
    // rows, a wanted row 9 becomes row 4.
    g.Row(g.ListCount() != 0 ? std::clamp(p.linha_atual, 0, g.ListCount() - 1) : -1);
    g.WindowUpdate(true);
}

}  // namespace

namespace {

// The width (twips) a column needs to show its heading and its widest text whole. The dates
// and amounts of a filled grid were just given their widest (MostrarValoresInteiros): they
// keep what they have, unmeasured again (an amount column of many rows takes long).
float LarguraNecessaria(pelisk::USFlexGrid& grade, std::int32_t coluna) {
    constexpr std::int32_t TipoTexto = 0, TipoLogico = 3;
    float textos = 0;
    const std::int32_t tipo = grade.ColType(coluna);
    if (tipo == TipoLogico) {
        textos = 480;  // the grid's width for a column of check boxes
    } else if (grade.ListCount() != 0 && tipo == TipoTexto) {
        // As the grid sizes a column to its texts, the width it had put back.
        const float largura = grade.ColWidth(coluna);
        // Measures by really resizing the column, then restores it, so the caller still decides
        // the final width.
        grade.SetColumnWidthAutoSize(coluna);
        textos = grade.ColWidth(coluna);
        grade.ColWidth(coluna, largura);
    } else if (grade.ListCount() != 0) {
        textos = grade.ColWidth(coluna);
    }
    // Without rows, the heading alone decides, except for a check box column, which keeps its 480
    // as a minimum.
    return std::max(textos, grade.HeadingWidth(coluna));
}

}  // namespace

void CabecalhosETextosInteiros(pelisk::USFlexGrid& g) {
    constexpr std::int32_t TipoTexto = 0, TipoLogico = 3;
    struct Coluna {
        std::int32_t c;
        float largura, precisa, cabecalho;
    };
    std::vector<Coluna> curtas, outras;
    float sobra = 0;
    for (std::int32_t c = 0; c < g.Cols(); ++c) {
        const std::int32_t tipo = g.ColType(c);
        // Hidden columns and those of other types neither give nor receive width.
        if (!g.ColVisible(c) || tipo < TipoTexto || tipo > TipoLogico) continue;
        const Coluna col{c, g.ColWidth(c), LarguraNecessaria(g, c), g.HeadingWidth(c)};
        if (col.largura < col.precisa) {
            curtas.push_back(col);
        } else {
            outras.push_back(col);
            // `sobra` is the total the columns in `outras` can give up without cutting anything
            // they show.
            sobra += col.largura - col.precisa;
        }
    }
    // The columns short of the least first: each whole, else its heading whole, else as it is.
    std::sort(curtas.begin(), curtas.end(),
              [](const Coluna& a, const Coluna& b) { return a.precisa - a.largura < b.precisa - b.largura; });
    for (const Coluna& col : curtas) {
        // A column 800 wide that needs 1200, with a heading of 1000, lacks 400. If 300 is spare,
        // it gets 1000 for its heading and 100 stays for the next ones. A heading that already
        // fits leaves the width unchanged.
        const float alvo = col.precisa - col.largura <= sobra ? col.precisa
                           : col.cabecalho - col.largura <= sobra ? std::max(col.largura, col.cabecalho)
                                                                   : col.largura;
        float pede = alvo - col.largura;
        if (pede <= 0) continue;
        sobra -= pede;
        // `pede` never exceeds `sobra`, so the donors can cover it and the total width stays the
        // same. Their reduced widths are kept in `outras` for the next short column.
        for (Coluna& doa : outras) {
            const float tirar = std::min(pede, doa.largura - doa.precisa);
            if (tirar <= 0) continue;
            doa.largura -= tirar;
            pede -= tirar;
            g.ColWidth(doa.c, doa.largura);
            if (pede <= 0) break;
        }
        g.ColWidth(col.c, alvo);
    }
}

void ColunasDentroDaGrade(pelisk::USFlexGrid* grid) {
    if (!grid || grid->ListCount() != 0) return;
    grid->ColumnsForceFit();
    CabecalhosETextosInteiros(*grid);
}

bool PesquisarNoGrid(bool& pesquisando, pelisk::USFlexGrid* const& grid, const std::function<const Consulta&()>& montar,
                     const std::function<void()>& durante, const std::string& sem_linhas,
                     const PreenchimentoGrid& preenchimento, const std::string& janela) {
    // A second call arriving while the first still runs, as from an event during the query, ends
    // here without touching the grid.
    if (pesquisando) return false;
    pesquisando = true;
    bool listou = false;
    const bool seguiu = Rotina(janela, "Pesquisar", [&] {
        auto rs = executar_com_ampulheta(montar());
        if (durante) durante();
        // An ending program may have unloaded the window meanwhile: its grid is gone.
        if (grid) {
            // The grid is cleared only in encher, so a search that finds nothing leaves the
            // earlier rows on show.
            if (rs->EOF_()) {
                MsgBoxEx(sem_linhas, vb::vbExclamation);
            } else {
                encher(*grid, *rs, preenchimento);
                listou = true;
            }
        }
        // True here means only that no error cut the search short; `listou` says whether rows were
        // shown.
        return true;
    });
    if (!seguiu) return false;
    pesquisando = false;
    return listou;
}

}  // namespace fintaro
