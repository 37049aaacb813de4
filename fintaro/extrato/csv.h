#pragma once
// RFC 4180 records, for the CSV reader and the mapping's preview.

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/leitura.h"

namespace fintaro::extrato::detalhe {

struct Registro {
    std::vector<std::string> campos;  // UTF-8 (each field decoded by itself)
    int linha = 0;  // where it starts
};

// The records of a file split at `sep`, one at a time (blank records left out): memory
// follows one record, never the file. A record of more than MaximoBytesLinha bytes or
// MaximoColunas fields is refused as soon as it passes the bound, naming its line; so are a
// quote left open and text after a closing quote.
class Registros {
public:
    Registros(std::string_view texto, char sep, Contexto* contexto = nullptr)
        : Registros(Fonte{texto}, sep, contexto) {}
    // The records read through a window of their own over the text: only a record at a time
    // (and the window) is held.
    Registros(const Fonte& fonte, char sep, Contexto* contexto = nullptr)
        : j_(fonte.abrir()), sep_(sep), contexto_(contexto) {
        j_->sem_contar_linhas();  // a record's lines are counted as it is read
    }
    // The next record into `r`; false at the end, on a fault (erro) or when cancelled.
    bool proximo(Registro& r);
    std::optional<Erro> erro;
    bool fora_dos_limites = false;  // erro is a record past the bounds (whatever the separator)
    std::size_t posicao() const { return j_->inicio() + p_; }
    std::size_t tamanho() const { return j_->total(); }

private:
    bool fim_de_linha(std::size_t& q);
    std::unique_ptr<Janela> j_;
    std::string_view t_;  // what the window holds
    char sep_;
    Contexto* contexto_;
    std::size_t p_ = 0;
    int linha_ = 1;
    std::string cru_;
};

// The records of the text split at `sep` (blank records left out), at most `maximo` of them;
// an error for a quote left open, text after a closing quote or a record past the bounds.
std::optional<Erro> registros(std::string_view texto, char sep, std::vector<Registro>& saida,
                              std::size_t maximo = std::numeric_limits<std::size_t>::max());
// The separator of the file: its bank's, or the likeliest.
char separador_de(std::string_view texto, int pular);
// The fields of the header line `linhas_a_pular` (see campos_do_cabecalho).
std::vector<std::string> campos_do_cabecalho(const Fonte& fonte, int linhas_a_pular, char separador);

}  // namespace fintaro::extrato::detalhe
