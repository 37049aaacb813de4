/*
 * These tests drive the registry calls against real store files in a private home, and the text
 * form beneath them on trees held in memory. Most fixture tests make keys and values through one
 * handle, then drop the cached store so that the next call reads the files as another program
 * would. Others fork writers, some killed part-way, or damage the files by hand to see what the
 * following call makes of them. The parsing, formatting and log replay tests touch no files, and
 * the autostart tests check how a Run command becomes a desktop entry.
 */
#include "platform/system/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "platform/base/capped_child_testing.h"
#include "platform/base/file_io.h"
#include "platform/system/autostart.h"
#include "platform/system/registry_text.h"
#include "platform/system/system_testing.h"

using namespace win;
namespace fs = std::filesystem;

namespace {

// Owns one handle for a scope. The calls write straight into `h`, and opening into it a second
// time does not close the handle it held. Keep one Key for each handle, since a copy would close
// the same one again.
struct Key {
    HKEY h;
    ~Key() {
        // A failed open leaves `h` empty, so there is nothing to close.
        if (h) RegCloseKey(h);
    }
};

// Gives the four bytes of a REG_DWORD, lowest first, whatever the byte order of the machine: 26
// becomes 1a 00 00 00.
std::string dword_bytes(std::uint32_t n) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((n >> (8 * i)) & 0xFF);
    return s;
}

// Reads a value that must exist. A failure is recorded with the value's name and the test goes on
// with empty data; ASSERT_EQ cannot be used here because the function returns a value.
std::string query(HKEY k, std::string_view name, DWORD* type = nullptr) {
    std::string data;
    EXPECT_EQ(RegQueryValueEx(k, name, type, &data), ERROR_SUCCESS) << name;
    return data;
}

class Registry : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each has its own home. The Keys local to a
    // test body are closed before this member is destroyed.
    win::testing::PrivateHome home;
};

}  // namespace

TEST_F(Registry, KeysMatchWithoutCaseAndKeepTheirCase) {
    Key a;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Acme\\Órgão", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &a.h,
                             &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    Key b;
    // The same path in another case and with one "\" at its end. "Órgão" against "órGÃO" also
    // needs the matching of case to cover letters outside ASCII.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\acme\\órGÃO\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &b.h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    Key c;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\ACME", 0, KEY_READ, &c.h), ERROR_SUCCESS);
    std::string name;
    // The name comes back as the first call spelled it; opening the key with another spelling did
    // not rename it.
    ASSERT_EQ(RegEnumKeyEx(c.h, 0, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, "Órgão");
    EXPECT_EQ(RegEnumKeyEx(c.h, 1, &name), ERROR_NO_MORE_ITEMS);
    Key missing;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nada", 0, KEY_READ, &missing.h), ERROR_FILE_NOT_FOUND);
    // Key relies on this: a handle left set by a failed open would be closed by the destructor.
    EXPECT_FALSE(missing.h);
    // Each root is a store of its own.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Acme", 0, KEY_READ, &missing.h), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, SubkeysListInNameOrder) {
    // Made out of order and in mixed case. Sorting by plain bytes would put "Delta" before "beta",
    // so the expected list shows that the order ignores case too.
    for (const char* n : {"beta", "Alpha", "gama", "Delta"}) {
        Key k;
        ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, std::string("S\\") + n, &k.h), ERROR_SUCCESS);
    }
    Key s;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "S", &s.h), ERROR_SUCCESS);
    std::vector<std::string> names;
    std::string name;
    // Any error ends the loop, not just the end of the list, so a failure half-way shows up as a
    // list that is too short.
    for (DWORD i = 0; RegEnumKeyEx(s.h, i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Delta", "gama"}));
}

TEST_F(Registry, ValuesKeepTypeBytesAndOrder) {
    Key k;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Acme", &k.h), ERROR_SUCCESS);
    // The length is given because the text holds zero bytes: 2 + 1 + 4 + 1 + 1 = 9. Without it the
    // string would stop at "um".
    const std::string multi("um\0dois\0\0", 9);
    ASSERT_EQ(RegSetValueEx(k.h, "", REG_SZ, "x"), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k.h, "texto", REG_SZ, "Olá \"mundo\" \\ fim"), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k.h, "bin", REG_BINARY, std::string("\x0a\xff\x00", 3)), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k.h, "num", REG_DWORD, dword_bytes(26)), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k.h, "lista", REG_MULTI_SZ, multi), ERROR_SUCCESS);
    // A zero byte inside a REG_SZ is kept: the data are bytes with a length, not text that ends at
    // the first zero.
    ASSERT_EQ(RegSetValueEx(k.h, "nul", REG_SZ, std::string("a\0b", 3)), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k.h, "vazio", REG_BINARY, ""), ERROR_SUCCESS);
    // The store is written line by line, so a line break in a name or in data has to be escaped to
    // come back unchanged.
    ASSERT_EQ(RegSetValueEx(k.h, "linha\nnome", REG_SZ, "a\r\nb"), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k.h, "TEXTO", REG_SZ, "outro"), ERROR_SUCCESS);  // the same value

    // Read back from the file, as another program would.
    reset_registry_cache_for_testing();
    Key r;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\acme", 0, KEY_READ, &r.h), ERROR_SUCCESS);
    DWORD type = 0;
    EXPECT_EQ(query(r.h, "", &type), "x");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(query(r.h, "Texto"), "outro");
    EXPECT_EQ(query(r.h, "BIN", &type), std::string("\x0a\xff\x00", 3));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(query(r.h, "num", &type), dword_bytes(26));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(query(r.h, "lista", &type), multi);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    EXPECT_EQ(query(r.h, "nul"), std::string("a\0b", 3));
    EXPECT_EQ(query(r.h, "vazio"), "");
    EXPECT_EQ(query(r.h, "linha\nnome"), "a\r\nb");
    std::vector<std::string> names;
    std::string name;
    for (DWORD i = 0; RegEnumValue(r.h, i, &name, nullptr, nullptr) == ERROR_SUCCESS; ++i) names.push_back(name);
    // Nine values were set but eight are listed: "TEXTO" replaced the data of "texto", which kept
    // its place and its first spelling.
    EXPECT_EQ(names, (std::vector<std::string>{"", "texto", "bin", "num", "lista", "nul", "vazio", "linha\nnome"}));
    // "@" stands for the default value in the text form alone. As a name in a call it is an
    // ordinary one, and no such value was made.
    EXPECT_EQ(RegQueryValueEx(r.h, "@", nullptr, nullptr), ERROR_FILE_NOT_FOUND);

    // Folded into the store file, it is text a person can read.
    ASSERT_EQ(RegFlushKey(r.h), ERROR_SUCCESS);
    auto text = vb::read_file_bytes(registry_file(HKEY_CURRENT_USER));
    ASSERT_TRUE(text.has_value());
    // Values follow in the order they were made. The number 26 is written as 0000001a, and the
    // list as hex(7), where 7 is REG_MULTI_SZ, with its zero bytes shown.
    EXPECT_NE(text->find("[Software\\Acme]\n@=sz:\"x\"\n\"texto\"=sz:\"outro\"\n\"bin\"=hex:0a,ff,00\n"
                         "\"num\"=dword:0000001a\n\"lista\"=hex(7):75,6d,00,64,6f,69,73,00,00\n"),
              std::string::npos)
        << *text;
}

TEST_F(Registry, DeletionsAndTheirRefusals) {
    Key k;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "A\\B\\C", &k.h), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k.h, "v", REG_SZ, "1"), ERROR_SUCCESS);
    // Set as "v" and deleted as "V". The second deletion finds nothing, which shows that the first
    // removed the value itself.
    EXPECT_EQ(RegDeleteValue(k.h, "V"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(k.h, "v"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "A\\B"), ERROR_ACCESS_DENIED);  // has a subkey
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "a\\b\\c"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "A\\B\\C"), ERROR_FILE_NOT_FOUND);
    // The handle of a deleted key says so.
    EXPECT_EQ(RegSetValueEx(k.h, "v", REG_SZ, "1"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueEx(k.h, "v", nullptr, nullptr), ERROR_KEY_DELETED);
    // An empty sub-key deletes the key of the handle; a root stays.
    Key b;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "A\\B", &b.h), ERROR_SUCCESS);
    // This succeeds where deleting "A\B" was refused above, because its subkey C is gone by now.
    EXPECT_EQ(RegDeleteKey(b.h, ""), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "A\\B", &k.h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
}

TEST_F(Registry, HandlesPathsAndAccess) {
    Key k;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "P", &k.h), ERROR_SUCCESS);
    Key read;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "P", 0, KEY_READ, &read.h), ERROR_SUCCESS);
    // The rights asked for at opening belong to the handle: `k` may write to this same key, `read`
    // may not.
    EXPECT_EQ(RegSetValueEx(read.h, "v", REG_SZ, "1"), ERROR_ACCESS_DENIED);
    // No value "v" exists, yet the answer is ERROR_ACCESS_DENIED and not ERROR_FILE_NOT_FOUND, so
    // the rights are checked before the value is looked up.
    EXPECT_EQ(RegDeleteValue(read.h, "v"), ERROR_ACCESS_DENIED);
    Key bad;
    // In turn: a separator at the start, an empty name in the middle, a separator alone, and a
    // control character in a name.
    for (const char* path : {"\\P", "P\\\\Q", "\\", "a\x01"})
        EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, path, &bad.h), ERROR_BAD_PATHNAME) << path;
    // One key name may hold up to 255 characters; 256 is the first length refused.
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, std::string(256, 'x'), &bad.h), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, std::string(255, 'x'), &bad.h), ERROR_SUCCESS);
    RegCloseKey(bad.h);
    // Keeps the old handle's number so that it can be tried after closing, while `read.h` is
    // cleared to stop the destructor from closing it again.
    HKEY closed = read.h;
    EXPECT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    read.h = HKEY{};
    EXPECT_EQ(RegQueryValueEx(closed, "v", nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE);
    // This number looks like a root but lies past the last one, 0x80000006.
    EXPECT_EQ(RegOpenKey(HKEY{0x80000009u}, "x", &bad.h), ERROR_INVALID_HANDLE);
    // A sub-key opened through another handle.
    Key q;
    ASSERT_EQ(RegCreateKey(k.h, "Q\\R", &q.h), ERROR_SUCCESS);
    Key again;
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "p\\q\\r", &again.h), ERROR_SUCCESS);
}

TEST_F(Registry, AStoreThatCannotBeReadIsRefusedAndKept) {
    fs::path file = registry_file(HKEY_CURRENT_USER);
    // No registry call has been made yet in this test, so the folder is made by hand before the
    // file is written.
    fs::create_directories(file.parent_path());
    // The header and the key line are well formed; the type "what" is what makes the store
    // unreadable.
    const std::string bad = "Pelisk2012 Registry 1\n\n[Software]\n\"a\"=what:1\n";
    std::ofstream(file) << bad;
    Key k;
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software", &k.h), ERROR_BADDB);
    // Creating an unrelated key is refused as well. Had it gone ahead, the store would have been
    // written without the contents that could not be read.
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Other", &k.h), ERROR_BADDB);
    EXPECT_EQ(vb::read_file_bytes(file).value_or(""), bad);
    // Mended by hand, it is read again.
    std::ofstream(file) << "Pelisk2012 Registry 1\n\n[Software]\n\"a\"=sz:\"1\"\n";
    // The cache is not reset here, so the call itself has to notice that the file has changed.
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software", &k.h), ERROR_SUCCESS);
    EXPECT_EQ(query(k.h, "a"), "1");
}

TEST_F(Registry, ChangesGoToTheLogAndAreFoldedIntoTheStoreFile) {
    Key k;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Log", &k.h), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k.h, "a", REG_SZ, "1"), ERROR_SUCCESS);
    fs::path log = fs::path(registry_file(HKEY_CURRENT_USER)).replace_extension(".log");
    // The log has a header and then one line for each change: K makes a key, and V sets a value,
    // with a tab between the key's path and the value.
    EXPECT_EQ(vb::read_file_bytes(log).value_or(""), "Pelisk2012 Registry Log 1\nK Log\nV Log\t\"a\"=sz:\"1\"\n");
    // A line that a lost write left incomplete is not read, and the next writer drops it.
    {
        // Adds the start of a V line with neither its closing quote nor its line end, as a write
        // cut short would leave it.
        std::ofstream out(log, std::ios::app);
        out << "V Log\t\"b\"=sz:\"tor";
    }
    reset_registry_cache_for_testing();
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Log", &k.h), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(k.h, "b", nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegSetValueEx(k.h, "c", REG_SZ, "3"), ERROR_SUCCESS);
    EXPECT_EQ(vb::read_file_bytes(log).value_or("").find("tor"), std::string::npos);
    // Many changes fold the log into the store file by themselves.
    std::string big(1000, 'x');
    // Each round logs more than 1000 bytes, so 200 rounds would leave a log of over 200000. A size
    // below 70000 afterwards shows that it was folded on the way.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(RegSetValueEx(k.h, "big", REG_SZ, big + std::to_string(i)), ERROR_SUCCESS);
    EXPECT_LT(fs::file_size(log), 70000u);
    reset_registry_cache_for_testing();
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Log", &k.h), ERROR_SUCCESS);
    EXPECT_EQ(query(k.h, "big"), big + "199");
    // "c" was set before the folding, so it must have been carried from the log into the store
    // file.
    EXPECT_EQ(query(k.h, "c"), "3");
}

TEST(RegistryText, ALogAppliedTwiceChangesNothing) {
    // A program killed between writing the store file and starting a new log leaves the old
    // log beside a store file that already holds it.
    const char* log[] = {"V K\t\"a\"=sz:\"1\"", "D K", "K K\\T", "V K\\T\t@=dword:00000002", "X K\\T\t@",
                         "V L\t\"x\"=hex:01"};
    // From an empty tree, "D K" removes K with its value, "K K\T" makes both keys again, and X
    // takes the default value back out of K\T. "V L" makes L by itself, without a K line before
    // it.
    reg::Key once;
    for (const char* line : log) reg::apply_change(once, reg::parse_change(line).value());
    // Goes through the text so that the second replay starts from what a store file would hold.
    reg::Key twice = reg::parse_store(reg::format_store(once)).value();
    // The replay begins on a tree that already has K\T. "D K" must therefore remove K with
    // everything under it, or the lines that follow would not end in the same tree.
    for (const char* line : log) reg::apply_change(twice, reg::parse_change(line).value());
    EXPECT_EQ(reg::format_store(twice), reg::format_store(once));
    EXPECT_EQ(reg::format_store(once), "Pelisk2012 Registry 1\n\n[K]\n[K\\T]\n[L]\n\"x\"=hex:01\n");
    // In turn: a V with no value, an X naming no value, an empty path, a D with a value after it,
    // an unknown letter, and an empty name inside a path.
    for (const char* bad : {"V K", "X K\t", "K ", "D K\t\"a\"", "Z K", "V K\\\\L\t@=sz:\"1\""})
        EXPECT_FALSE(reg::parse_change(bad).has_value()) << bad;
}

TEST_F(Registry, TwoProgramsWritingAtOnceLoseNothing) {
    constexpr int programs = 4, each = 60;
    std::vector<pid_t> children;
    for (int p = 0; p < programs; ++p) {
        pid_t pid = ::fork();
        if (pid == 0) {
            // The fork copied the parent's memory; the reset makes each child work from the files,
            // as a separate program does.
            reset_registry_cache_for_testing();
            for (int i = 0; i < each; ++i) {
                HKEY k;
                // A child leaves through _exit, so it neither runs the fixture's destructor, which
                // belongs to the parent, nor carries on with the parent's tests. The exit code
                // tells which call failed.
                if (RegCreateKey(HKEY_CURRENT_USER, "Shared", &k) != ERROR_SUCCESS) ::_exit(1);
                // The names never clash between children, for example "p2_17", so a missing one is
                // a lost write and not an overwritten one.
                std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
                if (RegSetValueEx(k, name, REG_SZ, name) != ERROR_SUCCESS) ::_exit(2);
                RegCloseKey(k);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t c : children) {
        int status = 0;
        ::waitpid(c, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Key k;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Shared", &k.h), ERROR_SUCCESS);
    std::set<std::string> seen;
    std::string name, data;
    for (DWORD i = 0; RegEnumValue(k.h, i, &name, nullptr, &data) == ERROR_SUCCESS; ++i) {
        EXPECT_EQ(name, data);
        seen.insert(name);
    }
    // 4 programs with 60 values each make 240 different names.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(programs * each));
}

TEST_F(Registry, AProgramKilledInMidWriteLeavesThePreviousStore) {
    Key k;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Kept", &k.h), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k.h, "before", REG_SZ, "yes"), ERROR_SUCCESS);
    // The wait before the kill grows by 17 ms a round, from 30 ms to 98 ms, so that the kills land
    // at different points of the child's work.
    for (int round = 0; round < 5; ++round) {
        pid_t pid = ::fork();
        if (pid == 0) {
            reset_registry_cache_for_testing();
            HKEY w;
            RegCreateKey(HKEY_CURRENT_USER, "Busy", &w);
            std::string big(20000, 'x');
            // Never ends by itself. The 50 names are used in turn, so the store stays near 1 MB
            // while the log keeps growing by about 20 kB a write, which makes folding frequent.
            for (int i = 0;; ++i) RegSetValueEx(w, "v" + std::to_string(i % 50), REG_SZ, big + std::to_string(i));
        }
        ::usleep(static_cast<useconds_t>(30000 + round * 17000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // The parent forgets what it had read and has to open whatever the killed child left on
        // the disk.
        reset_registry_cache_for_testing();
        Key r;
        ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Kept", &r.h), ERROR_SUCCESS) << round;
        EXPECT_EQ(query(r.h, "before"), "yes");
    }
    // The next writer drops what a killed one left half-written; folding the log into the
    // store file clears the temporary files a killed fold left.
    ASSERT_EQ(RegSetValueEx(k.h, "after", REG_SZ, "ok"), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(k.h), ERROR_SUCCESS);
    // Only the store file, its log and its lock may remain; any other name is a leftover of a
    // killed fold.
    for (const auto& e : fs::directory_iterator(registry_folder())) {
        std::string n = e.path().filename().string();
        EXPECT_TRUE(n == "HKEY_CURRENT_USER.registry" || n == "HKEY_CURRENT_USER.log" ||
                    n == "HKEY_CURRENT_USER.lock")
            << n;
    }
}

TEST_F(Registry, TheRunValueMakesAndRemovesTheAutostartEntry) {
    // The program's file has no ".exe" and its folder has a space in its name. The command below
    // names it the Windows way, unquoted, and must still lead to this file.
    fs::path program = home.folder() / "Meus Programas" / "fintaro";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\n";
    Key run;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", &run.h),
              ERROR_SUCCESS);
    std::string command = home.folder().string() + "/Meus Programas\\fintaro.exe /m";
    ASSERT_EQ(RegSetValueEx(run.h, "Fintaro", REG_SZ, command), ERROR_SUCCESS);
    fs::path entry = home.folder() / ".config" / "autostart" / "Fintaro.desktop";
    auto text = vb::read_file_bytes(entry);
    ASSERT_TRUE(text.has_value());
    // The path is the real file's, quoted because of its space, and the argument "/m" stays
    // outside the quotes.
    EXPECT_NE(text->find("\nExec=\"" + program.string() + "\" /m\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("\nName=Fintaro\n"), std::string::npos);
    // The value reads back as written.
    EXPECT_EQ(query(run.h, "fintaro"), command);

    // A user's own entry of another name stays; ours goes with the value.
    std::ofstream(home.folder() / ".config" / "autostart" / "Outro.desktop") << "[Desktop Entry]\n";
    // A binary value under Run is not a command. Setting it leaves the user's file alone, and so
    // does deleting it.
    ASSERT_EQ(RegSetValueEx(run.h, "Outro", REG_BINARY, "x"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValue(run.h, "Outro"), ERROR_SUCCESS);
    EXPECT_TRUE(fs::exists(home.folder() / ".config" / "autostart" / "Outro.desktop"));
    ASSERT_EQ(RegDeleteValue(run.h, "FINTARO"), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(entry));

    // Other roots and keys make no entries.
    Key other;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", &other.h),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(other.h, "Fintaro", REG_SZ, command), ERROR_SUCCESS);
    // The entry was removed just above, so if it existed now, the HKEY_LOCAL_MACHINE value would
    // have made it.
    EXPECT_FALSE(fs::exists(entry));
}

TEST(Autostart, RunCommandsAreReadAsWindowsReadsThem) {
    win::testing::PrivateHome home;
    std::string h = home.folder().string();
    fs::create_directories(home.folder() / "Meus Programas");
    std::ofstream(home.folder() / "Meus Programas" / "app") << "";
    std::ofstream(home.folder() / "Meus Programas" / "tool.exe") << "";
    using V = std::vector<std::string>;
    // An empty `argv` means that the command is refused. ".exe" is dropped when only the file
    // without it exists, and kept when that file exists or when neither does. Without quotes, a
    // path with spaces is matched against the files present. A drive path with no counterpart
    // here, a blank command and one holding a line break are refused.
    struct Case {
        std::string command;
        std::optional<V> argv;
    } cases[] = {
        {h + "\\Meus Programas\\app.exe /m", V{h + "/Meus Programas/app", "/m"}},
        {h + "/Meus Programas/tool.exe  -a  b", V{h + "/Meus Programas/tool.exe", "-a", "b"}},
        {"\"" + h + "/Meus Programas/app\" \"x y\"", V{h + "/Meus Programas/app", "x y"}},
        {"/nowhere/prog.exe /m", V{"/nowhere/prog.exe", "/m"}},
        {"C:\\Arquivos\\app.exe /m", std::nullopt},
        {"   ", std::nullopt},
        {"/bin/app\n/bin/evil", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(win::run_command_argv(c.command), c.argv) << c.command;

    std::string text = win::autostart_entry_text("A\\b", {"/p/a b", "100%", "$HOME", "x\"y\\z"});
    EXPECT_NE(text.find("Name=A\\\\b\n"), std::string::npos) << text;
    // Two layers of escaping apply to Exec. Quoting an argument turns $ into \$, and the entry's
    // string rules then double each backslash, giving \\$; a single backslash thus ends as four. A
    // % is doubled and needs no quotes. Name has the second layer alone.
    EXPECT_NE(text.find("Exec=\"/p/a b\" 100%% \"\\\\$HOME\" \"x\\\\\"y\\\\\\\\z\"\n"), std::string::npos) << text;
}

TEST(RegistryText, RoundTripsEveryNameAndValue) {
    reg::Key root;
    // "]" and "[" also mark the ends of a key line, so a name that holds them tests where the line
    // is cut.
    reg::Key& k = root.add_subkey("Software").add_subkey("Ac]me [x]");
    k.values.push_back({"", 1, "padrão"});
    k.values.push_back({"a\"b\\c=d", 1, "\"q\"\\"});
    k.values.push_back({"ctl\x01\x7f", 1, "tab\tcr\r"});
    // The byte ff cannot occur in UTF-8, yet the name must come back byte for byte. The lengths
    // are given because of the zero byte in the data.
    k.values.push_back({std::string("bad\xff", 4), 3, std::string("\x00\xff", 2)});
    k.values.push_back({"d", 4, dword_bytes(0xFFFFFFFFu)});
    // Two bytes under the REG_DWORD type do not fit the eight-digit dword form, but type and
    // length must both survive.
    k.values.push_back({"short", 4, "ab"});
    k.values.push_back({"q", 11, std::string(8, '\x01')});
    // A value really named "@" must stay distinct from the default value, which is the first one
    // here.
    k.values.push_back({"@", 2, "%PATH%"});
    root.values.push_back({"at root", 1, "r"});
    root.add_subkey("Vazia");
    std::string text = reg::format_store(root);
    auto back = reg::parse_store(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(reg::format_store(*back), text);
    const reg::Key* k2 = back->find_subkey("SOFTWARE")->find_subkey("ac]ME [X]");
    ASSERT_NE(k2, nullptr);
    ASSERT_EQ(k2->values.size(), k.values.size());
    // The texts can be equal even if writing and reading lose the same thing, so each field is
    // also compared with the tree it came from.
    for (std::size_t i = 0; i < k.values.size(); ++i) {
        EXPECT_EQ(k2->values[i].name, k.values[i].name);
        EXPECT_EQ(k2->values[i].type, k.values[i].type);
        EXPECT_EQ(k2->values[i].data, k.values[i].data);
    }
    // A key with neither values nor subkeys still gets its line in the store.
    EXPECT_NE(back->find_subkey("vazia"), nullptr);
}

TEST(RegistryText, MalformedTextsAreRefused) {
    const std::string head = "Pelisk2012 Registry 1\n";
    // Each body breaks one rule, among them: an open quote, a dword without eight digits, a bad
    // hex digit, a comma at the end, a type that is no number, a default value written as "" and
    // not as @, an unknown escape, and a line that is no value.
    for (std::string body : {"\"a\"=sz:\"1\"\n",  // a value before any key
                             "[K]\n\"a\"=sz:\"1\n", "[K]\n\"a\"=dword:123\n", "[K]\n\"a\"=hex:0g\n",
                             "[K]\n\"a\"=hex:0a,\n", "[K]\n\"a\"=hex(x):00\n", "[K]\n\"\"=sz:\"1\"\n",
                             "[K]\n\"a\"=sz:\"1\"\n\"A\"=sz:\"2\"\n",  // the same value twice
                             "[K\\\\L]\n", "[K\n", "[K]\n\"a\"=sz:\"\\q\"\n", "[K]\nplain\n"}) {
        EXPECT_FALSE(reg::parse_store(head + body).has_value()) << body;
    }
    EXPECT_FALSE(reg::parse_store("REGEDIT4\n").has_value());
    EXPECT_FALSE(reg::parse_store("").has_value());
    // Lines starting with ";", empty lines and CRLF line ends are accepted.
    auto ok = reg::parse_store(head + "; a note\r\n\r\n[K]\r\n@=sz:\"1\"\r\n");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->find_subkey("k")->values.at(0).data, "1");
}

// A deep key's line names the key above it by depth, not by its whole path: the store grows
// with what it holds. A store that needs no such line is still written as version 1, and a
// version 1 store (whole paths on every line) still reads.
TEST(RegistryText, ADeepKeyKeepsTheStoreLinear) {
    reg::Key root;
    reg::Key* k = &root;
    const std::size_t depth = 500;
    const std::string name(200, 'n');
    for (std::size_t i = 0; i < depth; ++i) k = &k->add_subkey(name + std::to_string(i));
    k->values.push_back({"fundo", 1, "sim"});
    // This key sorts after the deep branch, so its line has to lead from 500 levels down back to
    // the root.
    root.add_subkey("Outra").values.push_back({"", 1, "x"});
    const std::string text = reg::format_store(root);
    EXPECT_EQ(text.rfind("Pelisk2012 Registry 2\n", 0), 0u);
    // The limit is 500 * 216 + 4096 = 112096 bytes. With the whole path on each line the text
    // would take about 25 million.
    EXPECT_LT(text.size(), depth * (name.size() + 16) + 4096);
    auto back = reg::parse_store(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(reg::format_store(*back), text);
    const reg::Key* b = &*back;
    // Stops at the first missing level, so that the assertion after it reports the failure and no
    // null pointer is followed.
    for (std::size_t i = 0; i < depth && b; ++i) b = b->find_subkey(name + std::to_string(i));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->values.size(), 1u);
    EXPECT_EQ(b->values[0].data, "sim");
    EXPECT_EQ(back->find_subkey("outra")->values.at(0).data, "x");

    // A shallow store stays version 1; the whole-path form is read in either version.
    reg::Key shallow;
    shallow.add_subkey("A").add_subkey("B").values.push_back({"v", 1, "1"});
    EXPECT_EQ(reg::format_store(shallow), "Pelisk2012 Registry 1\n\n[A]\n[A\\B]\n\"v\"=sz:\"1\"\n");
    // "[\2\C\D]" keeps two levels of the line before it, A\B, and adds C\D, giving A\B\C\D.
    // "[\0\E]" keeps none and makes E under the root; the same form is refused below when no key
    // line comes before it.
    auto v2 = reg::parse_store("Pelisk2012 Registry 2\n\n[A\\B]\n[\\2\\C\\D]\n@=sz:\"d\"\n[\\0\\E]\n");
    ASSERT_TRUE(v2.has_value());
    EXPECT_EQ(v2->find_subkey("a")->find_subkey("b")->find_subkey("c")->find_subkey("d")->values.at(0).data, "d");
    EXPECT_NE(v2->find_subkey("e"), nullptr);
    // The short form is no part of version 1, and names no depth beyond the previous line's.
    for (const char* bad : {"Pelisk2012 Registry 1\n\n[A]\n[\\1\\B]\n", "Pelisk2012 Registry 2\n\n[A]\n[\\2\\B]\n",
                            "Pelisk2012 Registry 2\n\n[\\0\\B]\n", "Pelisk2012 Registry 2\n\n[A]\n[\\x\\B]\n",
                            "Pelisk2012 Registry 2\n\n[A]\n[\\\\B]\n"})
        EXPECT_FALSE(reg::parse_store(bad).has_value()) << bad;
}

// No key is made deeper than 512 levels below its root; the store stays as it was.
TEST_F(Registry, KeysDeeperThanTheLimitAreNotMade) {
    std::string deep = "Software";
    // "Software" is the first level and the loop adds 511 more, which makes exactly 512.
    for (int i = 1; i < 512; ++i) deep += "\\k";
    Key k;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, deep, &k.h), ERROR_SUCCESS);
    Key k2;
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, deep + "\\k", &k2.h), ERROR_BAD_PATHNAME);
    // The depth counts from the root and not from the handle, so a path of a single name is
    // refused here.
    EXPECT_EQ(RegCreateKey(k.h, "k", &k2.h), ERROR_BAD_PATHNAME);
    EXPECT_FALSE(k2.h);
    EXPECT_EQ(RegSetValueEx(k.h, "v", REG_SZ, std::string("1")), ERROR_SUCCESS);
    // The deepest key allowed must also pass through the store file's text, not just the log.
    EXPECT_EQ(RegFlushKey(k.h), ERROR_SUCCESS);
    EXPECT_EQ(query(k.h, "v"), "1");
}

// A pipe in place of a root's store file or change log makes the root unreadable
// (ERROR_BADDB) at once; no call waits for a writer (each case in a capped child).
TEST_F(Registry, APipeInPlaceOfTheFilesIsRefusedAtOnce) {
    {
        Key k;
        ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Acme", &k.h), ERROR_SUCCESS);
        // Setting up leaves both a store file and a log on the disk, as the loop moves each aside
        // in turn.
        ASSERT_EQ(RegFlushKey(k.h), ERROR_SUCCESS);
    }
    const fs::path folder = registry_folder();
    for (const char* name : {"HKEY_CURRENT_USER.registry", "HKEY_CURRENT_USER.log"}) {
        SCOPED_TRACE(name);
        const fs::path file = folder / name;
        const fs::path kept = folder / "kept";
        fs::rename(file, kept);
        // Opening a pipe to read normally waits until somebody opens it to write, and nobody does
        // here.
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        // The child reports through its exit code, because a failed expectation inside it would
        // not reach the parent. If the call hung, the child would not exit with 0 and the check
        // below would fail.
        auto outcome = vb::testing::run_capped(
            [&] {
                HKEY h{};
                const LONG r = RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Acme", 0, KEY_READ, &h);
                if (h) RegCloseKey(h);
                return r == ERROR_BADDB ? 0 : 1;
            },
            std::size_t(256) << 20, 20);
        EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
        // Puts the real file back, so that in the next round the other file is the only one
        // replaced.
        fs::remove(file);
        fs::rename(kept, file);
    }
}
