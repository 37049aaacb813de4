#pragma once
// FMapeamentoExtrato: the columns of a CSV of no bank the readers know, told once by the user
// (date, amount or debit and credit, description, document, date format, decimal mark, lines
// to skip), with the first lines of the file in sight. The header line is found by itself
// (title and blank lines before it skipped) and proposes the columns its names say; every
// column list offers the header's fields, and changing the lines to skip offers that line's.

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
    // Fills the column lists from the header line (the last line skipped), keeping each list's
    // column where it still has it.
    void colunas();
    void pular_mudou();
    int pular();
    std::string bytes_;
    char separador_ = 0;  // the file's, as the header was found with; 0: found from the file
    int pular_listado_ = -1;  // the lines skipped when the lists were last filled
    std::optional<extrato::Mapeamento> atual_, resultado_;
};

}  // namespace fintaro
