/*
 * Drives the window of a credit card's invoices: it picks a card and one of its invoices, shows
 * that invoice's lines and totals, and saves the card's settings, the invoice's dates, or a new
 * payment, refund, charge, purchase or instalment plan. Data runs one way: carregar_cartao reads
 * the card, ler_faturas its invoices, mostrar_fatura one invoice and its lines, and each
 * successful save starts that path again. While code fills fields, preenchendo_ keeps most change
 * handlers quiet. After filling, lembrar records a part's values, so that alterada can tell what
 * was typed since.
 */
#include "fintaro/cartoes/FFaturaCartao.h"

#include "fintaro/entries/FDesdobrar.h"
#include "pelisk2012/buttons/USButton.h"

#include <functional>
#include <numeric>

#include "fintaro/cartoes/avisos_do_cartao.h"
#include "fintaro/cartoes/plano_do_emissor.h"
#include "fintaro/cartoes/texto_da_fatura.h"
#include "fintaro/entries/FLancamento.h"
#include "fintaro/entries/campo_etiquetas.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/reports/exportar_pdf.h"
#include "fintaro/reports/relatorios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/valores.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using namespace cartoes;

namespace {

constexpr std::uint32_t CorNegativa = 128;          // 128, 0, 0
// Red is in the lowest byte: 0x9C321F is 0x1F = 31 of red, 0x32 = 50 of green and 0x9C = 156 of
// blue.
constexpr std::uint32_t CorPositiva = 0x9C321F;     // 31, 50, 156
constexpr const char* TituloFaturas = "Faturas do cartão";
constexpr const char* TituloParcelas = "Parcelas a vencer dos cartões";

// Days are handled as whole serial numbers, so they can be compared and shifted as integers, as
// the "closing day less 1" of mostrar_fatura is.
Dia hoje() { return static_cast<Dia>(vb::Today().serial); }
std::string data_texto(Dia d) { return TextoDeData(vb::Date{static_cast<double>(d)}); }
std::string reais(vb::Currency c) { return vb::Format(vb::Variant(c), "#,##0.00"); }
// Nothing when the text is no date; the caller then points at the box. The cast drops any fraction
// of the serial number, leaving the day alone.
std::optional<Dia> dia_da_caixa(pelisk::USTextBoxEx& caixa) {
    auto d = DataDeTexto(caixa.TextTrim());
    if (!d) return std::nullopt;
    return static_cast<Dia>(d->serial);
}
// Takes digits only: a sign, a blank or an empty text gives nothing. The limit of three characters
// is tested before any arithmetic, so n stays at 999 or less and cannot overflow. Both ends of the
// range are accepted, and leading zeros are harmless ("007" is 7).
std::optional<int> numero(const std::string& t, int de, int ate) {
    if (t.empty() || t.size() > 3) return std::nullopt;
    int n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < de || n > ate) return std::nullopt;
    return n;
}

// The IOF rate as typed: "3,5" or "3,38"; nothing for any other text.
std::optional<vb::Currency> taxa_digitada(const std::string& t) {
    // The digits are gathered without the comma, and decimais counts those after it, being -1
    // until a comma is met. A second comma or a fifth decimal refuses the text.
    std::string s;
    int decimais = -1;
    for (char c : t) {
        if (c == ',') {
            if (decimais >= 0) return std::nullopt;
            decimais = 0;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        s += c;
        if (decimais >= 0 && ++decimais > 4) return std::nullopt;
    }
    // Seven digits at most, decimals included, keep the scaled number far inside 64 bits. A comma
    // alone leaves s empty and is refused, while "5," and ",5" are read as 5 and 0,5.
    if (s.empty() || s.size() > 7) return std::nullopt;
    std::int64_t v = std::stoll(s);
    // Brings the number to the four decimals of a scaled Currency: "3,38" is 338 with two
    // decimals, multiplied by 10 twice to 33800; "3" has none and becomes 30000.
    for (int i = decimais < 0 ? 0 : decimais; i < 4; ++i) v *= 10;
    return vb::Currency::from_scaled(v);
}

// Shows at least two decimals and up to four, as many as taxa_digitada accepts, so a rate saved
// with four is not shortened when its field is read again.
std::string taxa_texto(vb::Currency c) {
    std::string t = vb::Format(vb::Variant(c), "0.00##");
    return t;
}

// The position of each name is the value of its FFaturaCartao::Lancar: Form_Load stores it as the
// item's data, which is cast back to Lancar wherever the kind is read. A kind added or moved in
// one must be so in the other.
const char* const NomesLancar[] = {
    "Pagamento da fatura",         "Estorno (cancela parcelas)",
    "Estorno (credita o valor)",   "Juros",
    "Multa",                       "Anuidade",
    "IOF",                         "Outros encargos",
    "Compra",                      "Antecipação de parcelas",
    "Parcelamento da fatura",
};

// Both refunds give the same line type; lancar tells them apart by plano.cancelar. Payments and
// the two plans would fall to the default, but lancar sends them elsewhere before it calls this.
TipoLinha tipo_do_lancar(FFaturaCartao::Lancar l) {
    switch (l) {
    case FFaturaCartao::Lancar::Juros: return TipoLinha::Juros;
    case FFaturaCartao::Lancar::Multa: return TipoLinha::Multa;
    case FFaturaCartao::Lancar::Anuidade: return TipoLinha::Anuidade;
    case FFaturaCartao::Lancar::Iof: return TipoLinha::Iof;
    case FFaturaCartao::Lancar::Encargo: return TipoLinha::Encargo;
    case FFaturaCartao::Lancar::EstornoCancelando:
    case FFaturaCartao::Lancar::EstornoCreditando: return TipoLinha::Estorno;
    default: return TipoLinha::Compra;
    }
}

}  // namespace

FFaturaCartao::FFaturaCartao() : ComAlteracoes<JanelaCadastro>("FFaturaCartao") {}

FFaturaCartao& FFaturaCartao::Obter() { return Slot<FFaturaCartao>::obter(); }
FFaturaCartao* FFaturaCartao::Instancia() { return Slot<FFaturaCartao>::atual(); }
bool FFaturaCartao::Carregado() {
    FFaturaCartao* f = Instancia();
    return f && f->carregado_agora();
}

// With the window already loaded, another card is chosen in its list and the window brought
// forward; a conta of 0 keeps the card shown. Otherwise the card is left in conta_inicial_ before
// Show, for Form_Load to read.
void FFaturaCartao::Mostrar(vb::Form* dono, std::int32_t conta) {
    FFaturaCartao& f = Obter();
    if (f.carregado_agora()) {
        if (conta != 0 && f.Conta() != conta) {
            setItemIndexByData(f.lista("txtCartao"), conta);
            // When the list's own change handler has switched the card already, or the person
            // refused the switch, the list stands at cartao_mostrado_ and this call returns at
            // once.
            f.passo("Mostrar", [&f] { f.trocar_cartao(); });
        }
        TrazerParaFrente(f);
        return;
    }
    f.conta_inicial_ = conta;
    f.Show(0, dono);
}

std::int32_t FFaturaCartao::Conta() const {
    auto* c = dynamic_cast<pelisk::USComboBox*>(controls().find("txtCartao"));
    return c ? c->CurrentItemData() : 0;
}

// Gives a copy, not a reference: the save methods go on using the month and the account after
// ler_faturas has emptied and refilled faturas_.
std::optional<Fatura> FFaturaCartao::FaturaMostrada() const {
    if (indice_ < 0 || indice_ >= static_cast<int>(faturas_.size())) return std::nullopt;
    return faturas_[static_cast<std::size_t>(indice_)];
}

// The lists are filled before their handlers are connected, and the card is loaded after, when the
// handlers and the grid are in place. The split button, the tags field and the grid are looked up
// with a test, so a form without them still loads.
void FFaturaCartao::Form_Load() {
    carregado_ = true;
    ligar_botoes([this](int i) { USBtn_Click(i); });
    if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("btnDesdobrarL")))
        conexoes_.emplace_back(b->Click.connect([this] { passo("btnDesdobrarL_Click", [this] { desdobrar(); }); }));
    if (auto* e = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtEtiquetasL"))) LigarCampoEtiquetas(*e, conexoes_);
    grid_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridItens"));
    preenchendo_ = true;
    auto& cartao = lista("txtCartao");
    setComboContas(cartao, false, false);
    setComboCategorias(lista("txtCategoriaIof"), true);
    setComboFornecedores(lista("txtContatoL"), false);
    auto& tipo = lista("txtTipo");
    tipo.Clear();
    for (int i = 0; i < static_cast<int>(std::size(NomesLancar)); ++i) tipo.AddItem(vb::Variant(NomesLancar[i]), i);
    tipo.ListIndex(0);
    // The card asked for, else the first account that is one.
    std::int32_t conta = conta_inicial_;
    // Cartoes gives the accounts that are cards. With none, the list stays as setComboContas left
    // it, and carregar_cartao shows an account that is no card yet.
    if (conta == 0) {
        const auto cartoes = Cartoes();
        if (!cartoes.empty()) conta = cartoes.front().conta;
    }
    if (conta != 0) setItemIndexByData(cartao, conta);
    preenchendo_ = false;
    conexoes_.emplace_back(cartao.ListIndexChange.connect([this] {
        if (!preenchendo_) passo("txtCartao_Change", [this] { trocar_cartao(); });
    }));
    conexoes_.emplace_back(lista("txtFatura").ListIndexChange.connect([this] {
        if (!preenchendo_) passo("txtFatura_Change", [this] { trocar_fatura(); });
    }));
    conexoes_.emplace_back(tipo.ListIndexChange.connect([this] {
        if (!preenchendo_) passo("txtTipo_Change", [this] { tipo_mudou(); });
    }));
    for (const char* nome : {"txtDiaFechamento", "txtDiaVencimento", "txtIof", "txtMinimo", "txtFechamento", "txtVencimento",
                             "txtDataL", "txtValorL", "txtParcelasL", "txtHistoricoL", "txtTotalL"})
        ligar_balao(caixa(nome));
    // A split typed by its instalment: the total follows (the person may type the issuer's
    // total over it); what either plan does is said above its fields as they are typed.
    for (const char* nome : {"txtValorL", "txtParcelasL"})
        conexoes_.emplace_back(caixa(nome).Change.connect([this] {
            // Applies to the split of an invoice only; in the other kinds these boxes have no
            // total beside them. The total is written under preenchendo_, so its own Change does
            // not explain the plan: the handler connected below does that for the box really typed
            // in.
            if (preenchendo_ || static_cast<Lancar>(lista("txtTipo").CurrentItemData()) != Lancar::Parcelamento) return;
            const auto parcela = caixa("txtValorL").Amount().value;
            const auto n = numero(caixa("txtParcelasL").TextTrim(), 1, MaximoDeParcelas);
            if (parcela && n && parcela->scaled > 0) {
                preenchendo_ = true;
                caixa("txtTotalL").Text(TextoDeValor(TotalDasParcelas(*n, *parcela)));
                preenchendo_ = false;
            }
        }));
    for (const char* nome : {"txtValorL", "txtParcelasL", "txtTotalL"})
        conexoes_.emplace_back(caixa(nome).Change.connect([this] {
            if (!preenchendo_) explicar_plano();
        }));
    if (grid_) {
        conexoes_.emplace_back(grid_->DblClick.connect([this] { passo("GridItens_DblClick", [this] { abrir_linha(); }); }));
        // Another row is another purchase, so what is suggested from it changes: the refund's
        // amount and history, or the number of instalments to bring forward. sugerir_estorno
        // itself does nothing for kinds that are no refund.
        conexoes_.emplace_back(grid_->RowColChanged.connect([this] {
            if (!preenchendo_) passo("GridItens_RowColChange", [this] {
                sugerir_estorno();
                if (static_cast<Lancar>(lista("txtTipo").CurrentItemData()) == Lancar::Antecipacao) sugerir_plano();
            });
        }));
        conexoes_.emplace_back(grid_->KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t&) {
            if (KeyCode == win::VK_RETURN) {
                // Clearing KeyCode uses the key up here, so that Enter in the grid opens the entry
                // and does not also go on to the next field.
                KeyCode = 0;
                passo("GridItens_DblClick", [this] { abrir_linha(); });
            }
        }));
    }
    // Set before the card is loaded: carregar_cartao ends in tipo_mudou, which remembers the
    // entry's fields. Set later, today's date would count as something typed and the window would
    // ask to save it.
    caixa("txtDataL").Text(data_texto(hoje()));
    passo("Form_Load", [this] { carregar_cartao(); });
    centralizar();
}

void FFaturaCartao::Form_Activate() {
    JanelaCadastro::Form_Activate();
    // Back from an entry opened from here: the invoices as that form left them.
    if (ler_ao_voltar_) {
        // Cleared before reading, so that each opened entry causes one new reading. The invoice
        // shown is kept by its month, since its place in the list may have changed; with none
        // shown, the usual choice of ler_faturas applies.
        ler_ao_voltar_ = false;
        passo("Form_Activate", [this] {
            ler_faturas(FaturaMostrada() ? std::optional<Mes>(FaturaMostrada()->mes) : std::nullopt);
        });
    }
}

void FFaturaCartao::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    // Page Up and Page Down act as the buttons for the previous and next invoice, except in the
    // grid, which needs them to move through its rows. They go through USBtn_Click, so typing not
    // saved is asked about as with a click.
    if ((KeyCode == win::VK_PRIOR || KeyCode == win::VK_NEXT) && Shift == 0 && ActiveControl() != grid_) {
        const int passo_mes = KeyCode == win::VK_PRIOR ? -1 : 1;
        KeyCode = 0;
        USBtn_Click(passo_mes < 0 ? 1 : 2);
        return;
    }
    // The window is no record typed field by field: Esc leaves it as Sair does (asking first
    // about what a field holds typed) from any field, but where the focused control uses the
    // key itself (the grid, an open list, a multi-line box).
    if (KeyCode == win::VK_ESCAPE && Shift == 0 && !usa_esc(ActiveControl())) {
        KeyCode = 0;
        Sair();
        return;
    }
    // Enter goes on to the next field.
    ComAlteracoes<JanelaCadastro>::Form_KeyDown(KeyCode, Shift);
}

// True where Esc must stay with the control. A combo box claims it only while its list is open, so
// Esc on a closed one leaves the window; so does Esc with no control focused.
bool FFaturaCartao::usa_esc(vb::Control* c) const {
    if (!c) return false;
    if (c == grid_) return true;
    if (auto* caixa = dynamic_cast<pelisk::USTextBoxBase*>(c)) return c->Tag == "Keep" || caixa->Multiline();
    if (auto* l = dynamic_cast<pelisk::USComboBox*>(c)) return l->list() && l->list()->Visible();
    return false;
}

namespace {

// A field's value as the parts keep it. An amount box shows its figure bare while it has the
// keyboard ("0" for the "0,00" it was given): its amount is kept ("=" and the scaled number),
// so that the same amount is never typing to save; any other text as it stands.
std::string valor_do_campo(pelisk::USTextBoxEx& t) {
    // For example, a box showing "12,5" or "12,50" gives "=125000" for both. An amount box whose
    // text is no amount falls through to its plain text, so wrong typing still differs from what
    // was remembered.
    if (t.FormatType() != pelisk::ENUM_FORMAT_TYPE::To_Text)
        if (const auto a = t.Amount().value) return "=" + std::to_string(a->scaled);
    return t.Text();
}
// The way back from valor_do_campo: "=125000" becomes the text of 12,50, and a text without the
// leading "=" is returned as it is.
std::string texto_do_valor(const std::string& v) {
    if (v.size() < 2 || v[0] != '=') return v;
    return TextoDeValor(vb::Currency::from_scaled(std::stoll(v.substr(1))));
}

// The fields of each part of the window (FFaturaCartao::Parte).
const std::vector<const char*>& campos_da_parte(int parte) {
    // The lists stand in the order of Parte, which indexes them, and the order inside each list is
    // the order of the strings valores returns. The lists of cards, invoices and kinds of entry
    // belong to no part: choosing in them is not typing to be saved.
    static const std::vector<const char*> nomes[] = {
        {"txtDiaFechamento", "txtDiaVencimento", "txtIof", "txtCategoriaIof", "txtMinimo"},
        {"txtFechamento", "txtVencimento"},
        {"txtDataL", "txtValorL", "txtParcelasL", "txtHistoricoL", "txtContaL", "txtContatoL", "txtTotalL",
         "txtEtiquetasL"},
    };
    return nomes[parte];
}

}  // namespace

// A snapshot of one part, compared later to find typing and used by por_valores to put it back. A
// control that is missing still adds an empty string, so that every field keeps its place. Combo
// boxes are kept by list position, which holds only while the list is not filled anew.
std::vector<std::string> FFaturaCartao::valores(Parte parte) const {
    std::vector<std::string> v;
    for (const char* nome : campos_da_parte(parte)) {
        vb::Control* c = controls().find(nome);
        if (auto* l = dynamic_cast<pelisk::USComboBox*>(c)) v.push_back(std::to_string(l->ListIndex()));
        else if (auto* t = dynamic_cast<pelisk::USTextBoxEx*>(c)) v.push_back(valor_do_campo(*t));
        else v.emplace_back();
    }
    // A split typed is typing too (past the fields: nothing to put back in a box).
    if (parte == ParteLancamento)
        for (const fintaro::Parte& p : partes_)
            v.push_back(std::to_string(p.categoria) + ":" + std::to_string(p.valor.scaled) + ":" + p.observacao);
    return v;
}

// Writes back only the fields that differ from the snapshot. The handlers are held off meanwhile:
// putting back the instalment's amount would otherwise work out the total again, over a total the
// person had typed. Strings beyond the fields, those of a split, are ignored; the split itself is
// still in partes_.
void FFaturaCartao::por_valores(Parte parte, const std::vector<std::string>& v) {
    const std::vector<std::string> agora = valores(parte);
    const std::vector<const char*>& nomes = campos_da_parte(parte);
    preenchendo_ = true;
    for (std::size_t i = 0; i < nomes.size() && i < v.size(); ++i) {
        if (agora[i] == v[i]) continue;
        vb::Control* c = controls().find(nomes[i]);
        if (auto* l = dynamic_cast<pelisk::USComboBox*>(c)) l->ListIndex(std::stoi(v[i]));
        else if (auto* t = dynamic_cast<pelisk::USTextBoxEx*>(c)) t->Text(texto_do_valor(v[i]));
    }
    preenchendo_ = false;
}

bool FFaturaCartao::TemAlteracoes() const {
    // The fields are compared only while the window is loaded, since valores reads them from its
    // controls.
    if (!carregado_ || !loaded()) return false;
    for (int p = 0; p < Partes; ++p)
        if (alterada(static_cast<Parte>(p))) return true;
    return false;
}

bool FFaturaCartao::SalvarAlteracoes() {
    // Each save reads the invoices again and fills the other parts' fields as read: the typing
    // of those still to save is put back before theirs. The line goes first, into the invoice
    // and onto the purchase the person saw.
    bool digitadas[Partes];
    // Everything is copied before the first save, because that save already refills fields of
    // other parts.
    std::vector<std::string> digitado[Partes];
    for (int p = 0; p < Partes; ++p) {
        digitadas[p] = alterada(static_cast<Parte>(p));
        digitado[p] = valores(static_cast<Parte>(p));
    }
    // The order matters: lancar refills the dates, so these are put back before gravar_datas, and
    // gravar_cartao reloads all the parts, so it goes last. A save that fails stops the rest; what
    // was saved before it stays saved.
    for (Parte p : {ParteLancamento, ParteDatas, ParteCartao}) {
        if (!digitadas[p]) continue;
        por_valores(p, digitado[p]);
        // The false leaves out each save's own confirmation, so one answer serves all the parts.
        const bool salvo = p == ParteLancamento ? lancar(false) : p == ParteDatas ? gravar_datas(false) : gravar_cartao(false);
        if (!salvo) return false;
    }
    return true;
}

// loaded() is tested after the question, as the window may have been closed while it was open; the
// callers must then touch no control.
bool FFaturaCartao::pode_trocar() { return TalvezSalvar() && loaded(); }

// Example: card 0 is shown and card 2 is picked. The list goes back to 0, the question is asked,
// and only if it lets the person go on does the list move to 2 and the card load. Conta() reads
// the list, so without going back a save would write card 0's typing to card 2.
void FFaturaCartao::trocar_cartao() {
    auto& l = lista("txtCartao");
    const std::int32_t alvo = l.ListIndex();
    if (alvo == cartao_mostrado_) return;
    // The question is asked over the card whose typing it is; its save goes there.
    preenchendo_ = true;
    l.ListIndex(cartao_mostrado_);
    preenchendo_ = false;
    // On a refusal the list already stands at the card still shown, so nothing has to be undone.
    if (!pode_trocar()) return;
    preenchendo_ = true;
    l.ListIndex(alvo);
    preenchendo_ = false;
    carregar_cartao();
}

// As trocar_cartao, but the target is kept by month, taken before the question: a save may rebuild
// faturas_, and the position picked could then mean another invoice.
void FFaturaCartao::trocar_fatura() {
    auto& l = lista("txtFatura");
    const int novo = l.ListIndex();
    if (novo == indice_) return;
    std::optional<Mes> alvo;
    if (novo >= 0 && novo < static_cast<int>(faturas_.size())) alvo = faturas_[static_cast<std::size_t>(novo)].mes;
    preenchendo_ = true;
    l.ListIndex(indice_);
    preenchendo_ = false;
    if (!pode_trocar()) return;
    // A save read the invoices again: the one asked for by its month.
    int i = -1;
    for (std::size_t k = 0; alvo && k < faturas_.size(); ++k)
        if (faturas_[k].mes == *alvo) i = static_cast<int>(k);
    // The month asked for is no longer in the list, or nothing was chosen; the invoice now shown
    // stays.
    if (i < 0) return;
    preenchendo_ = true;
    l.ListIndex(i);
    preenchendo_ = false;
    mostrar_fatura(i);
}

void FFaturaCartao::Form_Unload(int& Cancel) {
    (void)Cancel;
    // The connections are cut first, so that no handler runs on a window being taken down, and
    // grid_ is cleared because the control goes with the form. The slot is let go last, when this
    // method has no more use for the object.
    conexoes_.clear();
    FecharBalao();
    grid_ = nullptr;
    // The balances and what is due, as the payments and charges made here left them.
    if (alterado_ && servicos().InicializarFuncoes) servicos().InicializarFuncoes();
    Slot<FFaturaCartao>::soltar();
}

void FFaturaCartao::carregar_cartao() {
    // The card, its invoices and its cycle, which the lists, the totals and the lines all
    // show, read once.
    const LeituraDosCartoes leitura;
    const std::int32_t conta = Conta();
    // Recorded for trocar_cartao, which compares the list with it and returns the list to it while
    // the question is open.
    cartao_mostrado_ = lista("txtCartao").ListIndex();
    cartao_.reset();
    // An account that is no card leaves cartao_ empty. The window then still takes the days and
    // the rates, and gravar_cartao turns the account into a card.
    if (conta > 0) cartao_ = LerCartao(conta);
    auto& fecha = caixa("txtDiaFechamento");
    auto& vence = caixa("txtDiaVencimento");
    if (cartao_) {
        fecha.Text(std::to_string(cartao_->dias.fechamento));
        vence.Text(std::to_string(cartao_->dias.vencimento));
        caixa("txtIof").Text(taxa_texto(cartao_->iof));
        setItemIndexByData(lista("txtCategoriaIof"), cartao_->categoria_iof.value_or(0));
        caixa("txtMinimo").Text(cartao_->minimo ? taxa_texto(*cartao_->minimo) : "");
    } else {
        fecha.Text("");
        vence.Text("");
        // The rate offered to an account that is no card yet: 35000 at four decimals is 3,5
        // percent.
        caixa("txtIof").Text(taxa_texto(vb::Currency::from_scaled(35000)));
        setItemIndexByData(lista("txtCategoriaIof"), 0);
        caixa("txtMinimo").Text("");
    }
    // Only after the filling: from here on alterada(ParteCartao) measures against the values just
    // read.
    lembrar(ParteCartao);
    ler_faturas(std::nullopt);
    // The payment's account is another than the card now chosen.
    tipo_mudou();
}

// Reads the invoices and chooses which to show: the month passed in, else the one open today, else
// the last of the list. The items are added in the order of faturas_, so a list position, an index
// into faturas_ and indice_ all mean the same invoice.
void FFaturaCartao::ler_faturas(std::optional<Mes> manter) {
    faturas_.clear();
    const std::int32_t conta = Conta();
    if (cartao_) faturas_ = cartoes::Faturas(conta, hoje());
    auto& lista_faturas = lista("txtFatura");
    preenchendo_ = true;
    lista_faturas.Clear();
    for (std::size_t i = 0; i < faturas_.size(); ++i)
        lista_faturas.AddItem(vb::Variant(nome_da_fatura(faturas_[i].mes) + " - " + nome_da_situacao(faturas_[i].situacao)),
                              static_cast<std::int32_t>(i));
    // The invoice asked for, else the one open today.
    int escolhida = -1;
    const Mes alvo = manter ? *manter : (cartao_ ? CicloDoCartao(conta).fatura_de(hoje()) : Mes{});
    for (std::size_t i = 0; i < faturas_.size(); ++i)
        if (faturas_[i].mes == alvo) escolhida = static_cast<int>(i);
    if (escolhida < 0 && !faturas_.empty()) escolhida = static_cast<int>(faturas_.size()) - 1;
    if (escolhida >= 0) lista_faturas.ListIndex(escolhida);
    // The list was set with its handler held off, so the invoice is shown by the direct call
    // below. With no invoices escolhida is -1, and that call clears the window.
    preenchendo_ = false;
    mostrar_fatura(escolhida);
}

// Shows the invoice at this index of faturas_; an index outside it shows none, with a text telling
// whether the account is a card at all. Clearing itens_ ends the life of any pointer
// compra_selecionada has given. WindowUpdate(false) on the grid is matched by a WindowUpdate(true)
// on both ways out.
void FFaturaCartao::mostrar_fatura(int indice) {
    indice_ = indice;
    itens_.clear();
    auto& situacao = controle<vb::Label>("lblSituacao");
    auto& periodo = controle<vb::Label>("lblPeriodo");
    auto& totais = controle<vb::Label>("lblTotais");
    auto& limite = controle<vb::Label>("lblLimite");
    auto& proximas = controle<vb::Label>("lblProximas");
    if (grid_) {
        grid_->WindowUpdate(false);
        grid_->ClearEx();
    }
    const auto f = FaturaMostrada();
    if (!f) {
        caixa("txtFechamento").Text("");
        caixa("txtVencimento").Text("");
        lembrar(ParteDatas);
        situacao.Caption("");
        periodo.Caption(cartao_ ? "Este cartão ainda não tem faturas."
                                : "Esta conta não é um cartão de crédito: informe os dias de fechamento e de vencimento e "
                                  "clique em Gravar.");
        totais.Caption("");
        limite.Caption("");
        proximas.Caption("");
        if (grid_) grid_->WindowUpdate(true);
        sugerir_pagamento();
        return;
    }
    const Ciclo ciclo = CicloDoCartao(f->conta);
    const vencimentos::Calendario cal = recorrencias::CalendarioAtual();
    caixa("txtFechamento").Text(data_texto(f->datas.fechamento));
    caixa("txtVencimento").Text(data_texto(f->datas.vencimento));
    lembrar(ParteDatas);
    situacao.Caption("Situação: " + nome_da_situacao(f->situacao));
    // The closing day itself belongs to the next invoice: with closings on 5 March and 5 April,
    // the purchases of this one run from 5 March to 4 April.
    std::string p = "Compras de " + data_texto(ciclo.datas(f->mes.mais(-1)).fechamento) + " a " +
                    data_texto(f->datas.fechamento - 1) + "; vence em " + data_texto(f->datas.vencimento);
    const Dia pagavel = pagavel_ate(f->datas.vencimento, cal);
    if (pagavel != f->datas.vencimento) p += " (pagável sem encargos em " + data_texto(pagavel) + ")";
    if (f->datas_proprias) p += "; datas desta fatura";
    periodo.Caption(p + TextoDoAtraso(*f, hoje(), cal));
    totais.Caption(TextoDosTotais(*f) + (cartao_ ? TextoDoMinimo(*cartao_, *f) : std::string()));
    const Limite l = LerLimite(f->conta);
    limite.Caption(TextoDoLimite(l));
    // The next invoices already committed: the first few by name, then how many more up to
    // which one, and all of them together (one line at 1024x600).
    std::string seguintes;
    int n = 0;
    std::int64_t comprometido = 0;
    std::optional<Mes> ultima;
    // Invoices after the one shown are counted where their entries do not come to zero. With six
    // of them, four are named, then "mais 2 até" and the month of the last one met, then the sum
    // of all six. The sum is kept in whole cents; with a single invoice it would only repeat it,
    // so it is left out.
    for (const Fatura& g : faturas_)
        if (f->mes < g.mes && g.lancamentos.scaled != 0) {
            if (n < 4) seguintes += (n ? "; " : "") + nome_da_fatura(g.mes) + " " + TextoDoValor(g.lancamentos);
            ++n;
            comprometido += centavos(g.lancamentos);
            ultima = g.mes;
        }
    if (n > 4) seguintes += "; mais " + std::to_string(n - 4) + " até " + nome_da_fatura(*ultima);
    if (n > 1) seguintes += "; ao todo " + TextoDoValor(moeda(comprometido));
    proximas.Caption(seguintes.empty() ? "Nenhuma parcela nas próximas faturas." : "Próximas faturas: " + seguintes);
    itens_ = ItensDaFatura(*f);
    sugerir_pagamento();
    if (!grid_) return;
    grid_->Redraw(false);
    for (std::size_t i = 0; i < itens_.size(); ++i) {
        const ItemDaFatura& it = itens_[i];
        // Shown as "3/10" for a line of a purchase in instalments; a single payment, the earlier
        // balance and a payment get a blank.
        std::string parcela = it.item == Item::Linha && it.quantidade > 1 && it.numero >= 1
                                  ? std::to_string(it.numero) + "/" + std::to_string(it.quantidade)
                                  : std::string();
        std::string tipo = it.item == Item::SaldoAnterior ? "Saldo"
                           : it.item == Item::Pagamento  ? "Pagamento"
                                                         : nome_do_tipo(it.tipo);
        // AddItem takes the columns parted by tabs, so a tab inside the description would push the
        // rest of the row one column on.
        std::string descricao = it.descricao;
        for (char& c : descricao)
            if (c == '\t') c = ' ';
        const std::int32_t r = grid_->AddItem((it.data ? data_texto(it.data) : std::string()) + "\t" + descricao + "\t" +
                                              it.categoria + "\t" + parcela + "\t" + tipo + "\t" + TextoDeValor(it.valor));
        // The row carries the index of its item in itens_; compra_selecionada and abrir_linha go
        // by it and not by the row's own number.
        grid_->RowData(r, static_cast<std::int32_t>(i));
        for (int c = 0; c <= 4; ++c) grid_->CellAlignment(r, c, pelisk::grid::AlignToLeftCenter);
        grid_->CellAlignment(r, 5, pelisk::grid::AlignToRightCenter);
        grid_->CellForeColor(r, 5, it.valor.scaled < 0 ? CorNegativa : CorPositiva);
    }
    grid_->Redraw(true);
    grid_->ColumnsForceFit();
    MostrarValoresInteiros(*grid_);
    grid_->Row(grid_->ListCount() != 0 ? 0 : -1);
    grid_->WindowUpdate(true);
    // Suggestions taken from the selected row come last, when itens_ and the grid are filled and a
    // row is chosen.
    sugerir_estorno();
    const auto tipo = static_cast<Lancar>(lista("txtTipo").CurrentItemData());
    if (tipo == Lancar::Antecipacao || tipo == Lancar::Parcelamento) sugerir_plano();
}

// Works for the payment kind only. It offers what is still to be paid, or 0,00 when nothing is,
// and remembers the fields, so a suggestion left untouched is not taken for typing.
void FFaturaCartao::sugerir_pagamento() {
    if (static_cast<Lancar>(lista("txtTipo").CurrentItemData()) != Lancar::Pagamento) return;
    const auto f = FaturaMostrada();
    caixa("txtValorL").Text(f && f->restante.scaled > 0 ? TextoDeValor(f->restante) : "0,00");
    caixa("txtHistoricoL").Text(f ? "Fatura de " + nome_da_fatura(f->mes) : "");
    lembrar(ParteLancamento);
}

// Null unless the selected row is a purchase or a charge that can be refunded or brought forward:
// a line with an entry behind it, a positive amount and no adjustment. The pointer leads into
// itens_ and is good only until an invoice is shown again.
const ItemDaFatura* FFaturaCartao::compra_selecionada() const {
    const std::int32_t r = grid_ ? grid_->Row() : -1;
    if (r < 0 || grid_->RowData(r) < 0 || grid_->RowData(r) >= static_cast<std::int32_t>(itens_.size())) return nullptr;
    const ItemDaFatura& item = itens_[static_cast<std::size_t>(grid_->RowData(r))];
    return item.item == Item::Linha && item.tipo != TipoLinha::Ajuste && item.codfin != 0 && item.valor.scaled > 0 ? &item : nullptr;
}

void FFaturaCartao::sugerir_estorno() {
    const auto l = static_cast<Lancar>(lista("txtTipo").CurrentItemData());
    if (l != Lancar::EstornoCancelando && l != Lancar::EstornoCreditando) return;
    // The purchase selected refunded whole (all its instalments), as a return of the goods is.
    const ItemDaFatura* item = compra_selecionada();
    vb::Currency valor;
    if (item) {
        // The amount is read from the purchase's own record because the line in the grid may be
        // one instalment: for 300,00 in three, the line shows 100,00 and the refund suggested is
        // 300,00.
        auto rs = Executar("Select C_VALOR From tbl_financeiro_comp Where C_CODFIN_COMP=?", {vb::Variant(item->codfin_comp)});
        if (!rs->EOF_()) valor = CampoMoeda(*rs, "C_VALOR");
    }
    caixa("txtValorL").Text(TextoDeValor(valor));
    caixa("txtHistoricoL").Text(item ? "Estorno - " + item->descricao : "Estorno");
    lembrar(ParteLancamento);
}

// Fits the entry's fields to the kind chosen: what they offer, what they are called and which are
// visible. It also runs after a card is loaded and after each entry saved, so it ends by
// remembering the part as it then stands.
void FFaturaCartao::tipo_mudou() {
    const auto l = static_cast<Lancar>(lista("txtTipo").CurrentItemData());
    auto& conta = lista("txtContaL");
    auto& rotulo = controle<vb::Label>("lblContaL");
    const bool pagamento = l == Lancar::Pagamento;
    const bool estorno = l == Lancar::EstornoCancelando || l == Lancar::EstornoCreditando;
    const bool antecipacao = l == Lancar::Antecipacao, parcelamento = l == Lancar::Parcelamento;
    preenchendo_ = true;
    if (pagamento) {
        rotulo.Caption("Pagar de:");
        // The same combo box holds accounts for a payment and categories for the other kinds, so
        // it is filled anew each time, and its data must be read according to the kind.
        setComboContas(conta, false, true);
        // The card itself pays nothing into itself.
        if (conta.CurrentItemData() == Conta())
            for (std::int32_t i = 0; i < conta.ListCount(); ++i)
                if (conta.ItemData(i) != Conta()) {
                    // The first account that is not the card. If the card is the only one, it
                    // stays chosen and lancar refuses it.
                    conta.ListIndex(i);
                    break;
                }
        sugerir_pagamento();
    } else {
        rotulo.Caption("Categoria:");
        setComboCategorias(conta, false);
        // The invoice's rest suggested for a payment is no charge's amount.
        caixa("txtValorL").Text("0,00");
        caixa("txtHistoricoL").Text(NomesLancar[static_cast<int>(l)]);
        if (estorno) sugerir_estorno();
        // The interest of a split under the card's charges' category, where it has one.
        if (parcelamento) setItemIndexByData(conta, cartao_ ? cartao_->categoria_iof.value_or(0) : 0);
    }
    // Released before the plan is suggested: sugerir_plano sets and clears preenchendo_ itself, so
    // calling it inside this stretch would end the hold too early.
    preenchendo_ = false;
    const bool plano = antecipacao || parcelamento;
    conta.Visible(!estorno && !antecipacao);
    rotulo.Visible(!estorno && !antecipacao);
    for (const char* nome : {"lblContatoL", "txtContatoL"}) achar(nome, -1).Visible(!pagamento && !estorno && !plano);
    for (const char* nome : {"lblTotalL", "txtTotalL"}) achar(nome, -1).Visible(parcelamento);
    // The plans are dated the day they are made, under their own history.
    for (const char* nome : {"lblDataL", "txtDataL", "lblHistoricoL", "txtHistoricoL"}) achar(nome, -1).Visible(!plano);
    controle<vb::Label>("lblValorL").Caption(antecipacao ? "Desc.:" : parcelamento ? "Parcela:" : "Valor:");
    const bool parcelado = l == Lancar::Anuidade || l == Lancar::Encargo || l == Lancar::Compra || plano;
    for (const char* nome : {"lblParcelasL", "txtParcelasL"}) achar(nome, -1).Visible(parcelado);
    // Only a purchase or a charge of its own category is split; another kind drops a split typed.
    const bool com_partes = !pagamento && !estorno && !plano;
    // A hidden split would otherwise still count as typing in valores and show in the button's
    // caption.
    if (!com_partes) partes_.clear();
    achar("btnDesdobrarL", -1).Visible(com_partes);
    // The tags go where a line of its own is made: a refund follows its purchase, a plan is the
    // issuer's.
    for (const char* nome : {"lblEtiquetasL", "txtEtiquetasL"})
        if (vb::Control* c = controls().find(nome)) c->Visible(com_partes);
    mostrar_desdobramento();
    // lancar reads this box even while it is hidden, for interest or a fine for example, so it
    // must hold a valid number.
    if (!parcelado) caixa("txtParcelasL").Text("1");
    if (plano) sugerir_plano();
    else explicar_plano();
    lembrar(ParteLancamento);
}

// Every field is checked before the question and before anything is written; the first one at
// fault gets a balloon and the method returns false with the typing left in place.
bool FFaturaCartao::gravar_cartao(bool perguntar) {
    const std::int32_t conta = Conta();
    if (conta <= 0) {
        BalaoAtencao(lista("txtCartao"), "Escolha a conta do cartão.", 3);
        return false;
    }
    const auto fecha = numero(caixa("txtDiaFechamento").TextTrim(), 1, 31);
    if (!fecha) {
        BalaoAtencao(caixa("txtDiaFechamento"), "Informe o dia do fechamento, de 1 a 31.", 3);
        return false;
    }
    const auto vence = numero(caixa("txtDiaVencimento").TextTrim(), 1, 31);
    if (!vence || *vence == *fecha) {
        BalaoAtencao(caixa("txtDiaVencimento"),
                     vence ? "A fatura não fecha no dia em que vence." : "Informe o dia do vencimento, de 1 a 31.", 3);
        return false;
    }
    const auto taxa = taxa_digitada(caixa("txtIof").TextTrim());
    // A percentage from 0 to 100, both accepted. The comparison is in scaled units: 3,5 is 35000
    // against 100 times the scale.
    if (!taxa || taxa->scaled > 100 * vb::Currency::scale) {
        BalaoAtencao(caixa("txtIof"), "Informe a alíquota do IOF em porcentagem, como 3,5.", 3);
        return false;
    }
    // Blank: the card sets no minimum payment.
    std::optional<vb::Currency> minimo;
    if (const std::string t = caixa("txtMinimo").TextTrim(); !t.empty()) {
        minimo = taxa_digitada(t);
        if (!minimo || minimo->scaled > 100 * vb::Currency::scale) {
            BalaoAtencao(caixa("txtMinimo"),
                         "Informe o pagamento mínimo em porcentagem da fatura, como 15, ou deixe em branco se o cartão "
                         "não tem.",
                         3);
            return false;
        }
    }
    if (perguntar && MsgBoxSimples(cartao_ ? "Confirma as alterações?"
                              : "A conta passa a ser um cartão de crédito, com faturas. Confirma?",
                      vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
        return false;
    // Starts from the card as read, so whatever it holds that this window does not show is written
    // back unchanged. An account that is no card yet starts from an empty record.
    Cartao c = cartao_.value_or(Cartao{});
    c.conta = conta;
    c.dias = {*fecha, *vence};
    c.iof = *taxa;
    c.minimo = minimo;
    const std::int32_t cat = lista("txtCategoriaIof").CurrentItemData();
    c.categoria_iof = cat > 0 ? std::optional<std::int32_t>(cat) : std::nullopt;
    try {
        GravarCartao(c, hoje());
    } catch (const vb::Error& e) {
        // This error number is how the saving calls refuse a value; its text is shown and the
        // typing stays. Any other error is passed on.
        if (e.number() != static_cast<int>(vb::ErrorNumber::InvalidProcedureCall)) throw;
        MsgBoxEx("<b>Atenção</b>: " + e.description(), vb::vbExclamation);
        return false;
    }
    alterado_ = true;
    carregar_cartao();
    return true;
}

// Moves the closing and due dates of the shown invoice alone. datas_aceitas checks them against
// the card's cycle and gives the reason shown when they do not fit.
bool FFaturaCartao::gravar_datas(bool perguntar) {
    const auto f = FaturaMostrada();
    if (!f) {
        BalaoAtencao(caixa("txtFechamento"), "Este cartão ainda não tem faturas.", 3);
        return false;
    }
    const auto fecha = dia_da_caixa(caixa("txtFechamento"));
    if (!fecha) {
        BalaoAtencao(caixa("txtFechamento"), "Data inválida.", 3);
        return false;
    }
    const auto vence = dia_da_caixa(caixa("txtVencimento"));
    if (!vence) {
        BalaoAtencao(caixa("txtVencimento"), "Data inválida.", 3);
        return false;
    }
    std::string motivo;
    if (!CicloDoCartao(f->conta).datas_aceitas(f->mes, {*fecha, *vence}, &motivo)) {
        BalaoAtencao(caixa("txtFechamento"), motivo, 3);
        return false;
    }
    if (perguntar && MsgBoxSimples("As compras passam para a fatura que as novas datas indicam. Confirma as novas datas da fatura de " +
                          nome_da_fatura(f->mes) + "?",
                      vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
        return false;
    try {
        MudarDatas(f->conta, f->mes, {*fecha, *vence}, hoje());
    } catch (const vb::Error& e) {
        if (e.number() != static_cast<int>(vb::ErrorNumber::InvalidProcedureCall)) throw;
        MsgBoxEx("<b>Atenção</b>: " + e.description(), vb::vbExclamation);
        return false;
    }
    alterado_ = true;
    // Read again because purchases may now fall in other invoices; the same month stays on screen.
    ler_faturas(f->mes);
    return true;
}

// Saves the entry typed, in the invoice shown. The two plans have their own methods; a payment
// goes to Pagar, and the rest are gathered into one LancamentoDoCartao. Returns true only when
// something was written, which SalvarAlteracoes relies on.
bool FFaturaCartao::lancar(bool perguntar) {
    const auto f = FaturaMostrada();
    if (!cartao_ || !f) {
        BalaoAtencao(lista("txtCartao"), "Escolha um cartão de crédito.", 3);
        return false;
    }
    const auto l = static_cast<Lancar>(lista("txtTipo").CurrentItemData());
    if (l == Lancar::Antecipacao) return antecipar(perguntar);
    if (l == Lancar::Parcelamento) return parcelar(perguntar);
    const auto data = dia_da_caixa(caixa("txtDataL"));
    if (!data) {
        BalaoAtencao(caixa("txtDataL"), "Data inválida.", 3);
        return false;
    }
    const std::optional<vb::Currency> valor = ValorDaCaixa(caixa("txtValorL"));
    if (!valor) return false;
    if (valor->scaled <= 0) {
        BalaoAtencao(caixa("txtValorL"), "Informe o valor.", 2);
        return false;
    }
    const std::string historico = caixa("txtHistoricoL").TextTrim();
    if (l == Lancar::Pagamento) {
        const std::int32_t origem = lista("txtContaL").CurrentItemData();
        if (origem <= 0 || origem == f->conta) {
            BalaoAtencao(lista("txtContaL"), "Escolha a conta de onde sai o pagamento.", 3);
            return false;
        }
        if (perguntar && MsgBoxSimples("Confirma o pagamento de " + reais(*valor) + " da fatura de " + nome_da_fatura(f->mes) + "?",
                          vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
            return false;
        Pagar(f->conta, f->mes, origem, *data, *valor, historico, hoje());
    } else {
        LancamentoDoCartao lan;
        lan.conta = f->conta;
        lan.data = *data;
        lan.historico = historico;
        lan.valor = *valor;
        lan.plano.tipo = tipo_do_lancar(l);
        if (l == Lancar::EstornoCancelando || l == Lancar::EstornoCreditando) {
            const ItemDaFatura* item = compra_selecionada();
            if (!item) {
                BalaoAtencao(*grid_, "Selecione na lista a compra estornada.", 3);
                return false;
            }
            // A refund names the purchase it belongs to. cancelar separates the kind that cancels
            // instalments from the one that credits the amount; neither asks for category,
            // supplier or tags, whose fields are hidden.
            lan.plano.origem = item->codfin_comp;
            lan.plano.cancelar = l == Lancar::EstornoCancelando;
        } else {
            const std::int32_t cat = lista("txtContaL").CurrentItemData();
            if (cat <= 0) {
                BalaoAtencao(lista("txtContaL"), "Escolha a categoria.", 3);
                return false;
            }
            const std::int32_t contato = lista("txtContatoL").CurrentItemData();
            if (contato <= 0) {
                BalaoAtencao(lista("txtContatoL"), "Escolha o fornecedor.", 3);
                return false;
            }
            // The tags are checked before the question, so a wrong one stops the entry with
            // nothing written.
            if (auto* e = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtEtiquetasL"))) {
                const etiquetas::Lista lidas = etiquetas::Ler(e->Text());
                if (!lidas.erro.empty()) {
                    BalaoAtencao(*e, lidas.erro, 2);
                    return false;
                }
                lan.etiquetas = lidas.nomes;
            }
            lan.categoria = cat;
            lan.contato = contato;
            lan.partes = partes_;
            const auto n = numero(caixa("txtParcelasL").TextTrim(), 1, MaximoDeParcelas);
            if (!n) {
                BalaoAtencao(caixa("txtParcelasL"), "Informe de 1 a " + std::to_string(MaximoDeParcelas) + " parcelas.", 3);
                return false;
            }
            lan.plano.parcelas = *n;
        }
        if (perguntar && MsgBoxSimples("Confirma as alterações?", vb::vbYesNo + vb::vbQuestion) != vb::vbYes) return false;
        try {
            cartoes::Lancar(lan, hoje());
        } catch (const vb::Error& e) {
            if (e.number() != static_cast<int>(vb::ErrorNumber::InvalidProcedureCall)) throw;
            MsgBoxEx("<b>Atenção</b>: " + e.description(), vb::vbExclamation);
            return false;
        }
    }
    alterado_ = true;
    // The amount, the tags and the split are emptied so that a second click does not enter the
    // same thing again. The split goes before tipo_mudou, which renews the button's caption and
    // remembers the emptied fields.
    caixa("txtValorL").Text("0,00");
    if (vb::Control* e = controls().find("txtEtiquetasL")) dynamic_cast<pelisk::USTextBoxEx&>(*e).Text("");
    partes_.clear();
    ler_faturas(f->mes);
    tipo_mudou();
    // A purchase or a charge past the card's limit is taken, as the issuer may; it is said.
    if (l != Lancar::Pagamento && l != Lancar::EstornoCancelando && l != Lancar::EstornoCreditando)
        if (const std::string aviso = AvisoDeLimite(f->conta); !aviso.empty()) BalaoAtencao(caixa("txtValorL"), aviso, 2);
    return true;
}

// Starts a plan afresh: no discount or instalment amount, no total, and the smallest number each
// plan takes, 2 for a split and 1 for instalments brought forward. An empty total makes parcelar
// work it out from the instalment.
void FFaturaCartao::sugerir_plano() {
    const auto l = static_cast<Lancar>(lista("txtTipo").CurrentItemData());
    const auto f = FaturaMostrada();
    preenchendo_ = true;
    caixa("txtValorL").Text("0,00");
    caixa("txtTotalL").Text("");
    std::string parcelas = l == Lancar::Parcelamento ? "2" : "1";
    if (l == Lancar::Antecipacao) {
        // All the instalments still to come, as paying the purchase off is.
        const ItemDaFatura* item = compra_selecionada();
        const auto futuras = item && f ? ParcelasFuturas(f->conta, item->codfin_comp, hoje()) : std::vector<std::int64_t>{};
        if (!futuras.empty()) parcelas = std::to_string(futuras.size());
    }
    caixa("txtParcelasL").Text(parcelas);
    preenchendo_ = false;
    // Called directly, since the change handlers were held off while the boxes were filled.
    explicar_plano();
    lembrar(ParteLancamento);
}

// Builds the sentence that tells what the plan would do with the figures now typed; it saves
// nothing. For kinds that are no plan the text stays empty, which clears the label.
void FFaturaCartao::explicar_plano() {
    const auto l = static_cast<Lancar>(lista("txtTipo").CurrentItemData());
    auto& texto = controle<vb::Label>("lblPlanoL");
    const auto f = FaturaMostrada();
    std::string t;
    const auto n = numero(caixa("txtParcelasL").TextTrim(), 1, MaximoDeParcelas);
    if (l == Lancar::Antecipacao) {
        const ItemDaFatura* item = compra_selecionada();
        const auto futuras = item && f ? ParcelasFuturas(f->conta, item->codfin_comp, hoje()) : std::vector<std::int64_t>{};
        const Mes aberta = f ? CicloDoCartao(f->conta).fatura_de(hoje()) : Mes{};
        if (!item) t = "Selecione na lista a compra parcelada.";
        else if (futuras.empty()) t = item->descricao + ": nenhuma parcela a vencer depois da fatura aberta.";
        else {
            t = item->descricao + ": " + std::to_string(futuras.size()) + " a vencer";
            if (n && *n <= static_cast<int>(futuras.size())) {
                // The instalments brought forward are the last ones: with five of 100,00 to come
                // and 2 typed, the sum is 200,00, and a discount of 10,00 leaves 190,00. The test
                // above keeps the step back from the end inside the list.
                const std::int64_t soma = std::accumulate(futuras.end() - *n, futuras.end(), std::int64_t{0});
                const auto desconto = caixa("txtValorL").Amount().value;
                t += "; as " + std::to_string(*n) + " últimas (" + reais(moeda(soma)) + ")";
                if (desconto) t += " menos " + reais(*desconto) + " = " + reais(moeda(soma - centavos(*desconto)));
                t += " vão para a fatura de " + nome_da_fatura(aberta);
            }
        }
    } else if (l == Lancar::Parcelamento) {
        // An invoice closing today already counts as closed.
        if (!f || f->datas.fechamento > hoje()) t = "Só uma fatura fechada pode ser parcelada.";
        else if (f->restante.scaled <= 0) t = "Esta fatura não tem saldo a pagar.";
        else {
            t = "Restante " + reais(f->restante);
            const auto total = caixa("txtTotalL").Amount().value;
            // The interest is the total less what is left to pay: 1.000,00 left and a total of
            // 1.050,00 give 50,00. The first instalment falls in the month after the invoice
            // split.
            if (total && n && total->scaled > 0)
                t += "; " + std::to_string(*n) + " parcelas, total " + reais(*total) + ", juros " +
                     reais(moeda(centavos(*total) - centavos(f->restante))) + ", a partir de " + nome_da_fatura(f->mes.mais(1));
        }
    }
    texto.Caption(t);
}

// Reached through lancar, which has made sure that an invoice is shown. A discount of zero is
// allowed; only a box without a readable amount stops here.
bool FFaturaCartao::antecipar(bool perguntar) {
    const auto f = FaturaMostrada();
    const ItemDaFatura* item = compra_selecionada();
    if (!item) {
        BalaoAtencao(*grid_, "Selecione na lista a compra parcelada.", 3);
        return false;
    }
    const auto n = numero(caixa("txtParcelasL").TextTrim(), 1, MaximoDeParcelas);
    if (!n) {
        BalaoAtencao(caixa("txtParcelasL"), "Informe quantas parcelas antecipar.", 3);
        return false;
    }
    const std::optional<vb::Currency> desconto = ValorDaCaixa(caixa("txtValorL"));
    if (!desconto) return false;
    if (perguntar && MsgBoxSimples("Confirma a antecipação de " + std::to_string(*n) + " parcela(s) de " + item->descricao +
                                       " para a fatura aberta?",
                                   vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
        return false;
    // The lambda holds item by reference, which is sound because plano_gravado runs it before
    // ler_faturas empties itens_.
    return plano_gravado(f->mes, [&] { AnteciparParcelas(f->conta, item->codfin_comp, *n, *desconto, hoje()); });
}

// The common end of both plans: runs the saving call at once, shows a refusal as a message and
// returns false, or reads the invoices again at the given month and resets the entry's fields.
bool FFaturaCartao::plano_gravado(Mes mes, const std::function<void()>& gravar) {
    try {
        gravar();
    } catch (const vb::Error& e) {
        if (e.number() != static_cast<int>(vb::ErrorNumber::InvalidProcedureCall)) throw;
        MsgBoxEx("<b>Atenção</b>: " + e.description(), vb::vbExclamation);
        return false;
    }
    alterado_ = true;
    ler_faturas(mes);
    tipo_mudou();
    return true;
}

bool FFaturaCartao::parcelar(bool perguntar) {
    const auto f = FaturaMostrada();
    const auto n = numero(caixa("txtParcelasL").TextTrim(), 2, MaximoDeParcelas);
    if (!n) {
        BalaoAtencao(caixa("txtParcelasL"), "Informe de 2 a " + std::to_string(MaximoDeParcelas) + " parcelas.", 3);
        return false;
    }
    // The issuer's total where typed, else the instalment times their number.
    std::optional<vb::Currency> total;
    // A typed total wins, since the issuer's may differ from the instalments added up; the
    // instalment box is then not read at all.
    if (!caixa("txtTotalL").TextTrim().empty()) {
        total = ValorDaCaixa(caixa("txtTotalL"));
        if (!total) return false;
    } else {
        const auto parcela = ValorDaCaixa(caixa("txtValorL"));
        if (!parcela) return false;
        total = TotalDasParcelas(*n, *parcela);
    }
    if (total->scaled <= 0) {
        BalaoAtencao(caixa("txtValorL"), "Informe o valor da parcela ou o total.", 3);
        return false;
    }
    const std::int32_t cat = lista("txtContaL").CurrentItemData();
    if (perguntar && MsgBoxSimples("Confirma o parcelamento da fatura de " + nome_da_fatura(f->mes) + " em " + std::to_string(*n) +
                                       " parcelas, total " + reais(*total) + "?",
                                   vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
        return false;
    return plano_gravado(f->mes, [&] {
        ParcelarFatura({.conta = f->conta, .mes = f->mes, .parcelas = *n, .total = *total,
                        .categoria = cat > 0 ? std::optional<std::int32_t>(cat) : std::nullopt},
                       hoje());
    });
}

// One of two reports, on the screen or as a PDF: the invoices of the chosen card, or the
// instalments still to come. The second passes 0 where the first passes the card's account, so it
// needs no card chosen.
void FFaturaCartao::relatorio(bool faturas, bool pdf) {
    const std::int32_t conta = Conta();
    if (faturas && !cartao_) {
        BalaoAtencao(lista("txtCartao"), "Escolha um cartão de crédito.", 3);
        return;
    }
    const std::string titulo = faturas ? TituloFaturas : TituloParcelas;
    const std::string sql = faturas ? ConsultaFaturas(conta, hoje()) : ConsultaParcelasAVencer(0, hoje());
    // The query is run once just to see whether it has a row, so that an empty report is never
    // opened; the report is then given the same text of the query.
    if (Executar(sql)->EOF_()) {
        MsgBoxEx(faturas ? "<b>Atenção</b>: Este cartão ainda não tem faturas."
                         : "<b>Atenção</b>: Nenhuma compra parcelada tem parcelas a vencer.",
                 vb::vbExclamation);
        return;
    }
    if (!pdf) {
        vb::Screen().MousePointer = vb::vbArrowHourglass;
        ReportConfig(titulo, sql);
        vb::Screen().MousePointer = vb::vbDefault;
        return;
    }
    ExportarParaPdf(
        [&](bool exportar, const std::string& caminho) {
            ResultadoPesquisa r;
            r.linhas = true;
            r.relatorio = ReportConfig(titulo, sql, exportar, caminho);
            return r;
        },
        hWnd().id);
}

// The button tells whether the purchase is split and into how many parts, as in "Desdobrado (3)".
// The letter after "&" is the same in both captions, so the access key does not change.
void FFaturaCartao::mostrar_desdobramento() {
    if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("btnDesdobrarL")))
        b->Caption(partes_.empty() ? "D&esdobrar..." : "D&esdobrado (" + std::to_string(partes_.size()) + ")");
}

void FFaturaCartao::desdobrar() {
    FecharBalao();
    const std::optional<vb::Currency> valor = ValorDaCaixa(caixa("txtValorL"));
    if (!valor) return;
    if (valor->scaled <= 0) {
        BalaoAtencao(caixa("txtValorL"), "Informe o valor antes de desdobrar a compra.", 2);
        return;
    }
    auto& categoria = lista("txtContaL");
    const auto r = AbrirDesdobramento(*valor, partes_, categoria.ListIndex() >= 0 ? categoria.CurrentItemData() : 0,
                                      "Esta compra");
    // Without a result the earlier split stays as it was. The window may have been closed while
    // the other was open, and then its controls must not be touched.
    if (!r || !loaded()) return;
    partes_ = *r;
    mostrar_desdobramento();
}

// Opens the entry behind the selected line. Rows with no entry of their own have codfin 0 and do
// nothing, as does an entry whose header cannot be found.
void FFaturaCartao::abrir_linha() {
    if (!grid_ || grid_->Row() < 0) return;
    const std::int32_t i = grid_->RowData(grid_->Row());
    if (i < 0 || i >= static_cast<std::int32_t>(itens_.size())) return;
    const ItemDaFatura& it = itens_[static_cast<std::size_t>(i)];
    if (it.codfin == 0) return;
    const auto cab = LerCabecalho(it.codfin);
    if (!cab) return;
    // The entry's form; the invoices are read again when this window is back.
    ler_ao_voltar_ = true;
    AbrirLancamento(it.codfin, cab->tipo, cab->modo.value_or(0), this);
}

// Buttons 1 and 2 only move the list of invoices, within its ends; the list's change handler does
// the rest, including the question about typing not saved. Form_KeyDown comes in here with the
// same two numbers.
void FFaturaCartao::USBtn_Click(int Index) {
    passo("USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        switch (Index) {
        case 0: gravar_cartao(); break;
        case 1:
        case 2: {
            auto& l = lista("txtFatura");
            const int novo = l.ListIndex() + (Index == 1 ? -1 : 1);
            if (novo >= 0 && novo < l.ListCount()) l.ListIndex(novo);
            break;
        }
        case 3: gravar_datas(); break;
        case 4: lancar(); break;
        case 5: relatorio(true, false); break;
        case 6: relatorio(true, true); break;
        case 7: relatorio(false, false); break;
        case 8: relatorio(false, true); break;
        case 9: abrir_linha(); break;
        case 10: Unload(); break;
        default: break;
        }
    });
}

// Opens the window ready to pay one invoice of one card. The instance is fetched and tested again
// after Mostrar, because the window may not have stayed open.
void FFaturaCartao::MostrarParaPagar(vb::Form* dono, std::int32_t conta, Mes mes) {
    Mostrar(dono, conta);
    FFaturaCartao* f = Instancia();
    // Another card kept on screen (its typing kept at the question) is not the one to pay.
    if (!f || !f->loaded() || f->Conta() != conta) return;
    f->passo("MostrarParaPagar", [f, mes] { f->preparar_pagamento(mes); });
}

void FFaturaCartao::preparar_pagamento(Mes mes) {
    auto& l = lista("txtFatura");
    for (std::size_t i = 0; i < faturas_.size(); ++i)
        if (faturas_[i].mes == mes && static_cast<int>(i) != indice_) {
            // As the person's choice in the list: typing not saved is asked about first.
            l.ListIndex(static_cast<std::int32_t>(i));
            if (!FaturaMostrada() || FaturaMostrada()->mes != mes) return;
        }
    auto& tipo = lista("txtTipo");
    // Changing the kind runs tipo_mudou, which already suggests the payment; only when the kind
    // was set before must the suggestion be asked for here.
    if (static_cast<Lancar>(tipo.CurrentItemData()) != Lancar::Pagamento) setItemIndexByData(tipo, static_cast<int>(Lancar::Pagamento));
    // A payment typed and not saved stays as typed.
    else if (!alterada(ParteLancamento)) sugerir_pagamento();
    DefinirFoco(caixa("txtValorL"));
}

}  // namespace fintaro
