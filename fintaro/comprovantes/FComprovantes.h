#pragma once
// FComprovantes: an entry's receipts (name, kind, size), one attached from the file dialog,
// the one chosen opened with the desktop's viewer from a private copy or removed after a
// question.

#include <cstdint>
#include <vector>

#include "fintaro/comprovantes/comprovantes.h"
#include "fintaro/registers/cadastro.h"

namespace pelisk {
class USFlexGrid;
}

namespace fintaro {

class FComprovantes final : public JanelaCadastro {
public:
    FComprovantes();

    // Shows entry `lancamento`'s receipts modally.
    static void Mostrar(std::int32_t lancamento);

    void Preparar(std::int32_t lancamento) { lancamento_ = lancamento; }
    const std::vector<comprovantes::Comprovante>& Lista() const { return lista_; }
    // 0 Anexar, 1 Abrir, 2 Remover, 3 Sair.
    void USBtn_Click(int Index);

    void Form_Load() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;

private:
    void preencher();
    const comprovantes::Comprovante* escolhido();
    void anexar();
    void abrir();
    void remover();

    std::int32_t lancamento_ = 0;
    std::vector<comprovantes::Comprovante> lista_;
    pelisk::USFlexGrid* grid_ = nullptr;
};

}  // namespace fintaro
