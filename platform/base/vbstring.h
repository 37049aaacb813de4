#pragma once
// The runtime's string functions over UTF-8 text: positions and lengths count characters,
// letter case knows the accented letters of Portuguese (and the rest of Windows-1252),
// and text comparison ignores case and puts accented letters right after their base letter.

#include <cstddef>
#include <string>
#include <string_view>

namespace vb {

enum class CompareMethod : int { Binary = 0, Text = 1 };

char32_t upper_char(char32_t c);
char32_t lower_char(char32_t c);
// The letter without its accent ("á" -> "a", "Ç" -> "C"); other characters unchanged.
char32_t base_letter(char32_t c);

std::string UCase(std::string_view s);
std::string LCase(std::string_view s);

// -1, 0 or 1. Binary compares code points; Text compares as described above.
int StrComp(std::string_view a, std::string_view b, CompareMethod method = CompareMethod::Binary);
// Equal under Text comparison.
bool text_equal(std::string_view a, std::string_view b);

// Len, Left, Right, Mid (start counted from 1; error 5 when start < 1 or a length < 0).
std::size_t Len(std::string_view s);
std::string Left(std::string_view s, long long length);
std::string Right(std::string_view s, long long length);
std::string Mid(std::string_view s, long long start, long long length = -1);

// Blanks (spaces only) removed, as Trim, LTrim and RTrim do.
std::string Trim(std::string_view s);
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);

// InStr: 1-based character position of `find` at or after `start`; 0 when absent; `start`
// when `find` is empty and start is within the text (Len + 1 allowed).
std::size_t InStr(long long start, std::string_view s, std::string_view find,
                  CompareMethod method = CompareMethod::Binary);
inline std::size_t InStr(std::string_view s, std::string_view find,
                         CompareMethod method = CompareMethod::Binary) {
    return InStr(1, s, find, method);
}
// InStrRev: last position at or before `start` (-1 meaning the end).
std::size_t InStrRev(std::string_view s, std::string_view find, long long start = -1,
                     CompareMethod method = CompareMethod::Binary);
// Replace every occurrence (left to right, not overlapping).
std::string Replace(std::string_view s, std::string_view find, std::string_view with,
                    CompareMethod method = CompareMethod::Binary);

}  // namespace vb
