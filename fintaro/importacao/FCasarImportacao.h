#pragma once
// FCasarImportacao: the lines a saved batch stored as new entries and, for the one selected, the
// entries already typed that it may be (as the review offers them); "Casar" makes the line that
// typed entry (importacao/casar_depois.h). Reached from the batches' list (FDesfazerImportacao).

#include <cstdint>
#include <vector>

#include "fintaro/importacao/casar_depois.h"
#include "fintaro/registers/cadastro.h"

namespace pelisk {
class USFlexGrid;
}

namespace fintaro {

class FCasarImportacao final : public JanelaCadastro {
public:
    FCasarImportacao();

    // Shows the batch's lines modally; whether a line was matched there.
    static bool Mostrar(std::int64_t lote);

    void Preparar(std::int64_t lote) { lote_ = lote; }
    bool Casou() const { return casou_; }
    const std::vector<importacao::LinhaNova>& Linhas() const { return linhas_; }
    const std::vector<importacao::Candidata>& Candidatas() const { return candidatas_; }
    void USBtn_Click(int Index);

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;

private:
    void listar_linhas();
    void listar_na_grade();
    void listar_candidatas();
    void casar();

    std::int64_t lote_ = 0;
    bool casou_ = false;
    std::vector<importacao::LinhaNova> linhas_;
    std::vector<importacao::Candidata> candidatas_;
    std::int32_t linha_das_candidatas_ = -1;
    bool listando_ = false;  // the program fills the lines' grid  // the line whose candidates the lower grid shows
    pelisk::USFlexGrid* grid_linhas_ = nullptr;
    pelisk::USFlexGrid* grid_candidatas_ = nullptr;
};

}  // namespace fintaro
