#pragma once
// FRevisarLivros: another program's books (a QIF file) reviewed before anything is written:
// every transaction with its account, day, description, category and amount and what the
// import will do with it (a new entry, a transfer made once from its two sides, a row the books
// hold, already imported), and the accounts, categories and contacts the import would make, for
// the person to confirm ("Importar") or leave ("Cancelar", Esc).

#include <string>

#include "fintaro/importacao/qif_livros.h"
#include "fintaro/registers/cadastro.h"

namespace pelisk {
class USFlexGrid;
}

namespace fintaro {

class FRevisarLivros final : public JanelaCadastro {
public:
    FRevisarLivros();

    // Shows the plan modally; true when the person chose to import. `plano` outlives the call.
    static bool Confirmar(const importacao::PlanoQif& plano, const std::string& arquivo);

    void Preparar(const importacao::PlanoQif& plano, const std::string& arquivo) {
        plano_ = &plano;
        arquivo_ = arquivo;
    }
    bool Confirmado() const { return confirmado_; }
    void USBtn_Click(int Index);

    // "Novo lançamento", "Transferência para Poupança", "Já importado" ...
    static std::string TextoAcao(const importacao::LinhaQif& linha);
    // The category column: the path, a split's parts' paths, or "[Conta]" for a transfer.
    static std::string TextoCategoria(const importacao::LinhaQif& linha);
    // The line over the grid: how many transactions of how many accounts, how many of them new.
    static std::string TextoResumo(const importacao::PlanoQif& plano, const std::string& arquivo);

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;

private:
    void listar();

    const importacao::PlanoQif* plano_ = nullptr;
    std::string arquivo_;
    bool confirmado_ = false;
    pelisk::USFlexGrid* grid_ = nullptr;
    pelisk::USFlexGrid* grid_criar_ = nullptr;
};

}  // namespace fintaro
