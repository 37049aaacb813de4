// The registers: the contact search list filling its grid with 10,000 rows against the
// mariadb client running the same statement on the same private server (as its users run it:
// a command with -e, the rows written out); type-to-find in the category pick list over
// 10,000 rows, one key at a time; one account save with its default-account follow-up.
// Wall time: the server's share is part of the point.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "fintaro/registers/cadastros.h"
#include "fintaro/registers/listas.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/esquema.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/runtime.h"
#include <map>

namespace {

using ado::testing::PrivateServer;

// Keep this a multiple of 500. The constructor inserts Linhas / 500 whole batches, so 10,300 would
// still give 10,000 rows and the row check in BM_PesquisarContatos would fail.
constexpr int Linhas = 10000;

// Fixture shared by the benchmarks: its constructor leaves process-wide state behind (environment
// variables, ConexaoDb, the message box hook), so one instance serves the whole run.
struct Base {
    std::filesystem::path pasta;
    Base() {
        // The process id keeps the folders of simultaneous runs apart.
        pasta = std::filesystem::temp_directory_path() / ("bench_registros_" + std::to_string(::getpid()));
        std::filesystem::create_directories(pasta);
        ::setenv("FINTARO_HOME", pasta.c_str(), 1);
        // A FINTARO_FORMS already set in the environment wins over the source tree's forms.
        if (!std::getenv("FINTARO_FORMS"))
            if (const char* src = std::getenv("PELISK_SOURCE_DIR"))
                ::setenv("FINTARO_FORMS", (std::string(src) + "/fintaro/forms").c_str(), 1);
        std::string cs = PrivateServer::shared().fresh_database("bench_registros");
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(cs);
        fintaro::ExecutarScript(*c, fintaro::ScriptEstrutura());
        // 10,000 contacts and categories, in batches of 500 rows.
        for (int lote = 0; lote < Linhas / 500; ++lote) {
            std::string contatos = "INSERT INTO tbl_contatos (C_TIPO_PESSOA, C_GRUPO, C_NOME, C_CPF_CNPJ) VALUES ";
            std::string categorias = "INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ";
            for (int i = 0; i < 500; ++i) {
                // n runs from 0 to 9999 across the batches: batch 19, row 499 gives 9999.
                int n = lote * 500 + i;
                std::string sep = i ? "," : "";
                // 7919 shares no factor with 10,000, so the remainders visit each number from 0 to
                // 9999 once, out of order: n = 1 gives 7919, n = 2 gives 5838. Names are therefore
                // unique, and the ORDER BY has real sorting to do.
                contatos += sep + "('" + (n % 2 ? "PF" : "PJ") + "'," + std::to_string(1 + n % 2) + ",'Contato " +
                            std::to_string(n * 7919 % Linhas) + "','" + std::to_string(10000000000LL + n) + "')";
                categorias += sep + "('Categoria " + std::to_string(n * 7919 % Linhas) + "')";
            }
            c->Execute(contatos);
            c->Execute(categorias);
        }
        c->Execute("INSERT INTO tbl_contas (C_CODTCT, C_NOME, C_CONTA_PADRAO) VALUES (1,'Outra',1),(1,'Conta',0)");
        fintaro::ConexaoDb = c;
        fintaro::RegistrarControles();
        // The low three bits hold the button set, so vbYesNo with an icon (4 + 32 = 36) still
        // masks to 4 and is answered No. Other boxes get OK, and none waits for a user.
        vb::set_msgbox_hook([](const vb::MsgBoxRequest& r) { return (r.buttons & 7) == vb::vbYesNo ? vb::vbNo : vb::vbOK; });
    }
    ~Base() { std::filesystem::remove_all(pasta); }
};

// Built on the first call, so the set-up runs once, before the first timed loop that needs it.
Base& base() {
    static Base b;
    return b;
}

const char* const Busca = "Select * From tbl_contatos Where C_CODCON>0 ORDER BY C_NOME;";

void BM_PesquisarContatos(benchmark::State& state) {
    base();
    for (auto _ : state) {
        std::int32_t linhas = 0;
        // Must be set before Selecionar, which shows the form. linhas starts at 0 in each pass, so
        // a hook that did not run is reported as missing rows.
        fintaro::AoMostrarModal = [&](vb::Form& f) {
            static_cast<fintaro::FFiltroContatos&>(f).USBtn_Click(0);
            linhas = dynamic_cast<pelisk::USFlexGrid&>(f.controls().Item("GridConsulta")).ListCount();
        };
        fintaro::FFiltroContatos::Selecionar(0);
        fintaro::FFiltroContatos::Soltar();
        if (linhas != Linhas) state.SkipWithError("rows missing");
    }
    state.SetLabel("10000 rows");
}
BENCHMARK(BM_PesquisarContatos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ClienteMariadb(benchmark::State& state) {
    base();
    auto& s = PrivateServer::shared();
    // The single quotes stop the shell from reading the > in the statement as a redirection. Each
    // pass also pays for starting the client and connecting.
    std::string cmd = std::string("mariadb --protocol=TCP -h127.0.0.1 -P") + std::to_string(s.port()) + " -u" +
                      PrivateServer::user + " -p" + PrivateServer::password + " bench_registros -e '" + Busca +
                      "' > /dev/null";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("mariadb client failed");
    state.SetLabel("10000 rows");
}
BENCHMARK(BM_ClienteMariadb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DigitarParaAchar(benchmark::State& state) {
    base();
    pelisk::USTextBoxEx* nome = nullptr;
    // The timed loop runs inside the hook, while the list is open, so opening and filling the form
    // stay out of the measurement.
    fintaro::AoMostrarModal = [&](vb::Form& f) {
        nome = &dynamic_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtNome"));
        // Has 14 characters, so i goes 1 to 14 and back to 1, never giving an empty text. The full
        // text matches a seeded row.
        const std::string alvo = "Categoria 9876";
        std::size_t i = 0;
        for (auto _ : state) {
            // One key: the text grows by a character (and starts again at the end).
            i = i % alvo.size() + 1;
            nome->Text(alvo.substr(0, i));
        }
    };
    fintaro::FListaCategorias::Selecionar();
    fintaro::FListaCategorias::Soltar();
    state.SetLabel("10000 rows, one key");
}
BENCHMARK(BM_DigitarParaAchar)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SalvarConta(benchmark::State& state) {
    base();
    fintaro::FCadContas::Mostrar();
    auto& f = *fintaro::FCadContas::Instancia();
    f.CarregarTbl(2);
    dynamic_cast<pelisk::USCheckBox&>(f.controls().Item("txtContaPadrao")).Value(1);
    // Answers Yes to every box while saving and unloading; the fixture's hook is put back
    // afterwards because other benchmarks share it.
    vb::set_msgbox_hook([](const vb::MsgBoxRequest&) { return vb::vbYes; });
    for (auto _ : state) f.USBtn_Click(1);
    f.Unload();
    vb::set_msgbox_hook([](const vb::MsgBoxRequest& r) { return (r.buttons & 7) == vb::vbYesNo ? vb::vbNo : vb::vbOK; });
    state.SetLabel("33 columns and the default-account statement");
}
BENCHMARK(BM_SalvarConta)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// Keeps each run's real time: the mariadb client runs in a process of its own, whose CPU time
// this process does not see.
class TempoReal : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregate rows are skipped, and with repetitions the last run's time stays.
        // function_name lacks the "/iterations:5" style suffixes, so main can look it up by the
        // plain name.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                tempos[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> tempos;
};

}  // namespace

int main(int argc, char** argv) {
    ::setenv("PELISK_DISPLAY", "headless", 0);
    vb::App().Title = "Fintaro";
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TempoReal reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& t = reporter.tempos;
    // A filter may leave out either benchmark, hence the checks. Both report milliseconds, so 30
    // against 20 prints 1.50x.
    if (t.count("BM_PesquisarContatos") && t.count("BM_ClienteMariadb") && t["BM_ClienteMariadb"] > 0)
        std::printf("contact search list / mariadb client: %.2fx\n", t["BM_PesquisarContatos"] / t["BM_ClienteMariadb"]);
    int r = 0;
    // Drops the global reference while main is still running, not during static destruction.
    fintaro::ConexaoDb = nullptr;
    return r;
}
