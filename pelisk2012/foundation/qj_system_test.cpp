// QJ's members for files, folders, INI files, processes, windows and the shell.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "pelisk2012/foundation/zlib_binding.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/capped_child_testing.h"
#include "platform/base/file_io.h"
#include "platform/com/dispatch.h"
#include "platform/system/processes.h"
#include "platform/system/system_testing.h"
#include "platform/user/flash_window.h"
#include "platform/user/user_testing.h"

using pelisk::QJ;
namespace fs = std::filesystem;

namespace {

// Gives a test the object under test and a folder of its own, dados, inside a private home. Paths
// are built with the native separator and passed through win() when the call should see them as
// Windows text.
class QjSystem : public ::testing::Test {
protected:
    win::testing::PrivateHome home;
    com::Ref<QJ> qj = com::make_ref<QJ>();
    // Built from home, so it has to be declared after it. The folder itself is made only in SetUp.
    fs::path dir = home.folder() / "dados";

    void SetUp() override { fs::create_directories(dir); }
    // Creates missing parent folders and replaces an existing file. The temporary stream closes at
    // the end of its statement, so the bytes can be read as soon as this returns.
    void put(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // The path as the Windows program writes it.
    std::string win(const fs::path& p) {
        std::string s = p.string();
        for (auto& c : s)
            if (c == '/') c = '\\';
        return s;
    }
};

using win::testing::eventually;

}  // namespace

TEST_F(QjSystem, NamesAsPlainText) {
    // The last dot decides, and the dot is part of the answer; a name without one gives empty
    // text.
    EXPECT_EQ(qj->QJ_ArquivoExtensao("a.tar.gz"), ".gz");
    EXPECT_EQ(qj->QJ_ArquivoExtensao("leia"), "");
    // The search takes in the folder part too, so a dot in a folder name counts when the file name
    // has none.
    EXPECT_EQ(qj->QJ_ArquivoExtensao("C:\\dados.v2\\leia"), ".v2\\leia");
    // Slashes are turned into backslashes, and everything before the last one is returned, without
    // a separator at the end.
    EXPECT_EQ(qj->QJ_ArquivoCaminho("C:/dados/x.txt"), "C:\\dados");
    EXPECT_EQ(qj->QJ_ArquivoCaminho("x.txt"), "");
    EXPECT_EQ(qj->QJ_ArquivoCaminho("/opt/fintaro/Config.ini"), "\\opt\\fintaro");
}

TEST_F(QjSystem, FilesFoldersAndWildcards) {
    put(dir / "a.ini", "1");
    put(dir / ".oculto.ini", "2");
    // A folder whose name fits *.ini, there to show that names and kinds are told apart.
    fs::create_directories(dir / "pasta.ini");
    EXPECT_FALSE(qj->QJ_ArquivoExiste("   "));
    EXPECT_TRUE(qj->QJ_ArquivoExiste(win(dir / "a.ini")));
    EXPECT_TRUE(qj->QJ_ArquivoExiste((dir / "a.ini").string()));
    EXPECT_FALSE(qj->QJ_ArquivoExiste(win(dir / "b.ini")));
    EXPECT_TRUE(qj->QJ_ArquivoExiste(win(dir) + "\\*.ini"));
    // The question mark stands for one character, so only a.ini fits.
    EXPECT_TRUE(qj->QJ_ArquivoExiste(win(dir) + "\\?.ini"));
    EXPECT_FALSE(qj->QJ_ArquivoExiste(win(dir) + "\\*.txt"));
    EXPECT_TRUE(qj->QJ_ArquivoExiste(win(dir) + "\\*.*"));
    // A folder is not a file, unless only folders are asked for.
    EXPECT_FALSE(qj->QJ_ArquivoExiste(win(dir)));
    EXPECT_TRUE(qj->QJ_ArquivoExiste(win(dir), true));
    EXPECT_TRUE(qj->QJ_DiretorioExiste(win(dir)));
    // A separator at the end makes no difference to a folder.
    EXPECT_TRUE(qj->QJ_DiretorioExiste(win(dir) + "\\"));
    EXPECT_FALSE(qj->QJ_DiretorioExiste(win(dir / "a.ini")));
    // A drive letter names nothing.
    EXPECT_FALSE(qj->QJ_ArquivoExiste("C:\\Windows\\win.ini"));
    EXPECT_FALSE(qj->QJ_DiretorioExiste("C:\\"));
    EXPECT_FALSE(qj->QJ_DriveExiste("C:"));
    // The root is the one path accepted here as a drive. An existing folder further down, tried
    // next, is not.
    EXPECT_TRUE(qj->QJ_DriveExiste("/"));
    EXPECT_FALSE(qj->QJ_DriveExiste(win(dir)));
}

TEST_F(QjSystem, FoldersAreMadeOneLevelAtATime) {
    EXPECT_TRUE(qj->QJ_CriarDiretorio(win(dir / "Backups")));
    EXPECT_TRUE(fs::is_directory(dir / "Backups"));
    EXPECT_TRUE(qj->QJ_CriarDiretorio(win(dir / "Backups")));  // already there
    // The parent "falta" does not exist, so the call fails, and it must not leave the first level
    // behind.
    EXPECT_FALSE(qj->QJ_CriarDiretorio(win(dir / "falta" / "dois")));
    EXPECT_FALSE(fs::exists(dir / "falta"));
    EXPECT_FALSE(qj->QJ_CriarDiretorio("C:\\Fintaro"));
}

TEST_F(QjSystem, DeletingTakesPlainFilesOfOneFolderOnly) {
    fs::path data = dir / "Servidor" / "data";
    put(data / "host.err", "e");
    put(data / "host.pid", "p");
    put(data / "ib_logfile0", "l");
    put(data / "keep.txt", "k");
    fs::create_directories(data / "sub.err");  // a folder that matches
    put(data / "sub.err" / "inner.err", "i");
    put(data / "deeper" / "x.err", "d");
    // Only host.err goes: the pattern matches a folder too, which stays with its contents, and the
    // matching file in "deeper" lies one level further down.
    EXPECT_TRUE(qj->QJ_ApagarArquivo(win(data) + "\\*.err"));
    EXPECT_FALSE(fs::exists(data / "host.err"));
    EXPECT_TRUE(fs::is_directory(data / "sub.err"));
    EXPECT_TRUE(fs::exists(data / "sub.err" / "inner.err"));
    EXPECT_TRUE(fs::exists(data / "deeper" / "x.err"));
    EXPECT_TRUE(qj->QJ_ApagarArquivo(win(data / "ib_logfile0")));
    EXPECT_FALSE(qj->QJ_ApagarArquivo(win(data / "ib_logfile1")));  // missing
    EXPECT_FALSE(qj->QJ_ApagarArquivo(win(data / "sub.err")));      // a folder
    EXPECT_TRUE(fs::exists(data / "host.pid"));
    EXPECT_TRUE(fs::exists(data / "keep.txt"));
    // Wildcards in a folder part are plain characters.
    EXPECT_FALSE(qj->QJ_ApagarArquivo(win(dir) + "\\*\\data\\keep.txt"));
    EXPECT_TRUE(fs::exists(data / "keep.txt"));
}

TEST_F(QjSystem, Comparing) {
    put(dir / "a", "abcdef");
    put(dir / "b", "abcdef");
    // Same length as "a" and different only in the last byte, so comparing sizes is not enough.
    // File "d" is the opposite case, a shorter file that agrees as far as it goes.
    put(dir / "c", "abcdeg");
    put(dir / "d", "abc");
    std::string big(200000, 'x');
    put(dir / "e", big);
    // The two big files agree in their first 199,999 bytes, so the comparison must run to the very
    // end.
    big.back() = 'y';
    put(dir / "f", big);
    EXPECT_TRUE(qj->QJ_CompararArquivos(win(dir / "a"), win(dir / "b")));
    EXPECT_FALSE(qj->QJ_CompararArquivos(win(dir / "a"), win(dir / "c")));
    EXPECT_FALSE(qj->QJ_CompararArquivos(win(dir / "a"), win(dir / "d")));
    EXPECT_FALSE(qj->QJ_CompararArquivos(win(dir / "e"), win(dir / "f")));
    EXPECT_FALSE(qj->QJ_CompararArquivos(win(dir / "a"), win(dir / "missing")));
    // A folder is no file to compare, so even the same path on both sides gives false.
    EXPECT_FALSE(qj->QJ_CompararArquivos(win(dir), win(dir)));
}

// A pipe nobody writes to and a device that never ends are no files to compare or check:
// the answer comes at once (each in a capped child; the pipe blocked, the device read on).
TEST_F(QjSystem, SpecialFilesAreNeitherComparedNorChecked) {
    put(dir / "a", "abcdef");
    const fs::path fifo = dir / "cano";
    // The pipe never gets a writer, so reading it would wait for good, while /dev/zero delivers
    // bytes without an end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& special : {std::string("/dev/zero"), fifo.string()}) {
        auto outcome = vb::testing::run_capped(
            [&] {
                // The return value becomes the child's exit code and names the member that gave a
                // wrong answer. Comparing a special file with itself is tried first, because equal
                // paths might tempt a shortcut to true.
                if (qj->QJ_CompararArquivos(special, special)) return 1;
                if (qj->QJ_CompararArquivos(win(dir / "a"), special)) return 2;
                return qj->QJ_ArquivoC32(special).empty() ? 0 : 3;
            },
            std::size_t(256) << 20, 20);
        EXPECT_TRUE(outcome.exited && outcome.code == 0) << special << ": " << outcome.describe();
    }
}

TEST_F(QjSystem, FreeSpace) {
    double free = qj->QJ_DiscoEspacoLivre(win(dir));
    EXPECT_GT(free, 0);
    // The backslash at the end must not change the outcome. Only the sign is compared, since the
    // amount of free space can change between two calls.
    EXPECT_EQ(qj->QJ_DiscoEspacoLivre(win(dir) + "\\") > 0, true);
    // A path that names nothing answers 0 and raises no error, so 0 can mean a full disk or a
    // wrong path.
    EXPECT_EQ(qj->QJ_DiscoEspacoLivre("C:"), 0);
    EXPECT_EQ(qj->QJ_DiscoEspacoLivre("C:\\"), 0);
    EXPECT_EQ(qj->QJ_DiscoEspacoLivre(win(dir / "missing")), 0);
}

TEST_F(QjSystem, FileChecksums) {
    put(dir / "empty", "");
    put(dir / "digits", "123456789");
    put(dir / "chunk", std::string(65536, 'a'));
    // One byte past 65,536, so that a file of exactly 64 KiB and one with a single byte left over
    // are both covered.
    put(dir / "more", std::string(65537, 'a'));
    // The checksum of no bytes is 0, padded to eight digits. That differs from the empty text that
    // stands for a file that could not be read.
    EXPECT_EQ(qj->QJ_ArquivoC32(win(dir / "empty")), "00000000");
    // CBF43926 is the well-known check value of CRC-32 for the digits 1 to 9.
    EXPECT_EQ(qj->QJ_ArquivoC32(win(dir / "digits")), "CBF43926");
    // Computes the reference with zlib directly over the whole buffer at once. The text needs nine
    // characters: eight digits and the closing NUL.
    auto expected = [](std::size_t n) {
        std::string bytes(n, 'a');
        char text[9];
        std::snprintf(text, sizeof text, "%08lX",
                      ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n)));
        return std::string(text);
    };
    EXPECT_EQ(qj->QJ_ArquivoC32(win(dir / "chunk")), expected(65536));
    EXPECT_EQ(qj->QJ_ArquivoC32(win(dir / "more")), expected(65537));
    // Mended: a file that cannot be read has no checksum.
    EXPECT_EQ(qj->QJ_ArquivoC32(win(dir / "missing")), "");
    EXPECT_EQ(qj->QJ_ArquivoC32(win(dir)), "");
    // The digits file gave a checksum above, so the empty answer below comes from the library
    // being switched off. The switch lasts as long as the object "without", which is why these
    // lines stand at the end.
    pelisk::ZlibSwitches off;
    off.library_present = false;
    pelisk::ScopedZlibSwitches without(off);
    EXPECT_EQ(qj->QJ_ArquivoC32(win(dir / "digits")), "");
}

TEST_F(QjSystem, IniFilesAndFolders) {
    fs::path program = home.folder() / "programa";
    fs::create_directories(program);
    ::setenv("FINTARO_HOME", program.c_str(), 1);
    // The program folder, taken from FINTARO_HOME, is given as the Windows folder.
    EXPECT_EQ(qj->QJ_DiretorioWindows(), program.string());
    // A bare name lives in the program folder.
    qj->QJ_INIGravar("Config.ini", "Configurações do servidor", "Porta", "3307");
    EXPECT_EQ(vb::read_file_bytes(program / "Config.ini").value_or(""), "[Configurações do servidor]\nPorta=3307\n");
    // Section and key are found without regard to case.
    EXPECT_EQ(qj->QJ_INILer("Config.ini", "configurações do servidor", "porta"), "3307");
    EXPECT_EQ(qj->QJ_INILer(win(program / "Config.ini"), "Configurações do servidor", "Porta"), "3307");
    EXPECT_EQ(qj->QJ_INILer("Config.ini", "Configurações do servidor", "Nada"), "");
    // Written through the full path and read through the bare name, so both must reach the same
    // file.
    qj->QJ_INIGravar(win(program / "Config.ini"), "S", "longo", std::string(300, 'v'));
    // All 300 characters are written, but a read returns the first 254 at most.
    EXPECT_EQ(qj->QJ_INILer("Config.ini", "S", "longo"), std::string(254, 'v'));
    EXPECT_EQ(qj->QJ_INILer("C:\\Windows\\win.ini", "S", "k"), "");
    ::unsetenv("FINTARO_HOME");

    EXPECT_EQ(qj->QJ_DiretorioTemporario(), (home.folder() / "run" / "fintaro").string());
    // The folder need not exist beforehand: after asking for its name it is there.
    EXPECT_TRUE(fs::is_directory(qj->QJ_DiretorioTemporario()));
    EXPECT_EQ(qj->QJ_DiretorioUsuario(), home.folder().string());
    EXPECT_FALSE(qj->QJ_Windos64Bits());
    // Compared with the system layer's own answer, so the test holds for an ordinary user and for
    // root.
    EXPECT_EQ(qj->QJ_WindowsAdministrador(), win::IsUserAdmin());
}

TEST_F(QjSystem, OpeningGivesTheDesktopOneArgument) {
    auto bin = win::testing::exec_folder("qjopen");
    fs::path out = bin / "args.txt";
    // Stands in for the desktop's opener and writes down the number of its arguments, then each on
    // a line. It writes to a .tmp file and renames it, so the waiting test cannot see a
    // half-written one.
    put(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + out.string() + ".tmp\"\nmv \"" +
                              out.string() + ".tmp\" \"" + out.string() + "\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    // Waits for the script's file, reads it and removes it, so that the next call waits for a new
    // one. If none appears the text is empty and the comparison fails.
    auto opened = [&] {
        bool ok = eventually([&] { return fs::exists(out); });
        std::string text = ok ? vb::read_file_bytes(out).value_or("") : "";
        fs::remove(out);
        return text;
    };
    // Holds blanks, quotes and a semicolon, which a shell would split or run. The expected "1"
    // below means the name arrived as one argument.
    fs::path odd = dir / "meu \"relatório\"; rm -rf ~.pdf";
    put(odd, "%PDF");
    EXPECT_TRUE(qj->QJ_AbrirArquivo(win(odd)));
    EXPECT_EQ(opened(), "1\n" + odd.string() + "\n");
    // A missing file and a drive path are refused. Had they started the opener, its output could
    // be taken for that of the next call.
    EXPECT_FALSE(qj->QJ_AbrirArquivo(win(dir / "falta.pdf")));
    EXPECT_FALSE(qj->QJ_AbrirArquivo("C:\\x.pdf"));
    qj->QJ_AbrirPasta(win(dir));
    EXPECT_EQ(opened(), "1\n" + dir.string() + "\n");
    EXPECT_TRUE(qj->QJ_AbrirUrl("www.exemplo.com.br/a b;c"));
    EXPECT_EQ(opened(), "1\nhttp://www.exemplo.com.br/a b;c\n");
    EXPECT_TRUE(qj->QJ_AbrirUrl("HTTP://EXEMPLO.COM"));
    // The scheme is recognised in capitals too, so nothing is put in front.
    EXPECT_EQ(opened(), "1\nHTTP://EXEMPLO.COM\n");
    EXPECT_TRUE(qj->QJ_AbrirUrl("ftp://exemplo.com"));
    EXPECT_EQ(opened(), "1\nhttp://ftp://exemplo.com\n");
    ::setenv("PATH", old_path.c_str(), 1);
    fs::remove_all(bin);
}

TEST_F(QjSystem, ProcessesByExactName) {
    auto bin = win::testing::exec_folder("qjproc");
    // The process id makes the name unique to this run, so no other process is found or ended by
    // mistake.
    std::string name = "pkqj" + std::to_string(::getpid());
    fs::copy_file("/bin/sleep", bin / name);
    // The child becomes the copied sleep program. If that fails it leaves by _exit, so it does not
    // run on through the rest of the tests.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl((bin / name).c_str(), name.c_str(), "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The child may not have changed into the new program yet, so the question is repeated. The
    // .exe ending is ignored when names are compared.
    ASSERT_TRUE(eventually([&] { return qj->QJ_AplicativoSendoExecutado(name + ".exe"); }));
    // The name without its first letter is still contained in the real one, so this would be true
    // if part of a name were enough.
    EXPECT_FALSE(qj->QJ_AplicativoSendoExecutado(name.substr(1)));
    qj->QJ_FinalizarProcesso(name.substr(1));
    // With WNOHANG, 0 means the child is still running, so the call with the partial name ended
    // nothing.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0);
    qj->QJ_FinalizarProcesso(name);
    int status = 0;
    // Waits until the child is gone and collects it, so no zombie process is left.
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    // A sleep that ran out would have exited normally; ending by a signal shows that the call
    // stopped it.
    EXPECT_TRUE(WIFSIGNALED(status));
    fs::remove_all(bin);
}

TEST_F(QjSystem, WindowMembers) {
    win::testing::reset_window_manager();
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "QjWindow";
    win::RegisterClass(&wc);
    // Starts with WS_EX_APPWINDOW set, so that its removal further down can be seen.
    win::HWND h = win::CreateWindowEx(win::WS_EX_APPWINDOW, "QjWindow", "x", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE,
                                      0, 0, 100, 100, win::HWND{}, win::HMENU{}, win::HINSTANCE{}, nullptr);
    bool on = true;
    qj->QJ_FormularioSempreVisivel(h, on);
    EXPECT_TRUE(win::GetWindowLong(h, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
    on = false;
    qj->QJ_FormularioSempreVisivel(h, on);
    EXPECT_FALSE(win::GetWindowLong(h, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
    qj->QJ_FormularioNaBarraTarefas(h);
    EXPECT_FALSE(win::GetWindowLong(h, win::GWL_EXSTYLE) & win::WS_EX_APPWINDOW);
    bool flash = true;
    qj->QJ_FormularioPiscar(h, flash);  // the active window now looks inactive
    // FlashWindow returns the state before the call, so FALSE means the title was already drawn as
    // inactive.
    EXPECT_TRUE(win::FlashWindow(h, win::FALSE) == win::FALSE);
    // Late-bound, with the window handle as a number.
    com::call(*qj, "QJ_FormularioSempreVisivel", {vb::Variant(static_cast<std::int32_t>(h.id)), vb::Variant(true)});
    // The style was cleared earlier in this test, so only the late-bound call can have set it
    // again.
    EXPECT_TRUE(win::GetWindowLong(h, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
    win::DestroyWindow(h);
}

TEST_F(QjSystem, LateBoundFileMembers) {
    put(dir / "a.txt", "1");
    EXPECT_TRUE(com::call(*qj, "QJ_ArquivoExiste", {vb::Variant(win(dir) + "\\*.txt")}).to_bool());
    // The optional second argument, folders only, gets through a late-bound call as well.
    EXPECT_TRUE(com::call(*qj, "QJ_ArquivoExiste", {vb::Variant(win(dir)), vb::Variant(true)}).to_bool());
    EXPECT_GT(com::call(*qj, "QJ_DiscoEspacoLivre", {vb::Variant(win(dir))}).to_double(), 0);
    // 83DCEFB7 is the CRC-32 of the single character "1".
    EXPECT_EQ(com::call(*qj, "QJ_ArquivoC32", {vb::Variant(win(dir / "a.txt"))}).to_string(), "83DCEFB7");
    EXPECT_EQ(com::call(*qj, "QJ_DiretorioUsuario").to_string(), home.folder().string());
}
