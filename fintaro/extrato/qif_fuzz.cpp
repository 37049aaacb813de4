// Hostile QIF for the QIF reader: read or refused, never a crash, and what it reads holds
// together: texts in UTF-8 within a line's bound, amounts to the cent that print and read back
// the same, lines named, and a file whose dates were in doubt read once an order is chosen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fintaro/extrato/leitura.h"
#include "fintaro/extrato/qif.h"
#include "platform/base/text.h"

namespace {

using namespace fintaro::extrato;

void texto(std::string_view s) {
    if (!vb::is_valid_utf8(s) || s.size() > 4 * MaximoBytesLinha) __builtin_trap();
}

void valor(vb::Currency v) {
    if (v.scaled % 100 != 0) __builtin_trap();
    const auto de_volta = qif::centavos(detalhe::texto_valor(v), 0);
    if (!de_volta || *de_volta != detalhe::em_centavos(v)) __builtin_trap();
}

void destino(const qif::Destino& d) {
    for (const std::string& p : d.categoria) {
        if (p.empty()) __builtin_trap();
        texto(p);
    }
    texto(d.transferencia);
    texto(d.classe);
}

void verificar(const qif::Resultado& r) {
    if (r.erro) {
        if (r.erro->motivo.empty() || !r.contas.empty() || r.erro->linha < 0) __builtin_trap();
        if (!vb::is_valid_utf8(r.erro->motivo)) __builtin_trap();
        return;
    }
    if (!r.ambiguas.empty() && !r.contas.empty()) __builtin_trap();
    for (const qif::Exemplo& e : r.ambiguas)
        if (e.linha <= 0 || e.dia_mes == e.mes_dia) __builtin_trap();
    for (const std::string& a : r.avisos) texto(a);
    for (const qif::Conta& c : r.contas) {
        texto(c.nome);
        texto(c.tipo);
        texto(c.descricao);
        if (c.linha <= 0) __builtin_trap();
        for (const qif::Transacao& t : c.transacoes) {
            if (t.linha <= 0 || detalhe::texto_data(t.data).size() != 10) __builtin_trap();
            valor(t.valor);
            texto(t.favorecido);
            texto(t.memo);
            texto(t.numero);
            destino(t.destino);
            for (const std::string& a : t.endereco) texto(a);
            for (const qif::Divisao& d : t.divisoes) {
                if (d.linha < t.linha) __builtin_trap();
                valor(d.valor);
                texto(d.memo);
                destino(d.destino);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const qif::Ordem ordem = static_cast<qif::Ordem>(data[0] % 3);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const qif::Resultado r = qif::ler(bytes, qif::Opcoes{ordem});
    verificar(r);
    if (!r.ambiguas.empty()) {
        // Asked once: either answer reads the file or refuses it, and asks no more.
        for (qif::Ordem escolhida : {qif::Ordem::dia_mes, qif::Ordem::mes_dia}) {
            const qif::Resultado de_novo = qif::ler(bytes, qif::Opcoes{escolhida});
            verificar(de_novo);
            if (!de_novo.ambiguas.empty()) __builtin_trap();
        }
    }
    // Behind a section header too (so the bytes are read as transactions from the start).
    verificar(qif::ler("!Type:Bank\n" + std::string(bytes), qif::Opcoes{ordem}));
    return 0;
}
