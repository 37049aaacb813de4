// The main of every test program: GoogleTest's and GoogleMock's, in a home of the test's own
// (test_home.h). Under CTest the launcher (test_run.cpp) has made that home already; a test
// program run by hand makes its own here and removes it at the end.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "test_home.h"
#include "test_shards.h"

namespace {

std::set<std::string>& dealt_together() {
    static std::set<std::string> suites;
    return suites;
}

// A long program runs as several CTest entries side by side (project_test_shards), each with
// PELISK_TEST_SHARD "<i>/<n>": the program's cases are dealt to n shards in turn, in their
// registered order, and shard i runs its own. Every entry of one build deals alike, so each case
// runs in exactly one; a suite's set-up for all its cases (SetUpTestSuite, books made once)
// runs in each shard that has one of them, so such a suite is dealt whole to one shard when its
// file says so (cmake/test_shards.h). The setting is taken out
// of the environment at once: a case that starts this program again for one case of its own
// must run that case, not a shard of it. Returns false on a setting that cannot be followed.
bool keep_this_shard() {
    const char* setting = std::getenv("PELISK_TEST_SHARD");
    if (!setting) return true;
    const std::string text = setting;
    ::unsetenv("PELISK_TEST_SHARD");
    unsigned index = 0, count = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%u/%u%c", &index, &count, &end) != 2 || count == 0 ||
        index == 0 || index > count) {
        std::fprintf(stderr, "PELISK_TEST_SHARD=%s: expected <shard>/<shards>, 1 <= shard <= shards\n",
                     text.c_str());
        return false;
    }
    const std::string filter = GTEST_FLAG_GET(filter);
    if (filter != "*") {
        // A shard and a filter of its own would have to meet; no entry asks for both.
        std::fprintf(stderr, "PELISK_TEST_SHARD=%s with --gtest_filter=%s: give one or the other\n",
                     text.c_str(), filter.c_str());
        return false;
    }
    // Case by case, in turn: the long cases sit together in one suite (each case making its own
    // books), and dealt so they spread over the shards.
    auto& unit = *::testing::UnitTest::GetInstance();
    std::string own;
    unsigned dealt = 0;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const auto* suite = unit.GetTestSuite(i);
        // A suite that shares what it makes takes one turn for all its cases.
        const bool together = dealt_together().count(suite->name()) > 0;
        const unsigned turn = together ? dealt++ : 0;
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const auto* info = suite->GetTestInfo(j);
            if ((together ? turn : dealt++) % count + 1 != index) continue;
            if (!own.empty()) own += ':';
            own += std::string(info->test_suite_name()) + "." + info->name();
        }
    }
    // A shard dealt no case runs nothing; a filter of no name says so.
    GTEST_FLAG_SET(filter, own.empty() ? std::string("-*") : own);
    return true;
}

}  // namespace

bool pelisk_test::deal_together(const char* suite) {
    dealt_together().insert(suite);
    return true;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    if (!keep_this_shard()) return 2;
    std::filesystem::path home;
    if (!std::getenv("PELISK_TEST_HOME")) home = pelisk_test::make_home();
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    if (!home.empty()) std::filesystem::remove_all(home, ec);
    return result;
}
