#include "platform/gdi/font_match.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/base/program_files.h"

namespace win::font_detail {
namespace {

namespace fs = std::filesystem;

// The configuration is looked for, in this order:
//  1. $PELISK_SOURCE_DIR/fonts/fonts.conf (tests, and running from a source tree);
//  2. fonts/fonts.conf among the program's own files (beside the executable in a program
//     folder laid out for users, under share/ for an installed program: one rule,
//     vb::program_files_folder);
//  3. fonts/fonts.conf in any folder above the executable (a build folder, which holds a
//     copy, wherever it is; or the source tree around it).
std::string find_fonts_conf() {
    std::error_code ec;
    auto usable = [&](const fs::path& p) { return fs::is_regular_file(p, ec); };
    if (const char* src = std::getenv("PELISK_SOURCE_DIR"); src && *src) {
        fs::path p = fs::path(src) / "fonts" / "fonts.conf";
        if (usable(p)) return p.string();
    }
    const fs::path dir = vb::executable_folder();
    if (dir.empty()) return {};
    if (usable(dir / "fonts" / "fonts.conf")) return (dir / "fonts" / "fonts.conf").string();
    if (fs::path own = vb::program_files_folder() / "fonts" / "fonts.conf"; usable(own)) return own.string();
    for (fs::path up = dir.parent_path(); !up.empty(); up = up.parent_path()) {
        fs::path p = up / "fonts" / "fonts.conf";
        if (usable(p)) return p.string();
        if (up == up.parent_path()) break;
    }
    return {};
}

struct Fonts {
    FcConfig* config = nullptr;
    std::string conf_path;
    std::map<std::tuple<std::string, int, bool, const char*>, FontFile> cache;
    std::mutex lock;
};

Fonts& fonts() {
    static Fonts* f = [] {
        auto* s = new Fonts;
        s->conf_path = find_fonts_conf();
        if (!s->conf_path.empty()) {
            FcConfig* cfg = FcConfigCreate();
            if (cfg && FcConfigParseAndLoad(cfg, reinterpret_cast<const FcChar8*>(s->conf_path.c_str()),
                                            FcTrue) &&
                FcConfigBuildFonts(cfg)) {
                s->config = cfg;
            } else {
                if (cfg) FcConfigDestroy(cfg);
                s->conf_path.clear();
            }
        }
        // Without the program's configuration the system's still finds fonts; text then
        // looks as the machine's own settings make it.
        if (!s->config) s->config = FcInitLoadConfigAndFonts();
        return s;
    }();
    return *f;
}

std::string fold(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

bool has_family(FcPattern* font, const std::string& wanted) {
    FcChar8* fam = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
        if (fold(reinterpret_cast<const char*>(fam)) == wanted) return true;
    return false;
}

// The name a logical font falls back to when its own is unknown, by its pitch and family.
const char* fallback_face(int pitch_and_family) {
    if ((pitch_and_family & 0x3) == 1 || (pitch_and_family & 0xF0) == 0x30) return "Courier New";
    if ((pitch_and_family & 0xF0) == 0x10) return "Times New Roman";
    return "Arial";
}

FontFile run_match(FcConfig* config, std::string_view face, int weight, bool italic, const char* fallback) {
    FontFile out;
    FcPattern* pat = FcPatternCreate();
    if (!pat) return out;
    std::string name(face);
    if (!name.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight <= 0 ? 400 : weight));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);

    // The family the name stands for after the configuration's aliases; when no installed
    // font has it, fontconfig's nearest guess would depend on the machine, so the name falls
    // back to the stand-in of "Arial" instead.
    std::string wanted;
    if (FcChar8* fam = nullptr; !name.empty() && FcPatternGetString(pat, FC_FAMILY, 0, &fam) == FcResultMatch)
        wanted = fold(reinterpret_cast<const char*>(fam));

    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(config, pat, &result);
    FcPatternDestroy(pat);
    if (!font) return out;
    if (fallback && (wanted.empty() || !has_family(font, wanted))) {
        FcPatternDestroy(font);
        return run_match(config, fallback, weight, italic, nullptr);
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) out.path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
    FcChar8* fam = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &fam) == FcResultMatch) out.family = reinterpret_cast<const char*>(fam);
    FcBool b = FcFalse;
    if (FcPatternGetBool(font, FC_EMBOLDEN, 0, &b) == FcResultMatch) out.embolden = b;
    b = FcTrue;
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &b) == FcResultMatch) out.scalable = b;
    // An upright face asked for in italic: fontconfig marks it with a shear matrix (or
    // leaves it roman); the glyphs are slanted here.
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    FcMatrix* matrix = nullptr;
    const bool sheared = FcPatternGetMatrix(font, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix && matrix->xy != 0;
    out.oblique = italic && (sheared || slant == FC_SLANT_ROMAN);
    int got_weight = 0;
    if (!out.embolden && weight >= 600 && FcPatternGetInteger(font, FC_WEIGHT, 0, &got_weight) == FcResultMatch)
        out.embolden = got_weight < FC_WEIGHT_DEMIBOLD;
    FcPatternDestroy(font);
    return out;
}

}  // namespace

const FontFile& match_font(std::string_view face, int weight, bool italic, int pitch_and_family) {
    Fonts& f = fonts();
    std::lock_guard<std::mutex> guard(f.lock);
    const char* fallback = fallback_face(pitch_and_family);
    auto key = std::make_tuple(fold(face), weight <= 0 ? 400 : weight, italic, fallback);
    auto it = f.cache.find(key);
    if (it != f.cache.end()) return it->second;
    return f.cache.emplace(key, run_match(f.config, face, weight, italic, fallback)).first->second;
}

const std::string& fonts_conf_path() { return fonts().conf_path; }

// ---- listing, for the font dialog ---------------------------------------------------------------

std::vector<std::string> installed_families() {
    Fonts& f = fonts();
    std::lock_guard<std::mutex> guard(f.lock);
    std::vector<std::string> out;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = pat && os ? FcFontList(f.config, pat, os) : nullptr;
    if (set) {
        for (int i = 0; i < set->nfont; ++i)
            if (FcChar8* fam = nullptr; FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) == FcResultMatch)
                out.emplace_back(reinterpret_cast<const char*>(fam));
        FcFontSetDestroy(set);
    }
    if (os) FcObjectSetDestroy(os);
    if (pat) FcPatternDestroy(pat);
    auto less = [](const std::string& a, const std::string& b) {
        const std::string fa = fold(a), fb = fold(b);
        return fa != fb ? fa < fb : a < b;
    };
    std::sort(out.begin(), out.end(), less);
    out.erase(std::unique(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return fold(a) == fold(b); }),
              out.end());
    return out;
}

std::vector<FaceStyle> family_styles(std::string_view family) {
    Fonts& f = fonts();
    std::lock_guard<std::mutex> guard(f.lock);
    std::vector<FaceStyle> out;
    // The name as the configuration resolves it ("Arial" lists the faces of its stand-in).
    std::string name(family);
    FcPattern* probe = FcPatternCreate();
    if (!probe) return out;
    FcPatternAddString(probe, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(f.config, probe, FcMatchPattern);
    if (FcChar8* fam = nullptr; FcPatternGetString(probe, FC_FAMILY, 0, &fam) == FcResultMatch)
        name = reinterpret_cast<const char*>(fam);
    FcPatternDestroy(probe);
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_WEIGHT, FC_SLANT, nullptr);
    if (pat) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcFontSet* set = pat && os ? FcFontList(f.config, pat, os) : nullptr;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
            // OpenType weights in steps of 100, as the logical font's weight is given.
            const int ot = std::clamp((FcWeightToOpenType(weight) + 50) / 100 * 100, 100, 900);
            const FaceStyle s{ot, slant != FC_SLANT_ROMAN};
            if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
        }
        FcFontSetDestroy(set);
    }
    if (os) FcObjectSetDestroy(os);
    if (pat) FcPatternDestroy(pat);
    std::sort(out.begin(), out.end(),
              [](const FaceStyle& a, const FaceStyle& b) { return a.weight != b.weight ? a.weight < b.weight : !a.italic && b.italic; });
    return out;
}

}  // namespace win::font_detail
