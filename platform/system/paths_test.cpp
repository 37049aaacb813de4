#include "platform/system/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "platform/system/system_testing.h"

namespace fs = std::filesystem;

TEST(Paths, BackslashesAreSlashesAndDriveLettersNameNothing) {
    struct Case {
        const char* given;
        const char* expected;  // null: names nothing
    } cases[] = {
        {"/opt/fintaro\\Servidor\\my.ini", "/opt/fintaro/Servidor/my.ini"},
        {"relativo\\x.txt", "relativo/x.txt"},
        {"/a/b", "/a/b"},
        {"C:\\Windows", nullptr},
        {"c:", nullptr},
        {"Z:/x", nullptr},
        {"", nullptr},
        {"1:\\x", "1:/x"},  // not a drive letter
    };
    for (const auto& c : cases) {
        auto p = win::native_path(c.given);
        if (!c.expected)
            EXPECT_FALSE(p.has_value()) << c.given;
        else
            EXPECT_EQ(p.value_or("?"), fs::path(c.expected)) << c.given;
    }
}

TEST(Paths, ThePrivateTemporaryFolderIsOursAlone) {
    win::testing::PrivateHome home;
    auto dir = win::private_temp_folder();
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(*dir, home.folder() / "run" / "fintaro");
    struct stat st {};
    ASSERT_EQ(::stat(dir->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(win::Environ("temp"), dir->string());
    EXPECT_EQ(win::Environ("UserProfile"), home.folder().string());

    // Without a runtime folder: one named by the user under TMPDIR.
    ::unsetenv("XDG_RUNTIME_DIR");
    const char* old_tmp = std::getenv("TMPDIR");
    std::string saved = old_tmp ? old_tmp : "";
    fs::path tmp = home.folder() / "tmp";
    fs::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    auto other = win::private_temp_folder();
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(*other, tmp / ("fintaro-" + std::to_string(::getuid())));

    // A folder that others may enter is closed first.
    fs::remove(*other);
    fs::create_directory(*other);
    fs::permissions(*other, fs::perms::all, fs::perm_options::replace);
    ASSERT_TRUE(win::private_temp_folder().has_value());
    ::stat(other->c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    if (old_tmp)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// Another user who made our usual name in the shared folder first (a folder of theirs, or
// a link to somewhere of theirs) neither stops us nor gets our files: the process works in
// a fresh folder of its own, the same for every call, and removes it as it ends.
TEST(Paths, AUsualTemporaryNameTakenFirstGivesAFreshFolderOfOurOwn) {
    win::testing::PrivateHome home;
    ::unsetenv("XDG_RUNTIME_DIR");
    struct TmpDirBack {
        std::optional<std::string> was;
        ~TmpDirBack() { was ? ::setenv("TMPDIR", was->c_str(), 1) : ::unsetenv("TMPDIR"); }
    } back{std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt};
    const fs::path tmp = home.folder() / "tmp", theirs = home.folder() / "theirs";
    fs::create_directories(tmp);
    fs::create_directories(theirs);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const fs::path usual = tmp / ("fintaro-" + std::to_string(::getuid()));
    const bool root = ::geteuid() == 0;
    enum class Taken { Link, File, OthersFolder };
    for (Taken how : {Taken::Link, Taken::File, Taken::OthersFolder}) {
        if (how == Taken::OthersFolder && !root) continue;  // needs a folder owned by another user
        fs::remove_all(usual);
        if (how == Taken::Link) fs::create_directory_symlink(theirs, usual);
        if (how == Taken::File) std::ofstream(usual) << "x";
        if (how == Taken::OthersFolder) {
            fs::create_directory(usual);
            ASSERT_EQ(::chown(usual.c_str(), 65534, 65534), 0);
        }
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        pid_t child = ::fork();
        if (child == 0) {
            // In a child, so that its end (and the folder's removal) can be seen.
            ::close(pipe_fds[0]);
            auto first = win::private_temp_folder(), second = win::private_temp_folder();
            struct stat st {};
            bool ok = first && second && *first == *second && *first != usual &&
                      first->parent_path() == tmp && ::lstat(first->c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                      st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700 && win::Environ("TEMP") == first->string();
            if (ok) std::ofstream(*first / "relatorio.pdf") << "y";
            std::string out = ok ? first->string() : std::string("bad");
            (void)!::write(pipe_fds[1], out.data(), out.size());
            ::close(pipe_fds[1]);
            std::exit(0);  // as the program ends, through the exit handlers
        }
        ::close(pipe_fds[1]);
        std::string got;
        char buf[512];
        for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
        ::close(pipe_fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_NE(got, "bad") << static_cast<int>(how);
        ASSERT_FALSE(got.empty()) << static_cast<int>(how);
        EXPECT_FALSE(fs::exists(got)) << static_cast<int>(how);  // removed at the end
        EXPECT_TRUE(fs::is_empty(theirs)) << static_cast<int>(how);  // nothing of ours went to them
        fs::remove_all(usual);
    }
}

TEST(Paths, TheDesktopFolderComesFromTheUserDirs) {
    win::testing::PrivateHome home;
    std::string h = home.folder().string();
    EXPECT_EQ(win::desktop_folder(), h + "/Desktop");
    {
        std::ofstream out(home.folder() / ".config" / "user-dirs.dirs");
        out << "# written by xdg-user-dirs-update\n"
            << "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n"
            << "XDG_DESKTOP_DIR=\"$HOME/\\\"Área\\\" de trabalho\"\n";
    }
    EXPECT_EQ(win::desktop_folder(), h + "/\"Área\" de trabalho");
    {
        std::ofstream out(home.folder() / ".config" / "user-dirs.dirs");
        out << "XDG_DESKTOP_DIR=\"/srv/mesa\"\n";
    }
    EXPECT_EQ(win::desktop_folder(), "/srv/mesa");
    {
        std::ofstream out(home.folder() / ".config" / "user-dirs.dirs");
        out << "XDG_DESKTOP_DIR=relative\n";  // not a valid line: the default stays
    }
    EXPECT_EQ(win::desktop_folder(), h + "/Desktop");
}
