#pragma once
// The grid's stored properties, each named once: its property-bag key, the public property
// it feeds, the member that holds it, its default and the few ways a key is read or
// written differently. ReadProperties walks the list in its order, WriteProperties in the
// order of a saved form, and the late-bound face publishes each property from it.
#include <cstdint>
#include <string>
#include <variant>

#include "pelisk2012/grid/USFlexGrid.h"

namespace pelisk {

struct USFlexGrid::StoredProperty {
    enum Flag : std::uint8_t {
        None = 0,
        Always = 1,          // written without a default, so always stored
        Absolute = 2,        // stored as the absolute value of what is read
        Short = 4,           // read with a 16-bit default into a 32-bit member
        Surface = 8,         // Enabled: the control surface's state
        KeepCurrent = 16,    // a missing key keeps the member's current value
        CaptionSample = 32,  // default: twice the text height of "ABCDWXYZ", read as Single
        RowSample = 64,      // default: the text height of "A", read as Single
    };
    // Booleans, colours (32 bits as stored), Longs, Integers and texts.
    using Field = std::variant<bool USFlexGrid::*, std::uint32_t USFlexGrid::*, std::int32_t USFlexGrid::*,
                               std::int16_t USFlexGrid::*, std::string USFlexGrid::*>;
    using Let = std::variant<void (USFlexGrid::*)(bool), void (USFlexGrid::*)(std::uint32_t),
                             void (USFlexGrid::*)(std::int32_t), void (USFlexGrid::*)(std::int16_t),
                             void (USFlexGrid::*)(const std::string&)>;
    const char* key;
    const char* property;
    Field field;
    Let let;
    std::int64_t fallback;  // the read and write default (True is -1); unused for texts
    std::uint8_t flags;
};

}  // namespace pelisk
