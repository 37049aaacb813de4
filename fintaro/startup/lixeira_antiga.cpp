#include "fintaro/startup/lixeira_antiga.h"

#include <algorithm>
#include <string>

#include "fintaro/startup/conexao.h"
#include "platform/base/ini.h"
#include "platform/data/connection.h"

namespace fintaro {

int DiasNaLixeira() {
    const std::string t = vb::ini_read(ArquivoConfig(), "Lixeira", "Dias", "");
    if (t.empty() || t.size() > 5 || !std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return DiasNaLixeiraPadrao;
    return std::stoi(t);
}

void DescartarLixeiraAntiga(ado::Connection& conexao, std::optional<int> dias) {
    // A whole number from the program, never outside text.
    const std::string onde =
        dias ? "i.C_DATA < NOW() - INTERVAL " + std::to_string(std::max(*dias, 0)) + " DAY" : std::string("1 = 1");
    conexao.BeginTrans();
    try {
        // The items locked first, by their key alone, as a restore locks its item before its
        // rows: an emptying (or this clearing at a start) and a restore, or two emptyings, on two
        // PCs wait for each other, never each for the other's rows or index entries.
        conexao.Execute("SELECT i.C_CODLIX FROM tbl_lixeira i FORCE INDEX (PRIMARY) WHERE " + onde +
                        " ORDER BY i.C_CODLIX FOR UPDATE");
        conexao.Execute("DELETE l FROM tbl_lixeira_linhas l JOIN tbl_lixeira i ON i.C_CODLIX = l.C_CODLIX WHERE " + onde);
        conexao.Execute("DELETE i FROM tbl_lixeira i WHERE " + onde);
        conexao.CommitTrans();
    } catch (...) {
        try {
            conexao.RollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

}  // namespace fintaro
