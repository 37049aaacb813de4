#pragma once
// Credit cards in the books. A card is an account with a row in tbl_cartoes (its closing and
// due days, the IOF rate). Money moves once: a purchase on the card is the expense, one row
// dated the day of purchase (so spending counts it once, in its month); paying the invoice is
// a transfer from another account into the card, never an expense.
//
// The invoices (tbl_cartoes_faturas, one a month, each with its own closing and due dates) hold
// lines (tbl_cartoes_linhas): each instalment of each purchase in its invoice, as the card's
// rows and their plans (tbl_cartoes_compras: instalments, refunds, charges) say. The lines and
// the payments' invoices (tbl_cartoes_pagamentos) are made by Sincronizar from the books under
// the card's lock, so whatever wrote the rows (a form, the import, a recurring bill, a restore)
// and however many programs do it at once, each amount is counted once. It runs in the
// transaction of the write that changed the card's rows (the triggers mark the card, the
// commit places it: ColocarPendentes), never on a read. A settled invoice (closed and paid, in
// part too) is what the issuer billed: its lines stay, and a change to a purchase it
// billed is an adjustment line of the open invoice.
//
// Every figure a person sees of a card (an invoice's total, paid and state, the limit used) is
// one query here, which the window, the reports and the tests all run.

#include <map>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fintaro/entries/partes.h"
#include "fintaro/cartoes/ciclo.h"
#include "fintaro/cartoes/colocacao.h"
#include "platform/base/currency.h"

namespace fintaro {
struct CabecalhoLancamento;
struct ParcelaLancamento;
}  // namespace fintaro

namespace fintaro::cartoes {

struct Cartao {
    std::int32_t conta = 0;
    std::string nome;
    vb::Currency limite;
    DiasDoCartao dias;
    vb::Currency iof = vb::Currency::from_scaled(35000);  // percent: 3,5
    std::optional<std::int32_t> categoria_iof;              // none: the purchase's category
    std::optional<vb::Currency> minimo;  // the minimum payment, percent of an invoice's total (15,00: 15 %); none: the card sets none
};

// While one lives, the cards, each card's invoices and its cycle are read from the books once:
// the main window's refresh shows them in three places (each card's row, the due line, the
// budget's forecast), the invoice window in its lists, totals and lines. A commit of the books'
// link, or the last one ending, forgets what was read.
class LeituraDosCartoes {
public:
    LeituraDosCartoes();
    ~LeituraDosCartoes();
    LeituraDosCartoes(const LeituraDosCartoes&) = delete;
    LeituraDosCartoes& operator=(const LeituraDosCartoes&) = delete;
};

// The card of account `conta`; nothing when the account is no card.
std::optional<Cartao> LerCartao(std::int32_t conta);
// Every card, by name.
std::vector<Cartao> Cartoes();
bool EhCartao(std::int32_t conta);

// Makes the account a card or changes its days and IOF rate. The invoices not closed by
// `hoje` take the new days, but for those whose dates the person set; then the lines follow.
// Raises vb::Error (InvalidProcedureCall) with the reason in Portuguese on days that make no
// cycle or an account that is not there.
void GravarCartao(const Cartao& c, Dia hoje);

// The card's cycle: its days and every invoice's stored dates.
Ciclo CicloDoCartao(std::int32_t conta);

// The invoices' lines and payments made again from the card's books, in one transaction under
// the card's lock (two programs at once wait for each other); the invoices from the first with
// a line up to the one open on `hoje` are there afterwards. A program-made IOF whose purchase
// is gone goes with it. Nothing for an account that is no card.
void Sincronizar(std::int32_t conta, Dia hoje);

// Inside the caller's transaction, just before it commits: the cards whose rows changed since
// their last placing (marked so by the books' triggers, whatever wrote the rows) placed again
// as on `hoje`. InstalarCartoes has it run before every commit of the books' link, so the
// reads of a card's figures never place.
void ColocarPendentes(Dia hoje);
// Sets that hook (ado::before_commit), placing as on the clock's day; `ligar` false unsets it.
void ColocarAoConfirmar(bool ligar = true);

// Aberta: the invoice purchases go into today; Futura: one after it (instalments to come).
enum class Situacao : int { Aberta = 0, Fechada = 1, Paga = 2, PagaEmParte = 3, Futura = 4 };
// "aberta", "fechada", "paga", "paga em parte", "futura".
std::string nome_da_situacao(Situacao s);

struct Fatura {
    std::int32_t conta = 0;
    std::int32_t codigo = 0;  // C_CODFAT
    Mes mes;
    DatasDaFatura datas;
    bool datas_proprias = false;
    vb::Currency lancamentos;     // its lines (purchases, instalments, refunds, charges)
    vb::Currency saldo_anterior;  // what the invoices before it left unpaid (a credit negative), once the
                                  // one before has closed (until then it is taken as to be paid whole)
    vb::Currency total;           // saldo_anterior + lancamentos
    vb::Currency pago;            // the payments counted for it
    vb::Currency restante;        // total - pago: the next invoice's previous balance
    Situacao situacao = Situacao::Aberta;
};

// The one query of the invoices of card `conta` as they stand on `hoje`, month by month, with
// the columns C_CONTA (the card's name), C_CODFAT, C_ANO, C_MES, C_FECHAMENTO, C_VENCIMENTO, C_DATAS_PROPRIAS,
// C_LANCAMENTOS, C_SALDO_ANTERIOR, C_TOTAL, C_PAGO, C_RESTANTE, C_SITUACAO (a number of
// Situacao), C_FATURA ("março/2027"), C_SITUACAO_TEXTO, and C_TOTAL_TEXTO, C_RESTANTE_TEXTO as
// TextoDoValor says them ("crédito de 50,00"). Every value is the program's own.
std::string ConsultaFaturas(std::int32_t conta, Dia hoje);
// That query read, the months since its last invoice up to the one open on `hoje` read as
// empty invoices. It writes nothing: the lines are placed by the writes.
std::vector<Fatura> Faturas(std::int32_t conta, Dia hoje);
// The invoice of month `m` as Faturas gives it; nothing when the card has none that month.
std::optional<Fatura> FaturaDoMes(std::int32_t conta, Mes m, Dia hoje);

struct Limite {
    vb::Currency limite, usado, disponivel;
};
// The one query of the limit: the account's limit and what its lines (every instalment, those
// still to come too) less its payments hold of it (C_LIMITE, C_USADO, C_DISPONIVEL).
std::string ConsultaLimite(std::int32_t conta);
// That query read (the lines as they stand).
Limite LerLimite(std::int32_t conta);
// LerLimite (the lines hold every instalment, whatever the day).
Limite LimiteDoCartao(std::int32_t conta, Dia hoje);

// One line of an invoice as the window lists it.
enum class Item : int { SaldoAnterior = 0, Linha = 1, Pagamento = 2 };
struct ItemDaFatura {
    Item item = Item::Linha;
    Dia data = 0;
    std::string descricao;  // the row's history; the payment's account
    std::string categoria, contato;  // a split purchase's instalment: its parts' categories and amounts
    TipoLinha tipo = TipoLinha::Compra;
    int numero = 1, quantidade = 1;
    vb::Currency valor;  // a payment negative
    std::int32_t codfin = 0, codfin_comp = 0;
};
// The lines of invoice `codfat` (from the query below) with its previous balance first and its
// payments last.
std::string ConsultaLinhasDaFatura(std::int32_t codfat);
std::string ConsultaPagamentosDaFatura(std::int32_t codfat);
std::vector<ItemDaFatura> ItensDaFatura(const Fatura& f);

// The parts of a split card row (a purchase in instalments) shared among its instalments, by
// instalment number, to the cent: each instalment's parts add up to its amount and each part's
// shares to the part. None for a row not split, or whose parts no longer add up to its lines.
std::map<int, std::vector<Parte>> PartesDasParcelas(std::int32_t codfin_comp);

// The instalments still to come of every card (conta 0) or of one: the lines of invoices not
// closed by `hoje` of purchases in more than one instalment, by invoice. Columns C_CONTA,
// C_FATURA, C_VENCIMENTO, C_DATA, C_HISTORICO, C_PARCELA ("3/10"), C_VALOR.
std::string ConsultaParcelasAVencer(std::int32_t conta, Dia hoje);

// How a card row is billed, kept beside it (tbl_cartoes_compras); the default (one purchase
// in one instalment) keeps nothing.
struct Plano {
    TipoLinha tipo = TipoLinha::Compra;
    int parcelas = 1;
    int resto_em = 1;
    std::int32_t origem = 0;  // refund, IOF: the purchase's row
    bool cancelar = false;    // refund: cancel the instalments still to come
    bool exterior = false;    // purchase abroad: an IOF line goes with it
    bool operator==(const Plano&) const = default;
};
// The first invoice settled by `hoje` (closed and paid, in part too) that billed row
// `codfin_comp`: a change to the row is then an adjustment of the open invoice. Nothing when
// none did.
std::optional<Mes> FaturaQueCobrou(std::int32_t codfin_comp, Dia hoje);

// The plan of row `codfin_comp` (the default when none is kept).
Plano PlanoDaLinha(std::int32_t codfin_comp);

// Inside the transaction of an entry's save: keeps `plano` for the entry's first row (or
// drops it when it is the default) and, for a purchase abroad, makes or sets right its IOF
// line at the card's rate (the rate it was first charged at stays); without abroad, an IOF of
// it goes. `cab` must be the card's entry.
void GravarPlano(const CabecalhoLancamento& cab, const std::vector<ParcelaLancamento>& parcelas, const Plano& plano);

// A line the invoice window adds to a card: a refund of a purchase, a charge (interest, late
// fee, annual fee in instalments, IOF, others) or a purchase.
struct LancamentoDoCartao {
    std::int32_t conta = 0;  // the card
    std::optional<std::int32_t> contato, categoria;
    Dia data = 0;
    std::string historico, documento;
    vb::Currency valor;  // positive: a refund is stored as a credit
    Plano plano;
    // A purchase or charge split by category: its parts, adding up to `valor` (none: whole in
    // `categoria`); each instalment's share is theirs divided to the cent (PartesDasParcelas).
    std::vector<Parte> partes;
    // Its tags (a refund's are its purchase's): the entry's, so every instalment carries them.
    std::vector<std::string> etiquetas;
};
// Saves it as one entry of the card (a refund takes its purchase's contact and category
// where it names none), through the lost-link road of every save, then Sincronizar. Returns
// the entry's key. Raises vb::Error (InvalidProcedureCall) with the reason in Portuguese on a
// zero amount or a refund of no purchase of the card.
std::int32_t Lancar(const LancamentoDoCartao& l, Dia hoje, std::string_view objeto = "FFaturaCartao");

// Pays `valor` of invoice `m` from account `origem` on `data`: one transfer into the card,
// counted for that invoice whatever its date, through the lost-link road, then Sincronizar.
// Returns the transfer's key. Raises vb::Error (InvalidProcedureCall) on a zero amount, the
// card itself as the origin or an account that is no card.
std::int32_t Pagar(std::int32_t conta, Mes m, std::int32_t origem, Dia data, vb::Currency valor,
                   const std::string& historico, Dia hoje, std::string_view objeto = "FFaturaCartao");

// A write of the person's on card `conta` through the lost-link road: `gravar` runs in its
// transaction with the card locked, then the lines are placed again as on `hoje`. Raises
// vb::Error (InvalidProcedureCall) when the account is no card.
void GravarNoCartao(std::int32_t conta, std::string_view procedimento, Dia hoje,
                    const std::function<void(const Cartao&)>& gravar);

// Gives invoice `m` the dates `d` (kept as its own) and places the lines again; raises
// vb::Error (InvalidProcedureCall) with the reason when the dates would break the cycle.
void MudarDatas(std::int32_t conta, Mes m, const DatasDaFatura& d, Dia hoje);

// "fatura de março/2027, vence 10/03/2027" of a purchase on `data` (and "pagável em" the next
// business day when the due date is none).
std::string TextoDaFatura(std::int32_t conta, Dia data, const vencimentos::Calendario& cal);

// What is due of the cards on `hoje`: each card's last closed invoice with something left to
// pay, due on the day it can be paid without charges. (Older ones are in it as its previous
// balance.)
struct FaturaAVencer {
    std::int32_t conta = 0;
    std::string nome;
    Mes mes;
    Dia pagavel = 0;
    vb::Currency restante;
    Dia vencimento = 0;  // as the invoice states it (pagavel is the next business day when it falls on none)
};
std::vector<FaturaAVencer> FaturasAVencer(Dia hoje, const vencimentos::Calendario& cal);
// The same with the calendar asked for only when an invoice is left to pay (its holidays are a
// read of the books).
std::vector<FaturaAVencer> FaturasAVencer(Dia hoje, const std::function<vencimentos::Calendario()>& calendario);

// The open invoice of a card on `hoje` (the main window's row of the card).
struct Resumo {
    Mes mes;
    vb::Currency total;
    Dia vencimento = 0;
};
std::optional<Resumo> FaturaAberta(std::int32_t conta, Dia hoje);

// Cents to Currency and back.
inline vb::Currency moeda(std::int64_t centavos) { return vb::Currency::from_scaled(centavos * 100); }
inline std::int64_t centavos(vb::Currency c) { return c.scaled / 100; }

}  // namespace fintaro::cartoes
