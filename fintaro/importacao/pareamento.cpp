#include "fintaro/importacao/pareamento.h"

#include <set>

namespace fintaro::importacao {

using namespace detalhe;

Pareamento::Pareamento(Sql& sql, std::int32_t conta, std::int64_t de, std::int64_t ate) {
    // valor as the line of this account would be.
    auto rs = sql("SELECT c.C_CODFIN_COMP, DATEDIFF(c.C_DATA, '1899-12-30'), CAST(c.C_VALOR * 100 AS SIGNED), "
                  "c.C_HISTORICO, f.C_TIPO, f.C_CODCTA, IFNULL(f.C_CODCTA_DEST, 0), k.C_CODCTA "
                  "FROM tbl_importacao_chaves k JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = k.C_CODFIN_COMP "
                  "JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE k.C_DATA BETWEEN ? AND ? AND "
                  "k.C_CODCTA <> ? AND k.C_ACAO IN (0, 2) AND c.C_CONCLUIDO = 1 AND NOT EXISTS (SELECT 1 FROM "
                  "tbl_importacao_chaves k2 WHERE k2.C_CODFIN_COMP = c.C_CODFIN_COMP AND k2.C_CODCTA = ?) "
                  "ORDER BY c.C_DATA, c.C_CODFIN_COMP",
                  {data_sql(de), data_sql(ate), conta, conta});
    std::set<std::int32_t> vistos;
    for (; !rs->EOF_(); rs->MoveNext()) {
        Candidato k;
        k.parcela = static_cast<std::int32_t>(i64(rs->Fields(0).Value()));
        if (!vistos.insert(k.parcela).second) continue;
        k.data = i64(rs->Fields(1).Value());
        const std::int64_t v = i64(rs->Fields(2).Value());
        const std::int64_t tipo = i64(rs->Fields(4).Value()), ori = i64(rs->Fields(5).Value()),
                           des = i64(rs->Fields(6).Value()), outra = i64(rs->Fields(7).Value());
        if (tipo == 1 && ori == outra) k.valor = v;        // left the other: entered this one
        else if (tipo == 0 && ori == outra) k.valor = -v;  // entered the other: left this one
        else if (tipo == 2 && ori == outra && des == conta) k.valor = v;
        else if (tipo == 2 && ori == conta && des == outra) k.valor = -v;
        else continue;
        k.conta_par = static_cast<std::int32_t>(outra);
        k.historico = rs->Fields(3).Value().to_string();
        pares_.incluir(std::move(k));
    }
}

bool Pareamento::parear(LinhaRevisao& lr) {
    Candidato* k = pares_.mais_proximo(centavos(lr.lancamento.valor), dia(lr.lancamento.data), 4);
    if (!k) return false;
    k->usado = true;
    lr.acao = Acao::Transferencia;
    lr.parcela = k->parcela;
    lr.conta_par = k->conta_par;
    lr.casado = k->historico;
    lr.data_casada = vb::Date{static_cast<double>(k->data)};
    lr.valor_casado = de_centavos(-k->valor);
    return true;
}

}  // namespace fintaro::importacao
