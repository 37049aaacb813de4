#pragma once
// FLixeira: the bin's items, the latest first, with when, which user, which PC, what kind, a
// description and the amount; "Restaurar" puts the chosen one back (asking for another
// account, contact or category where one is gone), "Esvaziar" drops them all after a question.

#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/lixeira/lixeira.h"
#include "fintaro/registers/cadastro.h"

namespace pelisk {
class USFlexGrid;
}

namespace fintaro {

class FLixeira final : public JanelaCadastro {
public:
    FLixeira();
    static void Mostrar(vb::Form* dono = nullptr);
    static bool Carregado();
    static FLixeira* Instancia();

    void Form_Load() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;
    void USBtn_Click(int Index);

    // The list read again from the books.
    void Listar();
    std::size_t Itens() const { return itens_.size(); }
    // One line of the list as it shows: when, user, PC, kind, description, amount.
    static std::string Linha(const lixeira::Resumo& r);

private:
    void restaurar();
    void esvaziar();
    std::vector<lixeira::Resumo> itens_;
    pelisk::USFlexGrid* grid_ = nullptr;
};

}  // namespace fintaro
