#pragma once
// FContaExtrato: which account a statement goes into, asked when the file names none of the
// books' accounts (or names none at all): an account chosen from the list, or the file's own
// registered with the bank, agency and number it gives.

#include <cstdint>
#include <string>

#include "fintaro/registers/cadastro.h"

namespace fintaro {

class FContaExtrato final : public JanelaCadastro {
public:
    struct Pergunta {
        std::string texto;          // the question, naming what the file says of its account
        std::int32_t proposta = 0;  // the account chosen at first (0: none)
        // What the file names, filled in when the person registers the account.
        std::int32_t banco = 0;
        std::string agencia, numero;
    };

    FContaExtrato();

    // Shows the question modally; the account chosen or registered, 0 when cancelled.
    static std::int32_t Perguntar(const Pergunta& pergunta);

    void Preparar(const Pergunta& p) { pergunta_ = p; }
    std::int32_t Escolhida() const { return escolhida_; }
    void USBtn_Click(int Index);

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

private:
    Pergunta pergunta_;
    std::int32_t escolhida_ = 0;
};

}  // namespace fintaro
