// Hostile CSV for the statement reader: read or refused, never a crash, and what it reads holds
// together (invariantes_fuzz.h). The first byte picks a column mapping (or none), so the banks'
// profiles and the user's mapping are both reached.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fintaro/extrato/invariantes_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fintaro::extrato;
    if (size == 0) return 0;
    const std::uint8_t escolha = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    Mapeamento m;
    m.coluna_data = escolha & 3;
    m.coluna_descricao = (escolha >> 2) & 3;
    if (escolha & 0x10) {
        m.coluna_debito = 2;
        m.coluna_credito = 3;
    } else {
        m.coluna_valor = 2;
    }
    static const char* const formatos[] = {"dd/mm/aaaa", "aaaa-mm-dd", "dd/mm/aa", "mm/dd/aaaa"};
    m.formato_data = formatos[(escolha >> 5) & 3];
    m.separador_decimal = escolha & 0x80 ? '.' : ',';
    m.linhas_a_pular = escolha & 1;
    const bool com_mapeamento = escolha & 0x40;
    detalhe::Contexto contexto;
    Resultado r = detalhe::ler_csv(bytes, com_mapeamento ? &m : nullptr, contexto);
    if (!r.erro) detalhe::numerar_chaves(r.extratos);
    fuzz::verificar(r);
    if (r.precisa_mapeamento && com_mapeamento) __builtin_trap();
    fuzz::verificar(ler(bytes, com_mapeamento ? &m : nullptr));
    // The mapping's stored form reads back as the same mapping.
    const auto de_novo = Mapeamento::de_texto(m.para_texto());
    if (!de_novo || de_novo->para_texto() != m.para_texto()) __builtin_trap();
    (void)primeiras_linhas(bytes, 5);
    // The header found by itself proposes a mapping that reads the file or refuses it.
    if (const auto c = cabecalho_csv(bytes)) {
        const Mapeamento proposto = mapeamento_proposto(*c);
        if (proposto.cabecalho != cabecalho_de(bytes, proposto)) __builtin_trap();
        fuzz::verificar(ler(bytes, &proposto));
    }
    return 0;
}
