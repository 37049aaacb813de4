/*
 * Gives the maintenance tests their surroundings: a run folder of their own, the hooks installed,
 * library boxes recorded and a clock that can be stopped. SetUp changes state the whole process
 * shares (an environment variable, the box hook), and TearDown puts it back. The free functions
 * make a backup, pack it and drive the restore window, and the fixture's methods of the same
 * purpose go through them. They all work on the database ConexaoDb is on, so one has to be open
 * first.
 */
#include "fintaro/maintenance/maintenance_testing.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "fintaro/maintenance/comum.h"
#include "fintaro/startup/conexao.h"
#include "pelisk2012/foundation/qj_mysql.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/frame/USLabel.h"
#include "platform/archive/zip_archive.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro::testing {

void ManutencaoTest::SetUp() {
    // Runs first because the folders below are made under pasta_, which the base fixture owns.
    ProgramaTest::SetUp();
    // A temporary folder of the test's own, so that what is left there can be seen.
    runtime_antes_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    std::filesystem::create_directories(pasta_ / "run");
    // Owner only, as the XDG base directory specification asks of a runtime folder.
    std::filesystem::permissions(pasta_ / "run", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (pasta_ / "run").c_str(), 1);
    InstalarManutencao();
    // The lambda holds this, so the hook must not outlive the fixture; TearDown removes it.
    pelisk::frmMsg::set_shown_hook([this](pelisk::frmMsg& box) {
        CaixaMostrada c;
        c.marcacao = box.markup_box();
        c.texto = c.marcacao ? box.markup_label().Caption() : box.plain_label().Caption();
        caixas_.push_back(c);
        // With 0 the box is only recorded and stays up. The answer has to be set before Unload.
        if (resposta_caixa_) {
            box.Answer = resposta_caixa_;
            box.Unload();
        }
    });
}

void ManutencaoTest::TearDown() {
    pelisk::frmMsg::set_shown_hook({});
    // The clock was given the address of agora_, a member, so it is let go before the fixture is
    // destroyed.
    vb::set_clock_for_testing(nullptr);
    std::error_code ec;
    // The form with an error code does not throw when the folder was never made, so the rest of
    // the teardown still runs.
    std::filesystem::permissions(pasta_ / "run" / "fintaro", std::filesystem::perms::owner_all, ec);
    ProgramaTest::TearDown();
    // An empty string stands for a variable that was not set, so one set to nothing is also
    // removed.
    if (runtime_antes_.empty())
        ::unsetenv("XDG_RUNTIME_DIR");
    else
        ::setenv("XDG_RUNTIME_DIR", runtime_antes_.c_str(), 1);
}

void ManutencaoTest::relogio(int ano, int mes, int dia, int hora, int minuto, int segundo) {
    vb::DateParts p;
    p.year = ano;
    p.month = mes;
    p.day = dia;
    p.hour = hora;
    p.minute = minuto;
    p.second = segundo;
    agora_ = vb::make_date(p);
    vb::set_clock_for_testing(&agora_);
}

std::filesystem::path ManutencaoTest::script(const std::string& texto) {
    std::filesystem::create_directories(pasta_ / "Sql");
    std::filesystem::path p = pasta_ / "Sql" / "update.sql";
    // Binary mode keeps the line ends as the test wrote them. The unnamed stream closes at the end
    // of the statement, so the file is complete when its path is returned.
    std::ofstream(p, std::ios::binary) << texto;
    return p;
}

::testing::AssertionResult DespejarBase(const std::filesystem::path& arquivo) {
    vb::Ref<pelisk::QJ_MYSQL> q(new pelisk::QJ_MYSQL());
    if (q->Backup(arquivo.string(), *ConexaoDb)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the backup into " << arquivo << " failed: " << q->ErrDescription();
}

::testing::AssertionResult CopiaCompactada(const std::filesystem::path& ict) {
    std::filesystem::path dump = ict;
    // The dump takes the package's name with another extension: esperas.ict is packed from
    // esperas.sql in the same folder.
    dump.replace_extension(".sql");
    ::testing::AssertionResult despejada = DespejarBase(dump);
    // After a failed dump nothing is packed and Ok merely fills the place, since the dump's own
    // failure is returned first.
    const int compactada =
        despejada ? archive::compactar(dump, ict, dump.filename().string()) : archive::Ok;
    // Removed before either failure returns, so no path leaves the dump behind.
    std::filesystem::remove(dump);
    if (!despejada) return despejada;
    if (compactada != archive::Ok)
        return ::testing::AssertionFailure() << "packing " << dump << " into " << ict << " failed";
    return ::testing::AssertionSuccess();
}

void RestaurarPelaJanela(const std::filesystem::path& arquivo, bool& resultado) {
    // Set before the window is shown, which starts from it. The quotes keep a path with spaces in
    // one piece.
    vb::set_command_line("\"" + arquivo.string() + "\"");
    FRestaurarCopiaSeguranca::Mostrar();
    auto* tela = FRestaurarCopiaSeguranca::Instancia();
    // A failed assertion returns from here at once and leaves resultado as the caller set it.
    ASSERT_TRUE(tela);
    // A file the command line does not take (the server's own copy) is chosen as the file
    // dialog chooses it.
    if (auto* t = dynamic_cast<pelisk::USTextBoxEx*>(tela->controls().find("txtLocal")); t && t->Text().empty())
        t->Text(arquivo.string());
    resultado = tela->RestaurarDb();
}

void ManutencaoTest::estrutura_na_pasta() {
    std::filesystem::create_directories(pasta_ / "Sql");
    const char* bin = std::getenv("PELISK_BINARY_DIR");
    ASSERT_TRUE(bin) << "PELISK_BINARY_DIR names the build folder";
    std::filesystem::copy_file(std::filesystem::path(bin) / "fintaro" / "Sql" / "Structure.db", pasta_ / "Sql" / "Structure.db",
                               std::filesystem::copy_options::overwrite_existing);
}

void ManutencaoTest::base_para_restaurar(const std::string& nome) {
    abrir_base(nome);
    estrutura_na_pasta();
}

// A row holding 1 and Null comes out as "1|NULL|" and a line end; a query without rows gives an
// empty string.
std::string ManutencaoTest::linhas_da_base(const std::string& sql) {
    std::string out;
    for (auto rs = ConexaoDb->Execute(sql); !rs->EOF_(); rs->MoveNext()) {
        for (std::size_t i = 0; i < rs->FieldCount(); ++i) {
            const vb::Variant v = rs->Fields(static_cast<int>(i)).Value();
            out += (v.is_null() ? std::string("NULL") : v.to_string()) + "|";
        }
        out += "\n";
    }
    return out;
}

std::filesystem::path ManutencaoTest::arquivo_de_backup(const std::string& nome) {
    std::filesystem::path ict = pasta_ / (nome + ".ict");
    // EXPECT rather than ASSERT, as the method returns a value: on failure the path still comes
    // back, though the test is already marked failed.
    EXPECT_TRUE(CopiaCompactada(ict));
    return ict;
}

void ManutencaoTest::restaurar(const std::filesystem::path& arquivo, bool& resultado) {
    RestaurarPelaJanela(arquivo, resultado);
}

std::vector<std::string> ManutencaoTest::textos() const {
    std::vector<std::string> v;
    for (const auto& m : mensagens_) v.push_back(m.prompt);
    return v;
}

}  // namespace fintaro::testing
