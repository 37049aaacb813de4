/*
 * Implements a toolbox object for Visual Basic style callers: validation, date, text and number
 * formatting, checksums, files, INI entries, processes and message boxes. Its methods are const
 * and hand much of the work to shared helpers or the platform layer; file paths arrive in Windows
 * form and pass through win::native_path before a POSIX call sees them. Late-bound calls enter
 * through a dispatch table, built once, which unpacks the arguments, fills in defaults and calls
 * the same public methods. The state shared here is the registered message-box form, which has to
 * be set before a message is shown for the themed box to appear.
 */
#include "pelisk2012/foundation/qj.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "pelisk2012/foundation/zlib_binding.h"
#include "pelisk2012/foundation/cHDD.h"
#include "pelisk2012/foundation/checksum.h"
#include "pelisk2012/foundation/qj_ajax.h"
#include "pelisk2012/foundation/date_text.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/foundation/string_cipher.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/base/format.h"
#include "platform/base/numeric.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/base/ini.h"
#include "platform/base/vbstring.h"
#include "platform/system/disk.h"
#include "platform/system/paths.h"
#include "platform/system/processes.h"
#include "platform/user/flash_window.h"
#include "platform/user/user.h"
#include "platform/vb/form.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/runtime.h"

namespace pelisk {

// Both identifiers go into the dispatch table. Clients that find the class or the interface by
// them depend on the exact values, so they have to stay as they are.
const com::Guid QJ::clsid = com::Guid::of("{0B15728C-FA52-482F-A30F-B4EE22C79E40}");
const com::Guid QJ::iid = com::Guid::of("{9C3936A5-15D9-4A06-B02E-C6CA897017AC}");

namespace {

// Empty pieces are kept, so "12::30" split at ":" gives "12", "" and "30", and a separator at the
// end adds an empty last piece. The separator must not be empty: it would be found at every
// position without moving forward, and the loop would not end.
std::vector<std::string> split_all(std::string_view text, std::string_view sep) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;  // splitting an empty text gives no pieces
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + sep.size();
    }
}

// Turns the conversion error into an empty optional, so a caller can tell a text that is no 16-bit
// number from a real 0.
std::optional<int> to_int16(const std::string& s) {
    try {
        return vb::Variant(s).to_int16();
    } catch (const vb::Error&) {
        return std::nullopt;
    }
}

bool is_scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Validation.

bool QJ::QJ_ValidarURL(std::string_view Url) const {
    // A URL is a scheme (a letter, then letters, digits, "+", "-" or "."), a colon and a
    // body without blanks or control characters; the web and file schemes need "//" and a
    // host or path after it.
    std::size_t colon = Url.find(':');
    // A colon in first place would mean an empty scheme; refusing it here also makes sure that
    // Url[0] below exists.
    if (colon == std::string_view::npos || colon == 0) return false;
    char first = Url[0];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!is_scheme_char(Url[i])) return false;
    std::string_view body = Url.substr(colon + 1);
    if (body.empty()) return false;
    // The cast matters where char is signed: without it the bytes of accented UTF-8 letters would
    // be negative, count as below 0x20 and be refused.
    for (char c : body)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    std::string scheme = vb::LCase(Url.substr(0, colon));
    // For these four schemes a body of just "//" has size 2 and is refused, while "//x" passes.
    // Other schemes, such as mailto, need no slashes.
    if (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "file")
        return body.size() > 2 && body.substr(0, 2) == "//";
    return true;
}

bool QJ::QJ_ValidarData(std::string_view Texto, std::int32_t Formato) const {
    return IsDateInFormat(Texto, Formato);
}

// With a delimiter the text may have up to three pieces of any width, and the ones left out count
// as 0: "23:5" is read as 23, 5, 0 and passes. Without one the text must be exactly HHMM or
// HHMMSS: "2359" is cut into 23 and 59, while "235960" fails on its 60 seconds.
bool QJ::QJ_ValidarHora(std::string_view Texto, std::string_view Delimitador) const {
    std::vector<std::string> pieces;
    if (!Delimitador.empty()) {
        pieces = split_all(Texto, Delimitador);
        // The limit of three also keeps the loop below inside the values array.
        if (pieces.size() > 3) return false;
    } else {
        std::size_t n = vb::Len(Texto);
        if (n != 4 && n != 6) return false;
        pieces = {vb::Mid(Texto, 1, 2), vb::Mid(Texto, 3, 2)};
        if (n == 6) pieces.push_back(vb::Mid(Texto, 5, 2));
    }
    // The zeros stand for minutes or seconds that were not given, and they pass the range test.
    int values[3] = {0, 0, 0};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        auto v = to_int16(pieces[i]);
        if (!v) return false;
        values[i] = *v;
    }
    return values[0] >= 0 && values[0] <= 23 && values[1] >= 0 && values[1] <= 59 && values[2] >= 0 &&
           values[2] <= 59;
}

// Removes the punctuation, tells the two kinds of number apart by length (11 digits for a CPF, 14
// for a CNPJ), then computes both check digits from weighted sums and compares them with the last
// two digits.
bool QJ::QJ_ValidarCPFCNPJ(std::string_view Texto) const {
    std::string digits;
    for (char c : Texto) {
        // These marks are skipped wherever they stand, so a number with its points in unusual
        // places is judged by its digits alone.
        if (c == '.' || c == '-' || c == '/') continue;
        if (c < '0' || c > '9') return false;
        digits += c;
    }
    std::size_t n = digits.size();
    if (n != 11 && n != 14) return false;
    // Mended: a number of one repeated digit (000.000.000-00, 111.111.111-11 …) has
    // fitting check digits but is no real CPF or CNPJ.
    if (digits.find_first_not_of(digits[0]) == std::string::npos) return false;
    auto d = [&](std::size_t i) { return digits[i - 1] - '0'; };  // 1-based
    int first = 0, second = 0;
    if (n == 11) {
        // The first sum weighs nine digits from 10 down to 2, the second weighs ten digits, the
        // first check digit among them, from 11 down to 2. For the digits 1 to 9 in order the
        // first sum is 210, remainder 1, check digit 0; the second is 255, remainder 2, check
        // digit 9, so the number must end in 09.
        for (std::size_t i = 1; i <= 9; ++i) first += d(i) * static_cast<int>(11 - i);
        for (std::size_t i = 1; i <= 10; ++i) second += d(i) * static_cast<int>(12 - i);
    } else {
        // One table serves both sums: the first runs over 12 digits and starts at the second
        // weight, 5, while the second runs over 13 digits and starts at the first weight, 6.
        static const int w[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        for (std::size_t i = 1; i <= 12; ++i) first += d(i) * w[i];
        for (std::size_t i = 1; i <= 13; ++i) second += d(i) * w[i - 1];
    }
    // Remainders 0 and 1 give 0, because 11 - r would be 11 or 10, which is no single digit.
    auto check = [](int sum) {
        int r = sum % 11;
        return r < 2 ? 0 : 11 - r;
    };
    return check(first) == d(n - 1) && check(second) == d(n);
}

bool QJ::QJ_ValidarNomeArquivo(std::string_view Texto) const {
    // The loop runs over its own decoded copy of the text. DoEvents lets other handlers run
    // between two characters, and they cannot change what is being checked here. An empty name has
    // no forbidden character and so gives true.
    for (char32_t c : vb::utf8_to_u32(Texto)) {
        // Long names are checked while the window stays live.
        win::DoEvents();
        switch (c) {
        case U'\\': case U'/': case U':': case U'*': case U'?': case U'<': case U'>': case U'|': case U'"':
        case U'\r': case U'\n':
            return false;
        default:
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Dates and times.

std::string QJ::QJ_FormatarData(std::string_view Texto, std::string_view Formato) const {
    return ReformatDate(Texto, Formato);
}

// Does the same as QJ_FormatarData. The two differ in the dispatch table, where the format may be
// left out for this one and is then "DD/MM/YYYY".
std::string QJ::QJ_FormatarDataEx(std::string_view Texto, std::string_view Formato) const {
    return ReformatDate(Texto, Formato);
}

std::string QJ::QJ_DataHoraAtual() const {
    // The clock is read once for both halves; two readings around midnight could join the old date
    // to the new time.
    vb::Date now = vb::Now();
    // QJ_FormatarData takes text, so the date is turned into text first, while the time is
    // formatted straight from the date value.
    return QJ_FormatarData(vb::CStr(now), "DD/MM/YYYY") + " " + vb::Format(now, "HH:MM:SS");
}

std::string QJ::QJ_NomeDia(vb::Date DataInformada, bool Abreviado) const {
    static const char* const names[7] = {"Domingo",      "Segunda-feira", "Terça-feira", "Quarta-feira",
                                         "Quinta-feira", "Sexta-feira",   "Sábado"};
    // With 1 as the first day, Weekday counts from Sunday as 1 to Saturday as 7, hence the
    // subtraction for the array index. Monday is 2 and gives names[1], "Segunda-feira", or "Seg"
    // in the short form.
    std::string name = names[vb::Weekday(DataInformada, 1) - 1];
    return Abreviado ? vb::Left(name, 3) : name;
}

bool QJ::QJ_AnoBissexto(std::int16_t Ano) const { return vb::is_leap_year(Ano); }

std::int32_t QJ::QJ_QuantidadeDiasNoMes(std::int16_t Mes, std::int16_t Ano) const {
    int year = Ano;
    if (year == 0) year = vb::Year(vb::Today());
    // The year is read the way a typed date reads it: two digits are 1930-2029.
    else if (year > 0 && year < 30) year += 2000;
    else if (year >= 30 && year < 100) year += 1900;
    // Tested after the short years are expanded, otherwise 24 would be refused instead of being
    // read as 2024, whose February has 29 days. Negative years pass the steps above unchanged and
    // end here with 0, as do months outside 1 to 12.
    if (Mes < 1 || Mes > 12 || year < 100 || year > 9999) return 0;
    return vb::days_in_month(year, Mes);
}

// ---------------------------------------------------------------------------------------
// Text.

std::string QJ::QJ_RemoverAcentos(std::string_view Texto) const {
    // The two strings are paired by position and must stay the same length, since an index found
    // in the first is used in the second: "ção" becomes "cao". Characters that are not in the list
    // stay as they are. The work is done on code points because these letters take two bytes each
    // in UTF-8.
    static const std::u32string from = U"ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÒÓÔÕÖÙÚÛÜàáâãäåçèéêëìíîïòóôõöùúûü";
    static const std::u32string to = U"AAAAAACEEEEIIIIOOOOOUUUUaaaaaaceeeeiiiiooooouuuu";
    std::u32string s = vb::utf8_to_u32(Texto);
    for (char32_t& c : s) {
        std::size_t at = from.find(c);
        if (at != std::u32string::npos) c = to[at];
    }
    // Invalid bytes decode to U+FFFD; keep the text as given when there were any.
    if (!vb::is_valid_utf8(Texto)) return std::string(Texto);
    return vb::u32_to_utf8(s);
}

// Works on single bytes, which is enough here: the bytes of a multi-byte UTF-8 character are all
// 0x80 or above and cannot look like a digit. "12.3-4" gives "1234".
std::string QJ::QJ_RetornarNumeros(std::string_view Texto) const {
    std::string out;
    for (char c : Texto)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

std::string QJ::QJ_PegaConteudoTexto(std::string_view Texto, std::string_view TextoIN,
                                     std::string_view TextoOUT) const {
    try {
        // Positions count from 1 and 0 means not found; case is ignored. In "a[xy]b" with the
        // markers "[" and "]", the first is found at 2, the content starts at 3, the second marker
        // is at 5, and the result is the two characters from 3, "xy".
        std::size_t in = vb::InStr(1, Texto, TextoIN, vb::CompareMethod::Text);
        if (in == 0 || TextoIN.empty()) return {};
        std::size_t start = in + vb::Len(TextoIN);
        // The search begins behind the opening marker, so the same text can serve as both markers:
        // the next occurrence then closes the content.
        std::size_t out = vb::InStr(static_cast<long long>(start), Texto, TextoOUT, vb::CompareMethod::Text);
        if (out == 0 || TextoOUT.empty()) return {};
        return vb::Mid(Texto, static_cast<long long>(start), static_cast<long long>(out - start));
    } catch (const vb::Error&) {
        return {};
    }
}

// ---------------------------------------------------------------------------------------
// Numbers.

std::int32_t QJ::QJ_NumeroAleatorio() const {
    vb::Randomize();
    // Rnd lies from 0 up to but not including 1, so the result runs from 0 to at most 999999999,
    // which fits the 32-bit return type.
    return static_cast<std::int32_t>(vb::round_half_even(static_cast<double>(vb::Rnd()) * 999999999.0));
}

std::string QJ::QJ_GerarNumeroAleatorio(std::string_view Delimitador, std::int16_t Casas,
                                        std::int16_t FormatoCasas) const {
    vb::Randomize();
    // The picture has one zero for each character of the highest value, so the groups come out
    // equally wide: 99 gives "00", and a drawn 7 is written "07".
    std::string picture(std::to_string(FormatoCasas).size(), '0');
    std::string out;
    for (int i = 0; i < Casas; ++i) {
        double v = vb::round_half_even(static_cast<double>(vb::Rnd()) * FormatoCasas);
        if (i) out += Delimitador;
        out += SafeFormat(v, picture);
    }
    return out;
}

// Picks the first unit in which the value is at most 999, then shows fewer decimals the larger the
// number is. 5000000 is above 999 * 1024 but below 999 * 1024 * 1024, so it is divided by 1048576
// and shows about 4.77 with " Mb". Infinity and NaN give an empty text.
std::string QJ::QJ_FormatarBytes(double Valor) const {
    static const char* const units[] = {" Kb", " Mb", " Gb", " Tb", " Pb", " Eb", " Zb"};
    if (!std::isfinite(Valor)) return {};
    if (Valor <= 999) return SafeFormat(Valor, "0") + " Bytes";
    // The starting values are the largest unit, which stays chosen when none of the seven in the
    // loop is big enough.
    int rank = 8;
    const char* unit = " Yb";
    for (int r = 1; r <= 7; ++r) {
        if (Valor <= 999.0 * std::pow(1024.0, r)) {
            rank = r;
            unit = units[r - 1];
            break;
        }
    }
    // Because the limit is 999 and not 1023, the quotient can be below 1: 1000 bytes become about
    // 0.98 Kb.
    double x = Valor / std::pow(1024.0, rank);
    std::string number;
    if (x <= 9)
        number = SafeFormat(x, "0.00");
    else if (x <= 99)
        number = SafeFormat(x, "0.0");
    else
        number = vb::CStr(vb::round_half_even(x));
    return number + unit;
}

// ---------------------------------------------------------------------------------------
// Cipher, checksums and system messages.

std::string QJ::QJ_Criptografar(std::string_view Texto, std::string_view Chave) const {
    return EncryptString(Texto, Chave);
}

std::string QJ::QJ_Decriptografar(std::string_view Texto, std::string_view Chave) const {
    return DecryptString(Texto, Chave);
}

std::string QJ::QJ_CRC32(std::string_view Texto) const {
    char buf[16];
    // Goes through an unsigned 32-bit value so that a checksum with its top bit set prints as
    // eight digits, not as a sign-extended number. Leading zeros are not written: 0x0000ABCD gives
    // "ABCD" here, whereas QJ_ArquivoC32 pads to eight digits.
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(static_cast<std::uint32_t>(crc32_of_text(Texto))));
    return buf;
}

std::string QJ::QJ_MD5(std::string_view Texto) const { return MD5String(Texto); }

std::string QJ::QJ_TraduzirDescricaoErro(std::int32_t NumeroErro) const {
    // The system's message texts for the error numbers the program can meet; the line break
    // that system messages end with is kept.
    struct Message {
        std::int32_t number;
        const char* text;
    };
    // Fixed English texts, so the result does not follow the system language. A number that is not
    // listed gives an empty text.
    static const Message messages[] = {
        {0, "The operation completed successfully."},
        {1, "Incorrect function."},
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {4, "The system cannot open the file."},
        {5, "Access is denied."},
        {6, "The handle is invalid."},
        {8, "Not enough storage is available to process this command."},
        {14, "Not enough storage is available to complete this operation."},
        {15, "The system cannot find the drive specified."},
        {21, "The device is not ready."},
        {32, "The process cannot access the file because it is being used by another process."},
        {39, "The disk is full."},
        {80, "The file exists."},
        {87, "The parameter is incorrect."},
        {112, "There is not enough space on the disk."},
        {123, "The filename, directory name, or volume label syntax is incorrect."},
        {183, "Cannot create a file when that file already exists."},
        {1060, "The specified service does not exist as an installed service."},
        {1062, "The service has not been started."},
        {1223, "The operation was canceled by the user."},
    };
    for (const auto& m : messages)
        if (m.number == NumeroErro) return std::string(m.text) + "\r\n";
    return {};
}

// ---------------------------------------------------------------------------------------
// Windows and the shell.

void QJ::QJ_FormularioSempreVisivel(win::HWND hWnd, bool& SempreVisivel) const {
    // The two flags make the call ignore the four zeros for position and size, so just the
    // stacking order changes. Without them the window would shrink into the corner of the screen.
    win::SetWindowPos(hWnd, SempreVisivel ? win::HWND_TOPMOST : win::HWND_NOTOPMOST, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE);
}

void QJ::QJ_FormularioPiscar(win::HWND hWnd, bool& Piscar) const { win::FlashWindow(hWnd, Piscar ? win::TRUE : win::FALSE); }

void QJ::QJ_FormularioNaBarraTarefas(win::HWND hWnd) const {
    // The style is read, one bit is cleared and the rest is written back, so the other extended
    // styles survive.
    auto style = win::GetWindowLong(hWnd, win::GWL_EXSTYLE);
    win::SetWindowLong(hWnd, win::GWL_EXSTYLE, style & ~static_cast<win::LONG_PTR>(win::WS_EX_APPWINDOW));
}

bool QJ::QJ_AbrirUrl(std::string_view Url) const {
    std::string url(Url);
    // Only the first four letters are compared, in lower case, so https and upper-case spellings
    // pass unchanged, while a bare host name gets the prefix.
    if (vb::LCase(vb::Left(url, 4)) != "http") url = "http://" + url;
    return win::ShellOpen(url);
}

namespace {

namespace fs = std::filesystem;

// stat follows symbolic links, so a link whose target is gone counts as not existing.
bool exists_at_all(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

// A link to a folder counts as a folder here, for the same reason.
bool is_folder(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool has_wildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// A name against a pattern of the last part of a path: "*" any run of characters, "?" one;
// "*.*" names every file, as it does on Windows.
bool wildcard_match(std::u32string_view pattern, std::u32string_view name) {
    if (pattern == U"*.*") pattern = U"*";
    // star remembers the last "*" seen and mark the place in the name up to which it reaches. On a
    // mismatch the star takes in one more character and matching resumes behind it, without
    // recursion. For "a*c" and "abcbc" the first c fits too early; the star then grows over "bcb"
    // and the last c fits. Letters are compared with their case.
    std::size_t p = 0, n = 0, star = std::u32string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            mark = n;
        } else if (star != std::u32string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    // The name is used up, so the pattern must be as well: "a?" does not match "a", while trailing
    // stars may stand for nothing.
    return p == pattern.size();
}

// The files (not folders) that a path names; wildcards only in its last part.
std::vector<fs::path> matching_files(std::string_view path) {
    std::vector<fs::path> out;
    auto native = win::native_path(path);
    if (!native) return out;
    std::string s = native->string();
    auto slash = s.rfind('/');
    std::string last = slash == std::string::npos ? s : s.substr(slash + 1);
    // A path that ends in a separator names a folder, so it has no file to offer.
    if (last.empty()) return out;
    // Without wildcards there is at most one result and the folder need not be read.
    if (!has_wildcards(last)) {
        if (exists_at_all(s) && !is_folder(s)) out.emplace_back(s);
        return out;
    }
    // The three cases are a bare pattern, which searches the current folder, a pattern directly
    // under the root, and the rest: "/x/a*" is searched for in "/x".
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : s.substr(0, slash));
    DIR* d = ::opendir(folder.c_str());
    // A folder that is missing or cannot be read looks the same to the callers as one without a
    // match.
    if (!d) return out;
    std::u32string pattern = vb::utf8_to_u32(last);
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!wildcard_match(pattern, vb::utf8_to_u32(name))) continue;
        fs::path full = fs::path(folder) / name;
        if (!is_folder(full)) out.push_back(full);
    }
    ::closedir(d);
    return out;
}

// An INI file's path: a bare name is in the program folder, as Windows keeps bare INI names
// in its own folder.
std::optional<fs::path> ini_path(std::string_view file) {
    auto p = win::native_path(file);
    if (!p) return std::nullopt;
    if (p->string().find('/') == std::string::npos) return fs::path(vb::App().Path()) / *p;
    return p;
}

}  // namespace

bool QJ::QJ_AbrirArquivo(std::string_view Arquivo) const {
    auto p = win::native_path(Arquivo);
    // A missing file is refused here, as the shell refuses it.
    if (!p || !exists_at_all(*p)) return false;
    return win::ShellOpen(p->string());
}

void QJ::QJ_AbrirPasta(std::string_view Caminho) const {
    if (auto p = win::native_path(Caminho)) win::ShellOpen(p->string());
}

// ---------------------------------------------------------------------------------------
// Files, folders and drives.

std::string QJ::QJ_ArquivoExtensao(std::string_view Arquivo) const {
    // The last dot counts and is part of the result: "a.tar.gz" gives ".gz".
    auto dot = Arquivo.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(Arquivo.substr(dot));
}

std::string QJ::QJ_ArquivoCaminho(std::string_view Arquivo) const {
    std::string s(Arquivo);
    // Both kinds of slash are accepted, but the result is written with backslashes and has no
    // closing one: "C:/x/y.txt" gives "C:\x". A name without a folder gives an empty text.
    for (auto& c : s)
        if (c == '/') c = '\\';
    auto slash = s.rfind('\\');
    return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

bool QJ::QJ_ArquivoExiste(std::string_view CaminhoArquivo, bool SomenteDiretorio) const {
    try {
        // Blank input is refused before either test, so it cannot be taken for a folder.
        if (vb::Trim(CaminhoArquivo).empty()) return false;
        // The flag switches to the folder test. Without it a folder does not count as existing,
        // because matching_files leaves folders out; wildcards work in that case only.
        if (SomenteDiretorio) return QJ_DiretorioExiste(CaminhoArquivo);
        return !matching_files(CaminhoArquivo).empty();
    } catch (...) {
        return false;
    }
}

bool QJ::QJ_DiretorioExiste(std::string_view Caminho) const {
    try {
        std::string path(Caminho);
        // The closing backslash turns a bare drive such as "C:" into its root "C:\"; on Windows
        // the form without it means the drive's current folder.
        if (path.empty() || path.back() != '\\') path += '\\';
        auto p = win::native_path(path);
        return p && is_folder(*p);
    } catch (...) {
        return false;
    }
}

bool QJ::QJ_DriveExiste(std::string_view Drive) const {
    try {
        auto p = win::native_path(Drive);
        // An existing folder is not enough; the path has to be a mount point.
        return p && win::is_mount_point(*p);
    } catch (...) {
        return false;
    }
}

bool QJ::QJ_CriarDiretorio(std::string_view Caminho) const {
    try {
        if (!QJ_ArquivoExiste(Caminho, true)) {
            // Creates the last level only: when the parent folder is missing, mkdir fails and the
            // method gives false. The process's umask still takes bits away from the 0777 mode.
            if (auto p = win::native_path(Caminho)) ::mkdir(p->c_str(), 0777);
        }
        // The answer comes from looking again, not from mkdir's result, so a folder that existed
        // before or was just made by another process counts as success.
        return QJ_ArquivoExiste(Caminho, true);
    } catch (...) {
        return false;
    }
}

bool QJ::QJ_ApagarArquivo(std::string_view Arquivo) const {
    try {
        auto files = matching_files(Arquivo);
        // Nothing to delete is reported as false, so true means that at least one file was
        // matched.
        if (files.empty()) return false;
        // Plain files of the one folder named: a match that became a folder meanwhile stays.
        for (const auto& f : files) {
            struct stat st {};
            // lstat does not follow links, so a matched link is itself removed and its target
            // stays.
            if (::lstat(f.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(f.c_str());
        }
        // Looks for the path or pattern afresh: one file that could not be removed, or a new one
        // that fits the pattern, makes the result false.
        return !QJ_ArquivoExiste(Arquivo);
    } catch (...) {
        return false;
    }
}

bool QJ::QJ_CompararArquivos(std::string_view Arquivo1, std::string_view Arquivo2) const {
    auto a = win::native_path(Arquivo1), b = win::native_path(Arquivo2);
    if (!a || !b) return false;
    // Regular files only: a pipe would block, a device never end.
    int fa = vb::open_regular_file(*a);
    // The second file is opened only when the first one was. A negative fb therefore covers both
    // failures, and close_both skips the descriptors that were not opened.
    int fb = fa < 0 ? -1 : vb::open_regular_file(*b);
    auto close_both = [&] {
        if (fa >= 0) ::close(fa);
        if (fb >= 0) ::close(fb);
    };
    struct stat sa {}, sb {};
    // The type and size are read from the open descriptors, so they belong to the very files
    // compared below even if a name is replaced meanwhile. Different sizes settle the answer
    // without reading.
    if (fb < 0 || ::fstat(fa, &sa) != 0 || ::fstat(fb, &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) ||
        sa.st_size != sb.st_size) {
        close_both();
        return false;
    }
    // Compared piece by piece: two large files need not both fit in memory.
    std::vector<char> ba(1 << 16), bb(1 << 16);
    // read may deliver less than was asked for, so this goes on until the buffer is full or the
    // file ends. Without it, equal files could come in pieces of different length and be taken for
    // different. A read interrupted by a signal is repeated.
    auto fill = [](int fd, std::vector<char>& buf) -> ssize_t {
        std::size_t got = 0;
        while (got < buf.size()) {
            ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return static_cast<ssize_t>(got);
    };
    bool same = true;
    for (;;) {
        ssize_t na = fill(fa, ba), nb = fill(fb, bb);
        // The error test has to stand before memcmp, since -1 turned into an unsigned length would
        // be enormous. A failure in the second file alone shows as na != nb.
        if (na < 0 || na != nb || std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(na)) != 0) {
            same = false;
            break;
        }
        // Both files ended together. Two equal files of 100000 bytes give pieces of 65536, 34464
        // and then 0.
        if (na == 0) break;
    }
    close_both();
    return same;
}

double QJ::QJ_DiscoEspacoLivre(std::string_view strDrive) const {
    std::string path(strDrive);
    if (path.empty() || path.back() != '\\') path += '\\';
    auto p = win::native_path(path);
    if (!p) return 0;
    auto free = win::disk_free_bytes(*p);
    // 0 is the answer both for a full disk and for one whose free space could not be read.
    return free ? static_cast<double>(*free) : 0.0;
}

std::string QJ::QJ_ArquivoC32(std::string_view Arquivo) const {
    // Without a usable zlib the result is an empty text, the same as for a file that cannot be
    // opened.
    if (!zlib_exports("crc32")) return {};
    auto p = win::native_path(Arquivo);
    if (!p) return {};
    int fd = vb::open_regular_file(*p);  // a pipe would block, a device never end
    if (fd < 0) return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return {};
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<unsigned char> buffer(1 << 16);
    // Each piece continues from the checksum so far, which gives the same value as one pass over
    // the whole file. Short reads therefore do no harm here, unlike in QJ_CompararArquivos. An
    // empty file leaves 0 and gives "00000000".
    uLong crc = 0;
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Mended: a file that cannot be read has no checksum, not the empty file's.
            ::close(fd);
            return {};
        }
        if (n == 0) break;
        crc = ::crc32(crc, buffer.data(), static_cast<uInt>(n));
    }
    ::close(fd);
    // Eight hexadecimal digits and the closing zero byte; the checksum has 32 bits, so it cannot
    // need more.
    char text[9];
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(crc));
    return text;
}

// Gives the program folder, which is also where ini_path looks for bare INI names, so the two have
// to change together.
std::string QJ::QJ_DiretorioWindows() const { return vb::App().Path(); }

std::string QJ::QJ_DiretorioTemporario() const { return win::Environ("TEMP"); }

std::string QJ::QJ_DiretorioUsuario() const { return win::Environ("UserProfile"); }

// ---------------------------------------------------------------------------------------
// INI files.

std::string QJ::QJ_INILer(std::string_view Arquivo, std::string_view NomeAplicacao, std::string_view Chave) const {
    auto p = ini_path(Arquivo);
    if (!p) return {};
    // At most 254 characters are returned; a longer value is cut without notice to the caller.
    return vb::substr_chars(vb::ini_read(*p, NomeAplicacao, Chave), 0, 254);
}

void QJ::QJ_INIGravar(std::string_view Arquivo, std::string_view NomeAplicacao, std::string_view Chave,
                      std::string_view Valor) const {
    // A path that cannot be converted is passed over silently, as the method has no result to
    // report it with.
    if (auto p = ini_path(Arquivo)) vb::ini_write(*p, NomeAplicacao, Chave, Valor);
}

// ---------------------------------------------------------------------------------------
// Processes and system.

bool QJ::QJ_AplicativoSendoExecutado(std::string_view NomeProcesso) const { return win::IsProcessRunning(NomeProcesso); }

void QJ::QJ_FinalizarProcesso(std::string_view NomeProcesso) const { win::KillProcessByName(NomeProcesso); }

bool QJ::QJ_WindowsAdministrador() const { return win::IsUserAdmin(); }

vb::Variant QJ::QJ_SelecionarPasta(com::Object* Formulario, std::string_view Titulo, std::string_view DiretorioInicial,
                                   bool CriarPasta) const {
    win::HWND owner;
    if (Formulario) {
        // An object that is not a form raises a type mismatch, so the caller learns of the mistake
        // instead of getting a picker without an owner. Null skips this and leaves the owner
        // empty.
        auto* form = dynamic_cast<vb::Form*>(Formulario);
        if (!form) vb::raise(vb::ErrorNumber::TypeMismatch, "QJ.QJ_SelecionarPasta");
        owner = form->hWnd();
    }
    return BrowseForFolder(owner, Titulo, DiretorioInicial, CriarPasta);
}

namespace {

MessageBoxForm& message_box_form() {
    // Created on first use, so a form can be registered even while other files' static objects are
    // still being set up.
    static MessageBoxForm form;
    return form;
}

// Without the themed box the runtime's plain one asks; a Buttons value it does not know
// answers 0, as the themed box answers a box closed without a button (nothing is raised).
std::int32_t show_message_box(std::string_view prompt, USMsgBoxArgs& args, bool markup) {
    // The markup flag reaches only the registered form; the plain box below shows the prompt as it
    // is.
    if (const auto& form = message_box_form()) return form(prompt, args, markup);
    std::int32_t answer = 0;
    step([&] { answer = vb::MsgBox(std::string(prompt), args.Buttons, args.Title); });
    return answer;
}

}  // namespace

// Replaces the form registered before. An empty one brings the plain box back, since
// show_message_box tests it before the call.
void register_message_box(MessageBoxForm form) { message_box_form() = std::move(form); }

std::int32_t QJ::USMsgBox(std::string_view Prompt, USMsgBoxArgs& Args) const {
    return show_message_box(Prompt, Args, false);
}

// Differs from USMsgBox only in the markup flag. The arguments are passed by reference, so the
// form can change them for the caller.
std::int32_t QJ::USMsgBoxEx(std::string_view Prompt, USMsgBoxArgs& Args) const {
    return show_message_box(Prompt, Args, true);
}

std::string QJ::QJ_SerialHD() const { return cHDD().GetSerialNumber(); }

// A new object is made for each question and released when the call ends, so no earlier answer is
// reused.
bool QJ::QJ_InternetOnline() const { return com::make_ref<QJ_AJAX>()->AjaxInternetOnLine(); }

// ---------------------------------------------------------------------------------------
// The interface, in its vtable order.

namespace {

// The optional arguments of a late-bound message-box call; one that is left out, or that
// cannot be converted, keeps its default.
USMsgBoxArgs msgbox_args(const com::Args& a) {
    USMsgBoxArgs m;
    // The size test comes first because callers may pass fewer arguments than there are positions.
    auto given = [&](std::size_t i) { return i < a.size() && !a[i].is_missing() && !a[i].is_empty(); };
    // Each conversion runs in a step of its own, so one bad argument costs only its own field and
    // the ones after it are still read.
    auto take = [&](std::size_t i, auto& field, auto convert) {
        if (given(i)) step([&] { field = convert(a[i]); });
    };
    auto i32 = [](const vb::Variant& v) { return v.to_int32(); };
    // A late-bound caller passes colours as signed numbers: the system colour 0x8000000F arrives
    // as -2147483633, and the cast gives back its bits.
    auto colour = [](const vb::Variant& v) { return static_cast<std::uint32_t>(v.to_int32()); };
    auto flag = [](const vb::Variant& v) { return v.to_bool(); };
    // The numbers are positions in the call, with the prompt at 0, so they have to keep the order
    // in which callers pass their arguments.
    take(1, m.Buttons, i32);
    if (given(2)) step([&] { m.Title = a[2].to_string(); });
    take(3, m.Theme, i32);
    take(4, m.btnForeColor, colour);
    take(5, m.btnBorderColor, colour);
    take(6, m.btnBorderColorDown, colour);
    take(7, m.btnBorderColorOver, colour);
    take(8, m.GradientColors, i32);
    take(9, m.GradientColor1, colour);
    take(10, m.GradientColor2, colour);
    take(11, m.GradientColor3, colour);
    take(12, m.GradientColor4, colour);
    take(13, m.FormGradientColor1, colour);
    take(14, m.FormGradientColor2, colour);
    // An object of another type is ignored and the field keeps its default; the new reference
    // keeps the font alive after the local one is gone. The icon below is handled the same way.
    if (given(15)) step([&] {
        auto o = a[15].to_object();
        if (auto* f = dynamic_cast<com::Font*>(o.get())) m.FontStyle = com::Ref<com::Font>(f);
    });
    if (given(16)) step([&] {
        auto o = a[16].to_object();
        if (auto* p = dynamic_cast<com::Picture*>(o.get())) m.Icon = com::Ref<com::Picture>(p);
    });
    take(17, m.BackColor, colour);
    take(18, m.TranslucentLevel, [](const vb::Variant& v) { return v.to_byte(); });
    take(19, m.FadeIn, flag);
    take(20, m.FadeOut, flag);
    take(21, m.Gradient, flag);
    take(22, m.EscToClose, flag);
    take(23, m.WaitTimes, i32);
    take(24, m.PlaySound, flag);
    return m;
}

}  // namespace

const com::DispatchTable* QJ::dispatch_table() const {
    // The table is built on the first call and then shared by all objects, which is why each
    // handler is given its object as a parameter.
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using com::Args;
        using com::arg;
        using com::opt_arg;
        using vb::Variant;
        T t("QJ", clsid, iid);
        // This helper may hold t by reference because it is used only while the table is being
        // built. The handlers live on in the table, so they capture s and hwnd by value; a
        // reference would outlast its target.
        auto method = [&](const char* name, com::DispId id, auto f) {
            t.method(name, id, T::bind<QJ>(f));
        };
        auto s = [](const Args& a, std::size_t i) { return arg(a, i).to_string(); };
        // Handles arrive as signed integers, and the cast restores the unsigned id.
        auto hwnd = [](const Args& a, std::size_t i) { return win::HWND{static_cast<std::uint32_t>(arg(a, i).to_int32())}; };
        auto get = [&](const char* name, com::DispId id, auto f) { t.get(name, id, T::bind<QJ>(f)); };

        // The message boxes: the prompt by value, the other 24 by reference; the title comes
        // back filled in when it was empty.
        auto box = [](bool markup) {
            return [markup](QJ& q, Args& a) -> Variant {
                std::string prompt;
                // A prompt that is missing or cannot be converted leaves an empty text, and the
                // box is still shown.
                step([&] { prompt = arg(a, 0).to_string(); });
                USMsgBoxArgs m = msgbox_args(a);
                std::int32_t answer = markup ? q.USMsgBoxEx(prompt, m) : q.USMsgBox(prompt, m);
                // Written only when the caller supplied this position, as there is otherwise
                // nothing to write to.
                if (a.size() > 2 && !a[2].is_missing()) a[2] = m.Title;
                return answer;
            };
        };
        method("USMsgBox", 0x60030003, box(false));
        method("USMsgBoxEx", 0x60030004, box(true));
        method("QJ_FormularioSempreVisivel", 0x60030005, [hwnd](QJ& q, Args& a) -> Variant {
            // The method takes the flag by reference, so it needs a variable of its own; nothing
            // is written back to the caller's argument.
            bool on = arg(a, 1).to_bool();
            q.QJ_FormularioSempreVisivel(hwnd(a, 0), on);
            return {};
        });
        method("QJ_AplicativoSendoExecutado", 0x60030006,
               [s](QJ& q, Args& a) -> Variant { return q.QJ_AplicativoSendoExecutado(s(a, 0)); });
        method("QJ_ArquivoExtensao", 0x60030008, [s](QJ& q, Args& a) -> Variant { return q.QJ_ArquivoExtensao(s(a, 0)); });
        method("QJ_ArquivoCaminho", 0x60030009, [s](QJ& q, Args& a) -> Variant { return q.QJ_ArquivoCaminho(s(a, 0)); });
        method("QJ_Windos64Bits", 0x6003000a, [](QJ& q, Args&) -> Variant { return q.QJ_Windos64Bits(); });
        method("QJ_AbrirUrl", 0x6003000b, [s](QJ& q, Args& a) -> Variant { return q.QJ_AbrirUrl(s(a, 0)); });
        method("QJ_AbrirArquivo", 0x6003000c, [s](QJ& q, Args& a) -> Variant { return q.QJ_AbrirArquivo(s(a, 0)); });
        method("QJ_AbrirPasta", 0x6003000d, [s](QJ& q, Args& a) -> Variant {
            q.QJ_AbrirPasta(s(a, 0));
            return {};
        });
        method("QJ_ArquivoExiste", 0x6003000e, [s](QJ& q, Args& a) -> Variant {
            // When the second argument is left out the question is about files, not folders.
            return q.QJ_ArquivoExiste(s(a, 0), opt_arg(a, 1, false).to_bool());
        });
        method("QJ_RemoverAcentos", 0x6003000f, [s](QJ& q, Args& a) -> Variant { return q.QJ_RemoverAcentos(s(a, 0)); });
        method("QJ_IniciarCommonControls", 0x60030010, [](QJ& q, Args&) -> Variant {
            q.QJ_IniciarCommonControls();
            return {};
        });
        method("QJ_CriarDiretorio", 0x60030011, [s](QJ& q, Args& a) -> Variant { return q.QJ_CriarDiretorio(s(a, 0)); });
        method("QJ_ValidarCPFCNPJ", 0x60030012, [s](QJ& q, Args& a) -> Variant { return q.QJ_ValidarCPFCNPJ(s(a, 0)); });
        method("QJ_RetornarNumeros", 0x60030013, [s](QJ& q, Args& a) -> Variant { return q.QJ_RetornarNumeros(s(a, 0)); });
        get("QJ_DiretorioWindows", 0x68030002, [](QJ& q, Args&) -> Variant { return q.QJ_DiretorioWindows(); });
        get("QJ_DiretorioTemporario", 0x68030001, [](QJ& q, Args&) -> Variant { return q.QJ_DiretorioTemporario(); });
        method("QJ_DiretorioUsuario", 0x60030014, [](QJ& q, Args&) -> Variant { return q.QJ_DiretorioUsuario(); });
        method("QJ_CRC32", 0x60030015, [s](QJ& q, Args& a) -> Variant { return q.QJ_CRC32(s(a, 0)); });
        method("QJ_MD5", 0x60030016, [s](QJ& q, Args& a) -> Variant { return q.QJ_MD5(s(a, 0)); });
        method("QJ_NomeDia", 0x60030017, [](QJ& q, Args& a) -> Variant {
            return q.QJ_NomeDia(arg(a, 0).to_date(), opt_arg(a, 1, false).to_bool());
        });
        method("QJ_CompararArquivos", 0x60030018,
               [s](QJ& q, Args& a) -> Variant { return q.QJ_CompararArquivos(s(a, 0), s(a, 1)); });
        method("QJ_INILer", 0x60030019, [s](QJ& q, Args& a) -> Variant { return q.QJ_INILer(s(a, 0), s(a, 1), s(a, 2)); });
        method("QJ_INIGravar", 0x6003001a, [s](QJ& q, Args& a) -> Variant {
            q.QJ_INIGravar(s(a, 0), s(a, 1), s(a, 2), s(a, 3));
            return {};
        });
        get("QJ_SerialHD", 0x68030000, [](QJ& q, Args&) -> Variant { return q.QJ_SerialHD(); });
        method("QJ_AnoBissexto", 0x6003001b, [](QJ& q, Args& a) -> Variant { return q.QJ_AnoBissexto(arg(a, 0).to_int16()); });
        method("QJ_ApagarArquivo", 0x6003001c, [s](QJ& q, Args& a) -> Variant { return q.QJ_ApagarArquivo(s(a, 0)); });
        method("QJ_InternetOnline", 0x6003001d, [](QJ& q, Args&) -> Variant { return q.QJ_InternetOnline(); });
        method("QJ_WindowsAdministrador", 0x6003001e, [](QJ& q, Args&) -> Variant { return q.QJ_WindowsAdministrador(); });
        method("QJ_QuantidadeDiasNoMes", 0x6003001f, [](QJ& q, Args& a) -> Variant {
            // A year that is left out becomes 0, which the method reads as the current year.
            return q.QJ_QuantidadeDiasNoMes(arg(a, 0).to_int16(), opt_arg(a, 1, std::int16_t{0}).to_int16());
        });
        // The three parameters are in/out; the member leaves them as they were.
        method("QJ_GerarNumeroAleatorio", 0x60030020, [](QJ& q, Args& a) -> Variant {
            // Without arguments this gives four groups of two digits from 00 to 99, joined by
            // dots.
            return q.QJ_GerarNumeroAleatorio(opt_arg(a, 0, ".").to_string(), opt_arg(a, 1, std::int16_t{4}).to_int16(),
                                             opt_arg(a, 2, std::int16_t{99}).to_int16());
        });
        method("QJ_TraduzirDescricaoErro", 0x60030021, [](QJ& q, Args& a) -> Variant {
            return q.QJ_TraduzirDescricaoErro(arg(a, 0).to_int32());
        });
        method("QJ_FormularioPiscar", 0x60030023, [hwnd](QJ& q, Args& a) -> Variant {
            bool on = arg(a, 1).to_bool();
            q.QJ_FormularioPiscar(hwnd(a, 0), on);
            return {};
        });
        method("QJ_FormularioNaBarraTarefas", 0x60030024, [hwnd](QJ& q, Args& a) -> Variant {
            q.QJ_FormularioNaBarraTarefas(hwnd(a, 0));
            return {};
        });
        method("QJ_DiretorioExiste", 0x60030026, [s](QJ& q, Args& a) -> Variant { return q.QJ_DiretorioExiste(s(a, 0)); });
        method("QJ_DriveExiste", 0x60030027, [s](QJ& q, Args& a) -> Variant { return q.QJ_DriveExiste(s(a, 0)); });
        method("QJ_FormatarData", 0x60030028, [s](QJ& q, Args& a) -> Variant { return q.QJ_FormatarData(s(a, 0), s(a, 1)); });
        method("QJ_ValidarData", 0x60030029, [s](QJ& q, Args& a) -> Variant {
            return q.QJ_ValidarData(s(a, 0), arg(a, 1).to_int32());
        });
        method("QJ_ValidarHora", 0x6003002a, [s](QJ& q, Args& a) -> Variant {
            // The default ":" applies only to an argument that is left out. A caller who passes an
            // empty delimiter gets the HHMM or HHMMSS reading instead.
            return q.QJ_ValidarHora(s(a, 0), opt_arg(a, 1, ":").to_string());
        });
        method("QJ_FormatarDataEx", 0x6003002e, [s](QJ& q, Args& a) -> Variant {
            return q.QJ_FormatarDataEx(s(a, 0), opt_arg(a, 1, "DD/MM/YYYY").to_string());
        });
        t.get("QJ_DataHoraAtual", 0x6803002d, T::bind<QJ>([](QJ& q, Args&) -> Variant { return q.QJ_DataHoraAtual(); }));
        method("QJ_FinalizarProcesso", 0x6003002f, [s](QJ& q, Args& a) -> Variant {
            q.QJ_FinalizarProcesso(s(a, 0));
            return {};
        });
        method("QJ_SelecionarPasta", 0x60030030, [](QJ& q, Args& a) -> Variant {
            // Left out or Nothing: no owner. Anything else must be a form object.
            const Variant form = opt_arg(a, 0, Variant::missing());
            com::Object* owner = nullptr;
            if (!form.is_missing() && !form.is_empty()) {
                const auto object = form.to_object();
                // Nothing converts to a null object and means no owner, whereas an object of a
                // foreign kind fails the cast and is refused. Whether it really is a form is
                // tested later, in QJ_SelecionarPasta.
                owner = dynamic_cast<com::Object*>(object.get());
                if (object && !owner) vb::raise(vb::ErrorNumber::TypeMismatch, "QJ.QJ_SelecionarPasta");
            }
            return q.QJ_SelecionarPasta(owner, opt_arg(a, 1, "").to_string(), opt_arg(a, 2, "").to_string(),
                                        opt_arg(a, 3, true).to_bool());
        });
        method("QJ_ValidarNomeArquivo", 0x60030032, [s](QJ& q, Args& a) -> Variant { return q.QJ_ValidarNomeArquivo(s(a, 0)); });
        method("QJ_PegaConteudoTexto", 0x60030033, [s](QJ& q, Args& a) -> Variant {
            return q.QJ_PegaConteudoTexto(s(a, 0), s(a, 1), s(a, 2));
        });
        get("QJ_DiscoEspacoLivre", 0x6803002c, [s](QJ& q, Args& a) -> Variant { return q.QJ_DiscoEspacoLivre(s(a, 0)); });
        t.get("QJ_NumeroAleatorio", 0x6803002b, T::bind<QJ>([](QJ& q, Args&) -> Variant { return q.QJ_NumeroAleatorio(); }));
        method("QJ_FormatarBytes", 0x60030034, [](QJ& q, Args& a) -> Variant { return q.QJ_FormatarBytes(arg(a, 0).to_double()); });
        method("QJ_Criptografar", 0x60030035, [s](QJ& q, Args& a) -> Variant {
            return q.QJ_Criptografar(s(a, 0), opt_arg(a, 1, "").to_string());
        });
        method("QJ_Decriptografar", 0x60030036, [s](QJ& q, Args& a) -> Variant {
            return q.QJ_Decriptografar(s(a, 0), opt_arg(a, 1, "").to_string());
        });
        method("QJ_ArquivoC32", 0x60030038, [s](QJ& q, Args& a) -> Variant { return q.QJ_ArquivoC32(s(a, 0)); });
        method("QJ_ValidarURL", 0x60030039, [s](QJ& q, Args& a) -> Variant { return q.QJ_ValidarURL(s(a, 0)); });
        return t;
    }();
    // The address stays valid after the return because the table is static.
    return &table;
}

}  // namespace pelisk
