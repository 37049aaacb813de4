#include "fintaro/startup/servidor_local.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The buffer pool follows the machine: an eighth of its memory in 128 MB steps, never less
// than 128 MB (a fixed 46 MB was smaller than a few years of entries).
TEST(ServidorLocal, TheBufferPoolIsAShareOfTheMachinesMemoryWithAFloor) {
    constexpr std::uint64_t MB = 1ull << 20, GB = 1ull << 30;
    struct Caso {
        std::uint64_t memoria;
        const char* tamanho;
    } casos[] = {
        {0, "128M"}, {512 * MB, "128M"}, {1536 * MB, "128M"}, {2 * GB, "256M"},
        {8 * GB, "1024M"}, {24103 * MB, "2944M"}, {64 * GB, "8192M"},
    };
    for (const auto& c : casos) EXPECT_EQ(fintaro::TamanhoBufferPool(c.memoria), c.tamanho) << c.memoria;
    EXPECT_NE(fintaro::TamanhoBufferPool(), "46M");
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
