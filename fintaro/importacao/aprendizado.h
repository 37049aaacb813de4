#pragma once
// Categories that learn: what the review proposes for each new line of a statement (category
// and contact, with the reason), from the person's rules, matched on the line's shop (lojas.h),
// and from the person's earlier entries of that shop, imported or typed; and a choice made on
// one line (or on several selected together) carried to the file's other lines of that shop.
//
// The books are read once (ler_conhecimento); the proposal itself is pure work on what was read
// (propor), so the review can run it again at once when the person edits a rule.
//
// Proposals, in order, for the category and the contact each:
//   1. a rule of the person's (tbl_importacao_regras): the most particular that takes the line
//      (the longest text first; the first made among equals). A rule takes a line when its
//      text, folded, is in the line's shop as whole words ("contém posto shell": "AUTO POSTO
//      SHELL"), or - as rules always did - in the whole description ("começa com": at its start);
//   2. the person's earlier entries of the same shop and direction (an expense proposes from
//      expenses): of this account when it has any, else of every account; the category (the
//      contact) the most of them had, the latest among equals. Earlier entries are those dated
//      within `dias_antes` of the file's first line and up to a month after its last, the
//      latest `limite` of them;
//   3. for the contact of a PIX or transfer: the payee's name among the contacts
//      (contatos_pix.h), else the name as a new contact to make (contato_novo).
// A line that names no shop (Loja::sem_loja: "PIX RECEBIDO", the wording every payer's line
// shares) is proposed nothing from earlier entries and carries no choice to other lines, unless
// the person writes its "contém"; a rule the person made of such a text still takes it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/contatos_pix.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/lojas.h"

namespace ado {
class Connection;
}

namespace fintaro::importacao {

// Where a line's category or contact came from.
enum class Origem : std::uint8_t {
    Nenhuma = 0,
    Regra = 1,        // a rule (Proposta::regra)
    Lancamentos = 2,  // earlier entries of the shop (Proposta::lancamentos of them)
    Nome = 3,         // the contact whose name the PIX/transfer line gives
    Escolha = 4,      // the person chose it on this line
    MesmaLoja = 5,    // the person's choice on another line of the file (Proposta::linha_escolhida)
};

struct Proposta {
    Loja loja;                  // loja.texto: the "contém" a rule made from this line would hold,
                                // editable by the person before the save
    bool saida = false;         // the line takes money out of the account
    std::string dobrada;        // the whole description folded (dobrar), as rules look in it
    std::int32_t categoria = 0, contato = 0;  // 0: none
    Origem origem_categoria = Origem::Nenhuma, origem_contato = Origem::Nenhuma;
    std::string contato_novo;   // a PIX/transfer's payee in no contact: the contact to make
    bool criar_contato = false; // the person agreed to make contato_novo: on this line
                                // (origem_criar Escolha) or on another line of the shop that
                                // proposes the same name (MesmaLoja, linha_criar); no rule is
                                // kept of it (the contact made is found by its name next time)
    Origem origem_criar = Origem::Nenhuma;
    std::size_t linha_criar = 0;
    std::int32_t regra = 0;     // Origem::Regra: the rule, its text and kind
    std::string regra_texto;
    bool regra_comeca_com = false;
    int lancamentos = 0;        // Origem::Lancamentos: how many earlier entries had the category
    std::size_t linha_escolhida = 0;  // Origem::MesmaLoja: the line the person chose on
    // The new entry's split: the rule's learnt one in its proportions of this line's amount
    // (Origem::Regra), or the one the person gave this line (Origem::Escolha); none: not split.
    std::vector<Parte> partes;
    Origem origem_partes = Origem::Nenhuma;
};

// What the books hold that proposes: the rules, the contacts and the earlier entries.
struct Anterior {
    std::string historico;
    bool saida = false;  // an expense; else an income
    std::int32_t lancamento = 0;  // C_CODFIN: an entry of several instalments counts once
    std::int32_t conta = 0, categoria = 0, contato = 0;  // 0: none (or deleted since)
    std::int64_t dia = 0;  // serial day of the instalment
};
struct Conhecimento {
    std::vector<Regra> regras;
    std::vector<Contato> contatos;
    std::vector<Anterior> anteriores;  // the latest first
};

struct OpcoesAprendizado {
    int dias_antes = 400;   // how far before the file's first line earlier entries are read
    int limite = 20000;     // at most this many earlier entries (the latest): a household's
                            // thirteen months are a few thousand; the books of a firm keep
                            // the review within a fraction of a second
};

// Reads the rules, the contacts and the earlier entries within reach of the lines' dates.
Conhecimento ler_conhecimento(ado::Connection&, const std::vector<extrato::Lancamento>& linhas,
                              const OpcoesAprendizado& = {});

// One proposal per line, in the lines' order. Lines the review does not make new entries of
// (paid rows, transfers, already imported) get one too; the review shows it for its Novo
// lines only.
std::vector<Proposta> propor(const Conhecimento&, std::int32_t conta, const std::vector<extrato::Lancamento>& linhas);
std::vector<Proposta> propor(ado::Connection&, std::int32_t conta, const std::vector<extrato::Lancamento>& linhas,
                             const OpcoesAprendizado& = {});
// The same for a review's lines (their statement lines), read where they are.
std::vector<Proposta> propor(const Conhecimento&, std::int32_t conta, const std::vector<LinhaRevisao>& linhas);
std::vector<Proposta> propor(ado::Connection&, std::int32_t conta, const std::vector<LinhaRevisao>& linhas,
                             const OpcoesAprendizado& = {});

// What the person set on one line or on several selected lines; what is not set stays.
struct Escolha {
    std::optional<std::int32_t> categoria;  // 0: no category
    std::optional<std::int32_t> contato;    // 0: no contact (and no new one)
    std::optional<std::string> contem;      // the rule's text as the person edited it
    // Consent (or its withdrawal) to make the new contact each line proposes (contato_novo).
    std::optional<bool> criar_contato;
};

// Sets the choice on each of `linhas` (Origem::Escolha) and carries it to every other line of
// the same direction that a rule of its text ("contém", the line's shop unless edited) would
// take, where the person has not chosen that field himself (Origem::MesmaLoja); the consent to
// make a new contact carries to the lines that propose the same name (one contact made for all
// of them by the save). Lines for which
// `aceita` says false (not new entries in the review) are left alone, chosen or not. Returns
// every line changed: the chosen ones first, in `linhas` order, then the others in file order.
std::vector<std::size_t> escolher(std::vector<Proposta>&, const std::vector<std::size_t>& linhas, const Escolha&,
                                  const std::function<bool(std::size_t)>& aceita = {});

// A new entry of the review as its proposal stands, for the save: the category, the contact
// (or the one to make, with the person's consent to make it), the rule that
// proposed them, and the rule to keep (lembrar) with the shop's "contém" when the person chose
// the category or the contact on a line that names a shop.
void tomar_proposta(const Proposta&, LinhaRevisao&);

// The reason shown beside a line ("Regra: contém \"posto shell\"", "3 lançamentos anteriores
// de POSTO SHELL", "Contato pelo nome MARIA S", "Novo contato: MARIA SOUZA", "Escolhido na
// linha 4"); empty when nothing was proposed. Lines are counted from 1.
std::string motivo(const Proposta&);

}  // namespace fintaro::importacao
