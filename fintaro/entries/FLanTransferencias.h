#pragma once
// FLanTransferencias: a transfer of an amount from one account to another (one header with
// both accounts, one row). A new transfer starts with two different accounts and ticked as
// done; saving refuses the same account on both sides.

#include "fintaro/entries/FLancamento.h"

namespace fintaro {

class FLanTransferencias final : public FLancamento {
public:
    FLanTransferencias();
    static FLanTransferencias& Obter();
    static FLanTransferencias* Instancia();

    void Form_Load() override;

protected:
    void preencher_combos() override;
    pelisk::USComboBox* primeiro_combo() const override { return txtContaOri; }
    void carregar_combos(ado::Recordset& cab, PassosDeCarga& passo) override;
    bool verificar_combos() override;
    bool verificar_proprios() override;
    CabecalhoLancamento montar_cabecalho() override;
    std::vector<ParcelaLancamento> montar_parcelas() override;
    void botao_proprio(int Index) override;
    void atualizar_principal() override;
    void soltar_instancia() override;

    pelisk::USComboBox* txtContaOri = nullptr;
    pelisk::USComboBox* txtContaDes = nullptr;
};

}  // namespace fintaro
