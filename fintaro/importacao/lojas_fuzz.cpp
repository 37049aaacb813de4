// Hostile descriptions for the shop of a line (what a bank's file brings, whatever its bytes):
// an answer for each, valid UTF-8, never longer than what came; a shop's text gives the same
// shop again and folds to its key; the contacts' index takes any name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fintaro/importacao/contatos_pix.h"
#include "fintaro/importacao/lojas.h"
#include "platform/base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fintaro::importacao;
    const std::string_view d(reinterpret_cast<const char*>(data), size);
    const Loja l = loja(d);
    if (!vb::is_valid_utf8(l.texto) || !vb::is_valid_utf8(l.chave)) __builtin_trap();
    if (l.texto.size() > size || l.chave.size() > size) __builtin_trap();
    if (!l.nome.empty() && l.nome != l.texto) __builtin_trap();
    if (chave_texto(l.texto) != l.chave) __builtin_trap();
    if (!l.sem_loja && l.nome.empty() && loja(l.texto).chave != l.chave) __builtin_trap();
    const IndiceContatos indice({{1, std::string(d)}, {2, l.texto}});
    (void)indice.procurar(l.nome);
    (void)indice.procurar(d);
    return 0;
}
