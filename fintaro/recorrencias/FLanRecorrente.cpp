#include "fintaro/recorrencias/FLanRecorrente.h"

#include <algorithm>

#include "fintaro/entries/FLancamento.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/valores.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/vb/intrinsics.h"

namespace fintaro {

namespace {

using recorrencias::Recorrencia;
using vencimentos::Ajuste;
using vencimentos::Dia;
using vencimentos::Fim;
using vencimentos::Periodo;

Dia hoje() { return static_cast<Dia>(vb::DateValueOf(vb::Now()).serial); }

std::string digitos(const std::string& texto) {
    std::string d;
    for (char c : texto)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// A whole number of 1 to 999 typed in a box; 0 when it says none.
int numero(const pelisk::USTextBoxEx& caixa) {
    const std::string d = digitos(caixa.TextTrim());
    if (d.empty() || d.size() > 3 || d != caixa.TextTrim()) return 0;
    return std::stoi(d);
}

void encher(pelisk::USComboBox& c, std::initializer_list<std::pair<const char*, int>> itens) {
    c.Clear();
    for (const auto& [texto, dado] : itens) c.AddItem(vb::Variant(std::string(texto)), dado);
    c.ListIndex(0);
}

void legenda(vb::Form& f, const char* nome, const std::string& texto) {
    if (auto* l = dynamic_cast<vb::Label*>(f.controls().find(nome))) l->Caption(texto);
}

}  // namespace

FLanRecorrente::FLanRecorrente(const char* nome, std::int32_t tipo) : tipo_(tipo) {
    RegistrarControlesLancamentos();
    Name(nome);
    form_file(ArquivoFormulario("FLanRecorrente"));
}

FLanRecorrente::~FLanRecorrente() = default;

void FLanRecorrente::Form_Load() {
    carregado_ = true;
    auto achar = [this]<class T>(T*& p, const char* nome) { p = dynamic_cast<T*>(controls().find(nome)); };
    achar(txtConta, "txtConta");
    achar(txtContato, "txtContato");
    achar(txtCategoria, "txtCategoria");
    achar(txtPeriodo, "txtPeriodo");
    achar(txtDia, "txtDia");
    achar(txtAjuste, "txtAjuste");
    achar(txtFim, "txtFim");
    achar(txtHistorico, "txtHistorico");
    achar(txtDocumento, "txtDocumento");
    achar(txtValor, "txtValor");
    achar(txtLinhaDigitavel, "txtLinhaDigitavel");
    achar(txtInicio, "txtInicio");
    achar(txtIntervalo, "txtIntervalo");
    achar(txtAte, "txtAte");
    achar(txtQuantidade, "txtQuantidade");

    const bool despesa = tipo_ == 1;
    // The form file, shared by both, names the form after itself: the main window finds the
    // open one by its own name to bring it to the front.
    Name(despesa ? "FLanDespesasR" : "FLanReceitasR");
    const std::string titulo = std::string(despesa ? "Despesas" : "Receitas") + " - Lançamento recorrente";
    Caption(titulo);
    if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->Caption(titulo);
    legenda(*this, "lblConta", despesa ? "Conta de débito:" : "Conta de crédito:");
    legenda(*this, "lblContato", despesa ? "Pagar para:" : "Receber de:");
    if (!despesa) {
        // An income has no boleto to read.
        for (const char* n : {"lblLinhaDigitavel", "txtLinhaDigitavel"})
            if (auto* c = controls().find(n)) c->Visible(false);
        txtLinhaDigitavel = nullptr;
    }

    setComboContas(*txtConta, false, true);
    if (despesa) setComboFornecedores(*txtContato, true);
    else setComboClientes(*txtContato, true);
    setComboCategorias(*txtCategoria, false);
    encher(*txtPeriodo, {{"Mensal", static_cast<int>(Periodo::Mensal)}, {"Anual", static_cast<int>(Periodo::Anual)}});
    encher(*txtDia, {{"No mesmo dia do primeiro vencimento", 0}, {"No último dia útil do mês", 1}});
    encher(*txtAjuste, {{"Adiar para o próximo dia útil", static_cast<int>(Ajuste::Proximo)},
                        {"Antecipar para o dia útil anterior", static_cast<int>(Ajuste::Anterior)},
                        {"Manter a data, mesmo sem expediente bancário", static_cast<int>(Ajuste::Manter)}});
    encher(*txtFim, {{"Sem data de término", static_cast<int>(Fim::Aberta)},
                     {"Até a data", static_cast<int>(Fim::AteData)},
                     {"Quantidade de vezes", static_cast<int>(Fim::Quantidade)}});
    txtInicio->Text(TextoDeData(vb::Today()));

    for (int i = 0; i <= 1; ++i)
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", i)))
            conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
    for (pelisk::USTextBoxEx* c : {txtValor, txtInicio, txtIntervalo, txtAte, txtQuantidade, txtHistorico})
        LigarBalao(*c, conexoes_);
    if (txtLinhaDigitavel) linha_.ligar(*txtLinhaDigitavel, *txtValor, *txtInicio, conexoes_);
    for (pelisk::USComboBox* c : {txtPeriodo, txtFim}) {
        auto f = c == txtPeriodo ? &FLanRecorrente::periodo_mudou : &FLanRecorrente::fim_mudou;
        conexoes_.emplace_back(c->Click.connect([this, f] { (this->*f)(); }));
        conexoes_.emplace_back(c->Change.connect([this, f] { (this->*f)(); }));
    }
    conexoes_.emplace_back(txtDia->Click.connect([this] { dia_mudou(); }));
    conexoes_.emplace_back(txtDia->Change.connect([this] { dia_mudou(); }));
    periodo_mudou();
    fim_mudou();
    if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->CenterOnScreenEx();
    Lembrar();
}

void FLanRecorrente::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    ComAlteracoes::Form_KeyDown(KeyCode, Shift);
    if (KeyCode != 0) EnterComoTab(*this, KeyCode);
}

void FLanRecorrente::Form_Unload(int& Cancel) {
    (void)Cancel;
    // The main window lists the occurrences just made.
    if (alterado_ && servicos().InicializarFuncoes) servicos().InicializarFuncoes();
    conexoes_.clear();
    FecharBalao();
    carregado_ = false;
    soltar_instancia();
}

void FLanRecorrente::periodo_mudou() {
    const bool mensal = txtPeriodo->CurrentItemData() != static_cast<int>(Periodo::Anual);
    legenda(*this, "lblUnidade", mensal ? "mês(es)" : "ano(s)");
    // A yearly bill falls on its day; the last business day is a month's rule.
    if (!mensal) txtDia->ListIndex(0);
    txtDia->Enabled(mensal);
    dia_mudou();
}

void FLanRecorrente::dia_mudou() { txtAjuste->Enabled(!(txtDia->Enabled() && txtDia->CurrentItemData() == 1)); }

void FLanRecorrente::fim_mudou() {
    const int fim = txtFim->CurrentItemData();
    txtAte->Enabled(fim == static_cast<int>(Fim::AteData));
    txtQuantidade->Enabled(fim == static_cast<int>(Fim::Quantidade));
}

std::optional<Recorrencia> FLanRecorrente::montar() {
    Recorrencia r;
    r.tipo = tipo_;
    if (txtConta->CurrentItemData() <= 0) {
        BalaoAtencao(*txtConta, "Selecione a conta do lançamento.", 3);
        return std::nullopt;
    }
    r.conta = txtConta->CurrentItemData();
    if (txtContato->CurrentItemData() > 0) r.contato = txtContato->CurrentItemData();
    if (txtCategoria->CurrentItemData() <= 0) {
        BalaoAtencao(*txtCategoria, "Selecione a categoria do lançamento.", 3);
        return std::nullopt;
    }
    r.categoria = txtCategoria->CurrentItemData();
    r.historico = txtHistorico->TextTrim();
    r.documento = txtDocumento->TextTrim();
    if (!linha_.aceita()) return std::nullopt;
    const std::optional<vb::Currency> valor = ValorDaCaixa(*txtValor);
    if (!valor) return std::nullopt;
    if (valor->scaled <= 0) {
        BalaoAtencao(*txtValor, "Informe o valor.", 2);
        return std::nullopt;
    }
    r.valor = *valor;
    const std::optional<vb::Date> inicio = DataDeTexto(txtInicio->TextTrim());
    if (!inicio) {
        BalaoAtencao(*txtInicio, "Data inválida.", 3);
        return std::nullopt;
    }
    vencimentos::Serie& s = r.serie;
    s.inicio = static_cast<Dia>(inicio->serial);
    s.periodo = static_cast<Periodo>(std::max(0, txtPeriodo->CurrentItemData()));
    s.intervalo = numero(*txtIntervalo);
    if (s.intervalo < 1) {
        BalaoAtencao(*txtIntervalo, s.periodo == Periodo::Anual ? "Informe de quantos em quantos anos o lançamento se repete."
                                                               : "Informe de quantos em quantos meses o lançamento se repete.",
                     2);
        return std::nullopt;
    }
    s.ultimo_dia_util = s.periodo == Periodo::Mensal && txtDia->CurrentItemData() == 1;
    s.ajuste = static_cast<Ajuste>(std::max(0, txtAjuste->CurrentItemData()));
    s.fim = static_cast<Fim>(std::max(0, txtFim->CurrentItemData()));
    if (s.fim == Fim::AteData) {
        const std::optional<vb::Date> ate = DataDeTexto(txtAte->TextTrim());
        if (!ate) {
            BalaoAtencao(*txtAte, "Data inválida.", 3);
            return std::nullopt;
        }
        s.ate = static_cast<Dia>(ate->serial);
        if (s.ate < s.inicio) {
            BalaoAtencao(*txtAte, "A data do último vencimento não pode ser anterior à do primeiro.", 3);
            return std::nullopt;
        }
    } else if (s.fim == Fim::Quantidade) {
        s.quantidade = numero(*txtQuantidade);
        if (s.quantidade < 1) {
            BalaoAtencao(*txtQuantidade, "Informe quantas vezes o lançamento se repete.", 2);
            return std::nullopt;
        }
    }
    return r;
}

bool FLanRecorrente::gravar(const Recorrencia& r) {
    try {
        // A lost link is asked about inside, the form and its typing kept until the series is stored.
        ultima_ = recorrencias::CriarRecorrencia(r, hoje(), Name());
    } catch (const vb::Error& e) {
        // The series' own rules speak in words the person can act on.
        if (e.number() == static_cast<std::int32_t>(vb::ErrorNumber::InvalidProcedureCall))
            MsgBoxEx("<b>Atenção</b>: " + e.description(), vb::vbExclamation);
        else
            TratarErro(Name(), "SalvarTbl", e.number(), e.description(), 0);
        return false;
    }
    alterado_ = true;
    Lembrar();
    return true;
}

void FLanRecorrente::SalvarTbl() {
    FecharBalao();
    std::optional<Recorrencia> r = montar();
    if (!r) return;
    if (MsgBoxSimples("Confirma as alterações?", vb::vbYesNo + vb::vbQuestion) != vb::vbYes) return;
    com::Ref<vb::Form> manter(this);
    if (!gravar(*r) || !loaded()) return;
    const std::string palavra = tipo_ == 1 ? "despesa" : "receita";
    if (MsgBoxSimples("Alterações efetuadas com sucesso. Você deseja cadastrar uma nova " + palavra + " recorrente?",
                      vb::vbYesNo + vb::vbQuestion) == vb::vbYes)
        LimparCampos();
    else
        Unload();
}

bool FLanRecorrente::SalvarAlteracoes() {
    FecharBalao();
    std::optional<Recorrencia> r = montar();
    return r && gravar(*r);
}

void FLanRecorrente::LimparCampos() {
    for (pelisk::USTextBoxEx* c : {txtHistorico, txtDocumento, txtLinhaDigitavel, txtAte, txtQuantidade})
        if (c) c->Text("");
    txtValor->Text("0,00");
    txtIntervalo->Text("1");
    txtInicio->Text(TextoDeData(vb::Today()));
    for (pelisk::USComboBox* c : {txtPeriodo, txtDia, txtAjuste, txtFim}) c->ListIndex(0);
    periodo_mudou();
    fim_mudou();
    Lembrar();
    DefinirFoco(*txtConta);
}

void FLanRecorrente::USBtn_Click(int Index) {
    Rotina(Name(), "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        if (Index == 0) SalvarTbl();
        if (Index == 1) Unload();
    });
}

FLanDespesasR::FLanDespesasR() : FLanRecorrente("FLanDespesasR", 1) {}
FLanDespesasR& FLanDespesasR::Obter() { return InstanciaPadrao<FLanDespesasR>::obter(); }
FLanDespesasR* FLanDespesasR::Instancia() { return InstanciaPadrao<FLanDespesasR>::atual().get(); }
void FLanDespesasR::soltar_instancia() { InstanciaPadrao<FLanDespesasR>::soltar(this); }

FLanReceitasR::FLanReceitasR() : FLanRecorrente("FLanReceitasR", 0) {}
FLanReceitasR& FLanReceitasR::Obter() { return InstanciaPadrao<FLanReceitasR>::obter(); }
FLanReceitasR* FLanReceitasR::Instancia() { return InstanciaPadrao<FLanReceitasR>::atual().get(); }
void FLanReceitasR::soltar_instancia() { InstanciaPadrao<FLanReceitasR>::soltar(this); }

}  // namespace fintaro
