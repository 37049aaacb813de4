/*
 * Shows two linked grids, the lines an import batch stored as new entries and the typed entries
 * that may correspond to the selected line, and joins one pair on request. Form_Load wires the
 * events and fills the upper grid; each change of its row refills the lower one through
 * listar_candidatas. Both grids carry vector indexes as row data, so the vectors and the grids
 * have to be refilled together. Database reads can let window messages through, so the grid
 * pointers, which Form_Unload sets to null, are tested again after them.
 */
#include "fintaro/importacao/FCasarImportacao.h"

#include "fintaro/entries/pesquisa_grid.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/importacao/colunas.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/vbstring.h"
#include "platform/user/user.h"

namespace fintaro {

namespace {

// A tab separates the columns in the text given to AddItem, so one inside a description would push
// the amount into the wrong column.
std::string sem_tab(const std::string& t) { return vb::Replace(t, "\t", " "); }

// "\"Aluguel\" de 01/12/2025 (-2.200,00)".
std::string citar(const std::string& historico, vb::Date data, vb::Currency valor) {
    return "\"" + historico + "\" de " + TextoDeData(data) + " (" + FImportarExtrato::TextoMoeda(valor) + ")";
}

}  // namespace

FCasarImportacao::FCasarImportacao() : JanelaCadastro("FCasarImportacao") {}

// The reference held here keeps the object alive after its window closes, so casou_ can still be
// read. The batch must be set before the window is shown, because Form_Load already queries with
// it.
bool FCasarImportacao::Mostrar(std::int64_t lote) {
    com::Ref<FCasarImportacao> f = com::make_ref<FCasarImportacao>();
    f->Preparar(lote);
    MostrarModal(*f);
    return f->Casou();
}

void FCasarImportacao::Form_Load() {
    carregado_ = true;
    ligar_botoes([this](int i) { USBtn_Click(i); });
    grid_linhas_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridLinhas"));
    grid_candidatas_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridCandidatas"));
    if (grid_linhas_) {
        conexoes_.emplace_back(grid_linhas_->RowColChanged.connect([this] {
            if (!listando_) listar_candidatas();
        }));
        // Enter on a line goes to the entries it may be.
        conexoes_.emplace_back(grid_linhas_->KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t&) {
            // Zeroing KeyCode consumes the key, so Enter has no further effect after the focus
            // moves.
            if (KeyCode != win::VK_RETURN || !grid_candidatas_) return;
            KeyCode = 0;
            grid_candidatas_->SetFocus();
        }));
    }
    if (grid_candidatas_) {
        conexoes_.emplace_back(grid_candidatas_->DblClick.connect([this] { USBtn_Click(0); }));
        conexoes_.emplace_back(grid_candidatas_->KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t&) {
            if (KeyCode != win::VK_RETURN) return;
            KeyCode = 0;
            USBtn_Click(0);
        }));
    }
    listar_linhas();
    centralizar();
}

void FCasarImportacao::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    if (KeyCode == win::VK_ESCAPE) {
        KeyCode = 0;
        USBtn_Click(1);
        return;
    }
    JanelaCadastro::Form_KeyDown(KeyCode, Shift);
}

void FCasarImportacao::listar_linhas() {
    linhas_.clear();
    passo("listar_linhas", [&] { linhas_ = importacao::linhas_novas(*ConexaoDb, lote_); });
    // The indexes refer to the new contents of linhas_ from here on. Without this reset,
    // listar_candidatas would see the same index as before, say 0, and keep the candidates of a
    // line that is gone.
    linha_das_candidatas_ = -1;
    if (!grid_linhas_) return;
    // The rows going in move the grid's row: the candidates are read once, at the end (a read
    // lets the window's messages through, and the window may be closed meanwhile).
    {
        // The assignment yields a reference to listando_, which the guard binds to. Its destructor
        // lowers the flag even when filling the grid throws; a flag left raised would stop row
        // changes from refreshing the candidates.
        struct Listando {
            bool& b;
            ~Listando() { b = false; }
        } guarda{listando_ = true};
        listar_na_grade();
    }
    listar_candidatas();
}

void FCasarImportacao::listar_na_grade() {
    grid_linhas_->Redraw(false);
    grid_linhas_->Clear();
    ColunasDentroDaGrade(grid_linhas_);
    for (std::size_t i = 0; i < linhas_.size(); ++i) {
        const auto& l = linhas_[i];
        // The last argument stores the index in linhas_ as the row's data, which listar_candidatas
        // and casar read back to find the line.
        grid_linhas_->AddItem(TextoDeData(l.data) + '\t' + sem_tab(l.historico) + '\t' + FImportarExtrato::TextoMoeda(l.valor),
                              -1, false, false, false, true, static_cast<std::int32_t>(i));
    }
    grid_linhas_->Redraw(true);
    ColunasDasLinhas(*grid_linhas_);
    // Selecting the first row raises no read here, since listando_ is still set; listar_linhas
    // does the single read afterwards.
    if (grid_linhas_->ListCount() > 0) grid_linhas_->Row(0);
}

void FCasarImportacao::listar_candidatas() {
    if (!grid_linhas_ || !grid_candidatas_) return;
    const std::int32_t r = grid_linhas_->Row();
    // An empty grid or a row out of range gives -1, which skips the query and leaves the lower
    // grid empty.
    const std::int32_t i = r >= 0 && r < grid_linhas_->ListCount() ? grid_linhas_->RowData(r) : -1;
    // RowColChanged also fires when only the column changes, and the same line needs no second
    // query. The -1 case goes on, so that old candidates are cleared.
    if (i == linha_das_candidatas_ && i >= 0) return;
    linha_das_candidatas_ = i;
    candidatas_.clear();
    if (i >= 0 && i < static_cast<std::int32_t>(linhas_.size()))
        passo("listar_candidatas", [&] {
            candidatas_ = importacao::candidatas_da_linha_nova(*ConexaoDb, lote_, linhas_[static_cast<std::size_t>(i)]);
        });
    if (!grid_candidatas_) return;  // closed during the read
    grid_candidatas_->Redraw(false);
    grid_candidatas_->Clear();
    ColunasDentroDaGrade(grid_candidatas_);
    for (std::size_t k = 0; k < candidatas_.size(); ++k) {
        const auto& c = candidatas_[k];
        grid_candidatas_->AddItem(TextoDeData(c.data) + '\t' + sem_tab(c.historico) + '\t' +
                                      FImportarExtrato::TextoMoeda(c.valor) + '\t' + (c.paga ? "Pago" : "Em aberto"),
                                  -1, false, false, false, true, static_cast<std::int32_t>(k));
    }
    grid_candidatas_->Redraw(true);
    ColunasDasLinhas(*grid_candidatas_);
    if (grid_candidatas_->ListCount() > 0) grid_candidatas_->Row(0);
}

// Both selections are checked before anything is asked, then turned from grid rows into vector
// indexes. The change is saved only after a Yes, and both lists are read again whether it
// succeeded or was refused.
void FCasarImportacao::casar() {
    const std::int32_t rl = grid_linhas_ ? grid_linhas_->Row() : -1;
    if (!grid_linhas_ || rl < 0 || rl >= grid_linhas_->ListCount()) {
        MsgBoxEx("<b>Atenção</b>: Selecione a linha importada.", vb::vbExclamation);
        return;
    }
    const std::int32_t rc = grid_candidatas_ ? grid_candidatas_->Row() : -1;
    if (!grid_candidatas_ || rc < 0 || rc >= grid_candidatas_->ListCount()) {
        MsgBoxEx("<b>Atenção</b>: Nenhum lançamento digitado do mesmo valor e sentido foi encontrado para esta linha.",
                 vb::vbExclamation);
        return;
    }
    const std::int32_t il = grid_linhas_->RowData(rl), ic = grid_candidatas_->RowData(rc);
    if (il < 0 || il >= static_cast<std::int32_t>(linhas_.size()) || ic < 0 ||
        ic >= static_cast<std::int32_t>(candidatas_.size()))
        return;
    // These are copies because the question below is modal and the lists may be refilled; the save
    // must use the pair the person confirmed.
    const importacao::LinhaNova l = linhas_[static_cast<std::size_t>(il)];
    const importacao::Candidata c = candidatas_[static_cast<std::size_t>(ic)];
    // The typed entry becomes paid only when it was open and the imported line is paid. For an
    // open entry and a line paid on 01/12/2025, the question adds that it will be paid on that
    // date; an entry already paid gets no such notice.
    const bool pagar = !c.paga && l.paga;
    if (MsgBoxSimples("A linha " + citar(l.historico, l.data, l.valor) + " passa a ser o lançamento " +
                          citar(c.historico, c.data, c.valor) + ", que mantém sua categoria, contato e observações" +
                          (pagar ? " e fica pago em " + TextoDeData(l.data) : std::string()) +
                          ". O lançamento que a importação criou para a linha será excluído.\r\n\r\nConfirma?",
                      vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
        return;
    try {
        GravarComReconexao<Nada>(
            Name(), "casar",
            [&] {
                importacao::casar_depois(*ConexaoDb, lote_, l.parcela, c.parcela);
                return Nada{};
            },
            Pendente::Acao)
            .exigir();
    } catch (const vb::Error& e) {
        // Connection failures go up to the caller. Other errors are shown here and the lists
        // reloaded, as the stored data may no longer match what the grids show.
        if (ErroDeConexao(e)) throw;
        MsgBoxSimples("A linha não foi casada:\r\n\r\n" + e.description(), vb::vbExclamation);
        listar_linhas();
        return;
    }
    // Set before the reload, so Mostrar reports the match even if the window is closed while the
    // lists are being read.
    casou_ = true;
    listar_linhas();
    // The next line where the matched one was, its candidates read with the row.
    if (grid_linhas_ && grid_linhas_->ListCount() > 0) {
        // If the last of three rows (rl = 2) was matched, two remain and min(2, 1) selects row 1.
        // Changing the row runs the RowColChanged handler, whose read may close the window, hence
        // the second test of the grid before SetFocus.
        grid_linhas_->Row(std::min(rl, grid_linhas_->ListCount() - 1));
        if (grid_linhas_) grid_linhas_->SetFocus();
    }
}

void FCasarImportacao::USBtn_Click(int Index) {
    FecharBalao();
    if (Index == 0) {
        passo("USBtn_Click(0)", [&] { casar(); });
    } else if (Index == 1) {
        Unload();
    }
}

void FCasarImportacao::Form_Unload(int& Cancel) {
    (void)Cancel;
    // Handlers are disconnected before the pointers become null. The null values tell a method
    // still running after a read that the window has closed.
    conexoes_.clear();
    grid_linhas_ = grid_candidatas_ = nullptr;
}

}  // namespace fintaro
