#pragma once
// The "Linha digitável" box of an expense form: a boleto's typed line (47 or 48 digits, with or
// without dots and blanks) or its 44-digit bar code, typed, pasted or scanned, fills the amount
// and the due date once it is whole - a line at its last digit, a bar code when it arrives at
// once (pasted, scanned) or the box is left; never the 44-digit start of a line still being
// typed. A line that cannot be read is refused with a balloon naming the field. A boleto
// without a due date (many utility ones) leaves the date to the person.
//
// What the person typed is theirs: an amount or a date typed into the boxes is replaced only
// when they say so. A boleto past its due date says so and offers today's date. A boleto
// entered before (on any PC: the rows keep their bar code, see tbl_financeiro_comp) is
// entered again only when the person says so, at the line and again at the save if another
// PC entered it meanwhile. One piece for every form that has the box.

#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/entries/codigo_repetido.h"
#include "platform/com/event.h"

namespace pelisk {
class USTextBoxEx;
}

namespace fintaro {

class LinhaDigitavel {
public:
    // Binds the line box to the amount and date boxes it fills, with the balloon handlers of
    // a field; the connections go into `conexoes`, which the form clears when it unloads.
    void ligar(pelisk::USTextBoxEx& linha, pelisk::USTextBoxEx& valor, pelisk::USTextBoxEx& vencimento,
               std::vector<com::ScopedConnection>& conexoes);
    bool ligada() const { return linha_ != nullptr; }
    // Reads the line into the boxes; `avisar` shows the balloon of a line that cannot be read.
    // True when the boleto was read (and the person did not refuse to enter it again).
    bool ler(bool avisar);
    // Before a save: an empty line, or a whole one that reads, entered before only if the
    // person says so (asked again when another PC entered it since). False after the
    // balloon or a "Não".
    bool aceita();
    // Empties the box and forgets the entry's boleto (an entry loaded is not the boleto typed
    // for another): what the amount and date boxes then hold counts as typed by the person.
    void limpar();
    // The amount and date boxes' texts now are the form's own (a form just cleared), not the
    // person's.
    void lembrar_padroes();
    // The boleto stored with the entry the form shows (its row `codigo_comp`): shown as its
    // line, without reading it again or asking.
    void mostrar(const std::string& codigo_de_barras, int vez, std::int32_t codigo_comp);
    // After a save of the row `codigo_comp`: the boleto in the box is the row's own.
    void gravada(std::int32_t codigo_comp);
    // The boleto to store with the row: its bar code (empty: none) and which time it is entered
    // (0 the first).
    std::string codigo_de_barras() const;
    int vez() const;

private:
    void mudou();
    void saiu();
    void escrever(pelisk::USTextBoxEx& caixa, const std::string& texto);

    pelisk::USTextBoxEx *linha_ = nullptr, *valor_ = nullptr, *vencimento_ = nullptr;
    bool escrevendo_ = false;
    std::size_t digitos_antes_ = 0;
    std::string padrao_valor_, padrao_data_;      // the boxes' own texts (a cleared form's)
    std::string escrito_valor_, escrito_data_;    // what the line wrote last
    std::string lido_;                            // the bar code read and taken last
    CodigoRepetido repetido_{"boleto", BoletoJaLancado};
};

// "Este boleto já foi lançado em 21/12/2026 (R$ 1.234,56): lançar de novo?"
std::string PerguntaBoletoRepetido(const std::string& data, const std::string& valor);

}  // namespace fintaro
