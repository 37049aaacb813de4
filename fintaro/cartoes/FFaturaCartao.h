#pragma once
// FFaturaCartao ("Fatura do cartão"): a card's invoices month by month. The card (any account
// becomes one with its closing and due days), the invoice chosen with its period, closing and
// due dates (changeable), every line (purchases, instalments n/N, refunds, charges, the previous
// balance, payments), its total, paid, rest and state, the limit used and available, and the
// next invoices already committed. From it the person pays the invoice (one transfer into the
// card), refunds the purchase selected, adds a charge, opens a line's entry and prints the
// invoices and the instalments still to come. PageUp and PageDown go to the previous and next
// invoice.

#include <cstdint>
#include <optional>
#include <vector>

#include "fintaro/cartoes/cartoes.h"
#include "fintaro/registers/cadastro.h"

namespace pelisk {
class USComboBox;
class USFlexGrid;
class USTextBoxEx;
}  // namespace pelisk
namespace vb {
class Label;
}

namespace fintaro {

class FFaturaCartao : public JanelaCadastro {
public:
    FFaturaCartao();

    static FFaturaCartao& Obter();
    static FFaturaCartao* Instancia();
    static bool Carregado();
    // Shown modeless, owned by `dono`, on the card `conta` (0: the first card), or brought to
    // the front on it when it is open.
    static void Mostrar(vb::Form* dono, std::int32_t conta = 0);

    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;
    void USBtn_Click(int Index);

    // What the window shows (tests).
    std::int32_t Conta() const;
    const std::vector<cartoes::Fatura>& Faturas() const { return faturas_; }
    std::optional<cartoes::Fatura> FaturaMostrada() const;
    const std::vector<cartoes::ItemDaFatura>& Itens() const { return itens_; }

    // The kinds the "Lançar" box offers, in its order.
    enum class Lancar : int {
        Pagamento = 0,
        EstornoCancelando,  // of the purchase selected: its instalments still to come go
        EstornoCreditando,  // of the purchase selected: credited whole, its instalments go on
        Juros,
        Multa,
        Anuidade,
        Iof,
        Encargo,
        Compra,
    };

private:
    void carregar_cartao();
    void mostrar_fatura(int indice);
    void ler_faturas(std::optional<cartoes::Mes> manter);
    void tipo_mudou();
    // A payment's amount and history as the invoice shown suggests them.
    void sugerir_pagamento();
    // A refund's amount and history: the purchase selected in the list, whole.
    void sugerir_estorno();
    const cartoes::ItemDaFatura* compra_selecionada() const;
    void gravar_cartao();
    void gravar_datas();
    void lancar();
    void relatorio(bool faturas, bool pdf);
    void abrir_linha();

    std::int32_t conta_inicial_ = 0;
    bool alterado_ = false;         // something was written here: the main window is refreshed
    bool ler_ao_voltar_ = false;    // an entry was opened from here: read again when back
    int indice_ = -1;
    std::vector<cartoes::Fatura> faturas_;
    std::vector<cartoes::ItemDaFatura> itens_;
    std::optional<cartoes::Cartao> cartao_;
    bool preenchendo_ = false;
    pelisk::USFlexGrid* grid_ = nullptr;
};

}  // namespace fintaro
