/*
 * Labels the database session through two user variables, and trims the history table by age in
 * batches, with a number of years read from the settings.
 */
#include "fintaro/startup/identidade.h"

#include <unistd.h>

#include <climits>
#include <cstdint>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/data/connection.h"

namespace fintaro {

std::string NomeDoComputador() {
    // The last byte stays zero, so a name cut short by gethostname still ends.
    char nome[HOST_NAME_MAX + 1] = {};
    if (gethostname(nome, sizeof nome - 1) != 0 || nome[0] == '\0') return "localhost";
    return nome;
}

void IdentificarSessao(ado::Connection& conexao, const std::string& usuario, const std::string& computador) {
    conexao.SessionStatement("SET @fintaro_usuario = '" + conexao.escape(usuario) + "', @fintaro_computador = '" +
                             conexao.escape(computador) + "'");
}

void IdentificarSessaoDoPrograma() {
    if (!ConexaoDb) return;
    try {
        IdentificarSessao(*ConexaoDb, NomeUsuario, NomeDoComputador());
    } catch (const vb::Error&) {
    }
}

int AnosDoHistorico() {
    try {
        const std::string t = vb::Trim(Qj().QJ_INILer(ArquivoConfig(), SecaoHistorico, ChaveAnosHistorico));
        // Four digits at most keep stoi from overflowing: "0007" gives 7, while "-3" and "12345"
        // give the default.
        if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789") != std::string::npos) return AnosHistoricoPadrao;
        const int anos = std::stoi(t);
        return anos >= 1 ? anos : AnosHistoricoPadrao;
    } catch (const vb::Error&) {
        return AnosHistoricoPadrao;
    }
}

void LimparHistoricoAntigo(ado::Connection& conexao, int anos) {
    // With 0 the cutoff would be now, and every change up to this moment would go.
    if (anos < 1) return;
    const std::string sql = "DELETE FROM tbl_financeiro_historico WHERE C_DATA < NOW() - INTERVAL " +
                            std::to_string(anos) + " YEAR ORDER BY C_DATA LIMIT 5000";
    for (;;) {
        std::int64_t apagadas = 0;
        conexao.Execute(sql, &apagadas);
        // A batch below the limit was the last: 12000 old rows go as 5000, 5000 and 2000.
        if (apagadas < 5000) return;
    }
}

}  // namespace fintaro
