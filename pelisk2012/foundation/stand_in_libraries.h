#pragma once
// The libraries the image engine and the codecs ask for by their Windows names
// ("zlibwapi.dll", "gdiplus.dll") are parts of this library that stand in for them; whether
// each counts as present is a switch (tests turn one off to take the ways of a machine
// without it).

#include <string_view>

namespace pelisk {

// True when the library can be loaded and exports the function. The libraries the engine
// asks for ("zlibwapi.dll", "gdiplus.dll") are answered by the parts that stand in for them
// here; any other name is looked up as a shared library of this system.
bool DllExportsFunction(std::string_view library, std::string_view function);

// Whether a stand-in library counts as present (tests switch zlib off to take the paths
// of a system without it). Names compare without regard to case.
void set_library_present(std::string_view library, bool present);

}  // namespace pelisk
