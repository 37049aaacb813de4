#include "fintaro/importacao/casamento.h"

#include <cstdlib>

namespace fintaro::importacao {

using namespace detalhe;

Casamento::Casamento(Sql& sql, std::int32_t conta, std::int64_t de, std::int64_t ate) {
    // Income and transfers in count positive, the rest negative.
    auto rs = sql("SELECT c.C_CODFIN_COMP, DATEDIFF(c.C_DATA, '1899-12-30'), CAST(c.C_VALOR * 100 AS SIGNED), "
                  "c.C_HISTORICO, f.C_TIPO, f.C_CODCTA FROM tbl_financeiro_comp c JOIN tbl_financeiro f ON "
                  "f.C_CODFIN = c.C_CODFIN WHERE c.C_CONCLUIDO = 0 AND c.C_DATA BETWEEN ? AND ? AND "
                  "(f.C_CODCTA = ? OR (f.C_TIPO = 2 AND f.C_CODCTA_DEST = ?)) AND f.C_TIPO IN (0, 1, 2) "
                  "ORDER BY c.C_DATA, c.C_CODFIN_COMP",
                  {data_sql(de), data_sql(ate), conta, conta});
    for (; !rs->EOF_(); rs->MoveNext()) {
        Candidato k;
        k.parcela = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
        k.data = i64(rs->Fields(1).Value());
        const std::int64_t v = i64(rs->Fields(2).Value());
        const std::int64_t tipo = i64(rs->Fields(4).Value()), dono = i64(rs->Fields(5).Value());
        const bool entra = tipo == 0 || (tipo == 2 && dono != conta);
        k.valor = entra ? v : -v;
        k.historico = rs->Fields(3).Value().to_string();
        abertas_.incluir(std::move(k));
    }
}

bool Casamento::casar(LinhaRevisao& lr) {
    Candidato* k = abertas_.mais_proximo(centavos(lr.lancamento.valor), dia(lr.lancamento.data), 4);
    if (!k) return false;
    k->usado = true;
    lr.acao = Acao::Pagamento;
    lr.parcela = k->parcela;
    lr.casado = k->historico;
    lr.data_casada = vb::Date{static_cast<double>(k->data)};
    lr.valor_casado = de_centavos(k->valor);
    return true;
}

std::vector<Aberta> abertas(ado::Connection& c, std::int32_t conta, const extrato::Lancamento& l, int quantas) {
    Sql sql{c};
    const std::int64_t v = centavos(l.valor), d = dia(l.data);
    std::vector<Aberta> out;
    if (v == 0 || quantas <= 0) return out;
    const std::string lado = v < 0 ? "((f.C_TIPO = 1 AND f.C_CODCTA = ?) OR (f.C_TIPO = 2 AND f.C_CODCTA = ? AND "
                                     "IFNULL(f.C_CODCTA_DEST, 0) <> f.C_CODCTA))"
                                   : "((f.C_TIPO = 0 AND f.C_CODCTA = ?) OR (f.C_TIPO = 2 AND f.C_CODCTA_DEST = ? AND "
                                     "f.C_CODCTA <> f.C_CODCTA_DEST))";
    auto rs = sql("SELECT c.C_CODFIN_COMP, DATEDIFF(c.C_DATA, '1899-12-30'), c.C_HISTORICO FROM tbl_financeiro_comp c "
                  "JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE c.C_CONCLUIDO = 0 AND c.C_DATA BETWEEN ? AND "
                  "? AND c.C_VALOR = ? AND " + lado + " ORDER BY ABS(DATEDIFF(c.C_DATA, ?)), c.C_CODFIN_COMP LIMIT ?",
                  {data_sql(d - 60), data_sql(d + 60), de_centavos(std::llabs(v)), conta, conta, data_sql(d), quantas});
    for (; !rs->EOF_(); rs->MoveNext()) {
        Aberta a;
        a.parcela = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
        a.data = vb::Date{static_cast<double>(i64(rs->Fields(1).Value()))};
        a.valor = de_centavos(v);
        a.historico = rs->Fields(2).Value().to_string();
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace fintaro::importacao
