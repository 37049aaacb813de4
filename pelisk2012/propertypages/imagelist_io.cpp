/*
 * Moves image lists between a cImageLists collection and files: it writes lists out as .TIQ files
 * and adds lists from such a file or from a form source. Files are checked for kind and size
 * before their contents are loaded, and vb::Error or lack of memory from the list calls becomes
 * the message of an ImageListIoResult. For a form source the first meaningful line chooses the
 * route: either property bags are read, or the text is scanned in full and its pictures are
 * fetched from the .frx file beside it. Both routes add lists inside adding_lists, which takes
 * them back on failure, whereas an export that stops halfway keeps the files already written.
 */
#include "pelisk2012/propertypages/imagelist_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/base/text.h"
#include "platform/system/paths.h"
#include "platform/vb/form_file.h"

namespace pelisk::ppg {

namespace fs = std::filesystem;

namespace {

// A regular file opened for reading at any offset. Opening never blocks (a pipe or a
// device of that name is refused, not waited on).
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Call it once per object, as fd_ is simply overwritten. When the file is refused after
    // opening, the descriptor stays in fd_ and the destructor closes it.
    bool open(const fs::path& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) return false;
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        // The size is taken once here; later bounds checks use this value, and read_at still
        // reports a file that has become shorter.
        size_ = static_cast<std::int64_t>(st.st_size);
        return true;
    }
    std::int64_t size() const { return size_; }
    // Exactly `n` bytes from `at`, or false.
    bool read_at(std::int64_t at, std::size_t n, void* out) const {
        auto* p = static_cast<char*>(out);
        std::size_t done = 0;
        while (done < n) {
            // pread may deliver less than asked, so the loop goes on from the bytes already read.
            // It takes its own offset and leaves the file position alone.
            const ssize_t got = ::pread(fd_, p + done, n - done, static_cast<off_t>(at + static_cast<std::int64_t>(done)));
            if (got < 0 && errno == EINTR) continue;
            // A result of 0 means the end of the file came before n bytes, which counts as failure
            // just like an error.
            if (got <= 0) return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_ = -1;
    std::int64_t size_ = 0;
};

// Reads four bytes with the lowest first: 1C 00 00 00 gives 28. FF FF FF FF gives -1, so callers
// have to test for negative lengths. Each byte is widened to unsigned before the shift, because
// shifting into the sign bit of an int is best avoided.
std::int32_t get32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                     std::uint32_t(p[3]) << 24);
}

// Sets the message and nothing else, so the result carries no list, no count and no success.
ImageListIoResult failed(std::string message) {
    ImageListIoResult r;
    r.message = std::move(message);
    return r;
}

// Takes away the lists added after the first `before`: an import that fails leaves none.
void remove_added(cImageLists& lists, std::int32_t before) {
    // Removes from the end, with the count serving as the index of the last list, so the lists
    // that were there before keep their places.
    while (lists.Count() > before) {
        try {
            lists.Remove(vb::Variant(lists.Count()));
        } catch (const vb::Error&) {
            // The count would not drop any more, and the loop would never end.
            break;
        }
    }
}

// Runs an import that adds lists one by one: when it fails, the lists it added go again.
ImageListIoResult adding_lists(cImageLists& lists, const std::function<void(ImageListIoResult&)>& add) {
    ImageListIoResult r;
    // Marks where the collection ended before the import. The callback must report failure by
    // throwing vb::Error, since that and std::bad_alloc are what trigger the removal.
    const std::int32_t before = lists.Count();
    try {
        add(r);
    } catch (const vb::Error& e) {
        remove_added(lists, before);
        // A fresh result replaces r, so a list or count gathered before the failure is not handed
        // out for lists that have just been removed.
        return failed(e.description());
    } catch (const std::bad_alloc&) {
        remove_added(lists, before);
        return failed("Out of memory");
    }
    // A callback that ends normally without adding a list is also a failure; there is nothing to
    // take back then.
    if (r.added == 0) return failed(text_import_failed);
    r.ok = true;
    r.message = text_imported;
    return r;
}

// ---- Export --------------------------------------------------------------------------------

// The names in the folder, in lower case: file names are compared without regard to case,
// as the export names were on the system the files come from.
std::set<std::string> lower_names(const fs::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    // The error_code forms do not throw. If the folder cannot be read, the loop ends and the names
    // found so far are returned.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        out.insert(vb::ascii_lower(it->path().filename().string()));
    return out;
}

// Gives the base name itself when it is free, otherwise the first free number: with X.TIQ and
// x(1).tiq present, X becomes X(2).TIQ. The answer is only a proposal, because another program can
// take the name before the file is written; export_one deals with that.
std::string free_export_name(const fs::path& dir, const std::string& base) {
    const std::set<std::string> taken = lower_names(dir);
    const std::string lower = vb::ascii_lower(base);
    if (!taken.count(lower + ".tiq")) return base + ".TIQ";
    for (long n = 1;; ++n) {
        const std::string suffix = "(" + std::to_string(n) + ")";
        if (!taken.count(lower + suffix + ".tiq")) return base + suffix + ".TIQ";
    }
}

// Writes one list and records its path in r. The list object supplies the size for the file name,
// while the contents come from the collection by key.
bool export_one(cImageLists& lists, const std::string& key, const fs::path& dir, ImageListIoResult& r) {
    vb::Ref<cImageList> list;
    std::vector<std::uint8_t> bytes;
    try {
        list = lists.Item(vb::Variant(key));
        // An empty reference is turned into an error here so that it takes the same path to
        // r.message as a failed lookup.
        if (!list) vb::raise(image_list_errors::invalid_key_or_index, "Invalid Key or Index", "ImageLists.Item");
        lists.ExportImageList(vb::Variant(key), bytes);
    } catch (const vb::Error& e) {
        r.message = e.description();
        return false;
    } catch (const std::bad_alloc&) {
        r.message = "Out of memory";
        return false;
    }
    const std::string base = ExportFileBaseName(list->Width(), list->Height());
    // Only a view of the bytes, which stay alive for all attempts below.
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A name taken between the choice and the rename (another program writing there) makes
    // the next free name be chosen; nothing is ever written over.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The folder is read again on each attempt, so a name that has just been taken is seen the
        // next time.
        const fs::path target = dir / free_export_name(dir, base);
        vb::AtomicFile file;
        if (file.open(target, 0666) && file.write(data) && file.commit_new()) {
            r.files.push_back(target.string());
            ++r.added;
            return true;
        }
        // Looked at while the file object still exists, so its cleanup cannot change errno first.
        // Anything but an existing name, such as a full disk, would fail again and ends the
        // attempts.
        if (errno != EEXIST) break;
    }
    r.message = std::string(text_create_failed) + key;
    return false;
}

// ---- Form sources --------------------------------------------------------------------------

struct SourcePicture {
    // False for an image without a .frx reference; import_source then adds no picture for it.
    bool has_data = false;
    // Offset of the picture's record in the property file.
    std::uint32_t place = 0;
    std::string key, tag;
    // Line in the source, counted from 1, for the error messages.
    int line = 0;
};

struct SourceList {
    // Size of one image in pixels, from the ImageWidth and ImageHeight lines.
    std::int32_t width = 0, height = 0;
    std::vector<SourcePicture> pictures;
};

struct SourceScan {
    std::vector<SourceList> lists;
    std::string frx_name;  // as the first picture with data names it; empty: none
    std::string error;     // why the text is refused (the import then adds nothing)
};

std::string_view trim_line(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    // The result is a view into the caller's text and must not outlive it. Dropping the carriage
    // return lets files with Windows line ends compare equal to plain words.
    return s;
}

bool starts_with_word(std::string_view lower_line, std::string_view lower_word) {
    // substr stops at the end of the line, so a line shorter than the word just compares unequal.
    // The line must already be in lower case.
    return lower_line.substr(0, lower_word.size()) == lower_word;
}

// The number after the first "=", rounded to 32 bits; nothing when it does not fit.
std::optional<std::int32_t> line_number_value(std::string_view line) {
    const auto eq = line.find('=');
    // A line without "=" counts as 0 and is not an error.
    if (eq == std::string_view::npos) return 0;
    const double v = vb::Val(line.substr(eq + 1));
    try {
        // Val gives a double, and CLng raises an error when it lies outside 32 bits. The empty
        // result lets the caller refuse the line by its number.
        return vb::CLng(vb::Variant(v));
    } catch (const vb::Error&) {
        return std::nullopt;
    }
}

// The text inside the quotes after "=": from the first quote to the line's end, less the
// closing quote; nothing without a quote.
std::optional<std::string> line_text_value(std::string_view line) {
    const auto eq = line.find('=');
    // Without "=" the search starts at 0 merely to have a valid position; the next line returns
    // nothing in that case anyway.
    const auto q = line.find('"', eq == std::string_view::npos ? 0 : eq);
    if (eq == std::string_view::npos || q == std::string_view::npos) return std::nullopt;
    std::string_view v = line.substr(q + 1);
    // For Key = "a" the view holds a and the closing quote, and the last character goes. The
    // caller passes trimmed lines, so no blank stands after the quote.
    if (!v.empty()) v.remove_suffix(1);
    return std::string(v);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // The -1 is what ends the run of digits in the scan below.
    return -1;
}

// The image-list definitions between the first "ComctlLib.ImageList" after "Begin VB" and
// "Attribute VB_Name".
SourceScan scan_form_source(const std::string& text) {
    SourceScan scan;
    // Lowering ASCII letters keeps every byte in its place, so a position found in one string is
    // used in the other.
    const std::string lower = vb::ascii_lower(text);
    const auto begin_vb = text.find("Begin VB");
    const auto attribute = lower.find("attribute vb_name");
    // This text is also contained in "mscomctllib.imagelist", so one search finds the controls of
    // both libraries.
    constexpr std::string_view marker = "comctllib.imagelist";
    const auto first = begin_vb == std::string::npos ? std::string::npos : lower.find(marker, begin_vb);
    if (begin_vb == std::string::npos || attribute == std::string::npos || first == std::string::npos ||
        attribute < first) {
        scan.error = text_import_failed;
        return scan;
    }
    // Each End that closes a definition lowers this count, and at 0 the loop stops without reading
    // on to the attribute.
    long remaining = 0;  // definitions still to come (every mention counts)
    for (auto at = first; at != std::string::npos; at = lower.find(marker, at + marker.size())) ++remaining;
    int line_no = 1;
    for (std::size_t i = 0; i < first; ++i) line_no += text[i] == '\n';

    auto fail = [](int line, const std::string& why) {
        // Returns a new scan holding only the error, so definitions read before the bad line are
        // dropped.
        SourceScan refused;
        refused.error = std::string("Failed to import that file. Line ") + std::to_string(line) + ": " + why;
        return refused;
    };
    // The scan starts within the Begin line of the first definition, which the loop itself never
    // sees.
    bool inside = true;
    std::int32_t announced = 0;  // NumListImages
    std::int32_t seen = 0;       // pictures so far
    std::int32_t width = 0, height = 0;
    std::vector<SourcePicture> pictures;
    std::size_t pos = text.find('\n', first);
    // The rest of the first definition's Begin line is not looked at.
    while (pos != std::string::npos && pos < attribute && remaining > 0) {
        ++line_no;
        const std::size_t start = pos + 1;
        std::size_t end = text.find('\n', start);
        // The last line is cut off at the attribute, and pos then becomes npos so that the loop
        // ends after it.
        if (end == std::string::npos || end > attribute) end = attribute;
        pos = end < attribute ? end : std::string::npos;
        const std::string_view line = trim_line(std::string_view(text).substr(start, end - start));
        // Cut and trimmed exactly like the line in its original case, so that a position found in
        // low also fits line.
        const std::string_view low = trim_line(std::string_view(lower).substr(start, end - start));

        if (starts_with_word(low, "begin mscomctllib.imagelist") || starts_with_word(low, "begin comctllib.imagelist")) {
            inside = true;
        } else if (starts_with_word(low, "numlistimages")) {
            if (!inside) continue;
            auto n = line_number_value(line);
            // No list holds more images than one of 1 x 1 pixels.
            if (!n || *n < 0 || *n > 1024000) return fail(line_no, "the number of pictures is not valid.");
            announced = *n;
            // All entries are made in advance, which the limit above keeps within bounds; the ones
            // not used are cut off at End.
            if (announced != 0) pictures.assign(static_cast<std::size_t>(announced), SourcePicture{});
        } else if (starts_with_word(low, "picture")) {
            if (!inside || announced <= 0) continue;
            if (seen >= announced || static_cast<std::size_t>(seen) >= pictures.size())
                return fail(line_no, "more pictures than NumListImages announces.");
            // The picture is counted even if no .frx reference follows, so that the Key and Tag
            // lines after it belong to the right entry.
            SourcePicture& p = pictures[static_cast<std::size_t>(seen++)];
            p.line = line_no;
            constexpr std::string_view place_marker = ".frx\":";
            const auto m = low.find(place_marker);
            if (m == std::string_view::npos) continue;
            std::uint64_t place = 0;
            std::size_t digits = 0;
            for (std::size_t k = m + place_marker.size(); k < line.size() && hex_digit(line[k]) >= 0; ++k, ++digits)
                place = place * 16 + static_cast<std::uint64_t>(hex_digit(line[k]));
            // Eight hexadecimal digits are the most that 32 bits hold: 001C is the place 28. A
            // longer run is refused, so it does not matter that a very long one wraps around in
            // the loop.
            if (digits == 0 || digits > 8) return fail(line_no, "the picture's place is not valid.");
            p.has_data = true;
            p.place = static_cast<std::uint32_t>(place);
            if (scan.frx_name.empty()) {
                const auto quote = line.substr(0, m).rfind('"');
                if (quote == std::string_view::npos) return fail(line_no, "the picture's file is not named.");
                // Takes the name from after the opening quote through the four characters of
                // ".frx". With the quote at 10 and the marker at 16 that is 16 + 4 - 11 = 9
                // characters, Form1.frx.
                scan.frx_name = std::string(line.substr(quote + 1, m + 4 - (quote + 1)));
            }
        } else if (starts_with_word(low, "imagewidth")) {
            if (!inside) continue;
            auto n = line_number_value(line);
            if (!n) return fail(line_no, "the image width is not valid.");
            width = *n;
        } else if (starts_with_word(low, "imageheight")) {
            if (!inside) continue;
            auto n = line_number_value(line);
            if (!n) return fail(line_no, "the image height is not valid.");
            height = *n;
        } else if (starts_with_word(low, "key") || starts_with_word(low, "object.tag")) {
            if (!inside || announced <= 0) continue;
            // These lines describe the picture before them, and the index seen - 1 below needs at
            // least one.
            if (seen == 0) return fail(line_no, "a key or tag before the first picture.");
            if (auto v = line_text_value(line)) {
                // Without a quoted value this is skipped and the key or tag stays empty, or as it
                // was.
                SourcePicture& p = pictures[static_cast<std::size_t>(seen - 1)];
                (low[0] == 'k' ? p.key : p.tag) = *v;
            }
        } else if (low == "end") {
            // The word must be exactly "end", so the EndProperty lines within a definition do not
            // close it. The End of another control is passed over because inside is then false.
            if (!inside) continue;
            if (seen > 0) {
                // If five pictures were announced and three were found, three remain. A definition
                // without pictures yields no list but is still counted as finished.
                pictures.resize(static_cast<std::size_t>(seen));
                scan.lists.push_back(SourceList{width, height, std::move(pictures)});
            }
            // The vector may have been moved from just above; clearing puts it back into a known
            // state.
            pictures.clear();
            --remaining;
            announced = 0;
            seen = 0;
            inside = false;
        }
    }
    if (scan.lists.empty()) scan.error = text_import_failed;
    return scan;
}

// The binary property file beside the source: only its base name counts, so that a name
// with folders in it ("..\x.frx", "/etc/x.frx") cannot reach outside the source's folder.
// An exact name first, then one differing only in letter case (the names were written on a
// system that ignores case).
std::optional<fs::path> frx_beside(const fs::path& source, const std::string& named) {
    std::string base = named;
    // Both kinds of slash count, since the source may come from Windows: "..\x.frx" becomes
    // "x.frx".
    if (auto cut = base.find_last_of("/\\"); cut != std::string::npos) base.erase(0, cut + 1);
    if (base.empty() || base == "." || base == "..") return std::nullopt;
    // Control characters, a zero byte among them, are refused. The character is unsigned so that
    // the bytes of accented letters are not taken for negative values below 0x20.
    for (unsigned char c : base)
        if (c < 0x20) return std::nullopt;
    // A path that is a bare file name has no parent, and the current folder stands in for it.
    const fs::path dir = source.parent_path().empty() ? fs::path(".") : source.parent_path();
    std::error_code ec;
    if (fs::is_regular_file(dir / base, ec)) return dir / base;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (vb::ascii_iequal(it->path().filename().string(), base) && it->is_regular_file(ec)) return it->path();
    }
    return std::nullopt;
}

std::string list_key_for(const cImageLists& lists, std::int32_t w, std::int32_t h) {
    const std::string plain = std::to_string(w) + "x" + std::to_string(h);
    std::string key = plain;
    // Gives 16x16, then 16x16(1), 16x16(2) and so on until a key is free.
    for (long k = 1; lists.IsKeyAssigned(key) != 0; ++k) key = plain + "(" + std::to_string(k) + ")";
    return key;
}

ImageListIoResult import_source(cImageLists& lists, const fs::path& path, const std::string& text) {
    // The whole text is judged before the collection is touched, so a bad line near the end costs
    // no removal.
    SourceScan scan = scan_form_source(text);
    if (!scan.error.empty()) return failed(scan.error);

    // Stays empty when no picture has data. Otherwise the scan has stored a name that ends in .frx
    // with the first such picture, so the file is open whenever the loop below uses it.
    std::optional<InputFile> frx;
    std::string frx_shown;
    if (!scan.frx_name.empty()) {
        auto found = frx_beside(path, scan.frx_name);
        frx.emplace();
        if (!found || !frx->open(*found)) {
            return failed("Failed to import that file. Its picture file \"" + scan.frx_name +
                          "\" cannot be opened beside it.");
        }
        frx_shown = found->filename().string();
    }

    return adding_lists(lists, [&](ImageListIoResult& r) {
        for (const SourceList& def : scan.lists) {
            // Chosen right before each Add, so that two definitions of the same size in one source
            // get different keys.
            const std::string key = list_key_for(lists, def.width, def.height);
            vb::Ref<cImageList> list =
                lists.Add(def.width, def.height, key, static_cast<std::int32_t>(def.pictures.size()));
            if (!list) vb::raise(image_list_errors::import_failed, text_import_failed);
            for (const SourcePicture& p : def.pictures) {
                if (!p.has_data) continue;
                const std::string where = "the picture of line " + std::to_string(p.line) + " in " + frx_shown;
                // Always throws, so the lines after a call can rely on the tested condition;
                // adding_lists then removes the lists added so far.
                auto bad = [&](const std::string& why) {
                    vb::raise(image_list_errors::import_failed, "Failed to import that file. " + why);
                };
                // A record: 24 bytes, the length L (32 bits), then L bytes of an image file.
                const std::int64_t at = static_cast<std::int64_t>(p.place);
                std::uint8_t head[4];
                // The sums are 64-bit and cannot wrap, whatever 32-bit place the source gives. A
                // record at place 0 has its length at 24 and its image from 28 on.
                if (at + 28 > frx->size() || !frx->read_at(at + 24, 4, head)) bad(where + " lies past its end.");
                const std::int64_t length = get32(head);
                // The length is compared with what is left of the file before any memory is taken
                // for it: with a record at 0 and a file of 100 bytes it may be 72 at most.
                if (length <= 0 || length > frx->size() - (at + 28) || length > max_frx_picture_bytes)
                    bad(where + " has a damaged length.");
                std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
                if (!frx->read_at(at + 28, bytes.size(), bytes.data())) bad(where + " cannot be read.");
                if (!list->Images()->AddImage_fromStream(bytes, vb::Variant::missing(), p.key, p.tag, 0,
                                                         static_cast<std::int32_t>(length), 32, true)) {
                    bad(where + " is not a picture.");
                }
            }
            // After several definitions the result points to the last list added, while added
            // counts them all.
            r.list = list;
            ++r.added;
        }
    });
}

ImageListIoResult import_form_file(cImageLists& lists, const fs::path& path) {
    std::error_code ec;
    const auto side = fs::file_size(vb::side_file_path(path.string()), ec);
    // The side file is measured before it is read. If its size cannot be determined, for example
    // because there is none, the import goes on without this limit.
    if (!ec && static_cast<std::int64_t>(side) > max_form_side_bytes) return failed(text_import_failed);
    std::vector<vb::FormFileBag> bags;
    try {
        // Read before adding_lists begins, because at this point there are no lists to take back.
        bags = vb::read_form_file_bags(path.string(), "USImageList");
    } catch (const vb::Error& e) {
        return failed(e.description());
    }
    return adding_lists(lists, [&](ImageListIoResult& r) {
        for (const vb::FormFileBag& b : bags) {
            // Used in the messages only; a control with an index appears as name(2).
            const std::string name = b.index >= 0 ? b.name + "(" + std::to_string(b.index) + ")" : b.name;
            const std::int32_t count = b.bag->read_long("Count", 0);
            // The records are numbered from 1, Img1 up to Count. A missing or unreadable one fails
            // the entire import, including lists from earlier bags.
            for (std::int32_t n = 1; n <= count; ++n) {
                const std::string record = "Img" + std::to_string(n);
                if (!b.bag->contains(record)) {
                    vb::raise(image_list_errors::import_failed,
                              "Failed to import that file. The image list " + record + " of " + name + " is missing.");
                }
                const vb::ByteArray bytes = b.bag->read_bytes(record);
                std::string key;
                vb::Ref<cImageList> list = lists.ImportImageList(bytes, key);
                if (!list) {
                    vb::raise(image_list_errors::import_failed,
                              "Failed to import that file. The image list " + record + " of " + name + " is damaged.");
                }
                r.list = list;
                ++r.added;
            }
        }
    });
}

// A form file's first line (after blank and comment lines) is its header.
bool is_form_file(const std::string& text) {
    std::size_t pos = 0;
    // Skips a UTF-8 byte order mark, which would otherwise make the first line differ from the
    // header.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = trim_line(std::string_view(text).substr(pos, end - pos));
        // For a last line without a line end this goes past the size and ends the loop.
        pos = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == '\'') continue;
        // The first line with content decides, and a header further down does not count.
        return line == "PeliskForm 1";
    }
    return false;
}

}  // namespace

std::string ExportFileBaseName(std::int32_t width, std::int32_t height) {
    char buf[64];
    // Pads both numbers to five digits, as in ImageList_00016x00032. Even two numbers of eleven
    // characters fit in the buffer.
    std::snprintf(buf, sizeof buf, "ImageList_%05d" "x" "%05d", static_cast<int>(width), static_cast<int>(height));
    return buf;
}

ImageListIoResult ExportImageLists(cImageLists& lists, const std::vector<std::string>& keys,
                                   const std::string& folder) {
    ImageListIoResult r;
    const auto dir = win::native_path(folder);
    std::error_code ec;
    // An untranslatable path and a path that is not a folder give the same message.
    if (!dir || !fs::is_directory(*dir, ec)) {
        r.message = text_folder_failed;
        return r;
    }
    // Stops at the first key that fails. Files written before it stay, and r still names and
    // counts them although ok is not set.
    for (const std::string& key : keys)
        if (!export_one(lists, key, *dir, r)) return r;
    r.ok = true;
    r.message = text_exported;
    return r;
}

ImageListIoResult ExportImageList(cImageLists& lists, const std::string& key, const std::string& folder) {
    return ExportImageLists(lists, {key}, folder);
}

ImageListIoResult ImportImageListFile(cImageLists& lists, const std::string& path) {
    const auto p = win::native_path(path);
    InputFile file;
    if (!p || !file.open(*p)) return failed(text_open_failed);
    // The header first: a file that is not a record of a size a list can have is not read.
    const std::int64_t n = file.size();
    std::uint8_t head[20];
    // The fixed part takes 20 bytes and at least one more must follow. The size limit is tested
    // before anything is read.
    if (n < 21 || n > max_export_file_bytes || !file.read_at(0, sizeof head, head) ||
        std::memcmp(head, "TQNR", 4) != 0) {
        return failed(text_import_failed);
    }
    const std::int64_t a = get32(head + 8), b = get32(head + 12), k = get32(head + 16);
    // The values are held in 64 bits, so adding to them cannot overflow. Each is compared with the
    // real file size, which turns away a damaged header before the rest is loaded.
    if (a < 1 || a + 3 > n || b + 2 > n || k < 0 || (k & 1) || 20 + k > n) return failed(text_import_failed);

    ImageListIoResult r;
    try {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
        if (!file.read_at(0, bytes.size(), bytes.data())) return failed(text_import_failed);
        std::string key;
        // At most one list is added by this call, so the removal that adding_lists provides is not
        // needed here.
        r.list = lists.ImportImageList(bytes, key);
    } catch (const vb::Error& e) {
        return failed(e.description());
    } catch (const std::bad_alloc&) {
        return failed("Out of memory");
    }
    // An empty reference is a failure without an error text of its own, unlike the exceptions
    // above.
    if (!r.list) return failed(text_import_failed);
    r.ok = true;
    r.added = 1;
    r.message = text_imported;
    return r;
}

ImageListIoResult ImportFormSource(cImageLists& lists, const std::string& path) {
    const auto p = win::native_path(path);
    InputFile file;
    if (!p || !file.open(*p)) return failed(text_open_failed);
    // Checked before the string is allocated at the size of the file.
    if (file.size() > max_form_source_bytes) return failed(text_import_failed);
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    if (!file.read_at(0, bytes.size(), bytes.data())) return failed(text_open_failed);
    // Old sources are Windows-1252; one saved again as UTF-8 reads as well.
    const std::string text = vb::decode_legacy_text(bytes);
    // The text serves only to recognise the format here; import_form_file gets the path and reads
    // the file again for its bags. An empty file is no form file, and the scan then refuses it.
    if (is_form_file(text)) return import_form_file(lists, *p);
    return import_source(lists, *p, text);
}

}  // namespace pelisk::ppg
