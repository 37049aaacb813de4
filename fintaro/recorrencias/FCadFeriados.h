#pragma once
// "Cadastro - Feriados": the holidays the person adds to the national ones (a state's, a
// city's), on one day every year or in one year only. The recurring bills move their due
// dates off them.

#include <cstdint>

#include "fintaro/registers/cadastro.h"

namespace fintaro {

class FCadFeriados : public JanelaCadastro {
public:
    FCadFeriados();
    static bool Carregado() { return Slot<FCadFeriados>::carregado(); }
    static void Soltar() { Slot<FCadFeriados>::soltar(); }
    static FCadFeriados* Instancia() { return Slot<FCadFeriados>::atual(); }
    // Modeless, from the main window (owned by it).
    static void Mostrar(vb::Form* dono = nullptr);

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void USBtn_Click(int Index);
    void CarregarGrid();
    void Grid_DblClick();
    void SalvarTbl();
    void ExcluirTbl();
    void LimparCampos();
    pelisk::USFlexGrid& Grid();
};

}  // namespace fintaro
