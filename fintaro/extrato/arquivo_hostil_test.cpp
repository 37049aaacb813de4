// Statement files as one who read the readers would craft them: a zero byte in a description,
// in an amount or all through a file saved as UTF-16 refuses it naming the line; bytes that
// are not UTF-8 are read as Windows-1252; a description or FITID of megabytes is read with its
// key kept short.
#include <gtest/gtest.h>

#include <string>

#include "fintaro/extrato/extrato.h"

namespace fintaro::extrato {
namespace {

const std::string Ofx =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:1252\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>BRL"
    "<BANKACCTFROM><BANKID>341<BRANCHID>0001<ACCTID>12345-6<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
    "<BANKTRANLIST><DTSTART>20240501<DTEND>20240520\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240510<TRNAMT>-150.25<FITID>A1<MEMO>Pix enviado - Maria</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240512<TRNAMT>1234.56<FITID>A2<MEMO>Salario</STMTTRN>\n"
    "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
const std::string Csv = "Data,Valor,Identificador,Descrição\n01/05/2024,-10.00,abc,Loja\n02/05/2024,5.00,def,Pix\n";

std::string trocado(std::string s, const std::string& de, const std::string& para) {
    return s.replace(s.find(de), de.size(), para);
}

std::string utf16le(const std::string& ascii) {
    std::string out("\xFF\xFE", 2);
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

TEST(ArquivoHostil, AZeroByteRefusesTheFileNamingItsLine) {
    struct Caso {
        std::string arquivo;
        int linha;
    } casos[] = {
        {trocado(Ofx, "Pix enviado", std::string("Pix\0enviado", 11)), 8},
        {trocado(Ofx, "1234.56", std::string("1234\0.56", 8)), 9},
        {trocado(Csv, "Loja", std::string("Lo\0ja", 5)), 2},
        {utf16le("Data,Valor,Identificador,Descricao\n01/05/2024,-10.00,abc,Loja\n"), 1},
    };
    for (const Caso& c : casos) {
        const Resultado r = ler(c.arquivo);
        ASSERT_TRUE(r.erro) << c.arquivo;
        EXPECT_TRUE(r.extratos.empty());
        EXPECT_EQ(r.erro->linha, c.linha);
        EXPECT_EQ(r.formato, c.arquivo == Ofx || c.arquivo.starts_with("OFX") ? "OFX" : "CSV");
        EXPECT_EQ(r.erro->motivo, "Linha " + std::to_string(c.linha) +
                                      ": caractere nulo (byte 0) no arquivo: não é o texto de um extrato");
    }
}

TEST(ArquivoHostil, BytesThatAreNotUtf8AreWindows1252) {
    const Resultado r = ler(trocado(Ofx, "Salario", "Sal\xE1rio \x80"));
    ASSERT_FALSE(r.erro);
    EXPECT_EQ(r.extratos[0].lancamentos[1].descricao, "Salário €");
}

TEST(ArquivoHostil, ADescriptionOrFitidOfMegabytesIsReadWithAShortKey) {
    const std::string grande(8 * 1024 * 1024, 'S');
    for (const std::string& arquivo :
         {trocado(Ofx, "Salario", grande), trocado(Ofx, "<FITID>A2", "<FITID>" + grande),
          trocado(Csv, "Loja", grande)}) {
        const Resultado r = ler(arquivo);
        ASSERT_FALSE(r.erro) << r.erro->motivo;
        ASSERT_EQ(r.extratos.size(), 1u);
        ASSERT_EQ(r.extratos[0].lancamentos.size(), 2u);
        for (const Lancamento& l : r.extratos[0].lancamentos) EXPECT_LE(l.chave.size(), 300u);
    }
}

}  // namespace
}  // namespace fintaro::extrato
