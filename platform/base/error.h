#pragma once
// vb::Error stands for the runtime's Err object: a number, a description and a source.
// Code that the original traps with "on error" catches this type, explicitly, per step.

#include <stdexcept>
#include <string>
#include <utility>

namespace vb {

// The runtime's own error numbers that the rest of the code raises or tests for.
enum class ErrorNumber : int {
    InvalidProcedureCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,
    DivisionByZero = 11,
    TypeMismatch = 13,
    ObjectVariableNotSet = 91,
    InvalidUseOfNull = 94,
    InternalError = 51,
    FileNotFound = 53,
    FileAlreadyOpen = 55,
    DiskFull = 61,
    InputPastEnd = 62,
    PermissionDenied = 70,
    PathFileAccessError = 75,
    PathNotFound = 76,
    ControlArrayElementDoesntExist = 340,
    InvalidPropertyValue = 380,
    ClientSiteNotAvailable = 398,
    ObjectRequired = 424,
    ObjectDoesntSupport = 438,
    ArgumentNotOptional = 449,
    WrongNumberOfArguments = 450,
    KeyAlreadyAssociated = 457,
    ControlNotFound = 730,
};

class Error : public std::runtime_error {
public:
    Error(int number, std::string description, std::string source = {});
    Error(ErrorNumber number, std::string description, std::string source = {});

    int number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }
    const std::string& source() const noexcept { return source_; }

private:
    int number_;
    std::string description_;
    std::string source_;
};


// One step under "on error resume next": runs `f` and drops any error it raises, so the
// next step runs. True when the step ran through. The library's controls run their
// handlers, drawing and property bags step by step this way.
template <class F>
bool step(F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        return false;
    }
}

// The runtime's standard description of its own numbers ("Overflow", "Type mismatch" ...);
// empty for numbers it has none for.
std::string standard_description(int number);

// Raises error `number` with its standard description.
[[noreturn]] void raise(ErrorNumber number, std::string source = {});
[[noreturn]] void raise(ErrorNumber number, std::string description, std::string source);
[[noreturn]] void raise(int number, std::string description, std::string source = {});

}  // namespace vb
