#include "fintaro/entries/linha_digitavel.h"

#include <string>

#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/vencimentos/boleto.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/base/format.h"
#include "platform/base/vbstring.h"
#include "platform/base/variant.h"

namespace fintaro {

namespace {

using vencimentos::Completude;

vencimentos::Dia hoje() { return static_cast<vencimentos::Dia>(vb::Today().serial); }

vencimentos::LeituraBoleto ler_caixa(pelisk::USTextBoxEx& linha) { return vencimentos::ler_boleto(linha.Text(), hoje()); }

void recusar(pelisk::USTextBoxEx& linha, const vencimentos::ErroBoleto& erro) {
    // A line that is no more than its own field needs no "(linha digitável)" after the box's name.
    BalaoAtencao(linha, erro.campo == "linha digitável" ? "Linha digitável: " + erro.motivo
                                                        : "Linha digitável (" + erro.campo + "): " + erro.motivo,
                 3);
}

std::string reais(vb::Currency v) { return "R$ " + vb::Format(vb::Variant(v), "#,##0.00"); }
std::string dia(vencimentos::Dia d) { return TextoDeData(vb::Date{static_cast<double>(d)}); }

// An amount box holds the person's amount when it holds one other than zero.
bool tem_valor(pelisk::USTextBoxEx& caixa) {
    const auto v = caixa.Amount().value;
    return v && v->scaled != 0;
}

}  // namespace

std::string PerguntaBoletoRepetido(const std::string& data, const std::string& valor) {
    return PerguntaJaLancado("boleto", data, valor);
}

void LinhaDigitavel::ligar(pelisk::USTextBoxEx& linha, pelisk::USTextBoxEx& valor, pelisk::USTextBoxEx& vencimento,
                           std::vector<com::ScopedConnection>& conexoes) {
    linha_ = &linha;
    valor_ = &valor;
    vencimento_ = &vencimento;
    LigarBalao(linha, conexoes, [this] { mudou(); });
    conexoes.emplace_back(linha.LostFocus.connect([this] { saiu(); }));
    lembrar_padroes();
}

void LinhaDigitavel::escrever(pelisk::USTextBoxEx& caixa, const std::string& texto) {
    const bool antes = escrevendo_;
    escrevendo_ = true;
    caixa.Text(texto);
    escrevendo_ = antes;
}

void LinhaDigitavel::mudou() {
    const std::string texto = linha_->Text();
    const std::size_t digitos = vencimentos::digitos_do_boleto(texto).size();
    const std::size_t antes = digitos_antes_;
    digitos_antes_ = digitos;
    if (escrevendo_) return;
    switch (vencimentos::completude(texto)) {
    case Completude::Linha:
        // 47 digits beginning with 8 are a utility line one digit short of its 48: the next key.
        if (digitos == 47 && vencimentos::digitos_do_boleto(texto)[0] == '8') return;
        ler(true);
        return;
    case Completude::CodigoDeBarras:
        // A bar code pasted or scanned arrives at once; typed one digit at a time, 44 digits are
        // as likely the start of a line, and wait for the box to be left.
        if (digitos >= antes + 2) ler(true);
        return;
    case Completude::Incompleta:
        // A line taken apart is read afresh when whole again, and what it wrote in the boxes
        // (still as it wrote it) goes with it: no amount or date of a boleto no longer there.
        if (!lido_.empty()) {
            if (!escrito_valor_.empty() && valor_->Text() == escrito_valor_) escrever(*valor_, padrao_valor_);
            if (!escrito_data_.empty() && vencimento_->Text() == escrito_data_) escrever(*vencimento_, padrao_data_);
            escrito_valor_.clear();
            escrito_data_.clear();
        }
        lido_.clear();
        return;
    }
}

void LinhaDigitavel::saiu() {
    if (escrevendo_ || !linha_) return;
    // A bar code typed (or scanned key by key) whole, then Enter or Tab: it is alone in the box.
    if (vencimentos::completude(linha_->Text()) == Completude::CodigoDeBarras) ler(false);
}


bool LinhaDigitavel::ler(bool avisar) {
    if (!linha_) return false;
    const vencimentos::LeituraBoleto l = ler_caixa(*linha_);
    if (!l.boleto) {
        if (avisar) recusar(*linha_, l.erro);
        return false;
    }
    const vencimentos::Boleto& b = *l.boleto;
    // Read and taken already (the line written again with other blanks): nothing to ask.
    if (b.codigo_de_barras == lido_) return true;
    if (!repetido_.perguntar(b.codigo_de_barras)) {
        // Not entered twice: the line goes, and nothing of it stays in the boxes.
        escrever(*linha_, "");
        digitos_antes_ = 0;
        return false;
    }
    lido_ = b.codigo_de_barras;
    std::string valor, data;
    if (b.valor) valor = TextoDeValor(*b.valor);
    if (b.vencimento) {
        data = dia(*b.vencimento);
        if (*b.vencimento < hoje() &&
            MsgBoxEx("<b>Atenção</b>: Este boleto venceu em " + data + ". Você deseja lançá-lo com a data de hoje (" +
                         dia(hoje()) + ")?",
                     vb::vbYesNo + vb::vbQuestion) == vb::vbYes)
            data = dia(hoje());
    }
    // What the person typed into the boxes is replaced only when they say so.
    const std::string valor_atual = valor_->Text(), data_atual = vencimento_->Text();
    const bool valor_digitado = !valor.empty() && valor_atual != padrao_valor_ && valor_atual != escrito_valor_ &&
                                tem_valor(*valor_) && valor_->Amount().value != b.valor;
    const bool data_digitada = !data.empty() && data_atual != padrao_data_ && data_atual != escrito_data_ &&
                               DataDeTexto(vb::Trim(data_atual)) && vb::Trim(data_atual) != data;
    bool substituir = true;
    if (valor_digitado || data_digitada) {
        std::string digitado;
        if (valor_digitado) digitado = "o valor " + reais(*valor_->Amount().value);
        if (data_digitada) digitado += (digitado.empty() ? "a data " : " e a data ") + vb::Trim(data_atual);
        std::string do_boleto = b.valor ? reais(*b.valor) : std::string();
        if (!data.empty()) do_boleto += (do_boleto.empty() ? "vencimento em " : ", vencimento em ") + data;
        substituir = MsgBoxEx("<b>Atenção</b>: O boleto diz " + do_boleto + ". Você deseja substituir " + digitado +
                                  " que está no formulário pelos do boleto?",
                              vb::vbYesNo + vb::vbQuestion) == vb::vbYes;
    }
    if (!valor.empty() && (substituir || !valor_digitado)) {
        escrever(*valor_, valor);
        escrito_valor_ = valor_->Text();
    }
    if (!data.empty() && (substituir || !data_digitada)) {
        escrever(*vencimento_, data);
        escrito_data_ = vencimento_->Text();
    }
    return true;
}

bool LinhaDigitavel::aceita() {
    if (!linha_ || linha_->TextTrim().empty()) return true;
    const vencimentos::LeituraBoleto l = ler_caixa(*linha_);
    if (!l.boleto) {
        recusar(*linha_, l.erro);
        return false;
    }
    // Asked again when another PC entered it since the person answered.
    if (!repetido_.perguntar(l.boleto->codigo_de_barras)) {
        DefinirFoco(*linha_);
        return false;
    }
    return true;
}

void LinhaDigitavel::limpar() {
    if (!linha_) return;
    escrever(*linha_, "");
    digitos_antes_ = 0;
    padrao_valor_.clear();
    padrao_data_.clear();
    escrito_valor_.clear();
    escrito_data_.clear();
    lido_.clear();
    repetido_.limpar();
}

void LinhaDigitavel::lembrar_padroes() {
    if (!linha_) return;
    padrao_valor_ = valor_->Text();
    padrao_data_ = vencimento_->Text();
}

void LinhaDigitavel::mostrar(const std::string& codigo_de_barras, int vez, std::int32_t codigo_comp) {
    if (!linha_) return;
    repetido_.mostrar(codigo_de_barras, vez, codigo_comp);
    lido_ = codigo_de_barras;
    escrever(*linha_, vencimentos::linha_do_codigo_de_barras(codigo_de_barras));
    digitos_antes_ = vencimentos::digitos_do_boleto(linha_->Text()).size();
}

void LinhaDigitavel::gravada(std::int32_t codigo_comp) {
    if (!linha_) return;
    repetido_.gravada(codigo_de_barras(), vez(), codigo_comp);
}

std::string LinhaDigitavel::codigo_de_barras() const {
    if (!linha_ || linha_->TextTrim().empty()) return {};
    const vencimentos::LeituraBoleto l = vencimentos::ler_boleto(linha_->Text(), hoje());
    return l.boleto ? l.boleto->codigo_de_barras : std::string();
}

int LinhaDigitavel::vez() const { return repetido_.vez(codigo_de_barras()); }

}  // namespace fintaro
