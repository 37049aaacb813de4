#pragma once
// FRegrasImportacao: the register of the import's rules (a text the description of a
// statement's line contains or starts with -> a contact and a category, or the other account of
// a transfer): listed, changed and deleted, as the other registers; and the tolerance of days
// every import matches lines with rows by.

#include <cstdint>
#include <optional>
#include <vector>

#include "fintaro/formularios/alteracoes.h"
#include "fintaro/importacao/ajustes.h"
#include "fintaro/importacao/regras.h"
#include "fintaro/registers/cadastro.h"

namespace pelisk {
class USFlexGrid;
}

namespace fintaro {

class FRegrasImportacao final : public ComAlteracoes<JanelaCadastro> {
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
    // The rule stored as the fields say, without the message that follows Salvar.
    bool SalvarAlteracoes() override;

protected:
    void Sair() override { USBtn_Click(3); }

private:
    // The rule of the row chosen in the list into the fields, once the typing over another
    // rule, if any, lets it (else the list goes back to the rule typed over).
    void mostrar_selecionada();
    void limpar();
    void salvar();
    std::optional<importacao::Regra> conferir();
    bool gravar(const importacao::Regra& r);
    void excluir();
    void tolerancia_mudou();
    void selecionar_linha(std::int32_t codigo);

    std::vector<importacao::Regra> regras_;
    pelisk::USFlexGrid* grid_ = nullptr;
    bool selecionando_ = false;  // the program moves the list's row
};

}  // namespace fintaro
