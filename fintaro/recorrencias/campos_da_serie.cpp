/*
 * Turns the boxes of the recurring form into a series' rule and back, and keeps a preview of its
 * due dates beside them. ligar must run first: it binds the controls, loads the calendar and
 * connects the events; limpar or mostrar then fills the boxes. A change in a box goes through
 * atualizar (for the frequency, by way of frequencia_mudou), which reads the rule quietly, works
 * out what fell due already and starts a short timer that writes the preview. montar reads the
 * same rule aloud, with a balloon on the first box refused. The flag atualizando_ is shared by the
 * methods that write to the boxes, so that their own changes do not set off another update.
 */
#include "fintaro/recorrencias/campos_da_serie.h"

#include <algorithm>
#include <cstdio>

#include "fintaro/entries/pesquisa_grid.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/vb/form.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"

namespace fintaro {

namespace {

using recorrencias::Dia;
using recorrencias::Passadas;
using vencimentos::Ajuste;
using vencimentos::Fim;
using vencimentos::Periodo;
using vencimentos::Serie;

// Today as a whole day number, the time of day dropped, so that it compares directly with due
// dates.
Dia hoje() { return static_cast<Dia>(vb::DateValueOf(vb::Now()).serial); }

// A whole number of up to `casas` digits typed in a box; -1 when it says none.
int numero(const pelisk::USTextBoxEx& caixa, std::size_t casas = 3) {
    // The length is checked before the conversion, so stoi gets few enough digits not to overflow.
    // A sign, a comma or an inner space also gives -1: "12" is 12, "-1" and "1000" (with three
    // digits allowed) are -1. Callers need no separate test for an empty box, since -1 is below
    // every minimum they accept.
    const std::string t = caixa.TextTrim();
    if (t.empty() || t.size() > casas) return -1;
    for (char c : t)
        if (c < '0' || c > '9') return -1;
    return std::stoi(t);
}

// Each item carries its meaning as item data, which is what the rest of the code reads. The first
// item is left selected, so the order of the list also sets the default.
void encher(pelisk::USComboBox& c, std::initializer_list<std::pair<const char*, int>> itens) {
    c.Clear();
    for (const auto& [texto, dado] : itens) c.AddItem(vb::Variant(std::string(texto)), dado);
    c.ListIndex(0);
}

// A label missing from the form, or a control of another type under that name, is passed over
// without a word.
void legenda(vb::Form& f, const char* nome, const std::string& texto) {
    if (auto* l = dynamic_cast<vb::Label*>(f.controls().find(nome))) l->Caption(texto);
}

void visivel(vb::Form& f, const char* nome, bool sim) {
    if (auto* c = f.controls().find(nome)) c->Visible(sim);
}

// A day number is used here directly as a date's serial, the reverse of what hoje does.
std::string dia_texto(Dia d) { return TextoDeData(vb::Date{static_cast<double>(d)}); }

// "dd/mm/yyyy - Seg", as the main window's list writes a due date.
std::string celula_de_data(Dia d) {
    // The cell writer takes the date as ISO text, so the day is taken apart and written as
    // yyyy-mm-dd first. If the writer refuses it, the plain date is shown instead.
    int a, m, dd;
    vencimentos::partes_de(d, a, m, dd);
    char iso[16];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", a, m, dd);
    std::string celula;
    if (!AnexarCelulaData(iso, celula)) celula = dia_texto(d);
    return celula;
}

// Why a due date is not its rule's day: "em vez de 21/04 (Tiradentes)", "(domingo)".
std::string movida(const vencimentos::Calendario& cal, const vencimentos::Ocorrencia& o) {
    if (o.vencimento == o.nominal) return {};
    // The first five characters of the date are its day and month: "21/04/2026" gives "21/04". The
    // calendar supplies the reason put in brackets.
    return "em vez de " + dia_texto(o.nominal).substr(0, 5) + " (" + cal.sem_expediente(o.nominal) + ")";
}

constexpr std::uint32_t CinzaPassado = 0x808080;
constexpr win::UINT_PTR TimerDaPrevia = 0x5E21;
// The preview lists at most this many coming due dates, and at most PassadasNaPrevia past ones;
// older past dates are summed up in a single row.
constexpr int LinhasDaPrevia = 12;
constexpr int PassadasNaPrevia = 6;

}  // namespace

void CamposDaSerie::ligar(vb::Form& f, std::vector<com::ScopedConnection>& conexoes) {
    form_ = &f;
    // A name not found, or found on a control of another type, leaves the pointer null. The lines
    // below use the pointers unchecked, so the form must have each of these boxes under exactly
    // this name and type.
    auto achar = [&f]<class T>(T*& p, const char* nome) { p = dynamic_cast<T*>(f.controls().find(nome)); };
    achar(periodo_, "txtPeriodo");
    achar(dia_, "txtDia");
    achar(dia_semana_, "txtDiaSemana");
    achar(ajuste_, "txtAjuste");
    achar(fim_, "txtFim");
    achar(passadas_, "txtPassadas");
    achar(inicio_, "txtInicio");
    achar(intervalo_, "txtIntervalo");
    achar(ate_, "txtAte");
    achar(quantidade_, "txtQuantidade");
    achar(lembrete_, "txtLembrete");
    achar(variavel_, "chkVariavel");
    achar(horizonte_, "txtHorizonte");
    achar(debito_, "chkDebito");
    achar(grade_, GradeDaPrevia);

    // The position of each item must equal its Frequencia value, because mostrar selects by
    // position while the other methods read the item data. The same holds for the weekdays, from
    // Sunday as 0, and for the ways a series ends.
    encher(*periodo_, {{"Mensal", static_cast<int>(Frequencia::Mensal)},
                       {"Anual", static_cast<int>(Frequencia::Anual)},
                       {"Semanal", static_cast<int>(Frequencia::Semanal)},
                       {"Quinzenal", static_cast<int>(Frequencia::Quinzenal)},
                       {"Diária", static_cast<int>(Frequencia::Diaria)}});
    encher(*dia_, {{"No mesmo dia do primeiro vencimento", 0}, {"No último dia útil do mês", 1}});
    encher(*dia_semana_, {{"Domingo", 0}, {"Segunda-feira", 1}, {"Terça-feira", 2}, {"Quarta-feira", 3},
                          {"Quinta-feira", 4}, {"Sexta-feira", 5}, {"Sábado", 6}});
    encher(*ajuste_, {{"Adiar para o próximo dia útil", static_cast<int>(Ajuste::Proximo)},
                      {"Antecipar para o dia útil anterior", static_cast<int>(Ajuste::Anterior)},
                      {"Manter a data, mesmo sem expediente bancário", static_cast<int>(Ajuste::Manter)}});
    encher(*fim_, {{"Sem data de término", static_cast<int>(Fim::Aberta)},
                   {"Até a data", static_cast<int>(Fim::AteData)},
                   {"Quantidade de vezes", static_cast<int>(Fim::Quantidade)}});

    // The lists are connected only after they are filled: selecting their first items earlier
    // would otherwise reach atualizar while the calendar is still empty.
    for (pelisk::USComboBox* c : {periodo_, dia_, dia_semana_, ajuste_, fim_, passadas_}) {
        const bool freq = c == periodo_, semana = c == dia_semana_;
        auto mudou = [this, freq, semana] {
            // A weekday the person picks stays; until then it follows the first due date.
            if (semana && !atualizando_) dia_semana_escolhido_ = true;
            freq ? frequencia_mudou() : atualizar();
        };
        conexoes.emplace_back(c->Click.connect(mudou));
        conexoes.emplace_back(c->Change.connect(mudou));
    }
    for (pelisk::USTextBoxEx* c : {inicio_, intervalo_, ate_, quantidade_, lembrete_, horizonte_}) {
        LigarBalao(*c, conexoes, [this] { atualizar(); });
    }
    // The calendar has to be read before the call below, which ends in atualizar, where it is
    // dereferenced.
    calendario_ = recorrencias::CalendarioAtual();
    frequencia_mudou();
}

void CamposDaSerie::limpar() {
    editando_ = false;
    // With the flag up, the events raised by the boxes being filled one by one are ignored. The
    // single call at the end then brings captions, enabling and preview up to date from a complete
    // set of values.
    atualizando_ = true;
    inicio_->Text(TextoDeData(vb::Today()));
    intervalo_->Text("1");
    ate_->Text("");
    quantidade_->Text("");
    lembrete_->Text(std::to_string(recorrencias::DiasDeLembrete));
    variavel_->Value(0);
    horizonte_->Text(std::to_string(recorrencias::MesesDeHorizonte));
    debito_->Value(0);
    for (pelisk::USComboBox* c : {periodo_, dia_, ajuste_, fim_}) c->ListIndex(0);
    anterior_ = Frequencia::Mensal;
    dia_semana_escolhido_ = false;
    dia_semana_->ListIndex(vencimentos::dia_da_semana(hoje()));
    atualizando_ = false;
    frequencia_mudou();
}

// Here the first date shown is `inicio`, not the one stored in the series, so montar will give
// back a rule that starts from that day.
void CamposDaSerie::mostrar(const recorrencias::Recorrencia& r, Dia inicio) {
    editando_ = true;
    atualizando_ = true;
    const Serie& s = r.serie;
    inicio_->Text(dia_texto(inicio));
    Frequencia f = Frequencia::Mensal;
    if (s.periodo == Periodo::Anual) f = Frequencia::Anual;
    if (s.periodo == Periodo::Diaria) f = Frequencia::Diaria;
    // A weekly series of step two is shown as Quinzenal, even if it was entered as Semanal with 2
    // in the interval box; both store the same rule.
    if (s.periodo == Periodo::Semanal) f = s.intervalo == 2 ? Frequencia::Quinzenal : Frequencia::Semanal;
    periodo_->ListIndex(static_cast<int>(f));
    // Set along with the list, so that frequencia_mudou sees no change of kind. If the form had
    // shown a Quinzenal series before, a monthly one of step 3 would otherwise have its interval
    // overwritten with 1.
    anterior_ = f;
    intervalo_->Text(std::to_string(s.intervalo));
    dia_->ListIndex(s.ultimo_dia_util ? 1 : 0);
    // A series without a weekday of its own has a negative one; the box then takes the weekday of
    // the first date and goes on following it.
    dia_semana_->ListIndex(s.dia_da_semana >= 0 ? s.dia_da_semana : vencimentos::dia_da_semana(inicio));
    dia_semana_escolhido_ = s.periodo == Periodo::Semanal && s.dia_da_semana >= 0;
    // The adjustment is looked for by item data, as its place in the list need not match its
    // value. The loop stops with the matching item selected.
    for (int i = 0; i < 3; ++i) {
        ajuste_->ListIndex(i);
        if (ajuste_->CurrentItemData() == static_cast<int>(s.ajuste)) break;
    }
    fim_->ListIndex(static_cast<int>(s.fim));
    ate_->Text(s.fim == Fim::AteData ? dia_texto(s.ate) : std::string());
    quantidade_->Text(s.fim == Fim::Quantidade ? std::to_string(s.quantidade) : std::string());
    lembrete_->Text(std::to_string(r.lembrete));
    variavel_->Value(r.valor_variavel ? 1 : 0);
    horizonte_->Text(std::to_string(r.horizonte));
    debito_->Value(r.debito_automatico ? 1 : 0);
    atualizando_ = false;
    frequencia_mudou();
}

void CamposDaSerie::frequencia_mudou() {
    if (atualizando_ || !form_) return;
    atualizando_ = true;
    // With nothing selected the item data may be negative; it is raised to 0, which is Mensal.
    const auto f = static_cast<Frequencia>(std::max(0, periodo_->CurrentItemData()));
    const bool semanal = f == Frequencia::Semanal || f == Frequencia::Quinzenal;
    const char* unidade = f == Frequencia::Anual ? "ano(s)" : f == Frequencia::Diaria ? "dia(s)" : semanal ? "semana(s)" : "mês(es)";
    legenda(*form_, "lblUnidade", unidade);
    legenda(*form_, "lblDia", semanal ? "Dia da semana:" : "Vencimento:");
    // Every two weeks is a weekly series of step two; left for another kind, the step it set
    // goes with it.
    if (f == Frequencia::Quinzenal) intervalo_->Text("2");
    else if (anterior_ == Frequencia::Quinzenal) intervalo_->Text("1");
    anterior_ = f;
    intervalo_->Enabled(f != Frequencia::Quinzenal);
    // A yearly bill falls on its day; the last business day is a month's rule, and a daily
    // one has neither.
    if (f != Frequencia::Mensal) dia_->ListIndex(0);
    dia_->Enabled(f == Frequencia::Mensal);
    dia_->Visible(!semanal);
    dia_semana_->Visible(semanal);
    atualizando_ = false;
    atualizar();
}

// Checks the boxes from the first date onwards and stops at the first one refused. Each refusal
// goes through `recusar`, so a caller that passes `recusa` and gets nullopt always has a box to
// point at.
std::optional<Serie> CamposDaSerie::ler(Recusa* recusa) const {
    // Without `recusa` (the preview) the boxes are read quietly.
    auto recusar = [recusa](vb::Control& caixa, std::string motivo, int icone) -> std::optional<Serie> {
        if (recusa) *recusa = Recusa{&caixa, std::move(motivo), icone};
        return std::nullopt;
    };
    Serie s;
    const std::optional<vb::Date> inicio = DataDeTexto(inicio_->TextTrim());
    if (!inicio) return recusar(*inicio_, "Data inválida.", 3);
    s.inicio = static_cast<Dia>(inicio->serial);
    const auto f = static_cast<Frequencia>(std::max(0, periodo_->CurrentItemData()));
    s.periodo = f == Frequencia::Anual      ? Periodo::Anual
                : f == Frequencia::Diaria   ? Periodo::Diaria
                : f == Frequencia::Mensal   ? Periodo::Mensal
                                            : Periodo::Semanal;
    // Quinzenal ignores the box and is always 2. An empty or unreadable interval comes back as -1
    // and is refused by the range test below.
    s.intervalo = f == Frequencia::Quinzenal ? 2 : numero(*intervalo_);
    if (s.intervalo < 1 || s.intervalo > vencimentos::IntervaloMaximo) {
        const char* unidade = f == Frequencia::Anual ? "anos" : f == Frequencia::Diaria ? "dias" : f == Frequencia::Mensal ? "meses" : "semanas";
        return recusar(*intervalo_, std::string("Informe de quantos em quantos ") + unidade + " o lançamento se repete (1 a 120).", 2);
    }
    s.ultimo_dia_util = f == Frequencia::Mensal && dia_->CurrentItemData() == 1;
    // Other kinds keep the weekday a new Serie starts with, whatever the hidden list says.
    if (s.periodo == Periodo::Semanal) s.dia_da_semana = std::max(0, dia_semana_->CurrentItemData());
    s.ajuste = static_cast<Ajuste>(std::max(0, ajuste_->CurrentItemData()));
    s.fim = static_cast<Fim>(std::max(0, fim_->CurrentItemData()));
    // The end date and the number of times are read only for their own kind of end, so text left
    // in the disabled box neither blocks the series nor enters it.
    if (s.fim == Fim::AteData) {
        const std::optional<vb::Date> ate = DataDeTexto(ate_->TextTrim());
        if (!ate) return recusar(*ate_, "Data inválida.", 3);
        s.ate = static_cast<Dia>(ate->serial);
        // An end on the very day of the first due date is accepted.
        if (s.ate < s.inicio) return recusar(*ate_, "A data do último vencimento não pode ser anterior à do primeiro.", 3);
    } else if (s.fim == Fim::Quantidade) {
        // Four digits are let through here, since the limit of 1200 does not fit in the usual
        // three.
        s.quantidade = numero(*quantidade_, 4);
        if (s.quantidade < 1 || s.quantidade > vencimentos::QuantidadeMaxima)
            return recusar(*quantidade_, "Informe quantas vezes o lançamento se repete (1 a 1200).", 2);
    }
    std::string motivo;
    // The last check looks at the rule as a whole, so its reason is shown on the first date,
    // whichever value caused it.
    if (!vencimentos::serie_valida(s, &motivo)) return recusar(*inicio_, motivo, 3);
    return s;
}

void CamposDaSerie::atualizar() {
    if (atualizando_ || !form_) return;
    atualizando_ = true;
    const int fim = fim_->CurrentItemData();
    ate_->Enabled(fim == static_cast<int>(Fim::AteData));
    quantidade_->Enabled(fim == static_cast<int>(Fim::Quantidade));
    // The last business day is a business day already: nothing to move.
    ajuste_->Enabled(dia_->CurrentItemData() != 1);
    // The first due date typed is itself a due date: the weekday is its own.
    if (!dia_semana_escolhido_)
        if (const std::optional<vb::Date> inicio = DataDeTexto(inicio_->TextTrim()))
            dia_semana_->ListIndex(vencimentos::dia_da_semana(static_cast<Dia>(inicio->serial)));

    const std::optional<Serie> s = ler();
    const vencimentos::Calendario& cal = *calendario_;
    // While a stored series is edited, or while some box is unreadable, the past counts as empty
    // and the question about it is hidden.
    const Dia agora = hoje();
    const recorrencias::Passado passado =
        s && !editando_ ? recorrencias::OcorrenciasPassadas(*s, cal, agora) : recorrencias::Passado{};
    // What fell due already is asked about only when there is some: the box appears then (and
    // is filled again only when what it says changes).
    const int escolha = passadas_->ListCount() ? passadas_->CurrentItemData() : -1;
    const bool perguntar = passado.quantas > 0;
    if (passadas_->Visible() != perguntar) {
        visivel(*form_, "lblPassadas", perguntar);
        passadas_->Visible(perguntar);
    }
    if (perguntar && (passado.quantas != passado_.quantas || passado.primeira != passado_.primeira ||
                      passado.ultima != passado_.ultima)) {
        const std::string quantos = std::to_string(passado.quantas) +
                                    (passado.quantas == 1 ? " já venceu (" + dia_texto(passado.primeira) + ")"
                                                          : " já venceram (de " + dia_texto(passado.primeira) + " a " +
                                                                dia_texto(passado.ultima) + ")");
        passadas_->Clear();
        passadas_->AddItem(vb::Variant(quantos + ": escolha o que fazer"), -1);
        passadas_->AddItem(vb::Variant(std::string("Lançar como pagos")), static_cast<int>(Passadas::Pagas));
        passadas_->AddItem(vb::Variant(std::string("Lançar em aberto (ficam em atraso)")), static_cast<int>(Passadas::Abertas));
        passadas_->AddItem(vb::Variant(std::string("Não lançar: começar no próximo vencimento")),
                           static_cast<int>(Passadas::Proxima));
        // The answer given before is found again by its item data, so changing the first date from
        // three past dues to four does not undo it. Without a match, the prompt stays selected.
        int indice = 0;
        for (int i = 0; i < passadas_->ListCount(); ++i)
            if (passadas_->ItemData(i) == escolha) indice = i;
        passadas_->ListIndex(indice);
    }
    passado_ = passado;
    atualizando_ = false;
    // The preview is written once the typing pauses: a key typed meanwhile is the box's own.
    previa_pendente_ = true;
    // Setting the timer again under the same id restarts the wait, so a run of quick keys writes
    // the preview once, 150 ms after the last. It is stopped on its first tick because a Windows
    // timer would otherwise repeat.
    win::SetTimer(form_->hWnd(), TimerDaPrevia, 150, [this](win::HWND h, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(h, id);
        escrever_previa();
    });
}

void CamposDaSerie::escrever_previa() {
    // The pending mark lets previa and montar write at once: the timer that fires later finds it
    // cleared and does nothing. While the form is not loaded the mark stays up.
    if (!previa_pendente_ || !form_ || !form_->loaded()) return;
    previa_pendente_ = false;
    const std::optional<Serie> s = ler();
    const vencimentos::Calendario& cal = *calendario_;
    const Dia agora = hoje();
    // The past is the one atualizar last worked out, the same that decided whether the question is
    // visible.
    const recorrencias::Passado passado = passado_;
    const bool perguntar = passadas_->Visible();
    grade_->WindowUpdate(false);
    grade_->ClearEx();
    grade_->Redraw(false);
    if (s) {
        const int escolhida = perguntar ? passadas_->CurrentItemData() : -1;
        const char* destino = escolhida == static_cast<int>(Passadas::Pagas)     ? "lançado como pago"
                              : escolhida == static_cast<int>(Passadas::Abertas) ? "lançado em atraso"
                              : escolhida == static_cast<int>(Passadas::Proxima) ? "não lançado"
                                                                                 : "já venceu";
        if (perguntar) {
            // How many of the oldest past dates to leave out. With 10 past dues it is 4: one row
            // says "4 mais antigos", the loop passes over four and lists the other six. With 3 it
            // is negative and all three are listed.
            int primeira = passado.quantas - PassadasNaPrevia;
            if (primeira > 0) {
                const std::int32_t i = grade_->AddItem("...\t" + std::to_string(primeira) + " mais antigos");
                grade_->CellForeColor(i, 0, CinzaPassado);
                grade_->CellForeColor(i, 1, CinzaPassado);
            }
            for (const auto& o : vencimentos::ocorrencias(*s, cal, agora + 10)) {
                // Dates from today on are left to the list below. They are tested first, so the
                // count goes down only for past dates.
                if (o.vencimento >= agora || primeira-- > 0) continue;
                const std::int32_t i = grade_->AddItem(celula_de_data(o.vencimento) + "\t" + destino);
                grade_->CellForeColor(i, 0, CinzaPassado);
                grade_->CellForeColor(i, 1, CinzaPassado);
            }
        }
        // Counts from today, or from the first date when that is still to come, so a series
        // starting next year shows its own first due dates.
        for (const auto& o : vencimentos::proximas(*s, cal, std::max(agora, s->inicio), LinhasDaPrevia))
            grade_->AddItem(celula_de_data(o.vencimento) + "\t" + movida(cal, o));
    }
    // Alignment belongs to each cell, so it is set once all the rows are in.
    for (std::int32_t i = 0; i < grade_->ListCount(); ++i)
        for (int c = 0; c <= 1; ++c) grade_->CellAlignment(i, c, pelisk::grid::AlignToLeftCenter);
    grade_->Redraw(true);
    grade_->WindowUpdate(true);
}

// Writes a preview still waiting for its timer, then reads the grid's rows; a row without a note
// gives the date alone, with no trailing space.
std::vector<std::string> CamposDaSerie::previa() {
    escrever_previa();
    std::vector<std::string> r;
    for (std::int32_t i = 0; grade_ && i < grade_->ListCount(); ++i) {
        std::string nota = grade_->CellText(i, 1);
        r.push_back(grade_->CellText(i, 0) + (nota.empty() ? "" : " " + nota));
    }
    return r;
}

// On false, `r` may already hold the new rule and some of the other values, so it is only to be
// used after true.
bool CamposDaSerie::montar(recorrencias::Recorrencia& r, Passadas& passadas) {
    escrever_previa();
    Recusa recusa;
    const std::optional<Serie> s = ler(&recusa);
    if (!s) {
        BalaoAtencao(*recusa.caixa, recusa.motivo, recusa.icone);
        return false;
    }
    r.serie = *s;
    // An empty box gives -1 and is refused, while 0 is a valid answer.
    r.lembrete = numero(*lembrete_, 2);
    if (r.lembrete < 0 || r.lembrete > recorrencias::LembreteMaximo) {
        BalaoAtencao(*lembrete_, "Informe com quantos dias de antecedência avisar (0 a 90).", 2);
        return false;
    }
    r.valor_variavel = variavel_->Value() != 0;
    r.horizonte = numero(*horizonte_, 2);
    if (r.horizonte < recorrencias::HorizonteMinimo || r.horizonte > recorrencias::HorizonteMaximo) {
        BalaoAtencao(*horizonte_, "Informe quantos meses à frente gerar as contas (1 a 60).", 2);
        return false;
    }
    r.debito_automatico = debito_->Value() != 0;
    // With the question hidden, the answer is Abertas, so the caller always gets a defined value.
    passadas = Passadas::Abertas;
    if (passadas_->Visible()) {
        const int escolha = passadas_->CurrentItemData();
        // Only the prompt carries a negative value, so the person must choose before a series with
        // past dues is accepted.
        if (escolha < 0) {
            BalaoAtencao(*passadas_, "A primeira data já passou: escolha o que fazer com os vencimentos passados.", 2);
            return false;
        }
        passadas = static_cast<Passadas>(escolha);
    }
    return true;
}

}  // namespace fintaro
