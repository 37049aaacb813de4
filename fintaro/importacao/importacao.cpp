#include "fintaro/importacao/importacao.h"

#include "fintaro/importacao/apoio.h"

namespace fintaro::importacao {

using namespace detalhe;

std::optional<extrato::Mapeamento> mapeamento(ado::Connection& c, std::int32_t conta) {
    Sql sql{c};
    auto rs = sql("SELECT C_MAPEAMENTO FROM tbl_importacao_mapeamentos WHERE C_CODCTA = ?", {conta});
    if (rs->EOF_()) return std::nullopt;
    return extrato::Mapeamento::de_texto(rs->Fields(0).Value().to_string());
}

void guardar_mapeamento(ado::Connection& c, std::int32_t conta, const extrato::Mapeamento& m) {
    Sql sql{c};
    sql("INSERT INTO tbl_importacao_mapeamentos (C_CODCTA, C_MAPEAMENTO) VALUES (?, ?) ON DUPLICATE KEY UPDATE "
        "C_MAPEAMENTO = VALUES(C_MAPEAMENTO)",
        {conta, m.para_texto()});
}

}  // namespace fintaro::importacao
