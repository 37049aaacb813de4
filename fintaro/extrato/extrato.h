#pragma once
// Bank statements as the banks export them (OFX 1.x/2.x and the banks' CSV), read into plain
// values: no database, no window. A file is taken whole or refused whole, with the line and why.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/currency.h"
#include "platform/base/datetime.h"

namespace fintaro::extrato {

struct Lancamento {                 // one line of a statement
    vb::Date data;                  // the file's date (first 8 digits of DTPOSTED; never through UTC)
    vb::Currency valor;             // exact; negative = money out of the account
    std::string descricao;          // UTF-8 (OFX NAME and MEMO joined with " - " when both given and differ)
    std::string documento;          // FITID / Identificador / N° documento; may be empty
    std::string chave;              // import key: FITID+amount when there is a FITID, else date+amount+description,
                                    // then "#n": the line's occurrence number among equal keys of that file (1-based),
                                    // counted per account; "F" FITID "|" amount or "D" date "|" amount "|" text,
                                    // at most 300 bytes
    int linha = 0;                  // line of the file where it starts
};

struct Saldo {
    vb::Date data;
    vb::Currency valor;
};

struct Extrato {                    // one statement (an OFX file may hold several)
    std::string banco, agencia, conta;   // BANKID, BRANCHID, ACCTID (card: ACCTID in conta)
    bool cartao = false;            // CCSTMTRS / a card CSV
    std::vector<Lancamento> lancamentos;
    std::optional<Saldo> saldo;     // LEDGERBAL, or the CSV's last "Saldo"
};

struct Mapeamento {                 // the user's column mapping for an unknown CSV, remembered per account
    int coluna_data = -1, coluna_valor = -1, coluna_debito = -1, coluna_credito = -1,
        coluna_descricao = -1, coluna_documento = -1;     // 0-based columns
    std::string formato_data = "dd/mm/aaaa";             // also "aaaa-mm-dd", "dd/mm/aa", "mm/dd/aaaa"
    char separador_decimal = ',';
    int linhas_a_pular = 0;                              // lines before the first entry (the header too)
    char separador = 0;                                  // ';', ',' or '\t'; 0: found from the file

    // The stored form (one line of "nome=valor" pairs joined by "|"), read back by de_texto; nothing when
    // the text is not such a mapping.
    std::string para_texto() const;
    static std::optional<Mapeamento> de_texto(std::string_view);
};

struct Erro {                       // why a file was refused, in Portuguese
    int linha = 0;                  // 0 when the fault is not on one line
    std::string motivo;             // e.g. "Linha 12: valor inválido \"12,3,4\""
};

struct Resultado {
    std::vector<Extrato> extratos;  // empty when erro is set
    std::optional<Erro> erro;
    std::string formato;            // "OFX", "Nubank conta", "Nubank cartão", "Inter", "Banco do Brasil", "CSV"
    bool precisa_mapeamento = false;  // a CSV of no known bank read without a Mapeamento: ask for one
};

// Reads a statement file (OFX or CSV, recognised by its content). An unknown CSV needs the
// user's mapping; without one it is refused with a message saying so. Refuses the whole file
// on any error.
Resultado ler(std::string_view bytes, const Mapeamento* mapeamento = nullptr);

// The first rows of a CSV split into columns (UTF-8), for the user to make a Mapeamento on;
// the separator is the mapping's when given, else found from the file. Empty when the bytes
// are not such a file.
std::vector<std::vector<std::string>> primeiras_linhas(std::string_view bytes, int quantas = 10,
                                                       char separador = 0);

}  // namespace fintaro::extrato
