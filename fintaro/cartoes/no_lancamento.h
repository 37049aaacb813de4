#pragma once
// The card's part of the expense forms. With a card as the account, the form says which
// invoice the purchase lands in ("fatura de março/2027, vence 10/03/2027"); the single form
// also takes the instalments (with where the cents of the division go) and whether it was
// bought abroad (its IOF line), writes them with the entry, and stores the purchase as done:
// the card was charged, the invoice's payment is another matter. The controls are the form
// file's (lblFatura; lblParcelas, txtParcelas, txtRestoParcela, chkExterior on the single
// form); a form without them gets nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "fintaro/cartoes/cartoes.h"
#include "fintaro/entries/extensao_lancamento.h"
#include "fintaro/vencimentos/calendario.h"

namespace vb {
class Form;
class Label;
}  // namespace vb
namespace pelisk {
class USComboBox;
class USTextBoxEx;
class USCheckBox;
}  // namespace pelisk

namespace fintaro::cartoes {

class CartaoNoLancamento : public ExtensaoLancamento {
public:
    CartaoNoLancamento(vb::Form& form, std::int32_t tipo, std::vector<com::ScopedConnection>& conexoes);

    void carregado(std::int32_t codfin) override;
    void limpo() override;
    bool verificar() override;
    void ao_gravar(const CabecalhoLancamento& cab, std::vector<ParcelaLancamento>& parcelas) override;
    std::string aviso_gravado(const CabecalhoLancamento& cab, const std::vector<ParcelaLancamento>& parcelas) override;

    // What the form shows now (tests).
    bool no_cartao() const { return cartao_.has_value(); }
    Plano plano() const;
    // Shows or hides the card's controls for the account chosen and says the invoice.
    void atualizar();

private:
    int parcelas() const;  // 0 when the box holds no number in range

    vb::Form& form_;
    std::int32_t tipo_;
    pelisk::USComboBox* conta_ = nullptr;
    pelisk::USTextBoxEx* data_ = nullptr;
    pelisk::USTextBoxEx* valor_ = nullptr;
    pelisk::USCheckBox* concluido_ = nullptr;
    vb::Label* fatura_ = nullptr;
    vb::Label* rotulo_parcelas_ = nullptr;
    pelisk::USTextBoxEx* parcelas_ = nullptr;
    pelisk::USComboBox* resto_ = nullptr;
    pelisk::USCheckBox* exterior_ = nullptr;
    std::optional<Cartao> cartao_;
    Plano carregado_;  // the plan of the entry shown (its kind and purchase are kept)
    std::optional<Mes> faturada_;     // the closed invoice that billed it, if one did
    std::int32_t conta_carregada_ = 0;
    vencimentos::Calendario calendario_;
};

// Puts the card's part behind the entry forms' hook (CriarExtensaoLancamento).
void InstalarCartoesNosLancamentos();

}  // namespace fintaro::cartoes
