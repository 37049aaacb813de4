/*
 * Shows the open or save dialog and turns the text it returns into a folder, a name and a full
 * path. The properties set beforehand are copied into an OPENFILENAME, and DialogFile writes the
 * results back into the same members, so a later dialog starts from the last folder, filter and
 * extension. A new object starts in the folder of the file that holds this code, found through the
 * process's memory map with two fallbacks. The colour, font and printer values are stored or
 * published but play no part in the dialogs. A dispatch table offers the members to late-bound
 * callers.
 */
#include "pelisk2012/foundation/qj_commondialogs.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/base/error.h"
#include "platform/com/property_table.h"
#include "platform/gdi/gdi.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/paths.h"
#include "platform/system/printer.h"

namespace pelisk {

// Clients find the class and its interface by these two values, so changing either one cuts off
// those already built against it.
const com::Guid QJ_COMMONDIALOGS::clsid = com::Guid::of("{34bff580-663d-401c-9e78-c878d3923af3}");
const com::Guid QJ_COMMONDIALOGS::iid = com::Guid::of("{f7700758-c354-4338-b3a1-3a3ff747d6cd}");

namespace {

// The bits add up as 0x1000 + 0x800 + 0x4, and for saving as 0x800 + 0x4 + 0x2. Both sets are used
// only while FileFlags is 0.
constexpr std::int32_t open_defaults = 0x1804;  // FILEMUSTEXIST + PATHMUSTEXIST + HIDEREADONLY
constexpr std::int32_t save_defaults = 0x806;   // PATHMUSTEXIST + HIDEREADONLY + OVERWRITEPROMPT

// The normal form is worked out from the text alone, without following links:
// "/opt/app/../lib/x.so" gives "/opt/lib", with no slash at the end. The error code keeps a
// failing lookup of the current folder from being thrown.
std::string folder_of_file(const std::string& file) {
    std::error_code ec;
    std::filesystem::path p(file);
    if (p.is_relative()) p = std::filesystem::absolute(p, ec);
    return p.lexically_normal().parent_path().string();
}

}  // namespace

// Tries three sources in turn: the memory map, the loader's own record and the running program's
// link. The first that yields a file name wins.
std::string QJ_COMMONDIALOGS::library_folder() {
    // The mapping that holds this very code names the file by its absolute path, whatever
    // path the loader was given (a relative one included).
    const auto here = reinterpret_cast<std::uintptr_t>(&QJ_COMMONDIALOGS::library_folder);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::uintptr_t lo = 0, hi = 0;
        // A map line starts with its range as "low-high" in hexadecimal, and the high end is
        // exclusive. Lines that do not parse, or whose range does not hold this function, are
        // passed over.
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &lo, &hi) != 2 || here < lo || here >= hi) continue;
        // The columns before the path hold no slash, so the first one starts the absolute path. A
        // matching line without a path ends the search, since no other mapping can hold the same
        // address.
        const auto slash = line.find('/');
        if (slash != std::string::npos) return folder_of_file(line.substr(slash));
        break;
    }
    Dl_info info{};
    // The loader may report the name as it was given, possibly relative, which folder_of_file then
    // completes against the current folder.
    if (::dladdr(reinterpret_cast<void*>(&QJ_COMMONDIALOGS::library_folder), &info) && info.dli_fname &&
        *info.dli_fname)
        return folder_of_file(info.dli_fname);
    std::error_code ec;
    // The error code makes an unreadable link give an empty path instead of an exception from the
    // constructor.
    return folder_of_file(std::filesystem::read_symlink("/proc/self/exe", ec).string());
}

QJ_COMMONDIALOGS::QJ_COMMONDIALOGS() {
    path_ = full_path_ = library_folder();
    // The sixteen custom colours start as system colours 0 to 15, one for each index.
    for (int i = 0; i < 16; ++i) custom_colors_[std::size_t(i)] = static_cast<std::int32_t>(win::GetSysColor(i));
}

// The range is tested while the index is still signed; after the cast to size_t a negative one
// would be a huge offset.
std::int32_t QJ_COMMONDIALOGS::CustomColor(std::int32_t Ind) const {
    if (Ind < 0 || Ind > 15) return -1;
    return custom_colors_[std::size_t(Ind)];
}

void QJ_COMMONDIALOGS::CustomColor(std::int32_t Ind, std::int32_t value) {
    if (Ind >= 0 && Ind <= 15) custom_colors_[std::size_t(Ind)] = value;
}

std::string QJ_COMMONDIALOGS::FilterIndex() const { return std::to_string(filter_index_); }

// Numbers and texts take the same route through text to an integer. The conversion finishes before
// the assignment, so a failed one leaves the old index in place.
void QJ_COMMONDIALOGS::FilterIndex(const vb::Variant& value) {
    // A text that is no number fails with the type-mismatch error.
    filter_index_ = vb::Variant(value.to_string()).to_int32();
}

vb::Variant QJ_COMMONDIALOGS::GetDefaultPrinter() const { return win::default_printer_device(); }

// Fills the request from the properties, shows the dialog and splits the answer. Callers read
// Cancel first, because a cancelled dialog leaves some results of the one before.
void QJ_COMMONDIALOGS::DialogFile(wModeType Modo, std::string_view TituloDialogo) {
    const bool open = Modo == wModeType::OpenFile;
    // Counts the parts between bars, an empty filter being one part. "Text|*.txt" has one bar and
    // so two parts, and an index of 3 falls back to 1.
    std::int32_t pieces = 1;
    for (char c : filter_) pieces += c == '|';
    if (filter_index_ > pieces) filter_index_ = 1;

    win::OPENFILENAME ofn;
    ofn.hwndOwner = win::HWND{static_cast<std::uint32_t>(hwnd_)};
    ofn.lpstrFilter = filter_;
    // A negative index becomes 0 first, since the cast to an unsigned type would turn it into a
    // very large number.
    ofn.nFilterIndex = static_cast<win::DWORD>(std::max(filter_index_, 0));
    // A Path that cannot be turned into a native one gives an empty starting folder, and path_
    // itself stays as it was.
    const auto folder = win::native_path(path_);
    ofn.lpstrInitialDir = folder ? folder->string() : std::string();
    ofn.lpstrTitle = TituloDialogo.empty() ? std::string(open ? "Abrir Arquivo" : "Salvar Arquivo") : std::string(TituloDialogo);
    ofn.lpstrDefExt = default_ext_;
    // A FileFlags other than 0 replaces the defaults completely; nothing is added to it.
    ofn.Flags = static_cast<win::DWORD>(file_flags_ ? file_flags_ : open ? open_defaults : save_defaults);

    const win::BOOL chosen = open ? win::GetOpenFileName(&ofn) : win::GetSaveFileName(&ofn);
    // Clears FullPath alone. Path, FileName, MultipleFiles, the filter index and the extension
    // keep their values from before the dialog.
    if (!chosen) {
        full_path_.clear();
        cancel_ = true;
        return;
    }
    std::vector<std::string> names;
    std::size_t start = 0;
    // The names come back separated by NUL characters: "/a", "x.txt" and "y.txt" for two files in
    // one folder, or one full path for a single file. Empty pieces, such as those from closing
    // NULs, are dropped, so the count of names tells the two forms apart.
    for (;;) {
        const std::size_t nul = ofn.lpstrFile.find('\0', start);
        std::string piece = ofn.lpstrFile.substr(start, nul == std::string::npos ? std::string::npos : nul - start);
        if (!piece.empty()) names.push_back(std::move(piece));
        if (nul == std::string::npos) break;
        start = nul + 1;
    }
    // Keeps the filter the user ended on, so the next dialog opens with it.
    filter_index_ = static_cast<std::int32_t>(ofn.nFilterIndex);
    if (names.size() > 1) {
        multiple_files_ = true;
        path_ = names[0];
        // With several files FullPath names the first one: "/a", "x.txt" and "y.txt" give
        // "/a/x.txt", and FileName becomes "x.txt|y.txt". The slash test avoids a double slash
        // when the folder is the root.
        full_path_ = path_ + (path_.ends_with('/') ? "" : "/") + names[1];
        file_name_.clear();
        for (std::size_t i = 1; i < names.size(); ++i) file_name_ += (i > 1 ? "|" : "") + names[i];
    } else {
        multiple_files_ = false;
        full_path_ = names.empty() ? std::string() : names[0];
        file_name_ = ofn.lpstrFileTitle;
        const auto slash = full_path_.rfind('/');
        // For a single file Path keeps its closing slash: "/a/b.txt" gives "/a/". With several
        // files the folder is stored as the dialog returned it.
        path_ = slash == std::string::npos ? full_path_ : full_path_.substr(0, slash + 1);
    }
    default_ext_ = ofn.lpstrDefExt;
    cancel_ = false;
}

// The table is built on the first call and then shared by all objects. The get and the let of a
// property carry the same number, and the kind of call chooses between them.
const com::DispatchTable* QJ_COMMONDIALOGS::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using com::Args;
        using com::arg;
        using vb::Variant;
        using C = QJ_COMMONDIALOGS;
        T t("QJ_COMMONDIALOGS", clsid, iid);
        auto bind = [](auto f) { return T::bind<C>(f); };
        // A let passes the new value as its last argument, so it is taken from the end and not
        // from a fixed position.
        auto last = [](const Args& a) -> const Variant& { return arg(a, a.size() - 1); };

        t.get("Cancel", 0x68030018, bind([](C& c, Args&) -> Variant { return c.Cancel(); }));
        com::publish_accessor<C>(t, "Color", 0x68030017, &C::Color, &C::Color);
        t.get("CustomColor", 0x68030016, bind([](C& c, Args& a) -> Variant { return c.CustomColor(arg(a, 0).to_int32()); }));
        // An indexed let receives the index first and the new value second.
        t.let("CustomColor", 0x68030016, bind([](C& c, Args& a) -> Variant {
            c.CustomColor(arg(a, 0).to_int32(), arg(a, 1).to_int32());
            return {};
        }));
        com::publish_accessor<C>(t, "DefaultEXT", 0x68030015, &C::DefaultEXT, &C::DefaultEXT);
        t.method("DialogFile", 0x6003001A, bind([](C& c, Args& a) -> Variant {
            // The mode is cast without a range check; DialogFile treats any value other than
            // OpenFile as saving.
            c.DialogFile(static_cast<wModeType>(arg(a, 0).to_int32()), com::opt_arg(a, 1, "").to_string());
            return {};
        }));
        com::publish_accessor<C>(t, "FileFlags", 0x68030014, &C::FileFlags, &C::FileFlags);
        com::publish_accessor<C>(t, "FileName", 0x68030013, &C::FileName, &C::FileName);
        // Filter has a let and no get, so late-bound callers can set it but not read it back.
        t.let("Filter", 0x68030012, bind([last](C& c, Args& a) -> Variant {
            c.Filter(last(a).to_string());
            return {};
        }));
        t.get("FilterIndex", 0x68030011, bind([](C& c, Args&) -> Variant { return c.FilterIndex(); }));
        t.let("FilterIndex", 0x68030011, bind([last](C& c, Args& a) -> Variant {
            c.FilterIndex(last(a));
            return {};
        }));
        com::publish_accessor<C>(t, "Font", 0x68030010, &C::Font, &C::Font);
        com::publish_accessor<C>(t, "FontBold", 0x6803000F, &C::FontBold, &C::FontBold);
        com::publish_accessor<C>(t, "FontFlags", 0x6803000E, &C::FontFlags, &C::FontFlags);
        com::publish_accessor<C>(t, "FontItalic", 0x6803000D, &C::FontItalic, &C::FontItalic);
        com::publish_accessor<C>(t, "FontSize", 0x6803000C, &C::FontSize, &C::FontSize);
        t.get("FontStrikeThru", 0x6803000B, bind([](C& c, Args&) -> Variant { return c.FontStrikeThru(); }));
        t.get("FontUnderline", 0x6803000A, bind([](C& c, Args&) -> Variant { return c.FontUnderline(); }));
        t.get("FullPath", 0x68030008, bind([](C& c, Args&) -> Variant { return c.FullPath(); }));
        t.get("GetDefaultPrinter", 0x68030007, bind([](C& c, Args&) -> Variant { return c.GetDefaultPrinter(); }));
        com::publish_accessor<C>(t, "hWnd", 0x68030006, &C::hWnd, &C::hWnd);
        com::publish_accessor<C>(t, "Max", 0x68030005, &C::Max, &C::Max);
        t.get("MultipleFiles", 0x68030003, bind([](C& c, Args&) -> Variant { return c.MultipleFiles(); }));
        com::publish_accessor<C>(t, "Path", 0x68030002, &C::Path, &C::Path);
        com::publish_accessor<C>(t, "PrinterFlags", 0x68030001, &C::PrinterFlags, &C::PrinterFlags);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
