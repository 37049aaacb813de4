/*
 * Takes a report from the save dialog to a PDF file and tells the user the outcome.
 * ExportarParaPdf gets the path, fixes its extension and hands it to the caller's function, whose
 * two flags choose between the question to open the file, the error message and silence. The cause
 * of an error comes from the last export's code, so it is read before another export can run.
 */
#include "fintaro/reports/exportar_pdf.h"

#include <cctype>
#include <filesystem>

#include "fintaro/reports/relatorios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/foundation/qj_commondialogs.h"
#include "platform/base/vbstring.h"
#include "platform/system/settings.h"
#include "platform/user/user.h"

namespace fintaro {

std::string NomeArquivoPdf(std::string_view escolhido) {
    std::string nome = vb::Trim(escolhido);
    std::string fim = nome.size() >= 4 ? nome.substr(nome.size() - 4) : nome;
    // tolower needs a value in the unsigned char range; bytes of accented letters can be negative
    // as plain char. Only this copy is lowercased, so "b.Pdf" keeps its case.
    for (char& c : fim) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (fim != ".pdf") nome += ".pdf";
    return nome;
}

std::string MensagemErroPdfComCausa(const std::string& destino, int erro) {
    std::string texto = MensagemErroPdf;
    // With no known cause the general sentence stands alone. A destination without a folder part
    // is shown as ".".
    if (std::string causa = MotivoFalhaGravacao(erro); !causa.empty()) {
        std::string pasta = std::filesystem::path(destino).parent_path().string();
        texto += "<br><br>Não foi possível gravar o arquivo na pasta <b>" + (pasta.empty() ? std::string(".") : pasta) +
                 "</b>: " + causa + ".";
    }
    return texto;
}

void ExportarParaPdf(const Pesquisa& Pesquisar, std::uint32_t dono) {
    auto dialogo = com::make_ref<pelisk::QJ_COMMONDIALOGS>();
    dialogo->Path(vb::GetSetting(NomeProduto, "Principal", "Último arquivo PDF"));
    // Long names, explorer style and the overwrite question; a save takes new names, so the
    // file-must-exist flag (4096) of the open dialog is left out.
    dialogo->FileFlags(2625538 & ~4096);
    dialogo->Filter("Arquivo PDF|*.pdf");
    dialogo->DefaultEXT("pdf");
    dialogo->hWnd(static_cast<std::int32_t>(dono));
    dialogo->DialogFile(pelisk::wModeType::SaveFile, "::. Exportar para PDF");
    if (!dialogo->Cancel().to_bool()) {
        win::DoEvents();
        // Stored before the export runs, so the folder is remembered even when the query finds no
        // rows or the writing fails.
        vb::SaveSetting(NomeProduto, "Principal", "Último arquivo PDF", dialogo->Path());
        std::string destino = NomeArquivoPdf(dialogo->FullPath());
        ResultadoPesquisa r = Pesquisar(true, destino);
        if (r.linhas) {
            if (r.relatorio) {
                if (MsgBoxEx(MensagemPdfExportado, vb::vbYesNo + vb::vbQuestion) == vb::vbYes) Qj().QJ_AbrirArquivo(destino);
            } else {
                MsgBoxEx(MensagemErroPdfComCausa(destino, ErroUltimaExportacao()), vb::vbExclamation);
            }
        }
    }
    win::DoEvents();
}

}  // namespace fintaro
