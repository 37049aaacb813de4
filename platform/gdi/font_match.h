#pragma once
// Finding the font file for a face name, the way the screens name their fonts (Windows
// family names such as "Arial" or "MS Sans Serif"). fontconfig does the matching, with the
// program's own configuration (fonts/fonts.conf) so that the same name gives the same file
// on every machine.

#include <string>
#include <string_view>
#include <vector>

namespace win::font_detail {

struct FontFile {
    std::string path;      // empty when no font could be found at all
    int index = 0;         // face index inside the file
    std::string family;    // family name of the chosen face
    bool embolden = false; // bold asked for, the face is not: thicken the glyphs
    bool oblique = false;  // italic asked for, the face is upright: slant the glyphs
    bool scalable = true;  // false for fonts made of bitmap strikes only
};

// The font for a face name, a weight (100-900; 0 means normal) and an italic flag. Names
// that no installed font answers to get the stand-in of "Courier New" when the logical
// font asks for a fixed pitch or the modern family, of "Times New Roman" for the roman
// family, and of "Arial" otherwise.
const FontFile& match_font(std::string_view face, int weight, bool italic, int pitch_and_family = 0);

// The families the program's configuration offers, sorted without regard to case, each once;
// bitmap-only families are left out unless the configuration lets them in (as it does the
// one that stands for MS Sans Serif).
std::vector<std::string> installed_families();

// The faces of a family (after the configuration's aliases): OpenType weight (100-900) and
// italic, each once, by weight and upright before italic.
struct FaceStyle {
    int weight = 400;
    bool italic = false;
    friend bool operator==(const FaceStyle&, const FaceStyle&) = default;
};
std::vector<FaceStyle> family_styles(std::string_view family);

// Where the configuration was read from (empty when none was found and the system
// configuration alone is in use).
const std::string& fonts_conf_path();

}  // namespace win::font_detail
