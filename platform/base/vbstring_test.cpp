/*
 * Checks case mapping, comparison and character positions with Portuguese text, where byte counts
 * and character counts differ. Expected values are written as UTF-8 literals, so the source must
 * be read in that encoding.
 */
#include "platform/base/vbstring.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"

namespace {

using vb::CompareMethod;

TEST(Case, KnowsPortugueseLetters) {
    EXPECT_EQ(vb::UCase("ação é ótima, não? ÿ œ"), "AÇÃO É ÓTIMA, NÃO? Ÿ Œ");
    EXPECT_EQ(vb::LCase("JOÃO ÇÉÚ ÀÕ Ÿ"), "joão çéú àõ ÿ");
    // The sharp s has no single-character capital in these tables, and the two signs sit among the
    // accented letters but must not shift.
    EXPECT_EQ(vb::UCase("straße ×÷"), "STRAßE ×÷");
    // Invalid bytes pass through untouched.
    EXPECT_EQ(vb::UCase(std::string("a\xff" "b")), std::string("A\xff" "B"));
}

TEST(Compare, BinaryAndText) {
    EXPECT_EQ(vb::StrComp("a", "b"), -1);
    EXPECT_EQ(vb::StrComp("B", "a"), -1);  // binary: upper case first
    EXPECT_EQ(vb::StrComp("B", "a", CompareMethod::Text), 1);
    EXPECT_EQ(vb::StrComp("JOÃO", "joão", CompareMethod::Text), 0);
    EXPECT_EQ(vb::StrComp("joao", "joão", CompareMethod::Text), -1);
    EXPECT_EQ(vb::StrComp("joão", "josé", CompareMethod::Text), -1);  // accents sort with base letter
    EXPECT_EQ(vb::StrComp("ábaco", "b", CompareMethod::Text), -1);
    EXPECT_EQ(vb::StrComp("ábaco", "b", CompareMethod::Binary), 1);
    EXPECT_TRUE(vb::text_equal("Configurações", "CONFIGURAÇÕES"));
}

TEST(Strings, CountCharacters) {
    EXPECT_EQ(vb::Len("ação"), 4u);
    EXPECT_EQ(vb::Left("ação", 2), "aç");
    EXPECT_EQ(vb::Right("ação", 2), "ão");
    EXPECT_EQ(vb::Mid("ação", 2, 2), "çã");
    EXPECT_EQ(vb::Mid("ação", 3), "ão");
    // A start past the end gives an empty text, while a start below 1 raises.
    EXPECT_EQ(vb::Mid("ação", 9), "");
    // The J is character 5 but byte 6, because ã takes two bytes.
    EXPECT_EQ(vb::InStr("São João", "jo", CompareMethod::Text), 5u);
    EXPECT_EQ(vb::InStr("São João", "jo"), 0u);
    EXPECT_EQ(vb::InStr(6, "abcabc", "c"), 6u);
    EXPECT_EQ(vb::InStr(3, "abc", ""), 3u);
    // Without a start the search begins at the end and so finds the second dot.
    EXPECT_EQ(vb::InStrRev("a.b.c", "."), 4u);
    EXPECT_EQ(vb::Replace("ÃaÃ", "ã", "x", CompareMethod::Text), "xax");
    EXPECT_EQ(vb::Trim("  a b  "), "a b");
    EXPECT_THROW(vb::Mid("abc", 0), vb::Error);
    EXPECT_THROW(vb::Left("abc", -1), vb::Error);
}

}  // namespace
