// Checks the leak settings of a sanitizer build (run by CTest there):
//   leak_check library       loads the program's font configuration and matches a font as
//                            the text code does, freeing what it took and keeping the
//                            configuration: the library's own leaks must not be reported;
//   leak_check own           leaks memory of its own: it must be reported;
//   leak_check undefined     overflows a signed int: the program must stop there.

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>

namespace {

[[gnu::noinline]] void leak_own() {
    void* volatile p = std::malloc(4096);
    std::memset(p, 1, 4096);
}

// Kept for the life of the process, as the text code keeps its configuration.
FcConfig* config = nullptr;

void use_fontconfig() {
    config = FcConfigCreate();
    if (!config || !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(FONTS_CONF), FcTrue))
        std::exit(2);
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("MS Sans Serif:bold"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
}

[[gnu::noinline]] int add(int a, int b) { return a + b; }

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "undefined") == 0) {
        volatile int big = INT_MAX;
        std::printf("%d\n", add(big, 1));
        return 0;
    }
    use_fontconfig();
    if (std::strcmp(mode, "own") == 0) leak_own();
    else if (std::strcmp(mode, "library") != 0) return 2;
    std::puts("done");
    return 0;
}
