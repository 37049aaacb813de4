/*
 * Shows what importing a QIF file would do and asks for a yes or no, writing nothing itself. The
 * plan is handed over before the window opens; loading it fills a summary, a grid with one row per
 * transaction and a second grid with the records to be created. The two buttons set the answer and
 * close the window, and the caller reads that answer once the modal display ends. The text
 * functions need only the plan's data, not the window.
 */
#include "fintaro/importacao/FRevisarLivros.h"

#include <algorithm>

#include "fintaro/entries/pesquisa_grid.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/importacao/colunas.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/vbstring.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"

namespace fintaro {

namespace {

using importacao::Acao;

// Lines that write nothing (already imported, the other side of a transfer) in grey, as the
// statement's review shows them.
constexpr std::uint32_t Cinza = 0x808080;

// Tabs part the cells of a grid row, so one inside a name or description would push the later
// cells out of their columns.
std::string sem_tab(std::string t) {
    std::replace(t.begin(), t.end(), '\t', ' ');
    return t;
}

std::string plural(std::size_t n, const char* um, const char* varios) {
    return std::to_string(n) + " " + (n == 1 ? um : varios);
}

}  // namespace

FRevisarLivros::FRevisarLivros() : JanelaCadastro("FRevisarLivros") {}

bool FRevisarLivros::Confirmar(const importacao::PlanoQif& plano, const std::string& arquivo) {
    com::Ref<FRevisarLivros> f = com::make_ref<FRevisarLivros>();
    f->Preparar(plano, arquivo);
    MostrarModal(*f);
    return f->Confirmado();
}

// Says what the import will do with one line. "A compensar" is added only to new entries and new
// transfers, the cases that write a fresh entry.
std::string FRevisarLivros::TextoAcao(const importacao::LinhaQif& l) {
    const std::string compensar = l.a_compensar ? " (a compensar)" : "";
    switch (l.acao) {
    case Acao::Novo:
        // An entry with 3 parts reads "Novo lançamento, dividido em 3 partes"; one without parts
        // has no such ending.
        return "Novo lançamento" +
               (l.partes.empty() ? std::string() : ", dividido em " + plural(l.partes.size(), "parte", "partes")) +
               compensar;
    case Acao::Transferencia:
        // The sign gives the direction: a negative amount leaves this account for the other one,
        // and the rest come from it.
        return (l.valor.scaled < 0 ? "Transferência para " : "Transferência de ") + l.transferencia + compensar;
    case Acao::Ignorar: return "Outro lado da transferência (gravada uma vez)";
    case Acao::Conciliar:
        return l.transferencia.empty() ? "Já lançado: " + l.casado : "Transferência já lançada com " + l.transferencia;
    case Acao::Pagamento: return "Pagamento: " + l.casado;
    case Acao::JaImportado: return "Já importado";
    }
    return {};
}

std::string FRevisarLivros::TextoCategoria(const importacao::LinhaQif& l) {
    // A transfer shows the other account in brackets and comes before any category; a split joins
    // its parts, as in "A; B".
    if (!l.transferencia.empty()) return "[" + l.transferencia + "]";
    if (l.partes.empty()) return l.categoria;
    std::string s;
    for (const std::string& p : l.partes) s += (s.empty() ? "" : "; ") + p;
    return s;
}

std::string FRevisarLivros::TextoResumo(const importacao::PlanoQif& p, const std::string& arquivo) {
    std::size_t contas = 0, ja = 0;
    // Adds 1 for each account that has transactions, so accounts merely declared in the file are
    // not counted.
    for (const importacao::ContaQif& c : p.contas) contas += c.transacoes > 0;
    for (const importacao::LinhaQif& l : p.linhas) ja += l.acao == Acao::JaImportado;
    std::string s = "O arquivo " + arquivo + " traz " + plural(p.linhas.size(), "transação", "transações") + " de " +
                    plural(contas, "conta", "contas");
    // With 10 lines and 10 already imported it says all were; with 3 of 10 it gives the number.
    // The test for more than zero keeps an empty plan from reading as all imported.
    if (ja == p.linhas.size() && ja > 0) return s + "; todas já foram importadas.";
    if (ja > 0) s += "; " + std::to_string(ja) + (ja == 1 ? " já foi importada" : " já foram importadas");
    return s + ".";
}

void FRevisarLivros::Form_Load() {
    carregado_ = true;
    ligar_botoes([this](int i) { USBtn_Click(i); });
    grid_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridLivros"));
    grid_criar_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridCriar"));
    listar();
    centralizar();
}

void FRevisarLivros::listar() {
    // Without a plan there is nothing to list, and the controls stay as they are.
    if (!plano_) return;
    if (auto* l = dynamic_cast<vb::Label*>(controls().find("lblResumo"))) l->Caption(TextoResumo(*plano_, arquivo_));
    if (grid_) {
        grid_->Redraw(false);
        grid_->Clear();
        ColunasDentroDaGrade(grid_);
        grid_->Redraw(false);
        std::string t;
        for (std::size_t i = 0; i < plano_->linhas.size(); ++i) {
            const importacao::LinhaQif& l = plano_->linhas[i];
            // The cells are appended in the grid's column order: account, date, description,
            // category, amount, action.
            t = sem_tab(l.conta);
            t += '\t';
            t += TextoDeData(l.data);
            t += '\t';
            t += sem_tab(l.descricao);
            t += '\t';
            t += sem_tab(TextoCategoria(l));
            t += '\t';
            t += FImportarExtrato::TextoMoeda(l.valor);
            t += '\t';
            t += sem_tab(TextoAcao(l));
            // The line's index in the plan goes along as the row's data, and the row number
            // returned is the one coloured below.
            const std::int32_t r = grid_->AddItem(t, -1, false, false, false, true, static_cast<std::int32_t>(i));
            if (l.acao == Acao::JaImportado || l.acao == Acao::Ignorar) grid_->RowForeColor(r, Cinza);
        }
        grid_->Redraw(true);
        // Called after the rows are in, since it takes the grid's lines into account.
        ColunasDasLinhas(*grid_);
        if (grid_->ListCount() > 0) grid_->Row(0);
    }
    // Pairs of kind and name; their number goes into the caption and each pair becomes a row of
    // the second grid.
    const auto novos = plano_->a_criar_por_tipo();
    if (auto* l = dynamic_cast<vb::Label*>(controls().find("lblCriar")))
        l->Caption(novos.empty() ? "Nada será criado: as contas, categorias e contatos já estão cadastrados."
                                 : "Serão criados ao importar (" + std::to_string(novos.size()) + ")");
    if (grid_criar_) {
        grid_criar_->Redraw(false);
        grid_criar_->Clear();
        ColunasDentroDaGrade(grid_criar_);
        grid_criar_->Redraw(false);
        for (std::size_t i = 0; i < novos.size(); ++i)
            grid_criar_->AddItem(novos[i].first + '\t' + sem_tab(novos[i].second), -1, false, false, false, true,
                                 static_cast<std::int32_t>(i));
        grid_criar_->Redraw(true);
        ColunasDasLinhas(*grid_criar_);
        if (grid_criar_->ListCount() > 0) grid_criar_->Row(0);
    }
}

void FRevisarLivros::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    // Escape answers as the cancel button does. The key is zeroed and the base handler skipped, so
    // nothing else acts on it.
    if (KeyCode == win::VK_ESCAPE) {
        KeyCode = 0;
        USBtn_Click(1);
        return;
    }
    JanelaCadastro::Form_KeyDown(KeyCode, Shift);
}

void FRevisarLivros::USBtn_Click(int Index) {
    FecharBalao();
    if (Index != 0 && Index != 1) return;
    // Set before Unload, because Confirmar reads it as soon as the window is gone. Button 0
    // confirms and 1 cancels; other indexes were turned away above.
    confirmado_ = Index == 0;
    Unload();
}

void FRevisarLivros::Form_Unload(int& Cancel) {
    (void)Cancel;
    conexoes_.clear();
    // The grids belong to the window being unloaded, so the pointers are dropped and listar's null
    // checks would skip them.
    grid_ = grid_criar_ = nullptr;
}

}  // namespace fintaro
