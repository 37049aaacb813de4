#pragma once
// The SQL texts of the report filters: the statements (income, expenses, both, transfers)
// with their criteria, groupings and sort orders, and the nominal lists (clients, suppliers,
// accounts). Every outside text goes through EscaparSql; keys are numbers.

#include <cstdint>
#include <string>

namespace fintaro {

enum class Demonstrativo { Receitas, Despesas, ReceitasDespesas, Transferencias };

// What a statement filter form holds. Dates as "yyyy-mm-dd" (both or the period adds
// nothing); keys 0 for "-"; texts as typed (trimmed and escaped here).
struct CriteriosDemonstrativo {
    std::string data_ini, data_fim;
    std::string documento;
    std::int32_t conta = 0;          // the account, or the origin account of a transfer
    std::int32_t conta_destino = 0;  // transfers
    std::int32_t contato = 0;
    std::int32_t categoria = 0;
    std::string historico;
    int opcao = 0;                   // 0 all, 1 paid only, 2 open only
    bool crescente = false;          // combined statement: oldest first
    // A tag: an entry carrying it counts whole, a part carrying it (of an entry that does not)
    // counts by its own line.
    std::int32_t etiqueta = 0;
};

std::string ConsultaBaseDemonstrativo(Demonstrativo d);
// The criteria clauses, in their order, appended to the base.
std::string CriteriosSql(Demonstrativo d, const CriteriosDemonstrativo& c);
// The closing sort order of a grouping.
std::string OrdemDemonstrativo(Demonstrativo d, int agrupamento, bool crescente);
std::string TituloDemonstrativo(Demonstrativo d, int agrupamento);
std::string LegendaDemonstrativo(Demonstrativo d, int agrupamento);
// The not-found message of the form.
std::string MensagemSemDemonstrativo(Demonstrativo d);

enum class Lista { Clientes, Fornecedores, Contas };

struct CriteriosLista {
    // Clients and suppliers.
    std::int32_t tipo_pessoa = 0;   // 1 PF, 2 PJ
    std::string tipo_pessoa_texto;  // the item's text ("PF", "PJ")
    std::string nome, cpf_cnpj, rg_ie, nascimento;  // cpf_cnpj without its mask; nascimento "yyyy-mm-dd"
    std::int32_t sexo = 0, potencial = 0;
    std::string cep, endereco, complemento, bairro, municipio;
    std::int32_t uf = 0;
    std::string uf_texto;
    std::string telefone, email;
    // Accounts.
    std::int32_t tipo_conta = 0, banco = 0;
    std::string agencia, conta_cartao, nome_impresso;
};

std::string ConsultaLista(Lista l, const CriteriosLista& c);
std::string TituloLista(Lista l);
std::string MensagemSemLista(Lista l);

}  // namespace fintaro
