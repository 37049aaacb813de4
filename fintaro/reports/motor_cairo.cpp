// The program's report engine: templates of platform/report, rows from the program's own
// connection, pages drawn by cairo into the preview window or a PDF file.

#include <algorithm>
#include <cctype>

#include "fintaro/reports/motor_relatorio.h"
#include "fintaro/startup/conexao.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/report/language.h"
#include "platform/report/layout.h"
#include "platform/report/preview.h"
#include "platform/report/render.h"
#include "platform/report/template.h"

namespace fintaro {

namespace {

// Collects what a report run needs and draws only at the end. The setters store the template, the
// connection, the SQL text and the text and picture replacements; Mostrar and ExportarPdf then
// both call executar, which reads the rows and lays out the document. The template must be loaded
// before objects can be found in it, and the connection must be given before it is switched to
// connected.
bool igual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower needs a value that fits unsigned char, so bytes above 127, as in accented
               // UTF-8 text, are cast first.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

class MotorCairo final : public MotorRelatorio {
public:
    // Each run starts from the engine's own texts; the language file of the run (when the
    // program has one) replaces them.
    MotorCairo() { report::reset_language(); }
    void Opcao(int, const vb::Variant&) override {}
    void CarregarIdioma(const std::string& arquivo) override { report::load_language(arquivo); }

    void CarregarModelo(const std::string& arquivo) override {
        modelo_ = report::load_template(arquivo);
        carregado_ = true;
    }

    std::optional<TipoObjeto> Objeto(const std::string& nome) override {
        if (!carregado_) return std::nullopt;
        // Component names match without regard to case, "adodb" equal to "ADODB"; an empty name in
        // the template matches nothing.
        if (!modelo_.connection_name.empty() && igual(nome, modelo_.connection_name)) return TipoObjeto::Conexao;
        if (!modelo_.query_name.empty() && igual(nome, modelo_.query_name)) return TipoObjeto::Consulta;
        const report::Object* o = modelo_.find(nome);
        if (!o) return std::nullopt;
        if (o->kind == report::ObjectKind::Text) return TipoObjeto::Texto;
        if (o->kind == report::ObjectKind::Picture) return TipoObjeto::Figura;
        return std::nullopt;
    }

    void ConexaoOpcao(const std::string&, bool) override {}
    // True counts only once ConexaoBanco has stored a connection; sent earlier it leaves the state
    // false, and executar then refuses a template with a query.
    void ConexaoConectada(const std::string&, bool valor) override { conectado_ = valor && conexao_; }
    void ConexaoBanco(const std::string&, ado::Connection& conexao) override { conexao_ = &conexao; }
    void ConsultaConexao(const std::string&, const std::string&) override {}
    void ConsultaSql(const std::string&, const std::string& sql) override { sql_ = sql; }

    void Texto(const std::string& nome, const std::string& texto) override {
        // An unknown name is ignored without an error, so a caller that must notice it has to ask
        // Objeto first.
        report::Object* o = modelo_.find(nome);
        if (!o) return;
        o->text = texto;
        // Settings and user texts are shown as they are: no fields inside them.
        o->pieces = {report::Piece{report::Piece::Kind::Literal, texto}};
    }

    void Figura(const std::string& nome, const std::string& arquivo) override {
        if (report::Object* o = modelo_.find(nome)) o->file = arquivo;
    }

    void Mostrar() override {
        report::Document doc = executar();
        report::PreviewOptions opcoes;
        opcoes.caption = doc.title;
        report::show_preview(doc, opcoes);
    }

    void PrepararExportacao() override {}

    bool ExportarPdf(const std::string& arquivo, bool comprimir, bool otimizar) override {
        report::Document doc = executar();
        report::PdfOptions o;
        o.compress = comprimir;
        o.optimise_for_printing = otimizar;
        return report::write_pdf(doc, arquivo, o);
    }

    void Encerrar() override {}

private:
    report::Document executar() {
        report::Rows linhas;
        if (!modelo_.query_name.empty()) {
            // Checked only when the template names a query; one without a query is laid out with
            // empty rows and needs no connection.
            if (!conectado_ || !conexao_)
                throw vb::Error(ErroSemConexao, "O relatório não tem uma conexão aberta.", "report");
            auto rs = conexao_->Execute(sql_);
            linhas = report::rows_from_recordset(*rs);
            rs->Close();
        }
        report::Document doc = report::lay_out(modelo_, linhas);
        // The title is the file name without folder and extension: "/x/Clientes.fr3" gives
        // "Clientes". A bare ".fr3" stays whole because its size is not above 4.
        std::string nome = modelo_.file;
        auto barra = nome.find_last_of('/');
        if (barra != std::string::npos) nome.erase(0, barra + 1);
        if (nome.size() > 4 && nome.ends_with(".fr3")) nome.resize(nome.size() - 4);
        doc.title = nome;
        return doc;
    }

    report::Template modelo_;
    bool carregado_ = false;
    // Not owned: the connection must stay alive until the last executar has run.
    ado::Connection* conexao_ = nullptr;
    bool conectado_ = false;
    std::string sql_;
};

}  // namespace

std::unique_ptr<MotorRelatorio> NovoMotorRelatorio() { return std::make_unique<MotorCairo>(); }

}  // namespace fintaro
