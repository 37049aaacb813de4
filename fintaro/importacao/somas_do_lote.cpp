#include "fintaro/importacao/somas_do_lote.h"

#include <string>
#include <vector>

namespace fintaro::importacao::detalhe {

SomasDoLote::SomasDoLote(Sql& sql) : sql_(sql) {
    sql_("SET @fintaro_lote_soma = 1, @fintaro_lote_linhas = 1, @fintaro_lote_saldos = NULL, @fintaro_lote_orcamento = "
         "NULL, @fintaro_lote_partes = NULL, @fintaro_lote_cartoes = NULL");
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
    sql_("SET @fintaro_lote_soma = NULL, @fintaro_lote_linhas = NULL, @fintaro_lote_saldos = NULL, "
         "@fintaro_lote_orcamento = NULL, @fintaro_lote_partes = NULL, @fintaro_lote_cartoes = NULL, @fintaro_lote_apagar = "
         "NULL");
}

void SomasDoLote::apagando() {
    if (ligado_) sql_("SET @fintaro_lote_apagar = 1");
}

void SomasDoLote::perguntar_gatilhos() {
    if (!ligado_ || perguntado_) return;
    perguntado_ = true;
    // One trip: the triggers' answers (the row of kind 0), then the cards' accounts (1) where the
    // triggers left the cards' marks and the accounts out of the budget (2) where they left the
    // budget's sums.
    auto rs = sql_("SELECT 0, IFNULL(@fintaro_lote_saldos, 0), IFNULL(@fintaro_lote_orcamento, 0), IFNULL(@fintaro_lote_partes, "
                   "0), IFNULL(@fintaro_lote_cartoes, 0) UNION ALL SELECT 1, C_CODCTA, 0, 0, 0 FROM tbl_cartoes WHERE "
                   "@fintaro_lote_cartoes = 1 UNION ALL SELECT 2, C_CODCTA, 0, 0, 0 FROM tbl_contas WHERE C_FORA_ORCAMENTO = 1 "
                   "AND @fintaro_lote_orcamento = 1");
    for (; !rs->EOF_(); rs->MoveNext()) {
        const std::int64_t tipo = i64(rs->Fields(0).Value()), valor = i64(rs->Fields(1).Value());
        if (tipo == 0) {
            saldos_ = valor == 1;
            orcamento_ = i64(rs->Fields(2).Value()) == 1;
            partes_ = i64(rs->Fields(3).Value()) == 1;
            cartoes_ = i64(rs->Fields(4).Value()) == 1;
        } else if (tipo == 1) {
            do_cartao_[static_cast<std::int32_t>(valor)];
        } else {
            fora_do_orcamento_.insert(static_cast<std::int32_t>(valor));
        }
    }
}

void SomasDoLote::saldo(std::int32_t conta, std::int64_t centavos) {
    if (saldos_) soma_[conta] += centavos;
}

void SomasDoLote::realizado(std::int32_t conta, int tipo, std::int32_t categoria, int ano, int mes,
                            std::int64_t centavos) {
    if (orcamento_ && !fora_do_orcamento_.count(conta)) realizado_[{tipo, categoria, ano, mes}] += centavos;
}

void SomasDoLote::linha(std::int32_t conta, std::int32_t destino, std::int32_t parcela) {
    if (!cartoes_ || do_cartao_.empty()) return;
    for (const std::int32_t c : {conta, destino})
        if (auto it = do_cartao_.find(c); c && it != do_cartao_.end()) it->second.insert(parcela);
}

void SomasDoLote::partes_das_entradas(std::int32_t primeiro, std::int32_t ultimo, std::int32_t primeira,
                                      std::int32_t ultima) {
    if (!partes_ || ultimo < primeiro) return;
    entradas_.push_back({primeiro, ultimo, primeira, ultima});
}

void SomasDoLote::mover_partes() {
    if (entradas_.empty()) return;
    // The rows' and entries' insert triggers would have moved the parts of the new rows (parts
    // left behind by a row of the same key deleted without them) and of rows already there
    // that point at a new entry. Neither is asked of the rows themselves, only of the indexes:
    // almost always there are none, and a read of every new row would cost as much as writing it.
    std::string partes, linhas, onde;
    std::vector<vb::Variant> v, w;
    for (const Entradas& e : entradas_) {
        partes += partes.empty() ? "p.C_CODFIN_COMP BETWEEN ? AND ?" : " OR p.C_CODFIN_COMP BETWEEN ? AND ?";
        v.insert(v.end(), {e.primeira, e.ultima});
    }
    for (const Entradas& e : entradas_) {
        linhas += std::string(linhas.empty() ? "" : " OR ") +
                  "(d.C_CODFIN BETWEEN ? AND ? AND d.C_CODFIN_COMP NOT BETWEEN ? AND ?)";
        v.insert(v.end(), {e.primeiro, e.ultimo, e.primeira, e.ultima});
        onde += onde.empty() ? "d.C_CODFIN BETWEEN ? AND ?" : " OR d.C_CODFIN BETWEEN ? AND ?";
        w.insert(w.end(), {e.primeiro, e.ultimo});
    }
    entradas_.clear();
    if (i64(sql_.em_texto("SELECT EXISTS (SELECT 1 FROM tbl_financeiro_partes p WHERE " + partes + ") OR EXISTS (SELECT 1 FROM "
                 "tbl_financeiro_comp d WHERE " + linhas + ")",
                 v)
                ->Fields(0)
                .Value()) == 0)
        return;
    sql_("INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) SELECT f.C_TIPO, IF(k.C_LADO = 1, "
         "p.C_CODCAT, COALESCE(f.C_CODCAT, 0)), YEAR(d.C_DATA), MONTH(d.C_DATA), SUM(IF(k.C_LADO = 1, p.C_VALOR, "
         "-p.C_VALOR)) FROM tbl_financeiro_comp d STRAIGHT_JOIN tbl_financeiro_partes p ON p.C_CODFIN_COMP = "
         "d.C_CODFIN_COMP STRAIGHT_JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN JOIN (SELECT 1 AS C_LADO UNION ALL "
         "SELECT 2) k WHERE (" + onde + ") AND d.C_DATA IS NOT NULL AND f.C_TIPO IN (0, 1) AND NOT EXISTS (SELECT 1 FROM "
         "tbl_contas c WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1) GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4 "
         "ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR)",
         w);
}

void SomasDoLote::somar() {
    mover_partes();
    std::vector<vb::Variant> v;
    for (const auto& [conta, centavos] : soma_)
        if (centavos != 0) v.insert(v.end(), {conta, de_centavos(centavos)});
    if (!v.empty())
        sql_.em_texto("INSERT INTO tbl_saldos_contas (C_CODCTA, C_SALDO) VALUES " + marcas(v.size() / 2, "(?, ?)") +
                          " ON DUPLICATE KEY UPDATE C_SALDO = C_SALDO + VALUES(C_SALDO)",
                      v);
    for (auto it = realizado_.begin(); it != realizado_.end();) {
        v.clear();
        std::size_t n = 0;
        for (; it != realizado_.end() && n < Bloco; ++it, ++n) {
            const auto& [tipo, categoria, ano, mes] = it->first;
            v.insert(v.end(), {tipo, categoria, ano, mes, de_centavos(it->second)});
        }
        sql_.em_texto("INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES " +
                          marcas(n, "(?, ?, ?, ?, ?)") + " ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR)",
                      v);
    }
    // A card's marks as its rows' triggers leave them: the rows listed while the list stays short
    // (more than fifty, or a list grown past what is read whole, place the card whole).
    for (auto& [conta, parcelas] : do_cartao_) {
        if (parcelas.empty()) continue;
        std::string lista;
        for (const std::int32_t p : parcelas) lista += (lista.empty() ? "" : ",") + std::to_string(p);
        sql_("UPDATE tbl_cartoes SET C_ALTERADAS = IF(C_ALTERADAS = '*' OR ? > 50 OR CHAR_LENGTH(IFNULL(C_ALTERADAS, '')) + "
             "? > 2000, '*', CONCAT_WS(',', C_ALTERADAS, ?)) WHERE C_CODCTA = ?",
             {static_cast<std::int64_t>(parcelas.size()), static_cast<std::int64_t>(lista.size()), lista, conta});
        parcelas.clear();
    }
    soma_.clear();
    realizado_.clear();
    if (mudou_)
        sql_("INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1) ON DUPLICATE "
             "KEY UPDATE C_CONTADOR = C_CONTADOR + 1");
    mudou_ = false;
}

}  // namespace fintaro::importacao::detalhe
