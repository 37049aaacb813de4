#pragma once
// Pairing: which line of another of the person's accounts, imported already, a statement line
// is the other side of; the two become one transfer between the accounts. Only with evidence:
// lines of opposite sign dated the same day or one business day apart, and the lines say so -
// a transfer, PIX, TED or DOC naming the holder or the other account's number, or one of the
// person's rules naming the other account. A cash withdrawal, or a PIX (TED, DOC) from or to a
// third person, never pairs: one amount on two near days is no evidence.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/candidatos.h"
#include "fintaro/importacao/regras.h"
#include "fintaro/importacao/revisao.h"
#include "fintaro/vencimentos/calendario.h"

namespace fintaro::importacao {

// An account of the person's as a line may name it.
struct ContaDaPessoa {
    std::int32_t codigo = 0;
    std::string numero;  // the account or card number as registered
};

// What the lines of a transfer say. Pure: no database.
class Evidencias {
public:
    // `titulares`: the person's names (the cards' printed names, the users'); `regras`: the
    // rules, of which those naming an account (Regra::conta) count.
    Evidencias(std::vector<std::string> titulares, std::vector<ContaDaPessoa> contas, std::vector<Regra> regras);

    // A cash withdrawal ("SAQUE ATM 24H").
    static bool saque(std::string_view descricao);
    // Transfer wording: a transfer, PIX, TED, DOC or TEF.
    static bool fala_de_transferencia(std::string_view descricao);
    // The description names one of the person's names (its first and last word at least).
    bool nomeia_titular(std::string_view descricao) const;
    // The person a transfer's description names (nome_transferencia) is someone else.
    bool de_terceiro(std::string_view descricao) const;
    // The description names the account's number, with or without its check digit.
    bool nomeia_conta(std::string_view descricao, std::int32_t conta) const;
    // The account one of the rules that fit the description names (0: none).
    std::int32_t conta_da_regra(std::string_view descricao) const;

    // Whether a line of account `conta_a` saying `a` and one of `conta_b` saying `b` (opposite
    // signs, near days) are one transfer.
    bool transferencia(std::string_view a, std::int32_t conta_a, std::string_view b, std::int32_t conta_b) const;

    // One more of the person's names.
    void incluir_titular(std::string_view nome);
    // Whether a name of the person's is known that a description can be found to name (two
    // words at least: a user called "Ana" names no one).
    bool conhece_titular() const { return !titulares_.empty(); }
    // The name as the comparison takes it, its first and last words ("jose silva"); empty when
    // it has fewer than two.
    static std::string chave_do_nome(std::string_view nome);

private:
    std::vector<std::vector<std::string>> titulares_;  // each name's words, accents aside
    std::vector<ContaDaPessoa> contas_;
    std::vector<Regra> regras_;
};

// Days `a` and `b` the same, or one the business day next to the other (a Friday and the
// Monday after; a Saturday and the Monday).
bool dias_vizinhos(vencimentos::Dia a, vencimentos::Dia b, const vencimentos::Calendario& calendario);

// The lines of the other accounts near the statement's lines dated from `de` to `ate` (day
// serials), imported as entries or transfers, that a line of `conta` may be the other side of;
// each taken by one line at most.
class Pareamento {
public:
    Pareamento(detalhe::Sql& sql, std::int32_t conta, std::int64_t de, std::int64_t ate);
    // The line made the other side of the untaken line of its amount (opposite sign) nearest in
    // date that the evidence allows; false when there is none.
    bool parear(LinhaRevisao& linha);

    // The name a transfer's lines give that, were it the person's, would pair the most lines
    // left unpaired (none when the person's name is known or the name was answered before),
    // with how many: with no user and no card naming the holder, the person is asked once.
    const std::string& titular_provavel() const { return provavel_; }
    int linhas_do_provavel() const { return linhas_provavel_; }

private:
    Candidato* par(LinhaRevisao& linha, const Evidencias& evidencias);
    void supor_titular(LinhaRevisao& linha);

    std::int32_t conta_;
    Candidatos pares_;
    Evidencias evidencias_;
    vencimentos::Calendario calendario_;
    std::set<std::string> respondidos_;  // names the person answered (theirs or someone else's), by chave_do_nome
    std::map<std::string, std::pair<std::string, int>> supostos_;  // key -> the name as written, lines it pairs
    std::string provavel_;
    int linhas_provavel_ = 0;
};

// The person's answer to whether `nome` is theirs (the holder of the accounts), kept.
void responder_titular(ado::Connection&, const std::string& nome, bool proprio);

}  // namespace fintaro::importacao
