#pragma once
// Books shaped like a real user's, for the application's benchmarks: 500 accounts with four
// entries in five on 20 of them, 200 contacts, 30 categories, entries dated 2022 to 2027, a
// quarter of them in 2 to 12 monthly instalments (the rest in one), one in twenty a
// transfer; everything due before "today" (15 June 2025) paid but one instalment in fifty,
// nothing later paid. 5,000 entries make 12,500 instalment rows, 50,000 make 125,000 and
// 500,000 make 1,250,000.
//
// Also: how many processors this program and the database server may run on, and a way to
// run the benchmark pinned to one of them with its server (taskset), as on a small laptop.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "fintaro/startup/controles.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/servidor_local.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/msgbox.h"

namespace bench_livros {

// "Today" of the books: the clock the benchmarks set.
inline constexpr int Ano = 2025, Mes = 6, Dia = 15;

// Fills the program's tables of `c` (structure already made) with `entradas` entries.
inline void encher(ado::Connection& c, int entradas) {
    const std::string n = std::to_string(entradas);
    c.Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) SELECT seq, CONCAT(IF(seq <= 20, 'Conta corrente ', "
              "'Conta '), seq), seq % 3 * 100 FROM seq_1_to_500");
    c.Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) SELECT seq, CONCAT(ELT(1 + seq % 4, 'Mercado ', "
              "'Cliente ', 'Fornecedora de materiais ', 'Posto '), seq), 1 + seq % 2 FROM seq_1_to_200");
    c.Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) SELECT seq, CONCAT(ELT(1 + seq % 3, 'Alimentação ', "
              "'Serviços ', 'Despesas gerais '), seq) FROM seq_1_to_30");
    // Entry k: four in five on accounts 1 to 20; every fourth in 2 to 12 instalments; every
    // twentieth a transfer to another account.
    c.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT, "
              "C_OBSERVACOES, C_MODO_FORMULARIO) SELECT seq, IF(seq % 20 = 0, 2, IF(seq % 3 = 0, 0, 1)), "
              "IF(seq % 5 <> 0, 1 + seq * 7 % 20, 21 + seq * 13 % 480), IF(seq % 20 = 0, 1 + (seq + 7) % 500, NULL), "
              "IF(seq % 20 = 0, NULL, 1 + seq * 31 % 200), IF(seq % 20 = 0, NULL, 1 + seq * 17 % 30), NULL, "
              "IF(seq % 4 = 0, 1, 0) FROM seq_1_to_" + n);
    // Its instalments, a month apart, the last one still in 2027.
    c.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, "
              "C_CONCLUIDO) SELECT C_CODFIN, d, CONCAT('DOC ', C_CODFIN), CONCAT('Parcela ', i + 1, ' de ', n), "
              "(C_CODFIN * 7919 % 250000) / 100 + 1.5, d < '2025-06-15' AND (C_CODFIN + i) % 50 <> 0 "
              "FROM (SELECT f.C_CODFIN, f.n, s.seq AS i, DATE_ADD(DATE_ADD('2022-01-01', INTERVAL f.C_CODFIN * 7919 % "
              "(2191 - 31 * (f.n - 1)) DAY), INTERVAL s.seq MONTH) AS d "
              "FROM (SELECT C_CODFIN, IF(C_CODFIN % 4 = 0, 2 + C_CODFIN DIV 4 % 11, 1) AS n FROM tbl_financeiro) f "
              "JOIN seq_0_to_11 s ON s.seq < f.n) x ORDER BY C_CODFIN, i");
    // The statistics a server keeps of tables that have grown, made now rather than at a
    // moment of the server's choosing in the middle of a measurement.
    c.Execute("ANALYZE TABLE tbl_financeiro, tbl_financeiro_comp");
}

// The processors this process may run on.
inline int processadores() {
    cpu_set_t s;
    CPU_ZERO(&s);
    if (::sched_getaffinity(0, sizeof s, &s) != 0) return 0;
    return CPU_COUNT(&s);
}

// The processors process `pid` may run on (the database server's).
inline int processadores_de(pid_t pid) {
    cpu_set_t s;
    CPU_ZERO(&s);
    if (pid <= 0 || ::sched_getaffinity(pid, sizeof s, &s) != 0) return 0;
    return CPU_COUNT(&s);
}

// The program's server holds one set of books and its pool is grown to them; the benchmarks'
// one server holds every set a program makes (the books with the entries' history beside those
// without it, say), so its pool is grown to hold them all: otherwise the set measured second
// reads from the disk the pages the first pushed out, which no user's server does.
inline void pool_para_todos_os_livros() {
    auto& servidor = ado::testing::PrivateServer::shared();
    vb::Ref<ado::Connection> c(new ado::Connection());
    c->CursorLocation = ado::adUseClient;
    c->Open(servidor.connection_string("mysql") + ";Socket=" + servidor.socket());
    auto rs = c->Execute("SELECT IFNULL(SUM(DATA_LENGTH + INDEX_LENGTH), 0), @@innodb_buffer_pool_size FROM "
                         "information_schema.TABLES WHERE TABLE_SCHEMA NOT IN ('mysql', 'information_schema', "
                         "'performance_schema', 'sys')");
    const auto dados = static_cast<std::uint64_t>(rs->Fields(std::size_t{0}).Value().to_double());
    const auto atual = static_cast<std::uint64_t>(rs->Fields(std::size_t{1}).Value().to_double());
    const auto memoria = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(::sysconf(_SC_PAGE_SIZE));
    const std::uint64_t alvo = fintaro::TamanhoBufferPoolParaDados(dados, memoria);
    if (alvo > atual) servidor.admin("SET GLOBAL innodb_buffer_pool_size = " + std::to_string(alvo));
}

// A fresh database `nome` on the benchmarks' private server with the program's structure and,
// when `entradas` is not 0, books of that many entries, then changed by `depois_de_encher` if
// given (still without the balances' triggers); the program's link to it goes through the
// server's socket, as the program reaches its own server and as the client connects.
inline vb::Ref<ado::Connection> abrir(const std::string& nome, int entradas,
                                      const std::function<void(ado::Connection&)>& depois_de_encher = {}) {
    auto& servidor = ado::testing::PrivateServer::shared();
    const std::string cs = servidor.fresh_database(nome) + ";Socket=" + servidor.socket();
    vb::Ref<ado::Connection> c(new ado::Connection());
    c->CursorLocation = ado::adUseClient;
    // Filling a million rows on a busy machine takes longer than a statement of the program.
    c->CommandTimeout = 1200;
    c->Open(cs);
    fintaro::ExecutarScript(*c, fintaro::ScriptEstrutura());
    if (entradas > 0) {
        // Filled without the kept balances' triggers (a trigger for each of 1,250,000 rows),
        // which are then made as the program's start makes them on books that lack them: the
        // balances from the full sum.
        fintaro::RemoverGatilhos(*c);
        encher(*c, entradas);
        if (depois_de_encher) depois_de_encher(*c);
        fintaro::ManterSaldos(*c);
        // The program grows its own server's pool to its books at each start; the benchmarks'
        // server starts with a small one, so it is grown the same way (the books of 500,000
        // entries read from the disk at every refresh otherwise).
        fintaro::AjustarBufferPool(servidor.socket(), nome);
        pool_para_todos_os_livros();
    }
    c->CommandTimeout = 30;
    return c;
}

// Says how many processors the program ("cpus") and its database server ("cpus_servidor")
// had: run once as it is and once pinned to one with its server (`taskset -c 3 <benchmark>`).
inline void contar_processadores(benchmark::State& state) {
    state.counters["cpus"] = processadores();
    state.counters["cpus_servidor"] = processadores_de(ado::testing::PrivateServer::shared().server().pid());
}

// Processor time (user and system) over a benchmark's loop, per iteration: of this process
// and the children it waited for (the client, when the client is the peer) as "cpu_ms", and
// of the database server as "cpu_servidor_ms". On a shared machine wall time also counts the
// other programs that ran on the same processor; these two do not.
class TempoCpu {
public:
    TempoCpu() : proprio_(proprio()), servidor_(do_servidor()) {}
    void contar(benchmark::State& state) const {
        const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1;
        state.counters["cpu_ms"] = (proprio() - proprio_) * 1000 / n;
        state.counters["cpu_servidor_ms"] = (do_servidor() - servidor_) * 1000 / n;
    }

private:
    static double segundos(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }
    static double proprio() {
        rusage eu{}, filhos{};
        ::getrusage(RUSAGE_SELF, &eu);
        ::getrusage(RUSAGE_CHILDREN, &filhos);
        return segundos(eu.ru_utime) + segundos(eu.ru_stime) + segundos(filhos.ru_utime) + segundos(filhos.ru_stime);
    }
    // Fields 14 and 15 of /proc/<pid>/stat, after the command's closing parenthesis.
    static double do_servidor() {
        const pid_t pid = ado::testing::PrivateServer::shared().server().pid();
        std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
        const std::string linha((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const auto fim = linha.rfind(')');
        if (pid <= 0 || fim == std::string::npos) return 0;
        const char* p = linha.c_str() + fim + 1;
        char* depois = nullptr;
        unsigned long long campos[13] = {};
        for (int i = 0; i < 13; ++i) {
            while (*p == ' ') ++p;
            if (i == 0) {  // the state letter
                ++p;
                continue;
            }
            campos[i] = std::strtoull(p, &depois, 10);
            p = depois;
        }
        return static_cast<double>(campos[11] + campos[12]) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    double proprio_, servidor_;
};

// The pages the database server read from the disk, not finding them in its buffer pool, over
// a benchmark's loop, per iteration ("paginas_do_disco"), and the pool's size then in MB
// ("pool_mb"): the books' pages pushed out of the pool by others (another table's, another
// set of books') show here before they show in the times.
class LeiturasDoDisco {
public:
    explicit LeiturasDoDisco(ado::Connection& c) : c_(c), antes_(ler(c, "Innodb_buffer_pool_reads")) {}
    void contar(benchmark::State& state) const {
        const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1;
        state.counters["paginas_do_disco"] = (ler(c_, "Innodb_buffer_pool_reads") - antes_) / n;
        auto rs = c_.Execute("SELECT @@innodb_buffer_pool_size DIV 1048576");
        state.counters["pool_mb"] = rs->EOF_() ? 0 : rs->Fields(0).Value().to_double();
    }

private:
    static double ler(ado::Connection& c, const char* variavel) {
        auto rs = c.Execute(std::string("SHOW GLOBAL STATUS LIKE '") + variavel + "'");
        return rs->EOF_() ? 0 : rs->Fields(1).Value().to_double();
    }
    ado::Connection& c_;
    double antes_;
};

// What a benchmark that shows the program's windows sets first: the forms of the source tree
// (unless named), the program's controls, the clock at the books' "today" and every box
// answered OK.
inline void preparar_janelas() {
    if (!std::getenv("FINTARO_FORMS"))
        if (const char* src = std::getenv("PELISK_SOURCE_DIR"))
            ::setenv("FINTARO_FORMS", (std::string(src) + "/fintaro/forms").c_str(), 1);
    win::testing::reset_window_manager();
    fintaro::RegistrarControles();
    static vb::Date hoje = vb::DateSerial(Ano, Mes, Dia);
    vb::set_clock_for_testing(&hoje);
    vb::set_msgbox_hook([](const vb::MsgBoxRequest&) { return vb::vbOK; });
}

}  // namespace bench_livros
