/*
 * Reads pasted Pix text into a CobrancaPix or into one refusal with a field and a reason, stopping
 * at the first problem it meets. ler_pix drives the work: it trims and scans the text, splits it
 * with ler_campos, compares the CRC, then checks the fields and splits the values of 26 and 62
 * with the same ler_campos. The split fields are views into the caller's text, so offsets are
 * taken by pointer difference and that text must stay alive and unmoved during the reading.
 * ler_campos and exigido return an optional Recusa, where empty means success.
 */
#include "fintaro/pix/brcode.h"

#include <vector>

#include "platform/base/currency_text.h"
#include "platform/base/text.h"

namespace fintaro::pix {

namespace {

// Lengths and positions count bytes, as the code's own lengths do: "São Paulo" is a field of
// 10, not 9. The values are kept as bytes while reading and only made text at the end (valid
// UTF-8 as it is, any other byte as its Windows-1252 character), so an accented name is read
// whatever encoding the receiver's bank wrote it in.

struct Campo {
    // Both views point into the text given to ler_pix. Copying a value elsewhere before its offset
    // is computed would break the subtractions of data() pointers there.
    std::string_view id;
    std::string_view valor;
};

struct Recusa {
    std::string campo;
    std::string motivo;
};

bool digito(char c) { return c >= '0' && c <= '9'; }

const char* nome_do_campo(std::string_view id) {
    if (id == "00") return "formato do código";
    if (id == "26") return "conta Pix do recebedor";
    if (id == "52") return "categoria do recebedor";
    if (id == "53") return "moeda";
    if (id == "54") return "valor";
    if (id == "58") return "país";
    if (id == "59") return "nome do recebedor";
    if (id == "60") return "cidade";
    if (id == "62") return "dados adicionais";
    if (id == "63") return "CRC";
    return nullptr;
}

// "campo 54 (valor)", "campo 26/01".
std::string descrito(const std::string& campo) {
    // A two-character path is a top-level field. A nested one such as "26/00" stays bare, because
    // the names belong to the outer ids: 00 inside 26 is not the code's format.
    const char* nome = campo.size() == 2 ? nome_do_campo(campo) : nullptr;
    return "campo " + campo + (nome ? std::string(" (") + nome + ")" : std::string());
}

// Messages quote damaged bytes through this too, since a two-byte slice can cut an accented letter
// in half and the message must still be valid text.
std::string texto_de(std::string_view bytes) { return vb::decode_mixed_text(bytes); }

std::string caminho(std::string_view pai, std::string_view id) {
    return pai.empty() ? std::string(id) : std::string(pai) + "/" + std::string(id);
}

// Splits `bytes` (the whole code, or the value of field `pai`) into its fields. `inicio` is
// where `bytes` begins in the code, for the positions the messages give.
std::optional<Recusa> ler_campos(std::string_view bytes, std::string_view pai, std::size_t inicio,
                                 std::vector<Campo>& campos) {
    const std::string onde = pai.empty() ? std::string() : " dentro do campo " + std::string(pai);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // One-based and relative to the whole trimmed code. If 26 is the second field after
        // "000201", its value starts at offset 10, so a fault at pos 18 inside it is reported as
        // position 29.
        const std::string posicao = std::to_string(inicio + pos + 1);
        // Four bytes are the id and the length together; this check is what lets the slices and
        // indexes below go unguarded. An empty `bytes` skips the loop and succeeds with no fields.
        if (bytes.size() - pos < 4)
            return Recusa{std::string(pai), "O código termina no meio de um campo" + onde + " (posição " + posicao +
                                                "): parece cortado. Copie o código inteiro de novo."};
        const std::string_view id = bytes.substr(pos, 2);
        // An unreadable id cannot be named, so the refusal carries the enclosing field, or an
        // empty name at the top level.
        if (!digito(id[0]) || !digito(id[1]))
            return Recusa{std::string(pai), "Na posição " + posicao + onde + " devia vir o número de um campo (dois dígitos), e vem \"" +
                                                texto_de(id) + "\". O código parece danificado; copie-o de novo."};
        const std::string cid = caminho(pai, id);
        const std::string_view tam = bytes.substr(pos + 2, 2);
        if (!digito(tam[0]) || !digito(tam[1]))
            return Recusa{cid, "O tamanho do " + descrito(cid) + " não é um número de dois dígitos (\"" + texto_de(tam) +
                                   "\"). O código parece danificado; copie-o de novo."};
        // Both characters are known to be digits here, so n lies between 0 and 99: "14" gives 1 *
        // 10 + 4.
        const std::size_t n = static_cast<std::size_t>((tam[0] - '0') * 10 + (tam[1] - '0'));
        pos += 4;
        // pos is already past the header, so the difference is what remains for the value.
        // Subtracting from the size cannot wrap, as the four header bytes were checked above.
        if (n > bytes.size() - pos)
            return Recusa{cid, "O " + descrito(cid) + " diz ter " + std::to_string(n) + " caracteres, mas " +
                                   (pai.empty() ? std::string("o código") : "o campo " + std::string(pai)) + " termina antes: " +
                                   "parece cortado. Copie o código inteiro de novo."};
        // Ids need to be unique within one level only, because the caller passes a separate vector
        // for each: 00 may stand at the top and again inside 26.
        for (const auto& c : campos)
            if (c.id == id)
                return Recusa{cid, "O " + descrito(cid) + " aparece mais de uma vez no código."};
        campos.push_back({id, bytes.substr(pos, n)});
        pos += n;
        // Only the top level gives 63 this meaning. Four characters keep the number ler_pix builds
        // from them within 16 bits, and being last means no field escapes the checksum.
        if (pai.empty() && id == "63") {
            if (n != 4) return Recusa{"63", "O campo 63 (CRC) deve ter 4 caracteres, e tem " + std::to_string(n) + "."};
            if (pos != bytes.size())
                return Recusa{"63", "O campo 63 (CRC) deve ser o último do código, mas há texto depois dele."};
        }
    }
    return std::nullopt;
}

// The pointer goes into the vector, so it holds as long as the vector is not changed. ler_campos
// refuses repeated ids, so the first match is the sole one.
const Campo* achar(const std::vector<Campo>& campos, std::string_view id) {
    for (const auto& c : campos)
        if (c.id == id) return &c;
    return nullptr;
}

// A required field with an empty value is as missing as one left out.
std::optional<Recusa> exigido(const std::vector<Campo>& campos, const std::string& campo, std::string_view& valor) {
    // The path is for the message and its last two characters for the search: "26/00" looks up
    // "00". `campos` must therefore be the list of that same level.
    const std::string_view id = std::string_view(campo).substr(campo.size() - 2);
    const Campo* c = achar(campos, id);
    if (!c || c->valor.empty()) return Recusa{campo, "Falta o " + descrito(campo) + " no código."};
    valor = c->valor;
    return std::nullopt;
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Digits, and at most one '.' followed by one or two more: "10", "10.5", "0.99".
std::optional<vb::Currency> valor_de(std::string_view v) {
    // "10.50" splits into "10" and "50". Without a point, npos makes substr take the whole text as
    // the integer part.
    const std::size_t ponto = v.find('.');
    const std::string_view inteiro = v.substr(0, ponto);
    const std::string_view decimais = ponto == std::string_view::npos ? std::string_view() : v.substr(ponto + 1);
    if (inteiro.empty()) return std::nullopt;
    // Tells "10", which has no point, from "10.", which has one and nothing after it. A second
    // point lands in the decimals and fails either here by length or in the digit loop.
    if (ponto != std::string_view::npos && (decimais.empty() || decimais.size() > 2)) return std::nullopt;
    for (char c : inteiro)
        if (!digito(c)) return std::nullopt;
    for (char c : decimais)
        if (!digito(c)) return std::nullopt;
    return vb::currency_from_decimal_text(v);
}

bool branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Leaves pix empty, which is how callers tell a refusal from a reading.
LeituraPix recusa(Recusa r) {
    LeituraPix l;
    l.erro = {std::move(r.campo), std::move(r.motivo)};
    return l;
}

}  // namespace

std::uint16_t crc16_ccitt(std::string_view bytes) {
    std::uint16_t crc = 0xFFFF;
    for (unsigned char b : bytes) {
        // The byte enters at the high end and is shifted out bit by bit from there. For a first
        // byte '0' (0x30), 0xFFFF becomes 0xCFFF; its top bit is set, so one step gives 0x9FFE ^
        // 0x1021 = 0x8FDF. The casts drop the bit that integer promotion would keep above the
        // sixteenth.
        crc ^= static_cast<std::uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

LeituraPix ler_pix(std::string_view texto) {
    // The code begins with field 00 and ends with the CRC's hexadecimal digits, so blanks at
    // either end are never part of it.
    while (!texto.empty() && branco(texto.front())) texto.remove_prefix(1);
    while (!texto.empty() && branco(texto.back())) texto.remove_suffix(1);
    if (texto.empty()) return recusa({"", "Nenhum código Pix foi colado."});
    // Runs before the fields are split, so a stray line break is reported as such and not as the
    // wrong length it would cause. Bytes from 0x80 up pass, since accented names use them.
    // Positions count from the first byte left after trimming.
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const auto c = static_cast<unsigned char>(texto[i]);
        if (c == '\n' || c == '\r')
            return recusa({"", "O código tem uma quebra de linha no meio (posição " + std::to_string(i + 1) +
                                   "). Copie-o de novo, inteiro, em uma linha só."});
        if (c < 0x20 || c == 0x7F)
            return recusa({"", "O código tem um caractere de controle na posição " + std::to_string(i + 1) +
                                   ". Copie-o de novo."});
    }

    std::vector<Campo> campos;
    if (auto r = ler_campos(texto, "", 0, campos)) return recusa(std::move(*r));

    // The CRC first: a code that does not match it was almost surely damaged on its way, and
    // whatever else looks wrong in it is that damage.
    const Campo* crc = achar(campos, "63");
    if (!crc)
        return recusa({"63", "Falta o campo 63 (CRC), que fecha o código: ele parece cortado. Copie o código inteiro de novo."});
    int lido = 0;
    for (char c : crc->valor) {
        const int h = hex(c);
        if (h < 0)
            return recusa({"63", "O CRC (campo 63) deve ter quatro dígitos hexadecimais, e é \"" + texto_de(crc->valor) +
                                     "\". Copie o código de novo."});
        // "29B1" goes 2, 41, 667, 10673, which is 0x29B1. Comparing numbers instead of text is
        // what accepts lower-case digits.
        lido = lido * 16 + h;
    }
    // The offset of the CRC's own digits, so the checksum covers everything before them, including
    // the "6304" that announces them.
    const std::size_t fim = static_cast<std::size_t>(crc->valor.data() - texto.data());
    if (crc16_ccitt(texto.substr(0, fim)) != lido)
        return recusa({"63", "O CRC (campo 63) não confere com o resto do código: provavelmente houve um erro ao copiar. "
                             "Copie o código de novo, inteiro."});

    std::string_view v;
    if (auto r = exigido(campos, "00", v)) return recusa(std::move(*r));
    if (v != "01")
        return recusa({"00", "O formato do código (campo 00) deve ser 01, e é \"" + texto_de(v) + "\": não é um código Pix conhecido."});

    std::string_view conta;
    if (auto r = exigido(campos, "26", conta)) return recusa(std::move(*r));
    std::vector<Campo> da_conta;
    const std::size_t inicio_conta = static_cast<std::size_t>(conta.data() - texto.data());
    if (auto r = ler_campos(conta, "26", inicio_conta, da_conta)) return recusa(std::move(*r));
    if (auto r = exigido(da_conta, "26/00", v)) return recusa(std::move(*r));
    if (!vb::ascii_iequal(v, "br.gov.bcb.pix"))
        return recusa({"26/00", "O identificador do campo 26 é \"" + texto_de(v) +
                                    "\", e não br.gov.bcb.pix: este código não é de um Pix."});
    const Campo* chave = achar(da_conta, "01");
    const Campo* url = achar(da_conta, "25");
    // An empty key or address counts as absent, so an empty 01 beside a filled 25 still reads as a
    // dynamic code.
    if (chave && chave->valor.empty()) chave = nullptr;
    if (url && url->valor.empty()) url = nullptr;
    if (chave && url)
        return recusa({"26", "O campo 26 traz ao mesmo tempo uma chave Pix (26/01) e uma URL (26/25); um código traz uma ou outra."});
    if (!chave && !url)
        return recusa({"26", "Falta no campo 26 a chave Pix (26/01) ou a URL da cobrança (26/25)."});

    CobrancaPix p;
    p.tipo = chave ? TipoPix::Estatico : TipoPix::Dinamico;
    if (chave) p.chave = texto_de(chave->valor);
    if (url) p.url = texto_de(url->valor);
    if (const Campo* d = achar(da_conta, "02")) p.descricao = texto_de(d->valor);

    // Field 52 must be present and not empty, but its value is neither compared nor kept; the next
    // call overwrites v.
    if (auto r = exigido(campos, "52", v)) return recusa(std::move(*r));
    if (auto r = exigido(campos, "53", v)) return recusa(std::move(*r));
    if (v != "986")
        return recusa({"53", "A moeda do código (campo 53) é \"" + texto_de(v) + "\", e não 986 (real): só se paga Pix em reais."});
    // Without field 54 the amount stays empty, which is accepted. A field 54 that is present but
    // empty is refused, because valor_de finds no integer part. "0.00" has a valid shape, so zero
    // needs its own test.
    if (const Campo* valor = achar(campos, "54")) {
        p.valor = valor_de(valor->valor);
        if (!p.valor)
            return recusa({"54", "O valor do Pix (campo 54) \"" + texto_de(valor->valor) +
                                     "\" não é um valor: devem ser algarismos, com ponto e até dois decimais (ex.: 10.50)."});
        if (p.valor->scaled == 0) return recusa({"54", "O valor do Pix (campo 54) é zero."});
    }
    if (auto r = exigido(campos, "58", v)) return recusa(std::move(*r));
    if (v != "BR")
        return recusa({"58", "O país do recebedor (campo 58) é \"" + texto_de(v) + "\", e não BR: só se paga Pix no Brasil."});
    if (auto r = exigido(campos, "59", v)) return recusa(std::move(*r));
    p.recebedor = texto_de(v);
    if (auto r = exigido(campos, "60", v)) return recusa(std::move(*r));
    p.cidade = texto_de(v);

    // Field 62 and its 05 are both optional and leave txid empty, but a 62 that cannot be split
    // refuses the whole code.
    if (const Campo* adicionais = achar(campos, "62")) {
        std::vector<Campo> dados;
        const std::size_t inicio = static_cast<std::size_t>(adicionais->valor.data() - texto.data());
        if (auto r = ler_campos(adicionais->valor, "62", inicio, dados)) return recusa(std::move(*r));
        if (const Campo* txid = achar(dados, "05")) p.txid = texto_de(txid->valor);
    }

    LeituraPix l;
    l.pix = std::move(p);
    return l;
}

}  // namespace fintaro::pix
