/*
 * Drives one report run from a title to a preview or a PDF file. Both entry points check that the
 * template file exists, then do the rest inside guardado: make an engine, set its options and
 * language, load the template, fill in its objects, and show or export it. The template has to be
 * loaded before its objects are checked and filled. A vb::Error raised on the way goes to the
 * program's error handler and turns the result into false. The data come from the shared
 * ConexaoDb, and the cause of a failed export stays in a file-level variable until the next
 * export.
 */
#include "fintaro/reports/relatorios.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "fintaro/reports/motor_relatorio.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/system/paths.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace {

namespace fs = std::filesystem;

const char* const kMensagemModelo =
    "O relatório solicitado não existe ou está corrompido. Por favor entre em contato com o suporte técnico.";

std::string pasta_relatorios() { return (fs::path(vb::App().Path()) / "Relatórios").string(); }

bool existe(const std::string& caminho) { return Qj().QJ_ArquivoExiste(caminho); }

std::unique_ptr<MotorRelatorio> motor_novo() {
    // An empty std::function tests false, so the real engine is made unless a replacement has been
    // set.
    return CriarMotorRelatorio ? CriarMotorRelatorio() : NovoMotorRelatorio();
}

// Files made for one run (the stored logo), deleted when the run ends, however it ends.
struct ArquivosDaExecucao {
    std::vector<std::string> caminhos;
    ~ArquivosDaExecucao() {
        for (const auto& c : caminhos) {
            // The error_code form of remove does not throw for a file that is gone or locked; an
            // exception leaving a destructor would end the program.
            std::error_code ec;
            fs::remove(c, ec);
        }
    }
};

// The template object that must be there, of that kind.
void exigir(MotorRelatorio& motor, const std::string& nome, TipoObjeto tipo) {
    // Two different failures: no object of that name gives 31039, while a picture named "Linha1"
    // where a text is wanted gives TypeMismatch.
    auto t = motor.Objeto(nome);
    if (!t) throw vb::Error(31039, "O modelo não tem o objeto \"" + nome + "\".", "report");
    if (*t != tipo) throw vb::Error(vb::ErrorNumber::TypeMismatch, "O objeto \"" + nome + "\" do modelo não é do tipo esperado.", "report");
}

// Options 30, 8, 10 and 20 in that order.
void opcoes(MotorRelatorio& motor, bool dados) {
    motor.Opcao(30, vb::Variant(1));
    motor.Opcao(8, vb::Variant(false));
    motor.Opcao(10, vb::Variant(3545));
    motor.Opcao(20, vb::Variant(dados));
}

void idioma(MotorRelatorio& motor) {
    std::string frc = pasta_relatorios() + "/brazil.frc";
    if (existe(frc)) motor.CarregarIdioma(frc);
}

// Steps 9 to 11: header lines, printed-on line and logo.
void cabecalho(MotorRelatorio& motor, ArquivosDaExecucao& arquivos) {
    // Stays false with no settings row, with a NULL or empty C_FOTO, or when the stored logo could
    // not be written; each of these leads to the default logo below.
    bool logo_posto = false;
    auto rs = ConexaoDb->Execute("SELECT * FROM tbl_configuracoes_relatorios;");
    if (!rs->EOF_() && !rs->BOF()) {
        std::string logo = CampoParaArquivo(*rs, "C_FOTO", "png");
        // Listed before the labels are set, because ReportAjustarLabel can throw and the file must
        // still be deleted then.
        if (!logo.empty()) arquivos.caminhos.push_back(logo);
        ReportAjustarLabel(motor, "Linha1", NuloParaVazio(rs->Fields("C_LINHA1").Value()));
        ReportAjustarLabel(motor, "Linha2", NuloParaVazio(rs->Fields("C_LINHA2").Value()));
        ReportAjustarLabel(motor, "Linha3", NuloParaVazio(rs->Fields("C_LINHA3").Value()));
        ReportAjustarLabel(motor, "LabelImpresso", LinhaImpresso());
        if (existe(logo)) {
            ReportAjustarPicture(motor, "picLogo", logo);
            logo_posto = true;
        }
    }
    if (!logo_posto) {
        std::string padrao = pasta_relatorios() + "/Logo.jpg";
        if (existe(padrao)) ReportAjustarPicture(motor, "picLogo", padrao);
    }
    rs->Close();
}

// A failure inside ReportAjustarLabel or ReportAjustarPicture, reported with their own
// procedure text.
struct ErroAjuste : vb::Error {
    ErroAjuste(std::string proc, const vb::Error& e)
        : vb::Error(e.number(), e.description(), e.source()), procedimento(std::move(proc)) {}
    std::string procedimento;
};

void relatar(const std::string& procedimento, const vb::Error& e) {
    TratarErro("modGlobal", procedimento, e.number(), e.description(), 0);
}

// Runs one report, handing a failure to the error handler with the procedure text of the
// procedure that failed; false then.
template <class F>
bool guardado(const std::string& procedimento, F&& f) {
    // ErroAjuste is itself a vb::Error, so its handler has to come first; otherwise the outer
    // procedure text would be reported instead of the one it carries. Exceptions of other types
    // pass through.
    try {
        f();
        return true;
    } catch (const ErroAjuste& e) {
        relatar(e.procedimento, e);
    } catch (const vb::Error& e) {
        relatar(procedimento, e);
    }
    return false;
}

struct PonteiroOcupado {
    PonteiroOcupado() { vb::Screen().MousePointer = vb::vbArrowHourglass; }
    // Runs also when the export throws, and before guardado's handler starts, so the error is
    // reported with the normal pointer. It sets the default pointer, not the one that was there
    // before.
    ~PonteiroOcupado() { vb::Screen().MousePointer = vb::vbDefault; }
};

}  // namespace

std::string ArquivoModelo(std::string_view title) { return pasta_relatorios() + "/" + std::string(title) + ".fr3"; }

std::string LinhaImpresso() {
    // Only the user name is trimmed and upper-cased: " admin " ends the line as "ADMIN".
    return "RELATÓRIO IMPRESSO EM " + Qj().QJ_DataHoraAtual() + " POR " + vb::UCase(vb::Trim(NomeUsuario));
}

void ReportAjustarLabel(MotorRelatorio& report, const std::string& objectName, const std::string& text) {
    try {
        // Checked here because an engine may ignore an unknown name silently, as MotorCairo does.
        // The procedure text in the error keeps the value untrimmed.
        exigir(report, objectName, TipoObjeto::Texto);
        report.Texto(objectName, vb::Trim(text));
    } catch (const vb::Error& e) {
        throw ErroAjuste("ReportAjustarLabel(" + objectName + "," + text + ")", e);
    }
}

void ReportAjustarPicture(MotorRelatorio& report, const std::string& objectName, const std::string& filePath) {
    try {
        // Only the template object is checked, not whether filePath exists; cabecalho tests its
        // logo files itself before calling.
        exigir(report, objectName, TipoObjeto::Figura);
        report.Figura(objectName, vb::Trim(filePath));
    } catch (const vb::Error& e) {
        throw ErroAjuste("ReportAjustarPicture(" + objectName + "," + filePath + ")", e);
    }
}

std::string CampoParaArquivo(ado::Recordset& recordset, const std::string& fieldName, const std::string& extension) {
    // Path and descriptor live outside the try, so the cleanup at the end can close and remove a
    // half-written file after a vb::Error too.
    std::string caminho;
    int fd = -1;
    try {
        ado::Field& campo = recordset.Fields(fieldName);
        if (campo.is_null()) return {};
        auto pasta = win::private_temp_folder();
        if (!pasta) return {};
        std::string modelo = (*pasta / ("relatorio-XXXXXX." + extension)).string();
        // The suffix length counts the dot: "png" gives 4, which lets mkstemps replace the six X
        // before ".png". It writes the final name into modelo.
        fd = ::mkstemps(modelo.data(), static_cast<int>(extension.size() + 1));
        if (fd < 0) return {};
        caminho = modelo;
        bool ok = true;
        // Advances by the size asked for, not the size received: 2500 bytes take three passes, at
        // 0, 1024 and 2048. A NULL piece ends the loop early without counting as a failure.
        for (std::int64_t pos = 0; ok && pos < campo.ActualSize(); pos += 1024) {
            vb::Variant pedaco = campo.GetChunk(1024);
            if (pedaco.is_null()) break;
            std::string bytes;
            if (pedaco.is_byte_array()) {
                const auto b = pedaco.to_bytes();
                bytes.assign(b.begin(), b.end());
            } else {
                bytes = pedaco.to_string();
            }
            // write may take fewer bytes than offered: after 600 of 1024, the next pass offers the
            // remaining 424.
            for (std::size_t feito = 0; ok && feito < bytes.size();) {
                ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
                ok = n > 0;
                if (ok) feito += static_cast<std::size_t>(n);
            }
        }
        // close stands first in the expression so that it runs even after a failed write, and its
        // own failure counts as well. Resetting fd prevents a second close below.
        ok = ::close(fd) == 0 && ok;
        fd = -1;
        std::error_code ec;
        // On error file_size returns the largest value, which is above 0, so ec has to be tested
        // too.
        if (ok && fs::file_size(caminho, ec) > 0 && !ec) return caminho;
    } catch (const vb::Error&) {
    }
    if (fd >= 0) ::close(fd);
    if (!caminho.empty()) {
        std::error_code ec;
        fs::remove(caminho, ec);
    }
    return {};
}

namespace {
int erro_ultima_exportacao = 0;
}  // namespace

int ErroUltimaExportacao() { return erro_ultima_exportacao; }

bool ReportConfig(std::string_view title, std::string_view sql, bool pdf, std::string_view pdfPath) {
    const std::string titulo(title), consulta(sql), destino(pdfPath);
    // Cleared before the early returns, so a missing template or connection does not leave the
    // cause of an older export. A preview leaves the value alone.
    if (pdf) erro_ultima_exportacao = 0;
    const std::string procedimento =
        "ReportConfig(" + titulo + "," + consulta + "," + (pdf ? "True" : "False") + "," + destino + ")";
    if (!ConexaoDb) return false;
    std::string modelo = ArquivoModelo(titulo);
    // A slash would let the title point outside the Relatórios folder or into a subfolder, so it
    // is answered like a missing template.
    if (titulo.find('/') != std::string::npos || !existe(modelo)) {
        MsgBoxEx(std::string("<b>Atenção</b>: ") + kMensagemModelo, vb::vbCritical);
        return false;
    }
    // Declared outside the lambda, so the stored logo is deleted only after the engine has drawn
    // the report and been destroyed.
    ArquivosDaExecucao arquivos;
    bool resultado = false;
    bool ok = guardado(procedimento, [&] {
        auto motor = motor_novo();
        opcoes(*motor, true);
        idioma(*motor);
        motor->CarregarModelo(modelo);
        exigir(*motor, "ADODB", TipoObjeto::Conexao);
        motor->ConexaoOpcao("ADODB", false);
        motor->ConexaoConectada("ADODB", false);
        motor->ConexaoBanco("ADODB", *ConexaoDb);
        // Must follow ConexaoBanco: MotorCairo accepts the connected state only when it already
        // holds a connection.
        motor->ConexaoConectada("ADODB", true);
        exigir(*motor, "Consulta", TipoObjeto::Consulta);
        motor->ConsultaConexao("Consulta", "ADODB");
        motor->ConsultaSql("Consulta", consulta);
        cabecalho(*motor, arquivos);
        if (!pdf) {
            motor->Mostrar();
            resultado = true;
        } else {
            PonteiroOcupado ocupado;
            motor->PrepararExportacao();
            std::string config = ArquivoConfig();
            // Val gives 0 for text that does not start with a number, which leaves the option off;
            // "1" turns it on.
            bool comprimir = vb::Val(Qj().QJ_INILer(config, "Exportar para PDF", "Comprimir o arquivo")) != 0;
            bool otimizar = vb::Val(Qj().QJ_INILer(config, "Exportar para PDF", "Otimizar a impressão do arquivo")) != 0;
            // Cleared just before the export and read right after it, so an errno left by reading
            // the settings is not taken for the cause.
            errno = 0;
            resultado = motor->ExportarPdf(destino, comprimir, otimizar);
            if (!resultado) erro_ultima_exportacao = errno;
        }
        motor->Encerrar();
    });
    // Both are needed: ExportarPdf can return false without throwing, and Encerrar can throw after
    // resultado is already true.
    return ok && resultado;
}

bool ReportConfigPicture(std::string_view title, std::string_view picturePath) {
    const std::string titulo(title), figura(picturePath);
    const std::string procedimento = "ReportConfigPicture(" + titulo + "," + figura + ")";
    std::string modelo = ArquivoModelo(titulo);
    if (titulo.find('/') != std::string::npos || !existe(modelo)) {
        MsgBoxSimples(kMensagemModelo, vb::vbCritical);
        return false;
    }
    ArquivosDaExecucao arquivos;
    return guardado(procedimento, [&] {
        auto motor = motor_novo();
        opcoes(*motor, false);
        idioma(*motor);
        motor->CarregarModelo(modelo);
        ReportAjustarPicture(*motor, "picChart", figura);
        // The chart needs no connection; without one the header lines and logo keep what the
        // template has. ConexaoBanco is not called in this run, so a template naming a query would
        // fail in MotorCairo.
        if (ConexaoDb) cabecalho(*motor, arquivos);
        motor->Mostrar();
        motor->Encerrar();
    });
}

}  // namespace fintaro
