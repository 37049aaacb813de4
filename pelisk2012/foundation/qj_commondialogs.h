#pragma once
// QJ_COMMONDIALOGS: shows the open-file and save-file dialogs and keeps the chosen path split
// into folder (Path), name (FileName) and full path (FullPath), with the filter, flags,
// default extension and owner window as properties. The colour, font and printer members
// only hold values; GetDefaultPrinter reads the print system's default printer.
//
// Paths use "/" between folders; a Path given with "\" is read as "/". A new object's Path
// and FullPath are the absolute folder of the library file.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pelisk2012/foundation/library_types.h"
#include "platform/base/variant.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"

namespace pelisk {

class QJ_COMMONDIALOGS : public com::Object {
public:
    static const com::Guid clsid;  // {34bff580-663d-401c-9e78-c878d3923af3}
    static const com::Guid iid;    // {f7700758-c354-4338-b3a1-3a3ff747d6cd}

    QJ_COMMONDIALOGS();
    const com::DispatchTable* dispatch_table() const override;

    // True (in a variant) when the last DialogFile was cancelled or failed.
    vb::Variant Cancel() const { return cancel_; }
    std::int32_t Color() const { return color_; }
    void Color(std::int32_t value) { color_ = value; }
    // Index 0 to 15; another index reads -1 and is not written.
    std::int32_t CustomColor(std::int32_t Ind) const;
    void CustomColor(std::int32_t Ind, std::int32_t value);
    std::string DefaultEXT() const { return default_ext_; }
    void DefaultEXT(std::string value) { default_ext_ = std::move(value); }
    // OpenFile (1) shows the open dialog, any other mode the save dialog; an empty title
    // becomes "Abrir Arquivo" or "Salvar Arquivo".
    void DialogFile(wModeType Modo, std::string_view TituloDialogo = {});
    std::int32_t FileFlags() const { return file_flags_; }
    void FileFlags(std::int32_t value) { file_flags_ = value; }
    // The chosen name; after several files, their names joined by "|".
    std::string FileName() const { return file_name_; }
    void FileName(std::string value) { file_name_ = std::move(value); }
    void Filter(std::string value) { filter_ = std::move(value); }
    // The filter index as decimal text; the let takes a number's text (error 13 for another).
    std::string FilterIndex() const;
    void FilterIndex(const vb::Variant& value);
    std::string Font() const { return font_; }
    void Font(std::string value) { font_ = std::move(value); }
    bool FontBold() const { return font_bold_; }
    void FontBold(bool value) { font_bold_ = value; }
    std::int32_t FontFlags() const { return font_flags_; }
    void FontFlags(std::int32_t value) { font_flags_ = value; }
    bool FontItalic() const { return font_italic_; }
    void FontItalic(bool value) { font_italic_ = value; }
    std::int32_t FontSize() const { return font_size_; }
    void FontSize(std::int32_t value) { font_size_ = value; }
    bool FontStrikeThru() const { return false; }
    bool FontUnderline() const { return false; }
    std::string FullPath() const { return full_path_; }
    // The default printer as "name,driver,port"; an empty text without one (or without a
    // print server that answers soon).
    vb::Variant GetDefaultPrinter() const;
    std::int32_t hWnd() const { return hwnd_; }
    void hWnd(std::int32_t value) { hwnd_ = value; }
    std::int32_t Max() const { return max_; }
    void Max(std::int32_t value) { max_ = value < 1 ? 0 : value; }
    bool MultipleFiles() const { return multiple_files_; }
    std::string Path() const { return path_; }
    void Path(std::string value) { path_ = std::move(value); }
    std::int32_t PrinterFlags() const { return printer_flags_; }
    void PrinterFlags(std::int32_t value) { printer_flags_ = value; }

    // The absolute folder of the library file (of the program, when the library is linked
    // into it).
    static std::string library_folder();

private:
    std::string file_name_, path_, full_path_;
    std::int32_t color_ = 0;
    std::array<std::int32_t, 16> custom_colors_{};
    std::string font_ = "Arial";
    std::int32_t font_size_ = 8;
    bool font_bold_ = false, font_italic_ = false;
    std::int32_t font_flags_ = 3;
    std::int32_t hwnd_ = 0;
    bool cancel_ = false, multiple_files_ = false;
    std::string filter_;
    std::int32_t filter_index_ = 0;
    std::int32_t file_flags_ = 0;
    std::string default_ext_;
    std::int32_t printer_flags_ = 0;
    std::int32_t max_ = 0;
};

}  // namespace pelisk
