// The main of every test program: GoogleTest's and GoogleMock's, in a home of the test's own
// (test_home.h). Under CTest the launcher (test_run.cpp) has made that home already; a test
// program run by hand makes its own here and removes it at the end.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "test_home.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    std::filesystem::path home;
    if (!std::getenv("PELISK_TEST_HOME")) home = pelisk_test::make_home();
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    if (!home.empty()) std::filesystem::remove_all(home, ec);
    return result;
}
