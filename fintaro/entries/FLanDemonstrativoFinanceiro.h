#pragma once
// FLanDemonstrativoFinanceiro: the income and expense movements of the chosen criteria as a
// statement (income positive in blue, expenses negative in dark red, their balance in the
// totals line), printed or exported to PDF through the report driver, each row opening its
// entry in the entry form of its type and mode.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fintaro/entries/consultas.h"
#include "fintaro/startup/altura.h"
#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace pelisk {
class USFlexGrid;
}

namespace fintaro {

class FLanDemonstrativoFinanceiro final : public vb::Form {
public:
    FLanDemonstrativoFinanceiro();
    ~FLanDemonstrativoFinanceiro() override;

    static FLanDemonstrativoFinanceiro& Obter();
    static FLanDemonstrativoFinanceiro* Instancia();

    bool Carregado() const { return carregado_; }
    bool Pesquisando() const { return pesquisando_; }
    // The statement of the last search, and that of the last search that found rows (the
    // one printing and the PDF export use, as the grid shows its rows).
    const Consulta& ConsultaSql() const { return consulta_; }
    const Consulta& ConsultaImpressao() const { return consulta_listada_; }

    void Pesquisar(bool NovaPesquisa);
    void USBtn_Click(int Index);
    void CarregarLancamento();

    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;

    // The colour of the totals line for a sum: by its sign once rounded to cents.
    static std::uint32_t CorDoTotal(int sinal);  // of the total's sign (SinalDoTotal)
    // The PDF name the dialog gave, with ".pdf" when it lacks it (any case).
    static std::string NomePdf(const std::string& escolhido);

    // Tests: runs while a search is under way.
    static inline std::function<void(FLanDemonstrativoFinanceiro&)> DuranteAPesquisa;

private:
    CriteriosLancamentos criterios() const;
    void exportar_pdf();
    void lista_vazia();
    void caber_na_tela();

    bool carregado_ = false;
    bool pesquisando_ = false;
    Consulta consulta_, consulta_listada_;
    pelisk::USFlexGrid* grid_ = nullptr;
    AlturaAjustavel altura_;
    std::vector<com::ScopedConnection> conexoes_;
};

}  // namespace fintaro
