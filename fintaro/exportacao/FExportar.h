#pragma once
// FExportar: the period, the accounts and the file format of an export, then the file (the
// save dialog asks before replacing one). The file is written whole beside its place and
// renamed over it, so a full disk leaves the old file as it was and never half a new one.

#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/exportacao/formatos.h"
#include "fintaro/registers/cadastro.h"

namespace fintaro {

class FExportar final : public JanelaCadastro {
public:
    FExportar();

    // Shows the window modally, over `dono` when given.
    static void Mostrar(vb::Form* dono = nullptr);
    static bool Carregado();

    void USBtn_Click(int Index);
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;

    // The accounts marked in the list, by key.
    std::vector<std::int32_t> Marcadas();

private:
    void exportar();
};

}  // namespace fintaro
