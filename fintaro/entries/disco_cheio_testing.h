#pragma once
// A database server on a full disk, for the tests of what a save does there: the server runs
// in a child process on a small disk of the child's own (a tmpfs in a mount namespace), with
// the program's structure opened as ConexaoDb.

#include <filesystem>
#include <functional>
#include <string>

namespace fintaro::testing {

// Runs `passo` in the child once the server is up (`base` is its disk); what `passo` returns
// comes back ("" when all went well), an exception as its text, and "SKIP ..." where this
// machine lets no process mount a disk of its own.
std::string ComServidorEmDiscoProprio(const std::function<std::string(const std::filesystem::path& base)>& passo);

// Fills the disk at `base` to its last byte (the file `base`/"outro arquivo", removed to free
// the space again), then tbl_financeiro_comp through ConexaoDb until not even a short row fits
// (rows of C_CODFIN 0). False when the table never filled.
bool EncherDisco(const std::filesystem::path& base);

}  // namespace fintaro::testing
