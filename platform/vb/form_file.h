#pragma once
// Form files: a form's values and its controls as text, with byte arrays (pictures,
// image-list records) in a side file next to it. docs/forms.md describes the format.
//
// Loading gives each control its values through its own ReadProperties; any fault (an
// unknown control class, a value that cannot be read or converted, a missing or damaged
// side file) fails the whole load with vb::Error whose description names the file, the
// control and the property. Saving asks the form and each control for their values through
// WriteProperties and replaces both files atomically.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/property_bag.h"

namespace vb {

class Form;

// How deep `Begin` blocks may nest below the form's own block. A file that nests deeper is
// refused with error 380 naming the first control past the limit.
inline constexpr int max_form_file_nesting = 100;

// The side file of a form file: the same path with "x" appended ("FTeste.form" ->
// "FTeste.formx").
std::string side_file_path(const std::string& form_path);

// Reads the file into a form whose window exists (Form::Load calls it).
void load_form_file(Form& form, const std::string& path);
// Reads a form held in memory (a library's own forms, compiled into it): `name` stands for
// the file in error messages, `text` is the form file's text and `side` the side file's
// bytes (empty when there is none). Faults are those of a file.
void load_form_text(Form& form, const std::string& name, std::string_view text,
                    std::span<const std::uint8_t> side = {});
// Writes the form and its controls; error 75 when a file cannot be written.
void save_form_file(Form& form, const std::string& path);

// ---- Reading values without making controls ------------------------------------------------
// A tool that takes stored values out of a form (the image-list editor imports the lists a
// form holds) reads the blocks of one control class into bags and makes no control.

struct FormFileBag {
    std::string name;
    int index = -1;  // the control array element; -1 when the control is not one
    com::Ref<com::PropertyBag> bag;
};

// The bags of every block of `control_class` (letter case ignored; a ProgID such as
// "Pelisk2012.USImageList" matches by its part after the last dot), in file order. The whole
// file is checked as a load checks it (header, Begin/End structure, names); the values of
// other blocks are not read. Faults raise vb::Error as load_form_file does; a value of a
// matching block that names a control is refused (380), since no control exists.
std::vector<FormFileBag> read_form_file_bags(const std::string& path, std::string_view control_class);

}  // namespace vb
