#pragma once
// Desktop entries (the freedesktop.org format): how a program and its arguments and a text
// are written into one.

#include <string>
#include <string_view>
#include <vector>

namespace win {

// A text as a desktop entry's string value: backslashes and line breaks escaped.
std::string desktop_string(std::string_view text);

// An Exec line: each argument quoted where it holds a reserved character, "%" doubled.
// With `file_codes`, an argument that is exactly "%f" stays the field code for the file
// being opened.
std::string desktop_exec(const std::vector<std::string>& argv, bool file_codes = false);

}  // namespace win
