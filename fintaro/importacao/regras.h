#pragma once
// The person's rules (a description that contains, or starts with, a text proposes its contact
// and category, or the account a transfer is with, and tags the entries made of its lines) and
// the name a PIX line gives.

#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/entries/partes.h"
#include <string_view>
#include <vector>

#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/revisao.h"

namespace fintaro::importacao {

struct Regra {
    std::int32_t codigo = 0;
    std::string texto;
    bool comeca_com = false;  // else: the description contains texto
    std::int32_t contato = 0, categoria = 0;
    std::int32_t conta = 0;  // the line is a transfer with this other account of the person's (0: none)
    std::string etiquetas;   // the tags the entries made of its lines get, a comma between them
    // The split learnt from a line the person split, its amounts as they were then (none: the
    // rule splits nothing).
    std::vector<Parte> partes;
};
// Whether the rule fits the description (letter case aside).
bool regra_serve(const Regra&, std::string_view descricao);
// `so_com_etiquetas`: only the rules that tag, without their splits (one read, for a save).
std::vector<Regra> regras(ado::Connection&, bool so_com_etiquetas = false);
// codigo 0 adds; the rule's code. Each in a transaction of its own, which carries the mark
// (the rule's code, "1") when run by GravarComReconexao.
std::int32_t salvar_regra(ado::Connection&, const Regra&);
void excluir_regra(ado::Connection&, std::int32_t codigo);
// The tags the rules that fit `descricao` give (every such rule's, each name once).
std::vector<std::string> etiquetas_das_regras(const std::vector<Regra>& regras, std::string_view descricao);

// The person a transfer's description names: "Pix enviado - NOME", "Pix recebido - NOME",
// "Transferência enviada pelo Pix - NOME - …", "TED recebida - NOME" (up to a further " - "),
// "PIX TRANSF NOME 03/12"; empty for any other description.
std::string nome_transferencia(const std::string& descricao);

}  // namespace fintaro::importacao
