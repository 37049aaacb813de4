#include "platform/data/local_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/data/ado_error.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace {

TEST(LocalServer, ReadsServerOptionsFromTheOptionFile) {
    auto path = std::filesystem::temp_directory_path() / "pelisk-option-test.ini";
    {
        std::ofstream out(path);
        out << "[client]\nport=1111\n\n[mysqld]\n# comment\nport = 3370\nbasedir=\"C:/Program Files/x\"\n"
               "skip-name-resolve\nbind-address=127.0.0.1\n[mysqldump]\nport=2222\n";
    }
    EXPECT_EQ(ado::read_server_option(path, "port"), "3370");
    EXPECT_EQ(ado::read_server_option(path, "basedir"), "C:/Program Files/x");
    EXPECT_EQ(ado::read_server_option(path, "skip_name_resolve"), "1");
    EXPECT_EQ(ado::read_server_option(path, "bind_address"), "127.0.0.1");
    EXPECT_EQ(ado::read_server_option(path, "socket"), "");
    std::filesystem::remove(path);
}

// Paths with blanks, quotes, "#", backslashes and accents come back whole, as the server reads
// them (the same rules as its own option-file reader); a plain value is written as it is.
TEST(LocalServer, OptionValuesRoundTripAsTheServerReadsThem) {
    auto path = std::filesystem::temp_directory_path() / ("pelisk-option-quote-" + std::to_string(::getpid()) + ".ini");
    const std::string values[] = {"/home/ana/.local/share/fintaro/Servidor", "/home/x y/Minhas Finanças/Servidor",
                                  "/tmp/a'b\"c/d", "/tmp/nº #1/s.sock", "C:\\Dados\\novo", " lead and trail "};
    EXPECT_EQ(ado::option_value(values[0]), values[0]);
    for (const auto& v : values) {
        {
            std::ofstream out(path);
            out << "[mysqld]\nsocket = " << ado::option_value(v) << "   # the server's socket\n";
        }
        EXPECT_EQ(ado::read_server_option(path, "socket"), v) << ado::option_value(v);
    }
    // What a person writes by hand reads as the server reads it too.
    {
        std::ofstream out(path);
        out << "[mysqld]\nlog-error='/var/log/a b.err' # trailing\ntmpdir=/tmp/x\\sy\nskip-networking # on\n";
    }
    EXPECT_EQ(ado::read_server_option(path, "log_error"), "/var/log/a b.err");
    EXPECT_EQ(ado::read_server_option(path, "tmpdir"), "/tmp/x y");
    EXPECT_EQ(ado::read_server_option(path, "skip-networking"), "1");
    std::filesystem::remove(path);
}

TEST(LocalServer, LosingTheServerGivesAClearErrorAndStopEndsIt) {
    ado::testing::PrivateServer own;  // not the shared one: this test kills it
    ado::Connection db;
    db.Open(own.fresh_database("lost"));
    db.Execute("CREATE TABLE t (id INT)");
    auto rs = db.Execute("SELECT * FROM t");
    EXPECT_TRUE(own.server().running());

    own.server().Kill();
    EXPECT_FALSE(own.server().running());
    try {
        db.Execute("INSERT INTO t VALUES (1)");
        FAIL() << "no error";
    } catch (const ado::DatabaseError& e) {
        // One of the texts by which the program recognises a lost server.
        const std::string& d = e.description();
        EXPECT_TRUE(d.find("MySQL server has gone away") != std::string::npos ||
                    d.find("Lost connection to MySQL server") != std::string::npos ||
                    d.find("Can't connect to MySQL server on") != std::string::npos)
            << d;
    }

    // The same option file starts it again; Stop asks it to end and waits.
    own.server().Start();
    ASSERT_TRUE(own.server().WaitUntilReady(std::chrono::seconds(60)));
    ado::Connection again;
    again.Open(own.connection_string("lost"));
    EXPECT_EQ(again.Execute("SELECT COUNT(*) FROM t")->Fields(0).Value().to_int32(), 0);
    own.server().Stop();
    EXPECT_FALSE(own.server().running());
    EXPECT_FALSE(ado::server_answers("127.0.0.1", own.port(), {}));
}

TEST(LocalServer, RunsAServerFolderWithRelativePaths) {
    // The program's layout: an option file beside its data folder, paths relative to it; the
    // folder's path holds blanks, quotes and accents, as a user's may.
    char templ[] = "/tmp/pelisk servidor 'Finanças\"-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    std::filesystem::path folder = std::filesystem::path(templ) / "Servidor";
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder / "my.ini");
        out << "[mysqld]\ndatadir=data\nsocket=mysql.sock\nskip-networking\npid-file=server.pid\n"
            << "tmpdir=..\n"
               "log-error=server.err\ninnodb_buffer_pool_size=16M\ninnodb_log_file_size=8M\n";
    }
    ado::create_data_folder(folder / "my.ini");
    EXPECT_TRUE(std::filesystem::exists(folder / "data" / "mysql"));
    ado::LocalServer server(folder / "my.ini");
    server.set_die_with_parent(true);
    server.Start();
    ASSERT_TRUE(server.WaitUntilReady(std::chrono::seconds(60)));
    EXPECT_TRUE(std::filesystem::exists(folder / "data" / "server.pid"));
    EXPECT_TRUE(ado::server_answers({}, 0, (folder / "data" / "mysql.sock").string()));
    server.Stop();
    EXPECT_FALSE(server.running());
    EXPECT_FALSE(std::filesystem::exists(folder / "data" / "server.pid"));  // a clean shutdown
    std::filesystem::remove_all(templ);
}

TEST(LocalServer, WaitingForAServerThatCannotStartEnds) {
    auto dir = std::filesystem::temp_directory_path() / "pelisk-broken-server";
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "my.cnf");
        out << "[mysqld]\ndatadir=" << (dir / "no-such-data").string()
            << "\nport=1\nbind-address=127.0.0.1\nno-such-option=1\n";
    }
    ado::LocalServer server(dir / "my.cnf");
    server.set_die_with_parent(true);
    server.Start();
    int idles = 0;
    EXPECT_FALSE(server.WaitUntilReady(std::chrono::seconds(30), [&] { ++idles; }));
    EXPECT_FALSE(server.running());
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The install tool on a disk that fills up: its server says so and waits for room without end
// (a set-up stood still without a word). The tool and what it started are ended there, and
// the failure carries the server's words. A stand-in tool of the same name comes first in PATH.
TEST(LocalServer, AnInstallWaitingForRoomOnAFullDiskEnds) {
    const auto folder = std::filesystem::temp_directory_path() / ("pelisk-full-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "bin");
    const auto tool = folder / "bin" / "mariadb-install-db";
    {
        std::ofstream out(tool);
        out << "#!/bin/sh\nsleep 300 &\necho $! > '" << (folder / "grandchild").string()
            << "'\necho \"mariadbd: Disk is full writing './ibdata1' (Errcode: 28 \\\"No space left on device\\\"). "
               "Waiting for someone to free space... (Expect up to 60 secs delay for server to continue after "
               "freeing disk space)\"\nwait\n";
    }
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    {
        std::ofstream out(folder / "my.cnf");
        out << "[mysqld]\ndatadir=data\n";
    }
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ((folder / "bin").string() + ":" + path).c_str(), 1);
    try {
        ado::create_data_folder(folder / "my.cnf");
        ADD_FAILURE() << "no failure";
    } catch (const vb::Error& e) {
        EXPECT_NE(e.description().find("No space left on device"), std::string::npos) << e.description();
    }
    ::setenv("PATH", path.c_str(), 1);
    // What the tool started is gone too (or only waits to be reaped).
    std::ifstream grandchild(folder / "grandchild");
    pid_t pid = 0;
    grandchild >> pid;
    ASSERT_GT(pid, 0);
    // The kill is sent before the failure is reported; on a busy machine the process can
    // still be on its way out (state R) for a moment after that.
    std::string line;
    for (int looks = 0; looks < 100; ++looks) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        line.clear();
        std::getline(stat, line);
        const auto end = line.rfind(')');
        if (line.empty() || (end != std::string::npos && line.substr(end + 2, 1) == "Z")) break;
        ::usleep(50 * 1000);
    }
    const auto end = line.rfind(')');
    EXPECT_TRUE(line.empty() || (end != std::string::npos && line.substr(end + 2, 1) == "Z")) << line;
    std::filesystem::remove_all(folder);
}

}  // namespace
