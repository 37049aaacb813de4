/*
 * Tests the INI functions on real files. Each test gets a temporary folder of its own, puts
 * starting bytes there where it needs them, calls the functions and compares either the values
 * read or the exact bytes left on disk. Comparing bytes also catches changes to lines that a write
 * should have kept.
 */
#include "platform/base/ini.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/file_io.h"

namespace {

namespace fs = std::filesystem;

class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/ini_test_XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path file(const char* name = "Config.ini") { return dir_ / name; }
    // A failed ASSERT leaves only this function; the test that called it goes on.
    void put(const std::string& bytes) { ASSERT_TRUE(vb::write_file_atomic(file(), bytes)); }
    // The marker keeps a missing file distinct from an empty one.
    std::string contents() { return vb::read_file_bytes(file()).value_or("<missing>"); }
    fs::path dir_;
};

TEST_F(IniTest, ReadsWithThePrivateProfileRules) {
    put("; comment\n"
        "[Configurações do servidor]\n"
        "  Servidor = localhost  \n"
        "Porta=3306\n"
        "porta=9999\n"
        "Senha=\"  com aspas  \"\n"
        "Simples='x'\n"
        "Meia=\"aberta\n"
        "Vazia=\n"
        "[configurações DO SERVIDOR]\n"
        "Extra=ignored\n"
        "[Outra]\n"
        "Porta=1\n");
    // The accented capitals need case folding beyond ASCII to match the header.
    const char* sec = "CONFIGURAÇÕES DO SERVIDOR";
    EXPECT_EQ(vb::ini_read(file(), sec, "servidor"), "localhost");
    EXPECT_EQ(vb::ini_read(file(), sec, "PORTA"), "3306");  // first key wins
    EXPECT_EQ(vb::ini_read(file(), sec, "Senha"), "  com aspas  ");
    EXPECT_EQ(vb::ini_read(file(), sec, "Simples"), "x");
    EXPECT_EQ(vb::ini_read(file(), sec, "Meia"), "\"aberta");
    EXPECT_EQ(vb::ini_read(file(), sec, "Vazia", "def"), "");
    EXPECT_EQ(vb::ini_read(file(), sec, "Extra", "def"), "def");  // first section wins
    EXPECT_EQ(vb::ini_read(file(), "Outra", "Porta"), "1");
    EXPECT_EQ(vb::ini_read(file(), "Nenhuma", "Porta"), "");
    EXPECT_EQ(vb::ini_read(file("missing.ini"), "a", "b", "fb"), "fb");
    // Three, because the repeated header counts although its keys cannot be reached.
    EXPECT_EQ(vb::ini_sections(file()).size(), 3u);
    EXPECT_EQ(vb::ini_keys(file(), "outra"), std::vector<std::string>{"Porta"});
}

TEST_F(IniTest, ReadsWindows1252Files) {
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the "e"
    // of "es" would join \xF5.
    put("[Configura\xE7\xF5" "es]\r\nUsu\xE1rio=Jo\xE3o\r\n");
    EXPECT_EQ(vb::ini_read(file(), "Configurações", "Usuário"), "João");
    // Rewriting turns the file into UTF-8 and keeps its line ends.
    ASSERT_TRUE(vb::ini_write(file(), "Configurações", "Porta", "1"));
    EXPECT_EQ(contents(), "[Configurações]\r\nUsuário=João\r\nPorta=1\r\n");
}

TEST_F(IniTest, WritesCreateAndKeepOtherContent) {
    ASSERT_TRUE(vb::ini_write(file(), "A", "x", "1"));
    EXPECT_EQ(contents(), "[A]\nx=1\n");
    ASSERT_TRUE(vb::ini_write(file(), "B", "y", "2"));
    ASSERT_TRUE(vb::ini_write(file(), "a", "Z", "3"));
    ASSERT_TRUE(vb::ini_write(file(), "A", "X", "one"));
    // "Z" went in before the blank line that separates the sections, and the last write replaced
    // "x=1" where it stood, taking the new spelling.
    EXPECT_EQ(contents(), "[A]\nX=one\nZ=3\n\n[B]\ny=2\n");
    ASSERT_TRUE(vb::ini_delete_key(file(), "a", "z"));
    ASSERT_TRUE(vb::ini_delete_section(file(), "b"));
    // The blank line left at the end had been put in front of [B], so it was not part of the
    // deleted section.
    EXPECT_EQ(contents(), "[A]\nX=one\n\n");
    struct stat st {};
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // may hold a password
}

TEST_F(IniTest, WriteKeepsCommentsAndUnknownLines) {
    put("# top\n[S]\n; note\nk=v\nstray line\n\n[T]\nq=1\n");
    ASSERT_TRUE(vb::ini_write(file(), "S", "new", "n"));
    EXPECT_EQ(contents(), "# top\n[S]\n; note\nk=v\nstray line\nnew=n\n\n[T]\nq=1\n");
}

TEST_F(IniTest, RefusesTextThatWouldAddLines) {
    put("[S]\nk=v\n");
    EXPECT_FALSE(vb::ini_write(file(), "S", "k", "x\n[Outra]\nPorta=1"));
    // A trailing "\r" is refused because the value is checked untrimmed.
    EXPECT_FALSE(vb::ini_write(file(), "S", "k", "x\r"));
    EXPECT_FALSE(vb::ini_write(file(), "S]x", "k", "v"));
    EXPECT_FALSE(vb::ini_write(file(), "S", "a=b", "v"));
    EXPECT_FALSE(vb::ini_write(file(), "S", "[T]", "v"));
    EXPECT_FALSE(vb::ini_write(file(), "", "k", "v"));
    EXPECT_FALSE(vb::ini_write(file(), "S", " ", "v"));
    // None of the refused calls may have touched the file.
    EXPECT_EQ(contents(), "[S]\nk=v\n");
    EXPECT_TRUE(vb::ini_write(file(), "S", "k", "a=b;c [d]"));  // fine inside a value
    EXPECT_EQ(vb::ini_read(file(), "S", "k"), "a=b;c [d]");
}

TEST_F(IniTest, FailedWriteLeavesTheOldFile) {
    put("[S]\nk=v\n");
    EXPECT_FALSE(vb::ini_write(dir_ / "no-such-folder" / "x.ini", "S", "k", "v"));
    // Root is not held back by folder permissions, so this write would succeed for it.
    if (geteuid() != 0) {
        chmod(dir_.c_str(), 0500);
        EXPECT_FALSE(vb::ini_write(file(), "S", "k", "changed"));
        // Without write permission on the folder, TearDown could not remove the file in it.
        chmod(dir_.c_str(), 0700);
    }
    EXPECT_EQ(vb::ini_read(file(), "S", "k"), "v");
    // Counts whatever the failed writes left beside Config.ini.
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir_)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);  // no temporary file left behind
}

}  // namespace
