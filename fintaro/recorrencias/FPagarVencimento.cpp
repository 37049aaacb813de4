#include "fintaro/recorrencias/FPagarVencimento.h"

#include "fintaro/entries/FLancamento.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/conexao.h"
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
#include "platform/base/format.h"
#include "platform/base/variant.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"

namespace fintaro {

namespace {

std::string dia(recorrencias::Dia d) { return TextoDeData(vb::Date{static_cast<double>(d)}); }
std::string valor(vb::Currency c) { return vb::Format(vb::Variant(c), "#,##0.00"); }

// A refusal of the books (paid or changed on another computer meanwhile) is the person's to
// read; any other failure goes on to the error report.
bool escrever(const std::function<void()>& fazer) {
    try {
        fazer();
        return true;
    } catch (const vb::Error& e) {
        if (e.number() != static_cast<int>(vb::ErrorNumber::InvalidProcedureCall)) throw;
        MsgBoxEx("<b>Atenção</b>: " + e.description(), vb::vbExclamation);
        return false;
    }
}

}  // namespace

std::optional<VencimentoAtrasado> LerVencimentoAtrasado(std::int32_t codfin_comp, recorrencias::Dia hoje) {
    auto rs = Executar("Select d.C_CODFIN, d.C_DATA, d.C_VALOR, d.C_HISTORICO, f.C_CODCTA From tbl_financeiro_comp d Join "
                       "tbl_financeiro f On f.C_CODFIN = d.C_CODFIN Where d.C_CODFIN_COMP=? And d.C_CONCLUIDO=0 And "
                       "d.C_DATA < ? And f.C_TIPO In (0, 1)",
                       {vb::Variant(codfin_comp), vb::Variant(vb::Date{static_cast<double>(hoje)})});
    if (rs->EOF_()) return std::nullopt;
    VencimentoAtrasado v;
    v.codfin = CampoInteiro(*rs, "C_CODFIN");
    v.codfin_comp = codfin_comp;
    v.conta = CampoInteiro(*rs, "C_CODCTA");
    v.data = static_cast<recorrencias::Dia>(rs->Fields("C_DATA").Value().to_date().serial);
    v.valor = rs->Fields("C_VALOR").Value().to_currency();
    v.historico = CampoTexto(*rs, "C_HISTORICO");
    const auto o = recorrencias::OcorrenciaDoLancamento(v.codfin);
    if (!o) return std::nullopt;
    v.ocorrencia = *o;
    return v;
}

bool PagarVencimentoAtrasado(const VencimentoAtrasado& v, recorrencias::Dia hoje, vb::Form* dono) {
    std::optional<Pagamento> p;
    if (RespostaDoPagamento) {
        p = RespostaDoPagamento(v, hoje);
    } else {
        com::Ref<FPagarVencimento> f = com::make_ref<FPagarVencimento>();
        f->preparar(v, hoje);
        f->Show(1, dono);
        p = f->Resposta();
    }
    if (!p) return false;
    return escrever(
        [&] { recorrencias::PagarVencimento(v.codfin_comp, v.data, v.valor, p->data, p->valor, p->conta, "TPrincipal"); });
}

bool PularVencimentoAtrasado(const VencimentoAtrasado& v, vb::Form* dono) {
    (void)dono;
    if (MsgBoxEx("<b>Atenção</b>: Pular o vencimento de " + dia(v.data) + " (" + v.historico + ", " + valor(v.valor) +
                     ")? Ele não será pago nem lançado de novo.",
                 vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes)
        return false;
    return escrever([&] { recorrencias::PularOcorrencia(v.ocorrencia.recorrencia, v.ocorrencia.numero, "TPrincipal"); });
}

FPagarVencimento::FPagarVencimento() {
    RegistrarControlesLancamentos();
    Name("FPagarVencimento");
    form_file(ArquivoFormulario("FPagarVencimento"));
}

FPagarVencimento::~FPagarVencimento() = default;

void FPagarVencimento::preparar(const VencimentoAtrasado& v, recorrencias::Dia hoje) {
    v_ = v;
    hoje_ = hoje;
}

void FPagarVencimento::Form_Load() {
    if (auto* l = dynamic_cast<vb::Label*>(controls().find("lblPergunta")))
        l->Caption("Pagar " + v_.historico + ", vencido em " + dia(v_.data) + ", de " + valor(v_.valor) + ":");
    auto& data = dynamic_cast<pelisk::USTextBoxEx&>(controls().Item("txtData"));
    auto& caixa_valor = dynamic_cast<pelisk::USTextBoxEx&>(controls().Item("txtValor"));
    auto& conta = dynamic_cast<pelisk::USComboBox&>(controls().Item("cmbConta"));
    data.Text(dia(hoje_));
    caixa_valor.Text(valor(v_.valor));
    setComboContas(conta, false, false);
    setItemIndexByData(conta, v_.conta);
    LigarBalao(data, conexoes_);
    LigarBalao(caixa_valor, conexoes_);
    for (int i = 0; i <= 1; ++i)
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", i)))
            conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
    if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->CenterOnScreenEx();
    DefinirFoco(data);
}

void FPagarVencimento::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    // An open list of accounts takes its own Enter and Esc.
    auto& conta = dynamic_cast<pelisk::USComboBox&>(controls().Item("cmbConta"));
    if (conta.list_open()) return;
    TeclaDaPergunta(KeyCode, Shift, [this](int i) { USBtn_Click(i); });
}

void FPagarVencimento::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharBalao();
    conexoes_.clear();
}

void FPagarVencimento::USBtn_Click(int Index) {
    Rotina(Name(), "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        if (Index == 1) {
            resposta_.reset();
            Unload();
            return;
        }
        auto& data = dynamic_cast<pelisk::USTextBoxEx&>(controls().Item("txtData"));
        auto& caixa_valor = dynamic_cast<pelisk::USTextBoxEx&>(controls().Item("txtValor"));
        auto& conta = dynamic_cast<pelisk::USComboBox&>(controls().Item("cmbConta"));
        const auto d = DataDeTexto(data.TextTrim());
        if (!d) {
            BalaoAtencao(data, "Data inválida.", 3);
            return;
        }
        const auto v = ValorDaCaixa(caixa_valor);
        if (!v) return;
        if (v->scaled <= 0) {
            BalaoAtencao(caixa_valor, "Informe o valor pago.", 2);
            return;
        }
        if (conta.ListIndex() < 0 || conta.CurrentItemData() <= 0) {
            BalaoAtencao(conta, "Informe a conta do pagamento.", 2);
            return;
        }
        resposta_ = Pagamento{static_cast<recorrencias::Dia>(d->serial), *v, conta.CurrentItemData()};
        Unload();
    });
}

}  // namespace fintaro
