#include "fintaro/importacao/mapeamento.h"

#include <vector>

#include "fintaro/extrato/leitura.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro::importacao {

namespace {

vb::Ref<ado::Recordset> executar(ado::Connection& c, const std::string& texto, const std::vector<vb::Variant>& valores) {
    vb::Ref<ado::Command> cmd(new ado::Command);
    cmd->ActiveConnection(c);
    cmd->CommandText = texto;
    return cmd->Execute(nullptr, &valores);
}

// The layout's key: a digest of its header, which may be longer than a key column takes.
std::string layout(const std::string& cabecalho) { return extrato::detalhe::resumo(cabecalho).substr(1); }

// A mapping without a header line: the account's one, kept where earlier versions kept it.
std::optional<extrato::Mapeamento> sem_cabecalho(ado::Connection& c, std::int32_t conta) {
    auto rs = executar(c, "SELECT C_MAPEAMENTO FROM tbl_importacao_mapeamentos WHERE C_CODCTA = ?", {conta});
    if (rs->EOF_()) return std::nullopt;
    return extrato::Mapeamento::de_texto(rs->Fields(0).Value().to_string());
}

// The first of the mappings read whose header line is the file's.
std::optional<extrato::Mapeamento> o_do_arquivo(ado::Recordset& rs, std::string_view bytes) {
    for (; !rs.EOF_(); rs.MoveNext()) {
        auto m = extrato::Mapeamento::de_texto(rs.Fields(1).Value().to_string());
        if (!m) continue;
        m->cabecalho = rs.Fields(0).Value().to_string();
        if (extrato::cabecalho_de(bytes, *m) == m->cabecalho) return m;
    }
    return std::nullopt;
}

}  // namespace

std::optional<extrato::Mapeamento> mapeamento(ado::Connection& c, std::int32_t conta, std::string_view bytes) {
    // An account has a mapping or two: each is tried on the file's own lines.
    auto rs = executar(c,
                       "SELECT C_CABECALHO, C_MAPEAMENTO FROM tbl_importacao_layouts WHERE C_CODCTA = ? ORDER BY "
                       "C_DATA DESC, C_LAYOUT",
                       {conta});
    if (auto m = o_do_arquivo(*rs, bytes)) return m;
    return sem_cabecalho(c, conta);
}

std::optional<extrato::Mapeamento> mapeamento_do_layout(ado::Connection& c, std::string_view bytes) {
    auto rs = executar(c,
                       "SELECT C_CABECALHO, C_MAPEAMENTO FROM tbl_importacao_layouts ORDER BY C_DATA DESC, C_CODCTA, "
                       "C_LAYOUT",
                       {});
    return o_do_arquivo(*rs, bytes);
}

std::optional<extrato::Mapeamento> mapeamento(ado::Connection& c, std::int32_t conta) {
    auto rs = executar(c,
                       "SELECT C_CABECALHO, C_MAPEAMENTO FROM tbl_importacao_layouts WHERE C_CODCTA = ? ORDER BY "
                       "C_DATA DESC, C_LAYOUT LIMIT 1",
                       {conta});
    if (!rs->EOF_()) {
        auto m = extrato::Mapeamento::de_texto(rs->Fields(1).Value().to_string());
        if (m) m->cabecalho = rs->Fields(0).Value().to_string();
        if (m) return m;
    }
    return sem_cabecalho(c, conta);
}

void guardar_mapeamento(ado::Connection& c, std::int32_t conta, const extrato::Mapeamento& m) {
    if (m.cabecalho.empty()) {
        executar(c,
                 "INSERT INTO tbl_importacao_mapeamentos (C_CODCTA, C_MAPEAMENTO) VALUES (?, ?) ON DUPLICATE KEY "
                 "UPDATE C_MAPEAMENTO = VALUES(C_MAPEAMENTO)",
                 {conta, m.para_texto()});
        return;
    }
    // One row per account and layout, unique in the database: two PCs saving at once keep one.
    executar(c,
             "INSERT INTO tbl_importacao_layouts (C_CODCTA, C_LAYOUT, C_CABECALHO, C_MAPEAMENTO, C_DATA) VALUES "
             "(?, ?, ?, ?, NOW()) ON DUPLICATE KEY UPDATE C_CABECALHO = VALUES(C_CABECALHO), C_MAPEAMENTO = "
             "VALUES(C_MAPEAMENTO), C_DATA = VALUES(C_DATA)",
             {conta, layout(m.cabecalho), m.cabecalho, m.para_texto()});
}

}  // namespace fintaro::importacao
