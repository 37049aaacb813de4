#include "platform/base/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

mode_t modo(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class PrivateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "pelisk-private-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(t.data()));
        raiz_ = t;
    }
    void TearDown() override { fs::remove_all(raiz_); }
    fs::path raiz_;
};

// What an earlier version left open to every user is closed: the folder, its files and
// folders below; a link's target (which may be anyone's) is not touched.
TEST_F(PrivateFiles, ATreeLeftOpenBecomesTheUsersAlone) {
    fs::path backups = raiz_ / "Backups";
    fs::create_directories(backups / "antigos");
    std::ofstream(backups / "copia.zip") << "linhas";
    std::ofstream(backups / "antigos" / "velha.zip") << "linhas";
    std::ofstream(raiz_ / "fora.txt") << "de outro lugar";
    fs::create_symlink(raiz_ / "fora.txt", backups / "atalho");
    for (const auto& p : {backups, backups / "antigos"}) ::chmod(p.c_str(), 0755);
    for (const auto& p : {backups / "copia.zip", backups / "antigos" / "velha.zip", raiz_ / "fora.txt"})
        ::chmod(p.c_str(), 0644);

    EXPECT_TRUE(vb::make_private_tree(backups));
    EXPECT_EQ(modo(backups), 0700u);
    EXPECT_EQ(modo(backups / "antigos"), 0700u);
    EXPECT_EQ(modo(backups / "copia.zip"), 0600u);
    EXPECT_EQ(modo(backups / "antigos" / "velha.zip"), 0600u);
    EXPECT_EQ(modo(raiz_ / "fora.txt"), 0644u);
}

TEST_F(PrivateFiles, FoldersAreMadePrivateAndMissingFilesAreNoFailure) {
    fs::path pasta = raiz_ / "a" / "b";
    EXPECT_TRUE(vb::make_private_folder(pasta));
    EXPECT_EQ(modo(pasta), 0700u);
    EXPECT_TRUE(vb::make_private_file(pasta / "nada.ini"));
    std::ofstream(pasta / "Config.ini") << "[x]\n";
    ::chmod((pasta / "Config.ini").c_str(), 0664);
    EXPECT_TRUE(vb::make_private_file(pasta / "Config.ini"));
    EXPECT_EQ(modo(pasta / "Config.ini"), 0600u);
    // A file where a folder is wanted is refused.
    EXPECT_FALSE(vb::make_private_folder(pasta / "Config.ini"));

    // Under the private umask a new file and folder are the user's alone.
    mode_t antes = ::umask(022);
    vb::use_private_umask();
    std::ofstream(pasta / "novo.pdf") << "%PDF";
    fs::create_directory(pasta / "nova");
    ::umask(antes);
    EXPECT_EQ(modo(pasta / "novo.pdf"), 0600u);
    EXPECT_EQ(modo(pasta / "nova"), 0700u);
}

}  // namespace
