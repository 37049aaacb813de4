#include "fintaro/startup/servidor_local.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>

#include "fintaro/startup/startup_testing.h"
#include "platform/base/error.h"
#include "platform/base/ini.h"
#include "platform/data/local_server.h"

namespace {

namespace fs = std::filesystem;

mode_t modo(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & (S_IFMT | 07777)) : 0;
}

// A folder of the test's own in /tmp, removed at its end.
struct PastaTemporaria {
    fs::path p;
    PastaTemporaria() {
        std::string modelo = "/tmp/fintaro-sock-XXXXXX";
        p = ::mkdtemp(modelo.data());
    }
    ~PastaTemporaria() {
        std::error_code ec;
        fs::remove_all(p, ec);
    }
};

// A home whose path is `bytes` long, with blanks and accents, in `base`; the program folder
// in it as the program takes it by default.
fs::path casa_longa(const fs::path& base, std::size_t bytes) {
    std::string nome = "Usuário de Finanças ";
    while ((base / nome).native().size() + 2 <= bytes) nome += "ç";
    if ((base / nome).native().size() < bytes) nome += "x";
    return base / nome;
}

std::optional<std::string> variavel(const char* nome) {
    const char* v = std::getenv(nome);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void repor(const char* nome, const std::optional<std::string>& v) {
    if (v)
        ::setenv(nome, v->c_str(), 1);
    else
        ::unsetenv(nome);
}

// A fresh server starts with a pool that holds books of 30,000 entries (a load into it
// touches the whole of it); the program grows it to its books, up to an eighth of the
// machine's memory and never past 96 MB, so that the program and its server together stay
// small however large the books grow.
TEST(ServidorLocal, TheBufferPoolStartsSmallAndGrowsWithTheBooksUpToASmallCeiling) {
    constexpr std::uint64_t MB = 1ull << 20, GB = 1ull << 30;
    EXPECT_EQ(fintaro::TamanhoBufferPool(), "48M");
    struct Maximo {
        std::uint64_t memoria, maximo;
    } maximos[] = {
        {0, 48 * MB},         {384 * MB, 48 * MB}, {448 * MB, 56 * MB},      {640 * MB, 80 * MB},
        {700 * MB, 80 * MB},  {1536 * MB, 96 * MB}, {8 * GB, 96 * MB},       {64 * GB, 96 * MB},
    };
    for (const auto& c : maximos) EXPECT_EQ(fintaro::TamanhoMaximoBufferPool(c.memoria), c.maximo) << c.memoria;
    EXPECT_EQ(fintaro::TamanhoMaximoBufferPool(), std::to_string(fintaro::TamanhoMaximoBufferPool(
                                                      static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                                                      static_cast<std::uint64_t>(::sysconf(_SC_PAGE_SIZE))) / MB) + "M");
    struct Caso {
        std::uint64_t dados, memoria, pool;
    } casos[] = {
        {0, 8 * GB, 48 * MB},                 // a fresh database
        {25 * MB, 8 * GB, 48 * MB},           // 30,000 entries
        {40 * MB, 8 * GB, 56 * MB},           // 50,000 entries: a quarter more, in 8 MB steps
        {60 * MB, 8 * GB, 80 * MB},
        {61 * MB, 8 * GB, 80 * MB},
        {70 * MB, 8 * GB, 88 * MB},
        {400 * MB, 8 * GB, 96 * MB},          // 500,000 entries: the ceiling
        {4 * GB, 64 * GB, 96 * MB},
        {400 * MB, 384 * MB, 48 * MB},        // a small machine: the pool it starts with
        {400 * MB, 640 * MB, 80 * MB},        // an eighth of the machine
    };
    for (const auto& c : casos)
        EXPECT_EQ(fintaro::TamanhoBufferPoolParaDados(c.dados, c.memoria), c.pool) << c.dados << " " << c.memoria;
}

// The server's memory besides its pool is written into my.ini with the private settings, over
// what an earlier my.ini held, and a second time changes nothing.
TEST(ServidorLocal, TheServersOtherMemoryIsWrittenSmall) {
    PastaTemporaria temporaria;
    const fs::path pasta = temporaria.p;
    fs::create_directories(pasta / "Servidor");
    const fs::path my_ini = pasta / "Servidor" / "my.ini";
    std::ofstream(my_ini) << "[mysqld]\nkey_buffer_size=25M\ninnodb_buffer_pool_size=64M\ninnodb_buffer_pool_size_max=2944M\n";
    const std::string socket = (pasta / "s.sock").string();
    EXPECT_TRUE(fintaro::PrepararMyIniPrivado(pasta.string(), socket));
    const std::pair<const char*, std::string> esperadas[] = {
        {"key_buffer_size", "1M"},
        {"aria_pagecache_buffer_size", "8M"},
        {"performance_schema", "OFF"},
        {"innodb_buffer_pool_size", "48M"},
        {"innodb_buffer_pool_size_max", fintaro::TamanhoMaximoBufferPool()},
    };
    for (const auto& [chave, valor] : esperadas) EXPECT_EQ(vb::ini_read(my_ini, "mysqld", chave), valor) << chave;
    EXPECT_FALSE(fintaro::PrepararMyIniPrivado(pasta.string(), socket));
}

// The service's command gets the allocator's setting in env's assignments, before the server,
// once, in place of another value; the server's own arguments as they were.
TEST(ServidorLocal, TheServicesCommandCarriesTheAllocatorsSettingOnce) {
    const std::string a = std::string(fintaro::VariavelAlocador) + "=" + fintaro::ValorAlocador;
    const std::string env = "/usr/bin/env", srv = "/usr/sbin/mariadbd", ini = "--defaults-file=/p/a=b/my.ini";
    const std::string prog = "FINTARO_PROGRAMA=/usr/bin/fintaro-setup";
    const std::vector<std::string> casos[][2] = {
        {{srv, ini}, {env, a, srv, ini}},
        {{env, prog, srv, ini}, {env, prog, a, srv, ini}},
        {{env, prog, srv, ini, "--user=root"}, {env, prog, a, srv, ini, "--user=root"}},
        {{env, std::string(fintaro::VariavelAlocador) + "=glibc.malloc.arena_max=8", prog, srv, ini},
         {env, a, prog, srv, ini}},
        {{env, prog, a, srv, ini}, {env, prog, a, srv, ini}},
    };
    for (const auto& [antes, depois] : casos) {
        EXPECT_EQ(fintaro::ComandoComAlocador(antes), depois) << antes.size() << " " << antes.back();
        EXPECT_EQ(fintaro::ComandoComAlocador(depois), depois);
    }
}

// The program's own server is reached through the socket its my.ini names, and only for
// this machine's addresses; another host (or a folder without a server) takes TCP.
TEST(ServidorLocal, TheSocketIsTakenForThisMachineOnly) {
    fs::path pasta = fs::temp_directory_path() / ("fintaro-sock-" + std::to_string(::getpid()));
    fs::create_directories(pasta / "Servidor");
    EXPECT_EQ(fintaro::SocketLocal("127.0.0.1", pasta.string()), "");
    std::ofstream(pasta / "Servidor" / "my.ini") << "[mysqld]\ndatadir=" << (pasta / "d").string()
                                                 << "\nsocket=/run/x/mariadbd.sock\n";
    for (const char* local : {"127.0.0.1", "localhost", "LocalHost", "::1"})
        EXPECT_EQ(fintaro::SocketLocal(local, pasta.string()), "/run/x/mariadbd.sock") << local;
    for (const char* outro : {"192.168.0.10", "servidor.local", ""})
        EXPECT_EQ(fintaro::SocketLocal(outro, pasta.string()), "") << outro;
    // A relative socket is in the data folder, where the server makes it.
    std::ofstream(pasta / "Servidor" / "my.ini") << "[mysqld]\ndatadir=" << (pasta / "d").string()
                                                 << "\nsocket=s.sock\n";
    EXPECT_EQ(fintaro::SocketLocal("127.0.0.1", pasta.string()), (pasta / "d" / "s.sock").string());
    fs::remove_all(pasta);
}

}  // namespace

namespace {

// The folder of the socket is used only when it is a folder of ours alone, and no link, in a
// folder where nobody else can replace it; what is refused is left as it was.
TEST(PastaSocket, IsUsedOnlyWhenItIsOursAloneAndNoLinkWhereNobodyCanReplaceIt) {
    PastaTemporaria base;
    ASSERT_FALSE(base.p.empty());
    const uid_t outro = ::geteuid() == 65534 ? 65533 : 65534;
    struct Caso {
        const char* nome;
        std::function<bool(const fs::path&)> preparar;  // false: the case cannot be made here
        bool usada;
    } casos[] = {
        {"missing: made", [](const fs::path&) { return true; }, true},
        {"ours, 0700", [](const fs::path& p) { return fs::create_directory(p) && ::chmod(p.c_str(), 0700) == 0; }, true},
        {"ours, group may write", [](const fs::path& p) { return fs::create_directory(p) && ::chmod(p.c_str(), 0770) == 0; }, false},
        {"ours, anyone may write", [](const fs::path& p) { return fs::create_directory(p) && ::chmod(p.c_str(), 0777) == 0; }, false},
        {"ours, others may enter", [](const fs::path& p) { return fs::create_directory(p) && ::chmod(p.c_str(), 0705) == 0; }, false},
        {"another user's", [&](const fs::path& p) {
             return ::geteuid() == 0 && fs::create_directory(p) && ::chmod(p.c_str(), 0700) == 0 &&
                    ::chown(p.c_str(), outro, outro) == 0;
         }, false},
        {"a link to a folder of ours", [](const fs::path& p) {
             fs::path alvo = p.string() + "-alvo";
             return fs::create_directory(alvo) && ::chmod(alvo.c_str(), 0700) == 0 && ::symlink(alvo.c_str(), p.c_str()) == 0;
         }, false},
        {"a link to nowhere", [](const fs::path& p) { return ::symlink((p.string() + "-nada").c_str(), p.c_str()) == 0; }, false},
        {"a file", [](const fs::path& p) { return bool(std::ofstream(p)) && ::chmod(p.c_str(), 0600) == 0; }, false},
    };
    int n = 0;
    for (const auto& c : casos) {
        const fs::path pasta = base.p / ("caso-" + std::to_string(n++));
        if (!c.preparar(pasta)) {
            std::cout << "[ skipped  ] " << c.nome << ": cannot be made here\n";
            continue;
        }
        const mode_t antes = modo(pasta);
        EXPECT_EQ(fintaro::PrepararPastaSocket(pasta), c.usada) << c.nome;
        if (c.usada) {
            EXPECT_EQ(modo(pasta), S_IFDIR | 0700u) << c.nome;
        } else {
            EXPECT_EQ(modo(pasta), antes) << c.nome << ": changed";
            EXPECT_FALSE(fs::exists(pasta.string() + "-nada")) << c.nome << ": the link was followed";
        }
    }

    // Where it sits: a folder others may write to holds it only with the sticky bit (/tmp).
    struct Base {
        mode_t modo;
        bool usada;
    } bases[] = {{0700, true}, {0755, true}, {01777, true}, {0777, false}, {0770, false}};
    for (const auto& b : bases) {
        const fs::path dentro = base.p / ("base-" + std::to_string(b.modo));
        ASSERT_TRUE(fs::create_directory(dentro));
        ASSERT_EQ(::chmod(dentro.c_str(), b.modo), 0);
        EXPECT_EQ(fintaro::PrepararPastaSocket(dentro / "fintaro-servidor"), b.usada) << std::oct << b.modo;
    }
}

// Where the server's socket is, by one rule for the set-up and every start: what my.ini names
// when it fits a socket, else Servidor/mariadbd.sock when that fits, else a folder of the
// user's own named after the program folder - in $XDG_RUNTIME_DIR, else in /tmp - that a
// reboot may empty and the next start makes again.
TEST(PastaSocket, TheSocketsPlaceByOneRule) {
    PastaTemporaria base;
    ASSERT_FALSE(base.p.empty());
    const auto runtime_antes = variavel("XDG_RUNTIME_DIR");
    const fs::path runtime = base.p / "run";
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    auto my_ini = [](const fs::path& pasta, const std::string& socket) {
        fs::create_directories(pasta / "Servidor");
        std::ofstream out(pasta / "Servidor" / "my.ini");
        out << "[client]\nport=3370\n";
        if (!socket.empty()) out << "socket=" << ado::option_value(socket) << "\n";
        out << "[mysqld]\ndatadir=" << ado::option_value((pasta / "Servidor" / "data").string()) << "\n";
        if (!socket.empty()) out << "socket=" << ado::option_value(socket) << "\n";
    };
    auto socket_escrito = [](const fs::path& pasta) {
        const fs::path ini = pasta / "Servidor" / "my.ini";
        std::string mysqld = ado::read_server_option(ini, "socket"), client = vb::ini_read(ini, "client", "socket");
        return mysqld == client ? mysqld : "[mysqld] " + mysqld + " [client] " + client;
    };
    const std::string sufixo = "/Servidor/mariadbd.sock";

    // A folder whose socket fits, to the byte, keeps it in Servidor; one byte more does not.
    const fs::path no_limite = casa_longa(base.p, fintaro::LimiteCaminhoSocket - sufixo.size());
    const fs::path passa = casa_longa(base.p, fintaro::LimiteCaminhoSocket - sufixo.size() + 1);
    ASSERT_EQ((no_limite / "Servidor" / "mariadbd.sock").native().size(), fintaro::LimiteCaminhoSocket);
    for (const fs::path& p : {no_limite, passa}) my_ini(p, "");
    EXPECT_EQ(fintaro::SocketDoServidor(no_limite.string()), no_limite.string() + sufixo);
    const fs::path privada = fintaro::PastaSocketPrivada(passa.string(), runtime);
    EXPECT_EQ(fintaro::SocketDoServidor(passa.string()), (privada / "mariadbd.sock").string());
    EXPECT_EQ(modo(privada), S_IFDIR | 0700u);
    EXPECT_EQ(privada.filename().string().rfind("fintaro-servidor-" + std::to_string(::geteuid()) + "-", 0), 0u)
        << privada;

    // A program folder under a home of 150 bytes with blanks and accents; my.ini as a set-up of
    // an earlier version left it, naming a socket in Servidor that no server could make.
    const fs::path longa = casa_longa(base.p, 150) / ".local" / "share" / "fintaro";
    my_ini(longa, longa.string() + sufixo);
    EXPECT_TRUE(fintaro::PrepararMyIniPrivado(longa.string()));
    const fs::path sua = fintaro::PastaSocketPrivada(longa.string(), runtime);
    EXPECT_EQ(socket_escrito(longa), (sua / "mariadbd.sock").string());
    EXPECT_LE((sua / "mariadbd.sock").native().size(), fintaro::LimiteCaminhoSocket);
    EXPECT_NE(sua, privada) << "two program folders, one folder for their sockets";
    // The same folder again, nothing to change; written with a trailing "/", the same name.
    EXPECT_FALSE(fintaro::PrepararMyIniPrivado(longa.string()));
    EXPECT_EQ(socket_escrito(longa), (sua / "mariadbd.sock").string());
    EXPECT_EQ(fintaro::PastaSocketPrivada(longa.string() + "/", runtime), sua);

    // A reboot empties /run: the next start makes the folder again, at the same place.
    fs::remove_all(sua);
    EXPECT_FALSE(fintaro::PrepararMyIniPrivado(longa.string()));
    EXPECT_EQ(modo(sua), S_IFDIR | 0700u);
    // A start without $XDG_RUNTIME_DIR keeps the folder while it can be used ...
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(fintaro::SocketDoServidor(longa.string()), (sua / "mariadbd.sock").string());
    // ... and once it is gone with its /run, takes one in /tmp, under a name nobody could know
    // before (not the one named after the program folder), which my.ini keeps.
    fs::remove_all(runtime);
    const fs::path previsivel = fintaro::PastaSocketPrivada(longa.string(), "/tmp");
    EXPECT_TRUE(fintaro::PrepararMyIniPrivado(longa.string()));
    const fs::path em_tmp = fs::path(socket_escrito(longa)).parent_path();
    const std::string prefixo = "fintaro-servidor-" + std::to_string(::geteuid()) + "-";
    EXPECT_EQ(em_tmp.parent_path(), "/tmp");
    EXPECT_EQ(em_tmp.filename().string().rfind(prefixo, 0), 0u) << em_tmp;
    EXPECT_NE(em_tmp, previsivel);
    EXPECT_EQ(modo(em_tmp), S_IFDIR | 0700u);
    EXPECT_FALSE(fintaro::PrepararMyIniPrivado(longa.string())) << "kept while it is ours";
    EXPECT_EQ(socket_escrito(longa), (em_tmp / "mariadbd.sock").string());
    // A reboot empties /tmp: the same folder is made again while nobody took its name.
    fs::remove_all(em_tmp);
    EXPECT_FALSE(fintaro::PrepararMyIniPrivado(longa.string()));
    EXPECT_EQ(modo(em_tmp), S_IFDIR | 0700u);
    // Someone made a folder of that name first (another user's, one opened to others, a link):
    // it is never used nor changed, and another new one is taken instead; my.ini names that.
    struct Tomada {
        const char* nome;
        std::function<bool(const fs::path&)> fazer;
    } tomadas[] = {
        {"open to others", [](const fs::path& p) { return fs::create_directory(p) && ::chmod(p.c_str(), 0777) == 0; }},
        {"another user's", [](const fs::path& p) {
             const uid_t outro = ::geteuid() == 65534 ? 65533 : 65534;
             return ::geteuid() == 0 && fs::create_directory(p) && ::chmod(p.c_str(), 0700) == 0 &&
                    ::chown(p.c_str(), outro, outro) == 0;
         }},
        {"a link", [&](const fs::path& p) { return ::symlink(base.p.c_str(), p.c_str()) == 0; }},
    };
    for (const auto& t : tomadas) {
        const fs::path antes = fs::path(socket_escrito(longa)).parent_path();
        fs::remove_all(antes);
        if (!t.fazer(antes)) {
            std::cout << "[ skipped  ] " << t.nome << ": cannot be made here\n";
            continue;
        }
        const mode_t modo_antes = modo(antes);
        EXPECT_TRUE(fintaro::PrepararMyIniPrivado(longa.string())) << t.nome;
        const fs::path nova = fs::path(socket_escrito(longa)).parent_path();
        EXPECT_NE(nova, antes) << t.nome;
        EXPECT_EQ(nova.filename().string().rfind(prefixo, 0), 0u) << nova;
        EXPECT_EQ(modo(nova), S_IFDIR | 0700u) << t.nome;
        EXPECT_EQ(modo(antes), modo_antes) << t.nome << ": changed";
        fs::remove(antes);
    }
    fs::remove_all(fs::path(socket_escrito(longa)).parent_path());

    // An install whose my.ini names a socket that fits keeps it, wherever it is.
    const fs::path curta = base.p / "Minhas Finanças";
    for (const std::string socket : {curta.string() + sufixo, std::string("/tmp/outro.sock")}) {
        my_ini(curta, socket);
        EXPECT_EQ(fintaro::SocketDoServidor(curta.string()), socket);
        fintaro::PrepararMyIniPrivado(curta.string());
        EXPECT_EQ(socket_escrito(curta), socket);
        EXPECT_FALSE(fintaro::PrepararMyIniPrivado(curta.string()));
    }
    // A my.ini without one (an earlier version's) gets Servidor's.
    my_ini(curta, "");
    EXPECT_TRUE(fintaro::PrepararMyIniPrivado(curta.string()));
    EXPECT_EQ(socket_escrito(curta), curta.string() + sufixo);

    repor("XDG_RUNTIME_DIR", runtime_antes);
}

// With no place for the socket at all (a /tmp where others may remove what is ours, no
// $XDG_RUNTIME_DIR) the refusal says what the user can do about it, and asks them to delete
// nothing (in /tmp they could not). The /tmp is the test's own, in a mount namespace of a child;
// where this machine lets no process mount one, the case is skipped.
TEST(PastaSocket, WithNowhereForTheSocketTheRefusalSaysWhatTheUserCanDo) {
    const std::string dito = fintaro::testing::NumDiscoProprio("size=1m,mode=0777", "/tmp", [](const fs::path&) {
        ::unsetenv("XDG_RUNTIME_DIR");
        const fs::path longa = fs::path("/srv") / std::string(120, 'x') / "fintaro";
        try {
            return "FAIL: a place was found: " + fintaro::SocketDoServidor(longa.string());
        } catch (const vb::Error& e) {
            return e.description();
        }
    });
    if (dito.rfind("SKIP", 0) == 0) GTEST_SKIP() << dito;
    EXPECT_EQ(dito.rfind("não há onde criar o socket do servidor de dados", 0), 0u) << dito;
    EXPECT_NE(dito.find("/tmp: outros usuários podem apagar o que há nela"), std::string::npos) << dito;
    EXPECT_NE(dito.find("Mova a pasta do programa para um caminho mais curto e indique-o em FINTARO_HOME"),
              std::string::npos)
        << dito;
    EXPECT_EQ(dito.find("Apague"), std::string::npos) << dito;
}

}  // namespace
