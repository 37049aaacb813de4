// The CSV reader: the banks' exports recognised by their header, and any other file through
// the user's column mapping.
#include <gtest/gtest.h>

#include <string>

#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/leitura.h"
#include "fintaro/extrato/listagem.h"

namespace fintaro::extrato {
namespace {

// Flattens a whole read into one string, so a single comparison checks the format name, the
// entries, their order and their keys. A refused file gives "ERRO " and its reason instead, which
// makes an unexpected refusal show its cause in the failed comparison.
std::string lido(const std::string& bytes, const Mapeamento* m = nullptr) {
    const Resultado r = ler(bytes, m);
    if (r.erro) return "ERRO " + r.erro->motivo;
    return r.formato + "\n" + listagem(r);
}

TEST(Csv, NubankAccount) {
    // This export has an identifier column, so the key is F, the identifier, the amount and a
    // counter. The amount is normalised before it goes in: 1234.5 in the file becomes 1234.50 in
    // both the listing and the key. The quoted comma in the last row stays inside its field.
    EXPECT_EQ(lido("Data,Valor,Identificador,Descrição\r\n"
                   "05/03/2026,-50.00,5f2a3c1e-0000-4000-8000-000000000001,Transferência enviada pelo Pix - MARIA\r\n"
                   "06/03/2026,1234.5,5f2a3c1e-0000-4000-8000-000000000002,\"Depósito, recebido\"\r\n"),
              "Nubank conta\n"
              "2026-03-05\t-50.00\tF5f2a3c1e-0000-4000-8000-000000000001|-50.00#1\tTransferência enviada pelo Pix - MARIA\n"
              "2026-03-06\t1234.50\tF5f2a3c1e-0000-4000-8000-000000000002|1234.50#1\tDepósito, recebido\n");
}

TEST(Csv, NubankCardPurchasesArePositiveInTheFile) {
    // With no identifier in the file, the key is built from date, amount and description. Two
    // equal purchases on one day would then collide, so the counter after # tells them apart: #1
    // and #2. Signs are turned round: 89.90 in the file is money out, and the payment of -500.00
    // comes in.
    const std::string esperado =
        "Nubank cartão\n"
        "2026-03-05\t-89.90\tD2026-03-05|-89.90|Padaria Pão Quente#1\tPadaria Pão Quente\n"
        "2026-03-05\t-89.90\tD2026-03-05|-89.90|Padaria Pão Quente#2\tPadaria Pão Quente\n"
        "2026-03-10\t500.00\tD2026-03-10|500.00|Pagamento recebido#1\tPagamento recebido\n";
    EXPECT_EQ(lido("date,title,amount\n2026-03-05,Padaria Pão Quente,89.90\n2026-03-05,Padaria Pão Quente,89.90\n"
                   "2026-03-10,Pagamento recebido,-500.00\n"),
              esperado);
    // The layout with a category column must give exactly the same listing. Neither the category
    // nor the way an amount is written (89.9 for 89.90, -500 for -500.00) may reach the key, or
    // the same purchase would get a different key in each layout.
    EXPECT_EQ(lido("date,category,title,amount\n2026-03-05,restaurante,Padaria Pão Quente,89.90\n"
                   "2026-03-05,restaurante,Padaria Pão Quente,89.9\n2026-03-10,,Pagamento recebido,-500\n"),
              esperado);
    EXPECT_TRUE(ler("date,title,amount\n2026-03-05,X,1\n").extratos[0].cartao);
}

TEST(Csv, InterAfterItsMetadataWithTheLastBalance) {
    const std::string inter =
        "Extrato Conta Corrente \nConta ;12345678\nPeríodo ;01/03/2026 a 31/03/2026\nSaldo ;1.150,00\n\n"
        "Data Lançamento;Histórico;Descrição;Valor;Saldo\n"
        "02/03/2026;Pix recebido;JOÃO PEREIRA;1.234,56;1.234,56\n"
        "03/03/2026;Pix enviado;MARIA;-84,56;1.150,00\n";
    const Resultado r = ler(inter);
    ASSERT_FALSE(r.erro) << r.erro->motivo;
    // The account comes from the metadata line "Conta ;12345678" above the header, not from a
    // column.
    EXPECT_EQ(r.extratos[0].conta, "12345678");
    EXPECT_EQ(listagem(r),
              "2026-03-02\t1234.56\tD2026-03-02|1234.56|Pix recebido - JOÃO PEREIRA#1\tPix recebido - JOÃO PEREIRA\n"
              "2026-03-03\t-84.56\tD2026-03-03|-84.56|Pix enviado - MARIA#1\tPix enviado - MARIA\n"
              "saldo\t2026-03-03\t1150.00\n");
    EXPECT_EQ(r.extratos[0].lancamentos[0].linha, 7);

    // Listed newest first, the balance after the latest line is the first row's.
    const Resultado inverso = ler("Data Lançamento;Histórico;Descrição;Valor;Saldo\n"
                                  "03/03/2026;Pix enviado;MARIA;-84,56;1.150,00\n"
                                  "02/03/2026;Pix recebido;JOÃO PEREIRA;1.234,56;1.234,56\n");
    ASSERT_FALSE(inverso.erro) << inverso.erro->motivo;
    ASSERT_TRUE(inverso.extratos[0].saldo);
    // Currency holds ten-thousandths, so 1150.00 is 11500000. Taking the last row's balance here
    // would give 1234.56 instead.
    EXPECT_EQ(inverso.extratos[0].saldo->valor, vb::Currency::from_scaled(11500000));
}

TEST(Csv, BancoDoBrasilLatin1WithBalanceRowsAndTheSignFromItsType) {
    // The literals are split after \xE7 and \xED because a hex escape takes in every hex digit
    // that follows: the a of "amento" or the d of "da" would become part of the character code.
    const std::string bb =
        "\"Data\",\"Lan\xE7" "amento\",\"Detalhes\",\"N\xB0 documento\",\"Valor\",\"Tipo Lan\xE7" "amento\"\r\n"
        "\"01/03/2026\",\"Saldo Anterior\",\"\",\"\",\"100,00\",\"\"\r\n"
        "\"02/03/2026\",\"Pix - Recebido\",\"02/03 10:00 Jos\xE9\",\"123\",\"1.234,56\",\"Entrada\"\r\n"
        "\"02/03/2026\",\"Pagamento de Boleto\",\"ENERGIA\",\"456\",\"150,00\",\"Sa\xED" "da\"\r\n"
        "\"02/03/2026\",\"Saldo do dia\",\"\",\"\",\"1.184,56\",\"\"\r\n"
        "\"03/03/2026\",\"Tarifa\",\"\",\"789\",\"-10,00\",\"Sa\xED" "da\"\r\n"
        "\"00/00/0000\",\"S A L D O\",\"\",\"\",\"1.174,56\",\"\"\r\n";
    const Resultado r = ler(bb);
    ASSERT_FALSE(r.erro) << r.erro->motivo;
    EXPECT_EQ(r.formato, "Banco do Brasil");
    // Rows that state a balance are not entries. The last one supplies the closing balance, dated
    // by the latest entry because its own date is 00/00/0000. "Saída" makes 150,00 negative but
    // leaves -10,00 as it is, so a sign already in the file is not turned twice. An empty Detalhes
    // adds no " - " to the description.
    EXPECT_EQ(listagem(r),
              "2026-03-02\t1234.56\tD2026-03-02|1234.56|Pix - Recebido - 02/03 10:00 José#1\tPix - Recebido - 02/03 10:00 José\n"
              "2026-03-02\t-150.00\tD2026-03-02|-150.00|Pagamento de Boleto - ENERGIA#1\tPagamento de Boleto - ENERGIA\n"
              "2026-03-03\t-10.00\tD2026-03-03|-10.00|Tarifa#1\tTarifa\n"
              "saldo\t2026-03-03\t1174.56\n");
    EXPECT_EQ(r.extratos[0].lancamentos[0].documento, "123");
}

TEST(Csv, QuotesAsRfc4180WritesThem) {
    const std::string f = "date,title,amount\n2026-03-05,\"Loja \"\"Boa\"\"\nfilial 2\",\"10.00\"\n2026-03-06,Y,1\n";
    const Resultado r = ler(f);
    ASSERT_FALSE(r.erro) << r.erro->motivo;
    // A doubled quote is read as one, and the line break inside the quoted field becomes a space
    // in the description.
    EXPECT_EQ(r.extratos[0].lancamentos[0].descricao, "Loja \"Boa\" filial 2");
    EXPECT_EQ(r.extratos[0].lancamentos[1].linha, 4);
}

TEST(Csv, RefusedWholeNamingTheLine) {
    // Each file has one fault, and motivo is the text its error must contain. An unquoted decimal
    // comma shows up as an extra column: 05/03/2026,12,3,4,x splits into five fields under a
    // header of four. Inside quotes the same kind of text reaches the amount check instead. A
    // quote left open is reported on the line where its record starts, not at the end of the file.
    struct Caso {
        std::string arquivo;
        std::string motivo;
    } casos[] = {
        {"Data,Valor,Identificador,Descrição\n05/03/2026,12,3,4,x\n", "Linha 2: colunas a mais (a linha tem 5, o cabeçalho tem 4)"},
        {"Data,Valor,Identificador,Descrição\n05/03/2026,-1.00,a,Compra, filial 2\n", "Linha 2: colunas a mais"},
        {"Data,Valor,Identificador,Descrição\n05/03/2026,\"12,3,4\",x,y\n", "Linha 2: valor inválido \"12,3,4\""},
        {"Data,Valor,Identificador,Descrição\n31/02/2026,1.00,x,y\n", "Linha 2: data inválida \"31/02/2026\""},
        {"Data,Valor,Identificador,Descrição\n05/03/2026,1.00\n", "Linha 2: faltam colunas (a linha tem 2, são esperadas 4)"},
        {"date,title,amount\n2026-03-05,\"aberta,1\n2026-03-06,x,1\n", "Linha 2: aspas abertas e não fechadas"},
        {"date,title,amount\n2026-03-05,\"x\"y,1\n", "Linha 2: texto depois das aspas"},
        {"Data Lançamento;Histórico;Descrição;Valor;Saldo\n02/03/2026;Pix;X;1,234.56;0\n",
         "Linha 2: valor inválido \"1,234.56\""},
        {"Data Lançamento;Histórico;Descrição;Valor;Saldo\n02/03/2026;Pix;X;1.23,56;0\n",
         "Linha 2: valor inválido \"1.23,56\""},
        {"\xEF\xBB\xBF  \n", "O arquivo está vazio."},
    };
    for (const Caso& c : casos) {
        const Resultado r = ler(c.arquivo);
        ASSERT_TRUE(r.erro) << c.arquivo;
        // One bad line refuses the whole file: no entries read before it are handed over.
        EXPECT_TRUE(r.extratos.empty());
        // The reason is searched for, not compared whole, so a case may give just the start of it.
        EXPECT_NE(r.erro->motivo.find(c.motivo), std::string::npos) << r.erro->motivo << "\n" << c.arquivo;
    }
}

TEST(Csv, AnotherBankThroughTheUsersMapping) {
    const std::string f =
        "Extrato de conta;;;;\nAgência 1234 Conta 5678-9;;;;\nData;Histórico;Docto.;Crédito (R$);Débito (R$)\n"
        "05/03/26;SALARIO;0001;3.500,00;\n06/03/26;SUPERMERCADO;0002;;-245,10\n07/03/26;ESTORNO;0003;;12,00\n";
    const Resultado sem = ler(f);
    ASSERT_TRUE(sem.erro);
    // An unknown header is an error that also asks for a mapping, which tells it apart from a file
    // that is simply broken.
    EXPECT_TRUE(sem.precisa_mapeamento);
    EXPECT_EQ(sem.formato, "CSV");

    Mapeamento m;
    m.coluna_data = 0;
    m.coluna_descricao = 1;
    m.coluna_documento = 2;
    m.coluna_credito = 3;
    m.coluna_debito = 4;
    m.formato_data = "dd/mm/aa";
    // Two title lines and the header come before the first entry.
    m.linhas_a_pular = 3;
    // The column decides the sign, whichever way the file writes it: -245,10 and 12,00 both stand
    // under debit and both come out negative.
    EXPECT_EQ(lido(f, &m),
              "CSV\n"
              "2026-03-05\t3500.00\tD2026-03-05|3500.00|SALARIO#1\tSALARIO\n"
              "2026-03-06\t-245.10\tD2026-03-06|-245.10|SUPERMERCADO#1\tSUPERMERCADO\n"
              "2026-03-07\t-12.00\tD2026-03-07|-12.00|ESTORNO#1\tESTORNO\n");
    // The preview for making the mapping shows the columns.
    const auto linhas = primeiras_linhas(f, 4);
    ASSERT_EQ(linhas.size(), 4u);
    // The preview keeps the title lines, so the header is the third record, at index 2.
    EXPECT_EQ(linhas[2][3], "Crédito (R$)");

    // One amount column, a decimal point, US dates, comma separated.
    Mapeamento us;
    us.coluna_data = 0;
    us.coluna_valor = 2;
    us.coluna_descricao = 1;
    us.formato_data = "mm/dd/aaaa";
    us.separador_decimal = '.';
    us.linhas_a_pular = 1;
    // With a point as the decimal mark the comma groups thousands, and the amount has to be quoted
    // because the comma also separates the fields.
    EXPECT_EQ(lido("Date,Desc,Amount\n03/05/2026,Coffee,\"-1,234.50\"\n", &us),
              "CSV\n2026-03-05\t-1234.50\tD2026-03-05|-1234.50|Coffee#1\tCoffee\n");
    // A header left in is refused on its line, not read.
    us.linhas_a_pular = 0;
    EXPECT_EQ(lido("Date,Desc,Amount\n03/05/2026,Coffee,1\n", &us), "ERRO Linha 1: data inválida \"Date\"");
    Mapeamento vazio;
    // A mapping with no columns set is refused for itself, so the error names no line of the file.
    EXPECT_EQ(lido(f, &vazio), "ERRO O mapeamento das colunas não diz onde estão a data e o valor.");
}

// A bank's export of no known layout: title lines and a blank one, then the header with
// separate credit and debit columns. Its header is found by itself and proposes a mapping that
// reads the file; that mapping stands for that header, and a file of another layout is not read
// through it.
TEST(Csv, TheHeaderAfterTitleLinesIsFoundAndProposesTheMapping) {
    const std::string f =
        "Extrato de conta corrente\r\nAg\xEAncia 1234 Conta 56789-0\r\nPer\xEDodo: 01/12/2026 a 15/12/2026\r\n\r\n"
        "Data;Lan\xE7" "amento;Dcto.;Cr\xE9" "dito (R$);D\xE9" "bito (R$);Saldo (R$)\r\n"
        "01/12/2026;PIX RECEBIDO - ANA;123;1.234,56;;5.234,56\r\n"
        "02/12/2026;COMPRA CART\xC3O - PADARIA;124;;45,90;5.188,66\r\n"
        "03/12/2026;TARIFA;;;-12,00;5.176,66\r\n";
    const auto c = cabecalho_csv(f);
    ASSERT_TRUE(c);
    // Counted from 1 and including the blank line: three titles, the blank, then the header. The
    // same number serves as linhas_a_pular, since skipping five lines leaves the first entry next.
    EXPECT_EQ(c->linha, 5);
    EXPECT_EQ(c->separador, ';');
    EXPECT_EQ(c->campos, (std::vector<std::string>{"Data", "Lançamento", "Dcto.", "Crédito (R$)", "Débito (R$)",
                                                    "Saldo (R$)"}));
    EXPECT_EQ(c->coluna_data, 0);
    // Each date in the rows (01/12, 02/12, 03/12) would also be valid with the month first, so
    // this fixes the choice of day first.
    EXPECT_EQ(c->formato_data, "dd/mm/aaaa");
    const Mapeamento m = mapeamento_proposto(*c);
    EXPECT_EQ(m.linhas_a_pular, 5);
    EXPECT_EQ(m.coluna_data, 0);
    EXPECT_EQ(m.coluna_descricao, 1);
    EXPECT_EQ(m.coluna_documento, 2);
    EXPECT_EQ(m.coluna_credito, 3);
    EXPECT_EQ(m.coluna_debito, 4);
    // Credit and debit are separate columns here, so the single amount column stays unset at -1.
    EXPECT_EQ(m.coluna_valor, -1);
    // The header is kept in lower case, without accents and joined by the separator, which is the
    // form cabecalho_de gives when a file is compared with the mapping.
    EXPECT_EQ(m.cabecalho, "data;lancamento;dcto.;credito (r$);debito (r$);saldo (r$)");
    EXPECT_EQ(cabecalho_de(f, m), m.cabecalho);
    EXPECT_EQ(lido(f, &m),
              "CSV\n"
              "2026-12-01\t1234.56\tD2026-12-01|1234.56|PIX RECEBIDO - ANA#1\tPIX RECEBIDO - ANA\n"
              "2026-12-02\t-45.90\tD2026-12-02|-45.90|COMPRA CARTÃO - PADARIA#1\tCOMPRA CARTÃO - PADARIA\n"
              "2026-12-03\t-12.00\tD2026-12-03|-12.00|TARIFA#1\tTARIFA\n");
    // The next month's file of that layout reads through the same mapping; one of another does not.
    std::string outro = f;
    // Only the header changes, and by a word of the same length. The rows would still read through
    // these columns, so it is the header comparison that refuses the file.
    outro.replace(outro.find("Dcto."), 5, "Valor");
    const Resultado r = ler(outro, &m);
    ASSERT_TRUE(r.erro);
    EXPECT_TRUE(r.precisa_mapeamento);
    // Files with no such line propose none.
    EXPECT_FALSE(cabecalho_csv("Extrato\nsem linhas\n"));
    // Rows that split evenly are not enough to make a header.
    EXPECT_FALSE(cabecalho_csv("a;b;c\nd;e;f\n"));
}

TEST(Csv, TheMappingKeepsInItsStoredForm) {
    Mapeamento m;
    m.coluna_data = 0;
    m.coluna_valor = 5;
    m.coluna_descricao = 2;
    m.formato_data = "aaaa-mm-dd";
    m.separador_decimal = '.';
    m.linhas_a_pular = 7;
    // A tab must survive the stored text as well as a visible separator does.
    m.separador = '\t';
    const auto de_novo = Mapeamento::de_texto(m.para_texto());
    ASSERT_TRUE(de_novo);
    EXPECT_EQ(de_novo->para_texto(), m.para_texto());
    EXPECT_EQ(de_novo->coluna_valor, 5);
    EXPECT_EQ(de_novo->separador, '\t');
    EXPECT_EQ(de_novo->separador_decimal, '.');
    // One bad part refuses the whole text: a column that is no number, negative or too large, an
    // unknown date format, a decimal mark other than the accepted ones, a negative skip, or a part
    // with no equals sign.
    for (const char* ruim : {"data=x", "formato=yyyy", "data=-2", "decimal=;", "pular=-1", "sem igual", "data=1000"})
        EXPECT_FALSE(Mapeamento::de_texto(ruim)) << ruim;
    // An unknown name is passed over, so a stored mapping with extra parts still reads.
    EXPECT_TRUE(Mapeamento::de_texto("data=1|futuro=sim"));
}

TEST(Datas, TheMappingsFormats) {
    using detalhe::data_formato;
    using detalhe::texto_data;
    EXPECT_EQ(texto_data(*data_formato("05/03/2026", "dd/mm/aaaa")), "2026-03-05");
    // Day and month may have one digit, while the year must have as many as the format shows.
    EXPECT_EQ(texto_data(*data_formato("5/3/2026", "dd/mm/aaaa")), "2026-03-05");
    EXPECT_EQ(texto_data(*data_formato("2026-03-05", "aaaa-mm-dd")), "2026-03-05");
    // A two-digit year is read in this century: 26 becomes 2026.
    EXPECT_EQ(texto_data(*data_formato("05/03/26", "dd/mm/aa")), "2026-03-05");
    EXPECT_EQ(texto_data(*data_formato("03/05/2026", "mm/dd/aaaa")), "2026-03-05");
    EXPECT_EQ(texto_data(*data_formato("29/02/2024", "dd/mm/aaaa")), "2024-02-29");
    // Refused under a four-digit year: a 29 February outside a leap year, zeros, a short year,
    // dashes for slashes, another order, nothing at all, and text left over after a good date.
    for (const char* ruim : {"29/02/2026", "00/00/0000", "05/03/26", "05-03-2026", "2026-3-5", "", "05/03/2026x"})
        EXPECT_FALSE(data_formato(ruim, "dd/mm/aaaa")) << ruim;
    // The year's length is checked both ways: four digits do not pass as aa, nor are they cut to
    // the first two.
    EXPECT_FALSE(data_formato("05/03/2026", "dd/mm/aa"));
    EXPECT_FALSE(data_formato("2026-03-05", "dd/mm/aaaa"));
}

}  // namespace
}  // namespace fintaro::extrato
