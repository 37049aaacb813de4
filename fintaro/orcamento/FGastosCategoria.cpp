/*
 * Reads what was spent in a period and shows it twice, as an indented list and as a chart.
 * MostrarPeriodo is where figures come in: it checks the two typed dates, fills gastos_ and calls
 * mostrar, which draws list and chart from gastos_ and the folded codes in dobradas_. Folding
 * changes that set and draws again without a new read. Each entry of gastos_ has a list row of the
 * same number, hidden or not, and the tree keys count on that.
 */
#include "fintaro/orcamento/FGastosCategoria.h"

#include <algorithm>

#include "fintaro/orcamento/teclas_da_arvore.h"

#include "fintaro/entries/servicos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"
#include "platform/chart/chart_control.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using Padrao = InstanciaPadrao<FGastosCategoria>;

namespace {

std::string valor(vb::Currency c) { return vb::Format(vb::Variant(c), "#,##0.00"); }

// The category's own name under its parent's path.
std::string nome_proprio(const GastoPorCategoria& g) {
    // Cuts at the last separator, so the final part of the path is what stays. A first-level name
    // comes back whole even if it holds a separator, and so does a deeper one that has none.
    const std::string separador = categorias::Separador;
    const auto p = g.caminho.rfind(separador);
    return g.nivel == 0 || p == std::string::npos ? g.caminho : g.caminho.substr(p + separador.size());
}

}  // namespace

std::string TextoDoPeriodo(vb::Date de, vb::Date ate) { return TextoDeData(de) + " a " + TextoDeData(ate); }

FGastosCategoria::FGastosCategoria() {
    // Registered before the form file is named, so the chart's class is known by the time the
    // controls are made.
    chart::ChartControl::register_class();
    Name("FGastosCategoria");
    form_file(ArquivoFormulario("FGastosCategoria"));
}

FGastosCategoria::~FGastosCategoria() = default;

void FGastosCategoria::Mostrar(vb::Form* dono) {
    // The reference holds the instance until Show returns, even if the window is unloaded
    // meanwhile.
    com::Ref<FGastosCategoria> f(&Padrao::obter());
    f->Show(0, dono);
}

FGastosCategoria* FGastosCategoria::Instancia() { return Padrao::atual().get(); }

void FGastosCategoria::Form_Load() {
    Rotina("FGastosCategoria", "Form_Load", [&] {
        carregado_ = true;
        txt_de_ = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtDe"));
        txt_ate_ = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtAte"));
        lista_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridCategorias"));
        grafico_ = dynamic_cast<chart::ChartControl*>(controls().find("Grafico"));
        // MostrarPeriodo and mostrar use these four without testing them, so a form lacking one
        // stops here.
        if (!txt_de_ || !txt_ate_ || !lista_ || !grafico_)
            vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "FGastosCategoria");
        // A missing button is passed over, unlike the controls above. The connections capture this
        // and live until Form_Unload.
        for (int i = 0; i <= 1; ++i)
            if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", i)))
                conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
        // The month of today, the period a person most often asks about.
        const vb::Date hoje = vb::Today();
        de_ = vb::DateSerial(vb::Year(hoje), vb::Month(hoje), 1);
        // Day 0 of the next month is the last day of this one, and month 13 runs into January: in
        // December 2027, DateSerial(2027, 13, 0) gives 31/12/2027.
        ate_ = vb::DateSerial(vb::Year(hoje), vb::Month(hoje) + 1, 0);
        // The fields are filled before MostrarPeriodo runs because it takes the period from their
        // text, not from de_ and ate_.
        txt_de_->Text(TextoDeData(de_));
        txt_ate_->Text(TextoDeData(ate_));
        MostrarPeriodo();
        if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->CenterOnScreenEx();
    });
}

void FGastosCategoria::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

bool FGastosCategoria::MostrarPeriodo() {
    // The returns below leave the lambda, not the method; ok turns true after the last step, so
    // each of them reports failure.
    bool ok = false;
    Rotina("FGastosCategoria", "MostrarPeriodo", [&] {
        const auto de = DataDeTexto(txt_de_->Text()), ate = DataDeTexto(txt_ate_->Text());
        // The keyboard goes to the first date that can't be read, the initial one when both fail.
        if (!de || !ate) {
            MsgBoxEx("<b>Atenção</b>: Informe as datas do período no formato dd/mm/aaaa.", vb::vbExclamation);
            (de ? static_cast<vb::Control*>(txt_ate_) : txt_de_)->SetFocus();
            return;
        }
        // Equal dates pass: they are a period of one day.
        if (*ate < *de) {
            MsgBoxEx("<b>Atenção</b>: A data final do período é anterior à inicial.", vb::vbExclamation);
            txt_ate_->SetFocus();
            return;
        }
        vb::Screen().MousePointer = vb::vbArrowHourglass;
        // Stored after both checks, so a refused period leaves the list, the chart and their
        // caption on the last good one.
        de_ = *de;
        ate_ = *ate;
        gastos_ = GastosPorCategoria(de_, ate_, 1);
        mostrar();
        vb::Screen().MousePointer = vb::vbDefault;
        ok = true;
    });
    return ok;
}

// In tree order a parent is a row with a deeper one right after it: of levels 0, 1, 1, 0 only the
// first row has children. Code 0 is no parent here, just as it folds nothing in Visiveis.
bool FGastosCategoria::tem_filhas(std::size_t i) const {
    return i + 1 < gastos_.size() && gastos_[i].codigo != 0 && gastos_[i + 1].nivel > gastos_[i].nivel;
}

// The nearest row above at a lower level; 0 for a category of the first level.
std::int32_t FGastosCategoria::pai(std::size_t i) const {
    // The test comes before the decrement, so the unsigned index does not wrap and row 0 gives 0
    // at once. With levels 0, 1, 2, 2, the last row passes over its sibling and stops at the
    // second.
    for (std::size_t j = i; j-- > 0;)
        if (gastos_[j].nivel < gastos_[i].nivel) return gastos_[j].codigo;
    return 0;
}

std::vector<GastoPorCategoria> FGastosCategoria::Visiveis() const {
    std::vector<GastoPorCategoria> r;
    // In the tree's order a folded category hides the rows after it that are deeper than it.
    int abaixo_de = -1;
    for (const GastoPorCategoria& g : gastos_) {
        // abaixo_de is the level of the folded row whose branch is being skipped, or -1. With
        // levels 0, 1, 2, 1 and the second row folded, the 2 is skipped and the next 1, being no
        // deeper, shows and clears the mark. A folded row inside a hidden branch is skipped before
        // it can replace the mark.
        if (abaixo_de >= 0 && g.nivel > abaixo_de) continue;
        abaixo_de = Dobrada(g.codigo) && g.codigo != 0 ? g.nivel : -1;
        r.push_back(g);
    }
    return r;
}

void FGastosCategoria::mostrar() {
    pelisk::USFlexGrid& g = *lista_;
    // Taken before ClearEx empties the list, to go back to the same place below.
    const std::int32_t linha = g.Row();
    g.WindowUpdate(false);
    g.ClearEx(false);
    g.Redraw(false);
    const std::vector<GastoPorCategoria> visiveis = Visiveis();
    std::size_t v = 0;
    for (std::size_t i = 0; i < gastos_.size(); ++i) {
        const GastoPorCategoria& c = gastos_[i];
        std::string nome = nome_proprio(c);
        // A row without children gets three blanks in place of the marker. Four more for each
        // level go in front, so level 2 is set in by eight.
        nome = tem_filhas(i) ? (Dobrada(c.codigo) ? "▸ " : "▾ ") + nome : "   " + nome;
        nome = std::string(static_cast<std::size_t>(c.nivel) * 4, ' ') + nome;
        const std::int32_t r = g.AddItem(nome + "\t" + valor(c.total));
        g.RowData(r, c.codigo);
        g.CellAlignment(r, 0, pelisk::grid::AlignToLeftCenter);
        g.CellAlignment(r, 1, pelisk::grid::AlignToRightCenter);
        if (c.nivel == 0) g.RowFontBold(r, true);
        // Visiveis keeps the order of gastos_, so one index walks it beside the loop and moves on
        // at each match.
        const bool visivel = v < visiveis.size() && visiveis[v].codigo == c.codigo && visiveis[v].nivel == c.nivel;
        if (visivel) ++v;
        g.RowVisible(r, visivel);
    }
    g.Redraw(true);
    // An empty list is left out, as clamp needs an upper bound not below the lower. Row 12 of a
    // list now 8 long becomes 7, then climbs past hidden rows; row 0 is in sight in any case,
    // having nothing above it to fold.
    if (g.ListCount() > 0) {
        std::int32_t r = std::clamp(linha, 0, g.ListCount() - 1);
        while (r > 0 && !g.RowVisible(r)) --r;
        g.Row(r);
    }
    g.WindowUpdate(true);

    const std::string periodo = TextoDoPeriodo(de_, ate_);
    grafico_->data() = GraficoPorCategoria(visiveis, periodo);
    grafico_->Draw();
    // The label takes the chart's footer, so it must come after data() is filled.
    if (auto* total = dynamic_cast<vb::Label*>(controls().find("lblTotal")))
        total->Caption(gastos_.empty() ? "Nenhuma despesa de " + periodo + "." : grafico_->data().footer);
}

void FGastosCategoria::Dobrar(std::int32_t categoria, bool dobrar) {
    // insert and erase both tell whether the set changed; folding what is folded already draws
    // nothing.
    const bool mudou = dobrar ? dobradas_.insert(categoria).second : dobradas_.erase(categoria) > 0;
    if (!mudou) return;
    mostrar();
    // mostrar goes back to a row by number; this moves on to the category's own row, found by its
    // code.
    for (std::int32_t r = 0; r < lista_->ListCount(); ++r)
        if (lista_->RowData(r) == categoria) lista_->Row(r);
}

void FGastosCategoria::AbrirTodas() {
    if (dobradas_.empty()) return;
    // Hidden rows keep their numbers, so the same number is the same category after everything
    // opens.
    const std::int32_t r = lista_->Row();
    dobradas_.clear();
    mostrar();
    lista_->Row(r);
}

// The tree's keys on the list; true when the key did its work there.
bool FGastosCategoria::tecla_da_arvore(std::int16_t tecla) {
    const std::int32_t r = lista_->Row();
    if (r < 0 || r >= static_cast<std::int32_t>(gastos_.size())) return false;
    const std::size_t i = static_cast<std::size_t>(r);
    const std::int32_t codigo = gastos_[i].codigo;
    switch (AcaoDaTecla(tecla, {tem_filhas(i), Dobrada(codigo), gastos_[i].nivel > 0}, !dobradas_.empty())) {
        // Nothing has changed yet, and false lets Form_KeyDown try the key as Enter or Esc.
        case AcaoDaArvore::Nenhuma: return false;
        case AcaoDaArvore::AbrirTodas: AbrirTodas(); break;
        case AcaoDaArvore::Abrir: Dobrar(codigo, false); break;
        case AcaoDaArvore::Dobrar: Dobrar(codigo, true); break;
        case AcaoDaArvore::IrAoPai: {
            // pai gives a code and not a row number, so the row is looked up through RowData.
            const std::int32_t p = pai(i);
            for (std::int32_t k = 0; k < lista_->ListCount(); ++k)
                if (lista_->RowData(k) == p) lista_->Row(k);
            break;
        }
    }
    return true;
}

void FGastosCategoria::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    if (Shift == 0 && ActiveControl() == lista_ && tecla_da_arvore(KeyCode)) {
        KeyCode = 0;
        return;
    }
    // Enter in a date shows the period typed.
    if (Shift == 0 && KeyCode == win::VK_RETURN && (ActiveControl() == txt_de_ || ActiveControl() == txt_ate_)) {
        KeyCode = 0;
        MostrarPeriodo();
        return;
    }
    if (Shift == 0 && KeyCode == win::VK_ESCAPE) {
        // Cleared before Unload, so nothing here touches the window once it has gone.
        KeyCode = 0;
        Unload();
    }
}

void FGastosCategoria::Form_Unload(int& Cancel) {
    (void)Cancel;
    // The handlers capture this, so they are cut before the default instance is let go.
    conexoes_.clear();
    Padrao::soltar(this);
}

void FGastosCategoria::USBtn_Click(int Index) {
    Rotina("FGastosCategoria", "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        if (Index == 0) MostrarPeriodo();
        if (Index == 1) Unload();
    });
}

}  // namespace fintaro
