/*
 * Runs a shell command through popen and gathers its standard output; a tool counts as present
 * when `command -v` prints anything for its name.
 */
#include "platform/report/report_testing.h"

#include <cstdio>

namespace report::testing {

std::string command_output(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

bool have_tool(const char* name) { return !command_output(std::string("command -v ") + name).empty(); }

}  // namespace report::testing
