#pragma once
// A late bill of a series paid or skipped straight from the main window's list: the row's
// open occurrence read as it stands, the payment asked (the day, today offered; the amount, the
// bill's offered; the account, the bill's chosen) in a small modal form, Enter confirming and
// Esc cancelling, or the skip asked; each written in one transaction (PagarVencimento,
// PularOcorrencia), a refusal told in a box.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/recorrencias/recorrencias.h"
#include "platform/base/currency.h"
#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace fintaro {

// An open row of an occurrence due before `hoje`, as it stands.
struct VencimentoAtrasado {
    std::int32_t codfin = 0, codfin_comp = 0, conta = 0;
    recorrencias::Ocorrencia ocorrencia;
    recorrencias::Dia data = 0;
    vb::Currency valor;
    std::string historico;
};
// Nothing for a paid row, one due today or later, or one of no series.
std::optional<VencimentoAtrasado> LerVencimentoAtrasado(std::int32_t codfin_comp, recorrencias::Dia hoje);

struct Pagamento {
    recorrencias::Dia data = 0;
    vb::Currency valor;
    std::int32_t conta = 0;
};
// Tests: answers in place of the form (nullopt cancels), given the bill and today.
inline std::function<std::optional<Pagamento>(const VencimentoAtrasado&, recorrencias::Dia hoje)> RespostaDoPagamento;

// Asks and writes; true when the bill was paid (or skipped). `dono`: the window that asks.
bool PagarVencimentoAtrasado(const VencimentoAtrasado& v, recorrencias::Dia hoje, vb::Form* dono);
bool PularVencimentoAtrasado(const VencimentoAtrasado& v, vb::Form* dono);

class FPagarVencimento : public vb::Form {
public:
    FPagarVencimento();
    ~FPagarVencimento() override;

    void preparar(const VencimentoAtrasado& v, recorrencias::Dia hoje);
    const std::optional<Pagamento>& Resposta() const { return resposta_; }

    void Form_Load() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;
    void USBtn_Click(int Index);

private:
    VencimentoAtrasado v_;
    recorrencias::Dia hoje_ = 0;
    std::optional<Pagamento> resposta_;
    std::vector<com::ScopedConnection> conexoes_;
};

}  // namespace fintaro
