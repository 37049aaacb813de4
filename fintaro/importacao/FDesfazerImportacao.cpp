/*
 * Lists import batches and returns the code of the one picked to be undone; the undoing itself is
 * left to the caller. Escolher passes the batches in, shows the window modally and reads the
 * results after it closes. The same list also opens the matching window for the selected batch,
 * which leaves this one open and reports through a separate flag.
 */
#include "fintaro/importacao/FDesfazerImportacao.h"

#include <cmath>
#include <cstdio>

#include "fintaro/entries/pesquisa_grid.h"
#include "fintaro/importacao/FCasarImportacao.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/importacao/colunas.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/vbstring.h"
#include "platform/user/user.h"

namespace fintaro {

// Splits a date serial into whole days and minutes rounded to the nearest. For 45992.75 the
// fraction gives 0.75 * 1440 = 1080 minutes, shown as 01/12/2025 18:00. Rounding can reach 1440,
// as with a fraction of 0.9999; the division then carries one day and the remainder shows 00:00.
std::string FDesfazerImportacao::TextoDataHora(vb::Date d) {
    const double serial = d.serial;
    const auto dia = static_cast<std::int64_t>(std::floor(serial));
    const auto minutos = static_cast<std::int64_t>(std::llround((serial - static_cast<double>(dia)) * 1440.0));
    int a = 0, m = 0, di = 0;
    vb::civil_from_days(dia + minutos / 1440, a, m, di);
    char b[32];
    std::snprintf(b, sizeof b, "%02d/%02d/%04d %02d:%02d", di, m, a, static_cast<int>(minutos % 1440 / 60),
                  static_cast<int>(minutos % 60));
    return b;
}

FDesfazerImportacao::FDesfazerImportacao() : JanelaCadastro("FDesfazerImportacao") {}

std::int64_t FDesfazerImportacao::Escolher(const std::vector<importacao::Lote>& lotes, bool* casou) {
    com::Ref<FDesfazerImportacao> f = com::make_ref<FDesfazerImportacao>();
    f->Preparar(lotes);
    MostrarModal(*f);
    // The flag is optional and independent of the returned code: lines may have been matched even
    // when the person then cancels the undo.
    if (casou) *casou = f->Casou();
    return f->Escolhido();
}

void FDesfazerImportacao::Form_Load() {
    carregado_ = true;
    ligar_botoes([this](int i) { USBtn_Click(i); });
    grid_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridLotes"));
    if (grid_) {
        ColunasDentroDaGrade(grid_);
        for (std::size_t i = 0; i < lotes_.size(); ++i) {
            const auto& l = lotes_[i];
            // Tabs in the file or folder name would be taken as column breaks. The index in lotes_
            // travels as row data.
            grid_->AddItem(TextoDataHora(l.data) + '\t' + vb::Replace(l.arquivo, "\t", " ") + '\t' +
                               vb::Replace(l.pasta, "\t", " ") + '\t' + std::to_string(l.linhas),
                           -1, false, false, false, true, static_cast<std::int32_t>(i));
        }
        ColunasDasLinhas(*grid_);
        if (grid_->ListCount() > 0) grid_->Row(0);
        conexoes_.emplace_back(grid_->DblClick.connect([this] { USBtn_Click(0); }));
        conexoes_.emplace_back(grid_->KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t&) {
            if (KeyCode == win::VK_RETURN) {
                KeyCode = 0;
                USBtn_Click(0);
            }
        }));
    }
    centralizar();
}

void FDesfazerImportacao::USBtn_Click(int Index) {
    FecharBalao();
    if (Index == 0 || Index == 2) {
        // Undoing (0) and matching (2) both need a selected batch, so they share this check and
        // differ only in the message.
        if (!grid_ || grid_->Row() < 0 || grid_->ListCount() == 0) {
            MsgBoxEx(Index == 0 ? "<b>Atenção</b>: Selecione a importação que será desfeita."
                                : "<b>Atenção</b>: Selecione a importação cuja linha será casada.",
                     vb::vbExclamation);
            return;
        }
        std::int32_t i = grid_->RowData(grid_->Row());
        if (i < 0 || i >= static_cast<std::int32_t>(lotes_.size())) return;
        if (Index == 2) {
            // The flag is only ever raised here, so a later visit that matches nothing does not
            // erase an earlier match.
            if (FCasarImportacao::Mostrar(lotes_[static_cast<std::size_t>(i)].codigo)) casou_ = true;
            if (grid_) grid_->SetFocus();
            return;
        }
        escolhido_ = lotes_[static_cast<std::size_t>(i)].codigo;
        Unload();
    } else if (Index == 1) {
        escolhido_ = 0;
        Unload();
    }
}

void FDesfazerImportacao::Form_Unload(int& Cancel) {
    (void)Cancel;
    conexoes_.clear();
    grid_ = nullptr;
}

}  // namespace fintaro
