/*
 * Pins the exact wording of AmountInWords, from single cents up to the largest amount it accepts.
 * Most checks go through one helper with the names of the Brazilian currency, and the last test
 * passes other names and empty ones.
 */
#include "pelisk2012/foundation/amount_in_words.h"

#include <gtest/gtest.h>

namespace {

// Fixes the four names so that a case needs only an amount and its text.
std::string reais(double v) { return pelisk::AmountInWords(v, "real", "reais", "centavo", "centavos"); }

// The cases sit where the wording changes: "cem" against "cento e", teens, "de" after a bare scale
// word, the sign word's number, and both sides of the upper limit.
TEST(AmountInWords, TheExamples) {
    struct Case {
        double amount;
        const char* text;
    } cases[] = {
        {0, "Zero centavos"},
        {0.01, "Um centavo"},
        {0.5, "Cinquenta centavos"},
        {1, "Um real"},
        {1.1, "Um real e dez centavos"},
        {2.25, "Dois reais e vinte e cinco centavos"},
        {15, "Quinze reais"},
        {21, "Vinte e um reais"},
        {100, "Cem reais"},
        {101, "Cento e um reais"},
        {121, "Cento e vinte e um reais"},
        {250, "Duzentos e cinquenta reais"},
        {205, "Duzentos e cinco reais"},
        {1000, "Um mil reais"},
        {1001, "Um mil um reais"},
        {1500.75, "Um mil quinhentos reais e setenta e cinco centavos"},
        {21000, "Vinte e um mil reais"},
        {1000000, "Um milhão de reais"},
        {2500000, "Dois milhões quinhentos mil reais"},
        {11000000, "Onze milhões de reais"},
        {21000000, "Vinte e um milhão de reais"},
        {1000000000, "Um bilhão de reais"},
        {1500000000, "Um bilhão quinhentos milhões reais"},
        {1000001000, "Um bilhão um mil reais"},
        {9999999999.99,
         "Nove bilhões novecentos e noventa e nove milhões novecentos e noventa e nove mil novecentos e "
         "noventa e nove reais e noventa e nove centavos"},
        {-1, "Um real negativo"},
        {-1.5, "Um real e cinquenta centavos negativos"},
        {-0.5, "Cinquenta centavos negativo"},
        {-1.01, "Um real e um centavo negativos"},
        {0.10, "Dez centavos"},
        {1.20, "Um real e vinte centavos"},
        {0.11, "Onze centavos"},
        {5.001, "Cinco reais"},
        {12345678901, "Valor não suportado."},
        {10000000000, "Valor não suportado."},
        {-10000000000, "Valor não suportado."},
        {110, "Cento e dez reais"},
        {119, "Cento e dezenove reais"},
        {3333, "Três mil trezentos e trinta e três reais"},
    };
    // The amount is printed on failure because all cases share this one line.
    for (const auto& c : cases) EXPECT_EQ(reais(c.amount), c.text) << c.amount;
}

TEST(AmountInWords, UnsettledEdgesReadSensibly) {
    // A fraction that rounds up to a whole unit carries into it; an amount that rounds to
    // zero reads as zero, without a sign.
    EXPECT_EQ(reais(0.999), "Um real");
    // The fraction gives 99.6 hundredths, which round to 100 and raise the 1 to 2.
    EXPECT_EQ(reais(1.996), "Dois reais");
    EXPECT_EQ(reais(0.001), "Zero centavos");
    // The zero text is returned before any sign word could be added.
    EXPECT_EQ(reais(-0.001), "Zero centavos");
}

TEST(AmountInWords, OtherAndEmptyNames) {
    // The two parts choose their number separately: 2 takes the plural name, 1 hundredth the
    // singular.
    EXPECT_EQ(pelisk::AmountInWords(2.01, "dólar", "dólares", "cent", "cents"), "Dois dólares e um cent");
    EXPECT_EQ(pelisk::AmountInWords(3, "", "", "", ""), "Três");
    EXPECT_EQ(pelisk::AmountInWords(0, "", "", "", ""), "Zero");
    // Empty names leave no double blanks behind.
    EXPECT_EQ(pelisk::AmountInWords(2.01, "", "", "", ""), "Dois e um");
    // The zeros between the million and the final 1 add no words, and no "mil" appears because the
    // thousands group is empty.
    EXPECT_EQ(pelisk::AmountInWords(1000001.5, "", "", "", ""), "Um milhão um e cinquenta");
}

}  // namespace
