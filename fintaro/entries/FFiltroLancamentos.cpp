/*
 * Shows searchable lists of expenses, income and transfers and returns the code of the row a
 * person picks. One class serves the three kinds: tipo_ (0 income, 1 expense, 2 transfer) decides
 * the form file, the boxes and the columns. SelecionarLancamento opens the matching list modally,
 * Pesquisar turns the boxes into a query for the grid, and escolher records the row.
 * codigo_selecionado_ follows the highlighted row all along, so escolheu_ is what tells a choice
 * from a mere highlight at closing. While pesquisando_ is set, the buttons do nothing and closing
 * is normally held back.
 */
#include "fintaro/entries/FFiltroLancamentos.h"

#include <algorithm>

#include "fintaro/entries/FLancamento.h"
#include "fintaro/entries/pesquisa_grid.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/user/user.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace {
// The name also picks the form file and is passed to Rotina and PesquisarNoGrid. Values other than
// 0 and 2 count as expenses, as they do in palavra and SelecionarLancamento.
const char* nome_da_lista(std::int32_t tipo) {
    return tipo == 2 ? "FFiltroTransferencias" : tipo == 0 ? "FFiltroReceitas" : "FFiltroDespesas";
}
const char* palavra(std::int32_t tipo) { return tipo == 2 ? "transferência" : tipo == 0 ? "receita" : "despesa"; }

template <class T>
T* achar(const vb::Form& f, const char* nome, int indice = -1) {
    // Gives null both when the control is absent and when it is of another type. Callers test for
    // it, so a form may leave out a box.
    return dynamic_cast<T*>(f.controls().find(nome, indice));
}
}  // namespace

FFiltroLancamentos::FFiltroLancamentos(std::int32_t tipo) : tipo_(tipo) {
    RegistrarControlesLancamentos();
    Name(nome_da_lista(tipo));
    form_file(ArquivoFormulario(nome_da_lista(tipo)));
}

FFiltroLancamentos::~FFiltroLancamentos() = default;

FFiltroDespesas::FFiltroDespesas() : FFiltroLancamentos(1) {}
FFiltroReceitas::FFiltroReceitas() : FFiltroLancamentos(0) {}
FFiltroTransferencias::FFiltroTransferencias() : FFiltroLancamentos(2) {}

void FFiltroLancamentos::Form_Load() {
    carregado_ = true;
    if (tipo_ == 2) {
        if (auto* c = achar<pelisk::USComboBox>(*this, "txtContaOri")) setComboContas(*c, true, false);
        if (auto* c = achar<pelisk::USComboBox>(*this, "txtContaDes")) setComboContas(*c, true, false);
        if (auto* c = achar<pelisk::USComboBox>(*this, "txtEtiqueta")) setComboEtiquetas(*c);
    } else {
        if (auto* c = achar<pelisk::USComboBox>(*this, "txtConta")) setComboContas(*c, true, false);
        if (auto* c = achar<pelisk::USComboBox>(*this, "txtContato")) {
            if (tipo_ == 1) setComboFornecedores(*c, true);
            else setComboClientes(*c, true);
        }
        if (auto* c = achar<pelisk::USComboBox>(*this, "txtCategoria")) setComboCategorias(*c, true);
        if (auto* c = achar<pelisk::USComboBox>(*this, "txtEtiqueta")) setComboEtiquetas(*c);
    }
    // A form without one of these buttons is accepted; the transfer list answers only to 0 to 3, a
    // bound that USBtn_Click applies.
    for (int i = 0; i <= 4; ++i)
        if (auto* b = achar<pelisk::USButton>(*this, "USBtn", i))
            conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
    grid_ = achar<pelisk::USFlexGrid>(*this, "GridConsulta");
    if (grid_) {
        conexoes_.emplace_back(grid_->SelectionChanged.connect([this] {
            codigo_selecionado_ = grid_->RowData(grid_->Row());
        }));
        conexoes_.emplace_back(grid_->DblClick.connect([this] { GridConsulta_DblClick(); }));
        conexoes_.emplace_back(grid_->KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t&) {
            if (KeyCode == win::VK_RETURN) escolher(true);
        }));
    }
    ColunasDentroDaGrade(grid_);
    if (auto* frame = achar<pelisk::USForm>(*this, "Formulario")) frame->CenterOnScreenEx();
}

void FFiltroLancamentos::Form_Resize() { ColunasDentroDaGrade(grid_); }

void FFiltroLancamentos::Form_Activate() {
    vb::Screen().MousePointer = vb::vbDefault;
    if (AoAtivar) AoAtivar(*this);
}

void FFiltroLancamentos::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    (void)Shift;
    EnterComoTab(*this, KeyCode);
}

void FFiltroLancamentos::Form_QueryUnload(int& Cancel, int UnloadMode) {
    (void)UnloadMode;
    // A non-empty FinalizarSemPerguntar lifts the block below, so a running search cannot hold up
    // the closing.
    if (!FinalizarSemPerguntar.empty()) pesquisando_ = false;
    if (pesquisando_) {
        Cancel = 1;
        return;
    }
    // The close box chooses nothing: only a double-click or Enter on the grid does.
    if (!escolheu_) codigo_selecionado_ = 0;
}

void FFiltroLancamentos::Form_Unload(int& Cancel) {
    (void)Cancel;
    // The handlers reach grid_ through this, so they are dropped along with the pointer.
    conexoes_.clear();
    grid_ = nullptr;
}

void FFiltroLancamentos::escolher(bool fechar) {
    // Must be set before Unload, because Form_QueryUnload zeroes the code when it is false. The
    // row is then read again from the grid, without relying on the last SelectionChanged.
    escolheu_ = true;
    if (grid_) codigo_selecionado_ = grid_->RowData(grid_->Row());
    if (fechar) Unload();
}

void FFiltroLancamentos::GridConsulta_DblClick() { escolher(true); }

std::int32_t FFiltroLancamentos::Selecionar() {
    // Holds the form while the modal window runs and closes, since codigo_selecionado_ is read
    // afterwards. The result is 0 when nothing was chosen.
    com::Ref<FFiltroLancamentos> manter(this);
    Show(1);
    return codigo_selecionado_;
}

CriteriosLancamentos FFiltroLancamentos::criterios() const {
    CriteriosLancamentos c = CriteriosComuns(*this);
    // A box the form lacks counts as 0, the same value given below to the fields that do not apply
    // to the kind of list.
    auto chave = [&](const char* nome) {
        auto* cb = achar<pelisk::USComboBox>(*this, nome);
        return cb ? cb->CurrentItemData() : 0;
    };
    c.conta = chave(tipo_ == 2 ? "txtContaOri" : "txtConta");
    c.conta_destino = tipo_ == 2 ? chave("txtContaDes") : 0;
    c.contato = tipo_ == 2 ? 0 : chave("txtContato");
    c.categoria = tipo_ == 2 ? 0 : chave("txtCategoria");
    // Negative item data becomes 0: -1 gives 0, while 12 stays 12.
    c.etiqueta = std::max(0, chave("txtEtiqueta"));
    return c;
}

void FFiltroLancamentos::Pesquisar() {
    PreenchimentoGrid p;
    // Counted from zero, 3 is the last text cell of a transfer: date, document number and the two
    // accounts fill cells 0 to 3, and the amount and C_CONCLUIDO follow.
    p.ultima_coluna_texto = tipo_ == 2 ? 3 : 4;
    p.celulas = [this](ado::Recordset& rs) {
        std::string linha = tipo_ == 2 ? CelulaData(rs) + "\t" + CampoTexto(rs, "C_NUMERO_DOCUMENTO") + "\t" +
                                             CampoTexto(rs, "C_CONTA_ORI") + "\t" + CampoTexto(rs, "C_CONTA_DES")
                                       : CelulasLancamento(rs);
        // A null C_VALOR leaves the last two cells empty, but their tabs are still added so that
        // the columns stay aligned: a transfer row has six cells either way.
        bool sem_parcela = rs.Fields("C_VALOR").Value().is_null();
        linha += "\t" + (sem_parcela ? std::string() : CampoValor(rs, "C_VALOR"));
        linha += "\t" + (sem_parcela ? std::string() : std::to_string(CampoInteiro(rs, "C_CONCLUIDO")));
        return linha;
    };
    // The query is built when the first callback runs, from the boxes as they stand then. Storing
    // it in consulta_ keeps the returned reference valid after the lambda ends.
    PesquisarNoGrid(
        pesquisando_, grid_,
        [this]() -> const Consulta& { return consulta_ = ConsultaListaLancamentos(tipo_, criterios()); },
        [this] {
            if (DuranteAPesquisa) DuranteAPesquisa(*this);
        },
        std::string("<b>Atenção</b>: Não foi possível localizar nenhuma ") + palavra(tipo_) +
            " utilizando os critérios de busca atuais.<br><br>Por favor experimente utilizar outros critérios de busca, "
            "ou deixe todos os campos em branco e clique no botão <b>Pesquisar</b>.",
        p, nome_da_lista(tipo_));
}

void FFiltroLancamentos::USBtn_Click(int Index) {
    // Dropping clicks during a search keeps a second one from starting over the first. Index 4,
    // the category button, does not apply to transfers.
    if (pesquisando_ || Index < 0 || Index > (tipo_ == 2 ? 3 : 4)) return;
    Rotina(nome_da_lista(tipo_), "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        auto& s = servicos();
        auto escolher_em = [&](const char* combo, std::int32_t k) {
            // A picker that returns 0 or less leaves the box as it was.
            if (k <= 0) return;
            if (auto* c = achar<pelisk::USComboBox>(*this, combo)) setItemIndexByData(*c, k);
        };
        switch (Index) {
        case 0: Pesquisar(); break;
        case 1:
            codigo_selecionado_ = 0;
            escolheu_ = false;
            Unload();
            break;
        case 2: escolher_em(tipo_ == 2 ? "txtContaOri" : "txtConta", s.SelecionarConta()); break;
        case 3:
            if (tipo_ == 2) escolher_em("txtContaDes", s.SelecionarConta());
            else escolher_em("txtContato", s.SelecionarContato(tipo_ == 1 ? 2 : 1));
            break;
        case 4: escolher_em("txtCategoria", s.SelecionarCategoria()); break;
        }
    });
}

namespace {
template <class T>
std::int32_t selecionar_em() {
    using P = InstanciaPadrao<T>;
    // A list that is already loaded is left alone, and the caller gets 0, the same answer as when
    // nothing is chosen.
    if (P::atual() && P::atual()->Carregado()) return 0;
    T& lista = P::obter();
    // Keeps the list alive through soltar, which is still given its address after the window has
    // closed.
    com::Ref<T> manter(&lista);
    std::int32_t k = lista.Selecionar();
    P::soltar(&lista);
    return k;
}
}  // namespace

std::int32_t SelecionarLancamento(std::int32_t tipo) {
    // When the hook is set it answers in place of the window, and no list is created.
    if (SelecionarLancamentoHook) return SelecionarLancamentoHook(tipo);
    if (tipo == 2) return selecionar_em<FFiltroTransferencias>();
    if (tipo == 0) return selecionar_em<FFiltroReceitas>();
    return selecionar_em<FFiltroDespesas>();
}

// Looks up the current instance without creating one, so the result can be null. The raw pointer
// owns nothing: a caller that keeps it longer needs its own com::Ref.
FFiltroLancamentos* ListaLancamentosAberta(std::int32_t tipo) {
    if (tipo == 2) return InstanciaPadrao<FFiltroTransferencias>::atual().get();
    if (tipo == 0) return InstanciaPadrao<FFiltroReceitas>::atual().get();
    return InstanciaPadrao<FFiltroDespesas>::atual().get();
}

}  // namespace fintaro
