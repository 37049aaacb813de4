#pragma once
// The report driver of modGlobal: every printed report and PDF export of the program goes
// through ReportConfig (data reports) or ReportConfigPicture (the chart). The template is
// "Relatórios/<title>.fr3" in the program folder (format: docs/reports.md); its header
// lines and logo come from tbl_configuracoes_relatorios, its printed-on line from the
// clock and the logged-in user.
//
// Order of the calls on the engine (motor_relatorio.h), as the program has always made them:
//   options 30 <- 1, 8 <- False, 10 <- 3545, 20 <- True (False for the picture report);
//   language file when Relatórios/brazil.frc exists; load the template;
//   "ADODB": switch False, connected False, the connection, connected True;
//   "Consulta": runs on "ADODB", the SQL text;
//   with a settings row: Linha1..3, LabelImpresso, then picLogo from the stored logo, or
//   else from Relatórios/Logo.jpg when it exists;
//   preview, or: busy pointer, prepare, export, default pointer; close.

#include <string>
#include <string_view>

namespace ado {
class Recordset;
}

namespace fintaro {

class MotorRelatorio;

// Shows the report (pdf false) or writes it as a PDF file at `pdfPath`. True when the
// preview was shown, or when a whole, valid PDF file is now at `pdfPath` (written beside it
// and renamed over it: a failed export keeps the previous file). False without a connection
// (nothing shown), for a missing template (after its message) and for a failed export.
bool ReportConfig(std::string_view title, std::string_view sql, bool pdf = false, std::string_view pdfPath = {});
// Why the last export of ReportConfig wrote no file, as the system's error number (ENOSPC,
// EROFS, EACCES ...) for the message that names the cause; 0 after a written file or another
// failure.
int ErroUltimaExportacao();

// The picture report (the chart): the template shows `picturePath` as "picChart"; always a
// preview. True when shown.
bool ReportConfigPicture(std::string_view title, std::string_view picturePath);

// Sets a text object's text, or a picture object's file, trimmed of blanks. Raises vb::Error
// when the template has no such object of that kind.
void ReportAjustarLabel(MotorRelatorio& report, const std::string& objectName, const std::string& text);
void ReportAjustarPicture(MotorRelatorio& report, const std::string& objectName, const std::string& filePath);

// Writes a byte column of the current row into a new file of the private temporary folder
// (mode 0600, a name of its own), in pieces of 1024 bytes; its full path, or "" for NULL,
// an empty value or any failure. The caller deletes the file when done.
std::string CampoParaArquivo(ado::Recordset& recordset, const std::string& fieldName, const std::string& extension);

// The printed-on line: "RELATÓRIO IMPRESSO EM dd/mm/yyyy hh:mm:ss POR <USER>".
std::string LinhaImpresso();

// The template of a title, in the program folder.
std::string ArquivoModelo(std::string_view title);

}  // namespace fintaro
