#include "platform/system/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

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

    // A link planted in its place is refused, never followed.
    fs::remove(*other);
    fs::create_directory_symlink(home.folder(), *other);
    EXPECT_FALSE(win::private_temp_folder().has_value());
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
