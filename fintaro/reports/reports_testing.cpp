/*
 * Puts a recording engine behind the report code and prepares the folders and templates the tests
 * need. SetUp points CriarMotorRelatorio at a factory whose engines write each call as text into
 * the fixture's gravador_, and answer from its sem and exportar_ok, which a test sets beforehand.
 * The results outlive the engine, so they can be read after the report ends. modelos_reais drops
 * that factory again for tests on the real templates.
 */
#include "fintaro/reports/reports_testing.h"

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/base/file_io.h"
#include "platform/vb/runtime.h"

namespace fintaro::testing {

namespace {

namespace fs = std::filesystem;

// Keeps a reference to the Gravador, which must therefore outlive every engine made on it.
class MotorGravador final : public MotorRelatorio {
public:
    explicit MotorGravador(Gravador& g) : g_(g) { ++g_.criados; }
    void Opcao(int slot, const vb::Variant& valor) override {
        note("Opcao " + std::to_string(slot) + "=" + valor.to_string());
    }
    void CarregarIdioma(const std::string& a) override { note("CarregarIdioma " + a); }
    void CarregarModelo(const std::string& a) override { note("CarregarModelo " + a); }
    // The request is noted before the answer, so a missing object still shows as asked for. The
    // kind comes from the name alone: "picLogo" is a picture, "Linha1" falls through to text.
    std::optional<TipoObjeto> Objeto(const std::string& nome) override {
        note("Objeto " + nome);
        if (g_.sem.count(nome)) return std::nullopt;
        if (nome == "ADODB") return TipoObjeto::Conexao;
        if (nome == "Consulta") return TipoObjeto::Consulta;
        if (nome.starts_with("pic")) return TipoObjeto::Figura;
        return TipoObjeto::Texto;
    }
    void ConexaoOpcao(const std::string& n, bool v) override { note("ConexaoOpcao " + n + "=" + b(v)); }
    void ConexaoConectada(const std::string& n, bool v) override { note("ConexaoConectada " + n + "=" + b(v)); }
    // Only the name is noted; nothing of the connection itself enters the record.
    void ConexaoBanco(const std::string& n, ado::Connection&) override { note("ConexaoBanco " + n); }
    void ConsultaConexao(const std::string& n, const std::string& c) override { note("ConsultaConexao " + n + "=" + c); }
    void ConsultaSql(const std::string& n, const std::string& s) override { note("ConsultaSql " + n + "=" + s); }
    void Texto(const std::string& n, const std::string& t) override { note("Texto " + n + "=" + t); }
    // Reads the file during the call, since the report may delete it afterwards. One that cannot
    // be read leaves bytes_figura as it was.
    void Figura(const std::string& n, const std::string& a) override {
        note("Figura " + n + "=" + a);
        if (auto bytes = vb::read_file_bytes(a)) g_.bytes_figura = *bytes;
    }
    void Mostrar() override { note("Mostrar pointer=" + ponteiro()); }
    void PrepararExportacao() override { note("PrepararExportacao pointer=" + ponteiro()); }
    // Writes no PDF; the result is whatever the test put in exportar_ok.
    bool ExportarPdf(const std::string& a, bool c, bool o) override {
        note("ExportarPdf " + a + " comprimir=" + (c ? "1" : "0") + " otimizar=" + (o ? "1" : "0") +
             " pointer=" + ponteiro());
        return g_.exportar_ok;
    }
    void Encerrar() override { note("Encerrar"); }

private:
    static std::string b(bool v) { return v ? "True" : "False"; }
    static std::string ponteiro() { return std::to_string(static_cast<int>(vb::Screen().MousePointer)); }
    void note(std::string s) { g_.chamadas.push_back(std::move(s)); }
    Gravador& g_;
};

}  // namespace

std::string png_liso(int w, int h, unsigned cor) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    // Each colour byte is scaled to 0..1: 0xFF8000 gives 1.0, about 0.502 and 0.
    cairo_set_source_rgb(cr, ((cor >> 16) & 255) / 255.0, ((cor >> 8) & 255) / 255.0, (cor & 255) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string out;
    // cairo hands the file over in pieces, so the callback appends each one to the string passed
    // as its closure.
    cairo_surface_write_to_png_stream(
        s, [](void* c, const unsigned char* d, unsigned n) {
            static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(d), n);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

void RelatoriosTest::SetUp() {
    // Comes before the base fixture's SetUp, so that its work already happens in the private home;
    // TearDown undoes the steps in reverse.
    casa_.emplace();
    ProgramaTest::SetUp();
    fs::create_directories(pasta_ / "Relatórios");
    CriarMotorRelatorio = [this] { return std::make_unique<MotorGravador>(gravador_); };
}

void RelatoriosTest::TearDown() {
    // The factory holds this fixture's address and must not remain once the test is over.
    CriarMotorRelatorio = nullptr;
    ProgramaTest::TearDown();
    casa_.reset();
}

void RelatoriosTest::modelo_vazio(const std::string& titulo) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // a report looks for it.
    std::ofstream(pasta_ / "Relatórios" / (titulo + ".fr3")) << "report\n";
}

void RelatoriosTest::modelos_reais() {
    const char* src = std::getenv("PELISK_SOURCE_DIR");
    // Without the variable the templates are looked for under the working directory; a folder that
    // is not there throws.
    fs::path origem = fs::path(src ? src : ".") / "fintaro" / "Relatórios";
    for (auto& e : fs::directory_iterator(origem))
        fs::copy_file(e.path(), pasta_ / "Relatórios" / e.path().filename(), fs::copy_options::overwrite_existing);
    // Undoes what SetUp installed, so gravador_ records nothing from here on.
    CriarMotorRelatorio = nullptr;
}

}  // namespace fintaro::testing
