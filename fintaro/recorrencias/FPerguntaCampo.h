#pragma once
// A small modal question that takes one value: a date ("Adiar o vencimento ... para:") or an
// amount ("Valor pago da conta de luz ..."), with OK and Cancelar; Enter confirms, Esc
// cancels. A value that is not one is refused with a balloon on its box.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/vencimentos/calendario.h"
#include "platform/base/currency.h"
#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace fintaro {

std::optional<vencimentos::Dia> PerguntarData(const std::string& titulo, const std::string& pergunta,
                                              vencimentos::Dia inicial, vb::Form* dono = nullptr);
std::optional<vb::Currency> PerguntarValor(const std::string& titulo, const std::string& pergunta,
                                           vb::Currency inicial, vb::Form* dono = nullptr);

// Tests: answers in place of the form with the text a person would type (nullopt cancels).
inline std::function<std::optional<std::string>(const std::string& pergunta)> RespostaDoCampo;

class FPerguntaCampo : public vb::Form {
public:
    enum class Tipo { Data, Valor };
    FPerguntaCampo();
    ~FPerguntaCampo() override;

    void preparar(Tipo tipo, const std::string& titulo, const std::string& pergunta, const std::string& inicial);
    // The text confirmed by OK (checked as a date or an amount); none after Cancelar.
    const std::optional<std::string>& Resposta() const { return resposta_; }

    void Form_Load() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;
    void USBtn_Click(int Index);

private:
    Tipo tipo_ = Tipo::Data;
    std::string titulo_, pergunta_, inicial_;
    std::optional<std::string> resposta_;
    std::vector<com::ScopedConnection> conexoes_;
};

}  // namespace fintaro
