/*
 * Builds the SQL and the wording of the financial statements and nominal lists; it returns strings
 * and runs no query. A statement is put together from three pieces in a fixed order: the base,
 * which ends inside an open WHERE, the criteria, which each begin with And, and the sort order,
 * which ends with a semicolon. The same Demonstrativo must go to all three, because table aliases
 * such as tbl_contas_d exist in one base and not in another. A list comes whole from
 * ConsultaLista. Titles and messages follow the same type and grouping numbers, so a new grouping
 * has to be added to the order and the title together.
 */
#include "fintaro/reports/consultas.h"

#include <cctype>

#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/linhas_por_categoria.h"
#include "platform/base/vbstring.h"

namespace fintaro {

namespace {

// The category column is its path (categorias::CaminhosSql): grouped by category, each comes
// after the one it sits in. A split row is a line per part, in the part's category.
const std::string kJuncoes =
    std::string(" FROM tbl_financeiro LEFT OUTER JOIN tbl_financeiro_comp ON (tbl_financeiro.C_CODFIN = "
                "tbl_financeiro_comp.C_CODFIN)") +
    PartesDaLinha +
    " INNER JOIN tbl_contas ON (tbl_financeiro.C_CODCTA = tbl_contas.C_CODCTA) INNER JOIN tbl_contatos ON "
    "(tbl_financeiro.C_CODCON = tbl_contatos.C_CODCON) INNER JOIN " +
    categorias::CaminhosSql + " tbl_categorias ON (" + CategoriaDaLinha + " = tbl_categorias.C_CODCAT)";

// Accounts and contacts both name their column C_NOME, so each gets an alias of its own here;
// without them a reader of the result could not tell the two apart.
const std::string kColunas = ColunasDaLinha +
                             ", tbl_contas.C_NOME AS C_CONTA, tbl_contatos.C_NOME AS C_CONTATO, "
                             "tbl_categorias.C_DESCRICAO AS C_CATEGORIA";

// A date as TextDate writes it; anything else is left out (it never reaches the SQL).
bool data_valida(const std::string& d) {
    // Checks the form only, not the calendar: "2024-02-31" passes, "2024-2-5" fails on its length.
    // The length test comes first so that the indexes after it are in range.
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (std::size_t i = 0; i < d.size(); ++i)
        if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(d[i]))) return false;
    return true;
}

// Yields a clause that matches the text anywhere in the column: C_NOME with " Ana " gives And
// C_NOME Like '%Ana%'. The column goes in as it stands, so pass fixed names only. Callers skip
// blank text first, since '%%' would still drop the rows where the column is NULL.
std::string como(const std::string& coluna, const std::string& texto) {
    return " And " + coluna + " Like '%" + EscaparSql(vb::Trim(texto)) + "%'";
}

const char* nome_tipo(Demonstrativo d) {
    switch (d) {
        case Demonstrativo::Receitas: return "receitas";
        case Demonstrativo::Despesas: return "despesas";
        case Demonstrativo::ReceitasDespesas: return "receitas e despesas";
        case Demonstrativo::Transferencias: return "transferências";
    }
    return "";
}

}  // namespace

// Each base already holds one condition after WHERE, which is what lets the criteria start with
// And. Inner joins to accounts, contacts and categories leave out an entry that lacks a match in
// one of them.
std::string ConsultaBaseDemonstrativo(Demonstrativo d) {
    switch (d) {
        case Demonstrativo::Receitas:
        case Demonstrativo::Despesas:
            return std::string("SELECT tbl_financeiro.*, ") + kColunas + kJuncoes + " Where tbl_financeiro.C_TIPO=" +
                   (d == Demonstrativo::Receitas ? "0" : "1");
        case Demonstrativo::ReceitasDespesas:
            // Expenses come out negative, so the column can be summed to a balance: an income of
            // 100 and an expense of 40 give 100 and -40, together 60. C_TIPO<2 keeps out the
            // transfers, which are type 2.
            return std::string("SELECT tbl_financeiro.*, CASE WHEN tbl_financeiro.C_TIPO=0 THEN ") + ValorDaLinha +
                   " ELSE -" + ValorDaLinha + " END AS C_VALOR_DOCUMENTO, " +
                   kColunas + kJuncoes + " Where tbl_financeiro.C_TIPO<2";
        case Demonstrativo::Transferencias:
            // The accounts table is joined twice, as origin under its own name and as destination
            // under tbl_contas_d. Contacts and categories are not joined, so criteria and sort
            // orders for transfers must not name those tables.
            return "SELECT tbl_financeiro.*, tbl_financeiro_comp.*, tbl_contas.C_NOME AS C_CONTA_ORI, tbl_contas_d.C_NOME AS "
                   "C_CONTA_DES FROM tbl_financeiro INNER JOIN tbl_financeiro_comp ON (tbl_financeiro.C_CODFIN = "
                   "tbl_financeiro_comp.C_CODFIN) INNER JOIN tbl_contas ON (tbl_financeiro.C_CODCTA = tbl_contas.C_CODCTA) "
                   "INNER JOIN tbl_contas tbl_contas_d ON (tbl_financeiro.C_CODCTA_DEST = tbl_contas_d.C_CODCTA) WHERE "
                   "tbl_financeiro.C_TIPO=2";
    }
    return {};
}

// Returns an empty string when no criterion is set, and the base then stands as it is.
std::string CriteriosSql(Demonstrativo d, const CriteriosDemonstrativo& c) {
    const bool transferencia = d == Demonstrativo::Transferencias;
    std::string s;
    // BETWEEN takes in both ends; a start later than the end matches no row.
    if (data_valida(c.data_ini) && data_valida(c.data_fim))
        // The column itself, not its text: the period is then read from the date index.
        s += " AND tbl_financeiro_comp.C_DATA BETWEEN '" + c.data_ini + "' AND '" + c.data_fim + "'";
    // The combined statement passes over the document, and further down the contact, even when
    // they are filled in.
    if (d != Demonstrativo::ReceitasDespesas && !vb::Trim(c.documento).empty())
        s += como("tbl_financeiro_comp.C_NUMERO_DOCUMENTO", c.documento);
    if (c.conta > 0) s += " And tbl_financeiro.C_CODCTA = " + std::to_string(c.conta);
    if (transferencia) {
        if (c.conta_destino > 0) s += " And tbl_financeiro.C_CODCTA_DEST = " + std::to_string(c.conta_destino);
    } else {
        if (d != Demonstrativo::ReceitasDespesas && c.contato > 0)
            s += " And tbl_financeiro.C_CODCON = " + std::to_string(c.contato);
        // A category takes the categories under it.
        if (c.categoria > 0)
            s += std::string(" And ") + CategoriaDaLinha + " IN " + categorias::Subarvore(std::to_string(c.categoria));
    }
    // A transfer is never split: its line is its row.
    if (c.etiqueta > 0) s += " And " + etiquetas::CondicaoDaLinha(c.etiqueta, !transferencia);
    if (!vb::Trim(c.historico).empty()) s += como("tbl_financeiro_comp.C_HISTORICO", c.historico);
    // Any other value adds no clause, so finished and open entries both stay.
    if (c.opcao == 1) s += " And tbl_financeiro_comp.C_CONCLUIDO=1";
    else if (c.opcao == 2) s += " And tbl_financeiro_comp.C_CONCLUIDO=0";
    return s;
}

// The grouping column leads the sort so that the rows of one group come out next to each other.
// The text ends the statement, so nothing can be appended after it.
std::string OrdemDemonstrativo(Demonstrativo d, int agrupamento, bool crescente) {
    // Starts with a comma because it follows the date and its direction: grouping 1 with crescente
    // false reads tbl_contas.C_NOME, tbl_financeiro_comp.C_DATA DESC, tbl_financeiro.C_TIPO and so
    // on.
    static const char* const cauda = ", tbl_financeiro.C_TIPO, tbl_financeiro_comp.C_VALOR DESC;";
    switch (d) {
        case Demonstrativo::Receitas:
        case Demonstrativo::Despesas:
            // crescente has no effect on these two; their dates run oldest first.
            switch (agrupamento) {
                case 1: return " ORDER BY tbl_contas.C_NOME, tbl_financeiro_comp.C_DATA, tbl_financeiro.C_TIPO, tbl_financeiro_comp.C_VALOR DESC;";
                case 2: return " ORDER BY tbl_contatos.C_NOME, tbl_financeiro_comp.C_DATA, tbl_contas.C_NOME, tbl_financeiro.C_TIPO, tbl_financeiro_comp.C_VALOR DESC;";
                case 3:
                    return " ORDER BY " + categorias::OrdemDoCaminho("tbl_categorias.C_DESCRICAO") +
                           ", tbl_financeiro_comp.C_DATA, tbl_contas.C_NOME, tbl_financeiro.C_TIPO, tbl_financeiro_comp.C_VALOR DESC;";
                default: return " ORDER BY tbl_financeiro_comp.C_DATA, tbl_contas.C_NOME, tbl_financeiro.C_TIPO, tbl_financeiro_comp.C_VALOR DESC;";
            }
        case Demonstrativo::ReceitasDespesas: {
            // Empty means ascending, the SQL default.
            std::string dd = crescente ? "" : "DESC";
            switch (agrupamento) {
                case 1: return " ORDER BY tbl_contas.C_NOME, tbl_financeiro_comp.C_DATA " + dd + cauda;
                case 2: return " ORDER BY tbl_contatos.C_NOME, tbl_financeiro_comp.C_DATA " + dd + cauda;
                case 3:
                    return " ORDER BY " + categorias::OrdemDoCaminho("tbl_categorias.C_DESCRICAO") + ", tbl_financeiro_comp.C_DATA " +
                           dd + cauda;
                default: return " ORDER BY tbl_financeiro_comp.C_DATA " + dd + cauda;
            }
        }
        case Demonstrativo::Transferencias:
            // Groupings other than 1 fall back to the plain order by date, newest first, and
            // TituloDemonstrativo leaves the title bare for them too.
            if (agrupamento == 1)
                return " ORDER BY tbl_contas.C_NOME, tbl_contas_d.C_NOME, tbl_financeiro_comp.C_DATA DESC, tbl_financeiro_comp.C_VALOR DESC;";
            return " ORDER BY tbl_financeiro_comp.C_DATA DESC, tbl_contas.C_NOME, tbl_contas_d.C_NOME, tbl_financeiro_comp.C_VALOR DESC;";
    }
    return {};
}

std::string TituloDemonstrativo(Demonstrativo d, int agrupamento) {
    std::string t = std::string("Demonstrativo de ") + nome_tipo(d);
    if (d == Demonstrativo::Transferencias) return agrupamento == 1 ? t + " agrupado por contas" : t;
    switch (agrupamento) {
        case 1: return t + " agrupado por contas";
        case 2:
            return t + (d == Demonstrativo::Receitas   ? " agrupado por clientes"
                        : d == Demonstrativo::Despesas ? " agrupado por fornecedores"
                                                       : " agrupado por clientes e fornecedores");
        case 3: return t + " agrupado por categorias";
        default: return t;
    }
}

// Same wording as the title behind a prefix, apart from one case, which joins clients and
// suppliers with a slash.
std::string LegendaDemonstrativo(Demonstrativo d, int agrupamento) {
    if (d == Demonstrativo::ReceitasDespesas && agrupamento == 2)
        return "Imprimir - Demonstrativo de receitas e despesas agrupado por clientes/fornecedores";
    return "Imprimir - " + TituloDemonstrativo(d, agrupamento);
}

std::string MensagemSemDemonstrativo(Demonstrativo d) {
    // Begins with a space because it is joined straight onto the sentence; the combined statement
    // has a text of its own and does not use it.
    const std::string fim =
        " utilizando os critérios de busca atuais.<br><br>Por favor experimente utilizar outros critérios de busca, ou "
        "deixe todos os campos em branco e clique no botão <b>Pesquisar</b>.";
    switch (d) {
        case Demonstrativo::Receitas: return "<b>Atenção</b>: Não foi possível localizar nenhuma receita" + fim;
        case Demonstrativo::Despesas: return "<b>Atenção</b>: Não foi possível localizar nenhuma despesa" + fim;
        case Demonstrativo::ReceitasDespesas:
            return "<b>Atenção</b>: Não foi possível localizar nenhum lançamento utilizando os critérios de busca atuais. "
                   "Por favor experimente utilizar outros critérios de busca.";
        case Demonstrativo::Transferencias: return "<b>Atenção</b>: Não foi possível localizar nenhuma transferência" + fim;
    }
    return {};
}

std::string ConsultaLista(Lista l, const CriteriosLista& c) {
    // The key condition gives the optional clauses a WHERE to attach to. Banks come by an outer
    // join, so an account without a bank is still listed, with a NULL bank name.
    if (l == Lista::Contas) {
        std::string s =
            "SELECT tbl_tipos_contas.C_DESCRICAO AS C_TIPO_CONTA, tbl_contas.C_NOME AS C_NOME_CONTA, tbl_bancos.C_NOME AS "
            "C_NOME_BANCO, tbl_contas.C_AGENCIA, tbl_contas.C_CONTA_CARTAO, tbl_contas.C_LIMITE, tbl_contas.C_VENCIMENTO_LIMITE "
            "FROM tbl_contas INNER JOIN tbl_tipos_contas ON (tbl_contas.C_CODTCT = tbl_tipos_contas.C_CODTCT) LEFT OUTER JOIN "
            "tbl_bancos ON (tbl_contas.C_CODBAN = tbl_bancos.C_CODBAN) Where tbl_contas.C_CODCTA>0";
        if (c.tipo_conta > 0) s += " And tbl_contas.C_CODTCT = " + std::to_string(c.tipo_conta);
        if (!vb::Trim(c.nome).empty()) s += como("tbl_contas.C_NOME", c.nome);
        if (c.banco > 0) s += " And tbl_contas.C_CODBAN = " + std::to_string(c.banco);
        if (!vb::Trim(c.agencia).empty()) s += como("tbl_contas.C_AGENCIA", c.agencia);
        if (!vb::Trim(c.conta_cartao).empty()) s += como("tbl_contas.C_CONTA_CARTAO", c.conta_cartao);
        if (!vb::Trim(c.nome_impresso).empty()) s += como("tbl_contas.C_NOME_IMPRESSO_CARTAO", c.nome_impresso);
        return s + " ORDER BY tbl_contas.C_NOME;";
    }
    const bool clientes = l == Lista::Clientes;
    // The CASE expressions have no ELSE, so an unlisted code gives NULL; so does the sex of anyone
    // who is not 'PF'. Inactive contacts are left out whatever the criteria.
    std::string s =
        "SELECT tbl_contatos.C_TIPO_PESSOA, tbl_contatos.C_NOME, tbl_contatos.C_CPF_CNPJ, tbl_contatos.C_RG_IE, CASE WHEN "
        "tbl_contatos.C_SEXO = 1 AND tbl_contatos.C_TIPO_PESSOA = 'PF' THEN 'Masculino' WHEN tbl_contatos.C_SEXO = 2 AND "
        "tbl_contatos.C_TIPO_PESSOA = 'PF' THEN 'Feminino' END AS C_SEXO, CASE WHEN tbl_contatos.C_POTENCIAL = 1 THEN 'Bom' "
        "WHEN tbl_contatos.C_POTENCIAL = 2 THEN 'Regular' WHEN tbl_contatos.C_POTENCIAL = 3 THEN 'Ótimo' WHEN "
        "tbl_contatos.C_POTENCIAL = 4 THEN 'Ruim' END AS C_POTENCIAL FROM tbl_contatos WHERE tbl_contatos.C_INATIVO = 0 AND "
        "tbl_contatos.C_GRUPO = ";
    s += clientes ? "1" : "2";
    // The number only tells whether an item was chosen; the value compared is its text, so both
    // fields must be filled together. The state below works the same way.
    if (c.tipo_pessoa >= 1) s += " And C_TIPO_PESSOA = '" + EscaparSql(c.tipo_pessoa_texto) + "'";
    if (!vb::Trim(c.nome).empty()) s += como("C_NOME", c.nome);
    if (!vb::Trim(c.cpf_cnpj).empty()) s += como("C_CPF_CNPJ", c.cpf_cnpj);
    if (!vb::Trim(c.rg_ie).empty()) s += como("C_RG_IE", c.rg_ie);
    // Birth date and sex narrow clients only; for suppliers they are ignored. Like has no wildcard
    // here and so asks for the exact day.
    if (clientes && data_valida(c.nascimento)) s += " And DATE_FORMAT(C_NASCIMENTO,'%Y-%m-%d') Like '" + c.nascimento + "'";
    if (clientes && c.sexo >= 1) s += " And C_SEXO = " + std::to_string(c.sexo);
    if (c.potencial >= 1) s += " And C_POTENCIAL = " + std::to_string(c.potencial);
    if (!vb::Trim(c.cep).empty()) s += como("C_CEP", c.cep);
    if (!vb::Trim(c.endereco).empty()) s += como("C_ENDERECO", c.endereco);
    if (!vb::Trim(c.complemento).empty()) s += como("C_COMPLEMENTO", c.complemento);
    if (!vb::Trim(c.bairro).empty()) s += como("C_BAIRRO", c.bairro);
    if (!vb::Trim(c.municipio).empty()) s += como("C_MUNICIPIO", c.municipio);
    if (c.uf >= 1) s += " And C_UF Like '" + EscaparSql(c.uf_texto) + "'";
    if (!vb::Trim(c.telefone).empty()) {
        // The brackets around the alternatives are needed: AND binds tighter than OR, so without
        // them a match on the second number would let in inactive contacts and those of the other
        // group.
        std::string t = EscaparSql(vb::Trim(c.telefone));
        s += " And (C_TELEFONE1 Like '%" + t + "%' OR C_TELEFONE2 Like '%" + t + "%' OR C_TELEFONE3 Like '%" + t +
             "%' OR C_TELEFONE4 Like '%" + t + "%')";
    }
    if (!vb::Trim(c.email).empty()) {
        // Either address may match, bracketed for the same reason as the telephones.
        std::string e = EscaparSql(vb::Trim(c.email));
        s += " And (C_EMAIL1 Like '%" + e + "%' OR C_EMAIL2 Like '%" + e + "%')";
    }
    return s + " ORDER BY C_NOME;";
}

std::string TituloLista(Lista l) {
    switch (l) {
        case Lista::Clientes: return "Relação nominal de clientes";
        case Lista::Fornecedores: return "Relação nominal de fornecedores";
        case Lista::Contas: return "Relação nominal de contas";
    }
    return {};
}

std::string MensagemSemLista(Lista l) {
    // Anything that is neither clients nor suppliers is worded as accounts; the article is part of
    // each choice because it changes with the gender of the noun.
    const char* o = l == Lista::Clientes ? "nenhum cliente" : l == Lista::Fornecedores ? "nenhum fornecedor" : "nenhuma conta";
    return std::string("<b>Atenção</b>: Não foi possível localizar ") + o +
           " utilizando os critérios de busca atuais.<br><br>Por favor experimente utilizar outros critérios de busca, ou "
           "deixe todos os campos em branco e clique no botão <b>Imprimir</b>.";
}

}  // namespace fintaro
