#include "platform/base/fuzz_scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A fuzzer ends through exit() when its runs are done: its folder, with what it wrote there,
// must be gone then.
TEST(FuzzScratchFolder, GoesWhenTheProgramEnds) {
    std::string t = (fs::temp_directory_path() / "pelisk-scratch-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(t.data()));
    const fs::path tmp = t;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TMPDIR", tmp.c_str(), 1);
        const fs::path& folder = fuzzing::scratch_folder();
        std::ofstream(folder / "fuzz.form") << "entrada";
        std::exit(folder.parent_path() == tmp && fs::exists(folder / "fuzz.form") ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
    fs::remove_all(tmp);
}

}  // namespace
