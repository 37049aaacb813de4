#pragma once
// A Pix payment code as people paste it ("copia e cola"): a run of fields, each a two-digit
// id, a two-digit length and a value of that many bytes, some of them holding fields of
// their own the same way, closed by a CRC of everything before it. The code is read whole
// or refused with the field to look at and the reason; nothing in it is guessed at.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/currency.h"

namespace fintaro::pix {

// A static code carries the receiver's key and is paid as often as anyone likes; a dynamic
// one carries the address where the bank fetches the charge itself.
enum class TipoPix : int { Estatico = 0, Dinamico = 1 };

struct CobrancaPix {
    TipoPix tipo = TipoPix::Estatico;
    std::string recebedor;              // field 59
    std::string cidade;                 // field 60
    std::string chave;                  // the key of a static code (26/01)
    std::string url;                    // the location of a dynamic code (26/25), no scheme
    std::string descricao;              // 26/02, when the code has one
    std::string txid;                   // 62/05 as written ("***" is a static code's "none")
    std::optional<vb::Currency> valor;  // none when the payer chooses the amount
};

struct ErroPix {
    std::string campo;   // "54", "26/01" ...; empty when the code as a whole is at fault
    std::string motivo;  // Portuguese, whole sentence, naming the field
};

struct LeituraPix {
    std::optional<CobrancaPix> pix;
    ErroPix erro;  // when pix is empty
};

// Blanks and line breaks around the code are dropped first (a pasted code often ends with a
// line break); inside it they are refused.
LeituraPix ler_pix(std::string_view texto);

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, no reflection, no final xor.
std::uint16_t crc16_ccitt(std::string_view bytes);

}  // namespace fintaro::pix
