#pragma once
// Statement files handed from a second start of the program to the one already running for
// the same program folder (the desktop's "Abrir com" while the program is open, which starts
// the program once per file): each second start leaves its file's path as a request of its own
// in a folder of requests of the program folder, and the running main window takes them in the
// order they came and opens the import with them as for files dropped on it.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace fintaro {

// Whether a file's name is one of a statement the import reads (.ofx, .qfx, .csv) or of
// another program's books (.qif), the types the program's menu entry takes; blanks after the
// type too ("extrato.ofx ").
bool NomeDeExtrato(const std::string& arquivo);
// Whether it names another program's books (.qif), which the import takes as a whole.
bool NomeDeLivros(const std::string& arquivo);

// The statement file named by a command line (one path, in quotes or not) when it is one the
// import reads (NomeDeExtrato) and a regular file; empty otherwise.
std::string ExtratoDoComando(std::string_view comando);

// The folder of requests of a program folder.
std::string PastaPedidosExtrato(const std::string& pasta_programa);

// Whether `arquivo` (absolute) is a request the running program takes: no line break or byte
// zero in its name, not too long, a statement file this user can read.
bool PedidoAceitavel(const std::string& arquivo);

// Leaves `arquivo` (made absolute) for the running instance as a request of its own: written
// whole under another name and then renamed, the user's alone (0600) in a folder of the user's
// alone (0700). False when the running one would refuse it (PedidoAceitavel) or it could not be
// written.
bool PedirExtrato(const std::string& pasta_programa, const std::string& arquivo);

// Takes the requests of the program folder, oldest first, at most `maximo` of them (the rest
// wait for the next call; `restam` says whether any do): each request file is removed whatever
// it holds; a path is returned only when the request is a plain file of this user's, open to no
// one else, younger than `validade`, and names a file PedidoAceitavel takes.
std::vector<std::string> TomarPedidosExtrato(const std::string& pasta_programa,
                                             std::chrono::seconds validade = std::chrono::minutes(10),
                                             std::size_t maximo = static_cast<std::size_t>(-1), bool* restam = nullptr);

}  // namespace fintaro
