/*
 * Guards against entering the same code twice by mistake. perguntar looks for another row with the
 * code and asks, while vez gives the number to store at the save. vez counts on the answer
 * perguntar kept, so perguntar must come first.
 */
#include "fintaro/entries/codigo_repetido.h"

#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"

namespace fintaro {

std::string PerguntaJaLancado(const std::string& nome, const std::string& data, const std::string& valor) {
    return "<b>Atenção</b>: Este " + nome + " já foi lançado em " + data + " (" + valor + "): lançar de novo?";
}

bool CodigoRepetido::perguntar(const std::string& codigo) {
    if (codigo.empty() || codigo == guardado_) return true;
    const auto ja = busca_(codigo, guardado_comp_);
    if (!ja) return true;
    // A yes holds only while the count is unchanged: given at 0, it is asked again once another
    // save makes it 1.
    if (confirmado_ == codigo && confirmado_vez_ == ja->vez) return true;
    // Não is the default: Enter pressed by habit never pays twice.
    if (MsgBoxEx(PerguntaJaLancado(nome_, TextoDeData(ja->data), "R$ " + vb::Format(vb::Variant(ja->valor), "#,##0.00")),
                 vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes)
        return false;
    confirmado_ = codigo;
    confirmado_vez_ = ja->vez;
    return true;
}

void CodigoRepetido::mostrar(const std::string& codigo, int vez, std::int32_t codigo_comp) {
    guardado_ = codigo;
    guardado_vez_ = vez;
    guardado_comp_ = codigo_comp;
}

void CodigoRepetido::gravada(const std::string& codigo, int vez, std::int32_t codigo_comp) {
    mostrar(codigo, vez, codigo_comp);
    // The yes is spent by the save, so it can't cover a later entry.
    confirmado_.clear();
    confirmado_vez_ = -1;
}

void CodigoRepetido::limpar() {
    guardado_.clear();
    guardado_vez_ = 0;
    guardado_comp_ = 0;
    confirmado_.clear();
    confirmado_vez_ = -1;
}

int CodigoRepetido::vez(const std::string& codigo) const {
    if (codigo.empty()) return 0;
    // The entry's own code keeps its number when saved again; one agreed to at 0 becomes 1.
    if (codigo == guardado_) return guardado_vez_;
    if (codigo == confirmado_) return confirmado_vez_ + 1;
    return 0;
}

}  // namespace fintaro
