/*
 * Lists the bin's items in one shared window and lets the person restore the chosen one or empty
 * the whole bin. Listar reads the items into itens_ and gives each grid row the index of its item,
 * which restaurar uses to get from the selected row back to the item. The buttons, Enter on the
 * grid and Escape all go through USBtn_Click. After a restore attempt or an emptying the list is
 * read again, because other computers change the same bin.
 */
#include "fintaro/principal/FLixeira.h"

#include "fintaro/importacao/FDesfazerImportacao.h"
#include "fintaro/importacao/colunas.h"
#include "fintaro/entries/pesquisa_grid.h"
#include "fintaro/registers/registros.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/vbstring.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/user/user.h"

namespace fintaro {

namespace {

// Holds the one window for good: nothing resets this reference on unload, so a non-null pointer
// does not mean the window is open, and Carregado asks the form as well.
com::Ref<FLixeira>& atual() {
    static com::Ref<FLixeira> f;
    return f;
}

// A tab separates the cells of a grid row, so one inside a user's text would push the later cells
// a column along: "a\tb" becomes "a b".
std::string sem_tabulacao(const std::string& s) { return vb::Replace(vb::Replace(s, "\t", " "), "\r\n", " "); }

// The register's rows to choose another from.
std::vector<std::pair<std::string, std::int32_t>> opcoes(const std::string& tabela) {
    std::string sql;
    if (tabela == "tbl_contas") sql = "SELECT C_CODCTA, C_NOME FROM tbl_contas ORDER BY C_NOME";
    else if (tabela == "tbl_contatos") sql = "SELECT C_CODCON, C_NOME FROM tbl_contatos ORDER BY C_NOME";
    else if (tabela == "tbl_categorias") sql = "SELECT C_CODCAT, C_DESCRICAO FROM tbl_categorias ORDER BY C_DESCRICAO";
    else return {};
    // Pairs are text first, code second, the reverse of the column order in the statements.
    std::vector<std::pair<std::string, std::int32_t>> out;
    for (auto rs = ConexaoDb->Execute(sql); !rs->EOF_(); rs->MoveNext())
        out.emplace_back(rs->Fields(std::size_t{1}).Value().to_string(), rs->Fields(std::size_t{0}).Value().to_int32());
    return out;
}

}  // namespace

FLixeira::FLixeira() : JanelaCadastro("FLixeira") {}

void FLixeira::Mostrar(vb::Form* dono) {
    if (!atual()) atual() = com::make_ref<FLixeira>();
    atual()->Show(0, dono);
}

bool FLixeira::Carregado() { return atual() && atual()->carregado_agora(); }
FLixeira* FLixeira::Instancia() { return atual().get(); }

std::string FLixeira::Linha(const lixeira::Resumo& r) {
    // An item without an amount still gets its last tab, so its final cell is empty and the row
    // keeps six cells.
    return FDesfazerImportacao::TextoDataHora(r.quando) + '\t' + sem_tabulacao(r.usuario) + '\t' +
           sem_tabulacao(r.computador) + '\t' + lixeira::NomeDoTipo(r.tipo) + '\t' + sem_tabulacao(r.descricao) + '\t' +
           (r.valor ? vb::Format(vb::Variant(*r.valor), "#,##0.00") : std::string());
}

void FLixeira::Form_Load() {
    carregado_ = true;
    ligar_botoes([this](int i) { USBtn_Click(i); });
    // Not owned; null when the control is missing or of another type, so the other methods test it
    // before use.
    grid_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridItens"));
    if (grid_) {
        ColunasDentroDaGrade(grid_);
        conexoes_.emplace_back(grid_->KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t&) {
            if (KeyCode == win::VK_RETURN) {
                KeyCode = 0;
                USBtn_Click(0);
            }
        }));
    }
    passo("Form_Load", [&] { Listar(); });
    centralizar();
}

void FLixeira::Listar() {
    // Read before the grid test, so Itens() is right even without a grid.
    itens_ = lixeira::Listar();
    if (!grid_) return;
    grid_->Redraw(false);
    grid_->Clear();
    for (std::size_t i = 0; i < itens_.size(); ++i)
        grid_->AddItem(Linha(itens_[i]), -1, false, false, false, true, static_cast<std::int32_t>(i));
    ColunasDasLinhas(*grid_);
    grid_->Redraw(true);
    // Selects the first row, so Restaurar has an item to act on at once; an empty list has no row
    // to select.
    if (grid_->ListCount() > 0) grid_->Row(0);
}

void FLixeira::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    if (KeyCode == win::VK_ESCAPE) {
        KeyCode = 0;
        USBtn_Click(2);
        return;
    }
    JanelaCadastro::Form_KeyDown(KeyCode, Shift);
}

void FLixeira::USBtn_Click(int Index) {
    FecharBalao();
    if (Index == 0) passo("Restaurar", [&] { restaurar(); });
    else if (Index == 1) passo("Esvaziar", [&] { esvaziar(); });
    else if (Index == 2) Unload();
}

void FLixeira::restaurar() {
    if (!grid_ || grid_->Row() < 0 || grid_->ListCount() == 0) {
        MsgBoxEx("<b>Atenção</b>: Selecione o item que será restaurado.", vb::vbExclamation);
        return;
    }
    // The item comes from the row's stored index, not from its position in the grid.
    const std::int32_t i = grid_->RowData(grid_->Row());
    if (i < 0 || i >= static_cast<std::int32_t>(itens_.size())) return;
    // A copy, because Listar replaces itens_ and the windows opened below may stay up for a while.
    const lixeira::Resumo item = itens_[static_cast<std::size_t>(i)];
    lixeira::Substituicoes trocas;
    for (const lixeira::Falta& f : lixeira::Faltas(item.codigo)) {
        auto escolha = com::make_ref<FEscolherCategoria>();
        const bool masculino = f.rotulo == "Contato";
        escolha->preparar("Restaurar",
                          "<b>Atenção</b>: " + f.rotulo + " nº " + std::to_string(f.codigo) + " deste item foi " +
                              (masculino ? "excluído. Escolha outro" : "excluída. Escolha outra") + " para restaurá-lo.",
                          opcoes(f.tabela));
        MostrarModal(*escolha);
        if (!escolha->Resposta()) return;  // Cancelar: nothing restored
        // Maps the missing table and code to the chosen code: account 7 gone and 3 picked gives
        // {"tbl_contas", 7} = 3.
        trocas[{f.tabela, f.codigo}] = *escolha->Resposta();
    }
    switch (lixeira::RestaurarComReconexao(item, trocas)) {
    case lixeira::ResultadoRestauracao::Restaurado:
        if (InicializarFuncoesPrincipal) InicializarFuncoesPrincipal();
        MsgBoxEx("O item foi restaurado.", vb::vbInformation);
        break;
    case lixeira::ResultadoRestauracao::JaRestaurado:
        MsgBoxEx("<b>Atenção</b>: Este item já foi restaurado ou excluído da lixeira em outro computador.",
                 vb::vbExclamation);
        break;
    case lixeira::ResultadoRestauracao::FaltaCadastro:
        MsgBoxEx("<b>Atenção</b>: Um cadastro deste item foi excluído em outro computador agora. Tente de novo.",
                 vb::vbExclamation);
        break;
    }
    // Runs for all three results, since even a failed attempt means the bin or the registers
    // changed elsewhere.
    Listar();
    if (grid_) grid_->SetFocus();
}

void FLixeira::esvaziar() {
    if (itens_.empty()) {
        MsgBoxEx("A lixeira está vazia.", vb::vbInformation);
        return;
    }
    // The count is that of the last listing. The second button, No, is the default, so a stray
    // Enter deletes nothing.
    if (MsgBoxEx("<b>Atenção</b>: Os " + std::to_string(itens_.size()) +
                     " itens da lixeira serão excluídos para sempre, também nos outros computadores. Deseja esvaziar a "
                     "lixeira?",
                 vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes)
        return;
    lixeira::EsvaziarComReconexao();
    Listar();
}

void FLixeira::Form_Unload(int& Cancel) {
    (void)Cancel;
    // The object outlives the unload and Form_Load connects again, so connections left here would
    // make one Enter restore twice.
    conexoes_.clear();
    grid_ = nullptr;
    carregado_ = false;
}

}  // namespace fintaro
