/*
 * Keeps the user's holidays in tbl_feriados, shows the national ones of a chosen year beside them,
 * and reports which open bills fall due on another day after a change. Form_Load wires the buttons
 * and lists; a double click brings a stored holiday into the fields. Saving runs from conferir,
 * which reads and checks the fields, to gravar, which stores them, reloads the list and announces
 * the moved bills. The methods share codigo_, the key of the holiday in the fields, 0 while it is
 * a new one. Lembrar has to follow whenever the fields are filled, cleared or saved.
 */
#include "fintaro/recorrencias/FCadFeriados.h"

#include "fintaro/entries/servicos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/format.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"

namespace fintaro {

namespace {

std::string dois(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// "dd/mm" for every year, "dd/mm/yyyy" for one year.
std::string texto_do_dia(int ano, int mes, int dia) {
    // Year 0 stands for every year: (0, 3, 5) gives "05/03" and (2013, 3, 5) gives "05/03/2013".
    // Grid_DblClick cuts this text apart by position, so day and month must keep their two digits.
    return dois(dia) + "/" + dois(mes) + (ano != 0 ? "/" + std::to_string(ano) : std::string());
}

// Digits only; an empty text, a sign, a blank or a mask character gives -1, which is below every
// lower bound the callers test.
int numero(const std::string& s) {
    if (s.empty()) return -1;
    for (char c : s)
        if (c < '0' || c > '9') return -1;
    return std::stoi(s);
}

std::string texto_de_dia(vencimentos::Dia d) { return TextoDeData(vb::Date{static_cast<double>(d)}); }

constexpr std::size_t MaisLinhas = 20;

}  // namespace

std::string TextoRemarcadas(std::size_t n) {
    if (n == 0) return "Nenhuma conta em aberto mudou de vencimento.";
    if (n == 1) return "1 conta em aberto mudou de vencimento.";
    return std::to_string(n) + " contas em aberto mudaram de vencimento.";
}

// One line for each bill: old due date, new due date, history and amount. With 23 bills the first
// 20 are listed and the text ends in "… e mais 3.".
std::string ListaRemarcadas(const std::vector<recorrencias::Remarcada>& remarcadas) {
    std::string texto;
    for (std::size_t i = 0; i < remarcadas.size() && i < MaisLinhas; ++i) {
        const auto& r = remarcadas[i];
        if (!texto.empty()) texto += "\r\n";
        texto += texto_de_dia(r.de) + " → " + texto_de_dia(r.para) + "  " + r.historico + "  R$ " + vb::Format(vb::Variant(r.valor), "#,##0.00");
    }
    if (remarcadas.size() > MaisLinhas) texto += "\r\n… e mais " + std::to_string(remarcadas.size() - MaisLinhas) + ".";
    return texto;
}

FCadFeriados::FCadFeriados() : ComAlteracoes<JanelaCadastro>("FCadFeriados") {}

void FCadFeriados::Mostrar(vb::Form* dono) {
    // A form already open is left as it is, with whatever is typed in it.
    if (Carregado()) return;
    Slot<FCadFeriados>::obter().Show(0, dono);
}

pelisk::USFlexGrid& FCadFeriados::Grid() { return controle<pelisk::USFlexGrid>("GridFeriados"); }
pelisk::USFlexGrid& FCadFeriados::GridNacionais() { return controle<pelisk::USFlexGrid>("GridNacionais"); }

void FCadFeriados::Form_Load() {
    carregado_ = true;
    altura_.lembrar(*this);
    // The lists show what is stored or known; only the fields above them are typing.
    ForaDoRegistro("GridFeriados");
    ForaDoRegistro("GridNacionais");
    ligar_botoes([this](int i) { USBtn_Click(i); });
    ligar_balao(caixa("txtNome"));
    ligar_balao(caixa("txtData"));
    // The year field also drives the national list, which follows the year typed here.
    ligar_balao(caixa("txtAno"), [this] { CarregarNacionais(); });
    conexoes_.emplace_back(Grid().DblClick.connect([this] { Grid_DblClick(); }));
    conexoes_.emplace_back(Grid().KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t& Shift) {
        if (KeyCode == win::VK_RETURN && Shift == 0) Grid_DblClick();
    }));
    CarregarGrid();
    CarregarNacionais();
    // On a work area shorter than the register the two lists side by side give height and the
    // buttons under them stay on the screen.
    altura_.caber_pela_lista(*this, &Grid());
    centralizar();
    // Last, so that the state remembered is the form as loaded, before anything is typed.
    Lembrar();
}

void FCadFeriados::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharBalao();
    // The grid handlers hold `this`, so they are disconnected before Soltar.
    conexoes_.clear();
    Soltar();
}

void FCadFeriados::CarregarGrid() {
    passo("CarregarGrid", [&] {
        // Ordered by the calendar and not by year, so that a holiday of every year (year 0) stands
        // before one of a single year on the same day.
        auto rs = Executar(Instrucao{"Select C_CODFER, C_ANO, C_MES, C_DIA, C_NOME From tbl_feriados Order By C_MES, C_DIA, C_ANO", {}});
        auto& g = Grid();
        g.WindowUpdate(false);
        g.ClearEx();
        g.Redraw(false);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const std::string dia = texto_do_dia(NumeroCampo(rs->Fields("C_ANO")), NumeroCampo(rs->Fields("C_MES")),
                                                 NumeroCampo(rs->Fields("C_DIA")));
            const std::int32_t i = g.AddItem(dia + "\t" + TextoCampo(rs->Fields("C_NOME")));
            // The row carries the key of its record; Grid_DblClick takes it from here to know
            // which holiday is being changed.
            g.RowData(i, NumeroCampo(rs->Fields("C_CODFER")));
            for (int c = 0; c <= 1; ++c) g.CellAlignment(i, c, pelisk::grid::AlignToLeftCenter);
        }
        g.Redraw(true);
        g.WindowUpdate(true);
    });
}

void FCadFeriados::CarregarNacionais() {
    const int digitado = numero(vb::Trim(caixa("txtAno").Text()));
    // A blank, partial or out of range year falls back to the current one: "20" lists this year,
    // "2013" lists 2013.
    const int ano = digitado >= 1900 && digitado <= 9999 ? digitado : vb::Year(vb::Today());
    if (ano == ano_nacionais_) return;
    passo("CarregarNacionais", [&] {
        auto& g = GridNacionais();
        g.WindowUpdate(false);
        g.ClearEx();
        g.Redraw(false);
        for (const auto& f : vencimentos::feriados_nacionais(ano)) {
            const std::int32_t i = g.AddItem(texto_do_dia(ano, f.mes, f.dia) + "\t" + f.nome);
            for (int c = 0; c <= 1; ++c) g.CellAlignment(i, c, pelisk::grid::AlignToLeftCenter);
        }
        g.Redraw(true);
        g.WindowUpdate(true);
        if (auto* l = dynamic_cast<vb::Label*>(controls().find("lblNacionais")))
            l->Caption("Feriados nacionais de " + std::to_string(ano) + ":");
        // Set only after the list is filled: if the filling throws, the year does not count as
        // shown and the next call tries again.
        ano_nacionais_ = ano;
    });
}

void FCadFeriados::Grid_DblClick() {
    auto& g = Grid();
    const std::int32_t linha = g.Row();
    if (linha < 0 || g.ListCount() == 0) return;
    const std::int32_t chave = g.RowData(linha);
    // The holiday typed over is asked about before another one is read over it.
    if (!PodeMudar(codigo_, chave)) return;
    codigo_ = chave;
    const std::string dia = g.CellText(linha, 0);
    // "05/03/2013" splits into "05/03" and, from position 6, "2013". A text of just five
    // characters has no year, so the year field is emptied and the box for every year is ticked.
    caixa("txtData").Text(dia.substr(0, 5));
    caixa("txtAno").Text(dia.size() > 6 ? dia.substr(6) : std::string());
    controle<pelisk::USCheckBox>("chkTodosAnos").Value(dia.size() > 5 ? 0 : 1);
    caixa("txtNome").Text(g.CellText(linha, 1));
    DefinirFoco(caixa("txtNome"));
    Lembrar();
}

void FCadFeriados::LimparCampos() {
    codigo_ = 0;
    caixa("txtNome").Text("");
    caixa("txtData").Text("");
    caixa("txtAno").Text("");
    controle<pelisk::USCheckBox>("chkTodosAnos").Value(1);
    DefinirFoco(caixa("txtNome"));
    Lembrar();
}

// Checks name, then day and month, then year; the first one missing gets a balloon at its field
// and nothing is returned, so the callers write nothing.
std::optional<vencimentos::Feriado> FCadFeriados::conferir() {
    vencimentos::Feriado f;
    f.nome = caixa("txtNome").TextTrim();
    if (f.nome.empty()) {
        BalaoAtencao(caixa("txtNome"), "Informe o nome do feriado.", 2);
        return std::nullopt;
    }
    const std::string texto = caixa("txtData").Text();  // "dd/mm", as the mask writes it
    const bool todos = controle<pelisk::USCheckBox>("chkTodosAnos").Value() != 0;
    // "05/03" gives day 5 and month 3; a mask not filled in gives -1. Only the lower bounds are
    // tested here: a date that GravarFeriado refuses with InvalidProcedureCall gets its balloon in
    // gravar.
    f.dia = texto.size() == 5 && texto[2] == '/' ? numero(texto.substr(0, 2)) : -1;
    f.mes = texto.size() == 5 && texto[2] == '/' ? numero(texto.substr(3, 2)) : -1;
    if (f.dia < 1 || f.mes < 1) {
        BalaoAtencao(caixa("txtData"), "Informe o dia e o mês do feriado.", 3);
        return std::nullopt;
    }
    // With the box ticked the year is stored as 0 and whatever the year field holds is ignored.
    f.ano = todos ? 0 : numero(vb::Trim(caixa("txtAno").Text()));
    if (!todos && (f.ano < 1900 || f.ano > 9999)) {
        BalaoAtencao(caixa("txtAno"), "Informe o ano do feriado ou marque \"Repete todos os anos\".", 3);
        return std::nullopt;
    }
    return f;
}

// True only when the holiday was stored. A refused date or a holiday deleted meanwhile gives false
// with the user already told; other errors go on to the caller.
bool FCadFeriados::gravar(const vencimentos::Feriado& f) {
    std::int32_t chave = 0;
    std::vector<recorrencias::Remarcada> remarcadas;
    try {
        // A lost link is asked about and the save made again (or found committed); the typed
        // fields stay as they are meanwhile.
        const std::int32_t codigo = codigo_;
        chave = GravarComReconexao<std::int32_t>(Name(), "SalvarTbl", [&] {
                    return recorrencias::GravarFeriado(codigo, f, &remarcadas);
                }).valor();
    } catch (const vb::Error& e) {
        if (e.number() == static_cast<std::int32_t>(vb::ErrorNumber::InvalidProcedureCall)) {
            BalaoAtencao(caixa("txtData"), e.description(), 3);
            return false;
        }
        throw;
    }
    if (chave == 0) {
        // The holiday being changed was deleted on another PC: nothing was written. What was
        // typed stays, as a new holiday that Salvar adds.
        MsgBoxEx(recorrencias::MsgFeriadoExcluido, vb::vbExclamation);
        CarregarGrid();
        codigo_ = 0;
        DefinirFoco(caixa("txtNome"));
        return false;
    }
    // A new holiday takes the key it was stored under, so saving again changes that record instead
    // of adding a second one.
    codigo_ = chave;
    CarregarGrid();
    Lembrar();
    contar_remarcadas(remarcadas);
    return true;
}

void FCadFeriados::contar_remarcadas(const std::vector<recorrencias::Remarcada>& remarcadas) {
    // The main window's list shows the bills where they now fall.
    if (servicos().InicializarFuncoes) servicos().InicializarFuncoes();
    if (remarcadas.empty()) {
        MsgBoxSimples(TextoRemarcadas(0), vb::vbInformation);
        return;
    }
    // Three moved bills ask "3 contas em aberto mudaram de vencimento. Você deseja ver quais?";
    // the list opens only on Yes.
    if (MsgBoxSimples(TextoRemarcadas(remarcadas.size()) + " Você deseja ver quais?", vb::vbYesNo + vb::vbQuestion) ==
        vb::vbYes)
        MsgBoxSimples(ListaRemarcadas(remarcadas), vb::vbInformation);
}

void FCadFeriados::SalvarTbl() {
    FecharBalao();
    const auto f = conferir();
    if (!f) return;
    if (MsgBoxSimples("Confirma as alterações?", vb::vbYesNo + vb::vbQuestion) != vb::vbYes) return;
    // Holds the form while gravar shows its messages. It may be unloaded by then, hence the
    // loaded() test before the fields are cleared.
    com::Ref<vb::Form> manter(this);
    if (gravar(*f) && loaded()) LimparCampos();
}

// The save without the confirmation question and without clearing the fields; the result tells the
// caller whether the holiday was stored.
bool FCadFeriados::SalvarAlteracoes() {
    FecharBalao();
    const auto f = conferir();
    return f && gravar(*f);
}

void FCadFeriados::ExcluirTbl() {
    // Without a key the fields hold a new holiday, and there is no record to delete.
    if (codigo_ == 0) {
        MsgBoxEx("<b>Atenção</b>: Clique duas vezes sobre o feriado que você deseja excluir.", vb::vbExclamation);
        return;
    }
    if (MsgBoxEx("<b>Atenção</b>: Esta operação não poderá ser desfeita. Confirma a exclusão do feriado selecionado?",
                 vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
        return;
    const std::int32_t codigo = codigo_;
    std::vector<recorrencias::Remarcada> remarcadas;
    const bool excluido =
        GravarComReconexao<bool>(
            Name(), "ExcluirTbl", [&] { return recorrencias::ExcluirFeriado(codigo, &remarcadas); }, Pendente::Acao)
            .valor();
    // False means the record was already gone. The list and fields are refreshed all the same, but
    // moved bills are reported only for a deletion made here.
    if (!excluido) MsgBoxEx(recorrencias::MsgFeriadoExcluido, vb::vbExclamation);
    com::Ref<vb::Form> manter(this);
    CarregarGrid();
    LimparCampos();
    if (excluido) contar_remarcadas(remarcadas);
}

void FCadFeriados::USBtn_Click(int Index) {
    passo("USBtn_Click(" + std::to_string(Index) + ")", [&] {
        // A balloon from an earlier check is closed before any command runs.
        FecharBalao();
        switch (Index) {
        case 0:
            // A new holiday over one being typed: that one is asked about first.
            if (TalvezSalvar()) LimparCampos();
            break;
        case 1: SalvarTbl(); break;
        case 2: ExcluirTbl(); break;
        case 3: Unload(); break;
        default: break;
        }
    });
}

}  // namespace fintaro
