#include "fintaro/entries/linha_digitavel.h"

#include <string>

#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/vencimentos/boleto.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"

namespace fintaro {

namespace {

vencimentos::LeituraBoleto ler_caixa(pelisk::USTextBoxEx& linha) {
    return vencimentos::ler_boleto(linha.Text(), static_cast<vencimentos::Dia>(vb::Today().serial));
}

void recusar(pelisk::USTextBoxEx& linha, const vencimentos::ErroBoleto& erro) {
    // A fault of the whole line names no field of its own: the box's name is said once.
    const bool a_linha = erro.campo == "linha digitável";
    BalaoAtencao(linha, "Linha digitável" + (a_linha ? std::string() : " (" + erro.campo + ")") + ": " + erro.motivo, 3);
}

}  // namespace

void LinhaDigitavel::ligar(pelisk::USTextBoxEx& linha, pelisk::USTextBoxEx& valor, pelisk::USTextBoxEx& vencimento,
                           std::vector<com::ScopedConnection>& conexoes) {
    linha_ = &linha;
    valor_ = &valor;
    vencimento_ = &vencimento;
    LigarBalao(linha, conexoes, [this] { mudou(); });
}

void LinhaDigitavel::mudou() {
    // A line is read as soon as it is whole. A bank line typed digit by digit passes 44
    // digits (a bar code's length) on its way to 47, and a utility line 47 on its way to 48:
    // those are read quietly, and only a whole line that cannot be read is refused at once.
    std::string d;
    for (char c : linha_->Text())
        if (c >= '0' && c <= '9') d += c;
    if (d.size() != 44 && d.size() != 47 && d.size() != 48) return;
    const bool inteira = d.size() == 48 || (d.size() == 47 && d[0] != '8');
    ler(inteira);
}

bool LinhaDigitavel::ler(bool avisar) {
    if (!linha_) return false;
    const vencimentos::LeituraBoleto l = ler_caixa(*linha_);
    if (!l.boleto) {
        if (avisar) recusar(*linha_, l.erro);
        return false;
    }
    if (l.boleto->valor) valor_->Text(TextoDeValor(*l.boleto->valor));
    if (l.boleto->vencimento) vencimento_->Text(TextoDeData(vb::Date{static_cast<double>(*l.boleto->vencimento)}));
    return true;
}

bool LinhaDigitavel::aceita() {
    if (!linha_ || linha_->TextTrim().empty()) return true;
    const vencimentos::LeituraBoleto l = ler_caixa(*linha_);
    if (l.boleto) return true;
    recusar(*linha_, l.erro);
    return false;
}

void LinhaDigitavel::limpar() {
    if (linha_) linha_->Text("");
}

}  // namespace fintaro
