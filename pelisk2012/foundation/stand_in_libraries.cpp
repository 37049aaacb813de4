/*
 * Answers whether a named library offers a named function. Two Windows library names are looked up
 * in fixed export lists, each behind a process-wide flag that set_library_present changes, and
 * other names go to the system's dynamic loader. The flags start out true and keep their last
 * value, so a test that clears one has to set it again for those that follow.
 */
#include "pelisk2012/foundation/stand_in_libraries.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace pelisk {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values other than EOF, and a plain char above 0x7F
    // may be negative, hence the cast to unsigned char first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The zlib build the engine was written for; here the system zlib, linked into the library,
// answers for it.
bool zlib_present = true;

constexpr std::string_view k_zlib_exports[] = {
    "adler32", "compress", "compress2", "compressBound", "crc32", "deflate", "deflateEnd",
    "deflateInit_", "deflateInit2_", "inflate", "inflateEnd", "inflateInit_", "inflateInit2_",
    "uncompress", "zlibVersion",
};

// GDI+ is our stand-in in platform/gdiplus, linked in; tests switch it off to take the
// ways of a machine without it.
bool gdiplus_present = true;

constexpr std::string_view k_gdiplus_exports[] = {
    "GdiplusStartup", "GdiplusShutdown", "GdipCreateBitmapFromScan0", "GdipDisposeImage",
    "GdipCreateFromHDC", "GdipDeleteGraphics", "GdipDrawImageRectRectI", "GdipLoadImageFromFile",
    "GdipLoadImageFromStream", "GdipSaveImageToFile", "GdipSaveImageToStream",
    "GdipGetImageEncodersSize", "GdipGetImageEncoders", "GdipImageRotateFlip",
    "GdipSetImageAttributesColorMatrix", "GdipRotateWorldTransform", "GdipTranslateWorldTransform",
};

}  // namespace

void set_library_present(std::string_view library, bool present) {
    // A name that matches neither test below changes nothing.
    const std::string name = lower(library);
    if (name == "zlibwapi.dll") zlib_present = present;
    if (name == "gdiplus.dll") gdiplus_present = present;
}

bool DllExportsFunction(std::string_view library, std::string_view function) {
    const std::string name = lower(library);
    if (name.empty() || function.empty()) return false;
    if (name == "zlibwapi.dll") {
        if (!zlib_present) return false;
        // Function names, unlike library names, are compared with their case: "crc32" is found,
        // "CRC32" is not.
        return std::find(std::begin(k_zlib_exports), std::end(k_zlib_exports), function) !=
               std::end(k_zlib_exports);
    }
    if (name == "gdiplus.dll") {
        if (!gdiplus_present) return false;
        return std::find(std::begin(k_gdiplus_exports), std::end(k_gdiplus_exports), function) !=
               std::end(k_gdiplus_exports);
    }
    // The loader gets the name as the caller spelled it, not the lowered copy, since file names
    // here can differ by case alone. The copy also supplies the closing NUL that a string_view
    // need not have.
    const std::string file(library);
    void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) return false;
    const std::string symbol(function);
    const bool found = dlsym(handle, symbol.c_str()) != nullptr;
    // Balances the dlopen above; only the yes or no is kept, not the symbol's address.
    dlclose(handle);
    return found;
}

}  // namespace pelisk
