/*
 * Checks crc16_ccitt against fixed numbers and ler_pix against codes assembled on the spot. Tests
 * start from the field list of estatico, alter it with sem, trocado or a new account field, and
 * montar turns it into text with a matching CRC, so that a refusal comes from the altered field
 * and not from the checksum. Cases about lengths, cuts or the CRC itself write or edit the text
 * directly. Refusals are checked by the field they name and, in most tables, by a fragment of the
 * Portuguese message, so rewording a message in the reader can fail a test here.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fintaro/pix/brcode.h"

namespace fintaro::pix {
namespace {

// Codes are built here by the layout's own rules (two-digit id, two-digit length in bytes,
// value; the CRC over everything up to and including "6304"), so a case shows what it
// changes. Each field is a value or, for 26 and 62, fields of its own.
struct Campo {
    // Owns its strings, unlike the reader's struct of the same name. When filhos is not empty,
    // valor is ignored in the writing.
    std::string id;
    std::string valor;
    std::vector<Campo> filhos;
};

// valor_folha has one entry for each byte of texto, in the same order; whatever appends to one
// must append as much to the other.
struct Montado {
    std::string texto;
    std::vector<bool> valor_folha;  // the byte belongs to the value of a field without fields
};

// Appends one field to m, building nested fields first because the length has to be known before
// the body is written. The body must stay within 99 bytes: "%02zu" pads 4 to "04" but would print
// three digits for 100 and shift everything after it.
void escrever(const Campo& c, Montado& m) {
    std::string corpo;
    Montado dentro;
    if (c.filhos.empty()) {
        corpo = c.valor;
        dentro.valor_folha.assign(corpo.size(), true);
    } else {
        for (const auto& f : c.filhos) escrever(f, dentro);
        corpo = dentro.texto;
    }
    char tam[8];
    std::snprintf(tam, sizeof tam, "%02zu", corpo.size());
    m.texto += c.id + tam + corpo;
    // The four bytes of id and length are structure, not value. A field with children adds its own
    // four and then the marks its children made.
    m.valor_folha.insert(m.valor_folha.end(), 4, false);
    m.valor_folha.insert(m.valor_folha.end(), dentro.valor_folha.begin(), dentro.valor_folha.end());
}

// The checksum is taken after "6304" is appended, as the reader's range also ends just before the
// digits.
std::string com_crc(std::string corpo) {
    corpo += "6304";
    char crc[8];
    std::snprintf(crc, sizeof crc, "%04X", crc16_ccitt(corpo));
    return corpo + crc;
}

Montado montar(const std::vector<Campo>& campos) {
    Montado m;
    for (const auto& c : campos) escrever(c, m);
    m.texto = com_crc(m.texto);
    // Matches the eight bytes com_crc has just added: "6304" as structure and the four digits as
    // value.
    m.valor_folha.insert(m.valor_folha.end(), 4, false);
    m.valor_folha.insert(m.valor_folha.end(), 4, true);
    return m;
}

Campo conta(std::vector<Campo> filhos) { return {"26", "", std::move(filhos)}; }

// A valid static code to start from. The account field must stay at index 1, because later tests
// replace it as c[1]. An empty `valor` leaves field 54 out. The key shares the 99 bytes of field
// 26 with 22 others: 18 for the identifier field and 4 for its own header.
std::vector<Campo> estatico(std::string chave = "fulano@example.com", std::string valor = "") {
    std::vector<Campo> c = {
        {"00", "01", {}},
        conta({{"00", "br.gov.bcb.pix", {}}, {"01", chave, {}}}),
        {"52", "0000", {}},
        {"53", "986", {}},
    };
    if (!valor.empty()) c.push_back({"54", valor, {}});
    c.push_back({"58", "BR", {}});
    c.push_back({"59", "FULANO DE TAL", {}});
    c.push_back({"60", "BRASILIA", {}});
    c.push_back({"62", "", {{"05", "***", {}}}});
    return c;
}

// Looks at top-level ids, so the 00 inside the account field is untouched when the outer 00 is
// removed.
std::vector<Campo> sem(std::vector<Campo> c, const std::string& id) {
    std::erase_if(c, [&](const Campo& f) { return f.id == id; });
    return c;
}

// The value is moved into the match, which relies on each id occurring once in the list. For 26 or
// 62 the change does not show in the text, because escrever writes their children instead.
std::vector<Campo> trocado(std::vector<Campo> c, const std::string& id, std::string valor) {
    for (auto& f : c)
        if (f.id == id) f.valor = std::move(valor);
    return c;
}

// The other tests make their codes with crc16_ccitt itself, so a mistake in it would cancel out
// there. These fixed results are what ties it to the named variant; empty input gives back the
// initial value.
TEST(Crc16Ccitt, PublishedCheckValue) {
    EXPECT_EQ(crc16_ccitt("123456789"), 0x29B1);
    EXPECT_EQ(crc16_ccitt(""), 0xFFFF);
}

TEST(LerPix, ReadsWhatTheCodeSays) {
    const std::string url = "pix.example.com/qr/v2/9d36b84f-c70b-478f-b95c-12729b90ca25";
    struct Caso {
        const char* nome;
        std::vector<Campo> campos;
        TipoPix tipo;
        std::string chave, url, recebedor, cidade, descricao, txid;
        std::optional<std::int64_t> valor;  // in ten-thousandths
    };
    // Amounts are expected as scaled integers: 10.50 is 105000 and 0.01 is 100. The dynamic case
    // also writes the identifier in capitals and carries a field 01 the reader does not use, and
    // the last case has no field 62, hence its empty txid.
    const std::vector<Caso> casos = {
        {"estatico sem valor", estatico(), TipoPix::Estatico, "fulano@example.com", "", "FULANO DE TAL", "BRASILIA", "", "***", std::nullopt},
        {"estatico com valor", estatico("+5561912345678", "10.50"), TipoPix::Estatico, "+5561912345678", "", "FULANO DE TAL", "BRASILIA", "", "***", 105000},
        {"valor inteiro", estatico("fulano@example.com", "1234"), TipoPix::Estatico, "fulano@example.com", "", "FULANO DE TAL", "BRASILIA", "", "***", 12340000},
        {"um decimal", estatico("fulano@example.com", "0.5"), TipoPix::Estatico, "fulano@example.com", "", "FULANO DE TAL", "BRASILIA", "", "***", 5000},
        {"um centavo", estatico("fulano@example.com", "0.01"), TipoPix::Estatico, "fulano@example.com", "", "FULANO DE TAL", "BRASILIA", "", "***", 100},
        {"dinamico",
         {{"00", "01", {}},
          {"01", "12", {}},
          conta({{"00", "BR.GOV.BCB.PIX", {}}, {"25", url, {}}}),
          {"52", "0000", {}},
          {"53", "986", {}},
          {"54", "250.00", {}},
          {"58", "BR", {}},
          {"59", "LOJA EXEMPLO LTDA", {}},
          {"60", "CURITIBA", {}},
          {"62", "", {{"05", "PEDIDO123", {}}}}},
         TipoPix::Dinamico, "", url, "LOJA EXEMPLO LTDA", "CURITIBA", "", "PEDIDO123", 2500000},
        // Lengths in bytes: "São Paulo" is 10, "José Araújo" 13.
        {"nomes acentuados",
         {{"00", "01", {}},
          conta({{"00", "br.gov.bcb.pix", {}}, {"01", "123e4567-e89b-12d3-a456-426614174000", {}}, {"02", "Açaí e pão", {}}}),
          {"52", "0000", {}},
          {"53", "986", {}},
          {"58", "BR", {}},
          {"59", "José Araújo", {}},
          {"60", "São Paulo", {}}},
         TipoPix::Estatico, "123e4567-e89b-12d3-a456-426614174000", "", "José Araújo", "São Paulo", "Açaí e pão", "", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string texto = montar(c.campos).texto;
        const auto r = ler_pix(texto);
        // An assertion that stops the test, since the lines below dereference r.pix.
        ASSERT_TRUE(r.pix) << r.erro.campo << ": " << r.erro.motivo << "\n" << texto;
        EXPECT_EQ(r.pix->tipo, c.tipo);
        EXPECT_EQ(r.pix->chave, c.chave);
        EXPECT_EQ(r.pix->url, c.url);
        EXPECT_EQ(r.pix->recebedor, c.recebedor);
        EXPECT_EQ(r.pix->cidade, c.cidade);
        EXPECT_EQ(r.pix->descricao, c.descricao);
        EXPECT_EQ(r.pix->txid, c.txid);
        ASSERT_EQ(r.pix->valor.has_value(), c.valor.has_value());
        if (c.valor) {
            EXPECT_EQ(r.pix->valor->scaled, *c.valor);
        }
    }
}

TEST(LerPix, NonAsciiLengthsCountBytes) {
    // Counted in characters, "São Paulo" would be 09 and the code's own reader would cut it.
    std::string texto = "000201" "26360014br.gov.bcb.pix0114+5511912345678" "52040000" "5303986" "5802BR" "5905José"
                        "6010São Paulo";
    // The lengths above are written by hand, so this case does not depend on escrever counting the
    // same way as the reader. Field 26 holds 18 bytes of identifier field and 18 of key field, 36
    // in all, and "José" takes 5.
    texto = com_crc(texto);
    const auto r = ler_pix(texto);
    ASSERT_TRUE(r.pix) << r.erro.motivo;
    EXPECT_EQ(r.pix->recebedor, "José");
    EXPECT_EQ(r.pix->cidade, "São Paulo");
}

TEST(LerPix, BlanksAroundThePastedCodeAreDroppedAndTheCrcMayBeLowerCase) {
    const std::string texto = montar(estatico("fulano@example.com", "7.25")).texto;
    for (const std::string& colado : {"  " + texto + "\n", "\t" + texto + "\r\n", texto + " \n\n"}) {
        const auto r = ler_pix(colado);
        ASSERT_TRUE(r.pix) << r.erro.motivo;
        EXPECT_EQ(r.pix->valor->scaled, 72500);
    }
    // Lowers the last four characters alone, which are the CRC's digits. They are outside the
    // checksummed range, so the expected value does not change.
    std::string minusculo = texto;
    for (std::size_t i = minusculo.size() - 4; i < minusculo.size(); ++i)
        minusculo[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(minusculo[i])));
    EXPECT_TRUE(ler_pix(minusculo).pix);
}

TEST(LerPix, EverySingleWrongCharacterIsRefused) {
    const Montado m = montar(estatico("fulano@example.com", "10.50"));
    // Without this, a base code that was refused for some other reason would make every refusal
    // below pass.
    ASSERT_TRUE(ler_pix(m.texto).pix);
    ASSERT_EQ(m.valor_folha.size(), m.texto.size());
    // The 95 printable ASCII characters, then a line break, a tab, a control byte and two bytes
    // above 0x7F that are not valid UTF-8 on their own here.
    std::string trocas;
    for (int c = 0x20; c < 0x7F; ++c) trocas += static_cast<char>(c);
    trocas += "\n\t\x01\xC3\xFF";
    for (std::size_t i = 0; i < m.texto.size(); ++i) {
        const bool do_crc = i >= m.texto.size() - 4;
        for (char t : trocas) {
            if (t == m.texto[i]) continue;
            // The CRC is read in either case.
            if (do_crc && std::toupper(static_cast<unsigned char>(t)) == m.texto[i]) continue;
            std::string errado = m.texto;
            errado[i] = t;
            const auto r = ler_pix(errado);
            ASSERT_FALSE(r.pix) << "posição " << i << " trocada por '" << t << "': " << errado;
            ASSERT_FALSE(r.erro.motivo.empty());
            // A value's byte changed for another printable one leaves every field in place:
            // only the CRC can tell, and it does.
            const auto u = static_cast<unsigned char>(t);
            // Changing an id or a length can move or duplicate fields, so there the refusal may
            // name another field: 52 turned into 53 is refused as a repeated 53. Control
            // characters are left out because the scan refuses them before any field is read.
            if (m.valor_folha[i] && !do_crc && u >= 0x20 && u != 0x7F && !(t == ' ' && i + 1 == m.texto.size())) {
                EXPECT_EQ(r.erro.campo, "63") << i << " '" << t << "': " << r.erro.motivo;
                EXPECT_NE(r.erro.motivo.find("erro ao copiar"), std::string::npos) << r.erro.motivo;
            }
        }
    }
}

TEST(LerPix, ACodeCutShortIsRefused) {
    const std::string texto = montar(estatico("fulano@example.com", "10.50")).texto;
    // Covers every proper prefix, from the empty text to one byte short. Some cuts fall exactly
    // between two fields and split without error; those are refused because field 63 is missing.
    for (std::size_t n = 0; n < texto.size(); ++n) {
        const auto r = ler_pix(texto.substr(0, n));
        EXPECT_FALSE(r.pix) << n;
        EXPECT_FALSE(r.erro.motivo.empty());
    }
}

TEST(LerPix, LengthsPastTheTextAreRefusedNamingTheField) {
    struct Caso {
        std::string texto;
        std::string campo;
        std::string trecho;
    };
    const std::string inicio = "000201" "26360014br.gov.bcb.pix0114+5511912345678" "52040000" "5303986" "5802BR";
    // In the first case 14 bytes follow the header, 6 of name and 8 of CRC field, against 99
    // claimed. The key case needs a right CRC, because the inside of 26 is split after the
    // checksum is compared; there 14 bytes remain of the 30 claimed. The last case ends with three
    // bytes, too few for a header, so no field is named.
    const std::vector<Caso> casos = {
        // The name claims more than the whole rest of the code.
        {com_crc(inicio + "5999FULANO"), "59", "diz ter 99 caracteres"},
        {inicio + "5913FULANO", "59", "diz ter 13 caracteres"},
        // A key longer than the account field that holds it.
        {com_crc("000201" "26360014br.gov.bcb.pix0130+5511912345678" "52040000" "5303986" "5802BR" "5906FULANO" "6008BRASILIA"),
         "26/01", "campo 26 termina antes"},
        {inicio + "5906FULANO6008BRASILIA" "630", "", "termina no meio"},
    };
    for (const auto& c : casos) {
        const auto r = ler_pix(c.texto);
        ASSERT_FALSE(r.pix) << c.texto;
        EXPECT_EQ(r.erro.campo, c.campo) << c.texto;
        EXPECT_NE(r.erro.motivo.find(c.trecho), std::string::npos) << r.erro.motivo;
    }
}

TEST(LerPix, EachRequiredFieldMissingIsNamed) {
    for (const std::string id : {"00", "26", "52", "53", "58", "59", "60"}) {
        // Each field is tried both removed and left with length 00, and the reader must give the
        // same answer to the two.
        for (const auto& campos : {sem(estatico(), id), trocado(estatico(), id, "")}) {
            // trocado does not alter what is written for 26, as its children are kept, so that
            // code would be valid. The unchanged list size tells this variant from the one made by
            // sem, which is one field shorter.
            if (id == "26" && campos.size() == estatico().size()) continue;  // 26 emptied: below
            const auto r = ler_pix(montar(campos).texto);
            ASSERT_FALSE(r.pix) << id;
            EXPECT_EQ(r.erro.campo, id);
            EXPECT_NE(r.erro.motivo.find("Falta o campo " + id), std::string::npos) << r.erro.motivo;
        }
    }
    auto conta_com = [](std::vector<Campo> filhos) {
        auto c = estatico();
        c[1] = conta(std::move(filhos));
        return montar(c).texto;
    };
    // These follow the order of the reader's checks: the account field itself, then its
    // identifier, then a key or an address. With no children, 26 is written with length 00 and
    // counts as missing.
    const struct {
        std::string texto, campo, trecho;
    } casos[] = {
        {"000201" "52040000" "5303986" "5802BR" "5906FULANO" "6008BRASILIA" "6304", "", ""},  // no CRC: filled below
        {conta_com({}), "26", "Falta o campo 26"},
        {conta_com({{"01", "fulano@example.com", {}}}), "26/00", "Falta o campo 26/00"},
        {conta_com({{"00", "br.gov.bcb.pix", {}}}), "26", "chave Pix (26/01) ou a URL"},
        {conta_com({{"00", "br.gov.bcb.pix", {}}, {"01", "", {}}}), "26", "chave Pix (26/01) ou a URL"},
    };
    for (std::size_t i = 1; i < std::size(casos); ++i) {
        const auto r = ler_pix(casos[i].texto);
        ASSERT_FALSE(r.pix) << casos[i].texto;
        EXPECT_EQ(r.erro.campo, casos[i].campo) << casos[i].texto;
        EXPECT_NE(r.erro.motivo.find(casos[i].trecho), std::string::npos) << r.erro.motivo;
    }
    // Without field 63 there is nothing to check the code by.
    const std::string sem_crc = "000201" "26360014br.gov.bcb.pix0114+5511912345678" "52040000" "5303986" "5802BR" "5906FULANO" "6008BRASILIA";
    // All the required fields are there and well formed, so the absent CRC is the one thing left
    // to refuse.
    const auto r = ler_pix(sem_crc);
    ASSERT_FALSE(r.pix);
    EXPECT_EQ(r.erro.campo, "63");
    EXPECT_NE(r.erro.motivo.find("Falta o campo 63"), std::string::npos) << r.erro.motivo;
}

TEST(LerPix, WrongValuesAreRefusedNamingTheField) {
    const std::string valido = montar(estatico()).texto;
    // The code without its last eight bytes, "6304" and the four digits, so that a case can add
    // its own ending.
    const std::string corpo = valido.substr(0, valido.size() - 8);
    std::string crc_errado = valido;
    // Swaps the last digit for another valid one, so the refusal comes from the comparison and not
    // from the hexadecimal check.
    crc_errado[crc_errado.size() - 1] = crc_errado.back() == '0' ? '1' : '0';
    auto com_conta = [](std::vector<Campo> filhos) {
        auto c = estatico();
        c[1] = conta(std::move(filhos));
        return montar(c).texto;
    };
    // Cases behind the checksum are rebuilt with a right CRC. substr(6) drops the opening "000201"
    // so a damaged one can take its place. In the case where text follows the CRC, the extra field
    // is also a repeated 58, but the reader stops at 63 before reaching it. The insertions at 20
    // fall inside the account identifier and are refused by the scan, ahead of the lengths they
    // upset.
    const struct {
        std::string nome, texto, campo, trecho;
    } casos[] = {
        {"crc errado", crc_errado, "63", "provavelmente houve um erro ao copiar"},
        {"crc não hexadecimal", corpo + "6304G1A2", "63", "quatro dígitos hexadecimais"},
        {"crc não é o último", com_crc(corpo) + "5802BR", "63", "deve ser o último"},
        {"crc curto", corpo + "6303ABC", "63", "deve ter 4 caracteres"},
        {"moeda", montar(trocado(estatico(), "53", "840")).texto, "53", "986"},
        {"país", montar(trocado(estatico(), "58", "US")).texto, "58", "BR"},
        {"formato", montar(trocado(estatico(), "00", "02")).texto, "00", "deve ser 01"},
        {"identificador desconhecido", com_conta({{"00", "br.gov.bcb.spi", {}}, {"01", "fulano@example.com", {}}}), "26/00",
         "não é de um Pix"},
        {"chave e url", com_conta({{"00", "br.gov.bcb.pix", {}}, {"01", "fulano@example.com", {}}, {"25", "pix.example.com/qr/1", {}}}),
         "26", "uma ou outra"},
        {"id não numérico", com_crc("0-0201" + corpo.substr(6)), "", "número de um campo"},
        {"id com letra", com_crc("0A0201" + corpo.substr(6)), "", "número de um campo"},
        {"tamanho não numérico", com_crc("00O201" + corpo.substr(6)), "00", "tamanho do campo 00"},
        {"campo repetido", com_crc(corpo + "5802BR"), "58", "mais de uma vez"},
        {"quebra de linha no meio", valido.substr(0, 20) + "\n" + valido.substr(20), "", "quebra de linha"},
        {"controle no meio", valido.substr(0, 20) + "\x1b" + valido.substr(20), "", "caractere de controle"},
        {"vazio", " \r\n ", "", "Nenhum código"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto r = ler_pix(c.texto);
        ASSERT_FALSE(r.pix) << c.texto;
        EXPECT_EQ(r.erro.campo, c.campo) << r.erro.motivo;
        EXPECT_NE(r.erro.motivo.find(c.trecho), std::string::npos) << r.erro.motivo;
    }
}

TEST(LerPix, MalformedAmountsAreRefused) {
    // Blanks inside the value stay, as trimming reaches the ends of the whole code alone. "1.234"
    // has three decimals, so it is not taken as a thousand. "0" and "0.00" are well formed and
    // refused as zero. The last amount has a valid shape, but in ten-thousandths it is close to
    // 10^21, more than a 64-bit integer holds.
    for (const char* valor : {"10,50", "10.", ".5", "1.234", "-1.00", "+1.00", "1e3", " 10", "10 ", "1.2.3", "R$10", "0", "0.00",
                              "99999999999999999.99"}) {
        const auto r = ler_pix(montar(estatico("fulano@example.com", valor)).texto);
        ASSERT_FALSE(r.pix) << valor;
        EXPECT_EQ(r.erro.campo, "54") << valor;
        // Both messages for field 54, malformed and zero, contain this fragment, so one check
        // serves the whole list.
        EXPECT_NE(r.erro.motivo.find("campo 54"), std::string::npos) << r.erro.motivo;
    }
}

}  // namespace
}  // namespace fintaro::pix
