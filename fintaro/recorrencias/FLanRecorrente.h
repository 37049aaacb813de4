#pragma once
// FLanDespesasR and FLanReceitasR: a recurring expense or income (one form file,
// FLanRecorrente). Saving makes the series and its occurrences of the next twelve months as
// open entries. On the expense side a boleto's typed line (or bar code), typed or pasted,
// fills the amount and the first due date; a wrong check digit is refused with a balloon
// naming the field.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/entries/linha_digitavel.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/formularios/alteracoes.h"
#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace pelisk {
class USComboBox;
class USTextBoxEx;
}  // namespace pelisk

namespace fintaro {

class FLanRecorrente : public ComAlteracoes<vb::Form> {
public:
    ~FLanRecorrente() override;

    bool Carregado() const { return carregado_; }
    // The key of the last series saved (0 before any).
    std::int32_t UltimaRecorrencia() const { return ultima_; }

    void Form_Load() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;

    void USBtn_Click(int Index);
    // Salvar: the checks, "Confirma as alterações?", the series stored, then a new one offered.
    void SalvarTbl();
    // The series stored as the boxes say, without the confirmation and what follows a save.
    bool SalvarAlteracoes() override;
    void LimparCampos();

protected:
    FLanRecorrente(const char* nome, std::int32_t tipo);
    virtual void soltar_instancia() = 0;
    void Sair() override { USBtn_Click(1); }

private:
    // The series as the boxes say it; nullopt after a balloon on the box that is wrong.
    std::optional<recorrencias::Recorrencia> montar();
    void periodo_mudou();
    void fim_mudou();
    // The last business day is one already: the weekend's rule has nothing to move.
    void dia_mudou();
    // The series stored; true when it was (the form then remembers its fields as saved).
    bool gravar(const recorrencias::Recorrencia& r);

    std::int32_t tipo_;
    bool carregado_ = false;
    bool alterado_ = false;
    std::int32_t ultima_ = 0;
    pelisk::USComboBox *txtConta = nullptr, *txtContato = nullptr, *txtCategoria = nullptr, *txtPeriodo = nullptr,
                       *txtDia = nullptr, *txtAjuste = nullptr, *txtFim = nullptr;
    pelisk::USTextBoxEx *txtHistorico = nullptr, *txtDocumento = nullptr, *txtValor = nullptr,
                        *txtLinhaDigitavel = nullptr, *txtInicio = nullptr, *txtIntervalo = nullptr, *txtAte = nullptr,
                        *txtQuantidade = nullptr;
    LinhaDigitavel linha_;
    std::vector<com::ScopedConnection> conexoes_;
};

class FLanDespesasR final : public FLanRecorrente {
public:
    FLanDespesasR();
    static FLanDespesasR& Obter();
    static FLanDespesasR* Instancia();

protected:
    void soltar_instancia() override;
};

class FLanReceitasR final : public FLanRecorrente {
public:
    FLanReceitasR();
    static FLanReceitasR& Obter();
    static FLanReceitasR* Instancia();

protected:
    void soltar_instancia() override;
};

}  // namespace fintaro
