/*
 * Puts credit card behaviour into an expense entry form: it shows which invoice a purchase falls
 * in, lets the person choose instalments, and has the resulting plan written with the entry.
 * Control changes lead to atualizar, which keeps the account's card in cartao_ and rebuilds the
 * invoice text. Opening an entry goes through carregado and a blank form through limpo; both reset
 * the plan state before refreshing. On saving, verificar must refuse a bad instalment count before
 * ao_gravar, because plano turns such a count into 1. Forms may lack some controls, so the
 * pointers to them are tested before use.
 */
#include "fintaro/cartoes/no_lancamento.h"

#include "fintaro/cartoes/avisos_do_cartao.h"

#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"

namespace fintaro::cartoes {

namespace {

// Gives null both when the form has no control of that name and when the control is of another
// type, so a caller needs only one test.
template <class T>
T* achar(vb::Form& f, const char* nome) {
    return dynamic_cast<T*>(f.controls().find(nome));
}

// "1.234,56", as the invoice shows amounts.
std::string reais(std::int64_t centavos) { return vb::Format(vb::Variant(moeda(centavos)), "#,##0.00"); }

}  // namespace

// The handlers connected here capture this, while the connections live in the caller's vector:
// they must be dropped before this object is destroyed.
CartaoNoLancamento::CartaoNoLancamento(vb::Form& form, std::int32_t tipo, std::vector<com::ScopedConnection>& conexoes)
    : form_(form), tipo_(tipo) {
    conta_ = achar<pelisk::USComboBox>(form, "txtConta");
    data_ = achar<pelisk::USTextBoxEx>(form, "txtData");
    valor_ = achar<pelisk::USTextBoxEx>(form, "txtValor");
    concluido_ = achar<pelisk::USCheckBox>(form, "txtConcluido");
    fatura_ = achar<vb::Label>(form, "lblFatura");
    rotulo_parcelas_ = achar<vb::Label>(form, "lblParcelas");
    parcelas_ = achar<pelisk::USTextBoxEx>(form, "txtParcelas");
    resto_ = achar<pelisk::USComboBox>(form, "txtRestoParcela");
    exterior_ = achar<pelisk::USCheckBox>(form, "chkExterior");
    // The item data 1 and 2 are what plano reads back, so they must change together. The list is
    // filled before its handler is connected, so filling it causes no refresh.
    if (resto_) {
        resto_->Clear();
        resto_->AddItem(vb::Variant("resto na 1ª parcela"), 1);
        resto_->AddItem(vb::Variant("resto na última"), 2);
        resto_->ListIndex(0);
    }
    try {
        calendario_ = recorrencias::CalendarioAtual();
    } catch (const vb::Error&) {
        // Without the person's holidays the national ones still say when an invoice is payable.
    }
    auto mudou = [this] { atualizar(); };
    if (conta_) {
        conexoes.emplace_back(conta_->ListIndexChange.connect(mudou));
        conexoes.emplace_back(conta_->Click.connect(mudou));
    }
    for (pelisk::USTextBoxEx* caixa : {data_, valor_, parcelas_})
        if (caixa) conexoes.emplace_back(caixa->Change.connect(mudou));
    if (resto_) conexoes.emplace_back(resto_->ListIndexChange.connect(mudou));
    if (exterior_) conexoes.emplace_back(exterior_->Click.connect(mudou));
    atualizar();
}

// A missing or empty box counts as 1 instalment; a character that is not a digit, a zero or a
// number above MaximoDeParcelas gives 0, which verificar refuses. The limit is tested after each
// digit, so a long run of digits cannot overflow n.
int CartaoNoLancamento::parcelas() const {
    if (!parcelas_) return 1;
    const std::string t = parcelas_->TextTrim();
    if (t.empty()) return 1;
    int n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
        if (n > MaximoDeParcelas) return 0;
    }
    return n;
}

// Starts from the loaded plan so that what the form has no control for is kept. A count of 0
// becomes 1 so the text can still be built while the person types. With 3 instalments and the rest
// in the last, resto_em is 3; with 1 instalment it is 1 either way.
Plano CartaoNoLancamento::plano() const {
    Plano p = carregado_;
    const int n = parcelas();
    p.parcelas = n >= 1 ? n : 1;
    p.resto_em = resto_ && resto_->CurrentItemData() == 2 ? p.parcelas : 1;
    p.exterior = exterior_ && exterior_->Value() != 0;
    return p;
}

void CartaoNoLancamento::atualizar() {
    const std::int32_t conta = conta_ ? conta_->CurrentItemData() : -1;
    // The card is read again only when the account differs from the one held, or after carregado
    // or limpo dropped it. The done box is therefore ticked on that reading and not at every
    // keystroke.
    if (!cartao_ || cartao_->conta != conta) {
        cartao_.reset();
        try {
            if (conta > 0) cartao_ = LerCartao(conta);
        } catch (const vb::Error&) {
            // A lost link: the form's own save tells of it.
        }
        // A purchase on the card is done once bought: the invoice's payment settles it.
        if (cartao_ && concluido_) concluido_->Value(1);
    }
    const bool cartao = cartao_.has_value();
    const bool simples = parcelas_ != nullptr;
    for (vb::Control* c : std::initializer_list<vb::Control*>{rotulo_parcelas_, parcelas_, resto_, exterior_})
        if (c) c->Visible(cartao && simples);
    // Narrows what the loop above set: with a single instalment there is no remainder to place.
    if (resto_) resto_->Visible(cartao && simples && parcelas() > 1);
    if (!fatura_) return;
    fatura_->Visible(cartao);
    if (!cartao) return;
    std::string texto;
    const auto dia = data_ ? DataDeTexto(data_->TextTrim()) : std::nullopt;
    if (!dia) {
        texto = "Cartão: informe a data da compra para saber a fatura.";
    } else {
        try {
            const Dia d = static_cast<Dia>(dia->serial);
            texto = "Cartão: " + TextoDaFatura(cartao_->conta, d, calendario_);
            // A purchase a closed invoice billed stays there as billed: what the person changes
            // now is a line of the open invoice.
            if (faturada_ && cartao_->conta == conta_carregada_) {
                // Replaces the text only while the account is still the one the entry was loaded
                // with; the instalments and IOF below are still appended to it.
                const Dia hoje = static_cast<Dia>(vb::Today().serial);
                texto = "Cartão: fatura de " + nome_da_fatura(*faturada_) +
                        " já fechada: o que mudar vai como ajuste na fatura de " +
                        nome_da_fatura(CicloDoCartao(cartao_->conta).fatura_de(hoje));
            }
            const Plano p = plano();
            std::optional<vb::Currency> valor;
            if (valor_) valor = valor_->Amount().value;
            if (simples && p.parcelas > 1) {
                // The first instalment falls in the purchase's own invoice, hence the minus 1: 3
                // instalments starting in March end in May.
                const Mes ultima = CicloDoCartao(cartao_->conta).fatura_de(d).mais(p.parcelas - 1);
                texto += "; " + std::to_string(p.parcelas) + " parcelas até " + nome_da_fatura(ultima);
                if (valor && valor->scaled > 0) {
                    // The instalment carrying the remainder is said first, then the others if they
                    // differ: 1.000,00 in 3 with the rest in the first reads "(333,34 e 333,33)",
                    // and 90,00 in 3 just "(30,00)".
                    const auto v = dividir(centavos(*valor), p.parcelas, p.resto_em);
                    texto += " (" + reais(v[static_cast<std::size_t>(p.resto_em - 1)]);
                    if (v.front() != v.back()) texto += " e " + reais(p.resto_em == 1 ? v.back() : v.front());
                    texto += ")";
                }
            }
            // Worked out on the whole purchase, not on one instalment.
            if (simples && p.exterior && valor && valor->scaled > 0)
                texto += "; IOF " + reais(iof(centavos(*valor), cartao_->iof.scaled));
        } catch (const vb::Error&) {
            // Drops whatever part of the text was already built, so a failed reading leaves no
            // half sentence.
            texto = "Cartão de crédito";
        }
    }
    fatura_->Caption(texto);
}

// The entry's first row, by lowest C_CODFIN_COMP, stands for the whole entry. The plan and
// faturada_ are set before the controls, since changing those can call atualizar, which reads
// both. If no row is found the default plan stays and faturada_ is empty, so conta_carregada_ is
// not consulted.
void CartaoNoLancamento::carregado(std::int32_t codfin) {
    carregado_ = Plano{};
    faturada_.reset();
    auto rs = Executar("Select d.C_CODFIN_COMP, f.C_CODCTA From tbl_financeiro_comp d Join tbl_financeiro f On f.C_CODFIN "
                       "= d.C_CODFIN Where d.C_CODFIN=? Order By d.C_CODFIN_COMP Limit 1",
                       {vb::Variant(codfin)});
    if (!rs->EOF_()) {
        const std::int32_t comp = CampoInteiro(*rs, "C_CODFIN_COMP");
        carregado_ = PlanoDaLinha(comp);
        conta_carregada_ = CampoInteiro(*rs, "C_CODCTA");
        faturada_ = FaturaQueCobrou(comp, static_cast<Dia>(vb::Today().serial));
    }
    if (parcelas_) parcelas_->Text(std::to_string(carregado_.parcelas));
    // The second choice is taken only for a real last instalment: resto_em 3 of 3 selects it, 1 of
    // 1 does not.
    if (resto_) resto_->ListIndex(carregado_.resto_em > 1 && carregado_.resto_em == carregado_.parcelas ? 1 : 0);
    if (exterior_) exterior_->Value(carregado_.exterior ? 1 : 0);
    cartao_.reset();
    atualizar();
}

void CartaoNoLancamento::limpo() {
    carregado_ = Plano{};
    faturada_.reset();
    if (parcelas_) parcelas_->Text("1");
    if (resto_) resto_->ListIndex(0);
    if (exterior_) exterior_->Value(0);
    cartao_.reset();
    atualizar();
}

// Off the card, or on a form without the instalments box, there is nothing to check.
bool CartaoNoLancamento::verificar() {
    if (!cartao_ || !parcelas_) return true;
    if (parcelas() < 1) {
        BalaoAtencao(*parcelas_, "Informe de 1 a " + std::to_string(MaximoDeParcelas) + " parcelas.", 2);
        return false;
    }
    return true;
}

void CartaoNoLancamento::ao_gravar(const CabecalhoLancamento& cab, std::vector<ParcelaLancamento>& ps) {
    // Only the single form writes a plan: the instalment form's rows are purchases each.
    if (!parcelas_ || ps.size() != 1) return;
    const bool cartao = cartao_ && cartao_->conta == cab.conta;
    if (cartao) ps[0].concluido = true;
    // Also off the card: a plan and an IOF the entry had go with the card.
    const Plano p = cartao ? plano() : Plano{};
    // Copied by value because the function set below runs after this method has returned.
    const std::int32_t codigo = cab.codigo, conta = cab.conta, tipo = cab.tipo;
    GravarComOLancamento = [p, codigo, conta, tipo](const CabecalhoLancamento& c, const std::vector<ParcelaLancamento>& v) {
        // Another road of the save (an occurrence saved through its series) never takes it.
        if (c.conta != conta || c.tipo != tipo || (codigo != 0 && c.codigo != codigo)) return;
        GravarPlano(c, v, p);
    };
}

// An expense on the card that leaves its lines past the limit: said, the save done.
std::string CartaoNoLancamento::aviso_gravado(const CabecalhoLancamento& cab, const std::vector<ParcelaLancamento>&) {
    if (cab.tipo != TipoDespesa || !cartao_ || cartao_->conta != cab.conta) return {};
    return AvisoDeLimite(cab.conta);
}

// Forms are recognised by their lblFatura control alone; for others the null result means no
// extension.
void InstalarCartoesNosLancamentos() {
    CriarExtensaoLancamento = [](vb::Form& form, std::int32_t tipo,
                                 std::vector<com::ScopedConnection>& conexoes) -> std::unique_ptr<ExtensaoLancamento> {
        // Only the expense forms have the card's controls.
        if (!form.controls().find("lblFatura")) return nullptr;
        return std::make_unique<CartaoNoLancamento>(form, tipo, conexoes);
    };
}

}  // namespace fintaro::cartoes
