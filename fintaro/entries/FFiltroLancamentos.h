#pragma once
// FFiltroDespesas, FFiltroReceitas and FFiltroTransferencias: find a recorded entry by
// period, document, account(s), contact, category, history and paid state, and hand its key
// back. Double-click or Enter on the grid chooses the current row; "&Sair" and the close box
// choose nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/entries/consultas.h"
#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace pelisk {
class USComboBox;
class USTextBoxEx;
class USFlexGrid;
}  // namespace pelisk

namespace fintaro {

class FFiltroLancamentos : public vb::Form {
public:
    explicit FFiltroLancamentos(std::int32_t tipo);
    ~FFiltroLancamentos() override;

    bool Carregado() const { return carregado_; }
    bool Pesquisando() const { return pesquisando_; }
    std::int32_t CodigoSelecionado() const { return codigo_selecionado_; }
    const Consulta& ConsultaSql() const { return consulta_; }
    std::int32_t tipo() const { return tipo_; }

    // Shows the list modally and returns the key chosen, 0 when none.
    std::int32_t Selecionar();
    void Pesquisar();
    void USBtn_Click(int Index);
    void GridConsulta_DblClick();

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

    // Tests: runs while a search is under way (after the query, before the grid is filled).
    static inline std::function<void(FFiltroLancamentos&)> DuranteAPesquisa;
    // Tests: runs when the list becomes active (inside Selecionar's modal showing).
    static inline std::function<void(FFiltroLancamentos&)> AoAtivar;

private:
    CriteriosLancamentos criterios() const;
    void escolher(bool fechar);

    std::int32_t tipo_;
    bool carregado_ = false;
    bool pesquisando_ = false;
    bool escolheu_ = false;
    std::int32_t codigo_selecionado_ = 0;
    Consulta consulta_;
    pelisk::USFlexGrid* grid_ = nullptr;
    std::vector<com::ScopedConnection> conexoes_;
};

class FFiltroDespesas final : public FFiltroLancamentos {
public:
    FFiltroDespesas();
};
class FFiltroReceitas final : public FFiltroLancamentos {
public:
    FFiltroReceitas();
};
class FFiltroTransferencias final : public FFiltroLancamentos {
public:
    FFiltroTransferencias();
};

// Button 2 of the entry forms: the list of the type (when it is not open), then its form
// object released; the key chosen, 0 when none. Tests may answer in its place.
inline std::function<std::int32_t(std::int32_t tipo)> SelecionarLancamentoHook;
std::int32_t SelecionarLancamento(std::int32_t tipo);
// The open list of a type, if any.
FFiltroLancamentos* ListaLancamentosAberta(std::int32_t tipo);

}  // namespace fintaro
