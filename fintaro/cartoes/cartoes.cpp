/*
 * Spreads the entries of a card's account over monthly invoices and reads those invoices back. The
 * writes take the lock of the card's row, change the books and end in sincronizar_travado, which
 * has colocar place the entries and stores just the differences, in the same transaction.
 * ColocarPendentes does that placing before a commit for cards marked as changed, and the callers
 * must keep the order lock, write, place. Reading goes through SQL texts built by the Consulta
 * functions, which work out totals, carried debt and situation at the time of reading instead of
 * storing them. While a LeituraDosCartoes lives, the cards, cycles and invoices read are kept in
 * one shared store that ColocarPendentes empties.
 */
#include "fintaro/cartoes/cartoes.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/linha_lida.h"
#include "fintaro/startup/mensagens.h"
#include "platform/base/currency_text.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/data/commit_hook.h"

namespace fintaro::cartoes {

namespace {

vb::Variant data(Dia d) { return vb::Variant(vb::Date{static_cast<double>(d)}); }
Dia dia_do_campo(ado::Recordset& rs, std::string_view nome) {
    return static_cast<Dia>(rs.Fields(nome).Value().to_date().serial);
}
vb::Variant inteiro(std::int32_t v) { return vb::Variant(v); }
vb::Variant opcional(const std::optional<std::int32_t>& v) { return v ? vb::Variant(*v) : vb::Variant::null(); }
// A null column becomes an empty optional, so "none" stays apart from 0; opcional makes the way
// back to a null parameter.
std::optional<std::int32_t> opcional_do_campo(ado::Recordset& rs, std::string_view nome) {
    const vb::Variant v = rs.Fields(nome).Value();
    if (v.is_null()) return std::nullopt;
    return v.to_int32();
}
vb::Currency moeda_do_campo(ado::Recordset& rs, std::string_view nome) { return CampoMoeda(rs, nome); }

// A date as the SQL text of the program's own queries ('2027-03-10').
std::string literal(Dia d) {
    int a, m, dia;
    vencimentos::partes_de(d, a, m, dia);
    // With a four-digit year the text takes 12 characters plus the terminator, so 16 bytes hold
    // it. The zero padding matters: MySQL reads the text as a date, month and day in two digits.
    char t[16];
    std::snprintf(t, sizeof t, "'%04d-%02d-%02d'", a, m, dia);
    return t;
}

std::string dd_mm_aaaa(Dia d) { return TextoDeData(vb::Date{static_cast<double>(d)}); }

// Refuses a request with a text meant for the person. Thrown inside a write, it leaves before
// tx.confirmar() is reached, so nothing of that write is committed by it.
[[noreturn]] void recusar(const std::string& motivo) {
    throw vb::Error(vb::ErrorNumber::InvalidProcedureCall, motivo, "Cartoes");
}

// Needs a recordset with the columns of SelecaoCartao. The limit comes from the account's row,
// which GravarCartao does not write. A null C_MINIMO leaves `minimo` unset, which is not the same
// as a minimum of 0%.
Cartao ler_cartao(ado::Recordset& rs) {
    Cartao c;
    c.conta = CampoInteiro(rs, "C_CODCTA");
    c.nome = CampoTexto(rs, "C_NOME");
    c.limite = moeda_do_campo(rs, "C_LIMITE");
    c.dias.fechamento = CampoInteiro(rs, "C_DIA_FECHAMENTO");
    c.dias.vencimento = CampoInteiro(rs, "C_DIA_VENCIMENTO");
    c.iof = moeda_do_campo(rs, "C_IOF");
    c.categoria_iof = opcional_do_campo(rs, "C_CODCAT_IOF");
    if (!rs.Fields("C_MINIMO").Value().is_null()) c.minimo = moeda_do_campo(rs, "C_MINIMO");
    return c;
}

// Ends before any Where so that callers can append their own condition, order or lock, using the
// aliases k and c. The inner join means that a card whose account row is gone is read as no card.
constexpr const char* SelecaoCartao =
    "Select k.C_CODCTA, c.C_NOME, c.C_LIMITE, k.C_DIA_FECHAMENTO, k.C_DIA_VENCIMENTO, k.C_IOF, k.C_CODCAT_IOF, "
    "k.C_MINIMO From tbl_cartoes k Join tbl_contas c On c.C_CODCTA = k.C_CODCTA";

// The card's row locked for this transaction, as every writer of its invoices locks it:
// two programs placing lines of one card wait for each other.
std::optional<Cartao> travar_cartao(std::int32_t conta) {
    // The lock lasts until the transaction ends, so the caller must have one open; outside a
    // transaction MySQL would release it as soon as the statement is done.
    auto rs = Executar(std::string(SelecaoCartao) + " Where k.C_CODCTA=? For Update", {inteiro(conta)});
    if (rs->EOF_()) return std::nullopt;
    return ler_cartao(*rs);
}

// A row of tbl_cartoes_faturas. `proprias` says that the person set the dates, which keeps
// GravarCartao from moving them and the clean-up of empty invoices from removing the row.
struct FaturaGuardada {
    std::int32_t codigo = 0;
    Mes mes;
    DatasDaFatura datas;
    bool proprias = false;
};

// Reads the invoices kept for the card, keyed by month index, so walking the map goes forward in
// time. The index is year * 12 + month - 1, as the queries below write it: March 2027 gives 24324
// + 3 - 1 = 24326.
std::map<int, FaturaGuardada> faturas_guardadas(std::int32_t conta) {
    std::map<int, FaturaGuardada> r;
    auto rs = Executar("Select C_CODFAT, C_ANO, C_MES, C_FECHAMENTO, C_VENCIMENTO, C_DATAS_PROPRIAS From "
                       "tbl_cartoes_faturas Where C_CODCTA=?",
                       {inteiro(conta)});
    for (; !rs->EOF_(); rs->MoveNext()) {
        FaturaGuardada f;
        f.codigo = CampoInteiro(*rs, "C_CODFAT");
        f.mes = Mes{CampoInteiro(*rs, "C_ANO"), CampoInteiro(*rs, "C_MES")};
        f.datas = {dia_do_campo(*rs, "C_FECHAMENTO"), dia_do_campo(*rs, "C_VENCIMENTO")};
        f.proprias = CampoInteiro(*rs, "C_DATAS_PROPRIAS") != 0;
        r[f.mes.indice()] = f;
    }
    return r;
}

// Builds the cycle from the card's days plus the dates of the invoices kept. The kept dates must
// go along because they may differ from what the days would give now: the person set them, or they
// closed before the days were changed.
Ciclo ciclo_de(const DiasDoCartao& dias, const std::map<int, FaturaGuardada>& guardadas) {
    std::map<int, DatasDaFatura> datas;
    for (const auto& [i, f] : guardadas) datas[i] = f.datas;
    return Ciclo(dias, std::move(datas));
}

// The plan's kind as kept, or what a row without one is: an expense a purchase, an income a
// credit.
TipoLinha tipo_guardado(const vb::Variant& v, std::int32_t tipo_lancamento) {
    // The range is tested before the cast, so a number outside the known kinds is treated like a
    // missing plan and falls back to the entry's type: 0 gives a credit, anything else a purchase.
    if (!v.is_null()) {
        const int t = v.to_int32();
        if (t >= 0 && t <= UltimoTipoLinha) return static_cast<TipoLinha>(t);
    }
    return tipo_lancamento == 0 ? TipoLinha::Estorno : TipoLinha::Compra;
}

// A program-made IOF whose purchase is gone (deleted in a form) goes with it; so does the
// discount of an early payment of instalments whose purchase is gone or no longer brings any
// forward (made one payment in a form).
void excluir_iof_sem_compra(std::int32_t conta) {
    // Two kinds of row are looked for: an IOF (C_TIPO 2) whose origin row is gone, and a discount
    // whose origin is gone, has no plan, or has a plan with C_ANTECIPADAS at 0. The keys come from
    // both levels, since an entry's header and its detail row are deleted apart.
    auto rs = Executar("Select p.C_CODFIN_COMP, d.C_CODFIN From tbl_cartoes_compras p Join tbl_financeiro_comp d On "
                       "d.C_CODFIN_COMP = p.C_CODFIN_COMP Join tbl_financeiro f On f.C_CODFIN = d.C_CODFIN Where "
                       "f.C_CODCTA = ? And ((p.C_TIPO = 2 And Not Exists (Select 1 From tbl_financeiro_comp o Where "
                       "o.C_CODFIN_COMP = p.C_ORIGEM)) Or (p.C_DESCONTO = 1 And Not Exists (Select 1 From "
                       "tbl_cartoes_compras o Join tbl_financeiro_comp od On od.C_CODFIN_COMP = o.C_CODFIN_COMP Where "
                       "o.C_CODFIN_COMP = p.C_ORIGEM And o.C_ANTECIPADAS > 0)))",
                       {inteiro(conta)});
    // The keys are gathered before anything is deleted, so the deletes do not work on the rows
    // still being walked.
    std::vector<std::pair<std::int32_t, std::int32_t>> orfaos;
    for (; !rs->EOF_(); rs->MoveNext())
        orfaos.emplace_back(CampoInteiro(*rs, "C_CODFIN_COMP"), CampoInteiro(*rs, "C_CODFIN"));
    for (const auto& [comp, codfin] : orfaos) {
        Executar("Delete From tbl_financeiro_comp Where C_CODFIN=?", {inteiro(codfin)});
        Executar("Delete From tbl_financeiro Where C_CODFIN=?", {inteiro(codfin)});
        Executar("Delete From tbl_cartoes_compras Where C_CODFIN_COMP=?", {inteiro(comp)});
    }
}

// The rows a refund or an IOF names as its purchase (row -> purchase), of every card.
std::map<std::int32_t, std::int32_t> origens() {
    // Not limited to one card: extra keys do no harm, since the queries that use the widened set
    // filter by account again.
    std::map<std::int32_t, std::int32_t> r;
    for (auto rs = Executar("Select C_CODFIN_COMP, C_ORIGEM From tbl_cartoes_compras Where C_ORIGEM Is Not Null");
         !rs->EOF_(); rs->MoveNext())
        r[CampoInteiro(*rs, "C_CODFIN_COMP")] = CampoInteiro(*rs, "C_ORIGEM");
    return r;
}

// The rows the triggers listed as changed since the card's last placing; nothing when the
// whole card is to be placed (marked so, too many rows to list, a list it cannot read).
std::optional<std::set<std::int32_t>> alteradas(std::int32_t conta) {
    // Three answers must be told apart: nullopt means place the whole card, an empty set means
    // nothing changed, and a filled set names the rows to place. A card row that is missing also
    // answers nullopt.
    auto rs = Executar("Select C_PENDENTE, C_ALTERADAS From tbl_cartoes Where C_CODCTA=?", {inteiro(conta)});
    if (rs->EOF_() || CampoInteiro(*rs, "C_PENDENTE") != 0) return std::nullopt;
    const vb::Variant v = rs->Fields("C_ALTERADAS").Value();
    std::set<std::int32_t> r;
    if (v.is_null()) return r;
    const std::string t = v.to_string();
    // Reads a list such as "12,305": the first pass takes "12" and moves past the comma to
    // position 3, the second takes "305" up to the end. A trailing comma ends the loop quietly,
    // but an empty piece in the middle ("12,,5") gives up the list.
    for (std::size_t i = 0; i < t.size();) {
        std::size_t fim = t.find(',', i);
        if (fim == std::string::npos) fim = t.size();
        const std::string_view n(t.data() + i, fim - i);
        std::int32_t codigo = 0;
        // Nine digits at most, so the largest code read is 999999999, which fits in 32 bits and
        // the sum below cannot overflow. A longer code is not an error: it makes the whole card be
        // placed.
        if (n.empty() || n.size() > 9 || !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        for (char c : n) codigo = codigo * 10 + (c - '0');
        r.insert(codigo);
        i = fim + 1;
    }
    return r;
}

// Gives {7, 12} as "7,12". It is pasted into the SQL text, which is possible because it holds
// nothing but integers. The set must not be empty, as "In ()" is no valid SQL; sincronizar_travado
// returns early in that case.
std::string lista_sql(const std::set<std::int32_t>& codigos) {
    std::string r;
    for (std::int32_t c : codigos) r += (r.empty() ? "" : ",") + std::to_string(c);
    return r;
}

// The lines and payments of the card set to what its books say, the card locked already. With
// `so_alteradas`, only the rows the triggers listed are read and placed (with the refunds and
// IOFs of their purchases, which place together): a payment among them, a row placed in the
// card's first invoice with lines (which a payment made before it counts for) or a list too
// long for the triggers places the whole card. Either way the lines end as a whole placing
// leaves them.
void sincronizar_travado(const Cartao& cartao, Dia hoje, bool so_alteradas = false) {
    const std::int32_t conta = cartao.conta;
    // Read before the plans of rows gone go: a refund deleted takes its purchase along.
    const auto origem_de = so_alteradas ? origens() : std::map<std::int32_t, std::int32_t>{};
    // Comes before the entries are read, so that an IOF or discount about to go is not placed once
    // more.
    excluir_iof_sem_compra(conta);
    // A plan whose row is gone would otherwise be read for a row that takes its key again.
    Executar("Delete p From tbl_cartoes_compras p Left Join tbl_financeiro_comp d On d.C_CODFIN_COMP = "
             "p.C_CODFIN_COMP Where d.C_CODFIN_COMP Is Null");
    // Read after the deletions above, so whatever the triggers list because of them is in the set.
    std::optional<std::set<std::int32_t>> so;
    if (so_alteradas) so = alteradas(conta);
    if (so && so->empty()) {
        // Nothing to place, so the marks are cleared and no invoice is touched. The months passed
        // since the last invoice are not made here either; ler_faturas fills them in when reading.
        Executar("Update tbl_cartoes Set C_PENDENTE=0, C_ALTERADAS=Null Where C_CODCTA=?", {inteiro(conta)});
        return;
    }
    if (so) {
        // A purchase with its refunds and IOFs, each of them with its purchase.
        std::map<std::int32_t, std::vector<std::int32_t>> dependentes;
        // The inverse of origem_de: from a purchase to the rows that name it.
        for (const auto& [linha, compra] : origem_de) dependentes[compra].push_back(linha);
        std::vector<std::int32_t> fila(so->begin(), so->end());
        // Widens the set until nothing new comes in. With purchase 10, refund 11 and IOF 12 and
        // just 11 listed: 11 brings 10 through origem_de, then 10 brings 12 through dependentes. A
        // row goes into the queue when the insert finds it new, so rows that point at one another
        // do not loop for ever.
        while (!fila.empty()) {
            const std::int32_t c = fila.back();
            fila.pop_back();
            auto juntar = [&](std::int32_t x) {
                if (so->insert(x).second) fila.push_back(x);
            };
            if (auto o = origem_de.find(c); o != origem_de.end()) juntar(o->second);
            if (auto d = dependentes.find(c); d != dependentes.end())
                for (std::int32_t x : d->second) juntar(x);
        }
        // A payment (kept, or a row that is one now) moves what the invoices settled.
        if (!Executar("Select 1 From tbl_cartoes_pagamentos Where C_CODFIN_COMP In (" + lista_sql(*so) + ") Limit 1")
                 ->EOF_())
            so.reset();
    }
    auto guardadas = faturas_guardadas(conta);
    // Built before the missing months are added to `guardadas`. Those months get their dates from
    // this same cycle, so the two stay in agreement.
    const Ciclo ciclo = ciclo_de(cartao.dias, guardadas);
    // The first and last invoices with a line (the last with a payment too) as kept.
    std::optional<Mes> primeira_guardada, ultima_guardada;
    if (so) {
        // The first invoice counts lines alone, the last counts payments too. An invoice with
        // payments and no lines therefore adds a null to the Min, which SQL ignores.
        auto rs = Executar("Select Min(If(Exists (Select 1 From tbl_cartoes_linhas l Where l.C_CODFAT = g.C_CODFAT), "
                           "g.C_ANO * 12 + g.C_MES - 1, Null)) As C_PRIMEIRA, Max(g.C_ANO * 12 + g.C_MES - 1) As C_ULTIMA "
                           "From tbl_cartoes_faturas g Where g.C_CODCTA=? And (Exists (Select 1 From tbl_cartoes_linhas l "
                           "Where l.C_CODFAT = g.C_CODFAT) Or Exists (Select 1 From tbl_cartoes_pagamentos p Where "
                           "p.C_CODFAT = g.C_CODFAT))",
                           {inteiro(conta)});
        auto mes = [&](const char* campo) -> std::optional<Mes> {
            const vb::Variant v = rs->Fields(campo).Value();
            if (v.is_null()) return std::nullopt;
            return Mes::de_indice(v.to_int32());
        };
        primeira_guardada = mes("C_PRIMEIRA");
        ultima_guardada = mes("C_ULTIMA");
        // With no line kept yet there is no first invoice to compare the new placing with, so the
        // whole card is placed.
        if (!primeira_guardada) so.reset();
    }

    // The entries are split in two as they are read: transfers into the card become payments, the
    // rest become lines. The histories stay in a map of their own, by row, and are joined to the
    // placed lines afterwards.
    std::vector<LinhaDoCartao> linhas;
    std::vector<PagamentoDoCartao> pagamentos;
    std::map<std::int32_t, std::string> historicos;
    // Rows count when they are concluded and have a real date; a date with month or day 0 is left
    // out. The account is tested in the join with the invoices as well: a payment that was chosen
    // for another card's invoice finds no month there and is read as not chosen. The account is
    // passed three times, once for that join and twice for the Where.
    auto rs = Executar(
        "Select d.C_CODFIN_COMP, d.C_DATA, d.C_HISTORICO, d.C_VALOR, f.C_TIPO, f.C_CODCTA, f.C_CODCTA_DEST, p.C_TIPO As C_TIPO_LINHA, "
        "p.C_PARCELAS, p.C_PARCELA_RESTO, p.C_ORIGEM, p.C_CANCELAR, p.C_ANTECIPADAS, p.C_ANTECIPADA_EM, "
        "p.C_FINANCIADO, p.C_PARCELADA_ANO, p.C_PARCELADA_MES, g.C_ANO As C_ANO_PAGO, g.C_MES As C_MES_PAGO, "
        "pg.C_ESCOLHIDA From tbl_financeiro f Join tbl_financeiro_comp d On d.C_CODFIN = f.C_CODFIN "
        "Left Join tbl_cartoes_compras p On p.C_CODFIN_COMP = d.C_CODFIN_COMP "
        "Left Join tbl_cartoes_pagamentos pg On pg.C_CODFIN_COMP = d.C_CODFIN_COMP "
        "Left Join tbl_cartoes_faturas g On g.C_CODFAT = pg.C_CODFAT And g.C_CODCTA = ? "
        "Where d.C_CONCLUIDO = 1 And d.C_DATA Is Not Null And Month(d.C_DATA) <> 0 And DayOfMonth(d.C_DATA) <> 0 And "
        "((f.C_CODCTA = ? And f.C_TIPO In (0, 1, 2)) Or (f.C_TIPO = 2 And f.C_CODCTA_DEST = ?))" +
            (so ? " And d.C_CODFIN_COMP In (" + lista_sql(*so) + ")" : std::string()),
        {inteiro(conta), inteiro(conta), inteiro(conta)});
    for (; !rs->EOF_(); rs->MoveNext()) {
        const std::int32_t tipo = CampoInteiro(*rs, "C_TIPO");
        const std::int32_t origem = CampoInteiro(*rs, "C_CODCTA");
        const vb::Variant destino = rs->Fields("C_CODCTA_DEST").Value();
        // A transfer is a payment when this card is its destination. One that leaves the card for
        // another account is charged like an expense.
        const bool entra = tipo == 2 && !destino.is_null() && destino.to_int32() == conta;
        const std::int64_t v = centavos(moeda_do_campo(*rs, "C_VALOR"));
        const Dia dia = dia_do_campo(*rs, "C_DATA");
        const std::int32_t codigo = CampoInteiro(*rs, "C_CODFIN_COMP");
        if (entra && origem == conta) continue;  // from the card to itself: nothing moves
        if (entra) {
            PagamentoDoCartao p{codigo, dia, v, std::nullopt};
            // The month is carried over when the person chose it and the invoice belongs to this
            // card. Otherwise `escolhida` stays empty and colocar decides which invoice the
            // payment counts for.
            if (CampoInteiro(*rs, "C_ESCOLHIDA") != 0 && !rs->Fields("C_ANO_PAGO").Value().is_null())
                p.escolhida = Mes{CampoInteiro(*rs, "C_ANO_PAGO"), CampoInteiro(*rs, "C_MES_PAGO")};
            pagamentos.push_back(p);
            continue;
        }
        LinhaDoCartao l;
        l.codigo = codigo;
        l.data = dia;
        historicos[codigo] = CampoTexto(*rs, "C_HISTORICO");
        // Positive adds to the invoice, negative takes from it. An income of 50.00 becomes -5000
        // cents. A refund made by Lancar is already stored as an expense of -50.00, so it keeps
        // its sign here and comes out the same.
        l.centavos = tipo == 0 ? -v : v;
        l.tipo = tipo_guardado(rs->Fields("C_TIPO_LINHA").Value(), tipo);
        // Corrected to 1 at least, so a row without a plan counts as a single payment. The order
        // of these two lines matters: resto_em is limited by the corrected l.parcelas, which also
        // keeps the lower bound of std::clamp from passing the upper one.
        l.parcelas = std::clamp(CampoInteiro(*rs, "C_PARCELAS"), 1, MaximoDeParcelas);
        l.resto_em = std::clamp(CampoInteiro(*rs, "C_PARCELA_RESTO"), 1, l.parcelas);
        l.origem = CampoInteiro(*rs, "C_ORIGEM");
        l.cancelar = CampoInteiro(*rs, "C_CANCELAR") != 0;
        // The count of instalments brought forward means nothing without the day it was done, so
        // both are taken together or not at all.
        if (l.tipo == TipoLinha::Compra && !rs->Fields("C_ANTECIPADA_EM").Value().is_null()) {
            l.antecipadas = std::clamp(CampoInteiro(*rs, "C_ANTECIPADAS"), 0, l.parcelas);
            l.antecipadas_em = dia_do_campo(*rs, "C_ANTECIPADA_EM");
        }
        // The financed amount and the month of the invoice that was split go together too; with
        // either missing, the row is placed as plain interest. The month is held within 1 to 12
        // before it makes a Mes.
        if (l.tipo == TipoLinha::Juros && !rs->Fields("C_FINANCIADO").Value().is_null() &&
            !rs->Fields("C_PARCELADA_ANO").Value().is_null()) {
            l.financiado = centavos(moeda_do_campo(*rs, "C_FINANCIADO"));
            l.parcelada = Mes{CampoInteiro(*rs, "C_PARCELADA_ANO"), std::clamp(CampoInteiro(*rs, "C_PARCELADA_MES"), 1, 12)};
        }
        linhas.push_back(l);
    }
    // The earlier test sees payments already kept. A listed row that has just become a payment
    // shows up here for the first time, and it changes which invoices are settled, so the whole
    // card is placed instead.
    if (so && !pagamentos.empty()) return sincronizar_travado(cartao, hoje);
    // Copied because `linhas` is moved into colocar on the next line, while the dates of the rows
    // are still needed to fill in the lines to be stored.
    const std::vector<LinhaDoCartao> linhas_lidas = linhas;
    const Colocacao c = colocar(ciclo, std::move(linhas), std::move(pagamentos));
    // Placing part of the rows holds just for rows strictly after the first invoice with lines. If
    // that is March 2027, a row now placed in March or before starts a whole placing, while one in
    // April goes on. The second test asks the same of where the rows sit at present, since taking
    // a line out of that first invoice matters as much as putting one in.
    if (so && ((c.primeira && !(*primeira_guardada < *c.primeira)) ||
               !Executar("Select 1 From tbl_cartoes_linhas l Join tbl_cartoes_faturas f On f.C_CODFAT = l.C_CODFAT Where "
                         "f.C_CODCTA=? And f.C_ANO * 12 + f.C_MES - 1 <= ? And l.C_CODFIN_COMP In (" +
                             lista_sql(*so) + ") Limit 1",
                         {inteiro(conta), inteiro(primeira_guardada->indice())})
                    ->EOF_()))
        return sincronizar_travado(cartao, hoje);

    // Every invoice from the first with something in it up to the one open today (the rows
    // not read are in the invoices kept).
    const Mes atual = ciclo.fatura_de(hoje);
    // colocar saw just the listed rows when `so` is set, so the range is widened below by the
    // invoices that hold the others.
    std::optional<Mes> primeira = c.primeira, ultima = c.ultima;
    if (so) {
        primeira = primeira_guardada;
        if (ultima_guardada && (!ultima || *ultima < *ultima_guardada)) ultima = ultima_guardada;
    }
    // The open invoice is put in the range even when nothing falls in it. With the first line in
    // January, the last instalment in May and March open, `de` is January and `ate` is May.
    const Mes de = primeira ? std::min(*primeira, atual) : atual;
    Mes ate = ultima ? std::max(*ultima, atual) : atual;
    for (Mes m = de; !(ate < m); m = m.mais(1)) {
        // An invoice already kept is left as it is, dates included; this loop just fills the gaps.
        if (guardadas.count(m.indice())) continue;
        const DatasDaFatura d = ciclo.datas(m);
        std::int64_t chave = 0;
        Executar("Insert Ignore Into tbl_cartoes_faturas (C_CODCTA, C_ANO, C_MES, C_FECHAMENTO, C_VENCIMENTO) Values "
                 "(?, ?, ?, ?, ?)",
                 {inteiro(conta), inteiro(m.ano), inteiro(m.mes), data(d.fechamento), data(d.vencimento)}, nullptr,
                 &chave);
        FaturaGuardada f;
        f.codigo = static_cast<std::int32_t>(chave);
        // Insert Ignore adds nothing when the month is there already, and then gives no new key,
        // so the code is read from the row that exists.
        if (f.codigo == 0) {
            auto existente = Executar("Select C_CODFAT From tbl_cartoes_faturas Where C_CODCTA=? And C_ANO=? And C_MES=?",
                                      {inteiro(conta), inteiro(m.ano), inteiro(m.mes)});
            if (!existente->EOF_()) f.codigo = CampoInteiro(*existente, "C_CODFAT");
        }
        f.mes = m;
        f.datas = d;
        guardadas[m.indice()] = f;
    }
    // Relies on the loop above: the months from `de` to `ate` are in the map by now. A month
    // outside it makes at() throw instead of giving a wrong code.
    auto codfat = [&](Mes m) { return guardadas.at(m.indice()).codigo; };

    // What a settled invoice billed stays: its lines are never touched again. Settled: closed
    // and paid (in part too); until the person pays it, the invoice may still be set right to
    // what the issuer billed (its statement imported, an import undone, a purchase typed as
    // billed). A row with a line in a settled invoice is billed; what its lines would now put
    // there (or into an instalment billed already) less what was billed is an adjustment line
    // of the open invoice. A row never billed (a purchase typed late) is placed where it falls.
    std::set<std::int32_t> pagas, fechadas;
    // In a partial placing c.pagamentos is empty, so the payments kept in the table are added
    // further down to reach the same set.
    for (const PagamentoColocado& p : c.pagamentos) pagas.insert(codfat(p.mes));
    // An invoice the issuer split is paid by its plan once the plan's credit is in it.
    for (auto rs_plano = Executar("Select l.C_CODFAT From tbl_cartoes_linhas l Join tbl_cartoes_faturas f On f.C_CODFAT = "
                                  "l.C_CODFAT Where f.C_CODCTA=? And l.C_NUMERO = 0",
                                  {inteiro(conta)});
         !rs_plano->EOF_(); rs_plano->MoveNext())
        pagas.insert(CampoInteiro(*rs_plano, "C_CODFAT"));
    if (so)  // the payments are not placed again: they stand where they are kept
        for (auto rs = Executar("Select Distinct p.C_CODFAT From tbl_cartoes_pagamentos p Join tbl_cartoes_faturas f On "
                                "f.C_CODFAT = p.C_CODFAT Where f.C_CODCTA=?",
                                {inteiro(conta)});
             !rs->EOF_(); rs->MoveNext())
            pagas.insert(CampoInteiro(*rs, "C_CODFAT"));
    // Both conditions are needed for an invoice to be settled. The closing day itself counts as
    // closed: an invoice closing on March 10 is still open on the 9th and closed on the 10th.
    // Settled lines are skipped by the writes below.
    for (const auto& [i, f] : guardadas)
        if (f.datas.fechamento <= hoje && pagas.count(f.codigo)) fechadas.insert(f.codigo);
    // A stored line. `codigo` is the entry's row, `codlin` the line's own key. `numero` is 1 or
    // more for an instalment, 0 for the credit of a split invoice's plan and below 0 for an
    // adjustment.
    struct Guardada {
        std::int32_t codlin, fatura, codigo;
        int numero, quantidade;
        std::int64_t centavos;
        std::optional<Dia> data;
        std::optional<std::string> historico;
    };
    std::vector<Guardada> existentes;
    // The order by year and month is used further on: the first line met for a row is then the one
    // from its earliest invoice.
    auto rs_linhas = Executar("Select l.C_CODLIN, l.C_CODFAT, l.C_CODFIN_COMP, l.C_NUMERO, l.C_QUANTIDADE, l.C_VALOR, "
                              "l.C_DATA, l.C_HISTORICO From tbl_cartoes_linhas l Join tbl_cartoes_faturas f On f.C_CODFAT = "
                              "l.C_CODFAT Where f.C_CODCTA=?" +
                                  (so ? " And l.C_CODFIN_COMP In (" + lista_sql(*so) + ")" : std::string()) +
                                  " Order By f.C_ANO, f.C_MES, l.C_CODLIN",
                              {inteiro(conta)});
    for (; !rs_linhas->EOF_(); rs_linhas->MoveNext()) {
        Guardada g{CampoInteiro(*rs_linhas, "C_CODLIN"), CampoInteiro(*rs_linhas, "C_CODFAT"),
                   CampoInteiro(*rs_linhas, "C_CODFIN_COMP"), CampoInteiro(*rs_linhas, "C_NUMERO"),
                   CampoInteiro(*rs_linhas, "C_QUANTIDADE"), centavos(moeda_do_campo(*rs_linhas, "C_VALOR")),
                   std::nullopt, std::nullopt};
        if (!rs_linhas->Fields("C_DATA").Value().is_null()) g.data = dia_do_campo(*rs_linhas, "C_DATA");
        if (!rs_linhas->Fields("C_HISTORICO").Value().is_null()) g.historico = CampoTexto(*rs_linhas, "C_HISTORICO");
        existentes.push_back(std::move(g));
    }
    // Sets what settled invoices billed of a row against what its lines would put there now.
    // `ajuste` points into `existentes`, so that vector must not grow or be reordered once these
    // are filled.
    struct Faturado {
        std::int64_t centavos = 0;        // what closed invoices billed of the row
        std::int64_t devido = 0;          // what its lines would put there now
        int menor_numero = 0;             // its lowest instalment number (adjustments below 1)
        std::set<int> numeros;            // its instalments billed
        std::string historico;            // as billed
        Mes mes;                          // the first invoice that billed it
        const Guardada* ajuste = nullptr; // its adjustment in an invoice still open
    };
    std::map<int, Mes> mes_da_fatura;
    for (const auto& [i, f] : guardadas) mes_da_fatura[f.codigo] = f.mes;
    std::map<std::int32_t, Faturado> faturados;
    for (const Guardada& g : existentes) {
        if (!fechadas.count(g.fatura)) continue;
        Faturado& f = faturados[g.codigo];
        // An empty `numeros` marks the first settled line met for the row. As the lines come in
        // order of month, it gives the earliest invoice and the history as it was billed then.
        if (f.numeros.empty()) {
            f.mes = mes_da_fatura[g.fatura];
            if (g.historico) f.historico = *g.historico;
        }
        // Adjustments that were billed are added in too. Without them a difference once charged
        // would be charged again: 250.00 billed plus an adjustment of 50.00 makes 300.00, which
        // matches a row that now owes 300.00.
        f.centavos += g.centavos;
        f.numeros.insert(g.numero);
    }
    // A second pass, because the lines of open invoices matter as well: a new adjustment needs a
    // number below those in use, and one waiting in an invoice not settled yet is to be reused.
    for (const Guardada& g : existentes) {
        auto f = faturados.find(g.codigo);
        if (f == faturados.end()) continue;
        f->second.menor_numero = std::min(f->second.menor_numero, g.numero);
        if (g.numero < 0 && !fechadas.count(g.fatura)) f->second.ajuste = &g;
    }

    // The lines: those that differ are written, those no longer there deleted. An upsert
    // takes over a line that sat in another card's invoice (a row moved between cards).
    struct Desejada {
        std::int32_t fatura;
        int quantidade;
        std::int64_t centavos;
        Dia data;
        std::string historico;
    };
    // Keyed by row and instalment number, as the stored lines are matched, so a line whose invoice
    // changes is moved rather than deleted and made again.
    std::map<std::pair<std::int32_t, int>, Desejada> desejadas;
    std::map<std::int32_t, Dia> datas_das_linhas;
    for (const LinhaColocada& l : c.linhas) {
        const std::int32_t fatura = codfat(l.mes);
        // What belongs to a settled invoice is summed, not written. The test on the number catches
        // an instalment that was billed and now falls in another invoice: it would otherwise be
        // charged twice.
        if (auto f = faturados.find(l.codigo);
            f != faturados.end() && (fechadas.count(fatura) || f->second.numeros.count(l.numero))) {
            f->second.devido += l.centavos;
            continue;
        }
        // The date 0 is a filler, replaced two loops down by the date of the row.
        desejadas[{l.codigo, l.numero}] = {fatura, l.quantidade, l.centavos, 0, historicos[l.codigo]};
    }
    for (const LinhaDoCartao& l : linhas_lidas) datas_das_linhas[l.codigo] = l.data;
    for (auto& [chave, d] : desejadas) d.data = datas_das_linhas[chave.first];
    const std::int32_t aberta = codfat(atual);
    // If instalment 1 was billed at 250.00 and is now placed at 300.00, the adjustment is 300.00 -
    // 250.00 = 50.00. If the purchase was deleted, colocar gives no line for it, `devido` stays 0
    // and the open invoice gets a credit of -250.00.
    for (const auto& [codigo, f] : faturados) {
        const std::int64_t ajuste = f.devido - f.centavos;
        if (ajuste == 0) continue;
        // Reusing the number of a waiting adjustment updates that line in place. A new one goes
        // one below the lowest: -1 the first time, as menor_numero starts at 0, then -2 when -1
        // was already billed.
        const int numero = f.ajuste ? f.ajuste->numero : f.menor_numero - 1;
        // The adjustment keeps the day it first appeared. With today's date instead, each later
        // placing would find a difference and rewrite the line.
        const Dia quando = f.ajuste && f.ajuste->data ? *f.ajuste->data : hoje;
        auto h = historicos.find(codigo);
        // A deleted row has no history among those read, so the text it was billed with is used.
        const std::string historico = h != historicos.end() ? h->second : f.historico;
        desejadas[{codigo, numero}] = {aberta, 1, ajuste, quando,
                                       "Ajuste: " + historico + " (fatura de " + nome_da_fatura(f.mes) + ")"};
    }
    std::vector<std::int32_t> apagar;
    // Compares stored lines with wanted ones. A matched line is taken out of `desejadas`, so what
    // remains there after the loop has to be inserted. Lines of settled invoices are passed over
    // first, which keeps them from being updated or deleted.
    for (const Guardada& g : existentes) {
        if (fechadas.count(g.fatura)) continue;
        auto it = desejadas.find({g.codigo, g.numero});
        if (it == desejadas.end()) {
            apagar.push_back(g.codlin);
            continue;
        }
        const Desejada& d = it->second;
        // A stored date or history that is null counts as different, so an older line without them
        // gets them filled in here.
        if (g.fatura != d.fatura || g.quantidade != d.quantidade || g.centavos != d.centavos || g.data != d.data ||
            g.historico != d.historico)
            Executar("Update tbl_cartoes_linhas Set C_CODFAT=?, C_QUANTIDADE=?, C_VALOR=?, C_DATA=?, C_HISTORICO=? Where "
                     "C_CODLIN=?",
                     {inteiro(d.fatura), inteiro(d.quantidade), vb::Variant(moeda(d.centavos)), data(d.data),
                      vb::Variant(d.historico), inteiro(g.codlin)});
        desejadas.erase(it);
    }
    for (std::int32_t codlin : apagar) Executar("Delete From tbl_cartoes_linhas Where C_CODLIN=?", {inteiro(codlin)});
    // The instalments already billed were kept out of `desejadas` above and a new adjustment takes
    // an unused number, so the update on a duplicate key does not land on those billed lines.
    for (const auto& [chave, d] : desejadas)
        Executar("Insert Into tbl_cartoes_linhas (C_CODFAT, C_CODFIN_COMP, C_NUMERO, C_QUANTIDADE, C_VALOR, C_DATA, "
                 "C_HISTORICO) Values (?, ?, ?, ?, ?, ?, ?) On Duplicate Key Update C_CODFAT=Values(C_CODFAT), "
                 "C_QUANTIDADE=Values(C_QUANTIDADE), C_VALOR=Values(C_VALOR), C_DATA=Values(C_DATA), "
                 "C_HISTORICO=Values(C_HISTORICO)",
                 {inteiro(d.fatura), inteiro(chave.first), inteiro(chave.second), inteiro(d.quantidade),
                  vb::Variant(moeda(d.centavos)), data(d.data), vb::Variant(d.historico)});

    if (so) {
        // The last invoice with something in it, as the whole placing finds it.
        auto rs = Executar("Select Max(g.C_ANO * 12 + g.C_MES - 1) As C_ULTIMA From tbl_cartoes_faturas g Where "
                           "g.C_CODCTA=? And (Exists (Select 1 From tbl_cartoes_linhas l Where l.C_CODFAT = g.C_CODFAT) Or "
                           "Exists (Select 1 From tbl_cartoes_pagamentos p Where p.C_CODFAT = g.C_CODFAT))",
                           {inteiro(conta)});
        // Starts again from the open invoice and not from the earlier `ate`. That one counted
        // ultima_guardada, read before the lines were rewritten, and the rewriting may have
        // emptied that invoice.
        ate = atual;
        if (const vb::Variant v = rs->Fields("C_ULTIMA").Value(); !v.is_null() && ate.indice() < v.to_int32())
            ate = Mes::de_indice(v.to_int32());
    }
    // The payments, the same way (those of a placing of the rows listed stay as kept).
    if (!so) {
        // Starts with the payments as they should be. Those stored the same way are erased from
        // it, so the loop at the end writes just the new and the changed ones.
        std::map<std::int32_t, std::pair<std::int32_t, bool>> pagos;
        for (const PagamentoColocado& p : c.pagamentos) pagos[p.codigo] = {codfat(p.mes), p.escolhida};
        auto guardados = Executar("Select p.C_CODFIN_COMP, p.C_CODFAT, p.C_ESCOLHIDA From tbl_cartoes_pagamentos p Join "
                                  "tbl_cartoes_faturas f On f.C_CODFAT = p.C_CODFAT Where f.C_CODCTA=?",
                                  {inteiro(conta)});
        // Payments kept whose row no longer counts as one, for instance because it was deleted, is
        // not concluded any more or goes to another account.
        std::vector<std::int32_t> soltos;
        for (; !guardados->EOF_(); guardados->MoveNext()) {
            const std::int32_t comp = CampoInteiro(*guardados, "C_CODFIN_COMP");
            auto it = pagos.find(comp);
            if (it == pagos.end()) {
                soltos.push_back(comp);
                continue;
            }
            if (CampoInteiro(*guardados, "C_CODFAT") == it->second.first &&
                (CampoInteiro(*guardados, "C_ESCOLHIDA") != 0) == it->second.second)
                pagos.erase(it);
        }
        for (std::int32_t comp : soltos) Executar("Delete From tbl_cartoes_pagamentos Where C_CODFIN_COMP=?", {inteiro(comp)});
        for (const auto& [comp, f] : pagos)
            Executar("Insert Into tbl_cartoes_pagamentos (C_CODFIN_COMP, C_CODFAT, C_ESCOLHIDA) Values (?, ?, ?) On Duplicate "
                     "Key Update C_CODFAT=Values(C_CODFAT), C_ESCOLHIDA=Values(C_ESCOLHIDA)",
                     {inteiro(comp), inteiro(f.first), inteiro(f.second ? 1 : 0)});
    }

    // Invoices after the last one needed that hold nothing (a purchase in instalments deleted)
    // go, unless the person gave them dates.
    Executar("Delete f From tbl_cartoes_faturas f Where f.C_CODCTA=? And f.C_ANO * 12 + f.C_MES - 1 > ? And "
             "f.C_DATAS_PROPRIAS = 0 And Not Exists (Select 1 From tbl_cartoes_linhas l Where l.C_CODFAT = f.C_CODFAT) "
             "And Not Exists (Select 1 From tbl_cartoes_pagamentos p Where p.C_CODFAT = f.C_CODFAT)",
             {inteiro(conta), inteiro(ate.indice())});
    // Done last, after the writes above, so a mark they may have caused is cleared as well. The
    // condition spares a write when there is nothing to clear.
    Executar("Update tbl_cartoes Set C_PENDENTE=0, C_ALTERADAS=Null Where C_CODCTA=? And (C_PENDENTE<>0 Or C_ALTERADAS "
             "Is Not Null)",
             {inteiro(conta)});
}

// What a LeituraDosCartoes keeps while it lives.
struct Lidos {
    // How many LeituraDosCartoes are alive. They may be nested, so this is a count and not a flag.
    int leituras = 0;
    std::optional<std::vector<Cartao>> cartoes;
    // The day is part of the key because the situation and the carried balance of an invoice
    // depend on it.
    std::map<std::pair<std::int32_t, Dia>, std::vector<Fatura>> faturas;
    std::map<std::int32_t, Ciclo> ciclos;
};
// One store for the whole program, made on first use.
Lidos& lidos() {
    static Lidos l;
    return l;
}
// Leaves the count alone: readings still alive go on, and fill the store again from the books at
// their next question.
void esquecer_lidos() {
    lidos().cartoes.reset();
    lidos().faturas.clear();
    lidos().ciclos.clear();
}

// The account's code breaks ties between cards of the same name, so the order is the same at each
// reading.
std::vector<Cartao> ler_cartoes() {
    std::vector<Cartao> r;
    auto rs = Executar(std::string(SelecaoCartao) + " Order By c.C_NOME, k.C_CODCTA");
    for (; !rs->EOF_(); rs->MoveNext()) r.push_back(ler_cartao(*rs));
    return r;
}

// Declared here because Faturas calls it before its definition further down.
std::vector<Fatura> ler_faturas(std::int32_t conta, Dia hoje);

// A write of the person's, through the lost-link road: `gravar` runs in its transaction.
void gravar_acao(std::string_view objeto, std::string_view procedimento, const std::function<void()>& gravar) {
    // `gravar` may run more than once, as the action is tried again after a lost link. It must
    // therefore read what it needs from the books in each run and leave nothing behind in captured
    // variables that a second run would trip over. MarcarGravacao is called after the write and
    // before the commit, and has to stay between them.
    GravarComReconexao(
        objeto, procedimento,
        [&] {
            TransacaoDb tx;
            gravar();
            MarcarGravacao("1");
            tx.confirmar();
        },
        Pendente::Acao);
}

}  // namespace

// The same words are in the ELT list of ConsultaFaturas, so a change here needs one there. A value
// outside the enum, possible since ler_faturas casts a number, gives an empty text.
std::string nome_da_situacao(Situacao s) {
    switch (s) {
    case Situacao::Aberta: return "aberta";
    case Situacao::Fechada: return "fechada";
    case Situacao::Paga: return "paga";
    case Situacao::PagaEmParte: return "paga em parte";
    case Situacao::Futura: return "futura";
    }
    return {};
}

// From here until the last one ends, LerCartao, Cartoes, CicloDoCartao and Faturas answer from
// what was read the first time.
LeituraDosCartoes::LeituraDosCartoes() { ++lidos().leituras; }

LeituraDosCartoes::~LeituraDosCartoes() {
    // Just the last one to end empties the store; an inner reading leaves it to the outer one.
    if (--lidos().leituras == 0) esquecer_lidos();
}

// During a reading the card is searched in the list kept, so asking for many cards costs one
// query. Outside one, a query for the single card is run.
std::optional<Cartao> LerCartao(std::int32_t conta) {
    if (lidos().leituras > 0) {
        for (const Cartao& c : Cartoes())
            if (c.conta == conta) return c;
        return std::nullopt;
    }
    auto rs = Executar(std::string(SelecaoCartao) + " Where k.C_CODCTA=?", {inteiro(conta)});
    if (rs->EOF_()) return std::nullopt;
    return ler_cartao(*rs);
}

std::vector<Cartao> Cartoes() {
    Lidos& l = lidos();
    if (l.leituras == 0) return ler_cartoes();
    if (!l.cartoes) l.cartoes = ler_cartoes();
    return *l.cartoes;
}

// Asks the table each time, even during a reading, and does not go through the join with the
// accounts.
bool EhCartao(std::int32_t conta) {
    return !Executar("Select 1 From tbl_cartoes Where C_CODCTA=?", {inteiro(conta)})->EOF_();
}

// The checks that need no books come first, so a wrong value is refused before a transaction
// starts. The saved card is an insert or an update by account, and the limit is not part of it.
void GravarCartao(const Cartao& c, Dia hoje) {
    std::string motivo;
    if (!dias_validos(c.dias, &motivo)) recusar(motivo);
    // The rate is a percentage in the scaled integer of Currency, so 100% is 100 * scale, and both
    // ends are accepted.
    if (c.iof.scaled < 0 || c.iof.scaled > 100 * vb::Currency::scale) recusar("A alíquota do IOF vai de 0 a 100%.");
    if (c.minimo && (c.minimo->scaled < 0 || c.minimo->scaled > 100 * vb::Currency::scale))
        recusar("O pagamento mínimo vai de 0 a 100% da fatura.");
    gravar_acao("FFaturaCartao", "GravarCartao", [&] {
        if (Executar("Select 1 From tbl_contas Where C_CODCTA=?", {inteiro(c.conta)})->EOF_())
            recusar("A conta do cartão não existe mais.");
        Executar("Insert Into tbl_cartoes (C_CODCTA, C_DIA_FECHAMENTO, C_DIA_VENCIMENTO, C_IOF, C_CODCAT_IOF, C_MINIMO) "
                 "Values (?, ?, ?, ?, ?, ?) On Duplicate Key Update C_DIA_FECHAMENTO=Values(C_DIA_FECHAMENTO), "
                 "C_DIA_VENCIMENTO=Values(C_DIA_VENCIMENTO), C_IOF=Values(C_IOF), C_CODCAT_IOF=Values(C_CODCAT_IOF), "
                 "C_MINIMO=Values(C_MINIMO)",
                 {inteiro(c.conta), inteiro(c.dias.fechamento), inteiro(c.dias.vencimento), vb::Variant(c.iof),
                  opcional(c.categoria_iof), c.minimo ? vb::Variant(*c.minimo) : vb::Variant::null()});
        // A new card has no row to lock, so the row is written first and then read back locked.
        // The placing below works with the values as stored.
        auto cartao = travar_cartao(c.conta);
        if (!cartao) recusar("A conta do cartão não existe mais.");
        // The invoices still open follow the new days, one by one, each only where it keeps the
        // order of the closings; those whose dates the person set keep them.
        auto guardadas = faturas_guardadas(c.conta);
        for (auto& [i, f] : guardadas) {
            // Closed invoices keep the dates they closed with, even those nobody paid.
            if (f.proprias || f.datas.fechamento <= hoje) continue;
            const DatasDaFatura novas = datas_padrao(c.dias, f.mes);
            // The cycle is built anew for each invoice because `guardadas` changes as the loop
            // goes: a month just moved is seen with its new dates when the next one is checked.
            if (novas == f.datas || !ciclo_de(c.dias, guardadas).datas_aceitas(f.mes, novas)) continue;
            Executar("Update tbl_cartoes_faturas Set C_FECHAMENTO=?, C_VENCIMENTO=? Where C_CODFAT=?",
                     {data(novas.fechamento), data(novas.vencimento), inteiro(f.codigo)});
            f.datas = novas;
        }
        // The whole card is placed, as moved closings can send any purchase to another invoice.
        sincronizar_travado(*cartao, hoje);
    });
}

// An account that is no card, or is gone, gets the default days instead of an error. The cycle is
// kept during a reading, though not outside one.
Ciclo CicloDoCartao(std::int32_t conta) {
    Lidos& l = lidos();
    if (l.leituras > 0)
        if (auto it = l.ciclos.find(conta); it != l.ciclos.end()) return it->second;
    auto c = LerCartao(conta);
    Ciclo ciclo = ciclo_de(c ? c->dias : DiasDoCartao{}, faturas_guardadas(conta));
    if (l.leituras > 0) l.ciclos.emplace(conta, ciclo);
    return ciclo;
}

// The placing on its own, in its own transaction. When the account is no card it returns without
// having written anything.
void Sincronizar(std::int32_t conta, Dia hoje) {
    TransacaoDb tx;
    auto cartao = travar_cartao(conta);
    if (!cartao) return;
    sincronizar_travado(*cartao, hoje);
    tx.confirmar();
}

void ColocarAoConfirmar(bool ligar) {
    if (!ligar) {
        ado::before_commit() = nullptr;
        return;
    }
    // Only the books' link: a restore's staging database or another server is none of this.
    ado::before_commit() = [](ado::Connection& c) {
        // Compares addresses, so the hook acts on that one connection object. The day is asked for
        // at each commit, which keeps a program left open past midnight placing with the right
        // date.
        if (&c == ConexaoDb.get()) ColocarPendentes(static_cast<Dia>(vb::Today().serial));
    };
}

void ColocarPendentes(Dia hoje) {
    // Keeps a placing from starting inside another, should something done while placing call this
    // again.
    static bool colocando = false;
    if (colocando) return;
    // What a reading kept may be what this commit changes.
    esquecer_lidos();
    // The list is read to its end before the first card is placed, since the placing clears the
    // very marks the query looks for.
    std::vector<std::int32_t> contas;
    try {
        for (auto rs = Executar("Select C_CODCTA From tbl_cartoes Where C_PENDENTE<>0 Or C_ALTERADAS Is Not Null");
             !rs->EOF_(); rs->MoveNext())
            contas.push_back(CampoInteiro(*rs, "C_CODCTA"));
    } catch (const vb::Error& e) {
        // Books not yet given the mark (an account that may not change them) keep the lines the
        // last placing left; a lost link is the commit's own to tell.
        if (ErroDeConexao(e)) throw;
        return;
    }
    if (contas.empty()) return;
    // Cleared on both ways out. Left true after an error, it would make each later call return at
    // once, and no card would be placed until the program was started again.
    colocando = true;
    try {
        for (std::int32_t conta : contas)
            if (auto cartao = travar_cartao(conta)) sincronizar_travado(*cartao, hoje, true);
    } catch (...) {
        colocando = false;
        throw;
    }
    colocando = false;
}

namespace {
// An amount of the query in words as TextoDoValor says it: "1.234,56", below zero "crédito de
// 50,00" (what the card owes the person is no negative spending).
std::string texto_do_valor(const std::string& valor) {
    // `valor` is an SQL expression and is repeated in the text, so its brackets after the minus
    // are needed. For total 20.00 and paid 70.00, -(20 - 70) gives a credit of 50.00; without them
    // -20 - 70 would give -90.00.
    return "CASE WHEN " + valor + " < 0 THEN CONCAT('crédito de ', FORMAT(-(" + valor + "), 2, 'pt_BR')) ELSE FORMAT(" +
           valor + ", 2, 'pt_BR') END";
}
}  // namespace

std::string ConsultaFaturas(std::int32_t conta, Dia hoje) {
    // The CASE that follows depends on its order. Its numbers are cast to Situacao by ler_faturas,
    // so they must match the enum. The first invoice has a null previous closing, which fails the
    // test for a future one and goes on to the next. A closed invoice with nothing left to pay
    // counts as paid, even one that never had a line.
    const std::string c = std::to_string(conta);
    // After the open invoice (the first to close after today) the invoices still to come.
    const std::string situacao = "CASE WHEN t.C_FECHAMENTO_ANTERIOR > " + literal(hoje) + " THEN 4 WHEN t.C_FECHAMENTO > " +
                                 literal(hoje) +
                                 " THEN 0 WHEN t.C_TOTAL - t.C_PAGO <= 0 THEN 2 WHEN t.C_PAGO > 0 THEN 3 ELSE 1 END";
    // Read it from the inside: x adds up lines and payments per invoice, s looks back over the
    // earlier ones for the carried balance, t adds it to the lines, and the outer select makes the
    // texts. With lines of 250.00 and 100.00 paid in January and 250.00 in February, February
    // carries 150.00 and totals 400.00. The balance is carried once the previous invoice has
    // closed; until then it is 0. ELT counts from 1, hence the + 1.
    return "SELECT (SELECT a.C_NOME FROM tbl_contas a WHERE a.C_CODCTA = " + c +
           ") AS C_CONTA, t.C_CODFAT, t.C_ANO, t.C_MES, t.C_FECHAMENTO, t.C_VENCIMENTO, t.C_DATAS_PROPRIAS, t.C_LANCAMENTOS, "
           "t.C_SALDO_ANTERIOR, t.C_TOTAL, t.C_PAGO, t.C_TOTAL - t.C_PAGO AS C_RESTANTE, " +
           texto_do_valor("t.C_TOTAL") + " AS C_TOTAL_TEXTO, " + texto_do_valor("t.C_TOTAL - t.C_PAGO") +
           " AS C_RESTANTE_TEXTO, " + situacao +
           " AS C_SITUACAO, CONCAT(ELT(t.C_MES, 'janeiro', 'fevereiro', 'março', 'abril', 'maio', 'junho', 'julho', "
           "'agosto', 'setembro', 'outubro', 'novembro', 'dezembro'), '/', t.C_ANO) AS C_FATURA, ELT(" +
           situacao +
           " + 1, 'aberta', 'fechada', 'paga', 'paga em parte', 'futura') AS C_SITUACAO_TEXTO FROM (SELECT f.C_CODFAT, "
           "f.C_ANO, f.C_MES, f.C_FECHAMENTO, f.C_VENCIMENTO, f.C_DATAS_PROPRIAS, s.C_LANCAMENTOS, s.C_PAGO, "
           "s.C_SALDO_ANTERIOR, s.C_SALDO_ANTERIOR + s.C_LANCAMENTOS AS C_TOTAL, s.C_FECHAMENTO_ANTERIOR FROM "
           "tbl_cartoes_faturas f JOIN (SELECT x.C_CODFAT, x.C_LANCAMENTOS, x.C_PAGO, LAG(x.C_FECHAMENTO) OVER (ORDER BY "
           "x.C_ANO, x.C_MES) AS C_FECHAMENTO_ANTERIOR, CASE WHEN LAG(x.C_FECHAMENTO) OVER (ORDER BY x.C_ANO, x.C_MES) <= " +
           literal(hoje) +
           " THEN COALESCE(SUM(x.C_LANCAMENTOS - x.C_PAGO) OVER (ORDER BY x.C_ANO, x.C_MES ROWS BETWEEN UNBOUNDED "
           "PRECEDING AND 1 PRECEDING), 0) ELSE 0 END AS C_SALDO_ANTERIOR FROM (SELECT g.C_CODFAT, g.C_ANO, g.C_MES, "
           "g.C_FECHAMENTO, COALESCE(l.C_SOMA, 0) AS C_LANCAMENTOS, COALESCE(p.C_SOMA, 0) AS C_PAGO FROM "
           "tbl_cartoes_faturas g "
           // Each invoice's lines added once, from the index of lines by invoice and amount alone
           // (a sum in the select list was run again for each use of its value).
           "LEFT JOIN (SELECT l.C_CODFAT, SUM(l.C_VALOR) AS C_SOMA FROM tbl_cartoes_faturas h JOIN tbl_cartoes_linhas l "
           "ON l.C_CODFAT = h.C_CODFAT WHERE h.C_CODCTA = " +
           c +
           " GROUP BY l.C_CODFAT) l ON l.C_CODFAT = g.C_CODFAT LEFT JOIN (SELECT p.C_CODFAT, SUM(d.C_VALOR) AS C_SOMA "
           "FROM tbl_cartoes_faturas h JOIN tbl_cartoes_pagamentos p ON p.C_CODFAT = h.C_CODFAT JOIN tbl_financeiro_comp "
           "d ON d.C_CODFIN_COMP = p.C_CODFIN_COMP WHERE h.C_CODCTA = " +
           c + " GROUP BY p.C_CODFAT) p ON p.C_CODFAT = g.C_CODFAT WHERE g.C_CODCTA = " + c +
           ") x) s ON s.C_CODFAT = f.C_CODFAT) t ORDER BY t.C_ANO, t.C_MES";
}

// Outside a reading it asks the books each time. Within one, the first answer for this account and
// day is kept and copies are handed out.
std::vector<Fatura> Faturas(std::int32_t conta, Dia hoje) {
    Lidos& l = lidos();
    if (l.leituras == 0) return ler_faturas(conta, hoje);
    auto it = l.faturas.find({conta, hoje});
    if (it == l.faturas.end()) it = l.faturas.emplace(std::pair{conta, hoje}, ler_faturas(conta, hoje)).first;
    return it->second;
}

namespace {

std::vector<Fatura> ler_faturas(std::int32_t conta, Dia hoje) {
    std::vector<Fatura> r;
    auto rs = Executar(ConsultaFaturas(conta, hoje));
    for (; !rs->EOF_(); rs->MoveNext()) {
        Fatura f;
        f.conta = conta;
        f.codigo = CampoInteiro(*rs, "C_CODFAT");
        f.mes = Mes{CampoInteiro(*rs, "C_ANO"), CampoInteiro(*rs, "C_MES")};
        f.datas = {dia_do_campo(*rs, "C_FECHAMENTO"), dia_do_campo(*rs, "C_VENCIMENTO")};
        f.datas_proprias = CampoInteiro(*rs, "C_DATAS_PROPRIAS") != 0;
        f.lancamentos = moeda_do_campo(*rs, "C_LANCAMENTOS");
        f.saldo_anterior = moeda_do_campo(*rs, "C_SALDO_ANTERIOR");
        f.total = moeda_do_campo(*rs, "C_TOTAL");
        f.pago = moeda_do_campo(*rs, "C_PAGO");
        f.restante = moeda_do_campo(*rs, "C_RESTANTE");
        f.situacao = static_cast<Situacao>(CampoInteiro(*rs, "C_SITUACAO"));
        r.push_back(f);
    }
    // The invoices are made by the writes: the months that passed since the last one (nothing
    // bought, nothing paid) are read as empty invoices, the debt carried through them.
    if (r.empty()) return r;
    // The dates of the invoices read go into the cycle, so the months added below follow on from
    // them.
    std::map<int, DatasDaFatura> datas;
    for (const Fatura& f : r) datas[f.mes.indice()] = f.datas;
    const auto cartao = LerCartao(conta);
    const Ciclo ciclo(cartao ? cartao->dias : DiasDoCartao{}, std::move(datas));
    const Mes atual = ciclo.fatura_de(hoje);
    // Adds the months up to the open one in memory alone; they have no row in the table, so
    // `codigo` is not set. With 80.00 left from January and March open, February is added as
    // closed with 80.00 and March as open with 80.00.
    while (r.back().mes < atual) {
        // A reference into the vector that push_back may invalidate, so it is not used after the
        // new invoice is added.
        const Fatura& antes = r.back();
        Fatura f;
        f.conta = conta;
        f.mes = antes.mes.mais(1);
        f.datas = ciclo.datas(f.mes);
        f.saldo_anterior = antes.datas.fechamento <= hoje ? antes.restante : vb::Currency{};
        f.total = f.saldo_anterior;
        f.restante = f.total;
        // Nothing was paid in an added month, so "paid in part" cannot occur here.
        f.situacao = f.datas.fechamento > hoje ? Situacao::Aberta
                     : f.restante.scaled <= 0   ? Situacao::Paga
                                                : Situacao::Fechada;
        r.push_back(f);
    }
    return r;
}

}  // namespace

// Finds the added empty months too. A month before the first invoice or after the last one gives
// nothing.
std::optional<Fatura> FaturaDoMes(std::int32_t conta, Mes m, Dia hoje) {
    for (const Fatura& f : Faturas(conta, hoje))
        if (f.mes == m) return f;
    return std::nullopt;
}

// Used is the sum of the lines in all the card's invoices, future ones included, less its
// payments. A purchase of 1000.00 in 4 instalments takes 1000.00 of the limit at once, and a
// payment of 100.00 gives 100.00 back. An account that does not exist gives no row.
std::string ConsultaLimite(std::int32_t conta) {
    const std::string c = std::to_string(conta);
    return "SELECT u.C_LIMITE, u.C_USADO, u.C_LIMITE - u.C_USADO AS C_DISPONIVEL FROM (SELECT c.C_LIMITE, (SELECT "
           "COALESCE(SUM(l.C_VALOR), 0) FROM tbl_cartoes_linhas l JOIN tbl_cartoes_faturas f ON f.C_CODFAT = l.C_CODFAT "
           "WHERE f.C_CODCTA = " +
           c +
           ") - (SELECT COALESCE(SUM(d.C_VALOR), 0) FROM tbl_cartoes_pagamentos p JOIN tbl_cartoes_faturas f ON f.C_CODFAT "
           "= p.C_CODFAT JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = p.C_CODFIN_COMP WHERE f.C_CODCTA = " +
           c + ") AS C_USADO FROM tbl_contas c WHERE c.C_CODCTA = " + c + ") u";
}

// The day makes no difference, as the sum does not look at which invoices are open, closed or
// still to come.
Limite LimiteDoCartao(std::int32_t conta, Dia hoje) {
    (void)hoje;
    return LerLimite(conta);
}

// With no row for the account, the default Limite is returned.
Limite LerLimite(std::int32_t conta) {
    Limite l;
    auto rs = Executar(ConsultaLimite(conta));
    if (rs->EOF_()) return l;
    l.limite = moeda_do_campo(*rs, "C_LIMITE");
    l.usado = moeda_do_campo(*rs, "C_USADO");
    l.disponivel = moeda_do_campo(*rs, "C_DISPONIVEL");
    return l;
}

// The entry's tables are joined with Left Join because the row may be gone. The line then still
// shows, with C_CODFIN 0 and the type of an expense. The alias C_DATA in the order is the date
// after that fallback.
std::string ConsultaLinhasDaFatura(std::int32_t codfat) {
    // A line keeps the date and history it was billed with: a closed invoice still shows a
    // purchase deleted or changed since.
    return "SELECT l.C_CODFIN_COMP, l.C_NUMERO, l.C_QUANTIDADE, l.C_VALOR, COALESCE(l.C_DATA, d.C_DATA) AS C_DATA, "
           "COALESCE(l.C_HISTORICO, d.C_HISTORICO, '') AS C_HISTORICO, COALESCE(d.C_CODFIN, 0) AS C_CODFIN, "
           "COALESCE(f.C_TIPO, 1) AS C_TIPO, p.C_TIPO AS C_TIPO_LINHA, COALESCE(p.C_FINANCIADO IS NOT NULL AND p.C_TIPO = 4, 0) AS C_PARCELAMENTO, cat.C_DESCRICAO AS C_CATEGORIA, con.C_NOME AS "
           "C_CONTATO FROM tbl_cartoes_linhas l LEFT JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = l.C_CODFIN_COMP LEFT "
           "JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN LEFT JOIN tbl_cartoes_compras p ON p.C_CODFIN_COMP = "
           "l.C_CODFIN_COMP LEFT JOIN " + std::string(categorias::CaminhosSql) + " cat ON cat.C_CODCAT = f.C_CODCAT LEFT JOIN tbl_contatos con ON "
           "con.C_CODCON = f.C_CODCON WHERE l.C_CODFAT = " +
           std::to_string(codfat) + " ORDER BY C_DATA, l.C_CODFIN_COMP, l.C_NUMERO";
}

// Here the entry must exist, as the amount of a payment is read from it and not from a copy. Just
// the name of the paying account may be missing.
std::string ConsultaPagamentosDaFatura(std::int32_t codfat) {
    return "SELECT p.C_CODFIN_COMP, d.C_DATA, d.C_HISTORICO, d.C_VALOR, d.C_CODFIN, c.C_NOME AS C_CONTA FROM "
           "tbl_cartoes_pagamentos p JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = p.C_CODFIN_COMP JOIN tbl_financeiro "
           "f ON f.C_CODFIN = d.C_CODFIN LEFT JOIN tbl_contas c ON c.C_CODCTA = f.C_CODCTA WHERE p.C_CODFAT = " +
           std::to_string(codfat) + " ORDER BY d.C_DATA, p.C_CODFIN_COMP";
}

// Divides the parts of a split purchase among its instalments, by instalment number. An entry that
// is not split gives an empty map, and so does a division that DividirPorParcela cannot make.
std::map<int, std::vector<Parte>> PartesDasParcelas(std::int32_t codfin_comp) {
    const std::vector<Parte> partes = LerPartes(codfin_comp);
    if (partes.empty()) return {};
    std::vector<int> numeros;
    std::vector<vb::Currency> valores;
    // Numbers from 1 up leave out adjustments and the credit of a split invoice, which are no
    // share of the purchase. `numeros` and `valores` are filled in step, so the same index fits
    // both and the result of the division.
    auto rs = Executar("Select C_NUMERO, C_VALOR From tbl_cartoes_linhas Where C_CODFIN_COMP=? And C_NUMERO>=1 Order By "
                       "C_NUMERO",
                       {inteiro(codfin_comp)});
    for (; !rs->EOF_(); rs->MoveNext()) {
        numeros.push_back(CampoInteiro(*rs, "C_NUMERO"));
        valores.push_back(moeda_do_campo(*rs, "C_VALOR"));
    }
    const auto divididas = DividirPorParcela(partes, valores);
    if (!divididas) return {};
    std::map<int, std::vector<Parte>> out;
    for (std::size_t i = 0; i < numeros.size(); ++i) out[numeros[i]] = (*divididas)[i];
    return out;
}

namespace {

// A split instalment's category cell: each part's category and its share ("Mercado 70,00; Limpeza 13,34").
std::string texto_das_partes(const std::vector<Parte>& partes) {
    std::string out;
    for (const Parte& p : partes) {
        auto rs = Executar("Select C_DESCRICAO From " + std::string(categorias::CaminhosSql) + " cat Where cat.C_CODCAT=?",
                           {inteiro(p.categoria)});
        // A category that no longer exists shows as "?", so the amount is still listed.
        out += (out.empty() ? "" : "; ") + (rs->EOF_() ? std::string("?") : CampoTexto(*rs, "C_DESCRICAO")) + " " +
               vb::Format(vb::Variant(p.valor), "#,##0.00");
    }
    return out;
}

}  // namespace

// Gives the carried balance, then the lines, then the payments. With the payments negative the
// items add up to what is left to pay: 150.00 carried + 250.00 of lines - 100.00 paid = 300.00,
// the same as total less paid.
std::vector<ItemDaFatura> ItensDaFatura(const Fatura& f) {
    std::vector<ItemDaFatura> r;
    if (f.saldo_anterior.scaled != 0) {
        ItemDaFatura s;
        s.item = Item::SaldoAnterior;
        // The carried balance is dated on the closing of the month before, the day it passed on to
        // this invoice.
        s.data = CicloDoCartao(f.conta).datas(f.mes.mais(-1)).fechamento;
        s.descricao = "Saldo anterior (fatura de " + nome_da_fatura(f.mes.mais(-1)) + ")";
        s.valor = f.saldo_anterior;
        r.push_back(s);
    }
    auto rs = Executar(ConsultaLinhasDaFatura(f.codigo));
    for (; !rs->EOF_(); rs->MoveNext()) {
        ItemDaFatura i;
        i.data = dia_do_campo(*rs, "C_DATA");
        i.descricao = CampoTexto(*rs, "C_HISTORICO");
        i.categoria = CampoTexto(*rs, "C_CATEGORIA");
        i.contato = CampoTexto(*rs, "C_CONTATO");
        i.tipo = tipo_guardado(rs->Fields("C_TIPO_LINHA").Value(), CampoInteiro(*rs, "C_TIPO"));
        i.numero = CampoInteiro(*rs, "C_NUMERO");
        i.quantidade = CampoInteiro(*rs, "C_QUANTIDADE");
        // The stored kind describes the entry, while a negative number says that this line is an
        // adjustment of it. The next test comes after and wins when both hold.
        if (i.numero < 0) i.tipo = TipoLinha::Ajuste;
        if (CampoInteiro(*rs, "C_PARCELAMENTO") != 0) i.tipo = TipoLinha::Parcelamento;
        i.valor = moeda_do_campo(*rs, "C_VALOR");
        i.codfin = CampoInteiro(*rs, "C_CODFIN");
        i.codfin_comp = CampoInteiro(*rs, "C_CODFIN_COMP");
        r.push_back(i);
    }
    // A split purchase's instalment shows its share of each part.
    std::map<std::int32_t, std::map<int, std::vector<Parte>>> por_compra;
    // Asked once per purchase, as an invoice may hold several instalments of the same one.
    // Adjustments and the carried balance keep the category they have.
    for (ItemDaFatura& i : r) {
        if (i.item != Item::Linha || i.codfin_comp == 0 || i.numero < 1) continue;
        auto it = por_compra.find(i.codfin_comp);
        if (it == por_compra.end()) it = por_compra.emplace(i.codfin_comp, PartesDasParcelas(i.codfin_comp)).first;
        if (auto p = it->second.find(i.numero); p != it->second.end()) i.categoria = texto_das_partes(p->second);
    }
    auto pg = Executar(ConsultaPagamentosDaFatura(f.codigo));
    for (; !pg->EOF_(); pg->MoveNext()) {
        ItemDaFatura i;
        i.item = Item::Pagamento;
        i.data = dia_do_campo(*pg, "C_DATA");
        const std::string historico = CampoTexto(*pg, "C_HISTORICO");
        i.descricao = "Pagamento recebido (" + CampoTexto(*pg, "C_CONTA") + ")" + (historico.empty() ? "" : " - " + historico);
        // Shown as negative, because a payment takes away from the invoice while the entry stores
        // it as a positive amount.
        i.valor = moeda(-centavos(moeda_do_campo(*pg, "C_VALOR")));
        i.codfin = CampoInteiro(*pg, "C_CODFIN");
        i.codfin_comp = CampoInteiro(*pg, "C_CODFIN_COMP");
        r.push_back(i);
    }
    return r;
}

// Takes instalments of invoices that close after `hoje`, the open one included. An account of 0
// means the cards together. Adjustments are written with a quantity of 1, so they fall out here,
// and the inner join leaves out entries deleted since.
std::string ConsultaParcelasAVencer(std::int32_t conta, Dia hoje) {
    return "SELECT c.C_NOME AS C_CONTA, CONCAT(ELT(f.C_MES, 'janeiro', 'fevereiro', 'março', 'abril', 'maio', 'junho', "
           "'julho', 'agosto', 'setembro', 'outubro', 'novembro', 'dezembro'), '/', f.C_ANO) AS C_FATURA, f.C_VENCIMENTO, "
           "d.C_DATA, d.C_HISTORICO, CONCAT(l.C_NUMERO, '/', l.C_QUANTIDADE) AS C_PARCELA, l.C_VALOR FROM "
           "tbl_cartoes_linhas l JOIN tbl_cartoes_faturas f ON f.C_CODFAT = l.C_CODFAT JOIN tbl_contas c ON c.C_CODCTA = "
           "f.C_CODCTA JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = l.C_CODFIN_COMP WHERE l.C_QUANTIDADE > 1 AND "
           "f.C_FECHAMENTO > " +
           literal(hoje) + (conta != 0 ? " AND f.C_CODCTA = " + std::to_string(conta) : std::string()) +
           " ORDER BY f.C_ANO, f.C_MES, c.C_NOME, d.C_DATA, l.C_CODFIN_COMP, l.C_NUMERO";
}

// Gives the earliest settled invoice that holds an instalment of the row, or nothing if none was
// billed yet. Adjustments do not count as having billed it.
std::optional<Mes> FaturaQueCobrou(std::int32_t codfin_comp, Dia hoje) {
    // Settled as the placing says: closed and paid.
    auto rs = Executar("Select f.C_ANO, f.C_MES From tbl_cartoes_linhas l Join tbl_cartoes_faturas f On f.C_CODFAT = "
                       "l.C_CODFAT Where l.C_CODFIN_COMP=? And l.C_NUMERO >= 1 And f.C_FECHAMENTO <= ? And Exists "
                       "(Select 1 From tbl_cartoes_pagamentos p Where p.C_CODFAT = f.C_CODFAT) Order By f.C_ANO, "
                       "f.C_MES Limit 1",
                       {inteiro(codfin_comp), data(hoje)});
    if (rs->EOF_()) return std::nullopt;
    return Mes{CampoInteiro(*rs, "C_ANO"), CampoInteiro(*rs, "C_MES")};
}

// A row without a stored plan gives the default one, which matches GravarPlano: it stores no row
// for a default plan.
Plano PlanoDaLinha(std::int32_t codfin_comp) {
    Plano p;
    auto rs = Executar("Select * From tbl_cartoes_compras Where C_CODFIN_COMP=?", {inteiro(codfin_comp)});
    if (rs->EOF_()) return p;
    const int t = CampoInteiro(*rs, "C_TIPO");
    // Unlike tipo_guardado, a kind outside the range becomes a purchase here whatever the entry's
    // type.
    p.tipo = t >= 0 && t <= UltimoTipoLinha ? static_cast<TipoLinha>(t) : TipoLinha::Compra;
    p.parcelas = std::clamp(CampoInteiro(*rs, "C_PARCELAS"), 1, MaximoDeParcelas);
    p.resto_em = std::clamp(CampoInteiro(*rs, "C_PARCELA_RESTO"), 1, p.parcelas);
    p.origem = CampoInteiro(*rs, "C_ORIGEM");
    p.cancelar = CampoInteiro(*rs, "C_CANCELAR") != 0;
    p.exterior = CampoInteiro(*rs, "C_EXTERIOR") != 0;
    return p;
}

// Stores the plan of the entry's first row and keeps its IOF entry in step. It opens no
// transaction of its own, so run it in the save's: the plan, the IOF and the entry then stand or
// fall together. Place the card afterwards, since the placing reads what is written here.
void GravarPlano(const CabecalhoLancamento& cab, const std::vector<ParcelaLancamento>& parcelas, const Plano& plano) {
    // A code of 0 means that the row has no key yet, and the plan is stored under that key.
    if (parcelas.empty() || parcelas[0].codigo == 0) return;
    const std::int32_t comp = parcelas[0].codigo;
    const ParcelaLancamento& p = parcelas[0];
    std::optional<Cartao> cartao;
    // A transfer leaves `cartao` unset, just as an account that is no card does, and both lead to
    // the plan being deleted below.
    if (cab.tipo == 1 || cab.tipo == 0) cartao = LerCartao(cab.conta);
    const bool exterior = cartao && plano.exterior && plano.tipo == TipoLinha::Compra && p.valor.scaled > 0;
    // The rate its IOF was first charged at.
    std::optional<vb::Currency> taxa;
    // A stored rate is used again when the purchase is edited. Made at 4% and edited after the
    // card went to 3%, it stays at 4%. If the purchase stops being a foreign one, the rate is
    // stored as null, and marking it again takes the card's rate of that day.
    auto guardado = Executar("Select C_IOF From tbl_cartoes_compras Where C_CODFIN_COMP=?", {inteiro(comp)});
    if (!guardado->EOF_() && !guardado->Fields("C_IOF").Value().is_null()) taxa = moeda_do_campo(*guardado, "C_IOF");
    if (!cartao || (plano == Plano{} && !exterior)) {
        Executar("Delete From tbl_cartoes_compras Where C_CODFIN_COMP=?", {inteiro(comp)});
    } else {
        if (exterior && !taxa) taxa = cartao->iof;
        // The update names just these columns, so what the table holds about instalments brought
        // forward or a financed invoice is kept when a plan is edited.
        Executar("Insert Into tbl_cartoes_compras (C_CODFIN_COMP, C_TIPO, C_PARCELAS, C_PARCELA_RESTO, C_ORIGEM, "
                 "C_CANCELAR, C_EXTERIOR, C_IOF) Values (?, ?, ?, ?, ?, ?, ?, ?) On Duplicate Key Update "
                 "C_TIPO=Values(C_TIPO), C_PARCELAS=Values(C_PARCELAS), C_PARCELA_RESTO=Values(C_PARCELA_RESTO), "
                 "C_ORIGEM=Values(C_ORIGEM), C_CANCELAR=Values(C_CANCELAR), C_EXTERIOR=Values(C_EXTERIOR), "
                 "C_IOF=Values(C_IOF)",
                 {inteiro(comp), inteiro(static_cast<std::int32_t>(plano.tipo)),
                  inteiro(std::clamp(plano.parcelas, 1, MaximoDeParcelas)),
                  inteiro(std::clamp(plano.resto_em, 1, std::clamp(plano.parcelas, 1, MaximoDeParcelas))),
                  plano.origem != 0 ? inteiro(plano.origem) : vb::Variant::null(), inteiro(plano.cancelar ? 1 : 0),
                  inteiro(exterior ? 1 : 0), exterior ? vb::Variant(*taxa) : vb::Variant::null()});
    }
    // Its IOF: one entry of the card beside it, made, set right or taken away with it.
    std::vector<std::int32_t> iofs;
    auto rs = Executar("Select d.C_CODFIN From tbl_cartoes_compras p Join tbl_financeiro_comp d On d.C_CODFIN_COMP = "
                       "p.C_CODFIN_COMP Where p.C_TIPO = 2 And p.C_ORIGEM = ?",
                       {inteiro(comp)});
    for (; !rs->EOF_(); rs->MoveNext()) iofs.push_back(CampoInteiro(*rs, "C_CODFIN"));
    const std::int64_t valor_iof = exterior ? iof(centavos(p.valor), taxa->scaled) : 0;
    // Reached when the purchase is not foreign, the account is no card, or the tax comes to
    // nothing. IOF entries made earlier are then removed.
    if (valor_iof <= 0) {
        for (std::int32_t codfin : iofs) {
            // The plan goes first: it is found through the detail row, which the next statement
            // deletes.
            Executar("Delete p From tbl_cartoes_compras p Join tbl_financeiro_comp d On d.C_CODFIN_COMP = p.C_CODFIN_COMP "
                     "Where d.C_CODFIN=?",
                     {inteiro(codfin)});
            Executar("Delete From tbl_financeiro_comp Where C_CODFIN=?", {inteiro(codfin)});
            Executar("Delete From tbl_financeiro Where C_CODFIN=?", {inteiro(codfin)});
        }
        return;
    }
    // Without a category of the card for IOF, the tax goes to the purchase's own.
    const std::optional<std::int32_t> categoria = cartao->categoria_iof ? cartao->categoria_iof : cab.categoria;
    // A date that cannot be read is stored as null. The IOF is then kept in the books but not
    // placed in an invoice, since the placing takes dated rows.
    const auto dia = DataDeTexto(p.data);
    const vb::Variant quando = dia ? vb::Variant(*dia) : vb::Variant::null();
    const std::string historico = "IOF - " + p.historico;
    // The entry is changed in place, so it keeps its keys and the lines already placed for it stay
    // tied to it.
    if (!iofs.empty()) {
        Executar("Update tbl_financeiro Set C_CODCTA=?, C_CODCON=?, C_CODCAT=?, C_TIPO=1 Where C_CODFIN=?",
                 {inteiro(cab.conta), opcional(cab.contato), opcional(categoria), inteiro(iofs[0])});
        Executar("Update tbl_financeiro_comp Set C_DATA=?, C_HISTORICO=?, C_VALOR=?, C_CONCLUIDO=1 Where C_CODFIN=?",
                 {quando, vb::Variant(historico), vb::Variant(moeda(valor_iof)), inteiro(iofs[0])});
        return;
    }
    std::int64_t codfin = 0, novo = 0;
    Executar("Insert Into tbl_financeiro (C_CODCTA, C_CODCON, C_CODCAT, C_OBSERVACOES, C_TIPO) Values (?, ?, ?, '', 1)",
             {inteiro(cab.conta), opcional(cab.contato), opcional(categoria)}, nullptr, &codfin);
    Executar("Insert Into tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) "
             "Values (?, ?, ?, ?, ?, 1)",
             {inteiro(static_cast<std::int32_t>(codfin)), quando, vb::Variant(p.documento), vb::Variant(historico),
              vb::Variant(moeda(valor_iof))},
             nullptr, &novo);
    // This row is what ties the tax to its purchase: kind 2 and the origin are how later edits
    // find it and how excluir_iof_sem_compra knows when to remove it.
    Executar("Insert Into tbl_cartoes_compras (C_CODFIN_COMP, C_TIPO, C_ORIGEM) Values (?, 2, ?)",
             {inteiro(static_cast<std::int32_t>(novo)), inteiro(comp)});
}

// Stores a purchase, refund or other line of the card as one entry with a single detail row; the
// plan, not the entry, holds the number of instalments. The rest is left in GravarComOLancamento,
// to be run along with the save, and GravarLancamentoRepetindo does the saving.
std::int32_t Lancar(const LancamentoDoCartao& l, Dia hoje, std::string_view objeto) {
    if (l.valor.scaled <= 0) recusar("Informe o valor.");
    if (l.plano.parcelas < 1 || l.plano.parcelas > MaximoDeParcelas)
        recusar("O número de parcelas vai de 1 a " + std::to_string(MaximoDeParcelas) + ".");
    CabecalhoLancamento cab;
    cab.tipo = 1;
    cab.conta = l.conta;
    cab.contato = l.contato;
    cab.categoria = l.categoria;
    ParcelaLancamento p;
    p.data = dd_mm_aaaa(l.data);
    p.documento = l.documento;
    p.historico = l.historico;
    p.valor = l.valor;
    p.concluido = true;
    // A refund may leave both out, since the save takes them from its purchase.
    if (l.plano.tipo != TipoLinha::Estorno && (!l.contato || !l.categoria))
        recusar("Informe o fornecedor e a categoria.");
    if (!l.partes.empty()) {
        if (l.plano.tipo == TipoLinha::Estorno) recusar("Um estorno não se desdobra: ele segue a compra.");
        if (const std::string erro = ConferirPartes(l.partes, l.valor); !erro.empty()) recusar("Desdobramento: " + erro);
    }
    // A refund is stored as an expense of negative amount: 50.00 is saved as -50.00. The check for
    // a positive amount above is on what the person typed, so it has to come before this.
    if (l.plano.tipo == TipoLinha::Estorno) p.valor = moeda(-centavos(l.valor));
    std::vector<ParcelaLancamento> parcelas{p};
    LancamentoLido lido;
    // Copied into the closure, which is kept in a variable outside this function and may be run
    // again when the save is repeated.
    const Plano plano = l.plano;
    const std::vector<Parte> partes = l.partes;
    // Tags passed with a refund are ignored, as it takes those of its purchase inside the save.
    const std::vector<std::string> nomes = l.plano.tipo == TipoLinha::Estorno ? std::vector<std::string>{} : l.etiquetas;
    // Every read of the books inside the save's transaction: a link lost there is asked about
    // as the save's own is.
    GravarComOLancamento = [plano, partes, nomes, hoje](const CabecalhoLancamento& c,
                                                        const std::vector<ParcelaLancamento>& ps) {
        // The lock comes first, so the checks and the placing see a card that no other writer is
        // changing.
        const auto cartao = travar_cartao(c.conta);
        if (!cartao) recusar("A conta escolhida não é um cartão de crédito.");
        if (plano.tipo == TipoLinha::Estorno) {
            // A refund is of its purchase's contact and category, where it names none.
            auto compra = Executar("Select f.C_CODCON, f.C_CODCAT From tbl_financeiro_comp d Join tbl_financeiro f On "
                                   "f.C_CODFIN = d.C_CODFIN Where d.C_CODFIN_COMP=? And f.C_CODCTA=? And f.C_TIPO=1",
                                   {inteiro(plano.origem), inteiro(c.conta)});
            // An origin of 0 is accepted: it is a refund whose purchase is not named, and then
            // nothing is copied. An origin that is named has to be an expense of this same card.
            if (plano.origem != 0 && compra->EOF_()) recusar("A compra estornada não é deste cartão.");
            if (!compra->EOF_()) {
                Executar("Update tbl_financeiro Set C_CODCON=?, C_CODCAT=? Where C_CODFIN=?",
                         {c.contato ? inteiro(*c.contato) : compra->Fields("C_CODCON").Value(),
                          c.categoria ? inteiro(*c.categoria) : compra->Fields("C_CODCAT").Value(), inteiro(c.codigo)});
                // And its tags: the refund takes back from the tag's total what the purchase put in it.
                Executar("Insert Ignore Into tbl_financeiro_etiquetas (C_CODFIN, C_CODETQ) Select ?, l.C_CODETQ From "
                         "tbl_financeiro_etiquetas l Join tbl_financeiro_comp d On d.C_CODFIN = l.C_CODFIN Where "
                         "d.C_CODFIN_COMP=?",
                         {inteiro(c.codigo), inteiro(plano.origem)});
            }
        }
        // The plan must be stored before the placing below, which reads the kind and the number of
        // instalments from it.
        GravarPlano(c, ps, plano);
        if (!partes.empty() && !ps.empty()) GravarPartes(ps[0].codigo, partes, false);
        if (!nomes.empty()) etiquetas::GravarDoLancamento(*ConexaoDb, c.codigo, nomes);
        // Places just the rows listed as changed, which a purchase usually allows;
        // sincronizar_travado turns to the whole card by itself when it has to.
        sincronizar_travado(*cartao, hoje, true);
    };
    GravarLancamentoRepetindo(objeto, cab, parcelas, GravacaoParcelas::PrimeiraDoLancamento, lido);
    return cab.codigo;
}

// Stores the payment as a transfer from `origem` to the card and ties it to the invoice of month
// `m`, whatever the day it was made. Paying from the card itself is refused, since the placing
// ignores such a transfer.
std::int32_t Pagar(std::int32_t conta, Mes m, std::int32_t origem, Dia data_pagamento, vb::Currency valor,
                   const std::string& historico, Dia hoje, std::string_view objeto) {
    if (valor.scaled <= 0) recusar("Informe o valor.");
    if (origem == conta) recusar("O pagamento vem de outra conta.");
    CabecalhoLancamento cab;
    cab.tipo = 2;
    cab.conta = origem;
    cab.conta_destino = conta;
    ParcelaLancamento p;
    p.data = dd_mm_aaaa(data_pagamento);
    p.historico = historico;
    p.valor = valor;
    p.concluido = true;
    std::vector<ParcelaLancamento> parcelas{p};
    LancamentoLido lido;
    GravarComOLancamento = [conta, m, hoje](const CabecalhoLancamento&, const std::vector<ParcelaLancamento>& ps) {
        if (ps.empty() || ps[0].codigo == 0) return;
        auto cartao = travar_cartao(conta);
        if (!cartao) recusar("A conta escolhida não é um cartão de crédito.");
        auto guardadas = faturas_guardadas(conta);
        std::int32_t codfat = 0;
        // The month may have no row yet, because the placing makes invoices just as far as they
        // are needed. It is then made here, with the dates the cycle gives it.
        if (auto it = guardadas.find(m.indice()); it != guardadas.end()) {
            codfat = it->second.codigo;
        } else {
            const DatasDaFatura d = ciclo_de(cartao->dias, guardadas).datas(m);
            std::int64_t chave = 0;
            Executar("Insert Into tbl_cartoes_faturas (C_CODCTA, C_ANO, C_MES, C_FECHAMENTO, C_VENCIMENTO) Values (?, ?, "
                     "?, ?, ?)",
                     {inteiro(conta), inteiro(m.ano), inteiro(m.mes), data(d.fechamento), data(d.vencimento)}, nullptr,
                     &chave);
            codfat = static_cast<std::int32_t>(chave);
        }
        // Written before the placing, which reads C_ESCOLHIDA to learn the person's choice. A
        // payment of March 5 chosen for February stays in February; without this row colocar would
        // be free to count it for another invoice.
        Executar("Insert Into tbl_cartoes_pagamentos (C_CODFIN_COMP, C_CODFAT, C_ESCOLHIDA) Values (?, ?, 1) On Duplicate "
                 "Key Update C_CODFAT=Values(C_CODFAT), C_ESCOLHIDA=1",
                 {inteiro(ps[0].codigo), inteiro(codfat)});
        // The whole card is placed, as a payment changes which invoices are settled and so which
        // lines may still be touched.
        sincronizar_travado(*cartao, hoje);
    };
    GravarLancamentoRepetindo(objeto, cab, parcelas, GravacaoParcelas::PrimeiraDoLancamento, lido);
    return cab.codigo;
}

// Runs a caller's write between the lock and the placing. `gravar` may be called again after a
// lost link and should not commit by itself. The card is read before it runs, so a change it makes
// to the card's own days is not seen by the placing that follows, whereas invoices it changes are
// read afresh.
void GravarNoCartao(std::int32_t conta, std::string_view procedimento, Dia hoje,
                    const std::function<void(const Cartao&)>& gravar) {
    gravar_acao("FFaturaCartao", procedimento, [&] {
        auto cartao = travar_cartao(conta);
        if (!cartao) recusar("A conta escolhida não é um cartão de crédito.");
        gravar(*cartao);
        sincronizar_travado(*cartao, hoje);
    });
}

void MudarDatas(std::int32_t conta, Mes m, const DatasDaFatura& d, Dia hoje) {
    gravar_acao("FFaturaCartao", "MudarDatas", [&] {
        auto cartao = travar_cartao(conta);
        if (!cartao) recusar("A conta escolhida não é um cartão de crédito.");
        auto guardadas = faturas_guardadas(conta);
        std::string motivo;
        // Checked inside the transaction, against the invoices as they stand under the lock, and
        // the reason is handed on to the person.
        if (!ciclo_de(cartao->dias, guardadas).datas_aceitas(m, d, &motivo)) recusar(motivo);
        // The month may not have a row yet, so this inserts or updates. Setting C_DATAS_PROPRIAS
        // keeps a later change of the card's days from overwriting these dates, and the row from
        // being removed as empty.
        Executar("Insert Into tbl_cartoes_faturas (C_CODCTA, C_ANO, C_MES, C_FECHAMENTO, C_VENCIMENTO, C_DATAS_PROPRIAS) "
                 "Values (?, ?, ?, ?, ?, 1) On Duplicate Key Update C_FECHAMENTO=Values(C_FECHAMENTO), "
                 "C_VENCIMENTO=Values(C_VENCIMENTO), C_DATAS_PROPRIAS=1",
                 {inteiro(conta), inteiro(m.ano), inteiro(m.mes), data(d.fechamento), data(d.vencimento)});
        sincronizar_travado(*cartao, hoje);
    });
}

// Says in which invoice a purchase of this day falls. The day to pay by is added when the calendar
// makes it differ from the due date.
std::string TextoDaFatura(std::int32_t conta, Dia dia, const vencimentos::Calendario& cal) {
    const Ciclo ciclo = CicloDoCartao(conta);
    const Mes m = ciclo.fatura_de(dia);
    const DatasDaFatura d = ciclo.datas(m);
    std::string t = "fatura de " + nome_da_fatura(m) + ", vence " + dd_mm_aaaa(d.vencimento);
    const Dia pagavel = pagavel_ate(d.vencimento, cal);
    if (pagavel != d.vencimento) t += " (pagável em " + dd_mm_aaaa(pagavel) + ")";
    return t;
}

std::vector<FaturaAVencer> FaturasAVencer(Dia hoje, const vencimentos::Calendario& cal) {
    // The lambda refers to `cal` without copying it, which holds because it is called before this
    // function returns.
    return FaturasAVencer(hoje, [&] { return cal; });
}

std::vector<FaturaAVencer> FaturasAVencer(Dia hoje, const std::function<vencimentos::Calendario()>& calendario) {
    std::vector<FaturaAVencer> r;
    // The calendar is asked for when the first debt is found and then shared by the other cards,
    // so with nothing due it is not read at all.
    std::optional<vencimentos::Calendario> lido;
    for (const Cartao& c : Cartoes()) {
        const auto faturas = Faturas(c.conta, hoje);
        // Ends up at the latest closed invoice, as Faturas gives them in order of month. That one
        // is enough: what was left of the earlier ones is carried into its balance, and listing
        // them too would count the same debt twice.
        const Fatura* ultima = nullptr;
        for (const Fatura& f : faturas)
            if (f.datas.fechamento <= hoje) ultima = &f;
        if (!ultima || ultima->restante.scaled <= 0) continue;
        if (!lido) lido = calendario();
        r.push_back({c.conta, c.nome, ultima->mes, pagavel_ate(ultima->datas.vencimento, *lido), ultima->restante,
                     ultima->datas.vencimento});
    }
    return r;
}

// Gives nothing when the card has no invoice yet.
std::optional<Resumo> FaturaAberta(std::int32_t conta, Dia hoje) {
    // The open one is the first to close after today (Faturas reads them up to it).
    for (const Fatura& f : Faturas(conta, hoje))
        if (f.datas.fechamento > hoje) return Resumo{f.mes, f.total, f.datas.vencimento};
    return std::nullopt;
}

}  // namespace fintaro::cartoes
