#pragma once
// A statement file handed from a second start of the program to the one already running for
// the same program folder (the desktop's "Abrir com" while the program is open): the second
// start leaves the file's path in a small request file of the program folder, and the running
// main window picks it up and opens the import with it as for a file dropped on it.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace fintaro {

// Whether a file's name is one of a statement the import reads (.ofx, .qfx, .csv), the
// types the program's menu entry takes.
bool NomeDeExtrato(const std::string& arquivo);

// The statement file named by a command line (one path, in quotes or not) when it is one the
// import reads (NomeDeExtrato) and a regular file; empty otherwise.
std::string ExtratoDoComando(std::string_view comando);

// The request file of a program folder.
std::string ArquivoPedidoExtrato(const std::string& pasta_programa);

// Leaves `arquivo` (made absolute) for the running instance: written whole under another name
// and then renamed, the user's alone (0600). False when it could not be written.
bool PedirExtrato(const std::string& pasta_programa, const std::string& arquivo);

// Takes the request of the program folder, if any: the request file is removed whatever it
// holds; its path is returned only when the request is a plain file of this user's, open to
// no one else, younger than `validade`, and names a statement file this user can read.
std::optional<std::string> TomarPedidoExtrato(const std::string& pasta_programa,
                                              std::chrono::seconds validade = std::chrono::minutes(10));

}  // namespace fintaro
