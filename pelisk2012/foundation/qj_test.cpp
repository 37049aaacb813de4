/*
 * Checks the answers of a QJ object against fixed tables and literals, by direct C++ calls and
 * then late-bound, by name and by DISPID. The fixture sets the runtime's clock to 12 December 2026
 * 14:05:09, so members that fall back on the current date have one right answer. The message box
 * test works on process-wide state, the registered box and the msgbox hook, and clears each after
 * use because their lambdas hold references to its locals.
 */
#include "pelisk2012/foundation/qj.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/vb/msgbox.h"

namespace {

using pelisk::QJ;

class QjTest : public ::testing::Test {
protected:
    void SetUp() override {
        now_ = vb::make_date({2026, 12, 12, 14, 5, 9});
        // The clock takes the address of now_, so the value is set first, and TearDown withdraws
        // the address before the member is destroyed.
        vb::set_clock_for_testing(&now_);
    }
    void TearDown() override { vb::set_clock_for_testing(nullptr); }
    vb::Date now_;
    com::Ref<QJ> qj = com::make_ref<QJ>();
};

TEST_F(QjTest, ValidarHora) {
    // An empty text and a bare hour pass, but a trailing delimiter, a fourth part or a sign does
    // not. With an empty delimiter the digits stand in pairs: 1230 is 12 and 30, 935 does not
    // divide into pairs, and 1260 fails on its minutes.
    struct Case {
        const char* text;
        const char* delimiter;
        bool valid;
    } cases[] = {
        {"", ":", true},       {"12", ":", true},        {"24:00", ":", false}, {"12:30:45:10", ":", false},
        {"12:", ":", false},   {"23:59:59", ":", true},  {"12:60", ":", false}, {"-1:00", ":", false},
        {"1230", "", true},    {"935", "", false},       {"123045", "", true},  {"1260", "", false},
        {"12h30", "h", true},  {"ab:cd", ":", false},
    };
    for (const auto& c : cases) EXPECT_EQ(qj->QJ_ValidarHora(c.text, c.delimiter), c.valid) << c.text;
}

TEST_F(QjTest, ValidarCPFCNPJ) {
    // The last two digits of a CPF are check digits. For 529982247 the weights 10 down to 2 give
    // 295, remainder 9 modulo 11, so the first is 11 - 9 = 2; with that digit added and weights 11
    // down to 2 the sum is 347, remainder 6, so the second is 5. Twelve digits fit neither the 11
    // of a CPF nor the 14 of a CNPJ.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"529.982.247-25", true},      {"52998224725", true},          {"529.982.247 25", false},
        {"529.982.247-24", false},     {"123456789012", false},        {"11.222.333/0001-81", true},
        {"11.222.333/0001-82", false}, {"", false},                    {"abc", false},
        // Mended: one repeated digit fits the check digits but is no valid number.
        {"111.111.111-11", false},     {"000.000.000-00", false},      {"00.000.000/0000-00", false},
        {"99999999999", false},
    };
    for (const auto& c : cases) EXPECT_EQ(qj->QJ_ValidarCPFCNPJ(c.text), c.valid) << c.text;
}

TEST_F(QjTest, TextMembers) {
    // Ñ, ý and ÿ stay as they are: the member replaces a limited set of letters, not whatever
    // carries a mark.
    EXPECT_EQ(qj->QJ_RemoverAcentos("São João, Ñandu"), "Sao Joao, Ñandu");
    EXPECT_EQ(qj->QJ_RemoverAcentos("ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÒÓÔÕÖÙÚÛÜàáâãäåçèéêëìíîïòóôõöùúûü ýÿ"),
              "AAAAAACEEEEIIIIOOOOOUUUUaaaaaaceeeeiiiiooooouuuu ýÿ");
    EXPECT_EQ(qj->QJ_RetornarNumeros("(11) 98765-4321 ramal ²"), "11987654321");
    // The markers are matched without regard to case, while the text between them keeps its own.
    // If either marker is absent the answer is empty, and of several pairs the first wins.
    EXPECT_EQ(qj->QJ_PegaConteudoTexto("<b>Olá</B>", "<B>", "</b>"), "Olá");
    EXPECT_EQ(qj->QJ_PegaConteudoTexto("<b>Olá", "<B>", "</b>"), "");
    EXPECT_EQ(qj->QJ_PegaConteudoTexto("Olá</b>", "<B>", "</b>"), "");
    EXPECT_EQ(qj->QJ_PegaConteudoTexto("x[a]y[b]", "[", "]"), "a");
    EXPECT_TRUE(qj->QJ_ValidarNomeArquivo(""));
    EXPECT_TRUE(qj->QJ_ValidarNomeArquivo("Relatório 2024.pdf"));
    EXPECT_FALSE(qj->QJ_ValidarNomeArquivo("a:b"));
    EXPECT_FALSE(qj->QJ_ValidarNomeArquivo("linha\nnova"));
    EXPECT_FALSE(qj->QJ_ValidarNomeArquivo("aspas\""));
}

TEST_F(QjTest, DateMembers) {
    EXPECT_EQ(qj->QJ_NomeDia(vb::make_date({2024, 3, 9, 0, 0, 0})), "Sábado");
    EXPECT_EQ(qj->QJ_NomeDia(vb::make_date({2024, 3, 9, 0, 0, 0}), true), "Sáb");
    EXPECT_EQ(qj->QJ_NomeDia(vb::make_date({2024, 3, 10, 0, 0, 0}), true), "Dom");
    // 1900 divides by 100 but not by 400, so it is a common year, while 2000 divides by 400.
    EXPECT_FALSE(qj->QJ_AnoBissexto(1900));
    EXPECT_TRUE(qj->QJ_AnoBissexto(2000));
    EXPECT_TRUE(qj->QJ_AnoBissexto(2024));
    EXPECT_FALSE(qj->QJ_AnoBissexto(2023));
    EXPECT_EQ(qj->QJ_QuantidadeDiasNoMes(2, 2024), 29);
    EXPECT_EQ(qj->QJ_QuantidadeDiasNoMes(2, 1900), 28);
    EXPECT_EQ(qj->QJ_QuantidadeDiasNoMes(12, 2023), 31);
    EXPECT_EQ(qj->QJ_QuantidadeDiasNoMes(4), 30);
    EXPECT_EQ(qj->QJ_QuantidadeDiasNoMes(2), 28);  // 2026, from the clock
    EXPECT_EQ(qj->QJ_QuantidadeDiasNoMes(13, 2024), 0);
    EXPECT_EQ(qj->QJ_QuantidadeDiasNoMes(0, 2024), 0);
    EXPECT_EQ(qj->QJ_DataHoraAtual(), "12/12/2026 14:05:09");
    EXPECT_EQ(qj->QJ_FormatarDataEx("2024-03-05"), "05/03/2024");
    EXPECT_EQ(qj->QJ_FormatarData("05/03/2024", "YYYY-MM-DD"), "2024-03-05");
    EXPECT_TRUE(qj->QJ_ValidarData("29/02/2024", 1));
}

TEST_F(QjTest, FormatarBytes) {
    // The unit changes once the value passes 999, not 1024: 1000 bytes are 1000 / 1024 = 0,98 Kb.
    // Three significant digits are kept, hence 150, 10,0 and 1,50. Yb is the last unit, so 1e30
    // divided by 2^80 is printed whole as 827181.
    struct Case {
        double bytes;
        const char* text;
    } cases[] = {
        {999, "999 Bytes"},      {0, "0 Bytes"},           {1000, "0,98 Kb"},       {1048576, "1,00 Mb"},
        {150 * 1024.0, "150 Kb"}, {10 * 1024.0, "10,0 Kb"}, {999 * 1024.0, "999 Kb"}, {999 * 1024.0 + 1, "0,98 Mb"},
        {1.5 * 1024 * 1024, "1,50 Mb"}, {1e30, "827181 Yb"},
    };
    for (const auto& c : cases) EXPECT_EQ(qj->QJ_FormatarBytes(c.bytes), c.text) << c.bytes;
}

TEST_F(QjTest, RandomMembers) {
    for (int i = 0; i < 20; ++i) {
        std::string s = qj->QJ_GerarNumeroAleatorio();
        EXPECT_TRUE(std::regex_match(s, std::regex(R"(\d\d\.\d\d\.\d\d\.\d\d)"))) << s;
        // One group has no separator, and the bound 999 makes it three digits wide; regex_match
        // must cover the whole string, so anything extra fails.
        std::string one = qj->QJ_GerarNumeroAleatorio("-", 1, 999);
        EXPECT_TRUE(std::regex_match(one, std::regex(R"(\d\d\d)"))) << one;
        std::int32_t n = qj->QJ_NumeroAleatorio();
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 999999999);
    }
    EXPECT_EQ(qj->QJ_GerarNumeroAleatorio(".", 0), "");
    EXPECT_EQ(qj->QJ_GerarNumeroAleatorio(".", -3), "");
}

TEST_F(QjTest, CipherAndChecksums) {
    // There is no padding to eight hex digits: the CRC of an empty text is zero and comes out as a
    // single 0.
    EXPECT_EQ(qj->QJ_CRC32(""), "0");
    EXPECT_EQ(qj->QJ_CRC32("123456789"), "CBF43926");
    EXPECT_EQ(qj->QJ_MD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(qj->QJ_Criptografar("123456"), "22BBCF7CD887864C");
    EXPECT_EQ(qj->QJ_Decriptografar("22BBCF7CD887864C"), "123456");
    // The key has to be the same in both directions.
    EXPECT_EQ(qj->QJ_Decriptografar(qj->QJ_Criptografar("senha secreta", "A1"), "A1"), "senha secreta");
    EXPECT_EQ(qj->QJ_TraduzirDescricaoErro(2), "The system cannot find the file specified.\r\n");
    EXPECT_EQ(qj->QJ_TraduzirDescricaoErro(123456789), "");
}

TEST_F(QjTest, ValidarURL) {
    // Schemes in capitals pass, and mailto needs no slashes where http does; a scheme cannot begin
    // with a digit, nor an address contain a blank.
    for (const char* ok : {"http://www.exemplo.com.br", "HTTPS://x.y/z?a=1", "mailto:a@b.c", "ftp://host", "file:///tmp/x"})
        EXPECT_TRUE(qj->QJ_ValidarURL(ok)) << ok;
    for (const char* bad : {"", "www.exemplo.com", "http:", "http://", "http://a b", "1http://x", ":x", "http:x"})
        EXPECT_FALSE(qj->QJ_ValidarURL(bad)) << bad;
}

TEST_F(QjTest, DispatchTableHasTheWholeInterface) {
    const com::DispatchTable* t = qj->dispatch_table();
    EXPECT_EQ(t->clsid().to_string(), "{0B15728C-FA52-482F-A30F-B4EE22C79E40}");
    EXPECT_EQ(t->iid().to_string(), "{9C3936A5-15D9-4A06-B02E-C6CA897017AC}");
    EXPECT_EQ(t->members().size(), 53u);
    EXPECT_EQ(t->members().front().name, "USMsgBox");
    EXPECT_EQ(t->members().back().name, "QJ_ValidarURL");
    // Names are looked up without regard to case. The numbers are pinned because a late-bound
    // caller may hold the DISPID instead of the name.
    EXPECT_EQ(t->id_of("qj_md5"), 0x60030016);
    EXPECT_EQ(t->id_of("QJ_SerialHD"), 0x68030000);
    EXPECT_EQ(t->id_of("QJ_DataHoraAtual"), 0x6803002d);

    // Late-bound calls by name and by DISPID, optional arguments left out.
    EXPECT_EQ(com::call(*qj, "qj_crc32", {"123456789"}).to_string(), "CBF43926");
    com::Args args{"2024-03-05"};
    EXPECT_EQ(com::invoke(*qj, 0x6003002e, com::InvokeKind::Method, args).to_string(), "05/03/2024");
    EXPECT_EQ(com::call(*qj, "QJ_DataHoraAtual").to_string(), "12/12/2026 14:05:09");
    EXPECT_EQ(com::call(*qj, "QJ_ValidarHora", {"1230", ""}).to_bool(), true);
    EXPECT_EQ(com::call(*qj, "QJ_NomeDia", {vb::make_date({2024, 3, 9, 0, 0, 0}), true}).to_string(), "Sáb");
    // Two groups with a bound of 9 give digit, dash, digit, which is the length of 3 checked
    // below.
    com::Args in_out{"-", std::int16_t{2}, std::int16_t{9}};
    std::string r = com::invoke(*qj, "QJ_GerarNumeroAleatorio", com::call_or_get, in_out).to_string();
    EXPECT_EQ(r.size(), 3u);
    EXPECT_EQ(in_out[0].to_string(), "-");  // in/out arguments come back unchanged
}

// The boxes themselves are the dialogs' (and their tests); here, that a call reaches the box
// registered, with its arguments, and the runtime's plain box while none is.
TEST_F(QjTest, MessageBoxesGoToTheRegisteredBox) {
    struct Seen {
        std::string prompt;
        std::int32_t buttons = -1;
        bool markup = false;
    } seen;
    pelisk::register_message_box([&](std::string_view prompt, pelisk::USMsgBoxArgs& args, bool markup) {
        seen = {std::string(prompt), args.Buttons, markup};
        if (args.Title.empty()) args.Title = "Pelisk 2012";
        return std::int32_t{6};
    });
    com::Args box{"Mensagem", std::int32_t{4}, ""};
    EXPECT_EQ(com::invoke(*qj, "USMsgBox", com::call_or_get, box).to_int32(), 6);
    EXPECT_EQ(seen.prompt, "Mensagem");
    EXPECT_EQ(seen.buttons, 4);
    EXPECT_FALSE(seen.markup);
    EXPECT_EQ(box[2].to_string(), "Pelisk 2012");  // the title comes back as the box left it
    EXPECT_EQ(qj->USMsgBoxEx("<b>Sim</b>?"), 6);
    EXPECT_EQ(seen.prompt, "<b>Sim</b>?");
    EXPECT_TRUE(seen.markup);

    // An empty function takes the registration away, along with its reference to seen; from here
    // calls go to the runtime's box, which the hook below answers.
    pelisk::register_message_box({});
    std::vector<vb::MsgBoxRequest> asked;
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        asked.push_back(r);
        return vb::vbNo;
    });
    EXPECT_EQ(qj->USMsgBox("Confirma?", {.Buttons = vb::vbYesNo, .Title = "Fintaro"}), vb::vbNo);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].prompt, "Confirma?");
    EXPECT_EQ(asked[0].buttons, vb::vbYesNo);
    EXPECT_EQ(asked[0].title, "Fintaro");
    // A Buttons value the plain box refuses answers 0, as a box closed without a button.
    EXPECT_EQ(qj->USMsgBox("Confirma?", {.Buttons = 7}), 0);
    vb::set_msgbox_hook({});
}

}  // namespace
