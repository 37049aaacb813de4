#pragma once
// FLanDespesas and FLanReceitas: an expense or an income in instalments. The grid GridContas
// is the working copy of the rows; buttons 13 to 15 add (or refresh) a row from the entry
// fields, remove the current row and switch it between paid and open, the last two written
// at once for a stored row. Where the form file has the Pix box (the expense form), a code
// pasted there goes with the row added next, and comes back into the box with that row.

#include "fintaro/entries/FLancamento.h"

namespace pelisk {
class USFlexGrid;
}

namespace fintaro {

class FLanParcelado : public FLancamento {
public:
    using FLancamento::FLancamento;

    void Form_Load() override;
    pelisk::USFlexGrid* GridContas() const { return grid_; }
    // Double-click or Enter on the grid: the current row into the entry fields.
    void GridContas_DblClick();

protected:
    void carregar_lancamento(ado::Recordset& cab, ado::Recordset* parcelas, std::int32_t Codigo,
                             PassosDeCarga& passo) override;
    bool verificar_proprios() override;
    CabecalhoLancamento montar_cabecalho() override;
    std::vector<ParcelaLancamento> montar_parcelas() override;
    GravacaoParcelas gravacao() const override { return GravacaoParcelas::PorChave; }
    void parcelas_gravadas(const std::vector<ParcelaLancamento>& parcelas) override;
    void esquecer_chaves_das_parcelas() override;
    std::function<void()> guardar_grade(pelisk::USFlexGrid& grade) override;
    void limpar_extra() override;
    void botao_proprio(int Index) override;
    // The expense form writes the amount cell as text, the income form as a number.
    virtual bool valor_como_texto() const = 0;
    virtual const char* palavras() const = 0;  // "despesas"

    void incluir_parcela();
    void remover_parcela();
    void alternar_pago();
    void alinhar_linha(std::int32_t linha);

    // The Pix code a row was typed from; the row's cell (r, 1) holds its place here plus one
    // (0: none), so it follows the row through removals and the list made again.
    struct PixDaLinha {
        std::string codigo, txid;
        int vez = 0;
    };
    const PixDaLinha* pix_da_linha(std::int32_t r) const;
    void pix_na_linha(std::int32_t r, const PixDaLinha* p);

    pelisk::USFlexGrid* grid_ = nullptr;
    std::vector<PixDaLinha> pix_das_linhas_;
};

class FLanDespesas final : public FLanParcelado {
public:
    FLanDespesas();
    static FLanDespesas& Obter();
    static FLanDespesas* Instancia();

protected:
    bool valor_como_texto() const override { return true; }
    const char* palavras() const override { return "despesas"; }
    void soltar_instancia() override;
};

class FLanReceitas final : public FLanParcelado {
public:
    FLanReceitas();
    static FLanReceitas& Obter();
    static FLanReceitas* Instancia();

protected:
    bool valor_como_texto() const override { return false; }
    const char* palavras() const override { return "receitas"; }
    void soltar_instancia() override;
};

}  // namespace fintaro
