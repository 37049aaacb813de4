#include "pelisk2012/foundation/qj.h"

#include <cmath>
#include <cstdio>

#include "pelisk2012/foundation/checksum.h"
#include "pelisk2012/foundation/date_text.h"
#include "pelisk2012/foundation/string_cipher.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/numeric.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/user/user.h"

namespace pelisk {

const com::Guid QJ::clsid = com::Guid::of("{0B15728C-FA52-482F-A30F-B4EE22C79E40}");
const com::Guid QJ::iid = com::Guid::of("{9C3936A5-15D9-4A06-B02E-C6CA897017AC}");

namespace {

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
    if (colon == std::string_view::npos || colon == 0) return false;
    char first = Url[0];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!is_scheme_char(Url[i])) return false;
    std::string_view body = Url.substr(colon + 1);
    if (body.empty()) return false;
    for (char c : body)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    std::string scheme = vb::LCase(Url.substr(0, colon));
    if (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "file")
        return body.size() > 2 && body.substr(0, 2) == "//";
    return true;
}

bool QJ::QJ_ValidarData(std::string_view Texto, std::int32_t Formato) const {
    return IsDateInFormat(Texto, Formato);
}

bool QJ::QJ_ValidarHora(std::string_view Texto, std::string_view Delimitador) const {
    std::vector<std::string> pieces;
    if (!Delimitador.empty()) {
        pieces = split_all(Texto, Delimitador);
        if (pieces.size() > 3) return false;
    } else {
        std::size_t n = vb::Len(Texto);
        if (n != 4 && n != 6) return false;
        pieces = {vb::Mid(Texto, 1, 2), vb::Mid(Texto, 3, 2)};
        if (n == 6) pieces.push_back(vb::Mid(Texto, 5, 2));
    }
    int values[3] = {0, 0, 0};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        auto v = to_int16(pieces[i]);
        if (!v) return false;
        values[i] = *v;
    }
    return values[0] >= 0 && values[0] <= 23 && values[1] >= 0 && values[1] <= 59 && values[2] >= 0 &&
           values[2] <= 59;
}

bool QJ::QJ_ValidarCPFCNPJ(std::string_view Texto) const {
    std::string digits;
    for (char c : Texto) {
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
        for (std::size_t i = 1; i <= 9; ++i) first += d(i) * static_cast<int>(11 - i);
        for (std::size_t i = 1; i <= 10; ++i) second += d(i) * static_cast<int>(12 - i);
    } else {
        static const int w[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        for (std::size_t i = 1; i <= 12; ++i) first += d(i) * w[i];
        for (std::size_t i = 1; i <= 13; ++i) second += d(i) * w[i - 1];
    }
    auto check = [](int sum) {
        int r = sum % 11;
        return r < 2 ? 0 : 11 - r;
    };
    return check(first) == d(n - 1) && check(second) == d(n);
}

bool QJ::QJ_ValidarNomeArquivo(std::string_view Texto) const {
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

std::string QJ::QJ_FormatarDataEx(std::string_view Texto, std::string_view Formato) const {
    return ReformatDate(Texto, Formato);
}

std::string QJ::QJ_DataHoraAtual() const {
    vb::Date now = vb::Now();
    return QJ_FormatarData(vb::CStr(now), "DD/MM/YYYY") + " " + vb::Format(now, "HH:MM:SS");
}

std::string QJ::QJ_NomeDia(vb::Date DataInformada, bool Abreviado) const {
    static const char* const names[7] = {"Domingo",      "Segunda-feira", "Terça-feira", "Quarta-feira",
                                         "Quinta-feira", "Sexta-feira",   "Sábado"};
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
    if (Mes < 1 || Mes > 12 || year < 100 || year > 9999) return 0;
    return vb::days_in_month(year, Mes);
}

// ---------------------------------------------------------------------------------------
// Text.

std::string QJ::QJ_RemoverAcentos(std::string_view Texto) const {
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

std::string QJ::QJ_RetornarNumeros(std::string_view Texto) const {
    std::string out;
    for (char c : Texto)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

std::string QJ::QJ_PegaConteudoTexto(std::string_view Texto, std::string_view TextoIN,
                                     std::string_view TextoOUT) const {
    try {
        std::size_t in = vb::InStr(1, Texto, TextoIN, vb::CompareMethod::Text);
        if (in == 0 || TextoIN.empty()) return {};
        std::size_t start = in + vb::Len(TextoIN);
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
    return static_cast<std::int32_t>(vb::round_half_even(static_cast<double>(vb::Rnd()) * 999999999.0));
}

std::string QJ::QJ_GerarNumeroAleatorio(std::string_view Delimitador, std::int16_t Casas,
                                        std::int16_t FormatoCasas) const {
    vb::Randomize();
    std::string picture(std::to_string(FormatoCasas).size(), '0');
    std::string out;
    for (int i = 0; i < Casas; ++i) {
        double v = vb::round_half_even(static_cast<double>(vb::Rnd()) * FormatoCasas);
        if (i) out += Delimitador;
        out += SafeFormat(v, picture);
    }
    return out;
}

std::string QJ::QJ_FormatarBytes(double Valor) const {
    static const char* const units[] = {" Kb", " Mb", " Gb", " Tb", " Pb", " Eb", " Zb"};
    if (!std::isfinite(Valor)) return {};
    if (Valor <= 999) return SafeFormat(Valor, "0") + " Bytes";
    int rank = 8;
    const char* unit = " Yb";
    for (int r = 1; r <= 7; ++r) {
        if (Valor <= 999.0 * std::pow(1024.0, r)) {
            rank = r;
            unit = units[r - 1];
            break;
        }
    }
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
// The interface, in its vtable order.

const com::DispatchTable* QJ::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using com::Args;
        using com::arg;
        using com::opt_arg;
        using vb::Variant;
        T t("QJ", clsid, iid);
        auto method = [&](const char* name, com::DispId id, auto f) {
            t.method(name, id, T::bind<QJ>(f));
        };
        auto absent = [&](const char* name, com::DispId id, com::InvokeKind kind = com::InvokeKind::Method) {
            t.add(name, id, kind, nullptr);  // comes with the members of files, processes and windows
        };
        auto s = [](const Args& a, std::size_t i) { return arg(a, i).to_string(); };

        absent("USMsgBox", 0x60030003);
        absent("USMsgBoxEx", 0x60030004);
        absent("QJ_FormularioSempreVisivel", 0x60030005);
        absent("QJ_AplicativoSendoExecutado", 0x60030006);
        absent("QJ_ArquivoExtensao", 0x60030008);
        absent("QJ_ArquivoCaminho", 0x60030009);
        absent("QJ_Windos64Bits", 0x6003000a);
        absent("QJ_AbrirUrl", 0x6003000b);
        absent("QJ_AbrirArquivo", 0x6003000c);
        absent("QJ_AbrirPasta", 0x6003000d);
        absent("QJ_ArquivoExiste", 0x6003000e);
        method("QJ_RemoverAcentos", 0x6003000f, [s](QJ& q, Args& a) -> Variant { return q.QJ_RemoverAcentos(s(a, 0)); });
        absent("QJ_IniciarCommonControls", 0x60030010);
        absent("QJ_CriarDiretorio", 0x60030011);
        method("QJ_ValidarCPFCNPJ", 0x60030012, [s](QJ& q, Args& a) -> Variant { return q.QJ_ValidarCPFCNPJ(s(a, 0)); });
        method("QJ_RetornarNumeros", 0x60030013, [s](QJ& q, Args& a) -> Variant { return q.QJ_RetornarNumeros(s(a, 0)); });
        absent("QJ_DiretorioWindows", 0x68030002, com::InvokeKind::PropertyGet);
        absent("QJ_DiretorioTemporario", 0x68030001, com::InvokeKind::PropertyGet);
        absent("QJ_DiretorioUsuario", 0x60030014);
        method("QJ_CRC32", 0x60030015, [s](QJ& q, Args& a) -> Variant { return q.QJ_CRC32(s(a, 0)); });
        method("QJ_MD5", 0x60030016, [s](QJ& q, Args& a) -> Variant { return q.QJ_MD5(s(a, 0)); });
        method("QJ_NomeDia", 0x60030017, [](QJ& q, Args& a) -> Variant {
            return q.QJ_NomeDia(arg(a, 0).to_date(), opt_arg(a, 1, false).to_bool());
        });
        absent("QJ_CompararArquivos", 0x60030018);
        absent("QJ_INILer", 0x60030019);
        absent("QJ_INIGravar", 0x6003001a);
        absent("QJ_SerialHD", 0x68030000, com::InvokeKind::PropertyGet);
        method("QJ_AnoBissexto", 0x6003001b, [](QJ& q, Args& a) -> Variant { return q.QJ_AnoBissexto(arg(a, 0).to_int16()); });
        absent("QJ_ApagarArquivo", 0x6003001c);
        absent("QJ_InternetOnline", 0x6003001d);
        absent("QJ_WindowsAdministrador", 0x6003001e);
        method("QJ_QuantidadeDiasNoMes", 0x6003001f, [](QJ& q, Args& a) -> Variant {
            return q.QJ_QuantidadeDiasNoMes(arg(a, 0).to_int16(), opt_arg(a, 1, std::int16_t{0}).to_int16());
        });
        // The three parameters are in/out; the member leaves them as they were.
        method("QJ_GerarNumeroAleatorio", 0x60030020, [](QJ& q, Args& a) -> Variant {
            return q.QJ_GerarNumeroAleatorio(opt_arg(a, 0, ".").to_string(), opt_arg(a, 1, std::int16_t{4}).to_int16(),
                                             opt_arg(a, 2, std::int16_t{99}).to_int16());
        });
        method("QJ_TraduzirDescricaoErro", 0x60030021, [](QJ& q, Args& a) -> Variant {
            return q.QJ_TraduzirDescricaoErro(arg(a, 0).to_int32());
        });
        absent("QJ_FormularioPiscar", 0x60030023);
        absent("QJ_FormularioNaBarraTarefas", 0x60030024);
        absent("QJ_DiretorioExiste", 0x60030026);
        absent("QJ_DriveExiste", 0x60030027);
        method("QJ_FormatarData", 0x60030028, [s](QJ& q, Args& a) -> Variant { return q.QJ_FormatarData(s(a, 0), s(a, 1)); });
        method("QJ_ValidarData", 0x60030029, [s](QJ& q, Args& a) -> Variant {
            return q.QJ_ValidarData(s(a, 0), arg(a, 1).to_int32());
        });
        method("QJ_ValidarHora", 0x6003002a, [s](QJ& q, Args& a) -> Variant {
            return q.QJ_ValidarHora(s(a, 0), opt_arg(a, 1, ":").to_string());
        });
        method("QJ_FormatarDataEx", 0x6003002e, [s](QJ& q, Args& a) -> Variant {
            return q.QJ_FormatarDataEx(s(a, 0), opt_arg(a, 1, "DD/MM/YYYY").to_string());
        });
        t.get("QJ_DataHoraAtual", 0x6803002d, T::bind<QJ>([](QJ& q, Args&) -> Variant { return q.QJ_DataHoraAtual(); }));
        absent("QJ_FinalizarProcesso", 0x6003002f);
        absent("QJ_SelecionarPasta", 0x60030030);
        method("QJ_ValidarNomeArquivo", 0x60030032, [s](QJ& q, Args& a) -> Variant { return q.QJ_ValidarNomeArquivo(s(a, 0)); });
        method("QJ_PegaConteudoTexto", 0x60030033, [s](QJ& q, Args& a) -> Variant {
            return q.QJ_PegaConteudoTexto(s(a, 0), s(a, 1), s(a, 2));
        });
        absent("QJ_DiscoEspacoLivre", 0x6803002c, com::InvokeKind::PropertyGet);
        t.get("QJ_NumeroAleatorio", 0x6803002b, T::bind<QJ>([](QJ& q, Args&) -> Variant { return q.QJ_NumeroAleatorio(); }));
        method("QJ_FormatarBytes", 0x60030034, [](QJ& q, Args& a) -> Variant { return q.QJ_FormatarBytes(arg(a, 0).to_double()); });
        method("QJ_Criptografar", 0x60030035, [s](QJ& q, Args& a) -> Variant {
            return q.QJ_Criptografar(s(a, 0), opt_arg(a, 1, "").to_string());
        });
        method("QJ_Decriptografar", 0x60030036, [s](QJ& q, Args& a) -> Variant {
            return q.QJ_Decriptografar(s(a, 0), opt_arg(a, 1, "").to_string());
        });
        absent("QJ_ArquivoC32", 0x60030038);
        method("QJ_ValidarURL", 0x60030039, [s](QJ& q, Args& a) -> Variant { return q.QJ_ValidarURL(s(a, 0)); });
        return t;
    }();
    return &table;
}

}  // namespace pelisk
