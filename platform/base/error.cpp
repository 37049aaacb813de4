/*
 * Builds and throws the program's numbered errors and holds their standard texts. The raise()
 * overloads end in the Error constructors; the one called without a description first looks its
 * text up with standard_description(), while the other two pass on what the caller gave, even when
 * it is empty.
 */
#include "platform/base/error.h"

namespace vb {

// The base class is initialised first and copies the description, so the later move into
// description_ leaves what() and description() with the same text.
Error::Error(int number, std::string description, std::string source)
    : std::runtime_error(description),
      number_(number),
      description_(std::move(description)),
      source_(std::move(source)) {}

Error::Error(ErrorNumber number, std::string description, std::string source)
    : Error(static_cast<int>(number), std::move(description), std::move(source)) {}

std::string standard_description(int number) {
    switch (number) {
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 53: return "File not found";
    case 55: return "File already open";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 70: return "Permission denied";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 91: return "Object variable or With block variable not set";
    case 94: return "Invalid use of Null";
    case 380: return "Invalid property value";
    case 398: return "Client site not available";
    case 424: return "Object required";
    case 438: return "Object doesn't support this property or method";
    case 449: return "Argument not optional";
    case 450: return "Wrong number of arguments or invalid property assignment";
    case 457: return "This key is already associated with an element of this collection";
    // InternalError (51), ControlArrayElementDoesntExist (340) and ControlNotFound (730) land here
    // too, so raising them without a description gives an empty one.
    default: return {};
    }
}

void raise(ErrorNumber number, std::string source) {
    int n = static_cast<int>(number);
    throw Error(n, standard_description(n), std::move(source));
}

void raise(ErrorNumber number, std::string description, std::string source) {
    throw Error(number, std::move(description), std::move(source));
}

void raise(int number, std::string description, std::string source) {
    throw Error(number, std::move(description), std::move(source));
}

}  // namespace vb
