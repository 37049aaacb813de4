#pragma once
// FRegrasImportacao: the register of the import's rules (a text the description of a
// statement's line contains or starts with -> a contact and a category, or the other account of
// a transfer): listed, changed and deleted, as the other registers; and the tolerance of days
// every import matches lines with rows by.

#include <cstdint>
#include <vector>

#include "fintaro/importacao/ajustes.h"
#include "fintaro/importacao/regras.h"
#include "fintaro/registers/cadastro.h"

namespace pelisk {
class USFlexGrid;
}

namespace fintaro {

class FRegrasImportacao final : public JanelaCadastro {
public:
    FRegrasImportacao();

    // Shows the register modally.
    static void Mostrar();
    static bool Carregado();

    void USBtn_Click(int Index);
    void Listar();
    const std::vector<importacao::Regra>& Regras() const { return regras_; }
    std::int32_t Atual() const { return codigo_; }

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

private:
    void mostrar_selecionada();
    void limpar();
    void salvar();
    void excluir();
    void tolerancia_mudou();

    std::vector<importacao::Regra> regras_;
    pelisk::USFlexGrid* grid_ = nullptr;
};

}  // namespace fintaro
