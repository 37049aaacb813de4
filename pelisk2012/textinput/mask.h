#pragma once
// Input masks of the text boxes. A mask is a text whose "#" and "@" are placeholders (told
// apart by nothing) and whose every other character is a literal; the null mask shows each
// placeholder as a blank. The field is typed over in overwrite mode: the caret jumps the
// literals, Backspace blanks the character before it, and a value given through Text is
// laid into the mask from the right.
//
// Positions are characters; carets count from 0, positions from 1.

#include <cstdint>
#include <string>
#include <string_view>

#include "pelisk2012/textinput/edit_target.h"

namespace pelisk::textinput {

// MaskType: 0 letters (and "`"), 1 digits, 2 letters and digits, anything else every key.
bool mask_admits(std::int32_t mask_type, std::int32_t key_ascii);

std::string NullMask(std::string_view mask);

// The characters of the trimmed text with codes 48-57 (digits), or 44-57 with keep_signs
// ("," "-" "." "/" and the digits); the result trimmed.
std::string KeepNumberChars(std::string_view text, bool keep_signs);
// The characters of the trimmed text outside codes 44-57; the result trimmed.
std::string KeepOtherChars(std::string_view text);

// The text without the literals in place: each position whose character differs from the
// mask's; an untouched null mask gives the empty text; without a mask, the whole text. The
// result is trimmed.
std::string StripMaskLiterals(std::string_view text, std::string_view mask, bool show_null_mask);

// A value given through Text laid into the mask (filtered by NumberOnly and MaskType, its
// characters placed from the mask's right end).
std::string lay_into_mask(std::string_view value, std::string_view mask, bool number_only, std::int32_t mask_type);

// The typed text collected again into the mask after a cut: letters and digits fill the
// placeholders from the left.
std::string relay_after_cut(std::string_view text, std::string_view mask);

// Places one typed character (KeyAscii, a Windows-1252 code) into the masked box; KeyAscii
// ends at 0 so the box inserts nothing itself. Backspace (8) blanks, Enter (13) is
// swallowed, a refused character changes nothing. `mask_caret` is where the character goes.
// A literal typed where it closes a section (closes_mask_section) pads the section's digits
// with zeros on the left and puts the caret past the literal: "1/" in "##/##/####" is "01/".
void MaskTypeChar(EditTarget& box, std::string_view mask, std::int32_t mask_type, std::int16_t& mask_caret,
                  std::int16_t& key_ascii);

// The key is the literal that ends the section at the caret, the mask type takes no such
// character, nothing is selected and the section holds digits typed from its start up to the
// caret with places still blank: the key closes the section rather than being refused, so
// the box's digit filters must let it through to MaskTypeChar.
bool closes_mask_section(const EditTarget& box, std::string_view mask, std::int32_t mask_type, std::int32_t key_ascii);

// A wholly selected masked text goes back to the null mask, caret at 0 (key_code ends at 0).
void RestoreNullMask(EditTarget& box, std::string_view mask, std::int16_t& mask_caret, std::int16_t& key_code);

}  // namespace pelisk::textinput
