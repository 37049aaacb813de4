#pragma once
// The entries a person takes out of the books: those of a period that touch the chosen
// accounts, read once into plain values that each file format writes (csv.h, xlsx.h, qif.h,
// ofx.h) with no database or window of its own.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/currency.h"
#include "platform/base/datetime.h"

namespace fintaro::exportacao {

struct Conta {
    std::int32_t codigo = 0;
    std::string nome;
    bool cartao = false;                // a credit card's account
    std::string banco, agencia, numero;  // as registered; may be empty
};

// A part of a split row: the share of the row's amount that is of its own category. Its amount
// is as the row's is stored (a salary's deductions less than nothing), the parts adding up to
// the row's amount.
struct Parte {
    std::vector<std::string> categoria;  // its path, the first level first
    vb::Currency valor;
    std::string observacao;
};

// One row of an entry (an entry in instalments has one per instalment).
struct Linha {
    std::int32_t lancamento = 0, parcela = 0;  // C_CODFIN, C_CODFIN_COMP
    std::int32_t tipo = 0;                     // TipoReceita, TipoDespesa, TipoTransferencia
    vb::Date data;
    std::int32_t conta = 0;
    std::int32_t conta_destino = 0;            // transfers only
    std::string documento, historico, contato;
    std::vector<std::string> categoria;        // its path, the first level first; empty: none
    vb::Currency valor;                        // as stored: what the entry moves
    bool concluido = false;
    std::vector<Parte> partes;                 // by their order; empty: the row is not split

    bool transferencia() const;
    // What the row does to `conta`'s balance: income in, expense out, a transfer out of its
    // origin and into its destination; 0 for another account.
    vb::Currency na_conta(std::int32_t conta) const;
    // The same for an amount `v` of the row (one of its parts).
    vb::Currency na_conta(std::int32_t conta, vb::Currency v) const;
    // The row by category: its parts, or the row whole in its entry's category.
    std::vector<Parte> por_categoria() const;
};

struct Livro {
    vb::Date inicio, fim;
    std::vector<Conta> contas;                  // the chosen ones, by name
    std::map<std::int32_t, std::string> nomes;  // every account's name, for the other side of a transfer
    std::vector<Linha> linhas;                  // by date, then entry and row

    const Conta* conta(std::int32_t codigo) const;
    // The rows that touch `conta` (a transfer to it too), in the book's order.
    std::vector<const Linha*> da_conta(std::int32_t conta) const;
};

// The rows dated from `inicio` to `fim` (both included) of the accounts `contas` (as origin or
// as a transfer's destination), through the program's connection.
Livro Ler(vb::Date inicio, vb::Date fim, const std::vector<std::int32_t>& contas);

// "15/01/2027".
std::string DataBr(vb::Date d);
// A category's path joined by `separador`.
std::string Caminho(const std::vector<std::string>& nomes, const char* separador);

}  // namespace fintaro::exportacao
