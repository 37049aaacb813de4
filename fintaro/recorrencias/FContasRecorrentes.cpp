/*
 * Runs the window that lists the recurring series and applies the person's actions to the chosen
 * one. CarregarGrid reads the series into series_ and gives each grid row its series' key;
 * Selecionada goes back from the row to the series through that key. USBtn_Click is the common
 * entry for the buttons, the double click, Enter and Esc. Pause, resume, end, skip and postpone go
 * through escrever, which writes, rereads the list and selects the same series again. A reload
 * replaces series_, so a pointer from Selecionada must not be used after it: those actions copy
 * the key first.
 */
#include "fintaro/recorrencias/FContasRecorrentes.h"

#include "fintaro/entries/FLancamento.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/recorrencias/FLanRecorrente.h"
#include "fintaro/recorrencias/FPerguntaCampo.h"
#include "fintaro/recorrencias/acoes_nas_telas.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/modMenu.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"
#include "platform/user/user.h"

namespace fintaro {

namespace {

using recorrencias::Dia;
using recorrencias::SerieListada;

// DateValue drops the time of day, so the serial is whole and any two moments of one day give the
// same Dia.
Dia hoje() { return static_cast<Dia>(vb::DateValueOf(vb::Now()).serial); }
std::string dia_texto(Dia d) { return TextoDeData(vb::Date{static_cast<double>(d)}); }

// Windows colour order, 0xBBGGRR: 0x0000C0 is a dark red, 0x008000 a green and 0x808080 a grey.
constexpr std::uint32_t CorDespesa = 0x0000C0, CorReceita = 0x008000, CorParada = 0x808080;

}  // namespace

FContasRecorrentes::FContasRecorrentes() : JanelaCadastro("FContasRecorrentes") {}

// A window already loaded is left as it is: it is neither shown again nor given another owner.
void FContasRecorrentes::Mostrar(vb::Form* dono) {
    if (Carregado()) return;
    Slot<FContasRecorrentes>::obter().Show(0, dono);
}

pelisk::USFlexGrid& FContasRecorrentes::Grid() { return controle<pelisk::USFlexGrid>("GridRecorrencias"); }

// The handlers capture this, so their connections are kept in conexoes_ and end with the form. The
// list is filled before it takes the focus, so that a row is already chosen when the first key
// arrives.
void FContasRecorrentes::Form_Load() {
    carregado_ = true;
    ligar_botoes([this](int i) { USBtn_Click(i); });
    conexoes_.emplace_back(Grid().DblClick.connect([this] { USBtn_Click(0); }));
    conexoes_.emplace_back(Grid().KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t& Shift) {
        if (KeyCode == win::VK_RETURN && Shift == 0) {
            // Zeroed so that the same Enter is not acted on again further along.
            KeyCode = 0;
            USBtn_Click(0);
        }
    }));
    CarregarGrid();
    centralizar();
    DefinirFoco(Grid());
}

void FContasRecorrentes::Form_Activate() {
    JanelaCadastro::Form_Activate();
    // Back from a form it opened: the series may have changed there (the first one made
    // from an empty list too).
    if (carregado_) {
        // Only the key outlives the reload, which destroys what s points to. With nothing selected
        // the key is 0, and Selecionar leaves the row alone unless some row carries it.
        const SerieListada* s = Selecionada();
        const std::int32_t codrec = s ? s->r.codigo : 0;
        CarregarGrid();
        Selecionar(codrec);
    }
}

void FContasRecorrentes::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharBalao();
    // The handlers go before the instance is released, since they hold a plain pointer to it.
    conexoes_.clear();
    Soltar();
}

void FContasRecorrentes::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    // Esc leaves, from the list too: nothing is typed in this window.
    if (KeyCode == win::VK_ESCAPE && Shift == 0) {
        KeyCode = 0;
        USBtn_Click(8);
        return;
    }
    JanelaCadastro::Form_KeyDown(KeyCode, Shift);
}

// Gives exactly eight texts, in the order of grid columns 0 to 7 that CarregarGrid aligns and
// colours; a cell added or moved here must be matched there.
std::vector<std::string> FContasRecorrentes::Celulas(const SerieListada& s) {
    const recorrencias::Recorrencia& r = s.r;
    std::vector<std::string> c;
    c.push_back(r.tipo == 1 ? "Despesa" : r.tipo == 0 ? "Receita" : "Transferência");
    // A transfer shows both accounts; the other kinds show the contact, or the description when
    // the series has none.
    c.push_back(r.tipo == 2 ? s.conta + " → " + s.conta_destino : s.contato.empty() ? r.historico : s.contato);
    c.push_back(r.tipo == 2 ? std::string() : s.categoria);
    // An estimate says so: the real amount is set when each bill is paid.
    c.push_back((r.valor_variavel ? "~ " : "") + vb::Format(vb::Variant(r.valor), "#,##0.00"));
    c.push_back(vencimentos::descrever(r.serie));
    // Pause is tested first, so a paused series reads "Pausada" even when it still has a next
    // date. Without a pause, having no next date is what counts as ended.
    c.push_back(r.pausada ? "Pausada" : s.proxima ? dia_texto(*s.proxima) : "Encerrada");
    switch (r.serie.fim) {
    case vencimentos::Fim::AteData: c.push_back("Até " + dia_texto(r.serie.ate)); break;
    // A quantity of 1 gives "1 vez", 12 gives "12 vezes".
    case vencimentos::Fim::Quantidade: c.push_back(std::to_string(r.serie.quantidade) + (r.serie.quantidade == 1 ? " vez" : " vezes")); break;
    default: c.push_back("Sem término"); break;
    }
    // What tells two series of one contact apart (two rents).
    c.push_back(r.historico);
    return c;
}

// Replaces series_ and the rows together, so that row keys and series stay in step. The grid's
// painting is held back while the rows are added.
void FContasRecorrentes::CarregarGrid() {
    passo("CarregarGrid", [&] {
        series_ = recorrencias::ListarRecorrencias(hoje());
        auto& g = Grid();
        g.WindowUpdate(false);
        g.ClearEx();
        g.Redraw(false);
        for (const SerieListada& s : series_) {
            std::string linha;
            // The kind is never empty, so only the first cell goes without a tab. A later empty
            // cell, such as a transfer's category, still gets its tab and keeps the columns
            // aligned.
            for (const std::string& t : Celulas(s)) linha += (linha.empty() ? "" : "\t") + t;
            const std::int32_t i = g.AddItem(linha);
            g.RowData(i, s.r.codigo);
            // Being paused or ended wins over the kind. A transfer that is running gets 0, which
            // below means that the grid's own colour stays.
            const std::uint32_t cor = s.r.pausada || !s.proxima ? CorParada : s.r.tipo == 1 ? CorDespesa : s.r.tipo == 0 ? CorReceita : 0;
            for (int c = 0; c <= 7; ++c) {
                g.CellAlignment(i, c, c == 3 ? pelisk::grid::AlignToRightCenter : pelisk::grid::AlignToLeftCenter);
                if (cor) g.CellForeColor(i, c, cor);
            }
        }
        g.Redraw(true);
        g.WindowUpdate(true);
        // Gives the keyboard a row to act on when the grid has none chosen.
        if (g.ListCount() > 0 && g.Row() < 0) g.Row(0);
    });
}

// Looks the series up by the row's key and not by its position. The pointer goes into series_ and
// is good only until the next CarregarGrid.
const SerieListada* FContasRecorrentes::Selecionada() {
    auto& g = Grid();
    const std::int32_t linha = g.Row();
    if (linha < 0 || linha >= g.ListCount()) return nullptr;
    const std::int32_t codrec = g.RowData(linha);
    for (const SerieListada& s : series_)
        if (s.r.codigo == codrec) return &s;
    return nullptr;
}

// When no row has the key, for instance because the series is no longer listed, the current row
// stays.
void FContasRecorrentes::Selecionar(std::int32_t codrec) {
    auto& g = Grid();
    for (std::int32_t i = 0; i < g.ListCount(); ++i)
        if (g.RowData(i) == codrec) {
            g.Row(i);
            return;
        }
}

// The chosen key is taken before f runs, because the reload afterwards rebuilds the rows. The
// reload also follows a refusal, so the list shows what is stored either way.
void FContasRecorrentes::escrever(const std::function<void()>& f) {
    const SerieListada* s = Selecionada();
    const std::int32_t codrec = s ? s->r.codigo : 0;
    try {
        f();
    } catch (const vb::Error& e) {
        // This error number carries a refusal already worded for the person. Any other error goes
        // up to the caller, and the reload below is skipped.
        if (e.number() != static_cast<std::int32_t>(vb::ErrorNumber::InvalidProcedureCall)) throw;
        MsgBoxEx("<b>Atenção</b>: " + e.description(), vb::vbExclamation);
    }
    CarregarGrid();
    Selecionar(codrec);
    // The main window's list and its due line show the bills as they now are.
    if (servicos().InicializarFuncoes) servicos().InicializarFuncoes();
    DefinirFoco(Grid());
}

void FContasRecorrentes::abrir() {
    const SerieListada* s = Selecionada();
    if (!s) return;
    // There can be a next date without an entry made for it yet, so the two cases get different
    // messages.
    if (!s->codfin_proxima) {
        MsgBoxEx(s->proxima ? "<b>Atenção</b>: O próximo vencimento (" + dia_texto(*s->proxima) +
                                  ") ainda não foi lançado: os vencimentos são lançados com 12 meses de antecedência."
                            : std::string("<b>Atenção</b>: Esta recorrência não tem vencimento a partir de hoje."),
                 vb::vbExclamation);
        return;
    }
    AbrirLancamento(s->codfin_proxima, s->r.tipo, 0, this);
}

void FContasRecorrentes::editar() {
    const SerieListada* s = Selecionada();
    if (!s) return;
    // Copied now, because showing the other form can bring this window back through Form_Activate,
    // which reloads series_.
    const std::int32_t codrec = s->r.codigo, tipo = s->r.tipo;
    FLanRecorrente& f = FormularioRecorrente(tipo, this);
    // What the person has typed in that form is theirs: it is not replaced by the series.
    if (f.TemAlteracoes() && f.RecorrenciaEditada() != codrec) {
        MsgBoxEx("<b>Atenção</b>: Salve ou feche o lançamento recorrente que está aberto antes de editar outra "
                 "recorrência.",
                 vb::vbExclamation);
        return;
    }
    // The form was already shown by FormularioRecorrente, so it is closed when the series cannot
    // be loaded into it.
    if (!f.EditarRecorrencia(codrec)) f.Unload();
}

void FContasRecorrentes::nova() {
    auto& b = controle<vb::Control>("USBtn", 2);
    win::RECT r{};
    // Screen coordinates, so that the menu opens at the button's lower left corner.
    win::GetWindowRect(b.hWnd(), &r);
    const std::int32_t escolha = CriarMenuEx(hWnd(), r.left, r.bottom,
                                             {"Despesa recorrente|TEXTO", "Receita recorrente|TEXTO",
                                              "Transferência recorrente|TEXTO"});
    // Anything outside the three items counts as leaving the menu without a choice.
    if (escolha < 1 || escolha > 3) return;
    // Menu positions are not kinds: item 1 is kind 1 (expense), item 2 is kind 0 (income) and item
    // 3 is kind 2 (transfer).
    FormularioRecorrente(escolha == 1 ? 1 : escolha == 2 ? 0 : 2, this);
}

void FContasRecorrentes::pausar(bool pausar) {
    const SerieListada* s = Selecionada();
    if (!s) return;
    // The key is copied before the question, during which the list may be read again.
    const std::int32_t codrec = s->r.codigo;
    const std::string pergunta =
        pausar ? "Pausar esta recorrência? Os vencimentos ainda não mexidos depois de hoje são retirados, e nada é lançado "
                 "até ela ser retomada."
               : "Retomar esta recorrência? O que venceu durante a pausa não é lançado; ela continua a partir de hoje.";
    if (MsgBoxEx("<b>Atenção</b>: " + pergunta, vb::vbYesNo + vb::vbQuestion) != vb::vbYes) return;
    escrever([&] {
        if (pausar) recorrencias::PausarRecorrencia(codrec, hoje(), Name());
        else recorrencias::RetomarRecorrencia(codrec, hoje(), Name());
    });
}

void FContasRecorrentes::encerrar() {
    const SerieListada* s = Selecionada();
    if (!s) return;
    const std::int32_t codrec = s->r.codigo;
    // The second button, No, is the default, so an Enter pressed by habit does not end the series.
    if (MsgBoxEx("<b>Atenção</b>: Encerrar esta recorrência hoje? Os vencimentos em aberto depois de hoje serão "
                 "excluídos; os pagos ficam. Esta operação não poderá ser desfeita.",
                 vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes)
        return;
    escrever([&] { recorrencias::EncerrarRecorrencia(codrec, hoje(), Name()); });
}

// Returns nullptr in two cases: silently when no row is chosen, and after a message when the
// series has no next date.
const SerieListada* FContasRecorrentes::ComProximo() {
    const SerieListada* s = Selecionada();
    if (s && !s->proxima) {
        MsgBoxEx("<b>Atenção</b>: Esta recorrência não tem vencimento a partir de hoje.", vb::vbExclamation);
        return nullptr;
    }
    return s;
}

bool FContasRecorrentes::escolher_vencimento(const char* acao, Vencimento& v) {
    const SerieListada* s = ComProximo();
    if (!s) return false;
    // Copied: the list is read again when the question's window closes.
    v = {s->r.codigo, s->numero_proxima, *s->proxima};
    const auto dia = PerguntarData(std::string(acao) + " vencimento", std::string(acao) + " o vencimento de:", v.data, this);
    if (!dia) return false;
    // The date offered was kept, so its occurrence number is already in v and needs no lookup.
    if (*dia == v.data) return true;
    const int numero = recorrencias::OcorrenciaNoDia(v.codrec, *dia);
    // Zero or less means no open bill on that day; v must not be used then, as it still holds the
    // next occurrence.
    if (numero <= 0) {
        MsgBoxEx("<b>Atenção</b>: Esta recorrência não tem vencimento em aberto em " + dia_texto(*dia) + ".",
                 vb::vbExclamation);
        return false;
    }
    v.numero = numero;
    v.data = *dia;
    return true;
}

void FContasRecorrentes::pular() {
    Vencimento v;
    if (!escolher_vencimento("Pular", v)) return;
    if (MsgBoxEx("<b>Atenção</b>: Pular o vencimento de " + dia_texto(v.data) + "? Ele não será lançado.",
                 vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
        return;
    // The occurrence is named by its number in the series; the date served only for the question.
    escrever([&] { recorrencias::PularOcorrencia(v.codrec, v.numero, Name()); });
}

void FContasRecorrentes::adiar() {
    Vencimento v;
    if (!escolher_vencimento("Adiar", v)) return;
    // The new date is asked after the bill is chosen, and leaving that window writes nothing.
    const auto para = PerguntarAdiamento(v.codrec, v.data, *this);
    if (!para) return;
    escrever([&] { recorrencias::AdiarOcorrencia(v.codrec, v.numero, v.data, *para, Name()); });
}

// The indexes are those of the USBtn buttons, and Form_Load and Form_KeyDown also pass 0 and 8
// directly: renumbering the buttons means changing those calls too.
void FContasRecorrentes::USBtn_Click(int Index) {
    passo("USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        switch (Index) {
        case 0: abrir(); break;
        case 1: editar(); break;
        case 2: nova(); break;
        case 3: pausar(true); break;
        case 4: pausar(false); break;
        case 5: encerrar(); break;
        case 6: pular(); break;
        case 7: adiar(); break;
        case 8: Unload(); break;
        default: break;
        }
    });
}

}  // namespace fintaro
