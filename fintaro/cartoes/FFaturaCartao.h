#pragma once
// FFaturaCartao ("Fatura do cartão"): a card's invoices month by month. The card (any account
// becomes one with its closing and due days), the invoice chosen with its period, closing and
// due dates (changeable), every line (purchases, instalments n/N, refunds, charges, the previous
// balance, payments), its total, paid, rest and state, the limit used and available, and the
// next invoices already committed. From it the person pays the invoice (one transfer into the
// card), refunds the purchase selected, adds a charge, pays instalments of the purchase
// selected early, splits a closed invoice as the issuer did, opens a line's entry and prints
// the invoices and the instalments still to come. PageUp and PageDown go to the previous and next
// invoice.
//
// It holds three things the person types to be saved, each by its own button: the card's days
// and IOF (Gravar), the invoice's dates (Datas) and the line to post (Lançar). Typing in any of
// them not saved is asked about when the window is left and before another card or invoice is
// shown over it; Sim saves each part that was typed, without its own confirmation.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/cartoes/cartoes.h"
#include "fintaro/formularios/alteracoes.h"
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

class FFaturaCartao : public ComAlteracoes<JanelaCadastro> {
public:
    FFaturaCartao();

    static FFaturaCartao& Obter();
    static FFaturaCartao* Instancia();
    static bool Carregado();
    // Shown modeless, owned by `dono`, on the card `conta` (0: the first card), or brought to
    // the front on it when it is open.
    static void Mostrar(vb::Form* dono, std::int32_t conta = 0);
    // Shown (or brought to the front) on invoice `mes` of card `conta` ready to pay it: the
    // payment chosen in "Lançar" with the invoice's rest, the keyboard on the amount; Lançar
    // pays it as any payment made here. The road of the due list's row of an invoice.
    static void MostrarParaPagar(vb::Form* dono, std::int32_t conta, cartoes::Mes mes);

    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;
    void USBtn_Click(int Index);

    bool TemAlteracoes() const override;
    bool SalvarAlteracoes() override;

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
        Antecipacao,   // of the purchase selected: its last instalments into the open invoice
        Parcelamento,  // of the invoice shown: split by the issuer
    };

protected:
    void Sair() override { USBtn_Click(10); }
    // Whether the focused control `c` takes Esc itself.
    bool usa_esc(vb::Control* c) const;

private:
    // The parts of the window the person types into, each saved by its own button.
    enum Parte : int { ParteCartao = 0, ParteDatas, ParteLancamento, Partes };
    // The fields of a part as they stand (a text box's text, a list's choice).
    std::vector<std::string> valores(Parte parte) const;
    void por_valores(Parte parte, const std::vector<std::string>& v);
    // The part's fields as they now stand are what it holds saved (read, suggested or saved).
    void lembrar(Parte parte) { lembrados_[parte] = valores(parte); }
    bool alterada(Parte parte) const { return valores(parte) != lembrados_[parte]; }
    // Before another card or invoice is shown over typing not saved: the question (Sim saves,
    // Não drops it); false when the person kept the typing.
    bool pode_trocar();
    // The card or invoice the person chose in its list, shown once the question let it.
    void trocar_cartao();
    void trocar_fatura();

    void carregar_cartao();
    void mostrar_fatura(int indice);
    void ler_faturas(std::optional<cartoes::Mes> manter);
    void tipo_mudou();
    // A payment's amount and history as the invoice shown suggests them.
    void sugerir_pagamento();
    // A refund's amount and history: the purchase selected in the list, whole.
    void sugerir_estorno();
    const cartoes::ItemDaFatura* compra_selecionada() const;
    // Each part's save; `perguntar` asks its confirmation first. True when saved.
    bool gravar_cartao(bool perguntar = true);
    bool gravar_datas(bool perguntar = true);
    bool lancar(bool perguntar = true);
    // The issuer's plans, from the "Lançar" box: what the fields say checked and saved.
    bool antecipar(bool perguntar);
    bool parcelar(bool perguntar);
    // The plan's fields as the purchase selected or the invoice shown suggests them, and the
    // sentence of what it does.
    void sugerir_plano();
    void explicar_plano();
    // A plan's save: its refusal told, else the invoices read again on month `mes`.
    bool plano_gravado(cartoes::Mes mes, const std::function<void()>& gravar);
    void relatorio(bool faturas, bool pdf);
    void abrir_linha();
    // The purchase or charge being entered split by category, over the amount typed (its
    // instalments share the parts to the cent).
    void desdobrar();
    void mostrar_desdobramento();
    std::vector<fintaro::Parte> partes_;
    void preparar_pagamento(cartoes::Mes mes);

    std::int32_t conta_inicial_ = 0;
    bool alterado_ = false;         // something was written here: the main window is refreshed
    bool ler_ao_voltar_ = false;    // an entry was opened from here: read again when back
    int indice_ = -1;
    std::vector<cartoes::Fatura> faturas_;
    std::vector<cartoes::ItemDaFatura> itens_;
    std::optional<cartoes::Cartao> cartao_;
    bool preenchendo_ = false;
    pelisk::USFlexGrid* grid_ = nullptr;
    std::int32_t cartao_mostrado_ = -1;  // the card's place in its list, as its fields show it
    std::vector<std::string> lembrados_[Partes];
};

}  // namespace fintaro
