// The engine's own tests check the software ways to the byte, as a machine without GDI+
// runs them: GDI+ is switched off for this program, and the tests of the GDI+ ways switch
// it on for themselves (GdiplusOn in gdiplus_ways_test.cpp).

#include <gtest/gtest.h>

#include "pelisk2012/foundation/stand_in_libraries.h"
#include "pelisk2012/imagecore/mod_parsers.h"

namespace {

class SoftwareByDefault : public ::testing::Environment {
public:
    void SetUp() override { pelisk::set_library_present("gdiplus.dll", false); }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new SoftwareByDefault);

}  // namespace
