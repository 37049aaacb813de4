// Hostile pasted codes: read or refused with a reason; what is read holds together (a key or
// an address as its kind says, a receiver and a city, an amount of whole cents above zero,
// text that is valid UTF-8), and the same code pasted with blanks around it reads the same.
// An input that ends as a code does ("6304" and four more bytes) is read a second time with
// its CRC made right, so the fuzzer reaches the fields behind the CRC, not only the CRC.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fintaro/pix/brcode.h"
#include "platform/base/text.h"

namespace {

using namespace fintaro::pix;

bool texto_valido(const std::string& s) { return vb::decode_mixed_text(s) == s; }

void conferir(std::string_view texto) {
    const auto r = ler_pix(texto);
    if (!r.pix) {
        if (r.erro.motivo.empty() || !texto_valido(r.erro.motivo)) __builtin_trap();
        return;
    }
    const auto& p = *r.pix;
    if (p.recebedor.empty() || p.cidade.empty()) __builtin_trap();
    if ((p.tipo == TipoPix::Estatico) != (!p.chave.empty() && p.url.empty())) __builtin_trap();
    if ((p.tipo == TipoPix::Dinamico) != (p.chave.empty() && !p.url.empty())) __builtin_trap();
    if (p.valor && (p.valor->scaled <= 0 || p.valor->scaled % 100 != 0)) __builtin_trap();
    for (const std::string* s : {&p.recebedor, &p.cidade, &p.chave, &p.url, &p.descricao, &p.txid})
        if (!texto_valido(*s)) __builtin_trap();
    const auto de_novo = ler_pix(" " + std::string(texto) + "\r\n");
    if (!de_novo.pix || de_novo.pix->recebedor != p.recebedor || de_novo.pix->valor != p.valor ||
        de_novo.pix->chave != p.chave || de_novo.pix->url != p.url || de_novo.pix->txid != p.txid)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view texto(reinterpret_cast<const char*>(data), size);
    conferir(texto);
    if (size >= 8 && texto.substr(size - 8, 4) == "6304") {
        std::string certo(texto.substr(0, size - 4));
        char crc[8];
        std::snprintf(crc, sizeof crc, "%04X", crc16_ccitt(certo));
        certo += crc;
        conferir(certo);
    }
    return 0;
}
