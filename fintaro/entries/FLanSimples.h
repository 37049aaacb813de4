#pragma once
// FLanDespesasS and FLanReceitasS: an expense or an income as one dated amount (one header,
// one row). An entry saved in instalment mode is handed to the instalment form of its kind.
// The expense form reads a boleto's typed line into its amount and date, and a Pix code into its
// contact and amount, and keeps them with the entry.

#include "fintaro/entries/FLancamento.h"
#include "fintaro/entries/linha_digitavel.h"

namespace fintaro {

class FLanSimples : public FLancamento {
public:
    using FLancamento::FLancamento;

    void Form_Load() override;
    // "Repetir", "Pular", "Adiar" (0, 1, 2), as their buttons do.
    void BotaoDeRecorrencia(int qual) { botao_de_recorrencia(qual); }

protected:
    void carregar_lancamento(ado::Recordset& cab, ado::Recordset* parcelas, std::int32_t Codigo,
                             PassosDeCarga& passo) override;
    bool verificar_proprios() override;
    std::vector<ParcelaLancamento> montar_parcelas() override;
    void parcelas_gravadas(const std::vector<ParcelaLancamento>& parcelas) override;
    void limpar_extra() override;
    // The instalment form of the same kind.
    virtual FLancamento& parcelado() = 0;
    // The today question of the kind.
    virtual const char* pergunta_hoje() const = 0;

    // The recurring bills' buttons: "Repetir" for a stored entry of no series, "Pular" and
    // "Adiar" for an open occurrence (recorrencia_no_lancamento.h).
    void mostrar_botoes_de_recorrencia();
    void botao_de_recorrencia(int qual);

    LinhaDigitavel linha_;  // bound where the form file has the box
};

class FLanDespesasS final : public FLanSimples {
public:
    FLanDespesasS();
    static FLanDespesasS& Obter();
    static FLanDespesasS* Instancia();

protected:
    FLancamento& parcelado() override;
    const char* pergunta_hoje() const override;
    void soltar_instancia() override;
};

class FLanReceitasS final : public FLanSimples {
public:
    FLanReceitasS();
    static FLanReceitasS& Obter();
    static FLanReceitasS* Instancia();

protected:
    FLancamento& parcelado() override;
    const char* pergunta_hoje() const override;
    void soltar_instancia() override;
};

}  // namespace fintaro
