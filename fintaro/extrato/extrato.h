#pragma once
// Bank statements as the banks export them (OFX 1.x/2.x and the banks' CSV), read into plain
// values: no database, no window. A file is taken whole or refused whole, with the line and why.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/currency.h"
#include "platform/base/datetime.h"
#include "fintaro/extrato/texto.h"

namespace fintaro::extrato {

struct Extrato;
namespace detalhe {
void numerar_chaves(std::vector<Extrato>& extratos);
}

struct Lancamento {                 // one line of a statement
    vb::Date data;                  // the file's date (first 8 digits of DTPOSTED; never through UTC)
    vb::Currency valor;             // exact; negative = money out of the account
    Texto descricao;                // UTF-8 (OFX NAME and MEMO joined with " - " when both given and differ)
    Texto documento;                // FITID / Identificador / N° documento; may be empty
    int linha = 0;                  // line of the file where it starts

    // The import key: FITID+amount when there is a FITID, else date+amount+description, then
    // "#n": the line's occurrence number among equal keys of that file (1-based), counted per
    // account; "F" FITID "|" amount or "D" date "|" amount "|" text, at most 300 bytes. A FITID
    // over 200 bytes (a description over 160) keeps that much and a digest of the whole ("~"
    // and 32 hex digits), so two lines that only begin alike never share a key.
    std::string chave() const;
    // The key versions before the digest gave this line (its text cut, no digest), only where
    // it differs from chave(): books imported by them hold it. Empty otherwise.
    std::string chave_anterior() const;
    void definir_chave(std::string_view chave);
    void definir_chave_anterior(std::string_view chave);

    // A reader's line keeps no key of its own: chave() makes it from the line's FITID (or its
    // date, amount and description) and its occurrence number when asked, so a long statement
    // costs no third text per line. A copy keeps the key as it was (its own text), so that a
    // copy's fields may change without changing its key; only the reader's own line makes it
    // from what its fields hold now. `pelo_documento`: the key of the FITID (else of the
    // description); numbered later by detalhe::numerar_chaves.
    void chave_dos_campos(bool pelo_documento);

    Lancamento() = default;
    Lancamento(const Lancamento& o);
    Lancamento(Lancamento&& o) noexcept;
    Lancamento& operator=(const Lancamento& o);
    Lancamento& operator=(Lancamento&& o) noexcept;
    ~Lancamento();

private:
    friend void detalhe::numerar_chaves(std::vector<Extrato>& extratos);
    struct Proprias;
    // 0: no key. Odd: made from the fields: bit 1 set for the FITID's key, bits 2-32 the
    // occurrence number (0: not numbered yet), bits 33-63 the earlier key's. Else the
    // Proprias (the key and the earlier key as texts) it points to.
    std::uint64_t chaves_ = 0;
    bool dos_campos() const noexcept { return chaves_ & 1; }
    bool pelo_documento() const noexcept { return chaves_ & 2; }
    std::uint32_t numero() const noexcept { return static_cast<std::uint32_t>((chaves_ >> 2) & 0x7FFFFFFF); }
    std::uint32_t numero_anterior() const noexcept { return static_cast<std::uint32_t>(chaves_ >> 33); }
    void numerar(std::uint32_t n, std::uint32_t anterior) noexcept;
    // The key not numbered; `anterior` gets the earlier versions' (the same text when the
    // whole FITID or description is kept).
    std::string base(std::string* anterior) const;
    void guardar(std::string_view chave, std::string_view anterior);
    static void soltar(std::uint64_t chaves) noexcept;
    static std::uint64_t copia(const Lancamento& o);
};

struct Saldo {
    vb::Date data;
    vb::Currency valor;
};

struct Extrato {                    // one statement (an OFX file may hold several)
    std::string banco, agencia, conta;   // BANKID, BRANCHID, ACCTID (card: ACCTID in conta)
    bool cartao = false;            // CCSTMTRS / a card CSV
    std::vector<Lancamento> lancamentos;
    std::optional<Saldo> saldo;     // LEDGERBAL, or the CSV's last "Saldo"; nothing when the file gives none
                                    // (an empty <BALAMT> too: then Resultado::avisos says so)
    std::optional<vb::Date> inicio, fim;  // the period the statement says it covers (OFX DTSTART, DTEND)
};

struct Mapeamento {                 // the user's column mapping for an unknown CSV, remembered per account
    int coluna_data = -1, coluna_valor = -1, coluna_debito = -1, coluna_credito = -1,
        coluna_descricao = -1, coluna_documento = -1;     // 0-based columns
    std::string formato_data = "dd/mm/aaaa";             // also "aaaa-mm-dd", "dd/mm/aa", "mm/dd/aaaa"
    char separador_decimal = ',';
    int linhas_a_pular = 0;                              // lines before the first entry (the header too)
    char separador = 0;                                  // ';', ',' or '\t'; 0: found from the file
    // The header line the mapping was made on (its fields folded, as cabecalho_de gives them):
    // a file whose line `linhas_a_pular` says otherwise is of another layout and is not read
    // through this mapping. Empty: not checked. Not part of the stored text: it is the key
    // the mapping is remembered under.
    std::string cabecalho;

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
    std::string formato;            // "OFX", "Nubank conta", "Nubank cartão", "Inter", "Banco do Brasil", "CSV";
                                    // for a file of another kind "PDF", "planilha", "HTML", "ZIP",
                                    // "UTF-16" for a text in UTF-16
    bool precisa_mapeamento = false;  // a CSV of no known bank read without a Mapeamento (or through one of
                                      // another layout): ask for one
    bool cancelado = false;         // Opcoes::cancelar was set: erro says so
    std::vector<std::string> avisos;  // what a file taken leaves out, to tell the person ("O arquivo não
                                      // informa o saldo do extrato.")
};

// What any bank's file keeps within: a line (a CSV record; an OFX tag, or a value between tags) of more
// bytes or more columns than these, or a file larger than this, is no statement and is refused
// as soon as it passes the bound, so that memory follows the statement and not the file's shape.
inline constexpr std::size_t MaximoBytesLinha = 16 * 1024;
inline constexpr std::size_t MaximoColunas = 100;
inline constexpr std::uint64_t MaximoBytesArquivo = std::uint64_t{64} << 20;
// Dates a statement may hold: within its own period (OFX DTSTART to DTEND, a month before it
// and three after it for the entries scheduled) when it gives one, and never more than these
// years before or after today.
inline constexpr int AnosAntes = 20, AnosDepois = 2;

struct Opcoes {
    const Mapeamento* mapeamento = nullptr;
    // Told as the file is read (from ler_arquivo, the worker thread's): `feito` of `total`,
    // the file's bytes read from the disk and then its bytes read as lines (total is twice the
    // file's size). Not on every byte: about every megabyte, and at the end.
    std::function<void(std::uint64_t feito, std::uint64_t total)> progresso;
    // Set by another thread to stop the reading: the result is then an erro with cancelado.
    const std::atomic<bool>* cancelar = nullptr;
    // The day the date bounds count from; today when not given.
    std::optional<vb::Date> hoje;
};

// Reads a statement file (OFX or CSV, recognised by its content). An unknown CSV needs the
// user's mapping; without one it is refused with a message saying so. Refuses the whole file
// on any error. Pure: it may run on any thread, several at once.
Resultado ler(std::string_view bytes, const Opcoes& opcoes);
Resultado ler(std::string_view bytes, const Mapeamento* mapeamento = nullptr);
// Reads the file at `caminho` (a link is followed): a folder, a device, a file that cannot
// be read whole or one over MaximoBytesArquivo is refused with a message in Portuguese, as a
// file the readers refuse; memory running out too ("memória insuficiente").
Resultado ler_arquivo(const std::string& caminho, const Opcoes& opcoes = {});

// The header line of a CSV of no known bank, found by itself: the first line of three or more
// fields followed by a line with a date in one of its columns (title lines and blank lines
// before it left out), tried with ';', tab and ','.
struct CabecalhoCsv {
    int linha = 0;                     // its line in the file: the lines to skip, the header with them
    char separador = ';';
    std::vector<std::string> campos;   // UTF-8, as written
    int coluna_data = -1;              // the column the first line under it has a date in
    std::string formato_data;          // the form that date is written in ("dd/mm/aaaa" ...)
};
std::optional<CabecalhoCsv> cabecalho_csv(std::string_view bytes);
// A mapping proposed from that header: the date column and form, and the columns whose names
// say value, debit, credit, description or document ("Valor", "Débito (R$)", "Histórico" ...).
Mapeamento mapeamento_proposto(const CabecalhoCsv&);
// The layout a mapping stands for in this file: the fields of its line `linhas_a_pular`
// folded (case, accents and blanks) and joined by ';'; empty when the mapping skips no line.
std::string cabecalho_de(std::string_view bytes, const Mapeamento& m);
// The fields (UTF-8, as written) of that header line: the last line at or before line
// `linhas_a_pular` that holds any text, split at `separador` (0: found from the file).
std::vector<std::string> campos_do_cabecalho(std::string_view bytes, int linhas_a_pular, char separador);

// What kind of file this is when it is plainly not a statement's text: "um PDF", "uma
// planilha", "uma página HTML", "um arquivo compactado (ZIP)"; empty otherwise.
std::string outro_tipo(std::string_view bytes);
// Whether the text is in UTF-16 (its byte-order mark, or the zero bytes of its letters' other
// half in its first bytes), which the readers do not take.
bool em_utf16(std::string_view bytes);

// The first rows of a CSV split into columns (UTF-8), for the user to make a Mapeamento on;
// the separator is the mapping's when given, else found from the file. Empty when the bytes
// are not such a file.
std::vector<std::vector<std::string>> primeiras_linhas(std::string_view bytes, int quantas = 10,
                                                       char separador = 0);

}  // namespace fintaro::extrato
