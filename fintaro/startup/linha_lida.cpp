/*
 * Copies a row's column names and raw values for comparison with a row read later, and holds a
 * transaction on the shared ConexaoDb that is rolled back unless confirmed.
 */
#include "fintaro/startup/linha_lida.h"

#include "fintaro/startup/conexao.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro {

LinhaLida::LinhaLida(ado::Recordset& rs) {
    colunas_.reserve(rs.FieldCount());
    for (std::size_t i = 0; i < rs.FieldCount(); ++i) {
        ado::Field& f = rs.Fields(i);
        colunas_.emplace_back(f.Name(), f.raw());
    }
}

bool LinhaLida::igual(ado::Recordset& rs) const {
    if (rs.EOF_() || rs.BOF() || rs.FieldCount() != colunas_.size()) return false;
    for (std::size_t i = 0; i < colunas_.size(); ++i) {
        ado::Field& f = rs.Fields(i);
        if (f.Name() != colunas_[i].first) return false;
        auto v = f.raw_view();
        const auto& lido = colunas_[i].second;
        // No value matches only no value: against an empty string the first test already differs,
        // and two absent values are never dereferenced.
        if (v.has_value() != lido.has_value() || (v && *v != *lido)) return false;
    }
    return true;
}

TransacaoDb::TransacaoDb() {
    ExigirConexao("ADODB.Connection");
    ConexaoDb->BeginTrans();
    aberta_ = true;
}

TransacaoDb::~TransacaoDb() { desfazer(); }

void TransacaoDb::confirmar() {
    if (!aberta_) return;
    // Cleared before the commit, so if CommitTrans throws, the destructor's desfazer returns at
    // once and sends no rollback.
    aberta_ = false;
    ConexaoDb->CommitTrans();
}

void TransacaoDb::desfazer() noexcept {
    if (!aberta_) return;
    aberta_ = false;
    try {
        if (ConexaoDb) ConexaoDb->RollbackTrans();
    } catch (const vb::Error&) {
        // A link lost inside the transaction took it with it: the server rolled back.
    }
}

}  // namespace fintaro
