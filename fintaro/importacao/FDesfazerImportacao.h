#pragma once
// FDesfazerImportacao: the batches imported into an account, the latest first, with when they
// were saved and the file's name and folder, to choose the one to undo, or to match a line of
// one with an entry typed before (FCasarImportacao).

#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/importacao/desfazer.h"
#include "fintaro/registers/cadastro.h"

namespace pelisk {
class USFlexGrid;
}

namespace fintaro {

class FDesfazerImportacao final : public JanelaCadastro {
public:
    FDesfazerImportacao();

    // Shows the batches modally; the one chosen, 0 when none. `casou` (when given) tells whether
    // a line of a batch was matched meanwhile.
    static std::int64_t Escolher(const std::vector<importacao::Lote>& lotes, bool* casou = nullptr);

    void Preparar(const std::vector<importacao::Lote>& lotes) { lotes_ = lotes; }
    std::int64_t Escolhido() const { return escolhido_; }
    bool Casou() const { return casou_; }
    void USBtn_Click(int Index);
    // "05/03/2026 14:07".
    static std::string TextoDataHora(vb::Date d);

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

private:
    std::vector<importacao::Lote> lotes_;
    std::int64_t escolhido_ = 0;
    bool casou_ = false;
    pelisk::USFlexGrid* grid_ = nullptr;
};

}  // namespace fintaro
