#pragma once
// Helpers of the report tests: reading PDF files back with the poppler tools.

#include <string>

namespace report::testing {

// What a shell command printed on its standard output.
std::string command_output(const std::string& command);
// Whether a program of that name is on the PATH.
bool have_tool(const char* name);

}  // namespace report::testing
