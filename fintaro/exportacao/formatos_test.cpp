// The entries of a small synthetic book (an income of one cent, an expense under a category
// path, a transfer between two chosen accounts and one from an account left out, a card's open
// purchase whose texts look like formulas, and rows outside the period or of an account left
// out) read from the private server and written in each format: the CSV to the byte, the QIF
// and OFX read back by the program's own readers to the same entries, and the workbook opened
// back with its dates and amounts typed as numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>

#include "fintaro/exportacao/formatos.h"
#include "fintaro/extrato/csv.h"
#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/qif.h"
#include "fintaro/importacao/revisao.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/planilha_csv.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/archive/zip_archive.h"
#include "platform/base/file_io.h"

namespace fintaro::exportacao {
namespace {

namespace fs = std::filesystem;

class Exportacao : public fintaro::testing::ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        abrir_base("fintaro_exportacao");
        sql("INSERT INTO tbl_bancos (C_CODBAN, C_NOME) VALUES (900, '341')");
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_CODBAN, C_AGENCIA, C_CONTA_CARTAO) VALUES "
            "(1, 'Conta Corrente', 900, '0001', '12345-6'), (2, 'Poupança', NULL, '', ''), (3, 'Cartão Azul', NULL, '', ''), "
            "(4, 'Outra', NULL, '', '')");
        sql("INSERT INTO tbl_cartoes (C_CODCTA) VALUES (3)");
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO, C_CODCAT_PAI) VALUES (1, 'Casa', NULL), "
            "(2, 'Aluguel', 1), (3, 'Salário', NULL), (4, '=Perigo', NULL)");
        sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME) VALUES (1, 'Imobiliária Sol')");
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) VALUES "
            "(1, 1, 1, NULL, 1, 2), (2, 0, 1, NULL, NULL, 3), (3, 2, 1, 2, NULL, NULL), (4, 1, 3, NULL, NULL, 4), "
            "(5, 1, 4, NULL, NULL, 2), (6, 0, 1, NULL, NULL, 3), (7, 2, 4, 1, NULL, NULL)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, "
            "C_CONCLUIDO) VALUES (11, 1, '2026-11-15', '101', 'Aluguel novembro', 1500.00, 1), "
            "(12, 2, '2026-11-05', '', 'Salário; empresa', 0.01, 1), (13, 3, '2026-11-20', '', 'Reserva', 250.00, 1), "
            "(14, 4, '2026-11-28', '', '+SUM(A1)', 99.90, 0), (15, 5, '2026-11-16', '', 'Fora das contas', 10.00, 1), "
            "(16, 6, '2026-12-01', '', 'Fora do período', 20.00, 1), (17, 7, '2026-11-10', '', 'Resgate', 40.00, 1)");
    }
    void sql(const std::string& s) { ConexaoDb->Execute(s); }
    Livro livro() { return Ler(vb::DateSerial(2026, 11, 1), vb::DateSerial(2026, 11, 30), {1, 2, 3}); }
};

TEST_F(Exportacao, CsvHoldsEachEntryOnceInTheBrazilianSpreadsheetsForm) {
    const std::string esperado =
        "\xEF\xBB\xBF"
        "Data;Conta;Tipo;Documento;Histórico;Contato;Categoria;Conta de destino;Valor;Situação\r\n"
        "05/11/2026;Conta Corrente;Receita;;\"Salário; empresa\";;Salário;;0,01;Pago\r\n"
        "10/11/2026;Outra;Transferência;;Resgate;;;Conta Corrente;-40,00;Pago\r\n"
        "15/11/2026;Conta Corrente;Despesa;101;Aluguel novembro;Imobiliária Sol;Casa: Aluguel;;-1500,00;Pago\r\n"
        "20/11/2026;Conta Corrente;Transferência;;Reserva;;;Poupança;-250,00;Pago\r\n"
        "28/11/2026;Cartão Azul;Despesa;;'+SUM(A1);;'=Perigo;;-99,90;Em aberto\r\n";
    EXPECT_EQ(EmCsv(livro()), esperado);
}

TEST_F(Exportacao, QifReadBackByTheProgramsReaderGivesTheSameEntries) {
    const std::string bytes = EmQif(livro());
    EXPECT_NE(bytes.find("\nLCasa:Aluguel\n"), std::string::npos) << bytes;
    const extrato::qif::Resultado r = extrato::qif::ler(bytes);
    ASSERT_FALSE(r.erro) << r.erro->motivo;
    ASSERT_EQ(r.ordem, extrato::qif::Ordem::dia_mes);
    struct Esperada {
        const char* conta;
        int dia;
        std::int64_t centavos;
        const char *memo, *favorecido, *numero, *transferencia;
        std::vector<std::string> categoria;
        bool paga;
    };
    const std::vector<Esperada> esperadas = {
        {"Cartão Azul", 28, -9990, "+SUM(A1)", "", "", "", {"=Perigo"}, false},
        {"Conta Corrente", 5, 1, "Salário; empresa", "", "", "", {"Salário"}, true},
        {"Conta Corrente", 10, 4000, "Resgate", "", "", "Outra", {}, true},
        {"Conta Corrente", 15, -150000, "Aluguel novembro", "Imobiliária Sol", "101", "", {"Casa", "Aluguel"}, true},
        {"Conta Corrente", 20, -25000, "Reserva", "", "", "Poupança", {}, true},
        {"Poupança", 20, 25000, "Reserva", "", "", "Conta Corrente", {}, true},
    };
    std::vector<Esperada> lidas;
    std::vector<std::string> tipos;
    for (const auto& c : r.contas) {
        tipos.push_back(c.nome + ":" + c.tipo);
        for (const auto& t : c.transacoes) {
            EXPECT_EQ(vb::date_parts(t.data).month, 11);
            lidas.push_back({nullptr, vb::date_parts(t.data).day, t.valor.scaled / 100, nullptr, nullptr, nullptr, nullptr,
                             t.destino.categoria, t.situacao != extrato::qif::Situacao::aberta});
            const Esperada& e = esperadas.at(lidas.size() - 1);
            EXPECT_EQ(c.nome, e.conta);
            EXPECT_EQ(t.memo, e.memo);
            EXPECT_EQ(t.favorecido, e.favorecido);
            EXPECT_EQ(t.numero, e.numero);
            EXPECT_EQ(t.destino.transferencia, e.transferencia);
        }
    }
    EXPECT_EQ(tipos, (std::vector<std::string>{"Cartão Azul:CCard", "Conta Corrente:Bank", "Poupança:Bank"}));
    ASSERT_EQ(lidas.size(), esperadas.size());
    for (std::size_t i = 0; i < lidas.size(); ++i) {
        EXPECT_EQ(lidas[i].dia, esperadas[i].dia) << i;
        EXPECT_EQ(lidas[i].centavos, esperadas[i].centavos) << i;
        EXPECT_EQ(lidas[i].categoria, esperadas[i].categoria) << i;
        EXPECT_EQ(lidas[i].paga, esperadas[i].paga) << i;
    }
}

TEST_F(Exportacao, OfxReadBackByTheStatementReaderGivesEachAccountsPaidEntries) {
    const std::string bytes = EmOfx(livro(), vb::DateSerial(2026, 12, 18));
    extrato::Opcoes o;
    o.hoje = vb::DateSerial(2026, 12, 18);
    const extrato::Resultado r = extrato::ler(bytes, o);
    ASSERT_FALSE(r.erro) << r.erro->motivo << "\n" << bytes;
    ASSERT_EQ(r.extratos.size(), 3u);
    std::vector<std::string> lidas;
    for (const auto& e : r.extratos) {
        lidas.push_back(std::string(e.cartao ? "cartão " : "conta ") + e.banco + "/" + e.agencia + "/" + e.conta);
        for (const auto& l : e.lancamentos)
            lidas.push_back(std::to_string(vb::date_parts(l.data).day) + " " + std::to_string(l.valor.scaled / 100) + " " +
                            std::string(l.descricao) + " #" + std::string(l.documento));
    }
    EXPECT_EQ(lidas, (std::vector<std::string>{"conta 341/0001/12345-6", "5 1 Salário; empresa #12", "10 4000 Resgate #17",
                                               "15 -150000 Aluguel novembro #11", "20 -25000 Reserva #13",
                                               "conta 0//FINTARO-2", "20 25000 Reserva #13", "cartão //FINTARO-3"}));
    // Read again (the same file imported twice) it gives the same keys: nothing new.
    const extrato::Resultado de_novo = extrato::ler(bytes, o);
    ASSERT_EQ(de_novo.extratos.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < r.extratos[i].lancamentos.size(); ++j)
            EXPECT_EQ(de_novo.extratos[i].lancamentos[j].chave(), r.extratos[i].lancamentos[j].chave());
}

// A member of the unpacked workbook.
// Imported into the very books it came from, the statement of each account proposes nothing
// new: every line is a row the account already holds.
TEST_F(Exportacao, OfxImportedIntoTheSameBooksAddsNothing) {
    extrato::Opcoes o;
    o.hoje = vb::DateSerial(2026, 12, 18);
    const extrato::Resultado r = extrato::ler(EmOfx(livro(), *o.hoje), o);
    ASSERT_FALSE(r.erro);
    const std::int32_t contas[] = {1, 2, 3};
    ASSERT_EQ(r.extratos.size(), 3u);
    std::size_t linhas = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const importacao::Revisao rev = importacao::revisar(*ConexaoDb, contas[i], r.extratos[i]);
        for (const importacao::LinhaRevisao& l : rev.linhas) {
            ++linhas;
            // Matched with its own row, which the FITID names.
            EXPECT_EQ(l.acao, importacao::Acao::Conciliar) << std::string(l.lancamento.descricao) << " would be added again";
            EXPECT_EQ(std::to_string(l.parcela), std::string(l.lancamento.documento));
        }
    }
    EXPECT_EQ(linhas, 5u);
}

std::string membro(const fs::path& zip, const char* nome) {
    const fs::path pasta = zip.parent_path() / "aberta";
    if (!fs::exists(pasta)) {
        fs::create_directory(pasta);
        std::vector<std::string> escritos;
        EXPECT_EQ(archive::extrair_tudo(zip, pasta, [](const std::string&) { return true; }, escritos), 0);
    }
    return vb::read_file_bytes(pasta / nome).value_or("(ausente)");
}

// The number a cell holds is the double a spreadsheet makes of the amount typed: the same
// double, however many digits the file spells it with.
double numero(const std::pair<std::string, std::string>& c) {
    EXPECT_EQ(c.second, "") << "a number is typed as one";
    return c.first == "(nenhuma)" ? -1e300 : std::stod(c.first);
}

// The value of cell `ref` in a sheet's XML and its type attribute ("" for a number).
std::pair<std::string, std::string> celula(const std::string& xml, const std::string& ref) {
    const std::regex re("<c r=\"" + ref + "\"([^>]*)>(?:<v>([^<]*)</v>)?");
    std::smatch m;
    if (!std::regex_search(xml, m, re)) return {"(nenhuma)", ""};
    std::smatch t;
    const std::string attrs = m[1];
    const std::regex tipo(" t=\"([^\"]*)\"");
    return {m[2], std::regex_search(attrs, t, tipo) ? std::string(t[1]) : std::string()};
}

TEST_F(Exportacao, WorkbookHasASheetPerAccountWithTypedDatesAndAmountsAndOneOfTotals) {
    std::string erro;
    const auto bytes = EmXlsx(livro(), &erro);
    ASSERT_TRUE(bytes) << erro;
    const fs::path arquivo = pasta_ / "livro.xlsx";
    ASSERT_TRUE(vb::write_file_atomic(arquivo, *bytes));
    const std::string wb = membro(arquivo, "xl/workbook.xml");
    const std::regex aba("<sheet name=\"([^\"]*)\"");
    std::vector<std::string> abas;
    for (auto it = std::sregex_iterator(wb.begin(), wb.end(), aba); it != std::sregex_iterator(); ++it)
        abas.push_back((*it)[1]);
    EXPECT_EQ(abas, (std::vector<std::string>{"Cartão Azul", "Conta Corrente", "Poupança", "Totais por categoria"}));
    EXPECT_NE(membro(arquivo, "xl/styles.xml").find("formatCode=\"dd/mm/yyyy\""), std::string::npos);

    const std::string corrente = membro(arquivo, "xl/worksheets/sheet2.xml");
    const double serial = vb::DateSerial(2026, 11, 15).serial;
    EXPECT_EQ(celula(corrente, "A4"), std::make_pair(std::to_string(static_cast<int>(serial)), std::string()));
    EXPECT_EQ(numero(celula(corrente, "F4")), -1500.0);
    EXPECT_EQ(numero(celula(corrente, "F2")), 0.01);
    EXPECT_EQ(celula(corrente, "C4").second, "s");  // the description a text
    EXPECT_EQ(numero(celula(corrente, "F6")), -1709.99);  // the total

    // Totals: income and expense per category path; the transfers none of them.
    const std::string totais = membro(arquivo, "xl/worksheets/sheet4.xml");
    const std::string textos = membro(arquivo, "xl/sharedStrings.xml");
    EXPECT_NE(textos.find("<t>Casa: Aluguel</t>"), std::string::npos);
    EXPECT_EQ(numero(celula(totais, "C2")), 99.9);       // =Perigo
    EXPECT_EQ(numero(celula(totais, "C3")), 1500.0);     // Casa: Aluguel
    EXPECT_EQ(numero(celula(totais, "B4")), 0.01);       // Salário
    EXPECT_EQ(numero(celula(totais, "D5")), -1599.89);   // the total
}

// Opened by another reader (openpyxl, apart from the library that wrote it): every sheet's
// dates are dates and amounts numbers, row by row as the accounts' lines say.
TEST_F(Exportacao, WorkbookReadByAnotherReaderHoldsTypedDatesAndAmounts) {
    const auto bytes = EmXlsx(livro());
    ASSERT_TRUE(bytes);
    const fs::path arquivo = pasta_ / "livro.xlsx", lido = pasta_ / "lido.txt";
    ASSERT_TRUE(vb::write_file_atomic(arquivo, *bytes));
    const std::string script = std::string(FINTARO_EXPORTACAO_FONTE) + "/fintaro/exportacao/planilha_lida.py";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + arquivo.string() + "' > '" + lido.string() + "'").c_str()),
              0);
    const std::string esperado =
        "[Cartão Azul]\n"
        "s:Data|s:Documento|s:Histórico|s:Contato|s:Categoria|s:Valor|s:Situação\n"
        "d:28/11/2026|-|s:+SUM(A1)|-|s:=Perigo|n:-99.90|s:Em aberto\n"
        "-|-|-|-|s:Total|n:-99.90|-\n"
        "[Conta Corrente]\n"
        "s:Data|s:Documento|s:Histórico|s:Contato|s:Categoria|s:Valor|s:Situação\n"
        "d:05/11/2026|-|s:Salário; empresa|-|s:Salário|n:0.01|s:Pago\n"
        "d:10/11/2026|-|s:Resgate|-|s:Transferência de Outra|n:40.00|s:Pago\n"
        "d:15/11/2026|s:101|s:Aluguel novembro|s:Imobiliária Sol|s:Casa: Aluguel|n:-1500.00|s:Pago\n"
        "d:20/11/2026|-|s:Reserva|-|s:Transferência para Poupança|n:-250.00|s:Pago\n"
        "-|-|-|-|s:Total|n:-1709.99|-\n"
        "[Poupança]\n"
        "s:Data|s:Documento|s:Histórico|s:Contato|s:Categoria|s:Valor|s:Situação\n"
        "d:20/11/2026|-|s:Reserva|-|s:Transferência de Conta Corrente|n:250.00|s:Pago\n"
        "-|-|-|-|s:Total|n:250.00|-\n"
        "[Totais por categoria]\n"
        "s:Categoria|s:Receitas|s:Despesas|s:Saldo\n"
        "s:=Perigo|n:0.00|n:99.90|n:-99.90\n"
        "s:Casa: Aluguel|n:0.00|n:1500.00|n:-1500.00\n"
        "s:Salário|n:0.01|n:0.00|n:0.01\n"
        "s:Total|n:0.01|n:1599.90|n:-1599.89\n";
    EXPECT_EQ(vb::read_file_bytes(lido).value_or(""), esperado);
}


using Linhas = std::vector<std::vector<std::string>>;

// The records of a CSV text of ';' (a byte-order mark in front skipped).
Linhas registros_csv(std::string_view texto) {
    if (texto.substr(0, planilha_csv::Bom.size()) == planilha_csv::Bom) texto.remove_prefix(planilha_csv::Bom.size());
    std::vector<extrato::detalhe::Registro> rs;
    EXPECT_FALSE(extrato::detalhe::registros(texto, ';', rs));
    Linhas out;
    for (auto& r : rs) out.push_back(std::move(r.campos));
    return out;
}

// Every sheet of the workbook as LibreOffice reads it: soffice headless converts each to a CSV
// (';' between fields, UTF-8, every sheet, cells as shown), with a home and a
// profile of its own under `pasta` and a bound on its time. By sheet name.
std::map<std::string, Linhas> abas_pelo_libreoffice(const fs::path& xlsx, const fs::path& pasta) {
    const fs::path saida = pasta / "csv", casa = pasta / "casa";
    fs::create_directories(saida);
    fs::create_directories(casa);
    const std::string comando =
        "HOME='" + casa.string() + "' timeout 300 soffice '-env:UserInstallation=file://" + (casa / "perfil").string() +
        "' --headless --norestore --convert-to "
        "'csv:Text - txt - csv (StarCalc):59,34,76,1,,,false,true,true,false,false,-1' --outdir '" +
        saida.string() + "' '" + xlsx.string() + "' > '" + (pasta / "soffice.txt").string() + "' 2>&1";
    EXPECT_EQ(std::system(comando.c_str()), 0) << vb::read_file_bytes(pasta / "soffice.txt").value_or("");
    std::map<std::string, Linhas> abas;
    const std::string prefixo = xlsx.stem().string() + "-";
    for (const auto& e : fs::directory_iterator(saida)) {
        const std::string nome = e.path().stem().string();
        if (nome.rfind(prefixo, 0) == 0) abas[nome.substr(prefixo.size())] = registros_csv(vb::read_file_bytes(e.path()).value_or(""));
    }
    return abas;
}

// Cents of an amount as the CSV writes it (decimal comma) or as LibreOffice shows a cell of the
// workbook's format "#,##0.00" (its own decimal point, thousands grouped).
std::int64_t centavos_de(const std::string& v, char decimal = ',') {
    const auto c = extrato::qif::centavos(v, decimal);
    EXPECT_TRUE(c) << v;
    return c.value_or(0);
}

std::string valor_de(std::int64_t c) { return planilha_csv::Valor(vb::Currency::from_scaled(c * 100)); }

// The workbook read back by LibreOffice (headless) holds what the CSV of the same entries holds:
// each CSV line on its account's sheet (a transfer on both accounts' sheets, the other side's
// amount opposite), each sheet's total their sum, and the totals by category the CSV's lines'.
TEST_F(Exportacao, WorkbookReadByLibreOfficeEqualsTheCsv) {
    const Livro l = livro();
    const auto bytes = EmXlsx(l);
    ASSERT_TRUE(bytes);
    const fs::path xlsx = pasta_ / "livro.xlsx";
    ASSERT_TRUE(vb::write_file_atomic(xlsx, *bytes));
    std::map<std::string, Linhas> abas = abas_pelo_libreoffice(xlsx, pasta_ / "libreoffice");
    ASSERT_EQ(abas.count("Totais por categoria"), 1u);

    Linhas csv = registros_csv(EmCsv(l));
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv.front()[0], "Data");
    csv.erase(csv.begin());
    std::map<std::string, Linhas> esperadas;
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> por_categoria;  // income, expense in cents
    for (std::vector<std::string>& c : csv) {
        ASSERT_EQ(c.size(), 10u);
        for (std::string& campo : c) campo = planilha_csv::SemProtecao(campo);
        const std::string &conta = c[1], &destino = c[7];
        const std::int64_t v = centavos_de(c[8]);
        if (abas.count(conta))
            esperadas[conta].push_back({c[0], c[3], c[4], c[5], destino.empty() ? c[6] : "Transferência para " + destino,
                                        c[8], c[9]});
        if (!destino.empty() && abas.count(destino))
            esperadas[destino].push_back({c[0], c[3], c[4], c[5], "Transferência de " + conta, valor_de(-v), c[9]});
        if (destino.empty()) (v >= 0 ? por_categoria[c[6]].first : por_categoria[c[6]].second) += v >= 0 ? v : -v;
    }

    for (auto& [nome, linhas] : abas) {
        if (nome == "Totais por categoria") continue;
        SCOPED_TRACE(nome);
        ASSERT_GE(linhas.size(), 2u);
        EXPECT_EQ(linhas.front(), (std::vector<std::string>{"Data", "Documento", "Histórico", "Contato", "Categoria", "Valor",
                                                            "Situação"}));
        const std::vector<std::string> total = linhas.back();
        Linhas corpo(linhas.begin() + 1, linhas.end() - 1);
        std::int64_t soma = 0;
        for (std::vector<std::string>& c : corpo) {
            ASSERT_EQ(c.size(), 7u);
            soma += centavos_de(c[5], '.');
            c[5] = valor_de(centavos_de(c[5], '.'));
        }
        Linhas esperado = esperadas[nome];
        std::sort(corpo.begin(), corpo.end());
        std::sort(esperado.begin(), esperado.end());
        EXPECT_EQ(corpo, esperado);
        ASSERT_EQ(total.size(), 7u);
        EXPECT_EQ(total[4], "Total");
        EXPECT_EQ(centavos_de(total[5], '.'), soma);
    }
    EXPECT_EQ(abas.size(), esperadas.size() + 1);

    Linhas totais = abas["Totais por categoria"];
    ASSERT_GE(totais.size(), 2u);
    totais.erase(totais.begin());
    totais.pop_back();
    Linhas esperado;
    for (const auto& [cat, rd] : por_categoria)
        esperado.push_back({cat, valor_de(rd.first), valor_de(rd.second), valor_de(rd.first - rd.second)});
    for (std::vector<std::string>& c : totais)
        for (std::size_t i = 1; i < c.size(); ++i) c[i] = valor_de(centavos_de(c[i], '.'));
    std::sort(totais.begin(), totais.end());
    EXPECT_EQ(totais, esperado);
}

}  // namespace
}  // namespace fintaro::exportacao
