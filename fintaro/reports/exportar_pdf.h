#pragma once
// The road behind "Exportar P&DF" of every report filter form: the save dialog (in the folder
// of the last export), the ".pdf" name rule, the form's query-and-report run in export mode,
// then the question to open the file or the export error.

#include <functional>
#include <string>
#include <string_view>

namespace fintaro {

// What a form's Pesquisar did: whether its query found rows, and (then) whether the report
// was written (ReportConfig's result).
struct ResultadoPesquisa {
    bool linhas = false;
    bool relatorio = false;
};

using Pesquisa = std::function<ResultadoPesquisa(bool Exportar, const std::string& CaminhoPdf)>;

// The chosen name, trimmed, with ".pdf" added unless its last four characters are ".pdf" in
// any case.
std::string NomeArquivoPdf(std::string_view escolhido);

// The whole road. `dono`: the form's window (the dialog's owner), 0 for none.
void ExportarParaPdf(const Pesquisa& Pesquisar, std::uint32_t dono = 0);

// The two messages.
inline constexpr const char* MensagemPdfExportado =
    "O arquivo foi exportado com sucesso.<br><br>Você deseja abrir o arquivo exportado?";
inline constexpr const char* MensagemErroPdf = "<b>Atenção</b>: Ocorreu um <u>erro ao exportar</u> o arquivo para o formato PDF.";
// That error, and when the system refused to write the file (`erro`: a full disk, a read-only
// folder ...) the folder of `destino` and the cause after it.
std::string MensagemErroPdfComCausa(const std::string& destino, int erro);

}  // namespace fintaro
