#pragma once
// What the OFX and CSV readers share: amounts, dates, descriptions and the import keys.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fintaro/extrato/extrato.h"
#include "platform/base/text.h"

namespace fintaro::extrato::detalhe {

class Janela;

// An amount to the cent, in cents. `decimal` is the decimal mark; with `agrupamento` set,
// that mark may group thousands ("1.234,56"); 0 allows either '.' or ',' as the decimal mark
// and no grouping (OFX). A sign in front ("+15", "-500.5"); one or two decimals or none.
// Nothing for any other text, so no amount is ever read as another.
std::optional<std::int64_t> centavos(std::string_view texto, char decimal, char agrupamento);

// A calendar date checked for the month's days; nothing when it is not one.
std::optional<vb::Date> data(int ano, int mes, int dia);
// The first eight digits of an OFX date (YYYYMMDD...), whatever time and zone follow.
std::optional<vb::Date> data_ofx(std::string_view texto);
// A date in one of the mapping's forms: "dd/mm/aaaa", "aaaa-mm-dd", "dd/mm/aa", "mm/dd/aaaa".
std::optional<vb::Date> data_formato(std::string_view texto, std::string_view formato);

vb::Currency moeda(std::int64_t centavos);
std::int64_t em_centavos(vb::Currency c);
// "-1234.50": the amount as the tool and the import keys write it.
std::string texto_valor(vb::Currency c);
// "2026-03-05".
std::string texto_data(vb::Date d);

// Blanks (spaces, tabs, line breaks) cut from both ends and runs of them inside made one space.
std::string limpo(std::string_view s);
// The same without a new text when there is nothing to change (most of a statement's texts):
// `s` itself, else the clean text written into `lugar`.
std::string_view limpo(std::string_view s, std::string& lugar);
std::string_view apara(std::string_view s);
// For comparing header names: ASCII lower case, accents of Portuguese letters dropped,
// blanks made single, "º"/"°" dropped.
std::string dobrado(std::string_view s);
// A row that is a balance and not an entry ("Saldo Anterior", "Saldo do dia", "S A L D O").
bool linha_de_saldo(std::string_view descricao);

// NAME and MEMO (or two CSV columns) joined with " - " when both are given and differ.
std::string juntar(std::string_view a, std::string_view b);

// A value's bytes as text: each valid UTF-8 sequence as UTF-8, every other byte as
// Windows-1252, so a file mixing both (or declaring one and holding the other) reads right.
// The readers decode value by value, never the whole file into a second copy.
inline std::string texto(std::string_view bytes) { return vb::decode_mixed_text(bytes); }

// Where a reading stands, for Opcoes' progress and cancel: the readers call andou with their
// position now and then; false when they are to stop.
struct Contexto {
    const Opcoes* opcoes = nullptr;
    std::uint64_t base = 0, total = 0;  // progress told: base + position, of total
    Textos textos;                      // where the lines' texts are written
    bool cancelado = false;
    bool andou(std::size_t pos);

private:
    std::size_t proximo_ = 0;
};

// Counts lines as the reader moves forward: CR LF, a lone CR and a lone LF each end one.
class Linhas {
public:
    explicit Linhas(std::string_view t) : t_(t) {}
    int em(std::size_t pos);

private:
    std::string_view t_;
    std::size_t feito_ = 0;
    int linha_ = 1;
};

Erro erro(int linha, std::string motivo);
std::string entre_aspas(std::string_view s);  // "\"12,3,4\"", cut when very long

// "~" and 32 hexadecimal digits: a digest (BLAKE2b, 16 bytes) of the whole text.
std::string resumo(std::string_view texto);

// The base keys a reader gives a line: "F" FITID "|" amount where the file names each line
// (OFX's FITID, Nubank's Identificador), else "D" date "|" amount "|" description. A FITID
// over 200 bytes keeps 200 and "~" a digest of the whole, a description over 160 likewise, so
// a key stays under 300 bytes whatever the file holds and two texts that only begin alike give
// two keys. `anterior` gets the key earlier versions gave (the text cut, no digest).
std::string chave_fitid(std::string_view fitid, vb::Currency valor, std::string* anterior = nullptr);
std::string chave_linha(vb::Date data, vb::Currency valor, std::string_view descricao,
                        std::string* anterior = nullptr);
// Then "#n" after each: the line's occurrence among equal keys of the same account (bank,
// agency, account, card or not) in the file, so identical lines stay apart and the same file
// gives the same keys every time. The earlier keys are numbered among themselves as those
// versions did, and kept only where they differ.
void numerar_chaves(std::vector<Extrato>& extratos);

// ler with the progress told as base + position of total (ler_arquivo's second half).
Resultado ler_em(std::string_view bytes, const Opcoes& opcoes, std::uint64_t base, std::uint64_t total);

struct Fonte;
// ler_arquivo's road for a file read through windows over it and never held whole, once the
// whole file was looked over: its first bytes (4 KiB after the byte-order mark, or all),
// whether it is blank throughout, the line of its first zero byte.
Resultado ler_fonte(const Fonte& fonte, std::string_view inicio, bool vazio, std::optional<int> nulo,
                    const Opcoes& opcoes, std::uint64_t base, std::uint64_t total);

// Room for all the statement's lines, estimated from the first ones (`pos` of `total` bytes
// read gave them); called as lines are added.
void reservar(std::vector<Lancamento>& lancamentos, std::size_t pos, std::size_t total);

// The bytes a reader walks: the whole text when it is already in memory, or a window over a
// file read in blocks, so that a long statement is never held whole besides its lines.
// Positions are the window's own (0 is the first byte present); a reader moves the window on
// by dropping what it has passed (`avancar`), and keeps line numbers, never positions, of what
// it may have to name later.
class Janela {
public:
    explicit Janela(std::string_view tudo) : t_(tudo), total_(tudo.size()), fim_(true) {}
    // The file from offset `de` on (read with pread: several windows may read one file);
    // `total` is the size of what it reads (for the progress).
    Janela(int fd, std::uint64_t de, std::uint64_t total);
    Janela(const Janela&) = delete;
    Janela& operator=(const Janela&) = delete;

    std::string_view texto() const { return t_; }
    bool no_fim() const { return fim_; }          // nothing more to read
    std::uint64_t inicio() const { return inicio_; }  // offset of texto()[0] in the whole
    std::uint64_t total() const { return total_; }
    // Drops texto()[0, de) and reads on until `minimo` bytes follow (or the file ends): the
    // positions after `de` move back by `de`. A read error or a file grown past the size a
    // statement keeps within throws FalhaDeLeitura.
    void avancar(std::size_t de, std::size_t minimo);
    // The line texto()[pos] is on (CR LF, a lone CR and a lone LF each end one); `pos` never
    // goes back, across avancar too.
    int linha(std::size_t pos);
    // For a reader that counts its lines itself (the CSV's records): the window then does not
    // go over every byte a second time to count them, and linha() is not to be asked.
    void sem_contar_linhas() { contar_ = false; }

private:
    std::unique_ptr<char[]> buf_;  // the file's bytes read: texto() is [de_, ate_) of it
    std::size_t capacidade_ = 0, de_ = 0, ate_ = 0;
    std::string_view t_;
    int fd_ = -1;
    std::uint64_t desloc_ = 0;  // the file's offset of texto()[0]
    std::uint64_t total_ = 0, inicio_ = 0;
    bool fim_ = false, contar_ = true;
    std::size_t contado_ = 0;
    int linha_ = 1;
    char anterior_ = 0;
};

// The text a reader may go over more than once (a CSV's header is looked for first): in
// memory, or the file, each time through a window of its own.
struct Fonte {
    std::string_view texto;     // when fd < 0
    int fd = -1;
    std::uint64_t de = 0, total = 0;  // the file's text: from this offset (after a byte-order mark), this long
    std::unique_ptr<Janela> abrir() const {
        return fd < 0 ? std::make_unique<Janela>(texto) : std::make_unique<Janela>(fd, de, total);
    }
};

// What stopped a Janela reading its file: errno, or the file grown past MaximoBytesArquivo.
struct FalhaDeLeitura {
    int erro = 0;
    bool grande = false;
};

// The readers take the file's bytes as they are (no byte-order mark).
Resultado ler_ofx(std::string_view bytes, Contexto& contexto);
Resultado ler_ofx(Janela& janela, Contexto& contexto);
Resultado ler_csv(std::string_view bytes, const Mapeamento* mapeamento, Contexto& contexto);
Resultado ler_csv(const Fonte& fonte, const Mapeamento* mapeamento, Contexto& contexto);

}  // namespace fintaro::extrato::detalhe
