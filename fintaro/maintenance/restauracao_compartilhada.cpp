/*
 * Words the warning about other connected sessions and handles the restore's mark: one function
 * writes it into the staging database before the swap, and the mark it returns is later handed to
 * another, so that this session counts the restore as its own.
 */
#include "fintaro/maintenance/restauracao_compartilhada.h"

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/livros_compartilhados.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"

namespace fintaro {

std::string AvisoOutrasSessoes(int sessoes) {
    if (sessoes <= 0) return {};
    const std::string n = std::to_string(sessoes);
    if (sessoes == 1)
        return "<br><br><b>1 outra sessão</b> do " + std::string(NomeProduto) +
               " está conectada a esta base de dados. O que foi salvo nela depois desta cópia de segurança será "
               "perdido.";
    return "<br><br><b>" + n + " outras sessões</b> do " + std::string(NomeProduto) +
           " estão conectadas a esta base de dados. O que foi salvo nelas depois desta cópia de segurança será "
           "perdido.";
}

// Without a connection there is nothing to count, so the result is empty, as for zero sessions.
std::string AvisoOutrasSessoes() { return ConexaoDb ? AvisoOutrasSessoes(OutrasSessoes(*ConexaoDb)) : std::string(); }

std::string MarcarRestauracaoNaTroca(ado::Connection& conexao, const std::string& preparo) noexcept {
    try {
        return GravarMarcaRestauracao(conexao, preparo + ".tbl_restauracao");
    } catch (...) {
        // The restore goes on; see the header.
        return {};
    }
}

void RestauracaoVista(const std::string& marca) {
    // An empty mark means the write failed, so there is nothing to register.
    if (!marca.empty()) MarcasDestaSessao().restauracao_vista(marca);
}

}  // namespace fintaro
