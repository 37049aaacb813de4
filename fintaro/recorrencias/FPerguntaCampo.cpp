#include "fintaro/recorrencias/FPerguntaCampo.h"

#include "fintaro/entries/FLancamento.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/valores.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "pelisk2012/textinput/number_text.h"
#include "platform/base/datetime.h"
#include "platform/base/format.h"
#include "platform/base/vbstring.h"
#include "platform/base/variant.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"

namespace fintaro {

namespace {

constexpr win::UINT_PTR TimerDoValor = 0x5E31;

std::optional<std::string> perguntar(FPerguntaCampo::Tipo tipo, const std::string& titulo, const std::string& pergunta,
                                     const std::string& inicial, vb::Form* dono) {
    if (RespostaDoCampo) return RespostaDoCampo(pergunta);
    com::Ref<FPerguntaCampo> f = com::make_ref<FPerguntaCampo>();
    f->preparar(tipo, titulo, pergunta, inicial);
    f->Show(1, dono);
    return f->Resposta();
}

}  // namespace

std::optional<vencimentos::Dia> PerguntarData(const std::string& titulo, const std::string& pergunta,
                                              vencimentos::Dia inicial, vb::Form* dono) {
    const auto texto = perguntar(FPerguntaCampo::Tipo::Data, titulo, pergunta,
                                 TextoDeData(vb::Date{static_cast<double>(inicial)}), dono);
    if (!texto) return std::nullopt;
    const auto d = DataDeTexto(*texto);
    if (!d) return std::nullopt;
    return static_cast<vencimentos::Dia>(d->serial);
}

std::optional<vb::Currency> PerguntarValor(const std::string& titulo, const std::string& pergunta, vb::Currency inicial,
                                           vb::Form* dono) {
    // With its cents, as every amount box shows one: "250,00".
    const auto texto =
        perguntar(FPerguntaCampo::Tipo::Valor, titulo, pergunta, vb::Format(vb::Variant(inicial), "#,##0.00"), dono);
    if (!texto) return std::nullopt;
    // The Brazilian form as the amount boxes read it: "1.234,56".
    pelisk::textinput::AmountOptions o;
    o.allow_negative = false;
    const auto lido = pelisk::textinput::read_amount(*texto, o);
    if (!lido.value || lido.value->scaled <= 0) return std::nullopt;
    return lido.value;
}

FPerguntaCampo::FPerguntaCampo() {
    RegistrarControlesLancamentos();
    Name("FPerguntaCampo");
    form_file(ArquivoFormulario("FPerguntaCampo"));
}

FPerguntaCampo::~FPerguntaCampo() = default;

void FPerguntaCampo::preparar(Tipo tipo, const std::string& titulo, const std::string& pergunta,
                              const std::string& inicial) {
    tipo_ = tipo;
    titulo_ = titulo;
    pergunta_ = pergunta;
    inicial_ = inicial;
}

void FPerguntaCampo::Form_Load() {
    Caption(titulo_);
    if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->Caption(titulo_);
    if (auto* l = dynamic_cast<vb::Label*>(controls().find("lblPergunta"))) l->Caption(pergunta_);
    auto* data = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtData"));
    auto* valor = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtValor"));
    pelisk::USTextBoxEx* caixa = tipo_ == Tipo::Data ? data : valor;
    (tipo_ == Tipo::Data ? valor : data)->Visible(false);
    caixa->Text(inicial_);
    LigarBalao(*caixa, conexoes_);
    if (tipo_ == Tipo::Valor) {
        // An amount box shows its bare figure while it is typed in ("250"): the amount offered
        // keeps its cents there, chosen whole so that typing replaces it.
        // Written once the window has given the box the keyboard (and the box its bare form).
        win::SetTimer(hWnd(), TimerDoValor, 10, [this, caixa](win::HWND h, win::UINT, win::UINT_PTR id, win::DWORD) {
            const win::HWND foco = win::GetFocus();
            const win::HWND h_caixa = caixa->vb::Control::hWnd();
            if (loaded() && foco != h_caixa && !win::IsChild(h_caixa, foco)) return;
            win::KillTimer(h, id);
            if (!loaded()) return;
            caixa->Text(inicial_);
            caixa->SelStart(0);
            caixa->SelLength(static_cast<std::int32_t>(vb::Len(inicial_)));
        });
    }
    for (int i = 0; i <= 1; ++i)
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", i)))
            conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
    if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->CenterOnScreenEx();
    DefinirFoco(*caixa);
}

void FPerguntaCampo::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    TeclaDaPergunta(KeyCode, Shift, [this](int i) { USBtn_Click(i); });
}

void FPerguntaCampo::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharBalao();
    conexoes_.clear();
}

void FPerguntaCampo::USBtn_Click(int Index) {
    Rotina(Name(), "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        if (Index == 1) {
            resposta_.reset();
            Unload();
            return;
        }
        auto& caixa = *dynamic_cast<pelisk::USTextBoxEx*>(controls().find(tipo_ == Tipo::Data ? "txtData" : "txtValor"));
        if (tipo_ == Tipo::Data) {
            if (!DataDeTexto(caixa.TextTrim())) {
                BalaoAtencao(caixa, "Data inválida.", 3);
                return;
            }
        } else {
            const auto v = ValorDaCaixa(caixa);
            if (!v) return;
            if (v->scaled <= 0) {
                BalaoAtencao(caixa, "Informe o valor.", 2);
                return;
            }
        }
        resposta_ = caixa.TextTrim();
        Unload();
    });
}

}  // namespace fintaro
