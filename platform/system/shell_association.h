#pragma once
// The desktop's side of a file-type association (what the Windows program writes under
// HKEY_CLASSES_ROOT): a desktop entry that opens files of the extension's MIME type with
// the association's command, in $XDG_DATA_HOME/applications.

#include <filesystem>
#include <string>
#include <string_view>

namespace win {

struct FileAssociation {
    std::string extension;    // without the dot
    std::string type_name;    // the file type's key ("txtfile")
    std::string description;  // the type's description
    std::string menu;         // the verb ("open")
    std::string text;         // the verb's text on the menu
    std::string command;      // a Windows command line; "%1" stands for the file
    std::string icon;         // "path" or "path,index"; empty for none
};

// The MIME type the desktop gives files of `extension` (its shared MIME database), else
// "application/x-extension-<extension>".
std::string mime_type_of_extension(std::string_view extension);

// The entry's file.
std::filesystem::path association_file(const FileAssociation& a);

// Writes the entry. False when the command names no program here or the file cannot be
// written.
bool write_file_association(const FileAssociation& a);

}  // namespace win
