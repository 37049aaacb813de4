#pragma once
// For the calendar's tests and benchmarks: a form file holding one calendar with the main
// window's stored settings (every key but Theme, Enabled, BorderStyle and BorderColor).

#include <string>

namespace pelisk::testing {

// A twips form 4500 x 3300 with the calendar `name` at (left, top); `extra` adds key lines
// to the calendar's block, `fonts` the four Verdana fonts (without them the ambient font).
std::string calendar_form(const std::string& name, int left, int top, bool fonts = true,
                          const std::string& extra = {});

}  // namespace pelisk::testing
