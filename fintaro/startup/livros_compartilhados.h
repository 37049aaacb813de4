#pragma once
// Books that several computers share on one server: how many other sessions of the program
// are connected to them, the mark a restore leaves for the others, and the count of changes
// that every write adds in its own transaction (tbl_alteracoes), which each session reads every
// few seconds to learn of another's saves and restores.

#include <string>

#include "platform/com/event.h"

namespace ado {
class Connection;
}

namespace fintaro {

// The sessions of the program on these books other than this one: those that hold a slot of
// MarcarPresenca (any account's), or the links of this account to the same database in the
// server's process list (sessions of earlier versions, which hold none), whichever are more.
// 0 when neither can be read.
int OutrasSessoes(ado::Connection& conexao);
// This program's link takes (or keeps) a slot among the sessions on its books, which the
// others count. Called at each connection and at each look at the books, so a link that the
// client made again by itself takes one again. Raises nothing.
void MarcarPresenca(ado::Connection& conexao);

// 32 random hexadecimal digits (the marks' values and each run's name in them).
std::string MarcaAleatoria();

// Writes a new restore mark into `tabela` (tbl_restauracao, or that of another database
// named in full: a restore's staging one, whose swap brings the mark in with the restored
// tables, whole or not at all); returns it. Raises when the server refuses it.
std::string GravarMarcaRestauracao(ado::Connection& conexao, const std::string& tabela = "tbl_restauracao");
// Writes a new restore mark on the connection's books and takes it as seen by this session
// (MarcasDestaSessao). Raises when the server refuses it.
void MarcarRestauracao(ado::Connection& conexao);

// What changed on the server since a session last read the marks.
struct MudancasLivros {
    bool restaurados = false;  // another session restored a backup
    bool alterados = false;    // something of the books changed (any table the program shows)
};

// The marks as a session last read them: the first reading (and the first after `esquecer`)
// reports nothing and only keeps them.
class MarcasLivros {
public:
    MudancasLivros ler(ado::Connection& conexao);
    void esquecer() { *this = {}; }
    // This session's own restore: not news to it.
    void restauracao_vista(std::string marca) { restauracao_ = std::move(marca); }

private:
    bool lidas_ = false;
    std::string restauracao_, livros_;
};
// This session's.
MarcasLivros& MarcasDestaSessao();

// Told when the main window's look at the marks found the books changed or restored since its
// last look (another computer's save, or this one's): open forms read again the lists they
// offer, keeping what is typed and chosen in them.
com::Event<>& LivrosMudaram();

// Drops the save marks of runs over a week old (books of an earlier version get the marks'
// tables from CriarTabelasQueFaltam first). Swallows every failure.
void PrepararMarcas(ado::Connection& conexao);

}  // namespace fintaro
