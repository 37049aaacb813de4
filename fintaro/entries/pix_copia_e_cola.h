#pragma once
// The "Pix copia e cola" box of an expense form: a Pix code pasted (or typed) is read and
// checked whole (fintaro/pix), then the receiver is sought among the contacts by the code's key
// (CPF or CNPJ, e-mail, telephone) or by its name, and offered as a new contact when none is;
// a code with an amount fills the amount box (what the person typed there is replaced only when
// they say so); a dynamic code, whose amount is set by the receiver's bank, says so and asks
// the amount. A code that cannot be read is refused with a balloon naming what is wrong. The
// code and its transaction id are kept with the entry, and a code entered before is asked
// about as a boleto is (codigo_repetido.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/entries/codigo_repetido.h"
#include "fintaro/pix/brcode.h"
#include "platform/com/event.h"

namespace pelisk {
class USComboBox;
class USTextBoxEx;
}  // namespace pelisk

namespace fintaro {

// The longest code kept with an entry, as the payment codes' own layout allows.
inline constexpr std::size_t MaximoPix = 512;

// The active contact the code's receiver is: by its key first, then by the same name (letter
// case and accents aside), then by a name the code cut short that begins one contact's name
// alone; 0 when none is. Of contacts alike, the first made.
std::int32_t AcharContatoPix(const pix::CobrancaPix& pix);
// The receiver made a contact of group `grupo` (2 suppliers): its name, city and the key where
// the register has a field for it. Returns its key.
std::int32_t IncluirContatoPix(const pix::CobrancaPix& pix, int grupo);

class PixCopiaECola {
public:
    void ligar(pelisk::USTextBoxEx& caixa, pelisk::USTextBoxEx& valor, pelisk::USComboBox& contato, int grupo,
               std::vector<com::ScopedConnection>& conexoes);
    bool ligada() const { return caixa_ != nullptr; }
    // Before a save: an empty box, or a code that reads, entered before only if the person
    // says so. False after the balloon or a "Não".
    bool aceita();
    // A new entry or another entry shown: the box empty, nothing of a code remembered.
    void limpar();
    // The amount box's text and the contact chosen now are the form's own, not the person's.
    void lembrar_padroes();
    // The code stored with the entry shown (row `codigo_comp`), shown without asking.
    void mostrar(const std::string& codigo, int vez, std::int32_t codigo_comp);
    // After a save of row `codigo_comp`.
    void gravada(std::int32_t codigo_comp);
    // What the row keeps: the code (empty: none), its transaction id, which time it is entered.
    std::string codigo() const;
    std::string txid() const;
    int vez() const;

private:
    void mudou();
    void saiu();
    void recusar(const pix::ErroPix& erro);
    void escrever(pelisk::USTextBoxEx& caixa, const std::string& texto);
    bool tomar(const pix::CobrancaPix& p, const std::string& codigo);
    void tomar_contato(const pix::CobrancaPix& p);

    pelisk::USTextBoxEx *caixa_ = nullptr, *valor_ = nullptr;
    pelisk::USComboBox* contato_ = nullptr;
    int grupo_ = 2;
    bool escrevendo_ = false;
    std::size_t tamanho_antes_ = 0;
    std::string padrao_valor_, escrito_valor_;
    // The contact the cleared form chose by itself, and the one the code chose last.
    std::int32_t padrao_contato_ = 0, escrito_contato_ = 0;
    std::string lido_;  // the code read and taken last
    CodigoRepetido repetido_{"Pix", PixJaLancado};
};

}  // namespace fintaro
