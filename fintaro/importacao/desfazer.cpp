#include "fintaro/importacao/desfazer.h"

#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/somas_do_lote.h"
#include "fintaro/lixeira/lixeira.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/gravacao.h"

#include <unordered_set>

namespace fintaro::importacao {

using namespace detalhe;

namespace {

// What the batch's keys did, as the check of every key read them (and locked them): a statement
// that would look through all of a batch's keys for rows of a kind it has none of (a batch of
// new entries pays, pairs and sets right nothing) is not sent. At 100,000 lines each such look
// cost 50-400 ms, finding nothing.
struct Conteudo {
    std::uint64_t acoes = 0;         // each C_ACAO of its keys, as bit 1 << C_ACAO
    std::uint64_t acoes_outros = 0;  // the same of its keys to rows it did not make (C_CRIADO = 0)
    bool contato_criado = false;     // a key names a contact the batch made
    void contar(std::int64_t acao, bool criado, bool contato) {
        // An action of no bit (none the import writes) counts as every one: nothing is left out.
        const std::uint64_t bit = acao >= 0 && acao < 64 ? std::uint64_t{1} << acao : ~std::uint64_t{0};
        acoes |= bit;
        if (!criado) acoes_outros |= bit;
        contato_criado = contato_criado || contato;
    }
    bool de(int acao) const { return acoes >> acao & 1; }
    bool de_outros(int acao) const { return acoes_outros >> acao & 1; }
};

// What a row of an entry the batch added counts in the kept sums, as the full sums count it.
struct LinhaCriada {
    int tipo;
    std::int32_t conta, destino, categoria, parcela;
    bool datado;
    int ano, mes;
    bool pago;
    std::int64_t centavos;
};

// The entries the batch added, and their rows, deleted; the kept sums lose what they counted
// once, as the batch's save added it, instead of by a trigger's statement for each of
// thousands of entries and rows. What the entries' rows count is what the check of every row
// read (and locked) already, when it read every row of those entries (`lidas`); otherwise it
// is read here, in one grouped read that locks them. Summed here as the full sums count it: a
// paid row in its account's balance (income in, expense out, a transfer out of one account and
// into the other), an income or expense row with a date, open or paid, in its category's
// month. The headers go before their rows: a row whose header is gone counts for nothing, so
// under a header's trigger of another version (which takes its rows out itself) the rows'
// triggers, of whichever version, take nothing more.
void apagar_entradas(Sql& sql, std::int64_t lote, const std::vector<LinhaCriada>* lidas) {
    // Parts go first, through their own trigger, while their rows and entries still tell
    // which month and category they moved: the rows' and entries' triggers leave them to the
    // batch.
    sql("DELETE p FROM tbl_financeiro_partes p JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = p.C_CODFIN_COMP JOIN "
        "tbl_importacao_chaves k ON k.C_CODFIN = d.C_CODFIN WHERE k.C_CODLOTE = ? AND k.C_CRIADO = 1",
        {lote});
    std::vector<LinhaCriada> lidas_aqui;
    if (!lidas) {
        // The rows of a card's account the batch added, for the card's marks.
        if (!sql("SELECT 1 FROM tbl_cartoes LIMIT 1")->EOF_())
            for (auto rs = sql("SELECT IFNULL(f.C_CODCTA, 0), IFNULL(f.C_CODCTA_DEST, 0), d.C_CODFIN_COMP FROM tbl_financeiro f "
                               "JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN JOIN tbl_importacao_chaves k ON "
                               "k.C_CODFIN = f.C_CODFIN WHERE k.C_CODLOTE = ? AND k.C_CRIADO = 1 AND EXISTS (SELECT 1 FROM "
                               "tbl_cartoes a WHERE a.C_CODCTA IN (f.C_CODCTA, f.C_CODCTA_DEST))",
                               {lote});
                 !rs->EOF_(); rs->MoveNext())
                lidas_aqui.push_back({-1, static_cast<std::int32_t>(i64(rs->Fields(0).Value())),
                                      static_cast<std::int32_t>(i64(rs->Fields(1).Value())), 0,
                                      static_cast<std::int32_t>(i64(rs->Fields(2).Value())), false, 0, 0, false, 0});
        for (auto rs = sql("SELECT f.C_TIPO, IFNULL(f.C_CODCTA, 0), IFNULL(f.C_CODCTA_DEST, 0), COALESCE(f.C_CODCAT, 0), d.C_DATA IS NOT "
                           "NULL, IFNULL(YEAR(d.C_DATA), 0), IFNULL(MONTH(d.C_DATA), 0), IFNULL(d.C_CONCLUIDO = 1, 0), "
                           "CAST(SUM(d.C_VALOR) * 100 AS SIGNED) FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON "
                           "d.C_CODFIN = f.C_CODFIN WHERE f.C_CODFIN IN (SELECT k.C_CODFIN FROM tbl_importacao_chaves k WHERE "
                           "k.C_CODLOTE = ? AND k.C_CRIADO = 1) GROUP BY 1, 2, 3, 4, 5, 6, 7, 8 FOR UPDATE",
                           {lote});
             !rs->EOF_(); rs->MoveNext()) {
            const auto n = [&](std::size_t i) { return i64(rs->Fields(i).Value()); };
            lidas_aqui.push_back({static_cast<int>(n(0)), static_cast<std::int32_t>(n(1)), static_cast<std::int32_t>(n(2)),
                                  static_cast<std::int32_t>(n(3)), 0, n(4) != 0, static_cast<int>(n(5)),
                                  static_cast<int>(n(6)), n(7) != 0, n(8)});
        }
        lidas = &lidas_aqui;
    }
    SomasDoLote somas(sql);
    somas.apagando();
    std::int64_t apagadas = 0;
    sql("DELETE f FROM tbl_financeiro f JOIN tbl_importacao_chaves k ON k.C_CODFIN = f.C_CODFIN WHERE k.C_CODLOTE = ? "
        "AND k.C_CRIADO = 1",
        {lote}, &apagadas);
    sql("DELETE c FROM tbl_financeiro_comp c JOIN tbl_importacao_chaves k ON k.C_CODFIN = c.C_CODFIN WHERE "
        "k.C_CODLOTE = ? AND k.C_CRIADO = 1",
        {lote});
    // The entries' tags once the entries are gone: one a second computer gave an entry
    // meanwhile goes too, as the entry's own trigger would have taken it.
    sql("DELETE e FROM tbl_financeiro_etiquetas e JOIN tbl_importacao_chaves k ON k.C_CODFIN = e.C_CODFIN WHERE "
        "k.C_CODLOTE = ? AND k.C_CRIADO = 1",
        {lote});
    if (apagadas == 0) return;
    somas.perguntar_gatilhos();
    for (const LinhaCriada& g : *lidas) {
        if (g.parcela) somas.linha(g.conta, g.destino, g.parcela);
        if (g.tipo < 0) continue;
        if (g.pago && g.tipo <= 2) {
            if (g.conta) somas.saldo(g.conta, g.tipo == 0 ? -g.centavos : g.centavos);
            if (g.tipo == 2 && g.destino) somas.saldo(g.destino, -g.centavos);
        }
        if ((g.tipo == 0 || g.tipo == 1) && g.datado) somas.realizado(g.conta, g.tipo, g.categoria, g.ano, g.mes, -g.centavos);
    }
    somas.mudou();
    somas.somar();
    somas.desligar();
}

// The batch whole into the bin before its undo changes anything: its row, the contacts it
// made, the entries it added, the rows and headers it paid, set right or paired as they stand
// now (the restore sets them back so), its keys (a re-import after the restore finds its lines
// there) and the answer it keeps for its layout. The item shows `soma`, the entries' rows' sum.
void guardar_lote(ado::Connection& c, std::int64_t lote, const Conteudo& tem, std::optional<vb::Currency> soma) {
    const vb::Variant n(static_cast<long long>(lote));
    auto rs = Sql{c}("SELECT l.C_ARQUIVO, l.C_LINHAS FROM tbl_importacao_lotes l WHERE l.C_CODLOTE = ?", {lote});
    lixeira::Item item(lixeira::Tipo::Importacao,
                       rs->Fields(0).Value().to_string() + " (" + rs->Fields(1).Value().to_string() + " linhas)", soma, &c);
    item.em_blocos();
    item.guardar("tbl_importacao_lotes", "C_CODLOTE = ?", {n});
    // The accounts, categories and contacts it made, before the entries that point at them
    // (a parent category before its children, as made): the undo deletes those nothing else
    // uses. One the undo leaves, because something uses it, stays as it is then at the
    // restore. The accounts' balances are not kept: the entries' triggers make them again.
    const auto feitos = [&](int tipo) {
        return "(SELECT m.C_CODIGO FROM tbl_importacao_criados m WHERE m.C_CODLOTE = ? AND m.C_TIPO = " +
               std::to_string(tipo) + ")";
    };
    item.guardar("tbl_contas", "C_CODCTA IN " + feitos(1), {n}, lixeira::Volta::SoSeFaltar);
    item.guardar("tbl_categorias", "C_CODCAT IN " + feitos(2), {n}, lixeira::Volta::SoSeFaltar);
    if (tem.contato_criado)
        item.guardar("tbl_contatos",
                     "C_CODCON IN (SELECT k.C_CODCON_CRIADO FROM tbl_importacao_chaves k WHERE k.C_CODLOTE = ?) OR C_CODCON IN " +
                         feitos(3),
                     {n, n}, lixeira::Volta::SoSeFaltar);
    else
        item.guardar("tbl_contatos", "C_CODCON IN " + feitos(3), {n}, lixeira::Volta::SoSeFaltar);
    item.guardar("tbl_importacao_criados", "C_CODLOTE = ?", {n}, lixeira::Volta::SoSeFaltar);
    item.guardar_lancamentos_de(
        "SELECT k.C_CODFIN FROM tbl_importacao_chaves k WHERE k.C_CODLOTE = ? AND k.C_CRIADO = 1 AND k.C_CODFIN IS NOT NULL",
        {n});
    if (tem.de_outros(2))
        item.guardar("tbl_financeiro",
                     "C_CODFIN IN (SELECT k.C_CODFIN FROM tbl_importacao_chaves k WHERE k.C_CODLOTE = ? AND k.C_ACAO = 2 AND "
                     "k.C_CRIADO = 0)",
                     {n});
    if (tem.de_outros(1) || tem.de_outros(4) || tem.de_outros(5))
        item.guardar("tbl_financeiro_comp",
                     "C_CODFIN_COMP IN (SELECT k.C_CODFIN_COMP FROM tbl_importacao_chaves k WHERE k.C_CODLOTE = ? AND "
                     "k.C_CRIADO = 0 AND k.C_ACAO IN (1, 4, 5))",
                     {n});
    item.guardar("tbl_importacao_chaves", "C_CODLOTE = ?", {n});
    item.guardar("tbl_importacao_contas",
                 "C_LAYOUT = (SELECT l.C_LAYOUT FROM tbl_importacao_lotes l WHERE l.C_CODLOTE = ?)", {n});
}

// What the batch made besides its entries, each while nothing else uses it by then (a later
// entry, rule, series, budget or card of the person's, another batch's keys): contacts,
// categories from the leaves up, accounts with their kept balance.
void apagar_criados(Sql& sql, std::int64_t lote) {
    sql("DELETE t FROM tbl_contatos t JOIN tbl_importacao_criados k ON k.C_TIPO = 3 AND k.C_CODIGO = t.C_CODCON WHERE "
        "k.C_CODLOTE = ? AND NOT EXISTS (SELECT 1 FROM tbl_financeiro f WHERE f.C_CODCON = t.C_CODCON) AND NOT EXISTS "
        "(SELECT 1 FROM tbl_importacao_regras g WHERE g.C_CODCON = t.C_CODCON) AND NOT EXISTS (SELECT 1 FROM "
        "tbl_recorrencias r WHERE r.C_CODCON = t.C_CODCON)",
        {lote});
    for (std::int64_t apagadas = 1; apagadas > 0;) {
        apagadas = 0;
        // Only one that nothing of the books names (a part, a card's IOF, a series' part ...): a
        // category taken from under them would leave them the key of none.
        sql("DELETE t FROM tbl_categorias t JOIN tbl_importacao_criados k ON k.C_TIPO = 2 AND k.C_CODIGO = t.C_CODCAT "
            "WHERE k.C_CODLOTE = ? AND " + categorias::SemUso("t.C_CODCAT"),
            {lote}, &apagadas);
    }
    const char* livre =
        "NOT EXISTS (SELECT 1 FROM tbl_financeiro f WHERE f.C_CODCTA = t.C_CODCTA OR f.C_CODCTA_DEST = t.C_CODCTA) AND "
        "NOT EXISTS (SELECT 1 FROM tbl_importacao_chaves c WHERE c.C_CODCTA = t.C_CODCTA) AND NOT EXISTS (SELECT 1 FROM "
        "tbl_importacao_lotes l WHERE l.C_CODCTA = t.C_CODCTA AND l.C_CODLOTE <> k.C_CODLOTE) AND NOT EXISTS (SELECT 1 "
        "FROM tbl_recorrencias r WHERE r.C_CODCTA = t.C_CODCTA OR r.C_CODCTA_DEST = t.C_CODCTA) AND NOT EXISTS (SELECT 1 "
        "FROM tbl_cartoes a WHERE a.C_CODCTA = t.C_CODCTA) AND NOT EXISTS (SELECT 1 FROM tbl_importacao_regras g WHERE "
        "g.C_CODCTA = t.C_CODCTA)";
    sql(std::string("DELETE s FROM tbl_saldos_contas s JOIN tbl_importacao_criados k ON k.C_TIPO = 1 AND k.C_CODIGO = "
                    "s.C_CODCTA JOIN tbl_contas t ON t.C_CODCTA = s.C_CODCTA WHERE k.C_CODLOTE = ? AND ") + livre,
        {lote});
    sql(std::string("DELETE t FROM tbl_contas t JOIN tbl_importacao_criados k ON k.C_TIPO = 1 AND k.C_CODIGO = "
                    "t.C_CODCTA WHERE k.C_CODLOTE = ? AND ") + livre,
        {lote});
    sql("DELETE FROM tbl_importacao_criados WHERE C_CODLOTE = ?", {lote});
}

}  // namespace

void desfazer(ado::Connection& c, std::int64_t lote) {
    Sql sql{c};
    em_transacao(c, [&] {
        auto cabecalho = sql("SELECT C_CODCTA, C_LAYOUT FROM tbl_importacao_lotes WHERE C_CODLOTE = ? FOR UPDATE", {lote});
        if (cabecalho->EOF_()) recusar("Esta importação já foi desfeita.");
        const std::int64_t conta_do_lote = i64(cabecalho->Fields(0).Value());
        const vb::Variant layout = cabecalho->Fields(1).Value();
        auto rs = sql(std::string("SELECT k.C_CODFIN_COMP, k.C_ESTADO, ") + Estado +
                          ", IFNULL(c.C_HISTORICO, ''), DATEDIFF(IFNULL(c.C_DATA, k.C_DATA), '1899-12-30'), "
                          "IFNULL(CAST(c.C_VALOR * 100 AS SIGNED), 0), (SELECT MAX(k2.C_CODLOTE) FROM "
                          "tbl_importacao_chaves k2 WHERE k2.C_CODFIN_COMP = k.C_CODFIN_COMP AND k2.C_CODLOTE > "
                          "k.C_CODLOTE), IFNULL(k.C_CRIADO = 1 AND f.C_CODFIN IS NOT NULL, 0), IFNULL(f.C_CODFIN, 0), f.C_TIPO, "
                          "IFNULL(f.C_CODCTA, 0), IFNULL(f.C_CODCTA_DEST, 0), COALESCE(f.C_CODCAT, 0), c.C_DATA IS NOT "
                          "NULL, IFNULL(YEAR(c.C_DATA), 0), IFNULL(MONTH(c.C_DATA), 0), IFNULL(c.C_CONCLUIDO = 1, 0), "
                          "IFNULL(k.C_CODFIN, 0), k.C_ACAO, k.C_CRIADO, k.C_CODCON_CRIADO IS NOT NULL FROM "
                          "tbl_importacao_chaves k LEFT JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = k.C_CODFIN_COMP "
                          "LEFT JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE k.C_CODLOTE = ? ORDER BY "
                          "k.C_CODCHAVE FOR UPDATE",
                      {lote});
        // The rows of the entries the batch added, as this read finds them (each of its key's
        // entry): what the kept sums lose is summed from them when they are as many as those
        // entries hold, so every row of every such entry.
        std::vector<LinhaCriada> criadas;
        std::unordered_set<std::int64_t> parcelas;
        bool inteiras = true;
        // Every key of the batch is read, those of no row (checked against none) for what it did.
        Conteudo tem;
        for (; !rs->EOF_(); rs->MoveNext()) {
            tem.contar(i64(rs->Fields(18).Value()), i64(rs->Fields(19).Value()) != 0, i64(rs->Fields(20).Value()) != 0);
            if (rs->Fields(0).Value().is_null()) continue;
            if (i64(rs->Fields(7).Value()) == 1) {
                const auto n = [&](std::size_t i) { return i64(rs->Fields(i).Value()); };
                const std::int64_t parcela = n(0);
                if (n(8) != n(17))
                    inteiras = false;
                else if (parcelas.insert(parcela).second)
                    criadas.push_back({static_cast<int>(n(9)), static_cast<std::int32_t>(n(10)),
                                       static_cast<std::int32_t>(n(11)), static_cast<std::int32_t>(n(12)),
                                       static_cast<std::int32_t>(parcela), n(13) != 0, static_cast<int>(n(14)),
                                       static_cast<int>(n(15)), n(16) != 0, n(5)});
            }
            const std::string linha = citar(rs->Fields(3).Value().to_string(), i64(rs->Fields(4).Value()),
                                            i64(rs->Fields(5).Value()));
            if (rs->Fields(2).Value().is_null())
                recusar("Não foi possível desfazer a importação: o lançamento de " + data_br(i64(rs->Fields(4).Value())) +
                        " (código " + rs->Fields(0).Value().to_string() + ") foi excluído depois dela.");
            if (!rs->Fields(6).Value().is_null())
                recusar("Não foi possível desfazer a importação: o lançamento " + linha +
                        " foi usado por uma importação posterior (" + rs->Fields(6).Value().to_string() +
                        "). Desfaça aquela importação antes.");
            if (rs->Fields(2).Value().to_string() != rs->Fields(1).Value().to_string())
                recusar("Não foi possível desfazer a importação: o lançamento " + linha + " foi alterado depois dela.");
        }
        // The rows of the entries it added, each once (an entry of several keys too): how many,
        // and their sum, which the bin's item shows.
        auto adicionadas = sql("SELECT COUNT(*), SUM(d.C_VALOR) FROM tbl_financeiro_comp d WHERE d.C_CODFIN IN (SELECT "
                               "k.C_CODFIN FROM tbl_importacao_chaves k WHERE k.C_CODLOTE = ? AND k.C_CRIADO = 1)",
                               {lote});
        if (inteiras) inteiras = i64(adicionadas->Fields(0).Value()) == static_cast<std::int64_t>(criadas.size());
        const vb::Variant soma = adicionadas->Fields(1).Value();
        guardar_lote(c, lote, tem, soma.is_null() ? std::nullopt : std::optional<vb::Currency>(soma.to_currency()));
        // Entries the batch added go, rows it paid are open again on their former date, entries
        // it made transfers are as they were.
        apagar_entradas(sql, lote, inteiras ? &criadas : nullptr);
        sql("UPDATE tbl_financeiro_comp c JOIN tbl_importacao_chaves k ON k.C_CODFIN_COMP = c.C_CODFIN_COMP SET "
            "c.C_CONCLUIDO = 0, c.C_DATA = k.C_DATA_ANTES WHERE k.C_CODLOTE = ? AND k.C_ACAO = 1",
            {lote});
        // Rows a module set right for an ignored line (a card's purchase whose instalments the
        // issuer divided otherwise) get their amount back.
        if (tem.de(4))
            sql("UPDATE tbl_financeiro_comp c JOIN tbl_importacao_chaves k ON k.C_CODFIN_COMP = c.C_CODFIN_COMP SET "
                "c.C_VALOR = k.C_VALOR_ANTES WHERE k.C_CODLOTE = ? AND k.C_ACAO = 4 AND k.C_VALOR_ANTES IS NOT NULL",
                {lote});
        // Rows the person had typed keep their row; those that took the statement's date get their own back.
        if (tem.de(5))
            sql("UPDATE tbl_financeiro_comp c JOIN tbl_importacao_chaves k ON k.C_CODFIN_COMP = c.C_CODFIN_COMP SET "
                "c.C_DATA = k.C_DATA_ANTES WHERE k.C_CODLOTE = ? AND k.C_ACAO = 5 AND k.C_DATA_ANTES IS NOT NULL",
                {lote});
        if (tem.de_outros(2))
            sql("UPDATE tbl_financeiro f JOIN tbl_importacao_chaves k ON k.C_CODFIN = f.C_CODFIN SET f.C_TIPO = "
                "k.C_TIPO_ANTES, f.C_CODCTA = k.C_CODCTA_ANTES, f.C_CODCTA_DEST = k.C_CODCTA_DEST_ANTES, f.C_CODCON = "
                "k.C_CODCON_ANTES, f.C_CODCAT = k.C_CODCAT_ANTES WHERE k.C_CODLOTE = ? AND k.C_ACAO = 2 AND "
                "k.C_CRIADO = 0 AND k.C_TIPO_ANTES IS NOT NULL",
                {lote});
        // Contacts the batch made, unless something uses them now.
        if (tem.contato_criado)
            sql("DELETE t FROM tbl_contatos t JOIN tbl_importacao_chaves k ON k.C_CODCON_CRIADO = t.C_CODCON WHERE "
                "k.C_CODLOTE = ? AND NOT EXISTS (SELECT 1 FROM tbl_financeiro f WHERE f.C_CODCON = t.C_CODCON) AND NOT "
                "EXISTS (SELECT 1 FROM tbl_importacao_regras g WHERE g.C_CODCON = t.C_CODCON)",
                {lote});
        {
            // The batch's keys go as its entries went, under its marker: the batch's own row below
            // tells the other computers once, not once for each key.
            SomasDoLote marca(sql);
            sql("DELETE FROM tbl_importacao_chaves WHERE C_CODLOTE = ?", {lote});
            marca.desligar();
        }
        apagar_criados(sql, lote);
        sql("DELETE FROM tbl_importacao_lotes WHERE C_CODLOTE = ?", {lote});
        // The answer the batch kept for its layout, while it still stands, goes with it: the
        // layout's latest batch left says the account again, none leaves the next file asked.
        if (!layout.is_null()) {
            auto lembrada = sql("SELECT C_CODCTA FROM tbl_importacao_contas WHERE C_LAYOUT = ? FOR UPDATE", {layout});
            if (!lembrada->EOF_() && i64(lembrada->Fields(0).Value()) == conta_do_lote) {
                auto antes = sql("SELECT C_CODCTA FROM tbl_importacao_lotes WHERE C_LAYOUT = ? ORDER BY C_CODLOTE DESC "
                                 "LIMIT 1",
                                 {layout});
                if (antes->EOF_())
                    sql("DELETE FROM tbl_importacao_contas WHERE C_LAYOUT = ?", {layout});
                else
                    sql("UPDATE tbl_importacao_contas SET C_CODCTA = ? WHERE C_LAYOUT = ?", {antes->Fields(0).Value(), layout});
            }
        }
        // Repeated after a lost link, the undo is found done here instead of "já foi desfeita".
        MarcarResultado(Nada{});
        return true;
    });
}

std::vector<Lote> lotes(ado::Connection& c, std::int32_t conta) {
    Sql sql{c};
    std::vector<Lote> out;
    auto rs = sql("SELECT C_CODLOTE, TIMESTAMPDIFF(SECOND, '1899-12-30', C_DATA), C_ARQUIVO, C_LINHAS, C_PASTA FROM "
                  "tbl_importacao_lotes WHERE C_CODCTA = ? OR C_CODLOTE IN (SELECT k.C_CODLOTE FROM "
                  "tbl_importacao_chaves k WHERE k.C_CODCTA = ?) ORDER BY C_CODLOTE DESC",
                  {conta, conta});
    for (; !rs->EOF_(); rs->MoveNext()) {
        Lote l;
        l.codigo = i64(rs->Fields(0).Value());
        l.data = vb::Date{static_cast<double>(i64(rs->Fields(1).Value())) / 86400.0};
        l.arquivo = rs->Fields(2).Value().to_string();
        l.linhas = static_cast<int>(i64(rs->Fields(3).Value()));
        l.pasta = rs->Fields(4).Value().to_string();
        out.push_back(std::move(l));
    }
    return out;
}

}  // namespace fintaro::importacao
