/*
 * Compares the SQL, titles, captions and messages built for the statements and the contact and
 * account lists with expected text; no database is opened, so what is pinned is the wording, the
 * order of the conditions and the escaping. Each test fills a criteria struct, passes it to a
 * builder and checks the string whole, by its ending or by a fragment. The statement builders
 * return pieces meant to be joined as base, criteria and order.
 */
#include "fintaro/reports/consultas.h"

#include <gtest/gtest.h>

using namespace fintaro;

// The subquery of a category and those under it, as the filter writes it.
static std::string arvore(int categoria) {
    // The seed row is the category itself, so a category with no children still matches its own
    // entries. UNION rather than UNION ALL drops codes already found, which lets the recursion end
    // even if C_CODCAT_PAI forms a loop.
    return "(WITH RECURSIVE arvore_categorias (C_CODCAT) AS (SELECT CAST(" + std::to_string(categoria) +
           " AS SIGNED) UNION SELECT c.C_CODCAT FROM tbl_categorias c JOIN arvore_categorias a ON c.C_CODCAT_PAI = "
           "a.C_CODCAT) SELECT C_CODCAT FROM arvore_categorias)";
}

TEST(Consultas, StatementCriteriaInTheirOrder) {
    // The comparisons are exact, so case matters: the period starts with " AND" while the other
    // conditions start with " And".
    const std::string periodo = " AND tbl_financeiro_comp.C_DATA BETWEEN '2026-01-01' AND '2026-01-31'";
    // A period needs both dates in year-month-day form: with "31/01/2026" as the end, the whole
    // period is dropped, not only that half.
    struct Caso {
        Demonstrativo d;
        // Filled by position: first date, last date, document, account, destination account,
        // contact, category, history text and paid option. Moving a field in the struct would
        // shift these values without a compile error wherever the types still fit.
        CriteriosDemonstrativo c;
        std::string esperado;
    } casos[] = {
        {Demonstrativo::Despesas, {}, ""},
        {Demonstrativo::Despesas, {"2026-01-01", "2026-01-31"}, periodo},
        {Demonstrativo::Despesas, {"2026-01-01", ""}, ""},  // one date: no period
        {Demonstrativo::Despesas, {"2026-01-01", "31/01/2026"}, ""},
        {Demonstrativo::Receitas,
         {"2026-01-01", "2026-01-31", " NF'1 ", 3, 0, 4, 5, "a\\b", 1},
         periodo + " And tbl_financeiro_comp.C_NUMERO_DOCUMENTO Like '%NF\\'1%' And tbl_financeiro.C_CODCTA = 3 And "
                   "tbl_financeiro.C_CODCON = 4 And COALESCE(tbl_parte.C_CODCAT, tbl_financeiro.C_CODCAT) IN " + arvore(5) + " And tbl_financeiro_comp.C_HISTORICO Like "
                   "'%a\\\\b%' And tbl_financeiro_comp.C_CONCLUIDO=1"},
        // The combined form has no contact and no document; "%" stays a wildcard.
        {Demonstrativo::ReceitasDespesas, {"", "", "x", 2, 0, 9, 7, "50%", 2},
         " And tbl_financeiro.C_CODCTA = 2 And COALESCE(tbl_parte.C_CODCAT, tbl_financeiro.C_CODCAT) IN " + arvore(7) + " And tbl_financeiro_comp.C_HISTORICO Like '%50%%' And "
         "tbl_financeiro_comp.C_CONCLUIDO=0"},
        {Demonstrativo::Transferencias, {"", "", "T-1", 1, 2, 9, 9, "   ", 0},
         " And tbl_financeiro_comp.C_NUMERO_DOCUMENTO Like '%T-1%' And tbl_financeiro.C_CODCTA = 1 And "
         "tbl_financeiro.C_CODCTA_DEST = 2"},
    };
    // Traced values: " NF'1 " is trimmed and its quote escaped, giving '%NF\'1%'; a history of
    // blanks adds nothing. Paid option 1 asks for C_CONCLUIDO=1, option 2 for C_CONCLUIDO=0, and 0
    // adds no condition. The transfer case sets contact and category to 9 to show that both are
    // ignored there.
    for (const auto& c : casos) EXPECT_EQ(CriteriosSql(c.d, c.c), c.esperado) << c.esperado;
}

TEST(Consultas, GroupingsTitlesCaptionsAndSortOrders) {
    // Grouping 2 is by the other party, whose name depends on the statement: customers for income,
    // suppliers for expenses, both for the combined one.
    EXPECT_EQ(TituloDemonstrativo(Demonstrativo::Receitas, 2), "Demonstrativo de receitas agrupado por clientes");
    EXPECT_EQ(TituloDemonstrativo(Demonstrativo::Despesas, 2), "Demonstrativo de despesas agrupado por fornecedores");
    EXPECT_EQ(TituloDemonstrativo(Demonstrativo::ReceitasDespesas, 2),
              "Demonstrativo de receitas e despesas agrupado por clientes e fornecedores");
    EXPECT_EQ(LegendaDemonstrativo(Demonstrativo::ReceitasDespesas, 2),
              "Imprimir - Demonstrativo de receitas e despesas agrupado por clientes/fornecedores");
    EXPECT_EQ(LegendaDemonstrativo(Demonstrativo::Transferencias, 1), "Imprimir - Demonstrativo de transferências agrupado por contas");
    // The last argument is the date direction: true sorts oldest first, false adds DESC.
    EXPECT_EQ(OrdemDemonstrativo(Demonstrativo::ReceitasDespesas, 0, true),
              " ORDER BY tbl_financeiro_comp.C_DATA , tbl_financeiro.C_TIPO, tbl_financeiro_comp.C_VALOR DESC;");
    // Turning ": " into a tab, which sorts ahead of spaces and letters, keeps subcategories next
    // to their parent: "Casa: Luz" comes before "Casa Nova". The date direction still applies
    // inside each category.
    EXPECT_EQ(OrdemDemonstrativo(Demonstrativo::ReceitasDespesas, 3, false),
              " ORDER BY REPLACE(tbl_categorias.C_DESCRICAO, ': ', CHAR(9 USING utf8mb4)), tbl_financeiro_comp.C_DATA DESC, "
              "tbl_financeiro.C_TIPO, tbl_financeiro_comp.C_VALOR DESC;");
    // The kind and the flag both differ here, yet grouping 1 must give the same text.
    EXPECT_EQ(OrdemDemonstrativo(Demonstrativo::Despesas, 1, false), OrdemDemonstrativo(Demonstrativo::Receitas, 1, true));
    EXPECT_EQ(OrdemDemonstrativo(Demonstrativo::Transferencias, 0, false),
              " ORDER BY tbl_financeiro_comp.C_DATA DESC, tbl_contas.C_NOME, tbl_contas_d.C_NOME, tbl_financeiro_comp.C_VALOR DESC;");
    // The base ends inside its Where clause, which is why each criterion can simply be appended
    // starting with " And".
    EXPECT_TRUE(ConsultaBaseDemonstrativo(Demonstrativo::Despesas).ends_with("Where tbl_financeiro.C_TIPO=1"));
    EXPECT_TRUE(ConsultaBaseDemonstrativo(Demonstrativo::Receitas).ends_with("Where tbl_financeiro.C_TIPO=0"));
    EXPECT_NE(MensagemSemDemonstrativo(Demonstrativo::Transferencias).find("nenhuma transferência"), std::string::npos);
}

TEST(Consultas, ListCriteriaEscapedInTheirOrder) {
    CriteriosLista c;
    c.tipo_pessoa = 1;
    // The condition is written from the text 'PF', not from the code 1; the state works the same
    // way with 11 and "MG", whereas sex and potential go in as numbers.
    c.tipo_pessoa_texto = "PF";
    c.nome = " D'Ávila ";
    c.cpf_cnpj = "123'";
    c.nascimento = "1990-05-17";
    c.sexo = 2;
    c.potencial = 3;
    c.cep = "30.1";
    c.endereco = "Rua";
    c.complemento = "Apto 2";
    c.uf = 11;
    c.uf_texto = "MG";
    c.telefone = "99'";
    c.email = "a@b";
    std::string q = ConsultaLista(Lista::Clientes, c);
    const std::string esperado =
        "tbl_contatos.C_GRUPO = 1 And C_TIPO_PESSOA = 'PF' And C_NOME Like '%D\\'Ávila%' And C_CPF_CNPJ Like '%123\\'%' And "
        "DATE_FORMAT(C_NASCIMENTO,'%Y-%m-%d') Like '1990-05-17' And C_SEXO = 2 And C_POTENCIAL = 3 And C_CEP Like '%30.1%' "
        "And C_ENDERECO Like '%Rua%' And C_COMPLEMENTO Like '%Apto 2%' And C_UF Like 'MG' And (C_TELEFONE1 Like '%99\\'%' OR "
        "C_TELEFONE2 Like '%99\\'%' OR C_TELEFONE3 Like '%99\\'%' OR C_TELEFONE4 Like '%99\\'%') And (C_EMAIL1 Like '%a@b%' OR "
        "C_EMAIL2 Like '%a@b%') ORDER BY C_NOME;";
    // Only the ending is compared, so the selected columns may change freely. The phone and e-mail
    // alternatives must stay in parentheses, or their OR would escape the other conditions.
    EXPECT_TRUE(q.ends_with(esperado)) << q;
    // Suppliers: no birth date and no sex.
    std::string f = ConsultaLista(Lista::Fornecedores, c);
    // The same criteria object is reused with birth date and sex still set, so their absence shows
    // that the supplier list ignores them.
    EXPECT_EQ(f.find("C_NASCIMENTO"), std::string::npos);
    EXPECT_EQ(f.find(" And C_SEXO ="), std::string::npos);
    EXPECT_NE(f.find("tbl_contatos.C_GRUPO = 2 And"), std::string::npos);
    // Empty forms: base and order only.
    EXPECT_TRUE(ConsultaLista(Lista::Clientes, {}).ends_with("tbl_contatos.C_GRUPO = 1 ORDER BY C_NOME;"));
    // Accounts use their own fields: type and bank are compared as numbers, the remaining ones as
    // "contains" patterns.
    CriteriosLista k;
    k.tipo_conta = 2;
    k.nome = "x";
    k.banco = 341;
    k.agencia = "1";
    k.conta_cartao = "2";
    k.nome_impresso = "3";
    EXPECT_TRUE(ConsultaLista(Lista::Contas, k)
                    .ends_with("Where tbl_contas.C_CODCTA>0 And tbl_contas.C_CODTCT = 2 And tbl_contas.C_NOME Like '%x%' And "
                               "tbl_contas.C_CODBAN = 341 And tbl_contas.C_AGENCIA Like '%1%' And tbl_contas.C_CONTA_CARTAO Like "
                               "'%2%' And tbl_contas.C_NOME_IMPRESSO_CARTAO Like '%3%' ORDER BY tbl_contas.C_NOME;"));
    EXPECT_NE(MensagemSemLista(Lista::Contas).find("nenhuma conta"), std::string::npos);
}
