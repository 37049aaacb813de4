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

std::string LinhasGuardadas(const std::string& onde) {
    return "(SELECT g.C_CODLIN, g.C_CODLIX, g.C_TABELA, j.C_VALORES FROM tbl_lixeira_linhas g, JSON_TABLE(IF(JSON_TYPE("
           "g.C_VALORES) = 'ARRAY', g.C_VALORES, CONCAT('[', g.C_VALORES, ']')), '$[*]' COLUMNS (C_VALORES JSON PATH '$')) j "
           "WHERE " + onde + ")";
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
        // A receipt stays while its entry is in the bin, to come back with it; once the entry
        // is neither in the books nor in the bin nothing can bring it back, and its bytes go.
        // Receipts of entries gone before this rule existed go at the same time.
        conexao.Execute(
            "DELETE t FROM tbl_comprovantes t WHERE NOT EXISTS (SELECT 1 FROM tbl_financeiro f WHERE f.C_CODFIN = "
            "t.C_CODFIN) AND NOT EXISTS (SELECT 1 FROM " + LinhasGuardadas("g.C_TABELA = 'tbl_financeiro'") +
            " l WHERE CAST(JSON_VALUE(l.C_VALORES, '$.C_CODFIN') AS SIGNED) = t.C_CODFIN)");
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
