#pragma once
// Recurring income and expenses. A series (tbl_recorrencias) makes each of its occurrences as
// an open entry like one the single-entry form writes (one tbl_financeiro header, one
// tbl_financeiro_comp row, not paid), over a horizon of its own months from today (twelve
// unless the person chose another), extended as time passes. Each occurrence made is named by its series and number in
// tbl_recorrencias_ocorrencias, whose key makes it once even when two programs extend the
// same series at the same moment; an occurrence the person deleted keeps its name there
// (without an entry) and is not made again.
//
// A paid occurrence belongs to the person's books: no edit or delete of its series changes it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fintaro/entries/partes.h"
#include "fintaro/vencimentos/calendario.h"
#include "fintaro/vencimentos/serie.h"
#include "platform/base/currency.h"

namespace vb {
class Form;
}

namespace fintaro::recorrencias {

using vencimentos::Dia;

// How far ahead occurrences are made, unless the series says otherwise (1 to 60 months).
inline constexpr int MesesDeHorizonte = 12;
inline constexpr int HorizonteMinimo = 1, HorizonteMaximo = 60;
// How many days before its due date an open entry counts in the due line, unless its series
// says otherwise; a series may say 0 to 90.
inline constexpr int DiasDeLembrete = 7;
inline constexpr int LembreteMaximo = 90;

struct Recorrencia {
    std::int32_t codigo = 0;  // C_CODREC; 0 for a new series
    std::int32_t tipo = 1;    // 0 income, 1 expense, 2 transfer (as tbl_financeiro.C_TIPO)
    std::int32_t conta = 0;
    std::optional<std::int32_t> conta_destino;  // transfers: the account the money goes to
    std::optional<std::int32_t> contato, categoria;
    std::string historico, documento, observacoes;
    vb::Currency valor;
    vencimentos::Serie serie;
    bool pausada = false;
    bool valor_variavel = false;  // valor is an estimate: the real amount is set when each is paid
    int lembrete = DiasDeLembrete;  // days before its due date an occurrence counts in the due line
    std::optional<Dia> pagas_ate;   // occurrences due before this day are made paid
    int horizonte = MesesDeHorizonte;  // months ahead its occurrences are made
    bool debito_automatico = false;    // each open occurrence is made paid on its due day
    // The day the automatic debit was switched on (set by the saves, never by the form): bills
    // due before it were never debited by any bank and stay the person's to pay.
    std::optional<Dia> debito_desde;
    // A split series (income or expense): the parts each bill it makes is told in, adding up to
    // `valor`; none keeps the bills in `categoria` alone.
    std::vector<Parte> partes;
    // Its tags (etiquetas::Ler's names): every bill it makes carries them.
    std::vector<std::string> etiquetas;
};

// Today plus `meses` of horizon.
Dia Horizonte(Dia hoje, int meses = MesesDeHorizonte);

// Marks paid the open occurrences of the series paid by automatic debit that fall due on or
// before `hoje` and on or after the day their debit was switched on (at start and when the day changes), never one due later. One statement, so
// one transaction: two PCs (or two starts) doing it at once pay each once, the second finding
// them paid. Returns how many rows it paid.
int DebitarAutomaticas(Dia hoje);
// How a bill of such a series is told in the lists of what is due.
inline constexpr const char* TextoDebitoAutomatico = "débito automático";

// The holidays the person added (state, city), and the calendar with them.
std::vector<vencimentos::Feriado> FeriadosDoUsuario();
vencimentos::Calendario CalendarioAtual();
// Adds or changes one (codigo 0 adds); returns its key, or 0 when the holiday to change is no
// longer there (another PC deleted it), and then nothing is written. Raises vb::Error on a day
// that does not exist or a holiday already there.
//
// A change of the calendar moves the bills on it: in the same transaction, every open
// occurrence the person has not touched (see OcorrenciaIntocada in recorrencias.cpp) goes to
// the date its series computes under the new calendar; paid and touched ones stay. Inside
// GravarComReconexao<std::int32_t> its mark holds the key returned.
//
// `remarcadas`, when given, receives the open bills the change moved (what a transaction
// whose answer was lost moved is not known: it stays empty then).
struct Remarcada {
    std::int32_t codfin = 0;
    Dia de = 0, para = 0;
    std::string historico;
    vb::Currency valor;
};
std::int32_t GravarFeriado(std::int32_t codigo, const vencimentos::Feriado& f,
                           std::vector<Remarcada>* remarcadas = nullptr);
// Deletes one, moving the untouched occurrences back in the same way; false when it was gone
// already (nothing written). Inside GravarComReconexao<bool> its mark holds that.
bool ExcluirFeriado(std::int32_t codigo, std::vector<Remarcada>* remarcadas = nullptr);
// What the holidays register says when the holiday it holds is gone.
inline constexpr const char* MsgFeriadoExcluido = "<b>Atenção</b>: Este feriado foi excluído por outro usuário.";

std::optional<Recorrencia> LerRecorrencia(std::int32_t codigo);

// Saves a new series and makes its occurrences up to the horizon; returns its key.
// Raises vb::Error (InvalidProcedureCall) with the reason in Portuguese when its fields do
// not make a series.
//
// The writes of a series (this, AlterarOcorrencia and ExcluirOcorrencia) outlive a lost link
// to the server as every save does (GravarComReconexao, under `objeto`, the screen's name):
// the person is asked, and trying again stores the change once. A link lost while the
// occurrences are made, after the series is stored, asks nothing and ends nothing: the link is
// made again and the rest made, or, with the server still away, made at the next start or at
// midnight.
// What a new series does with its occurrences due before today (a series begun in the past).
enum class Passadas : int {
    Abertas = 0,  // made open, as any other (they are then overdue)
    Pagas = 1,    // made paid: the person paid them already
    Proxima = 2,  // not made: the series starts at its first date from today on
};

struct OpcoesDaCriacao {
    Passadas passadas = Passadas::Abertas;
    // "Repetir este lançamento": the entry the series was made from is its first occurrence
    // (refused when it is an occurrence already, or gone).
    std::optional<std::int32_t> lancamento;
    // The boleto typed on the form: the first occurrence's (see LinhaDigitavel).
    std::string codigo_de_barras;
    int boleto_vez = 0;
    // The Pix copia e cola pasted on the form, its txid and which time it is entered: the
    // first occurrence's too (see PixCopiaECola).
    std::string pix, pix_txid;
    int pix_vez = 0;
};

// How many occurrences of `s` fall due before `hoje`, and the first and last of their dates.
struct Passado {
    int quantas = 0;
    Dia primeira = 0, ultima = 0;
};
Passado OcorrenciasPassadas(const vencimentos::Serie& s, const vencimentos::Calendario& cal, Dia hoje);

std::int32_t CriarRecorrencia(Recorrencia r, Dia hoje, std::string_view objeto = "FLanRecorrente",
                              const OpcoesDaCriacao& opcoes = {});

// Makes every series' missing occurrences up to the horizon of `hoje` (at start, and at
// midnight for a program left running); returns how many entries were made. Each occurrence
// is made in a transaction of its own.
//
// First, what a clock that ran ahead made beyond the true horizon is taken back: the open
// occurrences the person has not touched whose nominal date is past Horizonte(hoje +
// DiasDeFolgaDoRelogio) lose their entry and their name, so they are made again when the
// horizon reaches them. Paid and touched ones stay.
int GerarOcorrencias(Dia hoje);
// Two PCs on one server whose clocks (or time zones) differ by hours would otherwise take
// back, at each start, the last occurrence the other one made.
inline constexpr int DiasDeFolgaDoRelogio = 2;

// The series and number of the entry `codfin`, when it is an occurrence.
struct Ocorrencia {
    std::int32_t recorrencia = 0;
    int numero = 0;
};
std::optional<Ocorrencia> OcorrenciaDoLancamento(std::int32_t codfin);

enum class Alcance { SoEsta, EstaESeguintes };

// The boleto a bill was typed from (see LinhaDigitavel): its bar code (empty: none) and which
// time it is entered (0 the first).
struct BoletoDigitado {
    std::string codigo_de_barras;
    int vez = 0;
};

// Changes the occurrence of entry `codfin` (SoEsta: its amount, text, contact, category and
// due date, as `novos` holds them, the series left as it is) or it and the following ones
// (EstaESeguintes: the series ends before it, and a new series from it on with `novos`'
// fields and rule makes them again; paid ones after it keep their entries and go to the new
// series under the same month). Nothing changes a paid occurrence. Raises vb::Error when the
// entry is no occurrence or is paid (SoEsta). Returns the entry that holds this due date
// afterwards: `codfin` (SoEsta), or the new series' first (0 while it is not made yet).
// `boleto`, from a form that has the boleto's box, is this due date's alone: its entry keeps it
// by either answer (the following ones are made without one); none leaves the stored one.
// `etiquetas`, from a form that has the tags box, are this due date's entry's (kept in its
// history) by either answer, and the new series' (for the following ones) with EstaESeguintes,
// in the same transaction as the rest; none leaves the stored ones (`novos.etiquetas` then
// names the new series').
std::int32_t AlterarOcorrencia(std::int32_t codfin, const Recorrencia& novos, Alcance alcance, Dia hoje,
                               std::string_view objeto = "FLancamento",
                               const std::optional<BoletoDigitado>& boleto = std::nullopt,
                               const std::optional<std::vector<std::string>>& etiquetas = std::nullopt);

// Deletes the occurrence (SoEsta) or it and the following open ones (EstaESeguintes, which
// also ends the series before it). Paid ones after it are kept. Raises vb::Error when the
// entry is no occurrence.
void ExcluirOcorrencia(std::int32_t codfin, Alcance alcance, std::string_view objeto = "FLancamento");

// The list of series ("Contas recorrentes"): each series with the names of what it points at,
// its next due date and whether it has ended.
struct SerieListada {
    Recorrencia r;
    std::string conta, conta_destino, contato, categoria;
    // The next occurrence due from today on (made or not, moved, postponed or skipped as the
    // person left it): its number, date and entry (0 when not made yet). None when the series
    // has ended (or is paused: nothing is made while it is).
    std::optional<Dia> proxima;
    int numero_proxima = 0;
    std::int32_t codfin_proxima = 0;
};
// Every series but the names-only ones an edit of "this and the following" from their first
// occurrence leaves, by kind, contact and key.
std::vector<SerieListada> ListarRecorrencias(Dia hoje);

// The occurrence (series and number) as it stands: its due date (the entry's, the
// postponement's or the rule's) and whether it is made, paid, skipped or postponed.
struct SituacaoOcorrencia {
    Dia data = 0;
    std::int32_t codfin = 0;  // its entry; 0 when not made (or skipped, deleted)
    bool paga = false, pulada = false, adiada = false, excluida = false;
};
SituacaoOcorrencia LerOcorrencia(std::int32_t codrec, int numero);
// The number of the occurrence of series `codrec` that falls due on `dia` as it stands (by its
// rule, moved on its entry or postponed there) and is neither paid, skipped nor deleted; 0
// when none does.
int OcorrenciaNoDia(std::int32_t codrec, Dia dia);

// Skips one occurrence: its open entry goes (or it is never made), and it is not made again;
// refused when it is paid or skipped already. Postpones one to `para` (after its due date):
// its open entry moves there, or it is made there; refused when paid, skipped or when another
// PC postponed it meanwhile (`antes`: its date as the person saw it). The decision is kept by
// series and number, once (a key two PCs cannot both take). Raise vb::Error
// (InvalidProcedureCall) with the reason in Portuguese. A lost link as for every write.
void PularOcorrencia(std::int32_t codrec, int numero, std::string_view objeto = "FContasRecorrentes");
void AdiarOcorrencia(std::int32_t codrec, int numero, Dia antes, Dia para, std::string_view objeto = "FContasRecorrentes");

// A bill paid straight from the main window's list: its open row `codfin_comp`, still as the
// person saw it (due on `antes`, of `valor_antes`), made paid on `data` at `valor` from account
// `conta`, in one transaction; the series keeps it as its occurrence (paid, nothing makes it
// again). Refused (vb::Error InvalidProcedureCall, the reason in Portuguese) when the row was
// paid, changed or deleted meanwhile, the amount is not above zero, or another account is asked
// for an entry of more rows than this one. A lost link as for every write.
void PagarVencimento(std::int32_t codfin_comp, Dia antes, vb::Currency valor_antes, Dia data, vb::Currency valor,
                     std::int32_t conta, std::string_view objeto = "TPrincipal");

// Pauses a series: it makes nothing more, and its untouched open occurrences due after
// `hoje` go. Resumes one: what fell due while it was paused is not made, it goes on from its
// first date from `hoje` on. Ends one after `hoje`: its open occurrences due after `hoje` go
// (paid ones stay), and it makes no more. Raise vb::Error (InvalidProcedureCall) when the
// series is gone or already so.
void PausarRecorrencia(std::int32_t codrec, Dia hoje, std::string_view objeto = "FContasRecorrentes");
void RetomarRecorrencia(std::int32_t codrec, Dia hoje, std::string_view objeto = "FContasRecorrentes");
void EncerrarRecorrencia(std::int32_t codrec, Dia hoje, std::string_view objeto = "FContasRecorrentes");

// An edit of the series from its list: `novos` (its rule from novos.serie.inicio) applies from
// PrimeiraAAlterar on, as an edit of "this and the following" does; what fell due before, and
// what the person decided, stays. A series none of whose occurrences is due before today nor paid is
// rewritten in place. Returns the key of the series that now holds the following ones.
std::int32_t AlterarRecorrencia(std::int32_t codrec, Recorrencia novos, Dia hoje, std::string_view objeto = "FLanRecorrente");
// The occurrence from which such an edit applies: the first due from `hoje` on that the person
// has not skipped, postponed or paid (those stay with the rule they were decided under); 0
// when the series has none left.
int PrimeiraAAlterar(std::int32_t codrec, Dia hoje);

// The open entries of variable series among `chaves` (tbl_financeiro_comp keys): their
// estimate, for the real amount to be asked when they are paid.
struct Estimativa {
    std::int32_t codfin_comp = 0;
    std::string historico;
    Dia data = 0;
    vb::Currency valor;
};
std::vector<Estimativa> EstimativasEntre(const std::vector<std::int32_t>& chaves);

// Open entries (income and expenses, not transfers) overdue, due today and in the next days:
// seven, or the most days of notice (C_LEMBRETE) of a series' bill that falls within them, and
// then every open entry up to that day, as the list the due line opens shows them.
struct Vencimento {
    std::int32_t codfin = 0, codfin_comp = 0;
    std::int32_t tipo = 1;
    Dia data = 0;
    std::string historico, conta, contato;
    vb::Currency valor;
    bool debito_automatico = false;  // an occurrence of a series paid by automatic debit
    // A row that is no entry of its own (codfin 0) is paid on its own road, which this opens
    // over `dono` (a card's invoice: its window, on that invoice, ready to pay).
    std::function<void(vb::Form* dono)> pagar;
};
// The due line's figures, from one summary query over the rows ListaAVencer gives.
struct AVencer {
    int atrasados = 0, hoje = 0, proximos = 0;
    vb::Currency total_despesas, total_receitas;  // of all three
    int dias = DiasDeLembrete;  // the farthest of the days counted: the list the line opens goes so far
    bool vazio() const { return atrasados == 0 && hoje == 0 && proximos == 0; }
};
AVencer ContasAVencer(Dia hoje);
// The rows themselves, by date.
std::vector<Vencimento> ListaAVencer(Dia hoje);
// What else falls due that is no entry of its own (a card's invoice, which the card's module
// gives), added to ContasAVencer by its date; codfin 0.
inline std::function<std::vector<Vencimento>(Dia hoje)> OutrosVencimentos;
// Those due by `hoje` plus `dias` (overdue ones too), by date: the rows the due line counts
// beside the entries, and the list it opens shows.
std::vector<Vencimento> OutrosAVencer(Dia hoje, int dias);

}  // namespace fintaro::recorrencias
