#pragma once
// The engine's own texts: the preview window's buttons and messages, the print dialog and the
// print messages. They are Brazilian Portuguese unless a language file (the ".frc" file of
// the program's reports folder) names others.
//
// A language file is UTF-8 text, one "key=text" a line; blank lines and lines starting with
// "#" are skipped, and so are lines without "=" and keys the engine does not know. In a text,
// "%1" and "%2" take the values the engine fills in (a page number, a file name, a reason).

#include <initializer_list>
#include <string>
#include <string_view>

namespace report {

// The text of `key` with its values put in; an unknown key gives the key itself.
std::string text(std::string_view key, std::initializer_list<std::string_view> values = {});

// Reads a language file over the built-in texts. False, with the texts left as they were,
// when the file cannot be read.
bool load_language(const std::string& path);

// Back to the built-in texts.
void reset_language();

}  // namespace report
