/*
 * Selects an item of a list by the letters typed so far. The key handler folds each key to a base
 * letter, adds it to a prefix kept between presses, and takes the first item whose folded text
 * begins with that prefix. Keys come as single-byte codes and items as UTF-8, so both go through
 * the same table before they are compared.
 */
#include "fintaro/entries/busca_no_combo.h"

#include <chrono>
#include <memory>

#include "pelisk2012/lists/USComboBox.h"
#include "platform/base/variant.h"

namespace fintaro {

namespace {

// Latin-1's letters from U+00C0 on, by their base letter ('.' where there is none).
constexpr const char* BaseLatina = "aaaaaaaceeeeiiii.nooooo.ouuuuy..aaaaaaaceeeeiiii.nooooo.ouuuuy.y";

char base(unsigned codigo) {
    if (codigo < 0x80) return static_cast<char>(codigo >= 'A' && codigo <= 'Z' ? codigo - 'A' + 'a' : codigo);
    if (codigo >= 0xC0 && codigo <= 0xFF) return BaseLatina[codigo - 0xC0];
    return '.';
}

constexpr auto PausaQueRecomeca = std::chrono::milliseconds(1000);

}  // namespace

// "ç" is the bytes C3 A7: (0x03 << 6) | 0x27 = 0xE7, place 39 of the table, 'c'.
std::string SemAcentos(std::string_view utf8) {
    std::string r;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            r += base(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            r += base(((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu));
        } else {
            // A longer sequence gives one '.' for the whole character, its continuation bytes
            // skipped.
            r += '.';
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
        }
    }
    return r;
}

void LigarBuscaPorInicio(pelisk::USComboBox& lista, std::vector<com::ScopedConnection>& conexoes) {
    struct Digitado {
        std::string letras;
        std::chrono::steady_clock::time_point ultima;
    };
    auto digitado = std::make_shared<Digitado>();
    // The handler keeps this bare pointer, so the list must outlive the connection.
    pelisk::USComboBox* p = &lista;
    // After the list's own key handling (the next name with the letter), which one letter keeps.
    conexoes.emplace_back(lista.KeyPress.connect([p, digitado](std::int16_t& tecla) {
        const auto agora = std::chrono::steady_clock::now();
        if (tecla < 32 || agora - digitado->ultima > PausaQueRecomeca) digitado->letras.clear();
        digitado->ultima = agora;
        if (tecla < 32) return;
        // KeyAscii carries Windows-1252, whose letters from 0xC0 are Latin-1's.
        digitado->letras += base(static_cast<unsigned>(static_cast<std::uint16_t>(tecla)));
        if (digitado->letras.size() < 2) return;
        for (std::int32_t i = 0; i < p->ListCount(); ++i) {
            // With no match the selection stays and the letters are kept, so further ones can't
            // match either until a pause or a control key clears them.
            if (SemAcentos(p->Item(i).to_string()).rfind(digitado->letras, 0) != 0) continue;
            if (p->ListIndex() != i) p->ListIndex(i);
            return;
        }
    }));
}

}  // namespace fintaro
