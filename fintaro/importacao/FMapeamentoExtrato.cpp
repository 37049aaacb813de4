/*
 * Lets the user say which column of a CSV holds each field and turns the choices into a mapping.
 * Loading picks a starting mapping, shows sample lines and fills the lists; confirming reads the
 * controls back, and the window closes only when they make a valid mapping. The file's bytes and
 * the separator found at load are shared by every later reading of the header. The lists hold
 * column numbers counted from 1, with 0 for none, while the mapping counts from 0, with -1 for
 * none.
 */
#include "fintaro/importacao/FMapeamentoExtrato.h"

#include <algorithm>
#include <charconv>

#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/vb/textbox.h"

namespace fintaro {

namespace {
// The order here is also that of the arrays in Form_Load and Lido that pair each list with its
// mapping field, so the three must change together.
constexpr const char* Colunas[] = {"txtData", "txtValor", "txtDebito", "txtCredito", "txtDescricao", "txtDocumento"};
// The position in this array is the list's index, and Lido reads the format back by it.
constexpr const char* Formatos[] = {"dd/mm/aaaa", "aaaa-mm-dd", "dd/mm/aa", "mm/dd/aaaa"};
// The lines shown and the most columns offered: a statement has a handful.
constexpr int LinhasDeAmostra = 6;
constexpr std::size_t MaximoColunas = 40;

}  // namespace

FMapeamentoExtrato::FMapeamentoExtrato() : JanelaCadastro("FMapeamentoExtrato") {}

// The bytes go in before the window is shown because Form_Load reads them, and the reference held
// here keeps the form alive so its result can be read after it closes.
std::optional<extrato::Mapeamento> FMapeamentoExtrato::Pedir(const std::string& bytes,
                                                             const std::optional<extrato::Mapeamento>& atual) {
    com::Ref<FMapeamentoExtrato> f = com::make_ref<FMapeamentoExtrato>();
    f->Preparar(bytes, atual);
    MostrarModal(*f);
    return f->Resultado();
}

void FMapeamentoExtrato::Preparar(const std::string& bytes, const std::optional<extrato::Mapeamento>& atual) {
    bytes_ = bytes;
    atual_ = atual;
}

void FMapeamentoExtrato::Form_Load() {
    carregado_ = true;
    ligar_botoes([this](int i) { USBtn_Click(i); });
    // The mapping it was asked with when it is of this file's layout, else the one the header
    // line found proposes, else none.
    extrato::Mapeamento m;
    const auto cabecalho = extrato::cabecalho_csv(bytes_);
    if (atual_ && (atual_->cabecalho.empty() || extrato::cabecalho_de(bytes_, *atual_) == atual_->cabecalho)) {
        m = *atual_;
    } else if (cabecalho) {
        m = extrato::mapeamento_proposto(*cabecalho);
    } else {
        // Most files have a header line: skip it.
        m.linhas_a_pular = 1;
    }
    // Kept for every later split of the file, so the sample, the column lists and the final
    // mapping agree on it.
    separador_ = m.separador;
    std::string amostra;
    // The sample reaches three lines past the skipped ones, counting at most 20 of them: 1 skipped
    // shows 6 lines, 10 show 13, and 50 show 23.
    const int mostradas = std::max(LinhasDeAmostra, std::min(m.linhas_a_pular, 20) + 3);
    for (const auto& linha : extrato::primeiras_linhas(bytes_, mostradas, separador_)) {
        std::string l;
        for (const std::string& campo : linha) l += (l.empty() ? "" : " | ") + campo;
        amostra += vb::Left(l, 200) + "\r\n";
    }
    if (auto* t = dynamic_cast<vb::TextBox*>(controls().find("txtAmostra"))) t->Text(amostra);
    auto& formato = lista("txtFormatoData");
    for (int i = 0; i < 4; ++i) formato.AddItem(vb::Variant(Formatos[i]), i);
    setItemIndexByText(formato, m.formato_data);
    // A format that is not one of the four offered leaves nothing selected, so the first one is
    // taken.
    if (formato.ListIndex() < 0) formato.ListIndex(0);
    auto& sep = lista("txtSeparador");
    // The item's data is the decimal mark's own character code, which Lido compares when reading
    // it back.
    sep.AddItem(vb::Variant("Vírgula (1.234,56)"), ',');
    sep.AddItem(vb::Variant("Ponto (1,234.56)"), '.');
    setItemIndexByData(sep, m.separador_decimal == '.' ? '.' : ',');
    // Set before colunas(), which reads this box, and before the change event is connected below,
    // so loading does not fill the lists twice.
    caixa("txtPular").Text(std::to_string(m.linhas_a_pular));
    colunas();
    const int escolhidas[] = {m.coluna_data, m.coluna_valor, m.coluna_debito, m.coluna_credito, m.coluna_descricao,
                              m.coluna_documento};
    // Adding 1 turns the mapping's index into the list's number: column 2 selects "Coluna 3", and
    // -1 selects "-".
    for (int i = 0; i < 6; ++i) setItemIndexByData(lista(Colunas[i]), escolhidas[i] + 1);
    // Each change of the lines to skip offers that header line's fields at once.
    conexoes_.emplace_back(caixa("txtPular").Change.connect([this] { pular_mudou(); }));
    centralizar();
}

// Gives -1 unless the whole text is one number that fits an int: "12" gives 12, while "", "3a" and
// an overflow give -1. A typed minus sign can also give a negative, so callers check the range.
int FMapeamentoExtrato::pular() {
    const std::string t = TextoNu(caixa("txtPular"));
    int n = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return -1;
    return n;
}

void FMapeamentoExtrato::pular_mudou() {
    const int n = pular();
    // A half-typed or out-of-range number leaves the lists as they are, and an unchanged one does
    // not rebuild them.
    if (n < 0 || n > 1000 || n == pular_listado_) return;
    colunas();
}

// Each column list: "-" and the columns by number and by what the header line holds (the last
// line skipped; without one, the first line).
void FMapeamentoExtrato::colunas() {
    // An unreadable number (-1) counts as 0 here, so the lists are still filled, from the first
    // line.
    const int n = std::clamp(pular(), 0, 1000);
    pular_listado_ = n;
    std::vector<std::string> campos;
    if (n > 0) {
        campos = extrato::campos_do_cabecalho(bytes_, n, separador_);
    } else if (auto primeira = extrato::primeiras_linhas(bytes_, 1, separador_); !primeira.empty()) {
        campos = std::move(primeira[0]);
    }
    if (campos.size() > MaximoColunas) campos.resize(MaximoColunas);
    for (const char* nome : Colunas) {
        auto& c = lista(nome);
        // Remembered by column number, since Clear drops the selection; 0 means there was none to
        // keep.
        const std::int32_t antes = c.ListIndex() > 0 ? c.CurrentItemData() : 0;
        c.Clear();
        c.AddItem(vb::Variant("-"), 0);
        for (std::size_t i = 0; i < campos.size(); ++i)
            c.AddItem(vb::Variant(DuplicarEComercial("Coluna " + std::to_string(i + 1) + ": " + vb::Left(vb::Trim(campos[i]), 30))),
                      static_cast<std::int32_t>(i + 1));
        c.ListIndex(0);
        // The choice returns only if the new line still has that column: with 5 chosen and a line
        // of 3 fields, the list stays on "-".
        if (antes > 0 && static_cast<std::size_t>(antes) <= campos.size()) setItemIndexByData(c, antes);
    }
}

std::optional<extrato::Mapeamento> FMapeamentoExtrato::Lido() {
    extrato::Mapeamento m;
    int* alvos[] = {&m.coluna_data, &m.coluna_valor, &m.coluna_debito, &m.coluna_credito, &m.coluna_descricao,
                    &m.coluna_documento};
    // Back from the list's number to the mapping's index; "-" or no selection becomes -1, which
    // the checks below take as not told.
    for (int i = 0; i < 6; ++i) {
        auto& c = lista(Colunas[i]);
        *alvos[i] = (c.ListIndex() >= 0 ? c.CurrentItemData() : 0) - 1;
    }
    if (m.coluna_data < 0) {
        BalaoAtencao(lista("txtData"), "Informe a coluna da data.", 3);
        return std::nullopt;
    }
    // One amount column is enough; without it, debit and credit are both needed.
    if (m.coluna_valor < 0 && (m.coluna_debito < 0 || m.coluna_credito < 0)) {
        BalaoAtencao(lista("txtValor"), "Informe a coluna do valor, ou as colunas de débito e crédito.", 3);
        return std::nullopt;
    }
    if (m.coluna_descricao < 0) {
        BalaoAtencao(lista("txtDescricao"), "Informe a coluna da descrição.", 3);
        return std::nullopt;
    }
    auto& formato = lista("txtFormatoData");
    m.formato_data = Formatos[std::clamp(formato.ListIndex(), 0, 3)];
    auto& sep = lista("txtSeparador");
    m.separador_decimal = sep.ListIndex() >= 0 && sep.CurrentItemData() == '.' ? '.' : ',';
    std::string t = TextoNu(caixa("txtPular"));
    int pular = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), pular);
    // Parsed again rather than through pular(), because here a bad number must stop the
    // confirmation with a balloon: "0" and "1000" pass, while "", "2x" and "1001" do not.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || pular < 0 || pular > 1000) {
        BalaoAtencao(caixa("txtPular"), "Informe quantas linhas do início do arquivo devem ser puladas (0 a 1000).", 3);
        return std::nullopt;
    }
    m.linhas_a_pular = pular;
    // The mapping is handed to cabecalho_de just below, so the separator and the lines to skip
    // must already be in it.
    m.separador = separador_;
    // The layout it is remembered under: the header line it was made on.
    m.cabecalho = extrato::cabecalho_de(bytes_, m);
    return m;
}

void FMapeamentoExtrato::USBtn_Click(int Index) {
    FecharBalao();
    passo("USBtn_Click(" + std::to_string(Index) + ")", [&] {
        if (Index == 0) {
            resultado_ = Lido();
            // With no valid mapping the window stays open on the balloon, and what was chosen is
            // kept.
            if (resultado_) Unload();
        } else if (Index == 1) {
            resultado_.reset();
            Unload();
        }
    });
}

void FMapeamentoExtrato::Form_Unload(int& Cancel) {
    (void)Cancel;
    conexoes_.clear();
    FecharBalao();
}

}  // namespace fintaro
