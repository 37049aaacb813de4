#include "fintaro/importacao/somas_do_lote.h"

#include <vector>

namespace fintaro::importacao::detalhe {

SomasDoLote::SomasDoLote(Sql& sql) : sql_(sql) {
    sql_("SET @fintaro_lote_soma = 1, @fintaro_lote_saldos = NULL, @fintaro_lote_orcamento = NULL");
    ligado_ = true;
}

SomasDoLote::~SomasDoLote() {
    try {
        desligar();
    } catch (const vb::Error&) {
        // A link lost takes the session, and the setting with it.
    }
}

void SomasDoLote::desligar() {
    if (!ligado_) return;
    ligado_ = false;
    sql_("SET @fintaro_lote_soma = NULL, @fintaro_lote_saldos = NULL, @fintaro_lote_orcamento = NULL");
}

void SomasDoLote::perguntar_gatilhos() {
    if (!ligado_ || perguntado_) return;
    perguntado_ = true;
    auto rs = sql_("SELECT IFNULL(@fintaro_lote_saldos, 0), IFNULL(@fintaro_lote_orcamento, 0)");
    saldos_ = i64(rs->Fields(0).Value()) == 1;
    orcamento_ = i64(rs->Fields(1).Value()) == 1;
    if (orcamento_)
        for (auto c = sql_("SELECT C_CODCTA FROM tbl_contas WHERE C_FORA_ORCAMENTO = 1"); !c->EOF_(); c->MoveNext())
            fora_do_orcamento_.insert(static_cast<std::int32_t>(i64(c->Fields(0).Value())));
}

void SomasDoLote::saldo(std::int32_t conta, std::int64_t centavos) {
    if (saldos_) soma_[conta] += centavos;
}

void SomasDoLote::realizado(std::int32_t conta, int tipo, std::int32_t categoria, int ano, int mes,
                            std::int64_t centavos) {
    if (orcamento_ && !fora_do_orcamento_.count(conta)) realizado_[{tipo, categoria, ano, mes}] += centavos;
}

void SomasDoLote::somar() {
    std::vector<vb::Variant> v;
    for (const auto& [conta, centavos] : soma_)
        if (centavos != 0) v.insert(v.end(), {conta, de_centavos(centavos)});
    if (!v.empty())
        sql_("INSERT INTO tbl_saldos_contas (C_CODCTA, C_SALDO) VALUES " + marcas(v.size() / 2, "(?, ?)") +
                 " ON DUPLICATE KEY UPDATE C_SALDO = C_SALDO + VALUES(C_SALDO)",
             v);
    for (auto it = realizado_.begin(); it != realizado_.end();) {
        v.clear();
        std::size_t n = 0;
        for (; it != realizado_.end() && n < Bloco; ++it, ++n) {
            const auto& [tipo, categoria, ano, mes] = it->first;
            v.insert(v.end(), {tipo, categoria, ano, mes, de_centavos(it->second)});
        }
        sql_("INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES " +
                 marcas(n, "(?, ?, ?, ?, ?)") + " ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR)",
             v);
    }
    soma_.clear();
    realizado_.clear();
    if (mudou_)
        sql_("INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1) ON DUPLICATE "
             "KEY UPDATE C_CONTADOR = C_CONTADOR + 1");
    mudou_ = false;
}

}  // namespace fintaro::importacao::detalhe
