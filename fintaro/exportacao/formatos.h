#pragma once
// The books' entries (livro.h) as the files other programs and spreadsheets read. Pure: no
// database, no window; each gives the file's bytes, written by the caller whole or not at all.

#include <optional>
#include <string>
#include <vector>

#include "fintaro/exportacao/livro.h"

namespace fintaro::exportacao {

enum class Formato : int { Csv = 0, Xlsx = 1, Qif = 2, Ofx = 3 };
// "csv", "xlsx", "qif", "ofx".
const char* Extensao(Formato f);

// A spreadsheet's CSV in Brazil (fintaro/startup/planilha_csv.h): one line per row of an entry,
// each entry once (a transfer on its origin's line, its destination named), the amount as it
// moves the line's account.
//   Data;Conta;Tipo;Documento;Histórico;Contato;Categoria;Conta de destino;Valor;Situação
std::string EmCsv(const Livro& livro);

// QIF as personal-finance programs import it: the list of the accounts, then each account's
// transactions (D day/month/year, T amount with a decimal point, P contact, M description,
// N document, L category path "Casa:Aluguel" or "[Conta]" for a transfer, C* when paid). A
// transfer between two accounts of the file is written on both sides, as those programs
// write it and pair it again into one.
std::string EmQif(const Livro& livro);

// OFX 1.02 (SGML with closing tags, UTF-8): one statement per account (a card's as a card
// statement), the rows that went through (paid), each with the row's key as its FITID so a
// file imported twice adds nothing the second time. `hoje`: the server date it states.
std::string EmOfx(const Livro& livro, vb::Date hoje);

// A workbook: one sheet per account (dates as dates, amounts as numbers) and one of the totals
// by category. Nothing when the library could not write it (`erro` says why).
std::optional<std::string> EmXlsx(const Livro& livro, std::string* erro = nullptr);

// Income and expenses by category path (transfers moved no money of the household's), in the
// tree's order; entries of no category under an empty path.
struct TotalCategoria {
    std::vector<std::string> caminho;
    vb::Currency receitas, despesas;  // both as positive sums
};
std::vector<TotalCategoria> TotaisPorCategoria(const Livro& livro);

}  // namespace fintaro::exportacao
