// The OFX reader on small files that each show one trait of the banks' files.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/leitura.h"
#include "fintaro/extrato/listagem.h"

namespace fintaro::extrato {
namespace {

const char* const cabecalho_sgml =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
    "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n";

// One bank statement around the given STMTTRN lines.
std::string ofx(const std::string& transacoes, const std::string& moeda = "BRL",
                const std::string& saldo = "<LEDGERBAL><BALAMT>100.00<DTASOF>20260430</LEDGERBAL>\n") {
    return std::string(cabecalho_sgml) +
           "<OFX>\n<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
           "<DTSERVER>00000000000000<LANGUAGE>POR</SONRS></SIGNONMSGSRSV1>\n"
           "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n"
           "<STMTRS><CURDEF>" + moeda + "\n"
           "<BANKACCTFROM><BANKID>001<BRANCHID>1234-5<ACCTID>98765-4<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
           "<BANKTRANLIST><DTSTART>20160101<DTEND>20260430\n" + transacoes +
           "</BANKTRANLIST>\n" + saldo + "</STMTRS></STMTTRNRS></BANKMSGSRSV1>\n</OFX>\n";
}

std::string trn(const std::string& data, const std::string& valor, const std::string& fitid,
                const std::string& memo) {
    return "<STMTTRN>\n<TRNTYPE>OTHER\n<DTPOSTED>" + data + "\n<TRNAMT>" + valor + "\n<FITID>" + fitid +
           "\n<MEMO>" + memo + "\n</STMTTRN>\n";
}

// A refusal becomes text beginning with ERRO, so a comparison with a listing fails with the reason
// in view.
std::string lido(const std::string& bytes) {
    const Resultado r = ler(bytes);
    if (r.erro) return "ERRO " + r.erro->motivo;
    return listagem(r);
}

TEST(Ofx, ReadsAStatementWithItsAccountAndBalance) {
    const Resultado r = ler(ofx(trn("20260405120000[-3:BRT]", "-200.00", "A1", "Tarifa") +
                                trn("20260406", "300", "A2", "Depósito")));
    ASSERT_FALSE(r.erro) << r.erro->motivo;
    EXPECT_EQ(r.formato, "OFX");
    ASSERT_EQ(r.extratos.size(), 1u);
    const Extrato& e = r.extratos[0];
    EXPECT_EQ(e.banco, "001");
    EXPECT_EQ(e.agencia, "1234-5");
    EXPECT_EQ(e.conta, "98765-4");
    EXPECT_FALSE(e.cartao);
    ASSERT_EQ(e.lancamentos.size(), 2u);
    // from_scaled counts ten-thousandths of a unit, so -200.00 is -2000000.
    EXPECT_EQ(e.lancamentos[0].valor, vb::Currency::from_scaled(-2000000));
    EXPECT_EQ(e.lancamentos[0].documento, "A1");
    // The key is F, the FITID, the amount with two decimals and a number that tells identical
    // lines apart; this is the first such line, hence #1.
    EXPECT_EQ(e.lancamentos[0].chave(), "FA1|-200.00#1");
    EXPECT_EQ(e.lancamentos[0].linha, 17);
    EXPECT_EQ(e.lancamentos[1].descricao, "Depósito");
    ASSERT_TRUE(e.saldo);
    EXPECT_EQ(detalhe::texto_data(e.saldo->data), "2026-04-30");
    EXPECT_EQ(e.saldo->valor, vb::Currency::from_scaled(1000000));
}

// The accepted forms have an optional sign, digits and at most one mark, point or comma, before
// one or two digits. Grouping is refused and not guessed at, and so is 1.005, with its three
// digits after the mark.
TEST(Ofx, AmountsAsTheBanksWriteThemAndNothingElse) {
    struct Caso {
        const char* escrito;
        const char* lido;  // nullptr: refused
    } casos[] = {
        {"-200.00", "-200.00"}, {"386,80", "386.80"}, {"-500.5", "-500.50"}, {"+15", "15.00"},
        {"  12.34  ", "12.34"}, {"0.01", "0.01"},     {"-0,07", "-0.07"},   {"1234567.89", "1234567.89"},
        {"12,3,4", nullptr},    {"1.234,56", nullptr}, {"1.005", nullptr},  {"12.", nullptr},
        {"", nullptr},          {"-", nullptr},        {"1e3", nullptr},    {"R$ 10", nullptr},
        {"--5", nullptr},       {"99999999999999999999", nullptr},          {"0x10", nullptr},
    };
    for (const Caso& c : casos) {
        // The amount shows twice in the listing, in its own column and inside the key, and both
        // must have the normalized form: 386,80 gives 386.80 and the key FX|386.80#1.
        const std::string saida = lido(ofx(trn("20260405", c.escrito, "X", "M")));
        if (c.lido) {
            EXPECT_EQ(saida, std::string("2026-04-05\t") + c.lido + "\tFX|" + c.lido + "#1\tM\nsaldo\t2026-04-30\t100.00\n")
                << c.escrito;
        } else {
            EXPECT_EQ(saida, "ERRO Linha 20: valor inválido \"" + std::string(detalhe::apara(c.escrito)) + "\"")
                << c.escrito;
        }
    }
}

// The zone must not move the day: 20160601235959[-3:GMT] would be 2 June in UTC, yet the entry
// stays on 1 June. The last accepted value starts with a newline, so a value on the line after its
// tag is read too.
TEST(Ofx, TheFirstEightDigitsAreTheDateWhateverTheZone) {
    for (const char* d : {"20160601120000[-3:BRT]", "20160601000000[-03:EST]", "20160601235959[-3:GMT]",
                          "20160601", "20160601000000.000[-3]", "20160601233000[+12:LINT]", "\n20160601"}) {
        const Resultado r = ler(ofx(trn(d, "1", "X", "M")));
        ASSERT_FALSE(r.erro) << d << r.erro->motivo;
        EXPECT_EQ(detalhe::texto_data(r.extratos[0].lancamentos[0].data), "2016-06-01") << d;
    }
    // 31 February does not exist, the second value has seven digits, the third is zeros, the
    // fourth has hyphens among its first eight characters and the last is empty.
    for (const char* d : {"20160231", "2016061", "00000000000000", "2016-06-01", ""}) {
        const Resultado r = ler(ofx(trn(d, "1", "X", "M")));
        ASSERT_TRUE(r.erro) << d;
        EXPECT_EQ(r.erro->linha, 19) << d;
        EXPECT_NE(r.erro->motivo.find("data inválida"), std::string::npos) << r.erro->motivo;
    }
}

TEST(Ofx, LineEndsIndentationAndClosingTagsReadAlike) {
    const std::string base = ofx(trn("20260405", "-10.00", "F1", "Cobrança") + trn("20260406", "20,00", "F2", "Pix"));
    const std::string esperado = lido(base);
    ASSERT_EQ(esperado.rfind("ERRO", 0), std::string::npos) << esperado;
    // Steps past each replacement before searching on; replacing LF by CR LF would otherwise find
    // the same LF again without end. With an empty replacement the step is zero, which is right
    // because the match is gone.
    auto troca = [](std::string s, const std::string& de, const std::string& para) {
        for (std::size_t p = 0; (p = s.find(de, p)) != std::string::npos; p += para.size()) s.replace(p, de.size(), para);
        return s;
    };
    std::string so_cr = troca(base, "\n", "\r");
    std::string crlf = troca(base, "\n", "\r\n");
    // This takes the newlines out of the header too, so its fields run together up to the OFX tag.
    std::string uma_linha = troca(base, "\n", "");
    std::string tabs = troca(base, "\n<", "\n\t\t<");
    std::string brancos = troca(troca(base, "\n", "  \n"), "\n<", "\n    <");
    // The header ended by CR alone and the body mixing CR and LF, as one bank writes.
    std::string misto = base;
    // Splitting at the OFX tag lets the header get CR alone, while in the body just the line ends
    // after the entries change.
    const std::size_t corpo = misto.find("<OFX>");
    misto = troca(misto.substr(0, corpo), "\n", "\r") + troca(misto.substr(corpo), "</STMTTRN>\n", "</STMTTRN>\r");
    // XML with every leaf closed.
    std::string fechadas = troca(troca(troca(troca(base, "\n<TRNAMT>-10.00", "</TRNTYPE><TRNAMT>-10.00</TRNAMT>"),
                                                "<FITID>F1\n", "<FITID>F1</FITID>\n"),
                                          "<MEMO>Cobrança\n", "<MEMO>Cobrança</MEMO>\n"),
                                    "<DTPOSTED>20260405\n", "<DTPOSTED>20260405</DTPOSTED>\n");
    for (const std::string* s : {&so_cr, &crlf, &uma_linha, &tabs, &brancos, &misto, &fechadas}) {
        const Resultado r = ler(*s);
        ASSERT_FALSE(r.erro) << r.erro->motivo << "\n" << *s;
        // Keys and amounts alike; the line numbers differ only on the one-line file.
        EXPECT_EQ(listagem(r), esperado) << *s;
    }
    EXPECT_EQ(ler(crlf).extratos[0].lancamentos[1].linha, ler(base).extratos[0].lancamentos[1].linha);
    EXPECT_EQ(ler(so_cr).extratos[0].lancamentos[1].linha, ler(base).extratos[0].lancamentos[1].linha);
    EXPECT_EQ(ler(uma_linha).extratos[0].lancamentos[1].linha, 1);
}

// An XML declaration and a processing instruction stand in place of the colon header. The text
// also has entities, an empty MEMO, a self-closed MEMO and a comment, which must not disturb the
// entries.
TEST(Ofx, OfxTwoAsXmlOnOneLine) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><?OFX OFXHEADER=\"200\" VERSION=\"202\" SECURITY=\"NONE\" "
        "OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?><OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO"
        "</SEVERITY></STATUS><DTSERVER>20260501</DTSERVER><LANGUAGE>POR</LANGUAGE></SONRS></SIGNONMSGSRSV1>"
        "<BANKMSGSRSV1><STMTTRNRS><TRNUID>0</TRNUID><STMTRS><CURDEF>BRL</CURDEF><BANKACCTFROM><BANKID>104</BANKID>"
        "<BRANCHID>0001</BRANCHID><ACCTID>000123</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE></BANKACCTFROM><BANKTRANLIST>"
        "<DTSTART>20260401</DTSTART><DTEND>20260430</DTEND><STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20260402"
        "</DTPOSTED><TRNAMT>-5.50</TRNAMT><FITID>1</FITID><NAME>Padaria &amp; Caf&#233;</NAME><MEMO></MEMO>"
        "</STMTTRN><STMTTRN><TRNTYPE>CREDIT</TRNTYPE><DTPOSTED>20260403</DTPOSTED><TRNAMT>10</TRNAMT>"
        "<NAME>Pix recebido</NAME><MEMO/><!-- a note --></STMTTRN></BANKTRANLIST><LEDGERBAL><BALAMT>4.50</BALAMT>"
        "<DTASOF>20260430</DTASOF></LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>";
    // The named and the numeric entity in the first description come out as & and é. The second
    // entry has no FITID, so its key starts with D and is made of date, amount and description.
    EXPECT_EQ(lido(xml),
              "2026-04-02\t-5.50\tF1|-5.50#1\tPadaria & Café\n"
              "2026-04-03\t10.00\tD2026-04-03|10.00|Pix recebido#1\tPix recebido\n"
              "saldo\t2026-04-30\t4.50\n");
}

TEST(Ofx, CardStatementsAndSeveralStatementsInOneFile) {
    // The first statement has BRC as its currency, which is accepted like BRL. The second has a
    // transfer destination inside its entry, whose BANKID and ACCTID must not replace the
    // statement's own.
    const std::string f = std::string(cabecalho_sgml) +
        "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>BRC<BANKACCTFROM><BANKID>033<ACCTID>1</BANKACCTFROM>"
        "<BANKTRANLIST><STMTTRN><DTPOSTED>20260101<TRNAMT>-1<FITID>X<NAME>A</STMTTRN></BANKTRANLIST>"
        "</STMTRS></STMTTRNRS><STMTTRNRS><STMTRS><CURDEF>BRL<BANKACCTFROM><BANKID>033<ACCTID>2</BANKACCTFROM>"
        "<BANKTRANLIST><STMTTRN><DTPOSTED>20260102<TRNAMT>-2<FITID>X<NAME>B"
        "<BANKACCTTO><BANKID>999<ACCTID>777</BANKACCTTO></STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1>"
        "<CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>BRL<CCACCTFROM><ACCTID>5f1c-uuid</CCACCTFROM>"
        "<BANKTRANLIST><STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20260103<TRNAMT>150.00<FITID>p1<MEMO>Pagamento recebido"
        "</STMTTRN><STMTTRN><DTPOSTED>20260104<TRNAMT>-150<FITID>c1<MEMO>Compra</STMTTRN></BANKTRANLIST>"
        "<LEDGERBAL><BALAMT>0<DTASOF>00000000</LEDGERBAL></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>";
    const Resultado r = ler(f);
    ASSERT_FALSE(r.erro) << r.erro->motivo;
    ASSERT_EQ(r.extratos.size(), 3u);
    EXPECT_EQ(r.extratos[0].conta, "1");
    EXPECT_EQ(r.extratos[1].conta, "2");  // not the transfer's destination
    EXPECT_EQ(r.extratos[1].banco, "033");
    // Equal keys of different accounts are numbered apart.
    EXPECT_EQ(r.extratos[0].lancamentos[0].chave(), "FX|-1.00#1");
    EXPECT_EQ(r.extratos[1].lancamentos[0].chave(), "FX|-2.00#1");
    const Extrato& cartao = r.extratos[2];
    EXPECT_TRUE(cartao.cartao);
    EXPECT_EQ(cartao.conta, "5f1c-uuid");
    ASSERT_EQ(cartao.lancamentos.size(), 2u);
    // Card amounts keep the sign written in the file: the payment stays at 150.00 and the purchase
    // at -150.00.
    EXPECT_EQ(cartao.lancamentos[0].valor, vb::Currency::from_scaled(1500000));
    EXPECT_EQ(cartao.lancamentos[1].valor, vb::Currency::from_scaled(-1500000));
    // A balance dated with zeros takes the statement's last entry's date.
    ASSERT_TRUE(cartao.saldo);
    EXPECT_EQ(detalhe::texto_data(cartao.saldo->data), "2026-01-04");
}

TEST(Ofx, IdenticalLinesStayTwoAndARepeatedFitidWithAnotherAmountIsAnotherLine) {
    // This line goes in twice unchanged, so the copies share FITID and amount and differ by #1 and
    // #2 alone. The X9 lines share a FITID but not an amount; the amount is part of the key, so
    // each of them gets #1.
    const std::string t = trn("20160601120000[-3:BRT]", "-50.00", "201606011", "Saque");
    const Resultado r = ler(ofx(t + t + trn("20160602", "-7.00", "X9", "Tarifa") + trn("20160602", "-8.00", "X9", "Tarifa") +
                                trn("20160602", "-9.00", "X9", "Tarifa")));
    ASSERT_FALSE(r.erro) << r.erro->motivo;
    std::vector<std::string> chaves;
    for (const auto& l : r.extratos[0].lancamentos) chaves.push_back(l.chave());
    EXPECT_EQ(chaves, (std::vector<std::string>{"F201606011|-50.00#1", "F201606011|-50.00#2", "FX9|-7.00#1",
                                                "FX9|-8.00#1", "FX9|-9.00#1"}));
}

// NAME comes before MEMO, joined by a hyphen between blanks; equal texts give one, and runs of
// blanks shrink to one. The last case takes the NAME nested in PAYEE and leaves out the address.
TEST(Ofx, NameAndMemoJoinedWhenBothAndDifferent) {
    auto com = [](const std::string& campos) {
        const Resultado r = ler(ofx("<STMTTRN><DTPOSTED>20260405<TRNAMT>1<FITID>A" + campos + "</STMTTRN>\n"));
        return r.erro ? "ERRO " + r.erro->motivo : r.extratos[0].lancamentos[0].descricao;
    };
    EXPECT_EQ(com("<NAME>Pix enviado<MEMO>JOSÉ DA SILVA"), "Pix enviado - JOSÉ DA SILVA");
    EXPECT_EQ(com("<NAME>Tarifa<MEMO>Tarifa"), "Tarifa");
    EXPECT_EQ(com("<NAME>  Tarifa   mensal  "), "Tarifa mensal");
    EXPECT_EQ(com("<MEMO>Só o memo"), "Só o memo");
    EXPECT_EQ(com("<PAYEE><NAME>Loja X<ADDR1>Rua</PAYEE><MEMO>compra"), "Loja X - compra");
}

// The bytes E7 and E3 are read as Windows-1252, while valid UTF-8 stays as it is. The first
// literal is split after E7 because a hexadecimal escape runs on for as long as hex digits follow,
// and the letter a is one.
TEST(Ofx, CharactersByContentWhateverTheHeaderClaims) {
    // Windows-1252 bytes under USASCII; UTF-8 bytes under CHARSET:1252.
    const std::string cp1252 = ofx(trn("20260405", "-1", "A", "Cobran\xE7" "a Cart\xE3o"));
    const std::string utf8 = ofx(trn("20260405", "-1", "A", "Antecipação"));
    EXPECT_EQ(ler(cp1252).extratos[0].lancamentos[0].descricao, "Cobrança Cartão");
    EXPECT_EQ(ler(utf8).extratos[0].lancamentos[0].descricao, "Antecipação");
}

// A download cut short: the file up to the end of `marca`.
std::string cortado_depois(const std::string& marca) {
    const std::string f = ofx(trn("20260405", "-1", "A", "M"));
    // Cuts after the first occurrence of marca, which must be in the file: find gives npos
    // otherwise and the sum wraps round to a meaningless length.
    return f.substr(0, f.find(marca) + marca.size());
}

// A refusal gives the reason and no statements, even when the fault comes after entries that read
// well. Reasons are looked up by find, so a case may give part of a message, as the cut after MEMO
// does without its line number.
TEST(Ofx, RefusedWholeNamingTheLine) {
    struct Caso {
        std::string arquivo;
        std::string motivo;
    } casos[] = {
        {ofx(trn("20260405", "-1", "A", "M"), "USD"), "Linha 14: moeda \"USD\" não aceita: só extratos em reais (BRL)"},
        {ofx("<STMTTRN><DTPOSTED>20260405<FITID>A</STMTTRN>\n"), "Linha 17: lançamento sem valor (TRNAMT)"},
        {ofx("<STMTTRN><TRNAMT>1<FITID>A</STMTTRN>\n"), "Linha 17: lançamento sem data (DTPOSTED)"},
        {ofx(trn("20260405", "-1", "A", "M"), "BRL", "<LEDGERBAL><BALAMT>abc<DTASOF>20260430</LEDGERBAL>\n"),
         "Linha 25: saldo inválido \"abc\""},
        {cortado_depois("<MEMO>M\n"), "o arquivo termina antes de </STMTTRN>: está incompleto"},
        {ofx(trn("20260405", "-1", "A", "M<B")), "Linha 22: marca sem \">\""},
        {cortado_depois("</STMTRS>"), "Linha 26: o arquivo termina antes de </OFX>: está incompleto"},
        {cortado_depois("</BANKTRANLIST>\n"), "Linha 25: o arquivo termina antes de </STMTRS>: está incompleto"},
        {"OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><SIGNONMSGSRSV1></SIGNONMSGSRSV1></OFX>",
         "O arquivo OFX não tem extrato de conta nem de cartão."},
        {"OFXHEADER:100\nnada mais", "O arquivo não é um extrato OFX: não tem a marca <OFX>."},
        {"", "O arquivo está vazio."},
    };
    for (const Caso& c : casos) {
        const Resultado r = ler(c.arquivo);
        ASSERT_TRUE(r.erro) << c.arquivo;
        EXPECT_TRUE(r.extratos.empty());
        EXPECT_NE(r.erro->motivo.find(c.motivo), std::string::npos) << r.erro->motivo << "\n" << c.arquivo;
    }
}

// The second entry has an empty FITID and the memo SALDO DO DIA. It is left out without the file
// being refused; kept, its 99.00 would count as money received.
TEST(Ofx, ADailyBalanceAmongTheEntriesIsNotAnEntry) {
    const Resultado r = ler(ofx(trn("20260405", "-1", "A", "Tarifa") + trn("20260405", "99.00", "", "SALDO DO DIA")));
    ASSERT_FALSE(r.erro);
    EXPECT_EQ(r.extratos[0].lancamentos.size(), 1u);
}

}  // namespace
}  // namespace fintaro::extrato

namespace fintaro::extrato {
namespace {

// Three monthly files and one 90-day file over them give each line the same key, so the import
// adds from the long file only what the monthly ones did not hold: identical lines (with and
// without FITID) stay apart by their number and get the same numbers in both.
TEST(Ofx, MonthlyFilesAndAQuarterOverThemGiveTheSameKeys) {
    std::string meses[3], trimestre;
    for (int mes = 1; mes <= 3; ++mes) {
        // The days run 1, 4, 7 and so on to 28, ten a month, five of them even. The even days hold
        // four lines and the others two, which makes 30 lines a month.
        for (int dia = 1; dia <= 28; dia += 3) {
            char d[16];
            std::snprintf(d, sizeof d, "2026%02d%02d", mes, dia);
            std::string linhas = trn(d, "-10.00", std::string(d) + "1", "Tarifa") +
                                 "<STMTTRN><DTPOSTED>" + d + "<TRNAMT>-4.50<NAME>Café</STMTTRN>\n";
            if (dia % 2 == 0) linhas += linhas;  // identical lines on the same day
            meses[mes - 1] += linhas;
            trimestre += linhas;
        }
    }
    std::set<std::string> mensais, longo;
    for (const std::string& m : meses) {
        const Resultado r = ler(ofx(m));
        ASSERT_FALSE(r.erro) << r.erro->motivo;
        // insert reports false for a key already in the set, so a key repeated within a month or
        // across months fails here.
        for (const auto& l : r.extratos[0].lancamentos) EXPECT_TRUE(mensais.insert(l.chave()).second) << l.chave();
    }
    const Resultado r = ler(ofx(trimestre));
    ASSERT_FALSE(r.erro) << r.erro->motivo;
    for (const auto& l : r.extratos[0].lancamentos) EXPECT_TRUE(longo.insert(l.chave()).second) << l.chave();
    EXPECT_EQ(mensais, longo);
    // 4 January is an even day, so its line without FITID is there twice and the second copy has
    // to be #2.
    EXPECT_TRUE(longo.count("D2026-01-04|-4.50|Café#2"));
    // The same file read again gives the same keys in the same order.
    EXPECT_EQ(listagem(ler(ofx(trimestre))), listagem(r));
}

}  // namespace
}  // namespace fintaro::extrato

namespace fintaro::extrato {
namespace {

// Any one line taken out of a statement (as a file cut or edited by hand, or crafted): the file
// is refused naming a line, or it still gives every line with its day and amount; never a line
// fewer, nor two lines made one. With and without the closing tags of the lines.
TEST(Ofx, ALineRemovedNeverLosesOrMergesAStatementLine) {
    const std::string tres = trn("20260405", "-10.00", "A", "Tarifa") + trn("20260406", "250.50", "B", "Pix recebido") +
                             trn("20260407", "-3.20", "C", "Padaria");
    std::string sem_fechamento = tres;
    // 11 is the length of the closing tag with its newline.
    for (std::size_t p; (p = sem_fechamento.find("</STMTTRN>\n")) != std::string::npos;) sem_fechamento.erase(p, 11);
    for (const std::string& inteiro : {ofx(tres), ofx(sem_fechamento)}) {
        const Resultado original = ler(inteiro);
        ASSERT_FALSE(original.erro);
        ASSERT_EQ(original.extratos[0].lancamentos.size(), 3u);
        std::vector<std::string> linhas;
        // Each piece keeps its own newline, so joining the pieces but one gives the file with just
        // that line gone.
        for (std::size_t ini = 0; ini < inteiro.size();) {
            const std::size_t fim = inteiro.find('\n', ini);
            linhas.push_back(inteiro.substr(ini, fim == std::string::npos ? std::string::npos : fim + 1 - ini));
            ini = fim == std::string::npos ? inteiro.size() : fim + 1;
        }
        for (std::size_t i = 0; i < linhas.size(); ++i) {
            std::string sem;
            for (std::size_t j = 0; j < linhas.size(); ++j)
                if (j != i) sem += linhas[j];
            SCOPED_TRACE("without line " + std::to_string(i + 1) + ": " + linhas[i]);
            const Resultado r = ler(sem);
            if (r.erro) {
                EXPECT_TRUE(r.extratos.empty());
                continue;
            }
            ASSERT_EQ(r.extratos.size(), 1u);
            ASSERT_EQ(r.extratos[0].lancamentos.size(), 3u);
            // Day and amount alone are compared, because taking out a FITID or MEMO line may
            // rightly change the key or the description.
            for (std::size_t k = 0; k < 3; ++k) {
                EXPECT_EQ(r.extratos[0].lancamentos[k].data.serial, original.extratos[0].lancamentos[k].data.serial);
                EXPECT_EQ(r.extratos[0].lancamentos[k].valor.scaled, original.extratos[0].lancamentos[k].valor.scaled);
            }
        }
    }
}

}  // namespace
}  // namespace fintaro::extrato
