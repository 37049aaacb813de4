#pragma once
// FHistoricoLancamento: an entry's changes, the newest first (when, which field, before and
// after, who and from which computer), and the one chosen undone after a question.

#include <cstdint>
#include <vector>

#include "fintaro/historico/historico.h"
#include "fintaro/registers/cadastro.h"

namespace pelisk {
class USFlexGrid;
}

namespace fintaro {

class FHistoricoLancamento final : public JanelaCadastro {
public:
    FHistoricoLancamento();

    // Shows entry `lancamento`'s history modally; true when a change was undone meanwhile (the
    // entry's form reads the entry again).
    static bool Mostrar(std::int32_t lancamento);

    void Preparar(std::int32_t lancamento) { lancamento_ = lancamento; }
    bool Desfez() const { return desfez_; }
    // The changes shown, in the grid's order.
    const std::vector<AlteracaoLancamento>& Alteracoes() const { return alteracoes_; }
    void USBtn_Click(int Index);

    void Form_Load() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;

private:
    void preencher();
    void desfazer();

    std::int32_t lancamento_ = 0;
    std::vector<AlteracaoLancamento> alteracoes_;
    bool desfez_ = false;
    pelisk::USFlexGrid* grid_ = nullptr;
};

}  // namespace fintaro
