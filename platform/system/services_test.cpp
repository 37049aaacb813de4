/*
 * Drives the service table and the Windows-style calls against real processes. The program serves
 * as its own test service: toy() registers a command that runs this same binary with an
 * environment variable set, and a static initialiser then turns that run into a small socket
 * server. Two files in the service's folder steer it: "sock" appears once it has bound, and
 * "ready" lets it greet and so pass the readiness check. Since start and control calls do not
 * wait, later states are polled with eventually().
 */
#include "platform/system/services.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/base/file_io.h"
#include "platform/data/local_server.h"
#include "platform/system/processes.h"
#include "platform/system/system_testing.h"

using namespace win;
namespace fs = std::filesystem;

namespace {

using win::testing::eventually;

// Closes the handle at scope end, also when an ASSERT leaves the test early. Locals go in reverse
// order, so a service handle declared after its manager is closed before it. Do not copy one: both
// copies would close the same handle.
struct Handle {
    SC_HANDLE h;
    ~Handle() {
        if (h) CloseServiceHandle(h);
    }
};

// A small service, this test program itself: run with PELISK_TOY_SERVICE set it listens on
// the socket "sock" in its folder and, once a file "ready" is there, greets who connects.
[[noreturn]] void toy_service_main() {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // A relative name, so the socket lands in the working folder that toy() sets, where the
    // readiness check looks for it.
    std::strcpy(a.sun_path, "sock");
    // bind fails if a "sock" file is left from an earlier run, and the process then exits with 3;
    // tests must delete it before a restart. Listening comes before the wait for "ready", so
    // callers can connect but get no greeting, which holds the service in StartPending.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 5) != 0) ::_exit(3);
    while (::access("ready", F_OK) != 0) ::usleep(20000);
    // There is no way out of this loop: the service ends only by a signal.
    for (;;) {
        int c = ::accept(fd, nullptr, nullptr);
        if (c >= 0) {
            ::send(c, "hi", 2, MSG_NOSIGNAL);  // a caller gone meanwhile is no reason to end
            ::close(c);
        }
    }
}

// Runs during static initialisation, before main, so the child never gets to run the tests itself.
// The order against other files' initialisers is not fixed, which is why toy_service_main keeps to
// plain system calls.
[[maybe_unused]] const bool toy_service = [] {
    if (std::getenv("PELISK_TOY_SERVICE")) toy_service_main();
    return false;
}();

ServiceDefinition toy(const fs::path& folder, const std::string& name) {
    ServiceDefinition d;
    d.name = name;
    // A definition has no field for the environment, so env sets the variable; it then execs the
    // program, keeping the same pid. The link is resolved here because inside env /proc/self/exe
    // would name env.
    d.command = {"env", "PELISK_TOY_SERVICE=1", fs::read_symlink("/proc/self/exe").string()};
    d.working_folder = folder;
    d.ready = "unix:" + (folder / "sock").string();
    return d;
}

// A failed query gives 0, which is no service state (they run from 1 to 7), so it cannot pass for
// one in a comparison.
DWORD status_of(SC_HANDLE s) {
    SERVICE_STATUS st;
    return QueryServiceStatus(s, &st) ? st.dwCurrentState : 0;
}

// GoogleTest builds a new fixture for each test, so every test gets its own home, which outlives
// the handles local to the test body.
class Services : public ::testing::Test {
protected:
    win::testing::PrivateHome home;
};

}  // namespace

TEST_F(Services, TheTableKeepsDefinitionsAndMatchesNamesWithoutCase) {
    ServiceDefinition d;
    d.name = "Fintaro";
    d.display_name = "Servidor de dados";
    // The space in the path is there for the quoting check on lpBinaryPathName below.
    d.command = {"/usr/sbin/mariadbd", "--defaults-file=/opt/Fin taro/my.ini"};
    d.start_type = SERVICE_DEMAND_START;
    ASSERT_TRUE(RegisterService(d));
    auto got = FindService("FINTARO");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->name, "Fintaro");
    EXPECT_EQ(got->command, d.command);
    EXPECT_EQ(ListServices().size(), 1u);

    Handle m{OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
    ASSERT_TRUE(m.h);
    std::vector<ENUM_SERVICE_STATUS> list;
    ASSERT_TRUE(EnumServicesStatus(m.h, SERVICE_WIN32, SERVICE_STATE_ALL, &list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].lpDisplayName, "Servidor de dados");
    EXPECT_EQ(list[0].ServiceStatus.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    // The vector still holds the entry from the call before, so this also shows that the result
    // replaces the old content and is not appended.
    ASSERT_TRUE(EnumServicesStatus(m.h, SERVICE_WIN32, SERVICE_ACTIVE, &list));
    EXPECT_TRUE(list.empty());

    Handle s{OpenService(m.h, "fintaro", SERVICE_ALL_ACCESS)};
    ASSERT_TRUE(s.h);
    QUERY_SERVICE_CONFIG c;
    ASSERT_TRUE(QueryServiceConfig(s.h, &c));
    EXPECT_EQ(c.dwStartType, static_cast<DWORD>(SERVICE_DEMAND_START));
    // Only the argument with a space is quoted, and as a whole, option name included.
    EXPECT_EQ(c.lpBinaryPathName, "/usr/sbin/mariadbd \"--defaults-file=/opt/Fin taro/my.ini\"");
    // Only the start type changes.
    ASSERT_TRUE(ChangeServiceConfig(s.h, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr));
    got = FindService("Fintaro");
    EXPECT_EQ(got->start_type, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(got->display_name, d.display_name);
    EXPECT_EQ(got->command, d.command);
    // SERVICE_BOOT_START is 0, which must be refused as a start type and not be taken for "no
    // change", which is 0xFFFFFFFF.
    EXPECT_FALSE(ChangeServiceConfig(s.h, SERVICE_NO_CHANGE, SERVICE_BOOT_START, SERVICE_NO_CHANGE, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Access asked for is access given.
    Handle q{OpenService(m.h, "Fintaro", SERVICE_QUERY_STATUS)};
    EXPECT_FALSE(StartService(q.h, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    EXPECT_FALSE(OpenService(m.h, "Nenhum", SERVICE_ALL_ACCESS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_EQ(ServiceState("Nenhum"), 0u);
    EXPECT_FALSE(OpenSCManager("\\\\outro", nullptr, SC_MANAGER_ALL_ACCESS));

    d.command = {"sh", "-c", "a\nb"};
    std::string error;
    EXPECT_FALSE(RegisterService(d, &error));
    // The command is valid again, so only the slash in the name can cause the next refusal.
    d.command = {"sh"};
    d.name = "a/b";
    EXPECT_FALSE(RegisterService(d, &error));
    // Found under another case, and still there after the refused registration under its name; the
    // second removal fails because the entry is gone.
    EXPECT_TRUE(RemoveService("FINTARO"));
    EXPECT_FALSE(RemoveService("Fintaro"));
}

TEST_F(Services, StatesFollowTheProcess) {
    fs::path folder = home.folder() / "toy";
    fs::create_directories(folder);
    ASSERT_TRUE(RegisterService(toy(folder, "Toy")));
    Handle m{OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
    Handle s{OpenService(m.h, "toy", SERVICE_ALL_ACCESS)};
    ASSERT_TRUE(s.h);
    EXPECT_EQ(status_of(s.h), static_cast<DWORD>(SERVICE_STOPPED));
    SERVICE_STATUS st;
    EXPECT_FALSE(ControlService(s.h, SERVICE_CONTROL_STOP, &st));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));

    ASSERT_TRUE(StartService(s.h, 0, nullptr));
    // No race here: without the "ready" file the child cannot greet, however fast it starts.
    EXPECT_EQ(status_of(s.h), static_cast<DWORD>(SERVICE_START_PENDING));
    EXPECT_FALSE(StartService(s.h, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));
    // Listening but not greeting yet: still starting, and a stop is not taken.
    ASSERT_TRUE(eventually([&] { return fs::exists(folder / "sock"); }));
    EXPECT_EQ(status_of(s.h), static_cast<DWORD>(SERVICE_START_PENDING));
    EXPECT_FALSE(ControlService(s.h, SERVICE_CONTROL_STOP, &st));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_CANNOT_ACCEPT_CTRL));
    // The child looks for this file every 20 ms, then greets, and the next readiness check can
    // pass.
    std::ofstream(folder / "ready") << "";
    ASSERT_TRUE(eventually([&] { return status_of(s.h) == SERVICE_RUNNING; }));

    ASSERT_TRUE(ControlService(s.h, SERVICE_CONTROL_PAUSE, &st));
    ASSERT_TRUE(eventually([&] { return status_of(s.h) == SERVICE_PAUSED; }));
    EXPECT_FALSE(ControlService(s.h, SERVICE_CONTROL_PAUSE, &st));
    ASSERT_TRUE(ControlService(s.h, SERVICE_CONTROL_CONTINUE, &st));
    ASSERT_TRUE(eventually([&] { return status_of(s.h) == SERVICE_RUNNING; }));
    EXPECT_FALSE(ControlService(s.h, SERVICE_CONTROL_CONTINUE, &st));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_CANNOT_ACCEPT_CTRL));

    // A service whose process ended by itself reads Stopped.
    auto pid = ServiceProcess("Toy");
    ASSERT_TRUE(pid.has_value());
    ::kill(*pid, SIGKILL);
    ASSERT_TRUE(eventually([&] { return status_of(s.h) == SERVICE_STOPPED; }));
    EXPECT_FALSE(ServiceProcess("Toy").has_value());

    // Started again, stopped; a stopped service can be removed, a running one not.
    fs::remove(folder / "sock");
    // Both files must go: a leftover "sock" would make bind fail and the wait below pass at once,
    // and a leftover "ready" would let the service greet straight away.
    fs::remove(folder / "ready");
    ASSERT_TRUE(StartService(s.h, 0, nullptr));
    ASSERT_TRUE(eventually([&] { return fs::exists(folder / "sock"); }));
    ::kill(*ServiceProcess("Toy"), SIGKILL);
    ASSERT_TRUE(eventually([&] { return status_of(s.h) == SERVICE_STOPPED; }));
    // SIGKILL leaves the socket file behind, so it is deleted again before the next start.
    fs::remove(folder / "sock");
    // Made before the start this time, so the service reaches Running with no further step.
    std::ofstream(folder / "ready") << "";
    ASSERT_TRUE(StartService(s.h, 0, nullptr));
    ASSERT_TRUE(eventually([&] { return status_of(s.h) == SERVICE_RUNNING; }));
    EXPECT_FALSE(RemoveService("Toy"));
    ASSERT_TRUE(ControlService(s.h, SERVICE_CONTROL_STOP, &st));
    EXPECT_FALSE(ControlService(s.h, SERVICE_CONTROL_STOP, &st));  // stop-pending or gone
    EXPECT_TRUE(StopServiceAndWait("Toy", std::chrono::seconds(30)));
    EXPECT_EQ(status_of(s.h), static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_TRUE(RemoveService("Toy"));
}

TEST_F(Services, AReusedPidReadsStopped) {
    ASSERT_TRUE(RegisterService(ServiceDefinition{"Sleeper", "", {"sleep", "600"}, {}, SERVICE_DEMAND_START, ""}));
    Handle m{OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
    Handle s{OpenService(m.h, "Sleeper", SERVICE_ALL_ACCESS)};
    ASSERT_TRUE(StartService(s.h, 0, nullptr));
    EXPECT_EQ(status_of(s.h), static_cast<DWORD>(SERVICE_RUNNING));  // no readiness check: up at once
    // Kept now, because once the pid file is altered ServiceProcess no longer finds the sleeper,
    // and the kill at the end needs its pid.
    auto pid = ServiceProcess("Sleeper");
    ASSERT_TRUE(pid.has_value());
    // Its pid file and log are the user's alone.
    EXPECT_EQ(fs::status(services_state_folder()).permissions() & fs::perms::all, fs::perms::owner_all);
    // The pid file now names a live process of another start time: this test itself.
    fs::path pid_file;
    for (const auto& e : fs::directory_iterator(services_state_folder()))
        if (e.path().extension() == ".pid") pid_file = e.path();
    ASSERT_FALSE(pid_file.empty());
    std::string text = vb::read_file_bytes(pid_file).value_or("");
    std::string me = "pid=" + std::to_string(::getpid());
    // Swaps the first line only and keeps the rest, the recorded start time included. With
    // "pid=4711" the newline is at index 8, so 8 characters are replaced. The pid is then alive
    // but its start time does not match.
    text.replace(0, text.find('\n'), me);
    ASSERT_TRUE(vb::write_file_atomic(pid_file, text));
    EXPECT_EQ(status_of(s.h), static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_FALSE(ServiceProcess("Sleeper").has_value());
    SERVICE_STATUS st;
    EXPECT_FALSE(ControlService(s.h, SERVICE_CONTROL_STOP, &st));  // never signals this program
    ::kill(*pid, SIGTERM);
}

TEST_F(Services, ADisabledServiceDoesNotStartAndABadProgramFails) {
    ASSERT_TRUE(RegisterService(ServiceDefinition{"Off", "", {"sleep", "600"}, {}, SERVICE_DISABLED, ""}));
    ASSERT_TRUE(RegisterService(ServiceDefinition{"Bad", "", {"/no/such/program"}, {}, SERVICE_AUTO_START, ""}));
    Handle m{OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
    Handle off{OpenService(m.h, "Off", SERVICE_ALL_ACCESS)};
    EXPECT_FALSE(StartService(off.h, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DISABLED));
    Handle bad{OpenService(m.h, "Bad", SERVICE_ALL_ACCESS)};
    // The missing program is reported by StartService itself, not only by a later state.
    EXPECT_FALSE(StartService(bad.h, 0, nullptr));
    EXPECT_EQ(status_of(bad.h), static_cast<DWORD>(SERVICE_STOPPED));
}

TEST(ServicesMariaDb, APrivateServerStartsAsAServiceAndStops) {
    win::testing::PrivateHome home;
    // Declared after the home, so it is set up inside it and torn down before it. The test
    // registers nothing itself and opens the service by the name given here.
    win::testing::MariaDbService db("Fintaro");
    Handle m{OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
    Handle s{OpenService(m.h, "FINTARO", SERVICE_ALL_ACCESS)};
    ASSERT_TRUE(s.h);
    ASSERT_TRUE(StartService(s.h, 0, nullptr));
    // Read straight after the start, since the pending state soon passes; it is checked only after
    // the wait, whose failure message carries the server's log.
    bool pending_seen = status_of(s.h) == SERVICE_START_PENDING;
    ASSERT_TRUE(eventually([&] { return status_of(s.h) == SERVICE_RUNNING; }, std::chrono::seconds(60)))
        << vb::read_file_bytes(service_log_file("Fintaro")).value_or("");
    EXPECT_TRUE(pending_seen);
    EXPECT_TRUE(ado::server_answers("", 0, db.socket()));
    EXPECT_TRUE(StopServiceAndWait("Fintaro", std::chrono::seconds(60)));
    // Asks at the server's own socket, so the stop is confirmed apart from what the service state
    // says.
    EXPECT_FALSE(ado::server_answers("", 0, db.socket()));
}
