#pragma once
// FLanDespesasR, FLanReceitasR and FLanTransferenciasR: a recurring expense, income or
// transfer between the person's accounts (one form file, FLanRecorrente). Saving makes the
// series and its occurrences of the next twelve months as open entries; the rule's boxes and
// the preview of the next dates are CamposDaSerie's. On the expense side a boleto's typed
// line (or bar code), typed or pasted, fills the amount and the first due date; a wrong check
// digit is refused with a balloon naming the field. Either code, or a Pix one, can also be read
// from a picture ("Imagem...", or pasted), as in the single expense form. The form also edits a stored series (from
// its list: the new rule applies from its next due date) and makes one from an entry
// ("Repetir este lançamento": the entry is its first occurrence).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/entries/linha_digitavel.h"
#include "fintaro/entries/pix_copia_e_cola.h"
#include "fintaro/recorrencias/campos_da_serie.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/startup/altura.h"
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
    // The boxes, or the split, changed since the form was filled or saved.
    bool TemAlteracoes() const override;
    void LimparCampos();
    // The stored series `codrec` into the form, to be changed from its next due date on;
    // false (and a box) when it is gone or of another kind than the form's.
    bool EditarRecorrencia(std::int32_t codrec);
    // A new series repeating the entry `codfin` (its account, contact, category, texts and
    // amount, its date the first): the entry is the series' first occurrence.
    bool RepetirLancamento(std::int32_t codfin);
    // The series being changed (0 for a new one) and the entry being repeated (0 for none).
    std::int32_t RecorrenciaEditada() const { return editada_; }
    CamposDaSerie& Campos() { return campos_; }

protected:
    FLanRecorrente(const char* nome, std::int32_t tipo);
    virtual void soltar_instancia() = 0;
    void Sair() override { USBtn_Click(1); }

private:
    // The series as the boxes say it; nullopt after a balloon on the box that is wrong.
    std::optional<recorrencias::Recorrencia> montar();
    // The account, contact (a transfer's destination), category, texts and amount of `r`.
    void mostrar_base(const recorrencias::Recorrencia& r);
    // The series stored (a new one, or the one edited from its next due date on); true when it
    // was (the form then remembers its fields as saved).
    bool gravar(const recorrencias::Recorrencia& r);
    // The split each bill repeats: the window "Desdobrar" over the amount typed.
    void abrir_desdobramento();
    void mostrar_desdobramento();
    // The fields and the split remembered as saved.
    void lembrar();

    std::int32_t tipo_;
    bool carregado_ = false;
    bool alterado_ = false;
    std::int32_t ultima_ = 0;
    std::int32_t editada_ = 0, repetido_ = 0;
    recorrencias::Passadas passadas_ = recorrencias::Passadas::Abertas;
    pelisk::USComboBox *txtConta = nullptr, *txtContato = nullptr, *txtCategoria = nullptr;
    pelisk::USTextBoxEx *txtHistorico = nullptr, *txtDocumento = nullptr, *txtValor = nullptr,
                        *txtLinhaDigitavel = nullptr, *txtEtiquetas = nullptr;
    LinhaDigitavel linha_;
    // The expense's Pix code, beside the boleto's line; both go with the first bill.
    PixCopiaECola pix_;
    CamposDaSerie campos_;
    AlturaAjustavel altura_;
    std::vector<com::ScopedConnection> conexoes_;
    std::vector<Parte> partes_, partes_lembradas_;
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

class FLanTransferenciasR final : public FLanRecorrente {
public:
    FLanTransferenciasR();
    static FLanTransferenciasR& Obter();
    static FLanTransferenciasR* Instancia();

protected:
    void soltar_instancia() override;
};

// The form of a series' kind (0 income, 1 expense, 2 transfer), made and shown owned by `dono`.
FLanRecorrente& FormularioRecorrente(std::int32_t tipo, vb::Form* dono);

}  // namespace fintaro
