#pragma once
// The default printer, from the print system (CUPS).

#include <chrono>
#include <string>

namespace win {

// The default printer as "name,driver,port": its queue name, its make and model, and its
// device address (commas inside a part become blanks). Empty when there is no default
// printer or no print server answers within `limit`: the caller never hangs on a missing
// or silent server.
std::string default_printer_device(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

}  // namespace win
