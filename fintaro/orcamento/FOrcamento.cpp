/*
 * Edits a year's plan of expenses or income, twelve amounts and a carry-over mark for each
 * category, and shows one month's figures as a table or a chart, or the year as a chart. ler reads
 * the books into dados_ and builds plano_ from them; typing and the filling buttons change plano_,
 * and recalcular lays it over a copy of dados_ to work out figuras_. Salvar writes the differences
 * between plano_ and dados_, then reads again. An open cell must be closed with UpdateCell before
 * plano_ is saved, filled or printed. mudando_ quiets the combo and cell-move handlers while the
 * code moves those controls itself.
 */
#include "fintaro/orcamento/FOrcamento.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "fintaro/entries/FLancamento.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/orcamento/avisos.h"
#include "fintaro/orcamento/csv_orcamento.h"
#include "fintaro/orcamento/grafico_orcamento.h"
#include "fintaro/orcamento/relatorio_orcamento.h"
#include "fintaro/orcamento/teclas_da_arvore.h"
#include "fintaro/reports/exportar_pdf.h"
#include "fintaro/reports/relatorios.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/valores.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/grid/grid_records.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/number_text.h"
#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"
#include "platform/chart/chart_control.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using orcamento::Chave;
using orcamento::Linha;
using orcamento::Mes;
using orcamento::Nivel;
using Padrao = InstanciaPadrao<FOrcamento>;

namespace {

// The program's colours of figures: past the budget in its dark red, near the end of it in a
// dark orange.
constexpr std::uint32_t CorEstourado = 128;
// Red is in the low byte: 0x0060B0 is red 176, green 96 and blue 0, as 128 above is red alone.
constexpr std::uint32_t CorAtencao = 0x0060B0;
constexpr std::uint32_t CorNormal = 0;

// Column 0 of the plan's grid is the name, 1 to 12 are the months and 13 this mark. Month m is
// thus column m, but meses[m - 1].
constexpr int ColunaAcumular = 13;
// The buttons run from 0 to 11. A new one needs this count raised and a case in USBtn_Click.
constexpr int BotoesDoFormulario = 12;

std::string valor(vb::Currency c) { return vb::Format(vb::Variant(c), "#,##0.00"); }
// A planned cell: empty for nothing planned.
std::string celula(vb::Currency c) { return c.scaled == 0 ? std::string() : valor(c); }

const pelisk::textinput::AmountOptions& opcoes_de_valor() {
    // Built on the first call and shared after it. Negative amounts are refused, so a typed cell
    // gives zero or more.
    static const pelisk::textinput::AmountOptions o = [] {
        pelisk::textinput::AmountOptions a;
        a.allow_negative = false;
        return a;
    }();
    return o;
}

}  // namespace

FOrcamento::FOrcamento() : FormularioEditavel(static_cast<vb::Form&>(*this)) {
    // Both registrations come before the form file is named, so the classes are known when the
    // controls are made; Form_Load looks them up by type.
    RegistrarControlesLancamentos();
    chart::ChartControl::register_class();
    Name("FOrcamento");
    form_file(ArquivoFormulario("FOrcamento"));
}

FOrcamento::~FOrcamento() = default;

void FOrcamento::Mostrar(vb::Form* dono) {
    // Holds the window until Show returns, even if it is unloaded during the call.
    com::Ref<FOrcamento> f(&Padrao::obter());
    f->Show(0, dono);
}

FOrcamento* FOrcamento::Instancia() { return Padrao::atual().get(); }

void FOrcamento::Form_Load() {
    Rotina("FOrcamento", "Form_Load", [&](std::int32_t& passo) {
        // passo belongs to Rotina and comes by reference, so it keeps the stage reached: 1 for
        // finding the controls, 2 for the lists and events, 3 for the first reading.
        passo = 1;
        carregado_ = true;
        cmb_ano_ = dynamic_cast<pelisk::USComboBox*>(controls().find("cmbAno"));
        cmb_tipo_ = dynamic_cast<pelisk::USComboBox*>(controls().find("cmbTipo"));
        cmb_mes_ = dynamic_cast<pelisk::USComboBox*>(controls().find("cmbMes"));
        grid_plano_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridPlano"));
        grid_mes_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridMes"));
        grafico_ = dynamic_cast<chart::ChartControl*>(controls().find("Grafico"));
        // The methods that fill the lists, connect the events and draw the grids use these without
        // a test, so a form lacking one stops here.
        if (!cmb_ano_ || !cmb_tipo_ || !cmb_mes_ || !grid_plano_ || !grid_mes_ || !grafico_)
            vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "FOrcamento");
        // The lists that choose what is shown, the month's figures and the view are no typing.
        for (const char* fora :
             {"cmbAno", "cmbTipo", "cmbMes", "GridMes", "Opcao(0)", "Opcao(1)", "Opcao(2)", "chkSelecionadas"})
            ForaDoRegistro(fora);
        passo = 2;
        const vb::Date hoje = vb::Today();
        mes_ = vb::Month(hoje);
        // The year and the kind are set while the plan still has no lines: ler passes them to
        // PlanoDoAno and gets the full plan back.
        plano_.ano = vb::Year(hoje);
        plano_.tipo = orcamento::Tipo::Despesa;
        // The lists are filled before the events are connected, so choosing their first items
        // calls no handler. ler comes last, as it draws for the year, kind and month set here.
        preencher_listas();
        ligar_eventos();
        passo = 3;
        ler();
        if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->CenterOnScreenEx();
    });
}

void FOrcamento::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

void FOrcamento::preencher_listas() {
    mudando_ = true;
    // Clears the flag however the scope is left, by a return or an exception, so a failure does
    // not leave the handlers quiet. It sets false and not the former value, so two such scopes
    // must not be nested.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{mudando_};
    const int ano = plano_.ano;
    cmb_ano_->Clear();
    // Eleven years with this one in the middle: 2027 gives 2022 to 2032, and index 5 is 2027. The
    // item data holds the year, which combos_mudaram reads back.
    for (int a = ano - 5; a <= ano + 5; ++a) cmb_ano_->AddItem(vb::Variant(std::to_string(a)), a);
    cmb_ano_->ListIndex(5);
    cmb_tipo_->Clear();
    // Expenses must stay at index 0 and income at 1, the numbers MudarPlano uses to go back to the
    // kind shown.
    cmb_tipo_->AddItem(vb::Variant(std::string("Despesas")), static_cast<std::int32_t>(orcamento::Tipo::Despesa));
    cmb_tipo_->AddItem(vb::Variant(std::string("Receitas")), static_cast<std::int32_t>(orcamento::Tipo::Receita));
    cmb_tipo_->ListIndex(0);
    cmb_mes_->Clear();
    for (int m = 1; m <= 12; ++m) cmb_mes_->AddItem(vb::Variant(orcamento::NomeDoMes(m)), m);
    // Months count from 1 and the list from 0, so March, 3, is index 2.
    cmb_mes_->ListIndex(mes_ - 1);
}

void FOrcamento::ligar_eventos() {
    // A button missing from the form is passed over. The handlers capture this, so conexoes_ must
    // be cleared before the window goes.
    for (int i = 0; i < BotoesDoFormulario; ++i)
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", i)))
            conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
    // The option's index is cast to Vista as it is, so the form's options must follow the order of
    // that enum.
    for (int i = 0; i <= 2; ++i)
        if (auto* o = dynamic_cast<pelisk::USOptionButton*>(controls().find("Opcao", i)))
            conexoes_.emplace_back(o->Click.connect([this, i] { MudarVista(static_cast<Vista>(i)); }));
    conexoes_.emplace_back(cmb_ano_->ListIndexChange.connect([this] { combos_mudaram(); }));
    conexoes_.emplace_back(cmb_tipo_->ListIndexChange.connect([this] { combos_mudaram(); }));
    conexoes_.emplace_back(cmb_mes_->ListIndexChange.connect([this] {
        // mudando_ stops the call that MudarMes itself would cause by setting the list; an index
        // below 0 means nothing is chosen.
        if (!mudando_ && cmb_mes_->ListIndex() >= 0) MudarMes(cmb_mes_->CurrentItemData());
    }));
    pelisk::USFlexGrid& g = *grid_plano_;
    // The text and the refusal are passed on by reference: depois_de_editar may rewrite the one
    // and set the other.
    conexoes_.emplace_back(g.AfterEdit.connect([this](std::int32_t linha, std::int32_t coluna, std::string& texto,
                                                      bool& cancelar) { depois_de_editar(linha, coluna, texto, cancelar); }));
    // A cell left as it was (Esc) takes the balloon of what was refused in it with it.
    conexoes_.emplace_back(g.KeyDown.connect([](std::int16_t& KeyCode, std::int16_t&) {
        if (KeyCode == win::VK_ESCAPE) FecharBalao();
    }));
    // The lower part follows the plan's cell: its month, and its category in the year's chart.
    conexoes_.emplace_back(g.RowColChanged.connect([this] {
        // Closed before mudando_ is tested, so the balloon goes with its cell even when the code
        // made the move.
        FecharBalao();
        if (mudando_ || !grid_plano_) return;
        const std::int32_t coluna = grid_plano_->Col();
        // The name and the carry-over mark, columns 0 and 13, are no month and leave the month as
        // it is. A move to another row in the same month matters to the year's chart alone, the
        // one view drawn for the current category.
        if (coluna >= 1 && coluna <= 12 && coluna != mes_) {
            MudarMes(coluna);
        } else if (vista_ == Vista::GraficoDoAno) {
            mostrar_grafico();
        }
    }));
}

// ---- reading and showing the plan ------------------------------------------------------------

void FOrcamento::ler() {
    vb::Screen().MousePointer = vb::vbArrowHourglass;
    // The year is read for both kinds, not just the one shown: exportar_csv builds the other
    // kind's plan from dados_.
    dados_ = orcamento::LerDados(Mes{plano_.ano, 1}, Mes{plano_.ano, 12});
    plano_ = orcamento::PlanoDoAno(dados_, plano_.tipo, plano_.ano);
    // The grid is filled before recalcular, because the year's chart takes its category from the
    // grid's current row.
    mostrar_plano();
    recalcular();
    Lembrar();
    vb::Screen().MousePointer = vb::vbDefault;
}

void FOrcamento::mostrar_plano() {
    pelisk::USFlexGrid& g = *grid_plano_;
    mudando_ = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{mudando_};
    // Read before ClearEx, to put the person back on the same cell at the end.
    const std::int32_t linha = g.Row(), coluna = g.Col();
    g.WindowUpdate(false);
    g.ClearEx(false);
    g.Redraw(false);
    // Carry-over is of what is left to spend: an income has none.
    g.ColVisible(ColunaAcumular, plano_.tipo == orcamento::Tipo::Despesa);
    // The name is not for typing; depois_de_editar passes over column 0 as well.
    g.ColLocked(0, true);
    // One row for each line of plano_ in the same order, so a row number is also an index into
    // plano_.linhas. depois_de_editar and mostrar_linha_do_plano depend on it.
    for (const orcamento::LinhaDoPlano& l : plano_.linhas) {
        std::string texto = l.categoria.nome;
        for (const vb::Currency& c : l.meses) texto += "\t" + celula(c);
        // The same word "True" that depois_de_editar compares with when the mark is changed.
        texto += std::string("\t") + (l.acumular ? "True" : "False");
        const std::int32_t r = g.AddItem(texto);
        g.RowData(r, l.categoria.codigo);
        g.CellAlignment(r, 0, pelisk::grid::AlignToLeftCenter);
        for (int c = 1; c <= 12; ++c) g.CellAlignment(r, c, pelisk::grid::AlignToRightCenter);
        g.CellChecked(r, ColunaAcumular, l.acumular);
        g.CellAlignment(r, ColunaAcumular, pelisk::grid::AlignToCenterCenter);
    }
    totais_do_plano();
    g.Redraw(true);
    // An empty grid is left out, as clamp would get -1 for its upper bound. Row 20 of a list now
    // 15 long becomes 14, and a position on the name, or on no column, goes to the current month.
    if (g.ListCount() > 0) g.RowColSet(std::clamp(linha, 0, g.ListCount() - 1), coluna >= 1 ? coluna : mes_);
    g.WindowUpdate(true);
}

void FOrcamento::mostrar_linha_do_plano(std::int32_t linha) {
    pelisk::USFlexGrid& g = *grid_plano_;
    // A row outside the plan is passed over.
    if (linha < 0 || linha >= static_cast<std::int32_t>(plano_.linhas.size())) return;
    const orcamento::LinhaDoPlano& l = plano_.linhas[static_cast<std::size_t>(linha)];
    // The amounts alone are written; the carry-over cell stays as it was drawn. A zero leaves its
    // cell blank.
    for (int c = 1; c <= 12; ++c) g.CellText(linha, c, celula(l.meses[static_cast<std::size_t>(c - 1)]));
}

// The month's total planned under each column, exactly.
void FOrcamento::totais_do_plano() {
    pelisk::USFlexGrid& g = *grid_plano_;
    g.TotalLineCaption(0, "Total");
    for (int m = 1; m <= 12; ++m) {
        vb::Currency total;
        for (const orcamento::LinhaDoPlano& l : plano_.linhas)
            total = orcamento::Somar(total, l.meses[static_cast<std::size_t>(m - 1)]);
        // valor and not celula: a month with nothing planned shows a zero as its total, not a
        // blank.
        g.TotalLineCaption(m, valor(total));
        g.TotalLineColAlignment(m, pelisk::grid::AlignToRightCenter);
    }
}

orcamento::Dados FOrcamento::dados_com_plano() const {
    // The plan goes over a copy, so the figures count what is typed while dados_ stays as read,
    // the base Alteracoes compares with.
    orcamento::Dados d = dados_;
    for (const orcamento::LinhaDoPlano& l : plano_.linhas) {
        const Chave k{plano_.tipo, l.categoria.codigo};
        // Makes an empty entry for a category that has no stored months yet.
        auto& meses = d.previstos[k];
        for (int m = 1; m <= 12; ++m) {
            const orcamento::Previsto p{l.meses[static_cast<std::size_t>(m - 1)], l.acumular};
            // The month's place in a run that goes on across years, the key of the stored rows.
            // Acumula below is asked about dados_ and not d, so rows this loop has just added do
            // not sway the answer for later months.
            const int i = Mes{plano_.ano, m}.indice();
            // A month left as it was read without a row stays without one.
            if (!meses.count(i) && p == orcamento::Previsto{vb::Currency{}, orcamento::Acumula(dados_, k, i)}) continue;
            meses[i] = p;
        }
    }
    return d;
}

std::vector<orcamento::Figuras> FOrcamento::FigurasDoAnoAtual() const {
    // Made once, before the loop, so the twelve months come from the same copy. Entry 0 of the
    // result is January.
    const orcamento::Dados d = dados_com_plano();
    std::vector<orcamento::Figuras> r;
    for (int m = 1; m <= 12; ++m) r.push_back(orcamento::Calcular(d, Mes{plano_.ano, m}));
    return r;
}

// Compares amounts and keeps no flag, so a value typed and then put back counts as no change.
bool FOrcamento::Alterado() const { return !orcamento::Alteracoes(plano_, dados_).empty(); }

// ---- the month's figures -----------------------------------------------------------------------

void FOrcamento::recalcular() {
    figuras_ = orcamento::Calcular(dados_com_plano(), Mes{plano_.ano, mes_});
    // mostrar_figuras writes the totals line itself, so only the charts need the separate call to
    // mostrar_totais.
    if (vista_ == Vista::Tabela) {
        mostrar_figuras();
    } else {
        mostrar_totais();
        mostrar_grafico();
    }
}

void FOrcamento::mostrar_figuras() {
    pelisk::USFlexGrid& g = *grid_mes_;
    const std::int32_t linha = g.Row();
    g.WindowUpdate(false);
    g.ClearEx(false);
    g.Redraw(false);
    const std::vector<Linha>& linhas = figuras_.linhas(plano_.tipo);
    std::map<std::int32_t, std::string> caminhos;
    std::set<std::int32_t> pais;
    // A pass of its own before any text is made: a row is known to be a parent only from the rows
    // that name it.
    for (const Linha& l : linhas) {
        caminhos[l.chave.categoria] = l.nome;
        if (l.pai != 0) pais.insert(l.pai);
    }
    for (const Linha& l : linhas) {
        const std::string uso = l.uso ? orcamento::TextoDoUso(*l.uso) : std::string();
        // Under its parent by its own name, set in by its depth; a parent marked open or folded.
        std::string nome = l.nome;
        // Takes the parent's full name and the separator off the front: under "Casa", the path of
        // "Luz" is shown as "Luz". When the parent is not among the rows, or the name does not
        // start with it, the full name stays and still tells where the row belongs.
        if (auto p = caminhos.find(l.pai); l.pai != 0 && p != caminhos.end()) {
            const std::string prefixo = p->second + ::fintaro::categorias::Separador;
            if (nome.rfind(prefixo, 0) == 0) nome = nome.substr(prefixo.size());
        }
        // A first-level row without children gets the marker's width in blanks only if some row
        // here has a parent, so a flat list is not set in.
        if (pais.count(l.chave.categoria)) nome = (Dobrada(l.chave.categoria) ? "▸ " : "▾ ") + nome;
        else if (l.profundidade > 0 || !pais.empty()) nome = "   " + nome;
        // A negative depth counts as 0; cast to unsigned as it is, it would ask for a string of
        // enormous length.
        nome = std::string(static_cast<std::size_t>(std::max(0, l.profundidade)) * 4, ' ') + nome;
        const std::int32_t r = g.AddItem(nome + "\t" + valor(l.previsto) + "\t" + valor(l.acumulado) + "\t" +
                                         valor(l.disponivel) + "\t" + valor(l.realizado) + "\t" + valor(l.restante) +
                                         "\t" + uso + "\t" + orcamento::TextoDaSituacao(l));
        g.RowData(r, l.chave.categoria);
        g.CellAlignment(r, 0, pelisk::grid::AlignToLeftCenter);
        for (int c = 1; c <= 6; ++c) g.CellAlignment(r, c, pelisk::grid::AlignToRightCenter);
        g.CellAlignment(r, 7, pelisk::grid::AlignToLeftCenter);
        if (l.nivel == Nivel::Estourado) {
            g.RowForeColor(r, CorEstourado);
            g.RowFontBold(r, true);
        } else if (l.nivel == Nivel::Atencao) {
            g.RowForeColor(r, CorAtencao);
        }
    }
    // After all the rows are added, since it hides them by number, and before the row is chosen,
    // since the search below looks for one in sight.
    mostrar_dobras();
    mostrar_totais();
    g.Redraw(true);
    if (g.ListCount() > 0) {
        // Row 9 of a list now 6 long becomes 5, and -1, no row, becomes 0.
        std::int32_t r = std::clamp(linha, 0, g.ListCount() - 1);
        // The row kept in sight: a folded one gives way to the parent that holds it.
        while (r > 0 && !g.RowVisible(r)) --r;
        g.Row(r);
    }
    g.WindowUpdate(true);
}

// The rows under a folded category hidden, at any depth.
void FOrcamento::mostrar_dobras() {
    pelisk::USFlexGrid& g = *grid_mes_;
    const std::vector<Linha>& linhas = figuras_.linhas(plano_.tipo);
    std::map<std::int32_t, std::int32_t> pai;
    for (const Linha& l : linhas) pai[l.chave.categoria] = l.pai;
    // Row i is line i because mostrar_figuras added them in this order; the second bound covers a
    // grid that holds fewer rows.
    for (std::size_t i = 0; i < linhas.size() && static_cast<std::int32_t>(i) < g.ListCount(); ++i) {
        bool visivel = true;
        std::size_t passos = 0;
        // Climbs the whole line of parents, so a fold far above hides the row too. A parent not in
        // the map reads as 0 and ends the climb. passos ends it when parents form a ring: with 1
        // under 2 and 2 under 1 the map has two entries, and the climb stops after two steps.
        for (std::int32_t a = linhas[i].pai; a != 0 && passos++ < pai.size(); a = pai[a])
            if (Dobrada(a)) visivel = false;
        g.RowVisible(static_cast<std::int32_t>(i), visivel);
    }
}

void FOrcamento::Dobrar(std::int32_t categoria, bool dobrar) {
    const bool mudou = dobrar ? dobradas_.insert(categoria).second : dobradas_.erase(categoria) > 0;
    // While a chart is shown the fold is only remembered; the table applies it when it is next
    // drawn.
    if (mudou && vista_ == Vista::Tabela) {
        // The row of the category keeps the keyboard.
        mostrar_figuras();
        for (std::int32_t r = 0; r < grid_mes_->ListCount(); ++r)
            if (grid_mes_->RowData(r) == categoria) grid_mes_->Row(r);
    }
}

// The tree's keys on the month's figures; true when the key did its work there.
bool FOrcamento::tecla_da_arvore(std::int16_t tecla) {
    pelisk::USFlexGrid& g = *grid_mes_;
    const std::int32_t r = g.Row();
    const std::vector<Linha>& linhas = figuras_.linhas(plano_.tipo);
    // No current row, or one past the figures, leaves the key to the form.
    if (r < 0 || r >= static_cast<std::int32_t>(linhas.size())) return false;
    const Linha& l = linhas[static_cast<std::size_t>(r)];
    // Rows at the first level have 0 as their parent, so without the second test a row of code 0
    // would pass for the parent of them all.
    const bool tem_filhas = std::any_of(linhas.begin(), linhas.end(), [&](const Linha& o) {
        return o.pai == l.chave.categoria && l.chave.categoria != 0;
    });
    // l points into figuras_, which folding draws again but does not rebuild, so it still holds
    // inside the cases.
    switch (AcaoDaTecla(tecla, {tem_filhas, Dobrada(l.chave.categoria), l.pai != 0}, !dobradas_.empty())) {
        case AcaoDaArvore::Nenhuma: return false;
        case AcaoDaArvore::AbrirTodas:
            // Folded rows stay in the grid, hidden, so r is the same category before and after.
            dobradas_.clear();
            mostrar_figuras();
            g.Row(r);
            break;
        case AcaoDaArvore::Abrir: Dobrar(l.chave.categoria, false); break;
        case AcaoDaArvore::Dobrar: Dobrar(l.chave.categoria, true); break;
        case AcaoDaArvore::IrAoPai:
            // The parent is known by its code, so its row is looked up through RowData.
            for (std::int32_t i = 0; i < g.ListCount(); ++i)
                if (g.RowData(i) == l.pai) g.Row(i);
            break;
    }
    return true;
}

// The month's totals on their own line under the grid, not on the grid's totals line: that one
// follows the last row and goes out of sight as soon as the categories do not all fit (a small
// screen, a household of many categories).
void FOrcamento::mostrar_totais() {
    const orcamento::Totais& t = figuras_.totais(plano_.tipo);
    // In the order of the labels: label 0 is the caption and label c shows totais[c - 1], so label
    // 5 is what remains, the one that can turn red.
    const vb::Currency totais[] = {t.previsto, t.acumulado, t.disponivel, t.realizado, t.restante};
    for (int c = 0; c <= 5; ++c) {
        auto* l = dynamic_cast<vb::Label*>(controls().find("lblTotalMes", c));
        // A label the form lacks is passed over, and the others are still written.
        if (!l) continue;
        l->Caption(c == 0 ? "Total de " + orcamento::NomeDoMes(mes_) : valor(totais[c - 1]));
        // Past the budget is of expenses: income above what was planned is no fault.
        const bool estourado = c == 5 && plano_.tipo == orcamento::Tipo::Despesa && t.restante.scaled < 0;
        l->ForeColor(estourado ? CorEstourado : CorNormal);
    }
}

std::string FOrcamento::TotalDoMes(int coluna) {
    // Gives the text on the screen rather than working it out from figuras_; empty for a column
    // without a label.
    auto* l = dynamic_cast<vb::Label*>(controls().find("lblTotalMes", coluna));
    return l ? l->Caption() : std::string();
}

void FOrcamento::mostrar_grafico() {
    if (!grafico_) return;
    grafico_->Reset();
    if (vista_ == Vista::GraficoDoAno) {
        const std::int32_t linha = grid_plano_->Row();
        // With no current row the code passed is 0.
        const std::int32_t categoria = linha >= 0 ? grid_plano_->RowData(linha) : 0;
        // The year's chart works out its twelve months here, typed amounts included. The month's
        // chart below takes figuras_ as it stands, so recalcular must have run for the month
        // shown.
        grafico_->data() = orcamento::GraficoDoAno(FigurasDoAnoAtual(), plano_.tipo, categoria);
    } else {
        grafico_->data() = orcamento::GraficoDoMes(figuras_, plano_.tipo);
    }
    grafico_->Draw();
}

void FOrcamento::MudarMes(int mes) {
    // Any other number is ignored, and the window stays on its month.
    if (mes < 1 || mes > 12) return;
    mes_ = mes;
    {
        // The list and the grid's column are brought to the new month with their handlers quiet,
        // or each would call MudarMes again. The block closes before recalcular, so the flag is
        // clear by then.
        mudando_ = true;
        struct Fim {
            bool& f;
            ~Fim() { f = false; }
        } fim{mudando_};
        if (cmb_mes_ && cmb_mes_->ListIndex() != mes - 1) cmb_mes_->ListIndex(mes - 1);
        // A cell with typing in it is not moved away from; the month changes and the column stays.
        if (grid_plano_ && grid_plano_->Col() != mes && !grid_plano_->EditPending()) grid_plano_->Col(mes);
    }
    Rotina("FOrcamento", "MudarMes", [&] { recalcular(); });
}

void FOrcamento::MudarVista(Vista v) {
    // Set first, as recalcular picks what to draw by it.
    vista_ = v;
    // When the option's own click brought us here it is on already, and is not set again.
    if (auto* o = dynamic_cast<pelisk::USOptionButton*>(controls().find("Opcao", static_cast<int>(v))); o && !o->Value())
        o->Value(true);
    // Exactly one of the two controls is in sight; both chart views share the second.
    grid_mes_->Visible(v == Vista::Tabela);
    grafico_->Visible(v != Vista::Tabela);
    Rotina("FOrcamento", "MudarVista", [&] { recalcular(); });
}

// ---- typing ------------------------------------------------------------------------------------

void FOrcamento::depois_de_editar(std::int32_t linha, std::int32_t coluna, std::string& texto, bool& cancelar) {
    // An edit outside the plan's rows changes nothing.
    if (linha < 0 || linha >= static_cast<std::int32_t>(plano_.linhas.size())) return;
    orcamento::LinhaDoPlano& l = plano_.linhas[static_cast<std::size_t>(linha)];
    FecharBalao();
    if (coluna == ColunaAcumular) {
        // Any text but "True" takes the mark off.
        l.acumular = texto == "True";
        celula_mudou();
        return;
    }
    if (coluna < 1 || coluna > 12) return;
    const pelisk::textinput::AmountReading lido = pelisk::textinput::read_amount(texto, opcoes_de_valor());
    std::string motivo = lido.message;
    // An amount over the limit was read well but gets a message here, and the message is what
    // refuses it below.
    if (lido.value && *lido.value > ValorMaximo) motivo = TextoValorMaximo;
    // Either sign refuses the cell: no value, or a message beside a value. A missing value without
    // a message gets the general hint on how to type an amount.
    if (!lido.value || !motivo.empty()) {
        // The cell stays open with what was typed, and the balloon says why: never another
        // amount than the one typed.
        cancelar = true;
        // Over the cell being typed, which keeps the keyboard.
        vb::Control* celula = grid_plano_->editor();
        // With no editor open the balloon goes over the grid itself.
        BalaoAtencao(celula ? *celula : static_cast<vb::Control&>(*grid_plano_),
                     motivo.empty() ? "Informe o valor como 1.234,56." : motivo, 3);
        return;
    }
    // Stored before celula_mudou, whose totals and figures are worked out from plano_.
    l.meses[static_cast<std::size_t>(coluna - 1)] = *lido.value;
    // Goes back to the grid by reference, so the cell shows the usual form: 1234,5 becomes
    // 1.234,50, and a zero leaves it blank.
    texto = celula(*lido.value);
    celula_mudou();
}

void FOrcamento::celula_mudou() {
    // Both steps read plano_, so a caller must change it before calling. Nothing is written to the
    // books here.
    totais_do_plano();
    Rotina("FOrcamento", "Recalcular", [&] { recalcular(); });
}

// ---- the year and the kind --------------------------------------------------------------------

void FOrcamento::combos_mudaram() {
    if (mudando_ || cmb_ano_->ListIndex() < 0 || cmb_tipo_->ListIndex() < 0) return;
    const int ano = cmb_ano_->CurrentItemData();
    const auto tipo = static_cast<orcamento::Tipo>(cmb_tipo_->CurrentItemData());
    // Choosing again what is already shown ends here; otherwise it would ask about saving and read
    // the year anew.
    if (ano == plano_.ano && tipo == plano_.tipo) return;
    MudarPlano(ano, tipo);
}

void FOrcamento::MudarPlano(int ano, orcamento::Tipo t) {
    // The window can be unloaded while the question below is up; the reference keeps the object
    // there for loaded() to be asked.
    com::Ref<vb::Form> manter(this);
    // Closes the open cell first, so an amount accepted there counts in the question.
    if (grid_plano_) grid_plano_->UpdateCell(false);
    // Typing not saved is asked about first: Cancelar keeps it, and the lists go back to it.
    if (!PodeMudar(1, 2)) {
        mudando_ = true;
        struct Fim {
            bool& f;
            ~Fim() { f = false; }
        } fim{mudando_};
        // Item 0 holds the first year of the list, so the difference is the index: 2027 in a list
        // from 2022 gives 5.
        cmb_ano_->ListIndex(plano_.ano - (cmb_ano_->ItemData(0)));
        cmb_tipo_->ListIndex(plano_.tipo == orcamento::Tipo::Despesa ? 0 : 1);
        return;
    }
    if (!loaded()) return;
    // Changed only now: Salvar works on plano_, so until the question is settled its year and kind
    // must be those of the amounts typed.
    plano_.ano = ano;
    plano_.tipo = t;
    Rotina("FOrcamento", "MudarPlano", [&] { ler(); });
}

// ---- saving ------------------------------------------------------------------------------------

bool FOrcamento::Salvar() {
    com::Ref<vb::Form> manter(this);
    // Before UpdateCell, which may open a new balloon that has to stay on the screen.
    FecharBalao();
    // False means the open cell was refused, and then nothing is written.
    if (grid_plano_ && !grid_plano_->UpdateCell(false)) return false;
    const std::vector<orcamento::Celula> alteradas = orcamento::Alteracoes(plano_, dados_);
    // Nothing to write counts as saved, with no reading of the books.
    if (alteradas.empty()) {
        Lembrar();
        return true;
    }
    // Gravar gives back the cells it left alone and throws when the writing fails. Both ways out
    // of the catch return false with plano_ untouched, so what was typed is still there to save
    // again.
    std::vector<orcamento::Celula> recusadas;
    try {
        recusadas = orcamento::Gravar(alteradas, "FOrcamento");
    } catch (const vb::Error& e) {
        // A full disk is no fault of the program: the person frees space and saves what is
        // still typed.
        if (DiscoCheioNoServidor(e)) {
            MsgBoxEx(PromptDeFalha(CausaFalhaServidor(e) + " Nenhuma alteração foi salva.", e.description()),
                     vb::vbExclamation);
            return false;
        }
        TratarErro("FOrcamento", "SalvarTbl", e.number(), e.description(), 0);
        return false;
    }
    // ler fills the controls, so it is not run on a window unloaded meanwhile.
    if (!loaded()) return false;
    // Makes what is now stored the new base of comparison. Refused cells are back to their stored
    // amounts before the message about them comes up.
    Rotina("FOrcamento", "Salvar", [&] { ler(); });
    if (!recusadas.empty()) MsgBoxEx(orcamento::MsgOrcamentoAlterado, vb::vbExclamation);
    // The main window's warnings and forecast follow the budget.
    if (servicos().InicializarFuncoes) servicos().InicializarFuncoes();
    // Cells left as another computer saved them are no success: the window stays, showing them.
    return recusadas.empty();
}

// ---- the three ways of filling ------------------------------------------------------------------

std::optional<orcamento::Categorias> FOrcamento::CategoriasDoPreenchimento() const {
    auto* so = dynamic_cast<pelisk::USCheckBox*>(controls().find("chkSelecionadas"));
    // No value means no limit, and the filling runs over the whole plan. This is also the answer
    // when the form lacks the check box.
    if (!so || so->Value() != 1 || !grid_plano_) return std::nullopt;
    orcamento::Categorias c;
    // The current row counts even when it is not marked, so a person who has marked nothing still
    // fills the row they are on.
    const std::int32_t atual = grid_plano_->Row();
    for (std::int32_t r = 0; r < grid_plano_->ListCount(); ++r)
        if (r == atual || grid_plano_->RowSelected(r)) c.insert(grid_plano_->RowData(r));
    return c;
}

void FOrcamento::preencher(int botao) {
    if (grid_plano_ && !grid_plano_->UpdateCell(false)) return;
    const std::optional<orcamento::Categorias> so = CategoriasDoPreenchimento();
    // Points into so, which must therefore live until the filling is done; null when there is no
    // limit.
    const orcamento::Categorias* categorias = so ? &*so : nullptr;
    int mudou = 0;
    if (botao == 0) {
        mudou = orcamento::CopiarDoMesAnterior(plano_, mes_, dados_, categorias);
    } else if (botao == 1) {
        mudou = orcamento::MesmoValorNoAno(plano_, mes_, categorias);
    } else {
        const int meses = botao == 9 ? 12 : 3;
        const Mes alvo{plano_.ano, mes_};
        // The run of months takes care of the turn of the year: from March 2027, three back is
        // December 2026, and anterior gives February 2027 as the end. The month being filled is
        // itself left out.
        const Mes de = Mes::de_indice(alvo.indice() - meses);
        // Read for this range, because dados_ covers the plan's own year and the range may begin
        // in the one before.
        mudou = orcamento::MediaDosUltimosMeses(plano_, mes_, meses, orcamento::LerDados(de, alvo.anterior()), categorias);
    }
    // With no change there is nothing to draw again; a balloon over the button pressed says why.
    if (mudou == 0) {
        if (auto* b = controls().find("USBtn", botao))
            BalaoAtencao(*b, botao == 2   ? "Nada foi gasto nestas categorias nos três meses anteriores."
                             : botao == 9 ? "Nada foi gasto nestas categorias nos doze meses anteriores."
                                          : "Nenhum valor previsto mudou.");
        return;
    }
    // The cells are rewritten in place, without clearing the grid, so the marked rows and the
    // current one stay for a further filling.
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(plano_.linhas.size()); ++r) mostrar_linha_do_plano(r);
    celula_mudou();
}

// ---- reports ------------------------------------------------------------------------------------

void FOrcamento::relatorio(bool ano, bool pdf) {
    if (grid_plano_ && !grid_plano_->UpdateCell(false)) return;
    // The report prints the figures as the window shows them.
    auto pesquisar = [this, ano](bool exportar, const std::string& caminho) {
        ResultadoPesquisa r;
        std::string sql;
        // The month's report takes figuras_ as already worked out, and the year's works out its
        // twelve months now. Both count amounts typed and not yet saved.
        if (ano) {
            sql = orcamento::PrepararRelatorioDoAno(FigurasDoAnoAtual());
        } else {
            sql = orcamento::PrepararRelatorioDoMes(figuras_);
        }
        // An empty query means there is nothing to print, and linhas tells that to whoever called.
        r.linhas = !sql.empty();
        if (!r.linhas) {
            MsgBoxEx("<b>Atenção</b>: Não há valores previstos nem lançamentos para este " +
                         std::string(ano ? "ano" : "mês") + ".",
                     vb::vbExclamation);
            return r;
        }
        r.relatorio = ReportConfig(ano ? orcamento::TituloRelatorioAno : orcamento::TituloRelatorioMes, sql, exportar,
                                   caminho);
        return r;
    };
    // For a PDF the lambda is handed over, and ExportarParaPdf gives it the export flag and the
    // path. Otherwise it runs here at once with neither.
    if (pdf)
        ExportarParaPdf(pesquisar, hWnd().id);
    else
        pesquisar(false, {});
}

// ---- the plan as a CSV file ---------------------------------------------------------------------

namespace {

constexpr const char* FiltroCsv = "Arquivos CSV (separados por ponto e vírgula)|*.csv|Todos os arquivos|*.*";
// A budget's file is a few kilobytes: anything far larger is no budget.
constexpr std::uint64_t TamanhoMaximoCsv = 4u << 20;

std::string lista_de_desconhecidas(const std::vector<orcamento::LinhaCsv>& linhas) {
    std::string s;
    std::size_t n = 0;
    for (const orcamento::LinhaCsv& l : linhas) {
        // Names ten lines and counts the others: with 13, the eleventh turn writes "e mais 3" and
        // ends the list.
        if (++n > 10) {
            s += "<br>... e mais " + std::to_string(linhas.size() - 10);
            break;
        }
        s += "<br>- " + l.categoria + " (" + (l.tipo == orcamento::Tipo::Despesa ? "despesa" : "receita") + ", linha " +
             std::to_string(l.linha) + ")";
    }
    return s;
}

}  // namespace

void FOrcamento::exportar_csv() {
    if (grid_plano_ && !grid_plano_->UpdateCell(false)) return;
    // The kind shown as typed, the other as stored.
    const orcamento::Tipo outro =
        plano_.tipo == orcamento::Tipo::Despesa ? orcamento::Tipo::Receita : orcamento::Tipo::Despesa;
    const orcamento::Plano outro_plano = orcamento::PlanoDoAno(dados_, outro, plano_.ano);
    // Expenses go first in the file whichever kind is on the screen; these two references sort
    // that out without copying a plan.
    const orcamento::Plano& despesas = plano_.tipo == orcamento::Tipo::Despesa ? plano_ : outro_plano;
    const orcamento::Plano& receitas = plano_.tipo == orcamento::Tipo::Despesa ? outro_plano : plano_;
    win::OPENFILENAME ofn;
    ofn.hwndOwner = hWnd();
    ofn.lpstrFilter = FiltroCsv;
    ofn.lpstrTitle = "Exportar o orçamento de " + std::to_string(plano_.ano);
    ofn.lpstrFile = "Orçamento " + std::to_string(plano_.ano) + ".csv";
    ofn.lpstrDefExt = "csv";
    ofn.Flags = win::OFN_OVERWRITEPROMPT | win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY;
    // Leaving the dialog without a file is no error and gets no message.
    if (!win::GetSaveFileName(&ofn)) return;
    const std::string caminho = ofn.lpstrFile;
    // Written whole beside it and renamed over it: a full disk leaves no half file, and the
    // file it would have replaced stays as it was.
    if (!vb::write_file_atomic(caminho, orcamento::PlanoEmCsv({&despesas, &receitas}))) {
        // Copied at once, before another call can change errno. The system's own text serves when
        // MotivoFalhaGravacao has none for it.
        const int erro = errno;
        std::string motivo = MotivoFalhaGravacao(erro);
        if (motivo.empty()) motivo = std::strerror(erro);
        MsgBoxEx("<b>Atenção</b>: O orçamento não foi exportado: não foi possível gravar o arquivo <b>" + caminho +
                     "</b>: " + motivo + ". Nenhum arquivo foi gravado pela metade.",
                 vb::vbExclamation);
        return;
    }
    MsgBoxSimples("O orçamento de " + std::to_string(plano_.ano) + " foi exportado para " + caminho + ".",
                  vb::vbInformation);
}

void FOrcamento::importar_csv() {
    // Questions and dialogs follow in which the window could be closed; the reference keeps the
    // object until the end.
    com::Ref<vb::Form> manter(this);
    if (grid_plano_ && !grid_plano_->UpdateCell(false)) return;
    // What is typed and not saved is asked about first: the import writes to the books and
    // shows the year as stored.
    if (!TalvezSalvar()) return;
    win::OPENFILENAME ofn;
    ofn.hwndOwner = hWnd();
    ofn.lpstrFilter = FiltroCsv;
    ofn.lpstrTitle = "Importar um orçamento para " + std::to_string(plano_.ano);
    ofn.lpstrDefExt = "csv";
    ofn.Flags = win::OFN_FILEMUSTEXIST | win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY;
    if (!win::GetOpenFileName(&ofn)) return;
    const std::string caminho = ofn.lpstrFile;
    // The limit, 4 << 20, is 4 MiB. A larger file fails like an unreadable one, and errno tells
    // the two apart for the message.
    const std::optional<std::string> bytes = vb::read_file_bytes(caminho, TamanhoMaximoCsv);
    if (!bytes) {
        MsgBoxEx("<b>Atenção</b>: Não foi possível ler o arquivo <b>" + caminho + "</b>: " +
                     (errno == EFBIG ? std::string("ele é grande demais para ser um orçamento") : std::strerror(errno)) +
                     ".",
                 vb::vbExclamation);
        return;
    }
    const orcamento::LeituraCsv lido = orcamento::LerCsv(*bytes);
    // A file with an error in it is dropped whole, before the books are read or written.
    if (!lido.erro.empty()) {
        MsgBoxEx("<b>Atenção</b>: O arquivo não foi importado; nada foi alterado.<br><br>" + lido.erro, vb::vbExclamation);
        return;
    }
    // Read now instead of taken from dados_, so the file is compared with the books as they stand
    // at the import.
    const orcamento::Dados d = orcamento::LerDados(Mes{plano_.ano, 1}, Mes{plano_.ano, 12});
    orcamento::PlanosImportados p = orcamento::AplicarCsv(d, plano_.ano, lido.linhas);
    const std::string ano = std::to_string(plano_.ano);
    // Asked before the question below, which would otherwise offer to import nothing.
    if (p.categorias == 0) {
        MsgBoxEx("<b>Atenção</b>: O arquivo não foi importado: nenhuma das suas categorias existe no cadastro." +
                     lista_de_desconhecidas(p.desconhecidas),
                 vb::vbExclamation);
        return;
    }
    std::string pergunta = "Importar os valores previstos de " + std::to_string(p.categorias) +
                           (p.categorias == 1 ? " categoria" : " categorias") + " para " + ano +
                           "? Os valores do ano dessas categorias serão substituídos pelos do arquivo.";
    if (!p.desconhecidas.empty())
        pergunta = "<b>Atenção</b>: Estas categorias do arquivo não existem no cadastro e ficam de fora:" +
                   lista_de_desconhecidas(p.desconhecidas) + "<br><br>" + pergunta;
    // The second button, No, is the default, so an Enter pressed in haste replaces nothing.
    if (MsgBoxEx(pergunta, vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes) return;
    // The differences of both kinds go into one list, so that a single call to Gravar covers them.
    // Amounts equal to the stored ones are not in it.
    std::vector<orcamento::Celula> celulas = orcamento::Alteracoes(p.despesas, d);
    for (orcamento::Celula& c : orcamento::Alteracoes(p.receitas, d)) celulas.push_back(std::move(c));
    std::vector<orcamento::Celula> recusadas;
    try {
        // One transaction: the whole file or, on any failure, nothing.
        recusadas = orcamento::Gravar(celulas, "FOrcamento");
    } catch (const vb::Error& e) {
        if (DiscoCheioNoServidor(e)) {
            MsgBoxEx(PromptDeFalha(CausaFalhaServidor(e) + " Nada foi importado.", e.description()), vb::vbExclamation);
            return;
        }
        // Any other error goes up to the Rotina around USBtn_Click.
        throw;
    }
    // Shows the year as now stored, before either message, so refused cells are already on the
    // screen with their stored amounts.
    ler();
    if (!recusadas.empty()) {
        MsgBoxEx(orcamento::MsgOrcamentoAlterado, vb::vbExclamation);
        return;
    }
    MsgBoxSimples("O orçamento de " + ano + " foi importado: " + std::to_string(p.categorias) +
                      (p.categorias == 1 ? " categoria." : " categorias."),
                  vb::vbInformation);
}

// ---- buttons, keys, closing ---------------------------------------------------------------------

void FOrcamento::USBtn_Click(int Index) {
    Rotina("FOrcamento", "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        // Button 8 unloads the window and others open dialogs; the reference keeps the object
        // until the lambda ends.
        com::Ref<vb::Form> manter(this);
        FecharBalao();
        switch (Index) {
        case 0:
        case 1:
        case 2:
        case 9: preencher(Index); break;
        case 3:
            // Salvar tells the person itself why it failed, so a false adds no message here.
            if (Salvar()) MsgBoxSimples("Alterações efetuadas com sucesso.", vb::vbInformation);
            break;
        case 4: relatorio(false, false); break;
        case 5: relatorio(true, false); break;
        case 6: relatorio(false, true); break;
        case 7: relatorio(true, true); break;
        case 8: Unload(); break;
        case 10: exportar_csv(); break;
        case 11: importar_csv(); break;
        default: break;
        }
    });
}

void FOrcamento::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    // Forgotten at each key down, so a key taken earlier does not swallow the character of this
    // one.
    tecla_comida_ = 0;
    // A plan cell opens on typing; one not being typed in takes Enter to the category below, as
    // after an amount, and Esc back to the field before it, as every field does. (Inside the
    // cell both are the cell's own: keep or drop what was typed.)
    if (grid_plano_ && Shift == 0 && (KeyCode == win::VK_RETURN || KeyCode == win::VK_ESCAPE) &&
        ActiveControl() == grid_plano_ && !grid_plano_->EditPending()) {
        // Enter and Esc, 13 and 27, have the same number as key and as character, which lets
        // Form_KeyPress compare the two directly.
        tecla_comida_ = KeyCode;
        const bool enter = KeyCode == win::VK_RETURN;
        KeyCode = 0;
        FecharBalao();
        if (enter) {
            // On the last row Enter is used up and moves nothing.
            if (grid_plano_->Row() + 1 < grid_plano_->ListCount()) grid_plano_->Row(grid_plano_->Row() + 1);
        } else if (vb::Control* anterior = next_tab_stop(grid_plano_, false); anterior && anterior != grid_plano_) {
            anterior->SetFocus();
        }
        return;
    }
    if (grid_mes_ && Shift == 0 && vista_ == Vista::Tabela && ActiveControl() == grid_mes_ && tecla_da_arvore(KeyCode)) {
        KeyCode = 0;
        return;
    }
    // Tested after the plan's grid and the tree, so Esc closes the window only when neither had a
    // use for it.
    if (EscSai(KeyCode, Shift)) {
        KeyCode = 0;
        USBtn_Click(8);
        return;
    }
    EnterComoTab(*this, KeyCode);
}

// The character of a key the form took at its key down goes nowhere else.
void FOrcamento::Form_KeyPress(std::int16_t& KeyAscii) {
    if (tecla_comida_ != 0 && KeyAscii == tecla_comida_) KeyAscii = 0;
    // Cleared on a match or not, so one key down takes one character at most.
    tecla_comida_ = 0;
}

void FOrcamento::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // What is still in the open cell is typing too.
    if (grid_plano_ && grid_plano_->EditPending() && !grid_plano_->UpdateCell(false)) {
        // An amount refused in the open cell keeps the window there to be put right. When
        // FinalizarSemPerguntar is not empty the closing goes on, without the question AoFechar
        // would ask.
        if (FinalizarSemPerguntar.empty()) Cancel = 1;
        return;
    }
    AoFechar(Cancel, UnloadMode);
}

void FOrcamento::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharBalao();
    // The handlers capture this, so they are cut before the default instance is let go.
    conexoes_.clear();
    carregado_ = false;
    Padrao::soltar(this);
}

}  // namespace fintaro
