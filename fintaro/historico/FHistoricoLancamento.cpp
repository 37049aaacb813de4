#include "fintaro/historico/FHistoricoLancamento.h"

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/linha_lida.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/vbstring.h"
#include "platform/user/user.h"

namespace fintaro {

namespace {

std::string celula(const std::string& t) { return vb::Replace(vb::Replace(t, "\t", " "), "\r", " "); }

}  // namespace

FHistoricoLancamento::FHistoricoLancamento() : JanelaCadastro("FHistoricoLancamento") {}

bool FHistoricoLancamento::Mostrar(std::int32_t lancamento) {
    com::Ref<FHistoricoLancamento> f = com::make_ref<FHistoricoLancamento>();
    f->Preparar(lancamento);
    MostrarModal(*f);
    return f->Desfez();
}

void FHistoricoLancamento::Form_Load() {
    carregado_ = true;
    ligar_botoes([this](int i) { USBtn_Click(i); });
    grid_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridHistorico"));
    if (grid_) {
        conexoes_.emplace_back(grid_->KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t&) {
            if (KeyCode == win::VK_RETURN) {
                KeyCode = 0;
                USBtn_Click(0);
            }
        }));
    }
    preencher();
    centralizar();
}

void FHistoricoLancamento::preencher() {
    passo("preencher", [&] {
        ExigirConexao("FHistoricoLancamento");
        alteracoes_ = HistoricoDoLancamento(*ConexaoDb, lancamento_);
    });
    // The reads and the painting hand the program's messages on (a timer, a key): the window may
    // be closed meanwhile, and then there is no grid to fill.
    if (!grid_) return;
    // A new grid paints nothing until told, and Clear leaves it so: told once it is filled (a
    // list filled and never told to paint shows the person an empty window).
    grid_->Clear();
    for (std::size_t i = 0; i < alteracoes_.size() && grid_; ++i) {
        const AlteracaoLancamento& a = alteracoes_[i];
        grid_->AddItem(celula(a.quando) + '\t' + celula(a.rotulo) + '\t' + celula(a.antes) + '\t' + celula(a.depois) +
                           '\t' + celula(a.usuario) + '\t' + celula(a.computador),
                       -1, false, false, false, true, static_cast<std::int32_t>(i));
    }
    if (!grid_) return;
    if (grid_->ListCount() > 0) grid_->Row(0);
    // Told last: its painting hands waiting messages on (a key the person typed), which must
    // find the list whole and its row chosen.
    if (grid_) grid_->Redraw(true);
}

void FHistoricoLancamento::desfazer() {
    if (!grid_ || grid_->ListCount() == 0 || grid_->Row() < 0) {
        MsgBoxEx("<b>Atenção</b>: Selecione a alteração que será desfeita.", vb::vbExclamation);
        return;
    }
    const std::int32_t i = grid_->RowData(grid_->Row());
    if (i < 0 || i >= static_cast<std::int32_t>(alteracoes_.size())) return;
    const AlteracaoLancamento a = alteracoes_[static_cast<std::size_t>(i)];
    const auto vazio = [](const std::string& t) { return t.empty() ? std::string("(vazio)") : t; };
    if (MsgBoxEx("Deseja desfazer esta alteração?<br><br><b>" + a.rotulo + "</b> volta de \"" + vazio(a.depois) +
                     "\" para \"" + vazio(a.antes) + "\".",
                 vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes)
        return;
    // A link lost on the way is asked about; trying again finds the undo committed (its mark)
    // or makes it again on a new link.
    Desfazer r = Desfazer::SemAlteracao;
    try {
        r = static_cast<Desfazer>(GravarComReconexao<std::int32_t>("FHistoricoLancamento", "desfazer", [&] {
                ExigirConexao("FHistoricoLancamento");
                TransacaoDb transacao;
                const Desfazer feito = DesfazerAlteracao(*ConexaoDb, a.codigo);
                MarcarGravacao(std::to_string(static_cast<std::int32_t>(feito)));
                transacao.confirmar();
                return static_cast<std::int32_t>(feito);
            }).valor());
    } catch (const vb::Error& e) {
        if (ErroDeConexao(e)) throw;
        MsgBoxEx("<b>Atenção</b>: A alteração não foi desfeita: " + e.description(), vb::vbExclamation);
        return;
    }
    if (r != Desfazer::Feito) MsgBoxEx("<b>Atenção</b>: " + MotivoDesfazer(r), vb::vbExclamation);
    if (!loaded()) {
        desfez_ = desfez_ || r == Desfazer::Feito;
        return;
    }
    preencher();
    if (grid_) grid_->SetFocus();
    // Told once the list shows the undo as its newest change.
    desfez_ = desfez_ || r == Desfazer::Feito;
}

void FHistoricoLancamento::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    // Esc leaves, as Sair does: the window has no field to go back through.
    if (KeyCode == win::VK_ESCAPE && Shift == 0) {
        KeyCode = 0;
        Unload();
        return;
    }
    JanelaCadastro::Form_KeyDown(KeyCode, Shift);
}

void FHistoricoLancamento::USBtn_Click(int Index) {
    FecharBalao();
    if (Index == 0) {
        desfazer();
    } else if (Index == 1) {
        Unload();
    }
}

void FHistoricoLancamento::Form_Unload(int& Cancel) {
    (void)Cancel;
    conexoes_.clear();
    grid_ = nullptr;
}

}  // namespace fintaro
