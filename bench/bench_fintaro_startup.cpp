// The program's start-up: from Main to the login window on the headless display; ConectarDb
// against the client library's own connect and "SELECT 1" (the way the mariadb client does
// it) on the same private server; one login check (the lookup and the password hash); the
// structure script on a fresh database (what every database test case's set-up runs) on the
// test server and on one that syncs its files as an installed server does.
// Wall time: the server's share of a connect and its disk's waits are the point.
#include <benchmark/benchmark.h>
#include <mysql.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <filesystem>

#include "fintaro/startup/controles.h"
#include "fintaro/startup/FLogin.h"
#include "fintaro/startup/PanelX.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/senha.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/ini.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/user/user.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

namespace {

using ado::testing::PrivateServer;

// A program folder whose Config.ini names a database of the private server with one user.
struct Programa {
    std::filesystem::path pasta;
    Programa() {
        pasta = std::filesystem::temp_directory_path() / ("bench_fintaro_" + std::to_string(::getpid()));
        std::filesystem::create_directories(pasta);
        ::setenv("FINTARO_HOME", pasta.c_str(), 1);
        // The forms of the source tree (PELISK_SOURCE_DIR, as CTest sets it), unless given.
        if (!std::getenv("FINTARO_FORMS"))
            if (const char* src = std::getenv("PELISK_SOURCE_DIR"))
                ::setenv("FINTARO_FORMS", (std::string(src) + "/fintaro/forms").c_str(), 1);
        auto& s = PrivateServer::shared();
        std::string cs = s.fresh_database("bench_fintaro");
        ado::Connection c;
        c.Open(cs);
        fintaro::ExecutarScript(c, fintaro::ScriptEstrutura());
        vb::Ref<ado::Command> cmd(new ado::Command);
        cmd->ActiveConnection(c);
        cmd->CommandText = "INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('Ana', 'ANA', ?)";
        std::vector<vb::Variant> v{vb::Variant(fintaro::HashSenha("SEGREDO"))};
        cmd->Execute(nullptr, &v);
        auto config = pasta / "Config.ini";
        vb::ini_write(config, fintaro::SecaoServidor, "Servidor", "127.0.0.1");
        vb::ini_write(config, fintaro::SecaoServidor, "Base de dados", "bench_fintaro");
        vb::ini_write(config, fintaro::SecaoServidor, "Usuário", PrivateServer::user);
        vb::ini_write(config, fintaro::SecaoServidor, "Senha", fintaro::Qj().QJ_Criptografar(PrivateServer::password, ""));
        vb::ini_write(config, fintaro::SecaoServidor, "Porta", std::to_string(s.port()));
        fintaro::RegistrarControles();
    }
    ~Programa() { std::filesystem::remove_all(pasta); }
};

Programa& programa() {
    static Programa p;
    return p;
}

void BM_StartToLogin(benchmark::State& state) {
    programa();
    for (auto _ : state) {
        vb::set_command_line("");
        fintaro::Main();
        while (!fintaro::FLogin::Instancia()) {
            win::WaitMessage();
            vb::DoEvents();
        }
        state.PauseTiming();
        fintaro::FLogin::Instancia()->Unload();
        fintaro::DesconectarDb();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToLogin)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_ConectarDb(benchmark::State& state) {
    programa();
    for (auto _ : state) {
        if (!fintaro::ConectarDb(false)) state.SkipWithError("no connection");
        benchmark::DoNotOptimize(fintaro::ConexaoDb->Execute("SELECT 1"));
        fintaro::DesconectarDb();
    }
}
BENCHMARK(BM_ConectarDb)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

void BM_ClientLibraryConnect(benchmark::State& state) {
    programa();
    auto& s = PrivateServer::shared();
    for (auto _ : state) {
        MYSQL* m = mysql_init(nullptr);
        unsigned protocol = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
        mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(m, "127.0.0.1", PrivateServer::user, PrivateServer::password, "bench_fintaro", s.port(),
                                nullptr, 0))
            state.SkipWithError("no connection");
        mysql_query(m, "SELECT 1");
        mysql_free_result(mysql_store_result(m));
        mysql_close(m);
    }
}
BENCHMARK(BM_ClientLibraryConnect)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

void BM_LoginCheck(benchmark::State& state) {
    programa();
    fintaro::ConectarDb(false);
    for (auto _ : state) {
        vb::Ref<ado::Command> busca(new ado::Command);
        busca->ActiveConnection(*fintaro::ConexaoDb);
        busca->CommandText = "Select * From tbl_usuarios Where C_LOGIN=?";
        std::vector<vb::Variant> login{vb::Variant("ANA")};
        auto rs = busca->Execute(nullptr, &login);
        auto ok = fintaro::ConferirSenha(rs->Fields("C_SENHA").Value().to_string(), "SEGREDO");
        if (ok != fintaro::ConferenciaSenha::Certa) state.SkipWithError("wrong");
    }
    fintaro::DesconectarDb();
}
BENCHMARK(BM_LoginCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// A fresh database and the whole structure script, as ProgramaTest::abrir_base makes them.
void estrutura_em(benchmark::State& state, PrivateServer& s) {
    for (auto _ : state) {
        std::string cs = s.fresh_database("bench_estrutura");
        ado::Connection c;
        c.Open(cs);
        fintaro::ExecutarScript(c, fintaro::ScriptEstrutura());
    }
}

void BM_StructureScript_TestServer(benchmark::State& state) { estrutura_em(state, PrivateServer::shared()); }
BENCHMARK(BM_StructureScript_TestServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_StructureScript_SyncingServer(benchmark::State& state) {
    static PrivateServer s("loose-debug-no-sync=0");
    estrutura_em(state, s);
}
BENCHMARK(BM_StructureScript_SyncingServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("PELISK_DISPLAY", "headless", 0);
    vb::App().Title = "Fintaro";
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
