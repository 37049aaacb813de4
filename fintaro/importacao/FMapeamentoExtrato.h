#pragma once
// FMapeamentoExtrato: the columns of a CSV of no bank the readers know, told once by the user
// (date, amount or debit and credit, description, document, date format, decimal mark, lines
// to skip), with the first lines of the file in sight.

#include <optional>
#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/registers/cadastro.h"

namespace fintaro {

class FMapeamentoExtrato final : public JanelaCadastro {
public:
    FMapeamentoExtrato();

    // Shows the form modally over the file's first lines; the mapping told, nothing when
    // cancelled.
    static std::optional<extrato::Mapeamento> Pedir(const std::string& bytes,
                                                    const std::optional<extrato::Mapeamento>& atual);

    void Preparar(const std::string& bytes, const std::optional<extrato::Mapeamento>& atual);
    // The mapping the fields tell; nothing (and the balloon on the field) when they tell none.
    std::optional<extrato::Mapeamento> Lido();
    void USBtn_Click(int Index);
    const std::optional<extrato::Mapeamento>& Resultado() const { return resultado_; }

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

private:
    void colunas();
    std::string bytes_;
    std::optional<extrato::Mapeamento> atual_, resultado_;
};

}  // namespace fintaro
