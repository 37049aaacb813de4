/*
 * Gathers a period, a set of accounts and a format, then writes the matching entries to a file the
 * person picks. Form_Load fills the controls; the export button runs exportar, which checks the
 * fields, asks for the path, reads the entries into a Livro, turns it into bytes and saves them.
 * Nothing is read from the books before the checks pass and the path is chosen. The list rows
 * carry account keys and format values as item data, so their shown text can change freely.
 */
#include "fintaro/exportacao/FExportar.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/file_io.h"
#include "platform/base/vbstring.h"
#include "platform/system/common_dialogs.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace {

// Raised in Form_Load and lowered in Form_Unload. It lives outside the class so that Carregado can
// answer without a window at hand.
bool janela_aberta = false;

// What one format needs on screen: its value, the name shown in the list and the filter for the
// save dialog.
struct Opcao {
    exportacao::Formato formato;
    const char* nome;
    const char* filtro;
};
// The order here is the order on screen, and the first entry is both the initial choice and the
// fallback in exportar.
const Opcao Opcoes[] = {
    {exportacao::Formato::Csv, "CSV (planilha, separado por ponto e vírgula)", "Arquivo CSV (*.csv)|*.csv"},
    {exportacao::Formato::Xlsx, "Planilha do Excel (.xlsx)", "Planilha do Excel (*.xlsx)|*.xlsx"},
    {exportacao::Formato::Qif, "QIF (outros programas de finanças)", "Arquivo QIF (*.qif)|*.qif"},
    {exportacao::Formato::Ofx, "OFX (extrato de cada conta)", "Arquivo OFX (*.ofx)|*.ofx"},
};

}  // namespace

FExportar::FExportar() : JanelaCadastro("FExportar") {}

bool FExportar::Carregado() { return janela_aberta; }

// The local reference keeps the form alive while it is shown modally.
void FExportar::Mostrar(vb::Form* dono) {
    (void)dono;
    com::Ref<FExportar> f = com::make_ref<FExportar>();
    MostrarModal(*f);
}

void FExportar::Form_Load() {
    carregado_ = true;
    janela_aberta = true;
    ligar_botoes([this](int i) { USBtn_Click(i); });
    // The current year, the period an accountant asks for.
    const vb::DateParts hoje = vb::date_parts(vb::Today());
    // Opened on any day of 2026, the fields show 01/01/2026 and 31/12/2026.
    caixa("txtDataIni").Text(TextoDeData(vb::DateSerial(hoje.year, 1, 1)));
    caixa("txtDataFim").Text(TextoDeData(vb::DateSerial(hoje.year, 12, 31)));
    auto& contas = controle<pelisk::USListBox>("lstContas");
    contas.Clear();
    // Every account, the active ones marked: an account closed long ago may still hold the
    // year's history someone asks for.
    for (auto rs = Executar("SELECT C_CODCTA, C_NOME, C_INATIVO FROM tbl_contas ORDER BY C_INATIVO, C_NOME, C_CODCTA");
         !rs->EOF_(); rs->MoveNext()) {
        const bool inativa = rs->Fields(2).Value().to_int32() != 0;
        // The account key travels as item data, which Marcadas reads back; the name is for show
        // only, so two accounts of the same name stay apart.
        contas.AddItem(vb::Variant(rs->Fields(1).Value().to_string() + (inativa ? " (inativa)" : "")),
                       rs->Fields(0).Value().to_int32());
        // Marks the row just added, taken to be the last one, so the list must not sort itself.
        contas.ItemSelected(contas.ListCount() - 1, !inativa);
    }
    // Books with no accounts leave the list empty, and there is no first row to go to.
    if (contas.ListCount() > 0) contas.ListIndex(0);
    pelisk::USComboBox& formato = lista("txtFormato");
    formato.Clear();
    for (const Opcao& o : Opcoes) formato.AddItem(vb::Variant(std::string(o.nome)), static_cast<std::int32_t>(o.formato));
    formato.ListIndex(0);
    centralizar();
}

// Keys come in list order, and the result is empty when nothing is marked, which exportar refuses.
std::vector<std::int32_t> FExportar::Marcadas() {
    std::vector<std::int32_t> r;
    auto& contas = controle<pelisk::USListBox>("lstContas");
    for (std::int32_t i = 0; i < contas.ListCount(); ++i)
        if (contas.ItemSelected(i)) r.push_back(contas.ItemData(i));
    return r;
}

void FExportar::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    if (KeyCode == win::VK_ESCAPE) {
        // The key is cleared before closing so it is not handled again, and the return keeps the
        // base class from working on a window already unloaded.
        KeyCode = 0;
        Unload();
        return;
    }
    JanelaCadastro::Form_KeyDown(KeyCode, Shift);
}

void FExportar::USBtn_Click(int Index) {
    // A warning left by an earlier try is taken down first, whichever button was pressed.
    FecharBalao();
    if (Index == 1) {
        Unload();
        return;
    }
    if (Index == 0) passo("Exportar", [this] { exportar(); });
}

// The checks run in the order of the fields and stop at the first problem, with a balloon on the
// control to correct. The window closes only after a successful save; a refusal, a cancelled
// dialog or a failed write leaves it open with its choices intact.
void FExportar::exportar() {
    auto& ini = caixa("txtDataIni");
    auto& fim = caixa("txtDataFim");
    const auto d_ini = DataDeTexto(ini.Text());
    if (!d_ini) {
        BalaoAtencao(ini, "Informe a data inicial do período, como 01/01/2026.", 2);
        return;
    }
    const auto d_fim = DataDeTexto(fim.Text());
    if (!d_fim) {
        BalaoAtencao(fim, "Informe a data final do período, como 31/12/2026.", 2);
        return;
    }
    // Equal dates pass, as an export of a single day.
    if (d_fim->serial < d_ini->serial) {
        BalaoAtencao(fim, "A data final vem antes da inicial.", 2);
        return;
    }
    const std::vector<std::int32_t> contas = Marcadas();
    if (contas.empty()) {
        BalaoAtencao(controle<pelisk::USListBox>("lstContas"), "Marque ao menos uma conta (com a barra de espaço).", 2);
        return;
    }
    pelisk::USComboBox& escolha = lista("txtFormato");
    const Opcao* opcao = &Opcoes[0];
    for (const Opcao& o : Opcoes)
        if (static_cast<std::int32_t>(o.formato) == escolha.CurrentItemData()) opcao = &o;
    const std::string extensao = exportacao::Extensao(opcao->formato);

    win::OPENFILENAME ofn;
    ofn.hwndOwner = hWnd();
    ofn.lpstrFilter = opcao->filtro;
    ofn.lpstrTitle = "Exportar lançamentos";
    // A slash cannot be part of a file name, so the dates use hyphens: "Lançamentos 01-01-2026 a
    // 31-12-2026.csv".
    ofn.lpstrFile = "Lançamentos " + vb::Replace(TextoDeData(*d_ini), "/", "-") + " a " +
                    vb::Replace(TextoDeData(*d_fim), "/", "-") + "." + extensao;
    ofn.lpstrDefExt = extensao;
    ofn.Flags = win::OFN_OVERWRITEPROMPT | win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY;
    if (!win::GetSaveFileName(&ofn)) return;
    // The same field held the suggested name before the dialog and holds the chosen path after it.
    const std::string caminho = ofn.lpstrFile;

    // The hourglass goes back however the reading ends (a lost link raises to the handler).
    struct Ampulheta {
        Ampulheta() { vb::Screen().MousePointer = vb::vbArrowHourglass; }
        ~Ampulheta() { vb::Screen().MousePointer = vb::vbDefault; }
    };
    // Held by pointer so it can be ended early: the reset below restores the cursor before a
    // message box appears, and an exception restores it on the way out.
    auto ampulheta = std::make_unique<Ampulheta>();
    const exportacao::Livro livro = exportacao::Ler(*d_ini, *d_fim, contas);
    std::string bytes, erro;
    switch (opcao->formato) {
    case exportacao::Formato::Csv: bytes = exportacao::EmCsv(livro); break;
    case exportacao::Formato::Qif: bytes = exportacao::EmQif(livro); break;
    case exportacao::Formato::Ofx: bytes = exportacao::EmOfx(livro, vb::Today()); break;
    case exportacao::Formato::Xlsx:
        // The workbook is the one format that can fail to be built; bytes then stays empty and
        // erro holds the reason.
        if (auto x = exportacao::EmXlsx(livro, &erro)) bytes = std::move(*x);
        break;
    }
    ampulheta.reset();
    // Empty bytes stand for failure. An export without entries is not caught here in CSV, for
    // instance, as its heading line is still written.
    if (bytes.empty()) {
        MsgBoxEx("<b>Atenção</b>: Os lançamentos não foram exportados: a planilha não pôde ser montada (" + erro + ").",
                 vb::vbExclamation);
        return;
    }
    // Written whole beside it and renamed over it: a full disk leaves no half file, and the
    // file it would have replaced stays as it was.
    if (!vb::write_file_atomic(caminho, bytes)) {
        // Copied at once, because later calls may change errno before the message is made.
        const int e = errno;
        std::string motivo = MotivoFalhaGravacao(e);
        if (motivo.empty()) motivo = std::strerror(e);
        MsgBoxEx("<b>Atenção</b>: Os lançamentos não foram exportados: não foi possível gravar o arquivo <b>" + caminho +
                     "</b>: " + motivo + ". Nenhum arquivo foi gravado pela metade.",
                 vb::vbExclamation);
        return;
    }
    // An OFX statement holds the paid rows alone.
    std::size_t escritos = 0;
    // Counts entries, not written lines: a receipt split in three parts is one entry here, though
    // it takes three lines in the CSV.
    for (const exportacao::Linha& l : livro.linhas)
        if (opcao->formato != exportacao::Formato::Ofx || l.concluido) ++escritos;
    MsgBoxSimples(std::to_string(escritos) +
                      (escritos == 1 ? " lançamento foi exportado para " : " lançamentos foram exportados para ") + caminho +
                      ".",
                  vb::vbInformation);
    Unload();
}

void FExportar::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharBalao();
    // Lowered here so that it holds whichever way the window was closed.
    janela_aberta = false;
    conexoes_.clear();
}

}  // namespace fintaro
