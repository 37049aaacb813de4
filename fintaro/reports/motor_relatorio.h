#pragma once
// The report engine as the driver (relatorios.h) sees it: one object per report run, told
// what to do call by call, in the order and with the values the driver has always used.
// The engine behind it is ours (platform/report); tests put a recording engine in its place
// through `CriarMotorRelatorio`.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/variant.h"

namespace ado {
class Connection;
}

namespace fintaro {

enum class TipoObjeto { Conexao, Consulta, Texto, Figura };

class MotorRelatorio {
public:
    virtual ~MotorRelatorio() = default;
    // A setting of the options object (its slots 30, 8, 10, 20); kept, without effect here.
    virtual void Opcao(int slot, const vb::Variant& valor) = 0;
    // The language file: the texts of the engine's own windows and messages (the preview,
    // the print dialog); a file that cannot be read leaves them as they are.
    virtual void CarregarIdioma(const std::string& arquivo) = 0;
    // Loads the template; raises vb::Error for a file that is not a template.
    virtual void CarregarModelo(const std::string& arquivo) = 0;
    // The kind of the template's object of that name; nothing when it has none.
    virtual std::optional<TipoObjeto> Objeto(const std::string& nome) = 0;
    // The connection component: its switch (slot 10), its connected state (slot 12) and the
    // connection the rows come from: the program's own open connection, never a
    // connection text, so no password reaches the engine.
    virtual void ConexaoOpcao(const std::string& nome, bool valor) = 0;
    virtual void ConexaoConectada(const std::string& nome, bool valor) = 0;
    virtual void ConexaoBanco(const std::string& nome, ado::Connection& conexao) = 0;
    // The query component: the connection component it runs on, and its SQL text.
    virtual void ConsultaConexao(const std::string& nome, const std::string& conexao) = 0;
    virtual void ConsultaSql(const std::string& nome, const std::string& sql) = 0;
    // A text object's text; a picture object's picture from a file.
    virtual void Texto(const std::string& nome, const std::string& texto) = 0;
    virtual void Figura(const std::string& nome, const std::string& arquivo) = 0;
    // Runs the report and shows it in the preview window; returns when the window closes.
    virtual void Mostrar() = 0;
    // Before an export (the report's slots 39 and 9, both True).
    virtual void PrepararExportacao() = 0;
    // Runs the report and writes it as a PDF file; true only when a whole, valid file is in
    // place (a failed export keeps any previous file). False with errno telling why the file
    // could not be written (0 for any other failure).
    virtual bool ExportarPdf(const std::string& arquivo, bool comprimir, bool otimizar) = 0;
    // After the preview or the export (slot 12, then slot 63 with True).
    virtual void Encerrar() = 0;
};

// Makes the engine of one report run; tests replace it.
std::unique_ptr<MotorRelatorio> NovoMotorRelatorio();
inline std::function<std::unique_ptr<MotorRelatorio>()> CriarMotorRelatorio;

}  // namespace fintaro
