// The QIF reader: files written here from the format's public description, each with the
// accounts, transactions, splits and transfers it must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/extrato/leitura.h"
#include "fintaro/extrato/qif.h"

namespace fintaro::extrato::qif {
namespace {

// Gives a Destino one printable form: a transfer in brackets, category parts joined by "|", the
// class after "/". The joint is "|" and not the file's ":" so that an expectation shows where the
// path was split: {"Casa", "Aluguel"} prints as "Casa|Aluguel", and a path left whole would keep
// its colon. Nothing set gives "", which lido shows as a bare "L=".
std::string destino(const Destino& d) {
    std::string r;
    if (!d.transferencia.empty()) r += "[" + d.transferencia + "]";
    // The parentheses matter: without them the "+" would bind to the "" branch alone, and parts
    // after the first would print as just "|".
    for (std::size_t i = 0; i < d.categoria.size(); ++i) r += (i ? "|" : "") + d.categoria[i];
    if (!d.classe.empty()) r += "/" + d.classe;
    return r;
}

// Everything read, one line per account, transaction and split, and the warnings.
std::string lido(const std::string& bytes, Ordem ordem = Ordem::nenhuma) {
    // With the default, nenhuma, the file has to settle the date order itself or come back with
    // ambiguas.
    const Resultado r = ler(bytes, Opcoes{ordem});
    // The reason already carries its "Linha N:", so erro->linha is not printed apart.
    if (r.erro) return "ERRO " + r.erro->motivo;
    std::string s;
    // The day-first reading comes before the month-first one: 01/02/2027 prints 2027-02-01, then
    // 2027-01-02.
    for (const Exemplo& e : r.ambiguas)
        s += "AMBIGUA " + std::to_string(e.linha) + " " + e.texto + " " + detalhe::texto_data(e.dia_mes) + " " +
             detalhe::texto_data(e.mes_dia) + "\n";
    for (const Conta& c : r.contas) {
        // An account with no name leaves two spaces after "conta", and one with no description
        // leaves a space at the line's end; the expected strings keep both.
        s += "conta " + c.nome + " (" + c.tipo + ") " + c.descricao + "\n";
        for (const Transacao& t : c.transacoes) {
            // P= and L= are printed even when empty, the fields after them only when filled.
            // Amounts come out with a point and two decimals whatever the file used: "-1.234,56"
            // prints as -1234.56.
            s += "  " + std::to_string(t.linha) + " " + detalhe::texto_data(t.data) + " " +
                 detalhe::texto_valor(t.valor) + " P=" + t.favorecido + " L=" + destino(t.destino);
            if (!t.memo.empty()) s += " M=" + t.memo;
            if (!t.numero.empty()) s += " N=" + t.numero;
            // An open transaction prints nothing here, so a missing C= in an expectation means
            // aberta.
            if (t.situacao != Situacao::aberta) s += t.situacao == Situacao::compensada ? " C=comp" : " C=conc";
            // One A= per address line, since an address may hold a comma itself, as "Rua Um, 10"
            // does.
            for (const std::string& a : t.endereco) s += " A=" + a;
            s += "\n";
            for (const Divisao& d : t.divisoes)
                s += "    S " + destino(d.destino) + " " + detalhe::texto_valor(d.valor) +
                     (d.memo.empty() ? "" : " E=" + d.memo) + "\n";
        }
    }
    // Warnings close the text in the reader's order. Their amounts are in the reader's own
    // wording, with a decimal comma ("-260,00"), unlike those printed above.
    for (const std::string& a : r.avisos) s += "AVISO " + a + "\n";
    return s;
}

// One table row: nome only labels a failure, and esperado is the whole of what lido returns for
// qif, compared exactly, spaces and line breaks included.
struct Caso {
    const char* nome;
    std::string qif;
    std::string esperado;
};

TEST(Qif, Files) {
    const std::vector<Caso> casos = {
        {"one bank account, no account named, day first",
         "!Type:Bank\n"
         "D15/01/2027\nT-1.234,56\nPImobiliária Sol\nLCasa:Aluguel\nMAluguel de janeiro\nN1001\nC*\n^\n"
         "D03/02/2027\nT2.500,00\nPEmpresa Exemplo\nLSalário\nCX\n^\n",
         "conta  (Bank) \n"
         "  2 2027-01-15 -1234.56 P=Imobiliária Sol L=Casa|Aluguel M=Aluguel de janeiro N=1001 C=comp\n"
         "  10 2027-02-03 2500.00 P=Empresa Exemplo L=Salário C=conc\n"},
        {"month first with an apostrophe year, comma grouping",
         "!Type:CCard\nD1/15'27\nT-1,234.50\nPLoja\nCc\n^\nD 2/ 3'27\nU-20\nPPadaria\nCR\n^\n",
         "conta  (CCard) \n"
         "  2 2027-01-15 -1234.50 P=Loja L= C=comp\n"
         "  7 2027-02-03 -20.00 P=Padaria L= C=conc\n"},
        {"year first and dotted two-digit years in one file",
         "!Type:Cash\nD2027-01-15\nT-10.5\n^\nD25.01.27\nT-1 234,56\n^\n",
         "conta  (Cash) \n"
         "  2 2027-01-15 -10.50 P= L=\n"
         "  5 2027-01-25 -1234.56 P= L=\n"},
        {"an account list, then each account's transactions, a transfer from both sides",
         "!Option:AutoSwitch\n!Account\nNConta Corrente\nTBank\nDBanco Exemplo\n^\n"
         "NPoupança\nTBank\n^\nNCartão\nTCCard\n^\n!Clear:AutoSwitch\n"
         "!Account\nNConta Corrente\nTBank\n^\n!Type:Bank\n"
         "D20/01/2027\nT-500,00\nPAplicação\nL[Poupança]/Reserva\n^\n"
         "!Account\nNPoupança\nTBank\n^\n!Type:Bank\n"
         "D20/01/2027\nT500,00\nPAplicação\nL[Conta Corrente]\n^\n",
         "conta Conta Corrente (Bank) Banco Exemplo\n"
         "  19 2027-01-20 -500.00 P=Aplicação L=[Poupança]/Reserva\n"
         "conta Poupança (Bank) \n"
         "  29 2027-01-20 500.00 P=Aplicação L=[Conta Corrente]\n"
         "conta Cartão (CCard) \n"},
        {"AutoSwitch never cleared: each account's own record right before its transactions names them",
         "!Option:AutoSwitch\n!Account\nNConta Corrente\nTBank\n^\nNPoupança\nTBank\n^\n!Clear:AutoSwitch\n"
         "!Option:AutoSwitch\n!Account\nNConta Corrente\nTBank\n^\n!Type:Bank \n"
         "D20/01/2027\nT-500,00\nL[Poupança]\n^\n"
         "!Account\nNPoupança\nTBank\n^\n!Type:Bank \n"
         "D20/01/2027\nT500,00\nL[Conta Corrente]\n^\n",
         "conta Conta Corrente (Bank) \n"
         "  16 2027-01-20 -500.00 P= L=[Poupança]\n"
         "conta Poupança (Bank) \n"
         "  25 2027-01-20 500.00 P= L=[Conta Corrente]\n"},
        {"splits summing to the total, a transfer among them, address lines",
         "!Type:Bank\nD28/02/2027\nT-300,00\nPMercado Exemplo\nA Rua Um, 10\nA São Paulo\nLCompras\n"
         "SAlimentação:Mercado\nEComida\n$-200,00\nSCasa:Limpeza/Reforma\n$-60,00\nS[Cartão]\n$-40,00\n^\n",
         "conta  (Bank) \n"
         "  2 2027-02-28 -300.00 P=Mercado Exemplo L=Compras A=Rua Um, 10 A=São Paulo\n"
         "    S Alimentação|Mercado -200.00 E=Comida\n"
         "    S Casa|Limpeza/Reforma -60.00\n"
         "    S [Cartão] -40.00\n"},
        {"splits that do not sum to the total are told with the total's line",
         "!Type:Bank\nD28/02/2027\nPMercado\nT-300,00\nSA\n$-200,00\nSB\n$-60,00\n^\n",
         "conta  (Bank) \n"
         "  2 2027-02-28 -300.00 P=Mercado L=\n"
         "    S A -200.00\n"
         "    S B -60.00\n"
         "AVISO Linha 4: as divisões somam -260,00 e a transação, -300,00\n"},
        {"no total: the splits' sum",
         "!Type:Bank\nD28/02/2027\nSA\n$-1.000,10\nSB\n$-0,90\n^\n",
         "conta  (Bank) \n"
         "  2 2027-02-28 -1001.00 P= L=\n"
         "    S A -1000.10\n"
         "    S B -0.90\n"},
        {"Windows-1252 bytes beside UTF-8, CRLF, no final caret",
         "!Type:Bank\r\nD15/01/2027\r\nT-10,00\r\nPCobran\xE7" "a\r\nMCart\xC3\xA3o\r\n^\r\n"
         "D16/01/2027\r\nT-5,00\r\nPA\xE7\xFA" "car",
         "conta  (Bank) \n"
         "  2 2027-01-15 -10.00 P=Cobrança L= M=Cartão\n"
         "  7 2027-01-16 -5.00 P=Açúcar L=\n"},
        {"lone CR line ends and a byte-order mark",
         "\xEF\xBB\xBF!Type:Oth L\rD15/01/2027\rT-10,00\r^\r",
         "conta  (Oth L) \n  2 2027-01-15 -10.00 P= L=\n"},
        {"investments, categories and memorized lists are left out, unknown letters noted",
         "!Type:Cat\nNCasa\nE\n^\n!Type:Invst\nD15/01/2027\nNBuy\nYAcme\nI10\nQ5\nT50\n^\n"
         "!Type:Oth A\nD15/01/2027\nT1,5\nKx\nKy\n^\n!Type:Memorized\nKC\nT5\n^\n",
         "conta  (Oth A) \n"
         "  14 2027-01-15 1.50 P= L=\n"
         "AVISO Linha 5: transações de investimento (!Type:Invst) não são lidas\n"
         "AVISO Linha 16: campo \"K\" desconhecido, ignorado\n"},
        {"an account list alone, records switching without AutoSwitch, unknown headers",
         "!Account\nNCarteira\nTCash\n^\nNReserva\nTOth A\nDFundo\n^\n!Option:MDY\n!Type:Prices\nx\n^\n"
         "!Type:Oth A\nD15/01/2027\nT10\n^\n",
         "conta Carteira (Cash) \n"
         "conta Reserva (Oth A) Fundo\n"
         "  14 2027-01-15 10.00 P= L=\n"
         "AVISO Linha 9: linha \"!Option:MDY\" não reconhecida, ignorada\n"
         "AVISO Linha 10: seção \"!Type:Prices\" não lida\n"},
        {"the file's habit decides a lone mark before three digits",
         "!Type:Bank\nD15/01/2027\nT-1,50\n^\nD16/01/2027\nT1.234\n^\nD17/01/2027\nT1,5\n^\n",
         "conta  (Bank) \n"
         "  2 2027-01-15 -1.50 P= L=\n"
         "  5 2027-01-16 1234.00 P= L=\n"
         "  8 2027-01-17 1.50 P= L=\n"},
        {"day and month equal read the same either way: no question",
         "!Type:Bank\nD01/01/2027\nT1\n^\nD02/02/2027\nT2\n^\n",
         "conta  (Bank) \n  2 2027-01-01 1.00 P= L=\n  5 2027-02-02 2.00 P= L=\n"},
        {"dates that read both ways are shown for the question",
         "!Type:Bank\nD01/02/2027\nT1\n^\nD01/02/2027\nT1\n^\nD03/04/2027\nT2\n^\n",
         "AMBIGUA 2 01/02/2027 2027-02-01 2027-01-02\nAMBIGUA 8 03/04/2027 2027-04-03 2027-03-04\n"},
    };
    // EXPECT rather than ASSERT, so one failing row does not hide those after it.
    for (const Caso& c : casos) EXPECT_EQ(lido(c.qif), c.esperado) << c.nome;
}

// Neither field of 01/02/2027 is over 12 and the two differ, so only the option can decide: 2
// January or 1 February. In the last check the 13 of a later record settles the order for the
// earlier date too, against the mes_dia passed in.
TEST(Qif, AnAmbiguousFileReadsInTheOrderChosen) {
    const std::string qif = "!Type:Bank\nD01/02/2027\nT1\n^\n";
    EXPECT_EQ(lido(qif, Ordem::mes_dia), "conta  (Bank) \n  2 2027-01-02 1.00 P= L=\n");
    EXPECT_EQ(lido(qif, Ordem::dia_mes), "conta  (Bank) \n  2 2027-02-01 1.00 P= L=\n");
    // The file's own dates win over the order chosen.
    EXPECT_EQ(lido(qif + "D13/02/2027\nT1\n^\n", Ordem::mes_dia),
              "conta  (Bank) \n  2 2027-02-01 1.00 P= L=\n  5 2027-02-13 1.00 P= L=\n");
}

// Which line is named depends on the fault. A bad date or amount names its own line, a record
// lacking one names the record's first line, and a split without an amount names its S line.
TEST(Qif, MalformedRecordsAreRefusedNamingTheirLine) {
    const std::vector<Caso> casos = {
        {"bad date", "!Type:Bank\nD15/01/2027\nT1\n^\nD32/01/2027\nT1\n^\n", "ERRO Linha 5: data inválida \"32/01/2027\""},
        {"date of the other order", "!Type:Bank\nD15/01/2027\nT1\n^\nD01/15/2027\nT1\n^\n",
         "ERRO Linha 5: data inválida \"01/15/2027\" (as outras datas do arquivo são dia/mês)"},
        {"text as a date", "\n\n!Type:Bank\nDontem\nT1\n^\n", "ERRO Linha 4: data inválida \"ontem\""},
        {"bad amount", "!Type:Bank\nD15/01/2027\nT12,3,4\n^\n", "ERRO Linha 3: valor inválido \"12,3,4\""},
        {"amount beyond the cent", "!Type:Bank\nD15/01/2027\nT1.50\n^\nD15/01/2027\nT1.234\n^\nD1/1/27\nT1.5\n^\n",
         "ERRO Linha 6: valor inválido \"1.234\""},
        {"bad split amount", "!Type:Bank\r\nD15/01/2027\r\nT1\r\nSA\r\n$um\r\n^\r\n", "ERRO Linha 5: valor inválido \"um\""},
        {"split with no amount", "!Type:Bank\nD15/01/2027\nT1\nSA\nSB\n$1\n^\n", "ERRO Linha 4: divisão sem valor"},
        {"no date", "!Type:Bank\nD15/01/2027\nT1\n^\nT5\nPx\n^\n", "ERRO Linha 5: transação sem data"},
        {"no amount", "!Type:Bank\nD15/01/2027\nPx\n^\n", "ERRO Linha 2: transação sem valor"},
        {"line too long", "!Type:Bank\nD15/01/2027\nM" + std::string(MaximoBytesLinha, 'x') + "\n^\n",
         "ERRO Linha 3: a linha tem mais de 16384 bytes"},
    };
    for (const Caso& c : casos) EXPECT_EQ(lido(c.qif), c.esperado) << c.nome;
}

// Calls centavos directly, so the habit is given by hand instead of being drawn from a file's
// other amounts.
TEST(Qif, Amounts) {
    // habito 0 stands for no known habit; nullopt in centavos means the text must be refused.
    struct Valor {
        const char* texto;
        char habito;
        std::optional<std::int64_t> centavos;
    };
    // The habit turns one text two ways: "1,234" is 123400 cents with 0 or '.', but with ',' it
    // has three decimals and is refused. A mark that repeats can only group, so "1,234,567" is
    // whole units, while "12,3,4" fails for its short groups and "1 234.567,8" for mixing two
    // grouping marks. The row of twenty nines is past what 64 bits hold and must give nothing, not
    // a wrapped number.
    const std::vector<Valor> valores = {
        {"1.234,56", 0, 123456},     {"1,234.56", 0, 123456},    {"-1234.5", 0, -123450},
        {"1 234,56", 0, 123456},     {"1\xC2\xA0" "234,56", 0, 123456}, {"1.234.567,89", ',', 123456789},
        {"1,234,567", 0, 123456700}, {"1,234", 0, 123400},       {"1,234", '.', 123400},
        {"1.234", ',', 123400},      {"1,234", ',', std::nullopt}, {"+15", 0, 1500},
        {"-0,5", 0, -50},            {"12,3,4", 0, std::nullopt}, {"1.23.4", 0, std::nullopt},
        {"1,2345", 0, std::nullopt}, {"1 234.567,8", 0, std::nullopt}, {"--1", 0, std::nullopt},
        {"1-2", 0, std::nullopt},    {"", 0, std::nullopt},      {"R$ 5", 0, std::nullopt},
        {"99999999999999999999", 0, std::nullopt},
    };
    for (const Valor& v : valores) EXPECT_EQ(centavos(v.texto, v.habito), v.centavos) << v.texto << " " << v.habito;
}

TEST(Qif, FileOverTheBoundIsRefusedWhole) {
    // Made of line ends alone, so no line is long and only the file's size, one byte over, can
    // cause the refusal.
    const std::string grande(MaximoBytesArquivo + 1, '\n');
    const Resultado r = ler(grande);
    // ASSERT here, because the last check dereferences erro.
    ASSERT_TRUE(r.erro);
    EXPECT_TRUE(r.contas.empty());
    // Looks for the unit only, leaving the rest of the message free to change.
    EXPECT_NE(r.erro->motivo.find("MiB"), std::string::npos);
}

}  // namespace
}  // namespace fintaro::extrato::qif
