/*
 * Turns the criteria on the form into a query, lists the result in the grid and feeds the same
 * query to printing and PDF export. Pesquisar builds consulta_ and hands its callbacks to
 * PesquisarNoGrid; once rows are listed, the query is copied to consulta_listada_, which both
 * report buttons use. pesquisando_ is shared with that search: while it is set, the buttons do
 * nothing and the form refuses to close. Form_Load must have found grid_ before anything is
 * listed, and Form_Unload drops the event connections and then the pointer.
 */
#include "fintaro/entries/FLanDemonstrativoFinanceiro.h"

#include <algorithm>

#include <cmath>
#include <optional>

#include "fintaro/entries/FLancamento.h"
#include "fintaro/entries/pesquisa_grid.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/reports/exportar_pdf.h"
#include "fintaro/reports/relatorios.h"
#include "fintaro/startup/valores.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/foundation/qj_commondialogs.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/system/settings.h"
#include "platform/user/user.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace {
constexpr std::uint32_t VermelhoEscuro = 128, Azul = 10236447, Ardosia = 9531497;
constexpr const char* Titulo = "Demonstrativo de receitas e despesas";
using Padrao = InstanciaPadrao<FLanDemonstrativoFinanceiro>;

// The cast gives null for a control of another class, so callers test the result before using it.
// The index is for control arrays such as USBtn.
template <class T>
T* achar(const vb::Form& f, const char* nome, int indice = -1) {
    return dynamic_cast<T*>(f.controls().find(nome, indice));
}
}  // namespace

FLanDemonstrativoFinanceiro::FLanDemonstrativoFinanceiro() {
    RegistrarControlesLancamentos();
    Name("FLanDemonstrativoFinanceiro");
    form_file(ArquivoFormulario("FLanDemonstrativoFinanceiro"));
}

FLanDemonstrativoFinanceiro::~FLanDemonstrativoFinanceiro() = default;

FLanDemonstrativoFinanceiro& FLanDemonstrativoFinanceiro::Obter() { return Padrao::obter(); }
FLanDemonstrativoFinanceiro* FLanDemonstrativoFinanceiro::Instancia() { return Padrao::atual().get(); }

// Zero has a colour of its own, so a balance that cancels out reads as neither income nor expense.
std::uint32_t FLanDemonstrativoFinanceiro::CorDoTotal(int sinal) {
    if (sinal < 0) return VermelhoEscuro;
    if (sinal > 0) return Azul;
    return Ardosia;
}

std::string FLanDemonstrativoFinanceiro::NomePdf(const std::string& escolhido) {
    std::string f = vb::Trim(escolhido);
    // The length test comes first because size() - 4 would wrap around on a shorter name.
    // "Caixa.PDF" is kept as it is, "caixa" becomes "caixa.pdf", and an empty name ends up as
    // ".pdf".
    std::string fim = f.size() >= 4 ? vb::ascii_lower(f.substr(f.size() - 4)) : std::string();
    if (fim != ".pdf") f += ".pdf";
    return f;
}

void FLanDemonstrativoFinanceiro::Form_Load() {
    carregado_ = true;
    // Called on the form as loaded, before caber_na_tela below changes any height.
    altura_.lembrar(*this);
    if (auto* c = achar<pelisk::USComboBox>(*this, "txtConta")) setComboContas(*c, true, false);
    if (auto* c = achar<pelisk::USComboBox>(*this, "txtCategoria")) setComboCategorias(*c, true);
    if (auto* c = achar<pelisk::USComboBox>(*this, "txtEtiqueta")) setComboEtiquetas(*c);
    // The index is captured by value because the loop variable is gone by the time a click
    // arrives. The range matches the cases of USBtn_Click.
    for (int i = 0; i <= 5; ++i)
        if (auto* b = achar<pelisk::USButton>(*this, "USBtn", i))
            conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
    // A change of order repeats the search only when rows are listed; on an empty list there is
    // nothing to reorder. The handler reads grid_ when clicked, so it may be connected before
    // grid_ is set.
    if (auto* ordem = achar<pelisk::USCheckBox>(*this, "txtOrdem"))
        conexoes_.emplace_back(ordem->Click.connect([this] {
            if (grid_ && grid_->ListCount() != 0) Pesquisar(true);
        }));
    grid_ = achar<pelisk::USFlexGrid>(*this, "GridConsulta");
    if (grid_) {
        conexoes_.emplace_back(grid_->DblClick.connect([this] { CarregarLancamento(); }));
        conexoes_.emplace_back(grid_->KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t&) {
            if (KeyCode == win::VK_RETURN) CarregarLancamento();
        }));
    }
    caber_na_tela();
    // Centred after the fit, so that the final height counts.
    if (auto* frame = achar<pelisk::USForm>(*this, "Formulario")) frame->CenterOnScreenEx();
}

// On a screen shorter than the statement (1024x600) the list gives height, down to half of it,
// and the buttons under it move up with the window's bottom.
void FLanDemonstrativoFinanceiro::caber_na_tela() {
    altura_.caber_pela_lista(*this, grid_);
    ColunasDentroDaGrade(grid_);
}

void FLanDemonstrativoFinanceiro::Form_Resize() { caber_na_tela(); }

void FLanDemonstrativoFinanceiro::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

void FLanDemonstrativoFinanceiro::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    (void)Shift;
    EnterComoTab(*this, KeyCode);
}

void FLanDemonstrativoFinanceiro::Form_QueryUnload(int& Cancel, int UnloadMode) {
    (void)UnloadMode;
    // A running search still uses the form and its grid, so closing is cancelled until it ends.
    // When FinalizarSemPerguntar is not empty the flag is dropped first, and the close goes
    // through even in mid-search.
    if (!FinalizarSemPerguntar.empty()) pesquisando_ = false;
    if (pesquisando_) Cancel = 1;
}

void FLanDemonstrativoFinanceiro::Form_Unload(int& Cancel) {
    (void)Cancel;
    // The handlers capture this, so they are disconnected before the form gives up its place as
    // the default instance. With grid_ null, the methods that test it treat the list as absent.
    conexoes_.clear();
    grid_ = nullptr;
    Padrao::soltar(this);
}

CriteriosLancamentos FLanDemonstrativoFinanceiro::criterios() const {
    CriteriosLancamentos c = CriteriosComuns(*this);
    if (auto* cb = achar<pelisk::USComboBox>(*this, "txtConta")) c.conta = cb->CurrentItemData();
    if (auto* cb = achar<pelisk::USComboBox>(*this, "txtCategoria")) c.categoria = cb->CurrentItemData();
    // A negative item data becomes 0 for the label, while the account and the category pass theirs
    // on unchanged.
    if (auto* cb = achar<pelisk::USComboBox>(*this, "txtEtiqueta")) c.etiqueta = std::max(0, cb->CurrentItemData());
    return c;
}

// The callbacks below capture locals by reference, so they are valid only during the call to
// PesquisarNoGrid. A new search asks for row 0; otherwise the row now current is asked for again.
void FLanDemonstrativoFinanceiro::Pesquisar(bool NovaPesquisa) {
    PreenchimentoGrid p;
    p.linha_atual = NovaPesquisa || !grid_ ? 0 : grid_->Row();
    // Each row reads its fields through those found for the search.
    std::optional<CamposLancamento> campos;
    // Null until preparar runs, which therefore has to come before the first row. They point into
    // the recordset and must not be used after it.
    const ado::Field *valor = nullptr, *tipo = nullptr;
    p.preparar = [&](ado::Recordset& rs) {
        campos.emplace(rs);
        valor = &rs.Fields("C_VALOR_DOCUMENTO");
        tipo = &rs.Fields("C_TIPO");
    };
    p.celulas = [&](ado::Recordset&) {
        std::string linha = CelulasLancamento(*campos);
        linha += '\t';
        AnexarCelulaValor(*valor, linha);
        return linha;
    };
    p.formatar = [&](pelisk::USFlexGrid& g, std::int32_t r, ado::Recordset&) {
        g.CellFontBold(r, 5, true);
        // The colour follows the entry's type, not the sign of the amount: type 1 is dark red, any
        // other value blue.
        g.RowForeColor(r, CampoInteiro(*tipo) == 1 ? VermelhoEscuro : Azul);
    };
    // Runs on the filled grid, since the total's sign is read from it.
    p.depois = [this](pelisk::USFlexGrid& g) {
        consulta_listada_ = consulta_;
        g.TotalLineColAlignment(5, 6);
        g.TotalLineForeColor(5, CorDoTotal(SinalDoTotal(g, 5)));
    };
    auto* ordem = achar<pelisk::USCheckBox>(*this, "txtOrdem");
    // The criteria are read inside the callback, when the search asks for them. It returns a
    // reference to the member consulta_, which outlives the callback; without the order box the
    // flag is false.
    PesquisarNoGrid(
        pesquisando_, grid_,
        [&]() -> const Consulta& { return consulta_ = ConsultaDemonstrativo(criterios(), ordem && ordem->Value() != 0); },
        [this] {
            if (DuranteAPesquisa) DuranteAPesquisa(*this);
        },
        "<b>Atenção</b>: Não foi possível localizar nenhum lançamento utilizando os critérios de busca atuais. Por "
        "favor experimente utilizar outros critérios de busca.",
        p, "FLanDemonstrativoFinanceiro");
}

void FLanDemonstrativoFinanceiro::lista_vazia() {
    MsgBoxEx("<b>Atenção</b>: A lista de receitas e despesas está vazia. Por favor, clique no botão <b>Pesquisar</b> "
             "para listar os itens.",
             vb::vbExclamation);
}

void FLanDemonstrativoFinanceiro::USBtn_Click(int Index) {
    FecharBalao();
    // During a search every button is ignored, Fechar included, so a search cannot start inside
    // another one.
    if (pesquisando_ || Index < 0 || Index > 5) return;
    Rotina("FLanDemonstrativoFinanceiro", "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        auto& s = servicos();
        switch (Index) {
        case 0: Pesquisar(true); break;
        // Rows in the grid mean that depois has run, so consulta_listada_ is the query that listed
        // them. The false and the empty name ask for no file, unlike the call in exportar_pdf.
        case 1:
            if (grid_ && grid_->ListCount() != 0) s.ReportConfig(Titulo, consulta_listada_.texto_com_valores(), false, "");
            else lista_vazia();
            break;
        case 2:
            if (grid_ && grid_->ListCount() != 0) exportar_pdf();
            else lista_vazia();
            break;
        case 3: Unload(); break;
        case 4:
            // Only a key above zero changes the account. The category below takes any key but 0,
            // so negative ones are selected too.
            if (std::int32_t k = s.SelecionarConta(); k > 0)
                if (auto* c = achar<pelisk::USComboBox>(*this, "txtConta")) setItemIndexByData(*c, k);
            break;
        case 5:
            if (std::int32_t k = s.SelecionarCategoria(); k != 0)
                if (auto* c = achar<pelisk::USComboBox>(*this, "txtCategoria")) setItemIndexByData(*c, k);
            break;
        }
    });
}

void FLanDemonstrativoFinanceiro::exportar_pdf() {
    com::Ref<pelisk::QJ_COMMONDIALOGS> dialogo = com::make_ref<pelisk::QJ_COMMONDIALOGS>();
    dialogo->Path(vb::GetSetting(NomeProduto, "Principal", "Último arquivo PDF"));
    dialogo->FileFlags(2625538);
    dialogo->Filter("Arquivo PDF|*.pdf");
    // The dialog adds the extension itself, so its overwrite question sees the final name.
    dialogo->DefaultEXT("pdf");
    dialogo->DialogFile(static_cast<pelisk::wModeType>(2), "::. Exportar para PDF");
    if (!dialogo->Cancel().to_bool()) {
        vb::DoEvents();
        // Remembered as soon as the dialog is accepted, so the next export starts from this path
        // even if this one fails.
        vb::SaveSetting(NomeProduto, "Principal", "Último arquivo PDF", dialogo->Path());
        std::string f = NomePdf(dialogo->FullPath());
        if (servicos().ReportConfig(Titulo, consulta_listada_.texto_com_valores(), true, f)) {
            if (MsgBoxEx("O arquivo foi exportado com sucesso. Para abrir arquivos do tipo PDF você precisa de um leitor "
                         "de arquivos PDF.<br><br>Você deseja abrir o arquivo exportado?",
                         vb::vbYesNo + vb::vbQuestion) == vb::vbYes)
                Qj().QJ_AbrirArquivo(f);
        } else {
            MsgBoxEx(MensagemErroPdfComCausa(f, ErroUltimaExportacao()), vb::vbExclamation);
        }
    }
    dialogo = nullptr;
    vb::DoEvents();
}

// Without a current row the key is 0. The header is read again by key, so type and mode come from
// the stored entry and not from the row; if none is read nothing opens, and an absent mode counts
// as 0.
void FLanDemonstrativoFinanceiro::CarregarLancamento() {
    Rotina("FLanDemonstrativoFinanceiro", "CarregarLancamento", [&] {
        std::int32_t k = grid_ && grid_->Row() >= 0 ? grid_->RowData(grid_->Row()) : 0;
        auto cab = LerCabecalho(k);
        if (!cab) return;
        AbrirLancamento(cab->codigo, cab->tipo, cab->modo.value_or(0), this);
    });
}

}  // namespace fintaro
