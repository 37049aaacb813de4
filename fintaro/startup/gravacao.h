#pragma once
// A save that outlives a lost link to the server. What a person typed stays on the screen
// until it is stored: when the link breaks during a save, the person is asked whether to try
// again (or to end the program); trying again makes a new link and repeats the save in a
// transaction of its own, unless the first one went through already.
//
// That last case is the commit whose answer was lost: the server committed, the link broke
// before the program heard it. Each save therefore writes a mark of its own (this program
// run's row of tbl_marcas_gravacao, with the save's number) in its transaction, so the mark is
// there exactly when the save is. Before the mark is read, the link that made the save must be
// gone from the server for good, or its commit could still arrive after the look: the link
// that writes the mark takes the run's named lock (in the transaction, so on the link that
// commits), and the new link ends the old one (KILL) and waits for that lock. Only then is the answer certain: the mark is there (the save is stored; it is not
// written again) or not (nothing of it is stored; it is made again).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "fintaro/startup/desfecho.h"
#include "fintaro/startup/modErros.h"
#include "platform/base/error.h"

namespace fintaro {

// The road with its result as text (the thin form the typed GravarComReconexao<T> below stands
// on; kept for callers not yet on the typed one). Runs `gravar`, a screen's save: it opens its
// transaction (TransacaoDb), writes, calls MarcarGravacao just before its commit, and commits. A lost link is asked about
// (PerguntarReconexao) and, when the person tries again, the link is made again and the save
// either found committed or run again; errors of any other kind go to the caller as they are,
// after the save's roll back. Returns what MarcarGravacao recorded when an earlier run of the
// save turned out to be committed (the caller reads what it stored from it), nullopt when
// `gravar` itself ran through (or returned before its commit, having saved nothing).
// Deletes and other actions a person chose run through it the same way (`pendente`: the
// question's words).
std::optional<std::string> GravarComReconexao(std::string_view objeto, std::string_view procedimento,
                                              const std::function<void()>& gravar,
                                              Pendente pendente = Pendente::Digitado);

// Inside GravarComReconexao: writes the save's mark into the open transaction, with
// `resultado`, what a repeat needs to know of a save that was committed (its keys). Outside
// one it does nothing.
void MarcarGravacao(const std::string& resultado);

// Whether the error is the link to the server lost or refused (a server stopped, killed or
// unreachable), as opposed to a statement the server refused.
bool ErroDeConexao(const vb::Error& erro);

// How the value a save gives is kept in its mark (MarcarResultado) and read back from it when a
// repeat finds an earlier run of the save committed.
template <class T>
struct MarcaDe;
template <>
struct MarcaDe<Nada> {
    static std::string escrever(Nada) { return "1"; }
    static Nada ler(const std::string&) { return {}; }
};
template <>
struct MarcaDe<bool> {
    static std::string escrever(bool v) { return v ? "1" : "0"; }
    static bool ler(const std::string& t) { return t == "1"; }
};
template <>
struct MarcaDe<std::int32_t> {
    static std::string escrever(std::int32_t v) { return std::to_string(v); }
    static std::int32_t ler(const std::string& t) { return static_cast<std::int32_t>(std::stol(t)); }
};
template <>
struct MarcaDe<std::int64_t> {
    static std::string escrever(std::int64_t v) { return std::to_string(v); }
    static std::int64_t ler(const std::string& t) { return std::stoll(t); }
};
// An outcome of the program's own kinds (Situacao, ResultadoExclusao...), by its number.
template <class T>
    requires std::is_enum_v<T>
struct MarcaDe<T> {
    static std::string escrever(T v) { return std::to_string(static_cast<long long>(v)); }
    static T ler(const std::string& t) { return static_cast<T>(std::stoll(t)); }
};

// Inside GravarComReconexao<T>: the save's mark, with the value the save gives, written into its
// open transaction just before its commit. Outside one it does nothing.
template <class T>
void MarcarResultado(const T& valor) {
    MarcarGravacao(MarcaDe<T>::escrever(valor));
}

// The road as one value: `gravar` opens its transaction, writes, calls MarcarResultado with what
// it gives just before its commit, commits, and returns that; a body that finds nothing to write
// returns its value without a mark. A lost link is asked about and the save made again or found
// committed (its value then read from its mark), as above. Done: the value; refused: the
// server's refusal (after the roll back); given up: the person ended the program at the
// question. Deletes and other actions a person chose the same way (`pendente`).
template <class T>
Desfecho<T> GravarComReconexao(std::string_view objeto, std::string_view procedimento,
                               const std::function<T()>& gravar, Pendente pendente = Pendente::Digitado) {
    std::optional<T> dado;
    std::optional<std::string> marca;
    try {
        marca = GravarComReconexao(objeto, procedimento, std::function<void()>([&] { dado.emplace(gravar()); }),
                                   pendente);
    } catch (const vb::Error& e) {
        if (ErroDeConexao(e)) return Desfecho<T>::desistido(e);
        return Desfecho<T>::recusado(e);
    }
    if (marca) return Desfecho<T>::feito(MarcaDe<T>::ler(*marca));
    return Desfecho<T>::feito(std::move(*dado));
}

// A read on the same road: `ler` reads (a read whose link is lost asks the lost link's question
// and reads again, InstalarLeiturasComReconexao); done: what it read; refused: the server's
// refusal; given up: the person ended the program at the question (or, inside a
// LeituraSilenciosa, the link is still lost: the look waits for its next turn).
template <class T>
Desfecho<T> LerComReconexao(const std::function<T()>& ler) {
    try {
        return Desfecho<T>::feito(ler());
    } catch (const vb::Error& e) {
        if (ErroDeConexao(e)) return Desfecho<T>::desistido(e);
        return Desfecho<T>::recusado(e);
    }
}

// How the link is made again (tests replace it): by default ConectarDb without its messages.
inline std::function<bool()> ReconectarDb;

// The one way back to the server after a lost link: ReconectarDb (ConectarDb without its
// messages). True when the link is back; otherwise `falha` (when given) receives why the new
// link failed (a server back without TLS, say), or is emptied when that is not known.
bool Reconectar(std::shared_ptr<const vb::Error>* falha = nullptr);

// Reads on the same road: a read that loses its link outside a transaction (the main window's
// lists, a statement, a report, a register's list...) asks the lost link's question
// (Pendente::Leitura); Sim makes the link again and reads once more, Não ends the program as
// any lost link's question does. What a form holds stays on it meanwhile. Installed once (the
// first connection installs it); reads inside GravarComReconexao are left to it.
void InstalarLeiturasComReconexao();

// While one lives, a read that loses its link asks nothing and fails as before: work that runs
// on its own (the main window's look at the books, the midnight timer, what follows a save)
// waits quietly for its next turn instead of putting a question in front of the person.
class LeituraSilenciosa {
public:
    LeituraSilenciosa();
    ~LeituraSilenciosa();
    LeituraSilenciosa(const LeituraSilenciosa&) = delete;
    LeituraSilenciosa& operator=(const LeituraSilenciosa&) = delete;
};

}  // namespace fintaro
