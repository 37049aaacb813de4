#include "fintaro/startup/servidor_local.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A fresh server starts with a pool that holds books of 50,000 entries; the program grows it
// to its books, never past an eighth of the machine's memory in 128 MB steps (at least
// 128 MB), so the machine's memory stays its user's.
TEST(ServidorLocal, TheBufferPoolStartsSmallAndGrowsWithTheBooksUpToAShareOfTheMachine) {
    constexpr std::uint64_t MB = 1ull << 20, GB = 1ull << 30;
    EXPECT_EQ(fintaro::TamanhoBufferPool(), "64M");
    struct Maximo {
        std::uint64_t memoria, maximo;
    } maximos[] = {
        {0, 128 * MB},  {512 * MB, 128 * MB}, {1536 * MB, 128 * MB}, {2 * GB, 256 * MB},
        {8 * GB, 1 * GB}, {24103 * MB, 2944 * MB}, {64 * GB, 8 * GB},
    };
    for (const auto& c : maximos) EXPECT_EQ(fintaro::TamanhoMaximoBufferPool(c.memoria), c.maximo) << c.memoria;
    EXPECT_EQ(fintaro::TamanhoMaximoBufferPool(), std::to_string(fintaro::TamanhoMaximoBufferPool(
                                                      static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                                                      static_cast<std::uint64_t>(::sysconf(_SC_PAGE_SIZE))) / MB) + "M");
    struct Caso {
        std::uint64_t dados, memoria, pool;
    } casos[] = {
        {0, 8 * GB, 64 * MB},                 // a fresh database
        {40 * MB, 8 * GB, 64 * MB},           // 50,000 entries
        {60 * MB, 8 * GB, 80 * MB},           // a quarter more, in 8 MB steps
        {61 * MB, 8 * GB, 80 * MB},
        {400 * MB, 8 * GB, 504 * MB},         // 500,000 entries
        {4 * GB, 8 * GB, 1 * GB},             // no more than an eighth of the machine
        {400 * MB, 512 * MB, 128 * MB},       // a small machine still gets its 128 MB
    };
    for (const auto& c : casos)
        EXPECT_EQ(fintaro::TamanhoBufferPoolParaDados(c.dados, c.memoria), c.pool) << c.dados << " " << c.memoria;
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
