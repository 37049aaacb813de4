#include "platform/base/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, CountsAndSlicesByCharacter) {
    const std::string s = "Ação nº 1";
    EXPECT_EQ(vb::char_count(s), 9u);
    EXPECT_EQ(vb::substr_chars(s, 1, 3), "ção");
    EXPECT_EQ(vb::substr_chars(s, 7), " 1");
    EXPECT_EQ(vb::substr_chars(s, 50), "");
    EXPECT_EQ(vb::substr_chars(s, 0, 0), "");
    // A stray byte is one character and never swallows what follows.
    EXPECT_EQ(vb::char_count("a\xC3" "b"), 3u);
    EXPECT_EQ(vb::char_count("\xE2\x82"), 2u);
}

TEST(Text, Cp1252RoundTripAndUnmappable) {
    EXPECT_EQ(vb::to_cp1252("Ç€é—"), std::string("\xC7\x80\xE9\x97"));
    EXPECT_EQ(vb::from_cp1252("\xC7\x80\xE9\x97"), "Ç€é—");
    EXPECT_EQ(vb::to_cp1252("日本"), "??");
    for (int c = 0; c < 256; ++c) {
        std::string one(1, static_cast<char>(c));
        EXPECT_EQ(vb::to_cp1252(vb::from_cp1252(one)), one) << c;
    }
}

TEST(Text, LegacyFilesFallBackToCp1252) {
    EXPECT_EQ(vb::decode_legacy_text("\xEF\xBB\xBFol\xC3\xA1"), "olá");
    EXPECT_EQ(vb::decode_legacy_text("ol\xE1"), "olá");
    EXPECT_TRUE(vb::is_valid_utf8("\xEF\xBF\xBD"));
    EXPECT_FALSE(vb::is_valid_utf8("\xC0\x80"));  // overlong
    EXPECT_FALSE(vb::is_valid_utf8("\xED\xA0\x80"));  // surrogate
}

// A file of UTF-8 lines and Windows-1252 lines reads right line by line; a byte that starts
// a sequence it does not finish, an overlong form or a surrogate is one 1252 character.
TEST(Text, MixedTextIsReadSequenceBySequence) {
    struct Case {
        std::string bytes, text;
    } cases[] = {
        {"Antecipa\xC3\xA7\xC3\xA3o\nCobran\xE7" "a\n", "Antecipação\nCobrança\n"},
        {"\xE9\xC3\xA9\x80\xE2\x82\xAC", "éé€€"},
        {"\xC3", "Ã"},
        {"\xC0\x80", "À€"},
        {"\xED\xA0\x80", "í\u00A0€"},
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
    };
    for (const Case& c : cases) {
        const std::string got = vb::decode_mixed_text(c.bytes);
        EXPECT_TRUE(vb::is_valid_utf8(got));
        EXPECT_EQ(got, vb::is_valid_utf8(c.bytes) ? c.bytes : c.text) << c.bytes;
    }
}

// ASCII is passed over eight bytes at a time: a character outside it is decoded wherever it
// falls in a run, at its start, inside a word of eight, across one's end or as the last byte.
TEST(Text, MixedTextFindsEveryCharacterOutsideAsciiWhereverItFalls) {
    for (std::size_t tamanho = 1; tamanho <= 20; ++tamanho) {
        for (std::size_t onde = 0; onde < tamanho; ++onde) {
            for (const auto& [byte, texto] : {std::pair<std::string, std::string>{"\xE7", "ç"},
                                              {"\xC3\xA7", "ç"}, {"\xE2\x82\xAC", "€"}}) {
                std::string bytes(tamanho, 'a'), esperado(tamanho, 'a');
                for (std::size_t i = 0; i < tamanho; ++i) bytes[i] = esperado[i] = static_cast<char>('a' + i % 26);
                bytes.replace(onde, 1, byte);
                esperado.replace(onde, 1, texto);
                EXPECT_EQ(vb::decode_mixed_text(bytes), esperado) << tamanho << " bytes, at " << onde;
                std::string junto = "x";
                vb::append_mixed_text(junto, bytes);
                EXPECT_EQ(junto, "x" + esperado);
            }
        }
    }
}

// Names of classes, members and MIME types compare so in every locale: only A to Z fold.
TEST(Text, AsciiCaseBlindEquality) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    for (const Case& c : {Case{"image/png", "IMAGE/PNG", true}, Case{"Shell_TrayWnd", "shell_traywnd", true},
                          Case{"", "", true}, Case{"abc", "abcd", false}, Case{"[a]", "{A}", false},
                          Case{"ação", "AÇÃO", false}, Case{"\xC9", "\xE9", false}})
        EXPECT_EQ(vb::ascii_iequal(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
