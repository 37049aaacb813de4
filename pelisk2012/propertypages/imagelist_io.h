#pragma once
// Image lists to and from files, for the image-list editor page's "Import Export" menu:
//
// - an export file ("ImageList_00016x00016.TIQ") holds one list's export record and nothing
//   else; ExportImageList writes one, ImportImageListFile reads one back as a new list;
// - ImportFormSource takes the image lists a form holds: from an old form source (".frm" or
//   ".ctl", Windows-1252 text) with the pictures in its binary property file (".frx"), or from
//   one of our form files (".form"), whose USImageList blocks keep their lists as records.
//
// Every call is all or nothing: it succeeds whole, or the collection is as it was and no
// file was written. None of them asks the user anything: an export never replaces a file (it
// takes the next free "(n)" name), and an import adds its lists beside those present under
// keys of their own. The result carries the text the page shows either way.

#include <cstdint>
#include <string>
#include <vector>

#include "pelisk2012/imaging/image_lists.h"

namespace pelisk::ppg {

struct ImageListIoResult {
    bool ok = false;
    // The notice for the page's message box: the success text, or why nothing was done.
    std::string message;
    // Export: files written; import: lists added.
    int added = 0;
    // Import: the last list added (the page makes it the current list).
    vb::Ref<cImageList> list;
    // Export: the paths written, in order.
    std::vector<std::string> files;
};

// The texts the page shows.
inline constexpr const char* text_exported = "Successfully exported image list(s)";
inline constexpr const char* text_imported = "Successfully imported imagelist";
inline constexpr const char* text_folder_failed = "Failed to open that folder";
inline constexpr const char* text_create_failed = "Failed to create file for ";  // followed by the key
inline constexpr const char* text_open_failed = "Failed to open that file";
inline constexpr const char* text_import_failed =
    "Failed to import that file. It is not in the proper format or failed permission.";

// Files larger than these are not read: no list of the largest size fits in more.
inline constexpr std::int64_t max_export_file_bytes = 64ll << 20;
inline constexpr std::int64_t max_form_source_bytes = 16ll << 20;
inline constexpr std::int64_t max_form_side_bytes = 256ll << 20;
inline constexpr std::int64_t max_frx_picture_bytes = 64ll << 20;

// "ImageList_" with the width and height in five digits: ImageList_00016x00016.
std::string ExportFileBaseName(std::int32_t width, std::int32_t height);

// Writes the list of that key into `folder` as a new export file (a temporary file renamed
// into place once complete). One file in `files` on success.
ImageListIoResult ExportImageList(cImageLists& lists, const std::string& key, const std::string& folder);
// The lists of those keys in their order ("Export All Lists"); stops at the first that fails,
// the files written before it staying.
ImageListIoResult ExportImageLists(cImageLists& lists, const std::vector<std::string>& keys,
                                   const std::string& folder);

// One export file as a new list, under the key stored in it, made unique with "(1)", "(2)" ...
ImageListIoResult ImportImageListFile(cImageLists& lists, const std::string& path);

// The image lists of a form source with its binary property file (each definition a list
// keyed by its size, "16x16", "16x16(1)" ...), or of a form file (each record of each
// USImageList block under its own key, made unique the same way). `path` tells which by
// the file's first line: a form file starts with "PeliskForm 1".
ImageListIoResult ImportFormSource(cImageLists& lists, const std::string& path);

}  // namespace pelisk::ppg
