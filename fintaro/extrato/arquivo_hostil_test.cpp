// Statement files as one who read the readers would craft them, and as people's folders hold
// them: a zero byte in a description or in an amount refuses it naming the line; a file saved
// as UTF-16 is named as such; bytes that are not UTF-8 are read as Windows-1252, line by
// line; a PDF, a spreadsheet or a page is named; a line past the bounds or dated where no
// statement is refused naming it; long FITIDs keep keys apart.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/leitura.h"
#include "fintaro/extrato/listagem.h"
#include "platform/base/text.h"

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

// UTF-8 text (of the first 256 code points) as UTF-16, little- or big-endian, with its
// byte-order mark or without.
std::string utf16(const std::string& utf8, bool little = true, bool marca = true) {
    std::string out = marca ? (little ? std::string("\xFF\xFE", 2) : std::string("\xFE\xFF", 2)) : std::string();
    for (char32_t c : vb::utf8_to_u32(utf8)) {
        const char alto = static_cast<char>(c >> 8), baixo = static_cast<char>(c & 0xFF);
        out += little ? std::string{baixo, alto} : std::string{alto, baixo};
    }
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

// A statement saved as UTF-16 (a spreadsheet's "Texto Unicode") is named as such, with the way
// to import it, as a PDF or a spreadsheet is; read from memory or from the disk, short or long,
// its columns never offered to map. A zero byte or two in a text are still named by their line.
TEST(ArquivoHostil, AFileInUtf16IsNamedAsSuch) {
    std::string longo = Csv;
    for (int i = 0; i < 300; ++i) longo += "03/05/2024,-1.00,x" + std::to_string(i) + ",Padaria São João\n";
    const std::vector<std::pair<const char*, std::string>> casos = {
        {"a CSV, little-endian", utf16(Csv)},
        {"a CSV, big-endian", utf16(Csv, false)},
        {"an OFX without its byte-order mark", utf16(Ofx, true, false)},
        {"an OFX, big-endian, without it", utf16(Ofx, false, false)},
        {"a long CSV (read through the window)", utf16(longo)},
        {"a long CSV without its byte-order mark", utf16(longo, true, false)},
        {"only the byte-order mark", utf16("")},
    };
    const std::string motivo =
        "Este arquivo está em UTF-16: salve-o como UTF-8 ou exporte o extrato em OFX ou CSV no site do banco.";
    const std::string caminho = ::testing::TempDir() + "/extrato_utf16.csv";
    for (const auto& [nome, bytes] : casos) {
        SCOPED_TRACE(nome);
        EXPECT_TRUE(em_utf16(bytes));
        std::FILE* f = std::fopen(caminho.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        for (const Resultado& r : {ler(bytes), ler_arquivo(caminho)}) {
            ASSERT_TRUE(r.erro);
            EXPECT_EQ(r.erro->motivo, motivo);
            EXPECT_EQ(r.erro->linha, 0);
            EXPECT_EQ(r.formato, "UTF-16");
            EXPECT_FALSE(r.precisa_mapeamento);
            EXPECT_TRUE(r.extratos.empty());
        }
        EXPECT_TRUE(primeiras_linhas(bytes).empty());
    }
    std::remove(caminho.c_str());
    // Text with a stray zero byte, or zeros throughout, is no UTF-16.
    for (const std::string& t : {trocado(Csv, "Loja", std::string("Lo\0ja", 5)), std::string(4096, '\0'), Ofx})
        EXPECT_FALSE(em_utf16(t));
}

TEST(ArquivoHostil, BytesThatAreNotUtf8AreWindows1252) {
    const Resultado r = ler(trocado(Ofx, "Salario", "Sal\xE1rio \x80"));
    ASSERT_FALSE(r.erro);
    EXPECT_EQ(r.extratos[0].lancamentos[1].descricao, "Salário €");
}

// A FITID or a description longer than any bank writes, but within a line: read, its key
// short. Past the line's bound: refused at once, naming the line.
TEST(ArquivoHostil, ALongFitidOrDescriptionKeepsAShortKeyAndOneOfMegabytesIsRefused) {
    const std::string longo(3000, 'S');
    for (const std::string& arquivo : {trocado(Ofx, "Salario", longo), trocado(Ofx, "<FITID>A2", "<FITID>" + longo),
                                       trocado(Csv, "Loja", longo)}) {
        const Resultado r = ler(arquivo);
        ASSERT_FALSE(r.erro) << r.erro->motivo;
        ASSERT_EQ(r.extratos[0].lancamentos.size(), 2u);
        for (const Lancamento& l : r.extratos[0].lancamentos) EXPECT_LE(l.chave().size(), 300u);
    }
    const std::string grande(8 * 1024 * 1024, 'S');
    struct Caso {
        std::string arquivo, motivo;
    } casos[] = {
        {trocado(Ofx, "Salario", grande), "Linha 9: valor com mais de 16384 bytes: não é o de um extrato"},
        {trocado(Ofx, "<FITID>A2", "<FITID>" + grande), "Linha 9: valor com mais de 16384 bytes: não é o de um extrato"},
        {trocado(Csv, "Loja", grande), "Linha 2: a linha tem mais de 16384 bytes: não é a linha de um extrato"},
        {trocado(Csv, "Loja", "\"" + grande + "\""),
         "Linha 2: a linha tem mais de 16384 bytes: não é a linha de um extrato"},
    };
    for (const Caso& c : casos) {
        const Resultado r = ler(c.arquivo);
        ASSERT_TRUE(r.erro);
        EXPECT_EQ(r.erro->motivo, c.motivo);
    }
}

// Files as they come from the banks' sites and from people's folders: each read as a person
// expects (what the listing shows) or refused with the reason, naming the line where there is one.
TEST(ArquivoHostil, EachFileReadOrRefusedWithItsReason) {
    const std::string campos_demais(4 * 1024 * 1024, ';');
    struct Caso {
        const char* nome;
        std::string arquivo;
        std::string esperado;  // the listing, or "ERRO " and the reason
    } casos[] = {
        {"UTF-8 and Windows-1252 lines in one OFX",
         trocado(trocado(Ofx, "Pix enviado - Maria", "Antecipa\xC3\xA7\xC3\xA3o"), "Salario", "Cobran\xE7" "a"),
         "2024-05-10\t-150.25\tFA1|-150.25#1\tAntecipação\n2024-05-12\t1234.56\tFA2|1234.56#1\tCobrança\n"},
        {"a Nubank CSV whose header is Windows-1252 and whose lines are UTF-8",
         "Data,Valor,Identificador,Descri\xE7\xE3o\n01/05/2024,-10.00,abc,Padaria S\xC3\xA3o Jo\xC3\xA3o\n",
         "2024-05-01\t-10.00\tFabc|-10.00#1\tPadaria São João\n"},
        {"text inside CDATA, a \"<\" and an \"&\" in it",
         trocado(Ofx, "<MEMO>Salario", "<MEMO><![CDATA[Pix < R$ 10 & cia]]>"),
         "2024-05-10\t-150.25\tFA1|-150.25#1\tPix enviado - Maria\n2024-05-12\t1234.56\tFA2|1234.56#1\tPix < R$ 10 & "
         "cia\n"},
        {"CDATA with text around it", trocado(Ofx, "<MEMO>Salario", "<MEMO>Sal <![CDATA[<b>]]> rio"),
         "2024-05-10\t-150.25\tFA1|-150.25#1\tPix enviado - Maria\n2024-05-12\t1234.56\tFA2|1234.56#1\tSal <b> rio\n"},
        {"a CDATA without its end", trocado(Ofx, "<MEMO>Salario", "<MEMO><![CDATA[Salario"),
         "ERRO Linha 9: seção <![CDATA[ sem fim"},
        {"an empty BALAMT",
         trocado(Ofx, "</BANKTRANLIST>", "</BANKTRANLIST><LEDGERBAL><BALAMT><DTASOF></LEDGERBAL>"),
         "2024-05-10\t-150.25\tFA1|-150.25#1\tPix enviado - Maria\n2024-05-12\t1234.56\tFA2|1234.56#1\tSalario\n"},
        {"a PDF", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\nExtrato 01/05/2024;-10,00\n",
         "ERRO Este arquivo é um PDF: exporte o extrato em OFX ou CSV no site do banco."},
        {"an XLS spreadsheet", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12),
         "ERRO Este arquivo é uma planilha: exporte o extrato em OFX ou CSV no site do banco."},
        {"an XLSX spreadsheet", std::string("PK\x03\x04\x14\0\x06\0", 8) + "[Content_Types].xml",
         "ERRO Este arquivo é uma planilha: exporte o extrato em OFX ou CSV no site do banco."},
        {"an ODS spreadsheet",
         std::string("PK\x03\x04\x14\0\0\0", 8) + "mimetypeapplication/vnd.oasis.opendocument.spreadsheet",
         "ERRO Este arquivo é uma planilha: exporte o extrato em OFX ou CSV no site do banco."},
        {"an HTML page", "\n<!DOCTYPE html>\n<html><body><table><tr><td>01/05/2024</td></tr></table></body></html>\n",
         "ERRO Este arquivo é uma página HTML: exporte o extrato em OFX ou CSV no site do banco."},
        {"4 MiB of \";\"", campos_demais,
         "ERRO Linha 1: a linha tem mais de 100 colunas: não é a linha de um extrato"},
        {"a line dated 31/12/9999", Csv + "31/12/9999,1.00,ghi,Futuro\n",
         "ERRO Linha 4: data 31/12/9999 improvável: mais de 2 anos depois de hoje"},
        {"an OFX line outside the statement's period",
         trocado(Ofx, "<DTPOSTED>20240512", "<DTPOSTED>20250512"),
         "ERRO Linha 9: data 12/05/2025 fora do período do extrato (01/05/2024 a 20/05/2024)"},
    };
    Opcoes o;
    o.hoje = *detalhe::data(2024, 6, 1);
    for (const Caso& c : casos) {
        const Resultado r = ler(c.arquivo, o);
        EXPECT_EQ(r.erro ? "ERRO " + r.erro->motivo : listagem(r), c.esperado) << c.nome;
        EXPECT_FALSE(r.precisa_mapeamento) << c.nome;
    }
    // The empty balance: the lines read, and the file said to give none.
    const Resultado sem_saldo = ler(casos[5].arquivo, o);
    ASSERT_FALSE(sem_saldo.erro);
    EXPECT_FALSE(sem_saldo.extratos[0].saldo);
    EXPECT_EQ(sem_saldo.avisos, std::vector<std::string>{"O arquivo não informa o saldo do extrato."});
}

// Two lines whose FITIDs (or, without one, descriptions) begin with the same 200 (160) bytes
// are two lines, also in two files; a line imported by an earlier version (whose key was the
// text cut) is still found by that key, numbered as that version numbered it.
TEST(ArquivoHostil, LongFitidsOrDescriptionsSharingTheirStartGetTwoKeys) {
    const std::string comum(200, 'F'), texto(160, 'D');
    const std::string a = comum + "-um", b = comum + "-dois";
    const auto um = [](const std::string& fitid, const std::string& memo) {
        return trocado(trocado(Ofx, "<FITID>A1", "<FITID>" + fitid), "Pix enviado - Maria", memo);
    };
    const auto chaves = [](const std::string& arquivo) {
        const Resultado r = ler(arquivo);
        EXPECT_FALSE(r.erro) << r.erro->motivo;
        return r.erro ? Lancamento{} : r.extratos[0].lancamentos[0];
    };
    const Lancamento la = chaves(um(a, "x")), lb = chaves(um(b, "x"));
    EXPECT_NE(la.chave(), lb.chave());
    // Earlier versions gave both one key: that key is kept, so books they imported know the line.
    EXPECT_EQ(la.chave_anterior(), "F" + comum + "|-150.25#1");
    EXPECT_EQ(lb.chave_anterior(), la.chave_anterior());
    // Without FITID, by the description.
    const Lancamento da = chaves(um("", texto + " padaria")), db = chaves(um("", texto + " farmacia"));
    EXPECT_NE(da.chave(), db.chave());
    EXPECT_EQ(da.chave_anterior(), "D2024-05-10|-150.25|" + texto + "#1");
    // Both in one file: their own keys "#1", the earlier ones numbered apart ("#1", "#2").
    const Resultado r = ler(trocado(Ofx, "<STMTTRN><TRNTYPE>CREDIT",
                                    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240510<TRNAMT>-150.25<FITID>" + b +
                                        "<MEMO>y</STMTTRN>\n<STMTTRN><TRNTYPE>CREDIT")
                                .replace(Ofx.find("<FITID>A1"), 9, "<FITID>" + a));
    ASSERT_FALSE(r.erro) << r.erro->motivo;
    const auto& ls = r.extratos[0].lancamentos;
    ASSERT_EQ(ls.size(), 3u);
    EXPECT_TRUE(ls[0].chave().ends_with("|-150.25#1"));
    EXPECT_TRUE(ls[1].chave().ends_with("|-150.25#1"));
    EXPECT_NE(ls[0].chave(), ls[1].chave());
    EXPECT_EQ(ls[0].chave_anterior(), "F" + comum + "|-150.25#1");
    EXPECT_EQ(ls[1].chave_anterior(), "F" + comum + "|-150.25#2");
    // Short FITIDs keep the key they always had, with nothing beside it.
    EXPECT_EQ(ls[2].chave(), "FA2|1234.56#1");
    EXPECT_TRUE(ls[2].chave_anterior().empty());
}

}  // namespace
}  // namespace fintaro::extrato
