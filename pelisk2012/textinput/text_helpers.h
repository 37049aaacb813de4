#pragma once
// What the text boxes answer about their text: pieces cut at a delimiter, the lines, the
// digits, the number it reads as, whether it is an e-mail address; and the text files they
// save, append and load.

#include <string>
#include <string_view>
#include <vector>

namespace pelisk::textinput {

// The text cut at every `delimiter` (an empty text gives no piece, an empty delimiter one
// piece with the whole text).
std::vector<std::string> TextSplit(std::string_view text, std::string_view delimiter);
// Piece `column` (from 1) of that cut; empty outside.
std::string TextField(std::string_view text, int column, std::string_view delimiter);
// 1 plus the carriage returns of the trimmed text.
int LinesOf(std::string_view text);
// The number the text reads as under the regional settings once `currency_char` is taken
// out; 0 when it reads as none.
double TextCdbl(std::string_view text, std::string_view currency_char);

// The address exactly as given: one "@", no dot next to it or at either end, no "..", only
// ASCII letters, digits, ".", "-", "_" and "+" (before the "@"), and a top-level label that
// is one of the known names or any label of 2 to 63 letters.
bool IsValidEmail(std::string_view address);

// Text files: written as UTF-8 without a byte-order mark, each write the text and CR LF;
// read as UTF-8, else as Windows-1252. A failure raises vb::Error (53 file not found, 70
// permission denied, 75 path/file access error, 76 path not found); saving replaces the
// file atomically, so a failed save keeps the old one.
void save_text_file(std::string_view file_name, std::string_view text);
void append_text_file(std::string_view file_name, std::string_view text);
std::string load_text_file(std::string_view file_name);

}  // namespace pelisk::textinput
